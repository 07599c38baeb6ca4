// The video tab's latency and the storage client's throughput, on the real backends.
//
// ShowToStarted/<file|http|s3>/<cached|uncached>: from the menu's ShowPage of the short-video tab
// (the real start scene, the real libmpv without sound) to the player's playback-started
// event, on the bundled bucket through file://, through a loopback HTTP server and through a
// loopback S3 store (skipped when its packages are absent). The frame loop steps every
// millisecond here; a window at 60 Hz adds up to one frame (16.7 ms) to each figure.
// Targets: 150 ms cached, 250 ms uncached.
// Resolutions/<file|http|s3>: look-ups a second on the client's worker pool (4 threads), 200 at
// a time, against the loopback servers.
// VideoPicture/960x540: one new video picture through the renderer: the texture handed its
// pixels as the player does (two buffers taking turns) and drawn in an offscreen frame (a
// small one, so that reading it back costs next to nothing). Skipped without offscreen GL.
// FirstPlay/file: the first showing of a video tab in a process, libmpv not yet loaded: the
// longest frame from the tab's click to playback (the library loads on its own thread, so no
// frame should wait for it) and the time to playback. Runs first, once.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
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
#include "platform/prefs/desktop_file.h"
#include "platform/render/offscreen.h"
#include "platform/scene/engine.h"
#include "platform/scene/scene.h"
#include "platform/ui/canvas.h"
#include "platform/ui/graphic.h"
#include "platform/ui/rect_layout.h"
#include "platform/scene/scene_object.h"
#include "support/http_server.h"
#include "video/video_page.h"

namespace {
namespace fs = std::filesystem;
using namespace vitrine;
using Clock = std::chrono::steady_clock;

const fs::path kSource = VITRINE_SOURCE_DIR;

std::string FileUrl(const fs::path& p) { return "file://" + cloud::EncodePath(p.string()); }

// The source tree's data this benchmark reads; the first one missing, named, or "".
std::string MissingData() {
  for (const fs::path& p : {kSource / "bucket/English-Short", kSource / "resources", kSource / "tests/support/s3_store.sh"})
    if (!fs::exists(p)) return "missing " + p.string() + " (the source tree's data this benchmark reads)";
  return {};
}

enum Backend { kFile, kHttp, kS3 };
constexpr const char* kBackendNames[] = {"file", "http", "s3"};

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

std::string BucketFor(Backend backend) {
  switch (backend) {
    case kFile: return FileUrl(kSource / "bucket");
    case kHttp: return HttpBucket().Url();
    default: return S3Store().empty() ? std::string() : "s3://videos";
  }
}

// The short-video tab of the first model in the real start scene, ready to be clicked.
struct Stage {
  explicit Stage(const std::string& bucket) {
    cloud::StorageClient::DefaultInstance().SetBucketRoot(bucket);
    media::VideoPlayer::SetDefaultAudioOutput("null");
    std::random_device rd;
    prefs = fs::temp_directory_path() / ("vitrine-bench-prefs-" + std::to_string(rd()) + ".json");
    {
      Prefs p(PrefsInFile(prefs));
      p.SetString("CurrentLanguage", "English");
    }
    runner = std::make_unique<app::HeadlessRunner>(app::RunnerOptions{kSource / "resources", PrefsInFile(prefs)});
    runner->Start();
    runner->Step();
    menu = MainMenu::Instance.Get();
    menu->SetModel(ModelContext::Instance->Models->at(0));
    page = static_cast<VideoPage*>(menu->FindPage("VideoPage"));
    player = runner->Find("Canvas/DetailMenu/Pages/Root/Video/Screen/Picture")->GetComponent<media::VideoPlayer>();
    player->started.Subscribe([this](media::VideoPlayer&) { started = true; });
    player->errorReceived.Subscribe([this](media::VideoPlayer&, const std::string&) { failed = true; });
  }
  ~Stage() {
    runner.reset();
    std::error_code ec;
    fs::remove(prefs, ec);
  }
  fs::path prefs;
  std::unique_ptr<app::HeadlessRunner> runner;
  MainMenu* menu = nullptr;
  VideoPage* page = nullptr;
  media::VideoPlayer* player = nullptr;
  bool started = false, failed = false;
};

void FirstPlay(benchmark::State& state) {
  if (std::string missing = MissingData(); !missing.empty()) {
    state.SkipWithError(missing.c_str());
    return;
  }
  if (media::MpvLoaded()) {
    state.SkipWithError("libmpv is loaded already: this one must run first");
    return;
  }
  log::Capture quiet;
  Stage stage(BucketFor(kFile));
  double longest = 0, total = 0;
  for (auto _ : state) {
    auto t0 = Clock::now();
    auto timed = [&](auto&& step) {
      auto a = Clock::now();
      step();
      longest = std::max(longest, std::chrono::duration<double>(Clock::now() - a).count());
    };
    timed([&] { stage.menu->ButtonClick(3); });
    while (!stage.started && !stage.failed && Clock::now() - t0 < std::chrono::seconds(10)) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      timed([&] { stage.runner->Step(); });
    }
    total = std::chrono::duration<double>(Clock::now() - t0).count();
    state.SetIterationTime(total);
  }
  if (!stage.started) state.SkipWithError("playback did not start");
  state.counters["longest_frame_ms"] = longest * 1000;
  state.counters["to_playback_ms"] = total * 1000;
}
BENCHMARK(FirstPlay)->Name("FirstPlay/file")->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

