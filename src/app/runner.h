#pragma once
// The headless runner: the start scene on an engine with no window, a fixed frame time of
// 1/60 s, and user actions fed through the engine's real input and pointer dispatch.
//
//   HeadlessRunner runner({.resources = "resources", .prefs = PrefsInFile("/tmp/prefs.json")});
//   if (!runner.Start()) return 1;                 // loads the start scene (creation only)
//   runner.Step();                                 // its first frame
//   std::string error = runner.Click("Canvas/LanguagePage/Buttons/German");
//   int status = RunScript(runner, text, "pick.vtscript", std::cout, std::cerr);
//
// Every action looks its path up in the scene active at that moment, so a script goes on
// after a language pick has reloaded the scene. When an action's frames end with a freshly
// loaded scene, the runner steps one more frame so that the new scene has run its first frame
// (its labels hold their texts) before the next command looks at it.
#include <filesystem>
#include <functional>
#include <iosfwd>
#include <memory>
#include <string>
#include <string_view>

#include "app/kiosk.h"
#include "app/model_link.h"
#include "app/script.h"
#include "platform/assets/assets.h"
#include "platform/log/result.h"
#include "platform/prefs/prefs.h"
#include "platform/scene/engine.h"
#include "platform/ui/text_measure.h"

namespace vitrine::font {
class FontSet;
}

namespace vitrine::ui {
class TextField;
}

namespace vitrine::app {

struct ScriptCommand;

// The asset limits of the process (platform/assets/assets.h), set by Start from two
// preferences: kAssetMemoryKey, the megabytes loaded textures and 3D objects may take before
// the unused are let go (1024 by default), and kTextureSideKey, the largest side a picture is
// kept at (0: as stored; by default what the screen can show, TextureSideFor). A value that is
// no whole number in range is warned about and the default used.
inline constexpr const char* kAssetMemoryKey = "AssetMemoryMB";
inline constexpr const char* kTextureSideKey = "TextureSideLimit";
void ApplyAssetLimits(const Prefs& prefs, Vector2 screen);
// The texture side limit also kept to what the current GL context takes (GL_MAX_TEXTURE_SIZE),
// said in the log when that lowers it. The desktop window and the page call it once their
// first frame is shown (after Start applied the preferences).
void FitTextureSideToGl();

struct RunnerOptions {
  std::filesystem::path resources;
  // Where the preferences are kept (the runner's store takes it); none: in memory, for the run.
  std::unique_ptr<PrefsStorage> prefs;
  // A model to open at start (model_link.h); none: the start screen.
  ModelLink link = {};
  // Kiosk mode (kiosk.h): the idle return watches every scene, and AskToQuit follows its rules.
  KioskSettings kiosk = {};
  // The idle return's clock, seconds on a steady clock (a window's real time); none: the
  // engine's time, which a headless run's frames advance by their fixed frame time.
  std::function<double()> clock = nullptr;
};

class HeadlessRunner {
 public:
  // The engine's UI measures text with `fonts` (and a script's screenshots draw it in them);
  // none: the estimate.
  explicit HeadlessRunner(RunnerOptions options, std::shared_ptr<font::FontSet> fonts = nullptr);
  ~HeadlessRunner();
  HeadlessRunner(const HeadlessRunner&) = delete;
  HeadlessRunner& operator=(const HeadlessRunner&) = delete;

  // Registers the start scene and loads it; false (with an error line naming the folder) when
  // the resources folder does not exist or holds no language record that loads: without one
  // the language page would be empty and the app could never be given a language.
  bool Start();
  // The checks of Start alone, so that a caller can refuse a folder before opening a window.
  bool CanStart();
  // Steps frames with nothing pressed (and one more when the last one loaded a scene).
  void Step(int frames = 1);

  Engine& GetEngine() { return engine_; }
  Assets& GetAssets() { return assets_; }
  Prefs& GetPrefs() { return prefs_; }
  const std::shared_ptr<font::FontSet>& Fonts() const { return fonts_; }
  Scene* ActiveScene() const { return engine_.ActiveScene(); }
  SceneObject* Find(std::string_view path) const;
  // How many times a scene has been loaded (1 after Start).
  int LoadCount() const { return loads_; }
  // Whether a quit request ends the app, by the rules of its mode (kiosk.h); the window asks
  // this for every request it gets, so that both follow the same rules.
  bool AskToQuit(QuitRequest request) { return quitPolicy_.Allows(request); }
  // The idle return, in kiosk mode; null otherwise.
  const IdleReturn* Idle() const { return idle_.get(); }

  // User actions. Each returns what went wrong, or "" when the action was carried out.
  // A click presses at the centre of the object's screen rect in one frame and releases there
  // in the next; whatever the pointer dispatch finds on top at that point receives it.
  std::string Click(std::string_view path);
  // Clicks the text field at `path` (it must take the focus), then types `text` in one frame.
  std::string Type(std::string_view path, std::string_view text);
  // Presses Return in one frame while the text field at `path` has the focus.
  std::string Submit(std::string_view path);
  // Presses the back key (Escape) in one frame; whatever it closes is up to the scene.
  void Back();
  // Presses in one frame and releases in the next at a screen point given as fractions from
  // the top-left, through the real pointer dispatch.
  std::string Tap(float x, float y);
  // Moves the mouse over the centre of the object at `path` and turns the wheel by `notches`
  // there in the next frame (forward positive), through the real pointer dispatch.
  std::string Scroll(std::string_view path, float notches);
  // Drives the simulated AR device of the scene (found even while the AR panel is closed).
  std::string Device(const ScriptCommand& command);

 private:
  // A touch pressed at `at` (screen pixels) in one frame and lifted there in the next.
  void PressAndRelease(Vector2 at);
  // The centre of the object at `path` on the screen, or what is wrong with it.
  Result<Vector2> CentreOf(std::string_view path);
  void StepFrame(const InputFrame& input);
  void Settle();
  // The text field at `path`, or a failure saying there is no object or no field there.
  Result<ui::TextField*> TextFieldAt(std::string_view path) const;

  RunnerOptions options_;
  Assets assets_;
  Prefs prefs_;
  PendingModelLink link_;
  std::shared_ptr<font::FontSet> fonts_;
  std::unique_ptr<ui::TextMeasure> textMeasure_;  // over fonts_
  QuitPolicy quitPolicy_;
  std::unique_ptr<IdleReturn> idle_;  // kiosk mode only
  Engine engine_;  // last: its scene goes before the services its components use
  int loads_ = 0;
  bool lastFrameLoaded_ = false;  // the latest frame ended by loading a scene
  bool canStart_ = false;  // the resources folder passed the checks of CanStart
};

// Runs a script (script.h) against a started runner in one call: a ScriptRun (script_run.h)
// advanced until it ends, sleeping 5 ms of real time whenever a wait is pending, whose
// screenshots are PNG files drawn offscreen. Dumps go to `out`; a bad line, an unknown path or
// a failed expect prints "script FILE:LINE: what" to `err` and returns 2. Returns 0 when every
// command succeeded. The first form parses `text` first and runs nothing when any line is bad;
// the second runs a script parsed already (one without an error).
int RunScript(HeadlessRunner& runner, std::string_view text, std::string_view fileName,
              std::ostream& out, std::ostream& err);
int RunScript(HeadlessRunner& runner, ParsedScript script, std::string_view fileName,
              std::ostream& out, std::ostream& err);

}  // namespace vitrine::app
