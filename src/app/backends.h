#pragma once
// What the app runs on: its window (or none), the video player's backends, the storage
// client's bucket and where the preferences are kept. One platform's composition root chooses them
// (desktop_backends.h for this one); Main installs them, and nothing else in the app picks a
// backend, so another platform brings its own chooser and leaves the rest untouched.
//
//   Backends chosen = HeadlessBackends(line, executable);      // no window: tests, scripts
//   InstallBackends(chosen, line.mode);                       // storage and video, process-wide
//   auto fonts = chosen.fonts();                              // fontconfig's, or bundled files
//   auto window = OpenWindow(chosen.openWindow, "Vitrine", {540, 960});   // null: logged
//   if (window) window->Run(engine, fonts, [](int status) { ... });
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "app/command_line.h"
#include "app/model_link.h"
#include "platform/math/math.h"
#include "platform/media/video_player.h"
#include "platform/prefs/storage.h"

namespace vitrine {
class Engine;
}

namespace vitrine::font {
class FontSet;
}

namespace vitrine::app {

class HeadlessRunner;

// A window the app draws its scene in, at real time.
class AppWindow {
 public:
  virtual ~AppWindow() = default;
  virtual Vector2 DrawableSize() const = 0;  // pixels
  // Runs the engine's active scene until the user closes the window, drawing text in `fonts`
  // (those the engine's text measure uses; none: bars), then calls `ended` once with the
  // status: 0; 1 with an error line when it cannot draw.
  // A window whose loop runs on the caller's stack (the desktop's) calls `ended` before Run
  // returns. One whose frames come from the platform's own loop (a browser's animation
  // frames) returns at once and keeps `ended`, and with it whatever `ended` holds (the engine
  // and its services), for as long as it draws: Run must not be given a stack-bound engine
  // there.
  virtual void Run(Engine& engine, std::shared_ptr<font::FontSet> fonts, std::function<void(int status)> ended) = 0;
  // The runner whose engine Run is given, handed over just before Run. A window that carries
  // out scenario scripts itself (the page's, which has no command line to run them headless)
  // keeps it and drives the engine through it while a script runs; others ignore it.
  virtual void TakeRunner(std::shared_ptr<HeadlessRunner>) {}
};

struct Backends {
  // Opens a window of `size` points, or null with the reason logged. Empty where there is no
  // window (a run that asks for one then says so and how to render offscreen instead).
  std::function<std::unique_ptr<AppWindow>(const std::string& title, Vector2 size)> openWindow;
  // Makes the preferences store's storage (the app's one store is made once per run).
  std::function<std::unique_ptr<PrefsStorage>()> prefsStorage;
  std::string bucket;                 // the storage client's bucket root address
  media::BackendFactory video;        // null: the real player backend
  std::string audioOutput;            // "" the default output, "null" none
  // The trusted certificates for https videos (a PEM file), asked for when one plays.
  std::function<std::string()> certificates;
  // The fonts text is measured and drawn in, asked for once at start; null (or empty): none,
  // and text is measured by the estimate and drawn as bars.
  std::function<std::shared_ptr<font::FontSet>()> fonts;
  // A model to open at start (model_link.h): the model an address names (the page's), and the
  // user's preferred languages, best first, for a link followed before any language is stored.
  // --model names the model where the platform has no address.
  ModelLink link;
  // The resources folder when the command line names none; empty: the packaged one found
  // beside the executable (command_line.h). A page that was given other resources names them.
  std::filesystem::path resources;
};

// A BackendChooser (command_line.h) chooses them for one run of the command line; its
// `executable` locates the bundled data.

// The backends of a build without windows: the bucket and preferences as the desktop finds
// them (the preferences file of --prefs, else the user's config folder), the real video
// backend (silent), fontconfig's fonts, no window.
Backends HeadlessBackends(const CommandLine& line, const std::filesystem::path& executable);

// The line logged when no window can be opened, naming the offscreen form.
std::string NoWindowMessage(const std::string& why);

using WindowOpener = std::function<std::unique_ptr<AppWindow>(const std::string& title, Vector2 size)>;
// `open`'s window, or null with NoWindowMessage logged (by `open`, or here when there is none).
std::unique_ptr<AppWindow> OpenWindow(const WindowOpener& open, const std::string& title, Vector2 size);

// For a run of the app (the window or --headless; not `check` or `view`): sets the storage
// client's bucket and the video player's backend factory, audio output and certificates.
void InstallBackends(const Backends& backends, CommandLine::Mode mode);

}  // namespace vitrine::app
