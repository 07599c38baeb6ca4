// How long the headless app takes to show its first frame on the sample catalogue.
//
// ProcessToFirstFrame spawns the real executable (`vitrine --headless --frames 1`) and waits
// for it to exit: process start, dynamic loading, reading the records and locale table,
// building the start scene, one frame, and tearing down again. The target is under 50 ms.
// InProcess measures the same work inside this process without the process around it.
// ProcessToScreenshot runs `vitrine --headless --frames 1 --screenshot OUT.png` on the start
// screen: the same, plus the offscreen GL context, drawing the text and writing the PNG.
// LargeCatalogue runs the same first frame on a copy of the sample resources with 1,000,
// 10,000 and 100,000 generated English records added (the start screen, English stored) and
// prints the peak resident memory of the process. Target at 100,000: under 1 s and 200 MiB.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "app/runner.h"
#include "platform/log/log.h"
#include "platform/prefs/desktop_file.h"
#include "platform/prefs/prefs.h"

extern char** environ;

namespace {
namespace fs = std::filesystem;

const fs::path kResources = fs::path(VITRINE_SOURCE_DIR) / "resources";

struct TempPrefs {
  TempPrefs() {
    std::random_device rd;
    dir = fs::temp_directory_path() / ("vitrine-bench-" + std::to_string(rd()));
    fs::create_directories(dir);
    file = dir / "prefs.json";
  }
  ~TempPrefs() {
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
  fs::path dir, file;
};

void Store(const fs::path& prefs, const std::string& language) {
  std::error_code ec;
  fs::remove(prefs, ec);
  if (!language.empty()) {
    vitrine::log::Capture quiet;
    vitrine::Prefs(vitrine::PrefsInFile(prefs)).SetString("CurrentLanguage", language);
  }
}

// Runs the executable once with its output thrown away; false when it did not exit with 0.
// `peakKiB`, when given, receives the process's peak resident memory.
bool SpawnOnce(const fs::path& prefs, const fs::path& screenshot = {}, const fs::path& resources = kResources,
               long* peakKiB = nullptr) {
  std::vector<std::string> args = {VITRINE_BINARY, "--headless", "--frames", "1", "--resources",
                                   resources.string(), "--prefs", prefs.string()};
  if (!screenshot.empty()) args.insert(args.end(), {"--screenshot", screenshot.string()});
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return false;
  int status = 0;
  rusage usage{};
  if (wait4(pid, &status, 0, &usage) != pid) return false;
  if (peakKiB) *peakKiB = usage.ru_maxrss;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void ProcessToFirstFrame(benchmark::State& state, const std::string& language) {
  TempPrefs prefs;
  Store(prefs.file, language);
  for (auto _ : state) {
    if (!SpawnOnce(prefs.file)) {
      state.SkipWithError("vitrine did not run to its first frame and exit 0");
      break;
    }
    // A first start stays a first start: nothing is picked, so nothing is stored.
  }
  state.SetLabel(language.empty() ? "first start (language page)" : language + " stored");
}

void ProcessToScreenshot(benchmark::State& state, const std::string& language) {
  TempPrefs prefs;
  Store(prefs.file, language);
  fs::path shot = prefs.dir / "shot.png";
  for (auto _ : state) {
    if (!SpawnOnce(prefs.file, shot) || !fs::exists(shot)) {
      state.SkipWithError("vitrine did not write its screenshot and exit 0");
      break;
    }
  }
  state.SetLabel(language + " stored, 540x960 PNG written");
}

void InProcess(benchmark::State& state, const std::string& language) {
  TempPrefs prefs;
  Store(prefs.file, language);
  vitrine::log::Capture quiet;
  for (auto _ : state) {
    vitrine::app::HeadlessRunner runner({kResources, vitrine::PrefsInFile(prefs.file)});
    if (!runner.Start()) {
      state.SkipWithError("the start scene did not load");
      break;
    }
    runner.Step();
    benchmark::DoNotOptimize(runner.ActiveScene());
    quiet.Clear();
  }
  state.SetLabel(language.empty() ? "first start (language page)" : language + " stored");
}

// A copy of the sample resources with `count` generated English records, each naming a
// sample 3D object and icon; made once per size and removed at exit.
struct LargeTree {
  fs::path root;
  explicit LargeTree(int count) {
    std::random_device rd;
    root = fs::temp_directory_path() / ("vitrine-large-" + std::to_string(count) + "-" + std::to_string(rd()));
    fs::copy(kResources, root, fs::copy_options::recursive);
    for (int i = 0; i < count; ++i) {
      const std::string n = std::to_string(i);
      fs::path folder = root / "ModelData/English" / ("Group" + std::to_string(i / 1000));
      if (i % 1000 == 0) fs::create_directories(folder);
      std::ofstream(folder / ("Model" + n + ".model.json"), std::ios::binary)
          << R"({"name": "Model)" << n << R"(", "languageInfo": "Languages/English.language.json", "title": "Model Number )"
          << n << R"(", "prefab": "Objects/windmill.glb", "description": "<b>Model )" << n
          << R"(</b> in a few words.", "shortVideoURL": "model)" << n << R"(_short", "descriptionVideoURL": "model)"
          << n << R"(", "icon": "Icons/windmill.png"})";
    }
  }
  ~LargeTree() {
    std::error_code ec;
    fs::remove_all(root, ec);
  }
};

void LargeCatalogue(benchmark::State& state) {
  static std::map<int, std::unique_ptr<LargeTree>> trees;
  auto& tree = trees[int(state.range(0))];
  if (!tree) tree = std::make_unique<LargeTree>(int(state.range(0)));
  TempPrefs prefs;
  Store(prefs.file, "English");
  long peak = 0, most = 0;
  for (auto _ : state) {
    if (!SpawnOnce(prefs.file, {}, tree->root, &peak)) {
      state.SkipWithError("vitrine did not run to its first frame and exit 0");
      break;
    }
    most = std::max(most, peak);
  }
  state.counters["models"] = double(state.range(0));
  state.counters["peak_MiB"] = double(most) / 1024;
}
BENCHMARK(LargeCatalogue)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime()
    ->Iterations(3);

BENCHMARK_CAPTURE(ProcessToFirstFrame, first_start, std::string())
    ->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(30);
BENCHMARK_CAPTURE(ProcessToFirstFrame, german, std::string("German"))
    ->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(30);
BENCHMARK_CAPTURE(ProcessToScreenshot, german, std::string("German"))
    ->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);
BENCHMARK_CAPTURE(InProcess, first_start, std::string())
    ->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(InProcess, german, std::string("German"))
    ->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
