// The video tab's latency and the storage client's throughput, on the real backends.
//
// ShowToStarted/<backend>/<cached|uncached>: from the menu's ShowPage of the short-video tab
// (the real start scene, the real libmpv without sound) to the player's playback-started
// event, on the bundled bucket through file://, through a loopback HTTP server and through a
// loopback S3 store (skipped when its packages are absent). The frame loop steps every
// millisecond here; a window at 60 Hz adds up to one frame (16.7 ms) to each figure.
// Targets: 150 ms cached, 250 ms uncached.
// Resolutions/<backend>: look-ups a second on the client's worker pool (4 threads), 200 at a
// time, against the loopback servers.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <fstream>
#include <thread>

#include "app/runner.h"
#include "catalogue/main_menu.h"
#include "catalogue/model_context.h"
#include "platform/cloud/storage.h"
#include "platform/log/log.h"
#include "platform/media/video_player.h"
#include "platform/scene/scene_object.h"
#include "support/http_server.h"
#include "video/video_page.h"

namespace {
namespace fs = std::filesystem;
using namespace vitrine;
using Clock = std::chrono::steady_clock;

const fs::path kSource = VITRINE_SOURCE_DIR;

std::string FileUrl(const fs::path& p) { return "file://" + cloud::EncodePath(p.string()); }

// The bundled bucket served over loopback HTTP.
testing::LoopbackHttpServer& HttpBucket() {
  static testing::LoopbackHttpServer* server = [] {
    auto* s = new testing::LoopbackHttpServer();
    for (const auto& e : fs::recursive_directory_iterator(kSource / "bucket"))
      if (e.is_regular_file()) {
        std::ifstream in(e.path(), std::ios::binary);
        std::string body{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        s->Put("/" + cloud::EncodePath(fs::relative(e.path(), kSource / "bucket").string()), body);
      }
    return s;
  }();
  return *server;
}

// The loopback S3 store holding the bundled bucket's English short videos; "" when absent.
std::string S3Store() {
  static std::string endpoint = [] {
    if (std::system("command -v radosgw >/dev/null") != 0) return std::string();
    std::random_device rd;
    static fs::path dir = fs::temp_directory_path() / ("vitrine-bench-s3-" + std::to_string(rd()));
    auto port = [] { return std::to_string(testing::RefusedPort()); };
    std::string gateway = port();
    std::string env = "S3_OWNER_PID=" + std::to_string(::getpid()) + " S3_MON_PORT=" + port() +
                      " S3_MON_V1_PORT=" + port() + " S3_GATEWAY_PORT=" + gateway + " S3_BUCKET=videos ";
    std::string script = (kSource / "tests/support/s3_store.sh").string();
    if (std::system((env + "bash " + script + " start " + dir.string() + " >/dev/null").c_str()) != 0) return std::string();
    for (const auto& e : fs::directory_iterator(kSource / "bucket/English-Short")) {
      std::string key = "English-Short/" + cloud::EncodeComponent(e.path().filename().string());
      std::system((env + "bash " + script + " put " + dir.string() + " " + e.path().string() + " " + key).c_str());
    }
    std::atexit([] { std::system(("bash " + (kSource / "tests/support/s3_store.sh").string() + " stop " + dir.string()).c_str()); });
    ::setenv("AWS_ENDPOINT_URL", ("http://127.0.0.1:" + gateway).c_str(), 1);
    ::setenv("AWS_ACCESS_KEY_ID", "AKIDVITRINETEST00001", 1);
    ::setenv("AWS_SECRET_ACCESS_KEY", "vitrine/test/secret/0123456789abcdefghij", 1);
    ::setenv("AWS_REGION", "us-east-1", 1);
    return "http://127.0.0.1:" + gateway;
  }();
  return endpoint;
}

std::string BucketFor(int backend) {
  switch (backend) {
    case 0: return FileUrl(kSource / "bucket");
    case 1: return HttpBucket().Url();
    default: return S3Store().empty() ? std::string() : "s3://videos";
  }
}

void ShowToStarted(benchmark::State& state) {
  const int backend = int(state.range(0));
  const bool cached = state.range(1) != 0;
  const std::string bucket = BucketFor(backend);
  if (bucket.empty()) {
    state.SkipWithError("no S3 store here");
    return;
  }
  log::Capture quiet;
  cloud::StorageClient::DefaultInstance().SetBucketRoot(bucket);
  media::VideoPlayer::SetDefaultAudioOutput("null");
  std::random_device rd;
  fs::path prefs = fs::temp_directory_path() / ("vitrine-bench-prefs-" + std::to_string(rd()) + ".json");
  {
    Prefs p(prefs);
    p.SetString("CurrentLanguage", "English");
  }
  app::HeadlessRunner runner({kSource / "resources", prefs});
  runner.Start();
  runner.Step();
  MainMenu& menu = *MainMenu::Instance.Get();
  auto model = ModelContext::Instance->Models->at(0);
  menu.SetModel(model);
  auto& page = *static_cast<VideoPage*>(menu.FindPage("VideoPage"));
  auto* player = runner.Find("Canvas/DetailMenu/Pages/Root/Video/Screen/Picture")->GetComponent<media::VideoPlayer>();
  bool started = false, failed = false;
  player->started.Subscribe([&](media::VideoPlayer&) { started = true; });
  player->errorReceived.Subscribe([&](media::VideoPlayer&, const std::string&) { failed = true; });
  auto once = [&]() -> double {
    menu.ButtonClick(4);  // leave the tab: the player stops
    runner.Step();
    if (!cached) page.SetVideoUrlCache({});
    started = failed = false;
    auto t0 = Clock::now();
    menu.ButtonClick(3);
    while (!started && !failed && Clock::now() - t0 < std::chrono::seconds(10)) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      runner.Step();
    }
    return std::chrono::duration<double>(Clock::now() - t0).count();
  };
  once();  // warm: libmpv loaded, the address cached
  for (auto _ : state) {
    double s = once();
    if (!started) {
      state.SkipWithError("playback did not start");
      break;
    }
    state.SetIterationTime(s);
  }
  std::error_code ec;
  fs::remove(prefs, ec);
}
BENCHMARK(ShowToStarted)
    ->ArgNames({"backend", "cached"})
    ->ArgsProduct({{0, 1, 2}, {1, 0}})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(15);

void Resolutions(benchmark::State& state) {
  const int backend = int(state.range(0));
  const std::string bucket = BucketFor(backend);
  if (bucket.empty()) {
    state.SkipWithError("no S3 store here");
    return;
  }
  log::Capture quiet;
  cloud::StorageClient client;
  auto root = client.GetReferenceFromUrl(bucket).Child("English-Short");
  constexpr int kBatch = 200;
  std::int64_t done = 0;
  double seconds = 0;
  for (auto _ : state) {
    auto t0 = Clock::now();
    std::vector<cloud::PendingResult<std::string>> pending;
    for (int i = 0; i < kBatch; ++i) pending.push_back(root.Child("steam_engine_short.mp4").GetDownloadUrlAsync());
    for (auto& p : pending) {
      while (p.IsPending()) std::this_thread::sleep_for(std::chrono::microseconds(200));
      if (!p.Succeeded()) state.SkipWithError(p.Error().c_str());
    }
    done += kBatch;
    double s = std::chrono::duration<double>(Clock::now() - t0).count();
    seconds += s;
    state.SetIterationTime(s);
  }
  state.counters["resolutions/s"] = double(done) / seconds;
}
BENCHMARK(Resolutions)->ArgNames({"backend"})->DenseRange(0, 2)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
