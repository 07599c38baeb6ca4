#pragma once
// The app's window: an SDL2 window with an OpenGL 3.3 core context, the other surface (beside
// the offscreen one) for the same Renderer. Its events go through DesktopInput.
//
//   std::string error;
//   auto window = Window::Open({"Vitrine", 540, 960}, error);   // null: no display, no GL
//   if (!window) { log::Error(error); return 1; }
//   Renderer renderer(window->Flavor());
//   window->WaitEvents(0.25, input);                 // or 0 to take what is queued
//   renderer.Draw(frame, w, h);  window->Present(renderer);
//
// Supports: X11 and Wayland through SDL (the driver picked from DISPLAY / WAYLAND_DISPLAY, or
// SDL_VIDEODRIVER when that is set, e.g. `offscreen` for tests), resizing, high-DPI drawables.
// It never falls back to an invisible window by itself: with no display, Open fails and says so.
// One window per process; main thread only.
#include <memory>
#include <string>

#include "platform/math/math.h"
#include "platform/render/desktop_input.h"
#include "platform/render/shaders.h"

struct SDL_Window;

namespace vitrine::render {

class Renderer;

struct WindowOptions {
  std::string title = "Vitrine";
  int width = 540;   // logical size (points)
  int height = 960;
};

class Window {
 public:
  // An open window with its context current, or null with `error` saying what failed (no
  // display; the display refused a window or an OpenGL 3.3 context).
  static std::unique_ptr<Window> Open(const WindowOptions& options, std::string& error);
  ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  GlslFlavor Flavor() const { return GlslFlavor::Desktop330; }
  Vector2 WindowSize() const;    // points
  Vector2 DrawableSize() const;  // pixels: what the renderer draws
  // The video driver in use and GL's version and renderer, for a log line.
  std::string Description() const;

  // Feeds every queued event to `input`, first waiting up to `timeoutSeconds` for one when
  // none is queued (0: no wait). The input's surface is kept up to date with the window's size.
  void WaitEvents(double timeoutSeconds, DesktopInput& input);
  // Shows the renderer's last frame.
  void Present(Renderer& renderer);

 private:
  Window() = default;
  SDL_Window* window_ = nullptr;
  void* context_ = nullptr;
};

}  // namespace vitrine::render
