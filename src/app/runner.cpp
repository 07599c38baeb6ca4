/*
 * Drives the engine without a window: it turns user actions into input frames, steps the engine
 * with them and reports failures as strings. CanStart's checks come first, then Start sets limits
 * and language before loading the scene, and later actions find their objects by path in whichever
 * scene is active. Input goes through StepFrame, which notes whether that frame loaded a scene,
 * and Settle uses the note to give a fresh scene its first frame. RunScript polls a script against
 * such a runner until it yields an exit status.
 */
#include "app/runner.h"

#include <cerrno>
#include <cstdlib>
#include <optional>

#include <chrono>
#include <ostream>
#include <thread>

#include "app/screenshot.h"
#include "app/script.h"
#include "app/script_run.h"
#include "app/start_scene.h"
#include "catalogue/records.h"
#include "platform/prefs/memory_storage.h"
#include "platform/ar/session.h"
#include "platform/font/layout.h"
#include "platform/log/log.h"
#include "platform/render/gl.h"
#include "platform/scene/scene.h"
#include "platform/ui/pointer_dispatcher.h"
#include "platform/ui/rect_layout.h"
#include "platform/ui/text_field.h"
#include "platform/ui/font_measure.h"

namespace vitrine::app {
namespace fs = std::filesystem;

namespace {
// Largest value the texture side preference may hold; a bigger one gets the warning and the
// default. It also keeps the later cast to int in range.
constexpr long long kMaxImageSideLimit = 16384;
// A path from a script, as an error message shows it: bounded, one line.
std::string Shown(std::string_view path) { return log::Excerpt(path); }
}  // namespace

// An absent preference gives the default silently, while a malformed one warns first. Zero passes
// as a real value, distinct from absent.
void ApplyAssetLimits(const Prefs& prefs, Vector2 screen) {
  // A preference that is no whole number is said once and the default used.
  auto number = [&](const char* key, long long most) -> std::optional<long long> {
    const std::string text = prefs.GetString(key);
    if (text.empty()) return std::nullopt;
    char* end = nullptr;
    // strtoll sets errno on overflow but does not clear it on success, so a stale value would
    // reject a good number. The end pointer catches the rest: "12px" stops at 'p' and "abc"
    // consumes nothing, so both are refused.
    errno = 0;
    const long long v = std::strtoll(text.c_str(), &end, 10);
    if (errno || end == text.c_str() || *end || v < 0 || v > most) {
      log::Warning("preferences: " + std::string(key) + " " + log::Quote(text) + " is not a whole number from 0 to " +
                   std::to_string(most) + "; the default is used");
      return std::nullopt;
    }
    return v;
  };
  const std::optional<long long> megabytes = number(kAssetMemoryKey, 1 << 20);
  // Megabytes become bytes by a shift of 20, so 512 gives 536870912. The accepted maximum of 1 <<
  // 20 megabytes is 2^40 bytes, which is why the value is widened to 64 bits before shifting.
  SetAssetMemoryLimit(megabytes ? std::uint64_t(*megabytes) << 20 : kDefaultAssetMemoryLimit);
  const std::optional<long long> side = number(kTextureSideKey, kMaxImageSideLimit);
  // The optional is tested for presence, not for its number: a stored 0 is passed on as 0 and does
  // not fall back to the screen-derived side.
  SetTextureSideLimit(side ? int(*side) : TextureSideFor(int(screen.x), int(screen.y), 0));
}

// Needs a current GL context on the calling thread, since it queries the driver. The limit is read
// before and after capping so that the log line appears only on a change; a previous limit of 0 is
// printed as "none".
void FitTextureSideToGl() {
  GLint glSide = 0;
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &glSide);
  const int before = TextureSideLimit();
  const int now = CapTextureSideLimit(int(glSide));
  if (now != before)
    log::Info("textures: kept to " + std::to_string(now) + " pixels on a side, the most this GL takes (the limit was " +
              (before ? std::to_string(before) : std::string("none")) + ")");
}

