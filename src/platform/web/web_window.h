#pragma once
// The app's window in the browser build: the page's canvas with a WebGL 2 context, its DOM
// events in through WebInput, and the frame loop on the browser's animation frames. Nothing
// outside this folder sees emscripten.
//
//   std::string error;
//   auto page = WebWindow::Open({}, error);          // null: no canvas, or no WebGL 2
//   engine.SetScreenSize(page->DrawableSize());
//   page->Run(engine, fonts, [](int status) {});     // returns at once; frames follow
//
// The canvas fills the page (index.html) and draws at the device pixel ratio: its drawing
// buffer is its CSS size times the ratio, followed on every resize and zoom. Input: mouse,
// wheel and touch on the canvas, keys on the page. Text goes through a hidden <input> of the
// page (TextInput in the options): a tap or click that lands on a text field focuses it
// within the same event, which is what makes a phone show its on-screen keyboard, and what is
// typed into it is forwarded as the frame's text; it is blurred again once no field has the
// focus. Escape and the browser's back are the back key: the page keeps one history entry of
// its own, taken again after a back that changed the picture, so a back that changes nothing
// is left to the browser and leaves the page.
//
// The loop follows the desktop's rule (platform/desktop/window_loop.h): a frame on every
// animation frame while something moves; when a frame had no input, no task and the same
// picture as the one before, no animation frame is asked for until an event, a post to the
// engine's main-thread queue or kIdleWait (one frame then lets timers show whether they move).
// A lost WebGL context (a phone may take it from a tab in the background) stops the pictures,
// not the frames; once the browser restores it the renderer is made again. Main thread only;
// one per page.
#include <functional>
#include <memory>
#include <string>

#include "platform/log/result.h"
#include "platform/math/math.h"
#include "platform/render/offscreen.h"
#include "platform/web/web_input.h"

namespace vitrine {
class Engine;
class Scene;
}

namespace vitrine::font {
class FontSet;
}

namespace vitrine::web {

inline constexpr double kLongestFrame = 0.1;  // seconds
inline constexpr double kIdleWait = 0.25;     // seconds

struct WebWindowOptions {
  std::string canvas = "#canvas";
  std::string textInput = "#vitrine-text";
};

class WebWindow {
 public:
  // The canvas with a current WebGL 2 context, or null with `error` saying what failed.
  static std::unique_ptr<WebWindow> Open(const WebWindowOptions& options, std::string& error);
  ~WebWindow();
  WebWindow(const WebWindow&) = delete;
  WebWindow& operator=(const WebWindow&) = delete;

  Vector2 CssSize() const { return css_; }
  Vector2 DrawableSize() const { return pixels_; }
  // WebGL's version and renderer, for a log line.
  std::string Description() const;

  // Starts the frames of the engine's active scene and returns. `ended` is kept for as long as
  // the page draws; it is called (with 1, after an error line) only when the renderer cannot
  // be made or a frame fails (the renderer throws), which ends the frames. Installs the renderer as the engine's draw step, the frame's draw list as its
  // service and a wake-up on its main-thread queue.
  void Run(Engine& engine, std::shared_ptr<font::FontSet> fonts, std::function<void(int)> ended);

  // Called once, right after the first frame is shown (at once when it was already): what the
  // page leaves until the visitor sees something, such as fetching fonts that are not bundled.
  // The fonts' change hook wakes the loop, so text they change is drawn again.
  void AfterFirstFrame(std::function<void()> then);

  // Asks for an animation frame (once, however often called). What events and posts call.
  void Wake();

  // Hands the frames to `frame` (a scripted run, which steps the engine itself through its
  // own input path at its fixed frame time): each animation frame calls it in place of the
  // engine's step at real time, what the page's events gathered is dropped, every frame is
  // drawn and asks for the next, and the canvas's drawing buffer and the engine's screen are
  // `size` pixels whatever the canvas's CSS size. Drive(nullptr, ...) gives the frames back
  // to the page, which follows the canvas's size again.
  void Drive(std::function<void()> frame, Vector2 size);
  bool Driven() const { return static_cast<bool>(driver_); }

  // Frames from outside the page's loop (an XR session's, whose frames are the only ones the
  // browser gives while it runs): while on, no animation frame is asked for, and each
  // OutsideFrame folds the page's input, steps the engine at `nowMs` and draws into
  // `framebuffer` (0: the canvas) at `size` pixels, the engine's screen for that frame. Off
  // gives the frames back to the page's own loop, which follows the canvas's size again.
  void TakeFramesFromOutside(bool on);
  void OutsideFrame(double nowMs, unsigned framebuffer, Vector2 size);
  bool FramesFromOutside() const { return outside_; }
  // The page's one window while it runs, else null.
  static WebWindow* Current() { return current_; }

  // Draws `scene` as it is now at `width` x `height` pixels with the page's renderer (into
  // its own framebuffer, not the canvas) and reads the picture back; fails while the WebGL
  // context is lost or when drawing throws.
  Result<render::Picture> Capture(const Scene& scene, int width, int height);

  // For the page's event callbacks (web_window.cpp).
  WebInput& Input() { return input_; }
  // After a release at `css`: focuses the text input, within this event, when a text field
  // lies there.
  void FocusTextInputFor(Vector2 css);
  // The browser took the WebGL context away (a phone's tab in the background) or gave it back:
  // the renderer goes with it and is made again.
  void ContextLost();
  void ContextRestored();

  struct Loop;  // web_loop.cpp

 private:
  WebWindow();
  // Sets the drawing buffer to the canvas's CSS size times the pixel ratio; true when it
  // changed.
  bool FollowSize();
  void InstallEvents();
  void RemoveEvents();  // and the context
  // After a frame: the text input focused while a text field has the focus, blurred after.
  void SyncTextInput();
  // Moves what the page gathered (typed text, backs) into the input; the number of backs.
  int TakePageInput();
  // Takes the page's history entry again (after a back the app used).
  void ArmBack();
  void Tick(double nowMs);
  // One engine step with this frame's input, its time since the last step bounded; false (the
  // loop stopped with an error line) when the step threw.
  bool StepEngine(double nowMs);
  // Ends the loop after an error line (what the engine's frame threw) and calls `ended` with 1.
  void Stop(const std::string& why);

  WebWindowOptions options_;
  int context_ = 0;
  Vector2 css_{1, 1}, pixels_{1, 1};
  WebInput input_;
  std::unique_ptr<Loop> loop_;
  bool scheduled_ = false;
  long idleTimer_ = 0;
  bool textInputFocused_ = false;
  Engine* engine_ = nullptr;  // while running
  std::function<void()> driver_;  // while a scripted run has the frames
  bool outside_ = false;          // while an XR session gives the frames
  unsigned target_ = 0;           // the framebuffer the frame presents into
  static inline WebWindow* current_ = nullptr;
};

}  // namespace vitrine::web
