#include "app/command_line.h"

#include <cstdlib>

#include "platform/cloud/storage.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <iostream>
#include <system_error>

#include "app/backends.h"
#include "app/check.h"
#include "app/inspect.h"
#include "app/runner.h"
#include "app/screenshot.h"
#include "app/script.h"
#include "app/view.h"
#include "platform/font/layout.h"
#include "platform/log/log.h"
#include "platform/scene/scene.h"
#include "platform/text/text.h"

#ifndef VITRINE_VERSION
#error "VITRINE_VERSION must hold the project's version (set by src/app/CMakeLists.txt)"
#endif
#ifndef VITRINE_SOURCE_DIR
#error "VITRINE_SOURCE_DIR must name the source tree (set by src/app/CMakeLists.txt)"
#endif
#ifndef VITRINE_BINARY_DIR
#error "VITRINE_BINARY_DIR must name the build tree (set by src/app/CMakeLists.txt)"
#endif

namespace vitrine::app {
namespace fs = std::filesystem;

std::string Usage() {
  return "usage:\n"
         "  vitrine --headless [--frames N] [--script FILE|-] [--resources DIR] [--bucket URL] [--prefs FILE] "
         "[--culture NAME] [--model NAME] [--size WxH] [--screenshot OUT.png]\n"
         "  vitrine view FILE [--size WxH] [--exposure X] [--screenshot OUT.png]\n"
         "  vitrine check [--resources DIR]\n"
         "  vitrine --version\n"
         "  vitrine [--resources DIR] [--bucket URL] [--prefs FILE] [--culture NAME] [--model NAME] [--size WxH]\n"
         "          [--kiosk [--display N] [--idle-seconds N]]\n"
         "--kiosk shows the app full screen on display N (0, the first, when not given) for a public\n"
         "screen: the window cannot be closed (staff quit with Ctrl+Alt+Shift+Q or SIGTERM), the app\n"
         "goes back to its start screen after N seconds without input (180 when not given) and the\n"
         "pointer hides while the mouse is still.\n"
         "The storage bucket (--bucket, else VITRINE_BUCKET, else the bundled bucket/ folder) is a\n"
         "file://, http(s):// or s3://BUCKET/PREFIX address, or a local folder. --model opens the\n"
         "detail menu of the model record of that name.\n";
}

std::string Version() { return VITRINE_VERSION; }

bool ParseScreenSize(const std::string& text, int& width, int& height) {
  std::size_t x = text.find('x');
  if (x == std::string::npos) return false;
  auto number = [](std::string_view part, int& n) {
    auto [end, ec] = std::from_chars(part.data(), part.data() + part.size(), n);
    return ec == std::errc() && end == part.data() + part.size() && !part.empty() && n >= 1 && n <= 8192;
  };
  int w = 0, h = 0;
  if (!number(std::string_view(text).substr(0, x), w) || !number(std::string_view(text).substr(x + 1), h))
    return false;
  width = w;
  height = h;
  return true;
}

std::optional<float> ParseExposure(const std::string& text) {
  // Digits with at most one point among them, read digit by digit (no locale's decimal sign).
  double whole = 0, scale = 1;
  bool point = false, digits = false;
  if (text.size() > 16) return std::nullopt;
  for (char ch : text) {
    if (ch == '.' && !point) {
      point = true;
    } else if (ch >= '0' && ch <= '9') {
      digits = true;
      if (point) scale /= 10;
      whole = point ? whole + (ch - '0') * scale : whole * 10 + (ch - '0');
    } else {
      return std::nullopt;
    }
  }
  if (!digits || !(whole >= 1.0 / 16 && whole <= 16)) return std::nullopt;
  return float(whole);
}

Result<CommandLine> ParseCommandLine(const std::vector<std::string>& args) {
  CommandLine c;
  std::size_t i = 0;
  if (!args.empty() && args[0] == "check") {
    c.mode = CommandLine::Mode::Check;
    i = 1;
  } else if (!args.empty() && args[0] == "view") {
    if (args.size() < 2 || args[1].empty() || args[1].rfind("--", 0) == 0) {
      return Fail("view needs the .glb or .gltf file to show");
    }
    c.mode = CommandLine::Mode::View;
    c.viewFile = fs::path(args[1]);
    i = 2;
  }
  bool headless = false;
  bool framesGiven = false;
  std::optional<std::string> kioskSetting;  // the first --display or --idle-seconds given
  auto value = [&](const std::string& option) -> Result<std::string> {
    if (i + 1 >= args.size() || args[i + 1].empty()) return Fail(option + " needs a value");
    return args[++i];
  };
  for (; i < args.size(); ++i) {
    const std::string& a = args[i];
    bool checkMode = c.mode == CommandLine::Mode::Check;
    bool viewMode = c.mode == CommandLine::Mode::View;
    if (a == "--help" || a == "-h") {
      c.mode = CommandLine::Mode::Help;
      return c;
    } else if (a == "--version") {
      c.mode = CommandLine::Mode::Version;
      return c;
    } else if (a == "--resources") {
      auto v = value(a);
      if (!v) return Fail(v.Error());
      c.resources = fs::path(*v);
    } else if (a == "--bucket" && !checkMode && !viewMode) {
      auto v = value(a);
      if (!v) return Fail(v.Error());
      if (v->empty()) return Fail("--bucket: the address is empty");
      c.bucket = *v;
    } else if (a == "--size" && !checkMode) {
      auto v = value(a);
      if (!v) return Fail(v.Error());
      if (!ParseScreenSize(*v, c.width, c.height)) {
        return Fail("--size: " + log::Quote(*v) + " is not WIDTHxHEIGHT in pixels (each 1 to 8192)");
      }
    } else if (a == "--screenshot" && !checkMode) {
      auto v = value(a);
      if (!v) return Fail(v.Error());
      c.screenshot = fs::path(*v);
    } else if (a == "--exposure" && viewMode) {
      auto v = value(a);
      if (!v) return Fail(v.Error());
      auto x = ParseExposure(*v);
      if (!x) return Fail("--exposure: " + log::Quote(*v) + " is not a number from 0.0625 to 16");
      c.exposure = *x;
    } else if (viewMode) {
      return Fail("view: unknown argument " + log::Quote(a));
    } else if (a == "--headless" && !checkMode) {
      headless = true;
    } else if (a == "--frames" && !checkMode) {
      auto v = value(a);
      if (!v) return Fail(v.Error());
      auto n = ParseFrameCount(*v);
      if (!n) {
        return Fail("--frames: " + log::Quote(*v) + " is not a whole number of frames (0 to " +
                    std::to_string(kMaxFrames) + ")");
      }
      c.frames = *n;
      framesGiven = true;
    } else if (a == "--script" && !checkMode) {
      auto v = value(a);
      if (!v) return Fail(v.Error());
      c.script = fs::path(*v);
    } else if (a == "--prefs" && !checkMode) {
      auto v = value(a);
      if (!v) return Fail(v.Error());
      c.prefs = fs::path(*v);
    } else if (a == "--model" && !checkMode) {
      auto v = value(a);
      if (!v) return Fail(v.Error());
      c.model = *v;
    } else if (a == "--kiosk" && !checkMode) {
      c.kiosk.on = true;
    } else if ((a == "--display" || a == "--idle-seconds") && !checkMode) {
      auto v = value(a);
      if (!v) return Fail(v.Error());
      const bool display = a == "--display";
      const int low = display ? 0 : 1, high = display ? kMaxDisplay : kMaxIdleSeconds;
      int n = 0;
      auto [end, ec] = std::from_chars(v->data(), v->data() + v->size(), n);
      if (ec != std::errc() || end != v->data() + v->size() || n < low || n > high) {
        return Fail(a + ": " + log::Quote(*v) + " is not a whole number from " + std::to_string(low) + " to " +
                    std::to_string(high) + (display ? " (0 is the first display)" : " (seconds)"));
      }
      (display ? c.kiosk.display : c.kiosk.idleSeconds) = n;
      if (!kioskSetting) kioskSetting = a;
    } else if (a == "--culture" && !checkMode) {
      auto v = value(a);
      if (!v) return Fail(v.Error());
      c.culture = *v;
    } else {
      return Fail((checkMode ? "check: unknown argument " : "unknown argument ") + log::Quote(a));
    }
  }
  if (kioskSetting && !c.kiosk.on) return Fail(*kioskSetting + " needs --kiosk");
  if (c.mode != CommandLine::Mode::Check && c.mode != CommandLine::Mode::View) {
    if (headless) {
      c.mode = CommandLine::Mode::Headless;
    } else if (c.script || framesGiven) {
      return Fail("--frames and --script need --headless");
    } else if (c.screenshot) {
      return Fail("--screenshot needs --headless or view");
    }
  }
  return c;
}

fs::path ExecutablePath(const char* argv0) {
  std::error_code ec;
  fs::path self = fs::read_symlink("/proc/self/exe", ec);
  if (!ec && !self.empty()) return self;
  return fs::absolute(argv0 ? argv0 : "vitrine", ec);
}

namespace {

// Whether `executable` lies inside the build tree it was built in (a binary run where it was
// built, not an installed copy).
bool InBuildTree(const fs::path& executable) {
  std::error_code ec;
  const fs::path build = fs::weakly_canonical(fs::path(VITRINE_BINARY_DIR), ec);
  if (ec) return false;
  const fs::path exe = fs::weakly_canonical(executable, ec);
  if (ec) return false;
  auto [b, e] = std::mismatch(build.begin(), build.end(), exe.begin(), exe.end());
  return b == build.end();
}

// The first of the installed folder and the one beside the executable that exists; the
// source tree's for a binary in its build tree; else the installed one, which the error of a
// missing folder then names. An installed binary never reads the source tree.
fs::path DataFolder(const fs::path& executable, const char* name) {
  const fs::path dir = executable.parent_path();
  const fs::path installed = (dir / ".." / "share" / "vitrine" / name).lexically_normal();
  std::error_code ec;
  for (const fs::path& candidate : {installed, (dir / name).lexically_normal()}) {
    if (fs::is_directory(candidate, ec)) return candidate;
  }
  if (InBuildTree(executable)) return fs::path(VITRINE_SOURCE_DIR) / name;
  return installed;
}

}  // namespace

fs::path DefaultResources(const fs::path& executable) { return DataFolder(executable, "resources"); }

fs::path DefaultBucket(const fs::path& executable) { return DataFolder(executable, "bucket"); }

std::string BucketAddress(const std::optional<std::string>& given, const fs::path& executable) {
  std::string value = given ? *given : std::string();
  if (value.empty())
    if (const char* env = std::getenv("VITRINE_BUCKET")) value = env;
  if (value.empty()) value = DefaultBucket(executable).string();
  if (value.find("://") != std::string::npos) return value;
  // A plain folder: its file:// address, the path encoded once.
  std::error_code ec;
  fs::path folder = fs::absolute(value, ec).lexically_normal();
  return "file://" + cloud::EncodePath(folder.string());
}

namespace {

// Which catalogue this run reads: an installed copy, the one beside the binary, the build's
// source tree or the one given.
void LogResources(const fs::path& resources) { log::Info("resources: " + resources.string()); }

int RunHeadless(const CommandLine& c, const fs::path& resources, const Backends& backends,
                std::shared_ptr<font::FontSet> fonts) {
  // The script is read and every line of it checked before the app starts: a script that
  // cannot run changes nothing, not even what the start scene would store.
  ParsedScript script;
  if (c.script) {
    const std::string name = *c.script == "-" ? std::string("(standard input)") : c.script->string();
    Result<std::string> file = ReadScriptFile(*c.script);
    if (!file) {
      std::cerr << "script " << log::Excerpt(name, 1024) << ": " << file.Error() << std::endl;
      return 2;
    }
    script = ParseScript(*file);
    if (script.error) {
      std::cerr << ScriptErrorLine(name, script.error->line, script.error->what) << std::endl;
      return 2;
    }
  }

  RunnerOptions options;
  options.resources = resources;
  if (backends.prefsStorage) options.prefs = backends.prefsStorage();
  options.link = backends.link;
  options.kiosk = c.kiosk;
  LogResources(resources);
  HeadlessRunner runner(std::move(options), fonts);
  Vector2 size{float(c.width), float(c.height)};
  runner.GetEngine().SetScreenSize(size);
  if (!runner.Start()) return 1;
  runner.Step(c.frames);
  // The picture of the last frame; only a run that asks for one makes a GL context.
  auto shoot = [&](int status) {
    if (status != 0 || !c.screenshot || !runner.ActiveScene()) return status;
    return WriteScreenshot(*runner.ActiveScene(), size, *c.screenshot, fonts);
  };
  const int status = c.script ? shoot(RunScript(runner, std::move(script), c.script->string(), std::cout, std::cerr))
                               : shoot(0);
  // The run is over and the process ends next: the scene's objects need not be freed one by one.
  runner.GetEngine().EndForExit();
  return status;
}

// The status once the window has closed, or nullopt while it goes on drawing after this
// returns (a window whose frames come from the platform's loop: AppWindow::Run); `teardown`
// then runs when it ends instead of after Main.
std::optional<int> RunWindow(const CommandLine& c, const fs::path& resources, const Backends& backends,
                             std::shared_ptr<font::FontSet> fonts, std::function<void()> teardown) {
  RunnerOptions options;
  options.resources = resources;
  if (backends.prefsStorage) options.prefs = backends.prefsStorage();
  options.link = backends.link;
  options.kiosk = c.kiosk;
  // The window's frames come at real time, but a still picture's come seldom and each counts
  // at most the longest frame (window_loop.h): the idle return keeps to the wall clock.
  options.clock = [] {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
  };
  // The runner's engine, stepped at real time by the window instead of its fixed frame time.
  // A resources folder the app cannot start on is refused before a window opens. Both are
  // held by the window's end, which may come after this returns.
  auto runner = std::make_shared<HeadlessRunner>(std::move(options), fonts);
  if (!runner->CanStart()) return 1;
  std::shared_ptr<AppWindow> window = OpenWindow(backends.openWindow, "Vitrine", {float(c.width), float(c.height)});
  if (!window) return 1;
  LogResources(resources);
  runner->GetEngine().SetScreenSize(window->DrawableSize());
  if (!runner->Start()) return 1;
  struct State {
    std::optional<int> status;
    bool returned = false;
  };
  auto state = std::make_shared<State>();
  window->TakeRunner(runner);
  window->Run(runner->GetEngine(), fonts, [runner, window, state, teardown](int s) {
    state->status = s;
    if (state->returned && teardown) teardown();
  });
  state->returned = true;
  return state->status;
}

}  // namespace

int Main(int argc, char** argv) { return Main(argc, argv, HeadlessBackends); }

int Main(int argc, char** argv, const BackendChooser& choose) {
  std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  Result<CommandLine> parsed = ParseCommandLine(args);
  if (!parsed) {
    std::cerr << "vitrine: " << parsed.Error() << "\n" << Usage();
    return 2;
  }
  const CommandLine& c = *parsed;
  if (c.mode == CommandLine::Mode::Help) {
    std::cout << Usage();
    return 0;
  }
  if (c.mode == CommandLine::Mode::Version) {
    std::cout << "vitrine " << Version() << std::endl;
    return 0;
  }
  fs::path resources = c.resources ? *c.resources : DefaultResources(ExecutablePath(argc > 0 ? argv[0] : nullptr));
  if (c.culture) text::SetCultureOverride(*c.culture);
  const Backends backends = choose(c, ExecutablePath(argc > 0 ? argv[0] : nullptr));
  if (!c.resources && !backends.resources.empty()) resources = backends.resources;
  InstallBackends(backends, c.mode);
  // Text is measured with the fonts it is drawn in, headless too (the estimate when none is
  // found): these fonts go to the runner's text measure and to every renderer. The check
  // draws nothing and the viewer's scene holds no text, so neither looks for fonts.
  std::shared_ptr<font::FontSet> fonts;
  const bool drawsText = c.mode != CommandLine::Mode::Check && c.mode != CommandLine::Mode::View;
  if (drawsText && backends.fonts) fonts = backends.fonts();

  // No worker of the storage client may outlive main: exit() tears down the libraries its
  // requests run in.
  auto teardown = [] { cloud::StorageClient::ShutdownDefaultInstance(); };
  int status = 0;
  switch (c.mode) {
    case CommandLine::Mode::Check: status = RunCheck(resources, std::cout); break;
    case CommandLine::Mode::Headless: status = RunHeadless(c, resources, backends, fonts); break;
    case CommandLine::Mode::View:
      status = RunView({c.viewFile, {float(c.width), float(c.height)}, c.screenshot, fonts, backends.openWindow, c.exposure});
      break;
    default: {
      std::optional<int> ended = RunWindow(c, resources, backends, fonts, teardown);
      if (!ended) return 0;  // the window draws on after main; its end tears down
      status = *ended;
      break;
    }
  }
  teardown();
  return status;
}

}  // namespace vitrine::app