// Members initialise in their declared order, so options_ comes before those that read it and
// fonts_ before the measure built on it. The preference storage is moved out, leaving
// options_.prefs null from then on.
HeadlessRunner::HeadlessRunner(RunnerOptions options, std::shared_ptr<font::FontSet> fonts)
    : options_(std::move(options)),
      assets_(options_.resources),
      prefs_(options_.prefs ? std::move(options_.prefs)
                            : std::make_unique<MemoryPrefsStorage>(std::make_shared<TextShelf>(), "prefs")),
      link_(options_.link.model),
      fonts_(std::move(fonts)),
      textMeasure_(ui::MakeFontMeasure(fonts_)),
      quitPolicy_(options_.kiosk.on) {
  RegisterCatalogueRecords(assets_);
  engine_.SetFixedFrameTime(1.0f / 60.0f);
  // Services are registered by address and stay owned by the runner, so these members have to
  // outlive engine_.
  engine_.SetService<Assets>(&assets_);
  engine_.SetService<Prefs>(&prefs_);
  engine_.SetService<PendingModelLink>(&link_);
  engine_.SetService<ui::TextMeasure>(textMeasure_.get());
  // Subscribed before any load, so the start scene counts as the first. StepFrame compares this
  // counter to detect a load.
  engine_.sceneLoaded.Subscribe([this](Scene&, SceneLoadMode) { ++loads_; });
  if (options_.kiosk.on) {
    idle_ = std::make_unique<IdleReturn>(engine_, options_.kiosk.idleSeconds, options_.clock);
    engine_.SetService<IdleReturn>(idle_.get());
    engine_.sceneLoaded.Subscribe([this](Scene& scene, SceneLoadMode) { idle_->Watch(scene); });
  }
  RegisterStartScene(engine_);
}

HeadlessRunner::~HeadlessRunner() = default;

// Only success is remembered: after a failure the next call checks the folder again, so a folder
// put right in the meantime is accepted.
bool HeadlessRunner::CanStart() {
  if (canStart_) return true;
  std::error_code ec;
  const std::string folder = log::Quote(options_.resources.string());
  // The error_code overload reports a file system error as false here instead of throwing.
  if (!fs::is_directory(options_.resources, ec)) {
    log::Error("vitrine: the resources folder " + folder + " does not exist or is not a folder");
    return false;
  }
  if (assets_.LoadAll<LanguageInfo>("Languages/").empty()) {
    log::Error("vitrine: the resources folder " + folder +
               " holds no language record that loads (Languages/*.language.json); without one "
               "no language can be chosen");
    return false;
  }
  canStart_ = true;
  return true;
}

// Limits and the link's language are settled before LoadScene so that the scene is built under
// them. The load happens outside StepFrame, so lastFrameLoaded_ stays false and the scene's first
// frame is left to the caller's first Step.
bool HeadlessRunner::Start() {
  if (!CanStart()) return false;
  ApplyAssetLimits(prefs_, engine_.ScreenSize());
  ChooseLanguageForLink(options_.link, assets_.LoadAll<LanguageInfo>("Languages/"), prefs_);
  engine_.LoadScene(kStartScene);
  return engine_.ActiveScene() != nullptr;
}

void HeadlessRunner::StepFrame(const InputFrame& input) {
  int before = loads_;
  engine_.GetInput().Apply(input);
  engine_.Step();
  lastFrameLoaded_ = loads_ != before;
}

// Even with zero frames Settle still runs, so a scene loaded by the latest frame gets its extra
// one.
void HeadlessRunner::Step(int frames) {
  for (int i = 0; i < frames; ++i) StepFrame(InputFrame{});
  Settle();
}

void HeadlessRunner::Settle() {
  // A load asked for during a frame happens at its end: the new scene is created but has not
  // run a frame. One more frame starts it (once: a scene that reloads itself every frame must
  // not hold the runner).
  if (lastFrameLoaded_) StepFrame(InputFrame{});
}

SceneObject* HeadlessRunner::Find(std::string_view path) const {
  Scene* scene = engine_.ActiveScene();
  return scene ? scene->Find(path) : nullptr;
}

