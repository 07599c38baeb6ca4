// The window and the offscreen pictures, measured on this machine's software renderer.
//
// Needs a display for the window figures: run it under a private X server,
//   xvfb-run -a -s "-screen 0 1280x1024x24" build/bench/app/app_window_bench
// (without one those benchmarks are skipped and say so).
//
// - FirstFrame: process start to the window's first presented frame on the start screen (the
//   app's own "first frame shown" line), with the resident memory at that moment (all of it,
//   and the anonymous part that excludes the libraries' mapped code) and the CPU
//   the idle window then uses (percent of one core over two seconds, nothing moving).
// - ViewResident: resident memory of `vitrine view FILE` once its first frame is shown.
// - ViewScreenshot: `vitrine view FILE --screenshot OUT.png` from process start to exit.
// - Frames: frames per second of the window at 540x960 drawing every frame as fast as it can:
//   the start screen with the mouse moving over it and while a drag scrolls its list up and
//   down, and `view sphere100k.glb` while a drag turns the camera.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/runner.h"
#include "bench_data.h"
#include "app/view.h"
#include "platform/assets/gltf_loader.h"
#include "platform/log/log.h"
#include "platform/prefs/desktop_file.h"
#include "platform/prefs/prefs.h"
#include "platform/desktop/window.h"
#include "platform/desktop/window_loop.h"
#include "window_frames.h"

extern char** environ;

namespace {
namespace fs = std::filesystem;
using vitrine::bench::HaveDisplay;
using vitrine::bench::Motion;
using Clock = std::chrono::steady_clock;

const fs::path kResources = fs::path(VITRINE_SOURCE_DIR) / "resources";
const fs::path kBenchData = vitrine::bench::BenchData();

// Skips the benchmark, saying which folder or file is missing, when `file` is not there.
bool SkipWithoutBenchData(benchmark::State& state, const std::string& file) {
  std::string missing = vitrine::bench::MissingBenchData(file);
  if (missing.empty()) return false;
  state.SkipWithError(missing.c_str());
  return true;
}

// A child process whose stderr is read through a pipe.
struct Child {
  pid_t pid = 0;
  int err = -1;
  std::string seen;

  bool Start(std::vector<std::string> args) {
    int fds[2];
    if (pipe(fds) != 0) return false;
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 2);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    err = fds[0];
    return rc == 0;
  }
  // Reads stderr until `text` appears; false when the child ends first.
  bool WaitFor(const std::string& text) {
    char buffer[4096];
    while (seen.find(text) == std::string::npos) {
      ssize_t n = read(err, buffer, sizeof buffer);
      if (n <= 0) return false;
      seen.append(buffer, std::size_t(n));
    }
    return true;
  }
  int Stop() {
    kill(pid, SIGTERM);
    return Wait();
  }
  int Wait() {
    int status = 0;
    waitpid(pid, &status, 0);
    if (err >= 0) close(err);
    err = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
};

// A line of /proc/PID/status in MB: VmRSS (all resident pages) or RssAnon (the process's own
// memory, without the mapped code of its libraries: on llvmpipe about 65 MB of the resident
// figure is libLLVM's and the driver's code).
double StatusMb(pid_t pid, const std::string& field) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind(field + ":", 0) == 0) return std::stod(line.substr(field.size() + 1)) / 1024.0;
  return 0;
}
double ResidentMb(pid_t pid) { return StatusMb(pid, "VmRSS"); }
double AnonymousMb(pid_t pid) { return StatusMb(pid, "RssAnon"); }

double CpuSeconds(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::istringstream fields(text.substr(text.rfind(')') + 2));
  std::string f;
  std::vector<std::string> v;
  while (fields >> f) v.push_back(f);
  if (v.size() < 13) return 0;
  // utime and stime are fields 14 and 15 of the line, 11 and 12 after the name.
  return (std::stod(v[11]) + std::stod(v[12])) / double(sysconf(_SC_CLK_TCK));
}

