// `vitrine view cube.glb --screenshot` against the floor: plain_cube_shot, a program with no
// engine that makes the same kind of context, draws the cube without multisampling, reads it
// back and writes the PNG the same way. Both run as whole processes, in turns, at 540 x 960;
// the median wall time of each and their ratio are printed. When f3d (a desktop glTF viewer,
// tools/bench-setup installs it) is on PATH, its screenshot of the same file at the same size
// is timed too (it needs a display: run this under xvfb-run -a); otherwise one line says so.
//
// Two rounds: with the GL driver's disk cache of compiled shaders as a second run finds it
// (the usual case), and with it turned off (MESA_SHADER_CACHE_DISABLE), as on a first run.
//
//   build/bench/app/screenshot_floor_bench [RUNS]     (15 by default)
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "bench_data.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

// Runs `args` with stdout and stderr thrown away and `extraEnv` added to the environment; its
// wall time in milliseconds, or nothing when it did not exit 0 or did not write `output`.
std::optional<double> TimeRun(const std::vector<std::string>& args, const fs::path& output,
                              const std::vector<std::string>& extraEnv) {
  std::error_code ec;
  fs::remove(output, ec);
  std::vector<std::string> envStrings(extraEnv);
  for (char** e = environ; *e; ++e) envStrings.emplace_back(*e);
  std::vector<char*> env, argv;
  for (auto& s : envStrings) env.push_back(s.data());
  env.push_back(nullptr);
  std::vector<std::string> copy(args);
  for (auto& a : copy) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  const auto start = std::chrono::steady_clock::now();
  pid_t pid = 0;
  int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), env.data());
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return std::nullopt;
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return std::nullopt;
  const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || !fs::is_regular_file(output, ec)) return std::nullopt;
  return ms;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

bool OnPath(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::string rest = path ? path : "";
  for (std::size_t at = 0; at <= rest.size();) {
    std::size_t end = rest.find(':', at);
    if (end == std::string::npos) end = rest.size();
    std::error_code ec;
    fs::path candidate = fs::path(rest.substr(at, end - at)) / name;
    if (end > at && fs::is_regular_file(candidate, ec) && ::access(candidate.c_str(), X_OK) == 0) return true;
    at = end + 1;
  }
  return false;
}

struct Contender {
  std::string name;
  std::vector<std::string> args;
  fs::path output;
  std::vector<double> times;
  bool failed = false;
};

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 15;
  if (std::string missing = vitrine::bench::MissingBenchData("cube.glb"); !missing.empty()) {
    std::printf("screenshot_floor_bench: skipped: %s\n", missing.c_str());
    return 0;
  }
  const fs::path cube = vitrine::bench::BenchData() / "cube.glb";
  std::random_device rd;
  const fs::path dir = fs::temp_directory_path() / ("vitrine-floor-" + std::to_string(rd()));
  fs::create_directories(dir);
  const std::string width = "540", height = "960";

  std::vector<Contender> contenders = {
      {"plain program (floor)", {PLAIN_BINARY, (dir / "plain.png").string(), width, height}, dir / "plain.png", {}},
      {"vitrine view --screenshot",
       {VITRINE_BINARY, "view", cube.string(), "--screenshot", (dir / "vitrine.png").string()},
       dir / "vitrine.png",
       {}},
  };
  const bool haveF3d = OnPath("f3d");
  if (haveF3d) {
    contenders.push_back({"f3d --output",
                          {"f3d", "--output", (dir / "f3d.png").string(), "--resolution", width + "," + height,
                           cube.string()},
                          dir / "f3d.png",
                          {}});
  }

  std::printf("%s at %sx%s, median of %d runs each, as whole processes\n", cube.filename().c_str(), width.c_str(),
              height.c_str(), runs);
  for (bool cacheOff : {false, true}) {
    const std::vector<std::string> env =
        cacheOff ? std::vector<std::string>{"MESA_SHADER_CACHE_DISABLE=true"} : std::vector<std::string>{};
    std::printf("\n%s\n", cacheOff ? "GL driver's shader disk cache off (as on a first run):"
                                   : "GL driver's shader disk cache as a second run finds it:");
    for (Contender& c : contenders) {
      c.times.clear();
      c.failed = !TimeRun(c.args, c.output, env);  // a first run, not counted: fills the caches
    }
    for (int i = 0; i < runs; ++i)
      for (Contender& c : contenders) {
        if (c.failed) continue;
        if (auto ms = TimeRun(c.args, c.output, env)) c.times.push_back(*ms);
        else c.failed = true;
      }
    const double floor = contenders[0].failed ? 0 : Median(contenders[0].times);
    const double ours = contenders[1].failed ? 0 : Median(contenders[1].times);
    for (const Contender& c : contenders) {
      if (c.failed) {
        std::printf("  %-28s did not write its picture and exit 0%s\n", c.name.c_str(),
                    c.name.rfind("f3d", 0) == 0 ? " (it needs a display: run under xvfb-run -a)" : "");
        continue;
      }
      const double m = Median(c.times);
      std::printf("  %-28s %7.1f ms", c.name.c_str(), m);
      if (&c != &contenders[0] && floor > 0) std::printf("   %.2fx the floor", m / floor);
      if (&c != &contenders[1] && ours > 0 && &c != &contenders[0]) std::printf("   vitrine at %.2fx its time", ours / m);
      std::printf("\n");
    }
  }
  if (!haveF3d) std::printf("\nf3d is not installed (tools/bench-setup installs it): no comparison with it\n");
  std::error_code ec;
  fs::remove_all(dir, ec);
  return 0;
}
