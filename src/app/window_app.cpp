#include "app/window_app.h"

#include <chrono>
#include <exception>

#include "platform/log/log.h"
#include "platform/render/window_loop.h"
#include "platform/scene/engine.h"

namespace vitrine::app {

std::string NoWindowMessage(const std::string& why) {
  return "vitrine: no window can be opened: " + why +
         "; render offscreen instead with `vitrine --headless --screenshot OUT.png` "
         "(or `vitrine view FILE --screenshot OUT.png`)";
}

std::unique_ptr<render::Window> OpenAppWindow(const std::string& title, Vector2 size) {
  std::string error;
  auto window = render::Window::Open({title, int(size.x), int(size.y)}, error);
  if (!window) log::Error(NoWindowMessage(error));
  return window;
}

int RunInWindow(Engine& engine, render::Window& window, std::shared_ptr<font::FontSet> fonts) {
  auto opened = std::chrono::steady_clock::now();
  render::WindowLoopOptions options;
  options.fonts = std::move(fonts);
  options.firstFrameShown = [&] {
    double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - opened).count();
    Vector2 d = window.DrawableSize();
    log::Info("window: first frame shown, " + std::to_string(int(d.x)) + "x" + std::to_string(int(d.y)) +
              " pixels, " + std::to_string(int(ms)) + " ms after the window opened (" + window.Description() + ")");
  };
  try {
    render::RunWindowLoop(engine, window, options);
  } catch (const std::exception& e) {
    log::Error(std::string("vitrine: the window cannot draw: ") + e.what());
    return 1;
  }
  return 0;
}

}  // namespace vitrine::app