void FirstFrame(benchmark::State& state) {
  if (!HaveDisplay()) {
    state.SkipWithError("no display: run under xvfb-run -a");
    return;
  }
  vitrine::bench::TempDir dir("vitrine-window-bench");
  fs::path prefs = dir.path / "prefs.json";
  {
    vitrine::log::Capture quiet;
    vitrine::Prefs(vitrine::PrefsInFile(prefs)).SetString("CurrentLanguage", "English");  // the start screen, not the page
  }
  double rss = 0, anon = 0, cpu = 0;
  for (auto _ : state) {
    Child child;
    auto start = Clock::now();
    if (!child.Start({VITRINE_BINARY, "--resources", kResources.string(), "--prefs", prefs.string()}) ||
        !child.WaitFor("first frame shown")) {
      state.SkipWithError("the window showed no first frame");
      child.Wait();
      break;
    }
    state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
    rss = ResidentMb(child.pid);
    anon = AnonymousMb(child.pid);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));  // let it settle into idle
    double before = CpuSeconds(child.pid);
    std::this_thread::sleep_for(std::chrono::seconds(2));
    cpu = (CpuSeconds(child.pid) - before) / 2 * 100;
    if (child.Stop() != 0) state.SkipWithError("the app did not end with 0 on SIGTERM");
  }
  state.counters["resident_MB"] = rss;
  state.counters["anonymous_MB"] = anon;
  state.counters["idle_cpu_percent"] = cpu;
}

void ViewResident(benchmark::State& state, const std::string& file) {
  if (SkipWithoutBenchData(state, file)) return;
  if (!HaveDisplay()) {
    state.SkipWithError("no display: run under xvfb-run -a");
    return;
  }
  double rss = 0, anon = 0;
  for (auto _ : state) {
    Child child;
    auto start = Clock::now();
    if (!child.Start({VITRINE_BINARY, "view", (kBenchData / file).string()}) || !child.WaitFor("first frame shown")) {
      state.SkipWithError("view showed no first frame");
      child.Wait();
      break;
    }
    state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    rss = ResidentMb(child.pid);
    anon = AnonymousMb(child.pid);
    child.Stop();
  }
  state.counters["resident_MB"] = rss;
  state.counters["anonymous_MB"] = anon;
}

void ViewScreenshot(benchmark::State& state, const std::string& file) {
  if (SkipWithoutBenchData(state, file)) return;
  vitrine::bench::TempDir dir("vitrine-window-bench");
  for (auto _ : state) {
    Child child;
    auto start = Clock::now();
    if (!child.Start({VITRINE_BINARY, "view", (kBenchData / file).string(), "--screenshot",
                      (dir.path / "shot.png").string()})) {
      state.SkipWithError("cannot start vitrine");
      break;
    }
    child.WaitFor("\x01");  // drain until it exits
    if (child.Wait() != 0) {
      state.SkipWithError("vitrine view did not write its picture");
      break;
    }
    state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
  }
}

void FramesStartScreen(benchmark::State& state, Motion motion) {
  auto window = vitrine::bench::OpenBenchWindow(state);
  if (!window) return;
  vitrine::bench::TempDir dir("vitrine-window-bench");
  vitrine::log::Capture quiet;
  vitrine::app::HeadlessRunner runner({kResources, vitrine::PrefsInFile(dir.path / "prefs.json")});
  runner.GetPrefs().SetString("CurrentLanguage", "English");
  runner.GetEngine().SetScreenSize(window->DrawableSize());
  runner.Start();
  vitrine::bench::CountWindowFrames(state, runner.GetEngine(), *window, motion);
}

void FramesView(benchmark::State& state, const std::string& file) {
  if (SkipWithoutBenchData(state, file)) return;
  auto window = vitrine::bench::OpenBenchWindow(state);
  if (!window) return;
  vitrine::Result<vitrine::LoadedGltf> loaded = vitrine::LoadGltf(kBenchData / file, kBenchData);
  if (!loaded) {
    state.SkipWithError(loaded.Error().c_str());
    return;
  }
  vitrine::Engine engine;
  vitrine::Vector2 size = window->DrawableSize();
  engine.SetScreenSize(size);
  engine.LoadScene([&](vitrine::Scene& s) { vitrine::app::BuildViewScene(s, *loaded->root, size); }, "View");
  vitrine::bench::CountWindowFrames(state, engine, *window, Motion::DragAcross);
}

BENCHMARK(FirstFrame)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);
BENCHMARK_CAPTURE(ViewResident, sphere100k_tex, std::string("sphere100k_tex.glb"))
    ->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
BENCHMARK_CAPTURE(ViewScreenshot, cube, std::string("cube.glb"))
    ->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10);
BENCHMARK_CAPTURE(ViewScreenshot, sphere100k, std::string("sphere100k.glb"))
    ->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10);
BENCHMARK_CAPTURE(FramesStartScreen, hover, Motion::Hover)
    ->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
BENCHMARK_CAPTURE(FramesStartScreen, list_scrolling, Motion::DragUpAndDown)
    ->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
BENCHMARK_CAPTURE(FramesView, sphere100k, std::string("sphere100k.glb"))
    ->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

}  // namespace
