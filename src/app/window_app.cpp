#include "app/window_app.h"

#include <chrono>
#include <exception>

#include "platform/desktop/window.h"
#include "platform/desktop/window_loop.h"
#include "platform/assets/assets.h"
#include "platform/log/log.h"
#include "platform/render/gl.h"
#include "platform/scene/engine.h"

namespace vitrine::app {

namespace {

class DesktopAppWindow : public AppWindow {
 public:
  explicit DesktopAppWindow(std::unique_ptr<desktop::Window> window) : window_(std::move(window)) {}
  Vector2 DrawableSize() const override { return window_->DrawableSize(); }
  // The loop runs here, on the caller's stack: `ended` is called before this returns.
  void Run(Engine& engine, std::shared_ptr<font::FontSet> fonts, std::function<void(int)> ended) override {
    int status = RunInWindow(engine, *window_, std::move(fonts));
    if (ended) ended(status);
  }

 private:
  std::unique_ptr<desktop::Window> window_;
};

}  // namespace

std::unique_ptr<AppWindow> OpenAppWindow(const std::string& title, Vector2 size) {
  auto window = desktop::Window::Open({title, int(size.x), int(size.y)});
  if (!window) {
    log::Error(NoWindowMessage(window.Error()));
    return nullptr;
  }
  return std::make_unique<DesktopAppWindow>(std::move(*window));
}

int RunInWindow(Engine& engine, desktop::Window& window, std::shared_ptr<font::FontSet> fonts) {
  auto opened = std::chrono::steady_clock::now();
  desktop::WindowLoopOptions options;
  options.fonts = std::move(fonts);
  options.firstFrameShown = [&] {
    double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - opened).count();
    Vector2 d = window.DrawableSize();
    // The textures loaded from now on also fit what this GL takes.
    GLint glSide = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &glSide);
    if (glSide > 0 && (TextureSideLimit() == 0 || TextureSideLimit() > glSide)) SetTextureSideLimit(glSide);
    log::Info("window: first frame shown, " + std::to_string(int(d.x)) + "x" + std::to_string(int(d.y)) +
              " pixels, " + std::to_string(int(ms)) + " ms after the window opened (" + window.Description() + ")");
  };
  try {
    desktop::RunWindowLoop(engine, window, options);
  } catch (const std::exception& e) {
    log::Error(std::string("vitrine: the window cannot draw: ") + e.what());
    return 1;
  }
  return 0;
}

}  // namespace vitrine::app
