#pragma once
// The command line of the `vitrine` executable.
//
//   vitrine --headless [--frames N] [--script FILE|-] [--resources DIR] [--bucket URL] [--prefs FILE] [--culture NAME]
//           [--model NAME] [--size WxH] [--screenshot OUT.png]
//   vitrine view FILE [--size WxH] [--exposure X] [--screenshot OUT.png]
//   vitrine check [--resources DIR]
//   vitrine --version | --help
//   vitrine [--resources DIR] [--prefs FILE] [--culture NAME] [--model NAME] [--size WxH]    (the window)
//           [--kiosk [--display N] [--idle-seconds N]]          (full screen on a public screen: kiosk.h)
//
//   int status = app::Main(argc, argv, app::DesktopBackends);   // the executable
//   int status = app::Main(argc, argv);                          // no window (tests)
//
// Exit status: 0 success; 1 `check` found errors, or the app could not start; 2 a bad command
// line or a failed script (bad line, unknown path, failed expect); 3 the --screenshot picture
// could not be made or written (app/screenshot.h); 4 the staff left kiosk mode with their chord
// (app/kiosk.h).
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/kiosk.h"
#include "platform/log/result.h"

namespace vitrine::app {

struct CommandLine {
  enum class Mode { Window, Headless, Check, Help, Version, View };
  Mode mode = Mode::Window;
  int frames = 1;
  std::optional<std::filesystem::path> script;
  std::optional<std::filesystem::path> resources;
  std::optional<std::filesystem::path> prefs;
  std::optional<std::string> culture;
  std::optional<std::string> bucket;  // --bucket URL
  std::optional<std::string> model;   // --model NAME: open that model's detail menu (model_link.h)
  // The screen (--size WxH): pixels offscreen, logical pixels for a window (a high-DPI
  // screen draws more); and the picture of the last frame (--screenshot).
  int width = 540;
  int height = 960;
  std::optional<std::filesystem::path> screenshot;
  std::filesystem::path viewFile;  // view FILE
  float exposure = 1;              // view --exposure X: the light times X before the tone curve
  // --kiosk, with --display N and --idle-seconds N (which need it); also headless, where the
  // idle return runs on the frames' time and the display is not used.
  KioskSettings kiosk;
};

// A screen size as --size takes it, "540x960": two whole numbers of pixels, each 1 to 8192.
// Leaves width and height alone and returns false for anything else.
bool ParseScreenSize(const std::string& text, int& width, int& height);

// An exposure as --exposure takes it: a number from 1/16 to 16 ("1.5", "0.5"); nothing for
// anything else.
std::optional<float> ParseExposure(const std::string& text);

// `args` without the program name; a failure saying what is wrong with a bad command line.
Result<CommandLine> ParseCommandLine(const std::vector<std::string>& args);
std::string Usage();
// The version of this build (the project's version in CMake), e.g. "1.0.0".
std::string Version();

// The packaged resources to use when none is given: <exe dir>/../share/vitrine/resources, then
// <exe dir>/resources, the first that exists as a folder. When neither does: the source tree's
// resources/ (the folder named at compile time) for a binary inside the build tree it was
// built in, else the installed folder (whose absence the start then reports): an installed
// binary never reads the source tree.
std::filesystem::path DefaultResources(const std::filesystem::path& executable);
// The bundled storage bucket, found like the resources: <exe dir>/../share/vitrine/bucket,
// <exe dir>/bucket, else the source tree's bucket/ (build tree) or the installed folder.
std::filesystem::path DefaultBucket(const std::filesystem::path& executable);
// The storage bucket root address: --bucket, else VITRINE_BUCKET, else the bundled folder; a
// value without "://" is a local folder, turned into its file:// address.
std::string BucketAddress(const std::optional<std::string>& given, const std::filesystem::path& executable);
// This process's executable (from /proc/self/exe, else argv[0]).
std::filesystem::path ExecutablePath(const char* argv0);

struct Backends;
using BackendChooser = std::function<Backends(const CommandLine& line, const std::filesystem::path& executable)>;
// Runs the command line on the backends `choose` picks for it (backends.h).
int Main(int argc, char** argv, const BackendChooser& choose);
// The same on HeadlessBackends: a window cannot be opened.
int Main(int argc, char** argv);

}  // namespace vitrine::app
