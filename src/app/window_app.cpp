/*
 * Opens the desktop window and runs an engine's scene in it until a quit request is let through.
 * The wrapper returned by OpenAppWindow owns the window, and its Run builds the rules from the
 * kiosk flag and the runner, then hands over to RunInWindow. There each quit reason from the loop
 * becomes a QuitRequest, is put to the rules, and if allowed is remembered to choose the exit
 * status. A runner has to be handed over before Run, because the rules are built once at its
 * start.
 */
#include "app/window_app.h"

#include <chrono>
#include <exception>
#include <optional>

#include "app/runner.h"
#include "platform/desktop/quit_reason.h"
#include "platform/desktop/window.h"
#include "platform/desktop/window_loop.h"
#include "platform/log/log.h"
#include "platform/scene/engine.h"

namespace vitrine::app {

namespace {

QuitRequest RequestFor(desktop::QuitReason why) {
  switch (why) {
    case desktop::QuitReason::CloseButton: return QuitRequest::CloseButton;
    case desktop::QuitReason::QuitKey: return QuitRequest::QuitKey;
    case desktop::QuitReason::StaffChord: return QuitRequest::StaffChord;
    case desktop::QuitReason::Signal: return QuitRequest::Signal;
  }
  // Reached only by a value outside the named cases, which then counts as a signal.
  return QuitRequest::Signal;
}

class DesktopAppWindow : public AppWindow {
 public:
  DesktopAppWindow(std::unique_ptr<desktop::Window> window, bool kiosk) : window_(std::move(window)), kiosk_(kiosk) {}
  Vector2 DrawableSize() const override { return window_->DrawableSize(); }
  // The loop runs here, on the caller's stack: `ended` is called before this returns.
  void Run(Engine& engine, std::shared_ptr<font::FontSet> fonts, std::function<void(int)> ended) override {
    WindowRules rules;
    rules.kiosk = kiosk_;
    // With no live runner the rule stays empty, and RunInWindow then lets every request end the
    // run.
    if (!runner_.expired()) {
      // The weak capture keeps the rule from prolonging the runner's life. If the runner has gone
      // when a request comes, the answer is yes, so the window can still be closed.
      rules.allowQuit = [weak = runner_](QuitRequest request) {
        auto held = weak.lock();
        return !held || held->AskToQuit(request);
      };
    }
    int status = RunInWindow(engine, *window_, std::move(fonts), rules);
    if (ended) ended(status);
  }
  // The runner decides on quitting (its mode's rules); it outlives the run.
  void TakeRunner(std::shared_ptr<HeadlessRunner> runner) override { runner_ = runner; }

 private:
  std::unique_ptr<desktop::Window> window_;
  bool kiosk_;
  std::weak_ptr<HeadlessRunner> runner_;
};

}  // namespace

std::unique_ptr<AppWindow> OpenAppWindow(const std::string& title, Vector2 size, const KioskSettings& kiosk) {
  desktop::WindowOptions options{title, int(size.x), int(size.y)};
  options.fullScreen = kiosk.on;
  options.display = kiosk.display;
  auto window = desktop::Window::Open(options);
  if (!window) {
    log::Error(NoWindowMessage(window.Error()));
    return nullptr;
  }
  if (kiosk.on) {
    Vector2 d = (*window)->WindowSize();
    log::Info("kiosk: full screen (" + std::to_string(int(d.x)) + "x" + std::to_string(int(d.y)) +
              " points), back to the start after " + std::to_string(kiosk.idleSeconds) +
              " s without input; staff quit with Ctrl+Alt+Shift+Q or SIGTERM");
  }
  return std::make_unique<DesktopAppWindow>(std::move(*window), kiosk.on);
}

int RunInWindow(Engine& engine, desktop::Window& window, std::shared_ptr<font::FontSet> fonts,
                const WindowRules& rules) {
  using Clock = std::chrono::steady_clock;
  // Origin for both the first-frame time in the log and the pointer timer's seconds: 1500 ms after
  // this point the timer is given 1.5.
  auto opened = Clock::now();
  desktop::WindowLoopOptions options;
  options.fonts = std::move(fonts);
  options.firstFrameShown = [&] {
    double ms = std::chrono::duration<double, std::milli>(Clock::now() - opened).count();
    Vector2 d = window.DrawableSize();
    FitTextureSideToGl();  // the textures loaded from now on also fit what this GL takes
    log::Info("window: first frame shown, " + std::to_string(int(d.x)) + "x" + std::to_string(int(d.y)) +
              " pixels, " + std::to_string(int(ms)) + " ms after the window opened (" + window.Description() + ")");
  };
  // Stays empty while requests are refused. In kiosk mode a refused CloseButton followed by an
  // allowed StaffChord leaves StaffChord here, so the result is kStaffLeftKiosk; outside kiosk
  // mode the same chord gives 0.
  std::optional<QuitRequest> ended;  // the request that ended the run
  options.allowQuit = [&](desktop::QuitReason why) {
    const QuitRequest request = RequestFor(why);
    if (rules.allowQuit && !rules.allowQuit(request)) return false;
    ended = request;
    return true;
  };
  PointerTimer pointer;
  if (rules.kiosk) {
    options.showPointer = [&](bool moved) {
      return pointer.Frame(std::chrono::duration<double>(Clock::now() - opened).count(), moved);
    };
  }
  try {
    desktop::RunWindowLoop(engine, window, options);
  } catch (const std::exception& e) {
    log::Error(std::string("vitrine: the window cannot draw: ") + e.what());
    return 1;
  }
  return rules.kiosk && ended == QuitRequest::StaffChord ? kStaffLeftKiosk : 0;
}

}  // namespace vitrine::app