Result<Vector2> HeadlessRunner::CentreOf(std::string_view path) {
  SceneObject* object = Find(path);
  if (!object) return Fail("no object at " + Shown(path));
  if (!object->ActiveInHierarchy()) return Fail(Shown(path) + " is not active");
  if (!ui::PointerDispatcher::Find(*ActiveScene())) return Fail("the scene has no pointer dispatcher");

  // Bring list-driven sizes up to date before reading the rect, as the dispatcher will.
  SceneObject* top = object;
  while (top->Parent()) top = top->Parent();
  // Refreshed from the topmost parent, because an ancestor's layout can decide this object's size
  // and position.
  ui::RefreshLayout(*top);
  Rect rect = ui::ScreenRectOf(*object);
  if (rect.width <= 0 || rect.height <= 0) return Fail(Shown(path) + " has an empty rect");
  return rect.Center();
}

// A failed lookup returns before any frame is stepped, so the scene does not advance.
std::string HeadlessRunner::Click(std::string_view path) {
  Result<Vector2> at = CentreOf(path);
  if (!at) return at.Error();
  PressAndRelease(*at);
  return {};
}

std::string HeadlessRunner::Scroll(std::string_view path, float notches) {
  Result<Vector2> at = CentreOf(path);
  if (!at) return at.Error();
  // The dispatcher takes the mouse for the pointer once it moves (after a touch it waits for
  // that), so the mouse first comes to rest a pixel aside and then moves onto the point.
  InputFrame aside;
  // For a centre of (400, 300) the mouse rests at (401, 300), then moves to (400, 300) with a
  // delta of (-1, 0), matching the two positions.
  aside.mousePosition = *at + Vector2{1, 0};
  StepFrame(aside);
  InputFrame turn;
  turn.mousePosition = *at;
  turn.mouseDelta = Vector2{-1, 0};
  turn.scroll = notches;
  StepFrame(turn);
  Settle();
  return {};
}

// The pointer belongs to the active scene, so it should not be kept across a frame that may load
// another.
Result<ui::TextField*> HeadlessRunner::TextFieldAt(std::string_view path) const {
  SceneObject* object = Find(path);
  if (!object) return Fail("no object at " + Shown(path));
  auto* field = object->GetComponent<ui::TextField>();
  if (!field) return Fail(Shown(path) + " is not a text field");
  return field;
}

std::string HeadlessRunner::Type(std::string_view path, std::string_view text) {
  Result<ui::TextField*> before = TextFieldAt(path);
  if (!before) return before.Error();
  // What the click's press will reach, by the dispatcher's own hit test, to say what was in
  // the way should the field not take the focus.
  Handle<SceneObject> reached;
  // The hit test has to run before the click, which may change what lies there. The result is held
  // as a handle because the click's frames may destroy the object, and Get is then asked again
  // afterwards.
  if (const ui::PointerDispatcher* d = ActiveScene() ? ui::PointerDispatcher::Find(*ActiveScene()) : nullptr) {
    SceneObject& object = (*before)->Object();
    SceneObject* top = &object;
    while (top->Parent()) top = top->Parent();
    ui::RefreshLayout(*top);
    if (SceneObject* hit = d->ElementAt(ui::ScreenRectOf(object).Center())) reached = hit->GetHandle();
  }
  if (std::string e = Click(path); !e.empty()) return e;
  Result<ui::TextField*> found = TextFieldAt(path);  // looked up again: the click may reload
  if (!found) return found.Error();
  ui::TextField* field = *found;
  if (!field->IsFocused()) {
    std::string why;
    SceneObject* hit = reached.Get();
    bool onField = false;
    // Walks up from the hit object, so a press that landed on a child of the field counts as
    // reaching the field.
    for (SceneObject* o = hit; o && !onField; o = o->Parent()) onField = o == &field->Object();
    if (!hit)
      why = ": nothing at its centre takes a press";
    else if (onField)
      why = ": it got the press but is not interactable";
    else
      why = ": the press went to " + Shown(hit->Path()) + ", which lies over it";
    return Shown(path) + " did not take the focus when clicked" + why;
  }
  InputFrame typed;
  typed.text = std::string(text);
  StepFrame(typed);
  Settle();
  return {};
}