void ShowToStarted(benchmark::State& state, Backend backend, bool cached) {
  if (std::string missing = MissingData(); !missing.empty()) {
    state.SkipWithError(missing.c_str());
    return;
  }
  const std::string bucket = BucketFor(backend);
  if (bucket.empty()) {
    state.SkipWithError("no S3 store here (radosgw is absent or did not start)");
    return;
  }
  log::Capture quiet;
  Stage stage(bucket);
  auto& runner = *stage.runner;
  MainMenu& menu = *stage.menu;
  VideoPage& page = *stage.page;
  bool& started = stage.started;
  bool& failed = stage.failed;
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
}

void Resolutions(benchmark::State& state, Backend backend) {
  if (std::string missing = MissingData(); !missing.empty()) {
    state.SkipWithError(missing.c_str());
    return;
  }
  const std::string bucket = BucketFor(backend);
  if (bucket.empty()) {
    state.SkipWithError("no S3 store here (radosgw is absent or did not start)");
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
void VideoPicture(benchmark::State& state) {
  auto made = render::OffscreenRenderer::Create(nullptr)  /* text as bars */;
  if (!made) {
    state.SkipWithError(("no offscreen GL: " + made.Error()).c_str());
    return;
  }
  auto& offscreen = *made;
  constexpr int kW = 960, kH = 540;
  auto frame = std::make_shared<Texture>();
  frame->SetPixels(1, 1, {0, 0, 0, 255});
  Engine engine;
  engine.LoadScene([&](Scene& s) {
    SceneObject& canvas = s.CreateObject("Canvas");
    canvas.AddComponent<ui::Canvas>().referenceResolution = {16, 16};
    SceneObject& o = s.CreateObject("Picture", &canvas.GetTransform());
    ui::Layout(o).Place({0, 0}, {1, 1}, {0, 0}, {0, 0}, {0, 0});
    o.AddComponent<ui::Image>().texture = frame;
  });
  engine.Step();
  std::vector<std::uint8_t> pixels(std::size_t(kW) * kH * 4, 128);
  std::uint8_t shade = 0;
  for (auto _ : state) {
    pixels[0] = ++shade;  // a new picture
    std::vector<std::uint8_t> previous = std::move(frame->rgba);
    frame->SetPixels(kW, kH, std::move(pixels));
    pixels = std::move(previous);
    if (pixels.size() != frame->rgba.size()) pixels.assign(frame->rgba.size(), 128);
    benchmark::DoNotOptimize(offscreen->Capture(*engine.ActiveScene(), 16, 16));
  }
  state.counters["in_place"] = double(offscreen->GetRenderer().GetStats().inPlaceUploads);
}
BENCHMARK(VideoPicture)->Name("VideoPicture/960x540")->Unit(benchmark::kMillisecond)->MinTime(0.5);

// Named by backend (ShowToStarted/http/uncached), after FirstPlay.
const bool kRegistered = [] {
  for (Backend b : {kFile, kHttp, kS3})
    for (bool cached : {true, false})
      benchmark::RegisterBenchmark((std::string("ShowToStarted/") + kBackendNames[b] + (cached ? "/cached" : "/uncached")).c_str(),
                                   [b, cached](benchmark::State& st) { ShowToStarted(st, b, cached); })
          ->UseManualTime()
          ->Unit(benchmark::kMillisecond)
          ->Iterations(15);
  for (Backend b : {kFile, kHttp, kS3})
    benchmark::RegisterBenchmark((std::string("Resolutions/") + kBackendNames[b]).c_str(),
                                 [b](benchmark::State& st) { Resolutions(st, b); })
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond)
        ->Iterations(5);
  return true;
}();

}  // namespace
