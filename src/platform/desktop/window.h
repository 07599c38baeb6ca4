#pragma once
// The app's window on the desktop: an SDL2 window with an OpenGL 3.3 core context, the other
// surface (beside the offscreen one) for the same render::Renderer. Its events go through
// DesktopInput. Nothing outside this folder sees SDL.
//
//   auto opened = Window::Open({"Vitrine", 540, 960});   // fails: no display, no GL
//   if (!opened) { log::Error(opened.Error()); return 1; }
//   std::unique_ptr<Window> window = std::move(*opened);
//   render::Renderer renderer(window->Flavor());
//   engine.MainQueue()->SetWakeUp(window->WakeUp());   // a post ends the wait below
//   window->WaitEvents(0.25, input);                 // or 0 to take what is queued
//   renderer.Draw(frame, w, h);  window->Present(renderer);
//
// Supports: X11 and Wayland through SDL (the driver picked from DISPLAY / WAYLAND_DISPLAY, or
// SDL_VIDEODRIVER when that is set, e.g. `offscreen` for tests), resizing, high-DPI drawables.
// It never falls back to an invisible window by itself: with no display, Open fails and says so.
// One window per process; main thread only.
#include <functional>
#include <memory>
#include <string>

#include "platform/log/result.h"
#include "platform/math/math.h"
#include "platform/render/shaders.h"

struct SDL_Window;

namespace vitrine::render {
class Renderer;
}

namespace vitrine::desktop {

class DesktopInput;

struct WindowOptions {
  std::string title = "Vitrine";
  int width = 540;   // logical size (points); unused in full screen
  int height = 960;
  // Full screen at the desktop's own resolution on display `display` (0 the first; one that
  // does not exist falls back to 0 with a warning, so a screen still shows the app), with the
  // screen saver kept off. A public screen's form (kiosk mode).
  bool fullScreen = false;
  int display = 0;
};

class Window {
 public:
  // An open window with its context current, or a failure saying what went wrong (no
  // display; the display refused a window or an OpenGL 3.3 context).
  static Result<std::unique_ptr<Window>> Open(const WindowOptions& options);
  ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  render::GlslFlavor Flavor() const { return render::GlslFlavor::Desktop330; }
  Vector2 WindowSize() const;    // points
  Vector2 DrawableSize() const;  // pixels: what the renderer draws
  // The video driver in use and GL's version and renderer, for a log line.
  std::string Description() const;

  // Feeds every queued event to `input`, first waiting up to `timeoutSeconds` for one when
  // none is queued (0: no wait). The input's surface is kept up to date with the window's size.
  // True when a wake-up (below) was among the events.
  bool WaitEvents(double timeoutSeconds, DesktopInput& input);
  // What any thread calls to end a WaitEvents at once: it queues an event of the window's own
  // (not input, so nothing is drawn for it). Stays callable after the window is gone.
  std::function<void()> WakeUp() const;
  // Shows the renderer's last frame.
  void Present(render::Renderer& renderer);
  // Shows or hides the mouse pointer over the window.
  void ShowPointer(bool shown);

 private:
  Window() = default;
  SDL_Window* window_ = nullptr;
  void* context_ = nullptr;
  bool pointerShown_ = true;
};

}  // namespace vitrine::desktop
