#pragma once
// Running the app in its desktop window: opening it (or saying in one line why there is none
// and how to render offscreen instead) and running an engine's scene in it until the user
// quits. The desktop's AppWindow (backends.h); desktop_backends.cpp hands it to the app.
//
//   auto window = OpenAppWindow("Vitrine", {540, 960}, {});   // null: the line is logged
//   if (!window) return 1;
//   engine.SetScreenSize(window->DrawableSize());
//   engine.LoadScene(kStartScene);
//   window->Run(engine, fonts, [&](int s) { status = s; });    // 0 once the user closes it
//
// In kiosk mode (kiosk.h) the window is full screen on the chosen display, its quit requests
// go to the runner it is handed (HeadlessRunner::AskToQuit), which ignores a passer-by's, and
// the pointer hides while the mouse is still.
#include <functional>
#include <memory>
#include <string>

#include "app/backends.h"
#include "app/kiosk.h"
#include "platform/math/math.h"

namespace vitrine {
class Engine;
}

namespace vitrine::font {
class FontSet;
}

namespace vitrine::desktop {
class Window;
}

namespace vitrine::app {

// `size` in logical pixels (points), unused in kiosk mode. Null with NoWindowMessage logged
// when it cannot be opened.
std::unique_ptr<AppWindow> OpenAppWindow(const std::string& title, Vector2 size, const KioskSettings& kiosk);

struct WindowRules {
  // Whether a quit request ends the run; none: every one does.
  std::function<bool(QuitRequest)> allowQuit;
  // Kiosk mode: the pointer hides while the mouse is still (PointerTimer), and a run the
  // staff's chord ends returns kStaffLeftKiosk.
  bool kiosk = false;
};

// Runs the engine's active scene in the window until a quit request is allowed: 0 (in kiosk
// mode kStaffLeftKiosk for the staff's chord). 1, with an error line, when the renderer cannot
// be made in the window's context. Logs one info line
// when the first picture is shown (the window tests wait for it).
// Text is drawn in `fonts` (those the engine's text measure uses).
int RunInWindow(Engine& engine, desktop::Window& window, std::shared_ptr<font::FontSet> fonts,
                const WindowRules& rules = {});

}  // namespace vitrine::app