// Does not click: focus must already be there, as the key press carries no path of its own.
std::string HeadlessRunner::Submit(std::string_view path) {
  Result<ui::TextField*> field = TextFieldAt(path);
  if (!field) return field.Error();
  if (!(*field)->IsFocused()) return Shown(path) + " does not have the focus (type or click it first)";
  InputFrame enter;
  enter.keysPressed.push_back(Key::Return);
  StepFrame(enter);
  Settle();
  return {};
}

void HeadlessRunner::Back() {
  InputFrame escape;
  escape.keysPressed.push_back(Key::Escape);
  StepFrame(escape);
  Settle();
}

// Both touches share id 0 and the same point with no movement, so they read as one tap and not a
// drag. Settle waits until after the release, so no extra frame comes between the two.
void HeadlessRunner::PressAndRelease(Vector2 at) {
  InputFrame down;
  down.touches.push_back(Touch{0, at, {0, 0}, engine_.FixedFrameTime(), TouchPhase::Began});
  StepFrame(down);
  InputFrame up;
  up.touches.push_back(Touch{0, at, {0, 0}, engine_.FixedFrameTime(), TouchPhase::Ended});
  StepFrame(up);
  Settle();
}

std::string HeadlessRunner::Tap(float x, float y) {
  if (!ActiveScene()) return "no scene is loaded";
  Vector2 screen = engine_.ScreenSize();
  // On a 1280 by 720 screen, (0.25, 0.1) becomes (320, 648). Fractions are not clamped here.
  Vector2 at{x * screen.x, (1 - y) * screen.y};  // the engine's screen has y up
  PressAndRelease(at);
  return {};
}

// Only the first session found is driven. The numbers are indexed unchecked, so the command must
// bring five for "pose" (three for position, two more for the angles' arguments) and two for a
// "status" other than "auto".
std::string HeadlessRunner::Device(const ScriptCommand& c) {
  Scene* scene = ActiveScene();
  if (!scene) return "no scene is loaded";
  auto sessions = scene->FindAll<ar::ArSession>(true);
  if (sessions.empty()) return "the scene has no AR device";
  ar::ArSession& session = *sessions.front();
  if (c.field == "pose") {
    session.SetDevicePose({c.numbers[0], c.numbers[1], c.numbers[2]}, c.numbers[3], c.numbers[4]);
  } else if (c.field == "status") {
    if (c.value == "auto") session.ClearForcedState();
    else session.ForceState({ar::TrackingStatus(int(c.numbers[0])), ar::TrackingStatusInfo(int(c.numbers[1]))});
  } else {
    // Reached by every field other than "pose" and "status"; any value but "on" turns the holding
    // off.
    session.SetTrackingHolds(c.value == "on");
  }
  return {};
}

int RunScript(HeadlessRunner& runner, std::string_view text, std::string_view fileName,
              std::ostream& out, std::ostream& err) {
  return RunScript(runner, ParseScript(text), fileName, out, err);
}

int RunScript(HeadlessRunner& runner, ParsedScript script, std::string_view fileName,
              std::ostream& out, std::ostream& err) {
  std::shared_ptr<font::FontSet> fonts = runner.Fonts();
  // The screenshot callback captures its own share of the fonts, so it does not depend on the
  // local variable.
  ScriptRun run(runner, std::move(script), std::string(fileName), out, err,
                [fonts](const Scene& scene, Vector2 size, std::string_view name) {
                  return DrawToPngFile(scene, size, fs::path(name), fonts);
                });
  const auto start = std::chrono::steady_clock::now();
  for (;;) {
    // Time is passed as seconds since this call began, on a steady clock, so changes to the system
    // time do not disturb waits. An empty result means call again; a value is the exit status.
    const double now = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (std::optional<int> status = run.Advance(now)) return *status;
    // A wait is pending: let what finishes outside the frame loop get on.
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

}  // namespace vitrine::app
