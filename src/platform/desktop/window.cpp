#include "platform/desktop/window.h"

#include <SDL.h>
#include <epoxy/gl.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <string>
#include <utility>

#include "platform/desktop/desktop_input.h"
#include "platform/log/log.h"
#include "platform/render/renderer.h"

namespace vitrine::desktop {

namespace {

bool Set(const char* name) {
  const char* v = std::getenv(name);
  return v && *v;
}

std::string SdlError() {
  std::string e = SDL_GetError();
  return e.empty() ? "no reason given" : e;
}

// The event type of a wake-up, registered with SDL once video is up; 0 before that.
std::atomic<Uint32> wakeEvent{0};

}  // namespace

Result<std::unique_ptr<Window>> Window::Open(const WindowOptions& options) {
  // SDL would quietly fall back to an invisible window with no display at all; a person who
  // starts the app must hear that there is none instead.
  if (!Set("SDL_VIDEODRIVER")) {
    if (!Set("DISPLAY") && !Set("WAYLAND_DISPLAY")) {
      return Fail("there is no display (neither DISPLAY nor WAYLAND_DISPLAY is set)");
    }
    // Named explicitly: left to itself SDL tries Wayland first and warns when it is absent.
    SDL_SetHint(SDL_HINT_VIDEODRIVER, Set("WAYLAND_DISPLAY") ? "wayland,x11" : "x11");
  }
  // SDL's own signal handlers stay: SIGINT and SIGTERM arrive as SDL_QUIT, so a terminal's
  // Ctrl+C or a session's end closes the app as its window's close button does. Closing the
  // window must not make one as well: the close is reported as itself (DesktopInput), and a
  // kiosk that ignores it must not be quit by the SDL_QUIT behind it.
  SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
  SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, options.fullScreen ? "0" : "1");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    std::string error = "the display cannot be opened (" + SdlError() + ")";
    if (SDL_WasInit(SDL_INIT_EVERYTHING) == 0) SDL_Quit();  // what SDL set up on the way
    return Fail(std::move(error));
  }
  // Loaded once and kept: SDL unloads the GL driver with the last GL window otherwise, and the
  // driver's allocations are left unreachable (as the offscreen context keeps its display).
  static bool glLoaded = false;
  if (!glLoaded && SDL_GL_LoadLibrary(nullptr) != 0) return Fail("the display offers no OpenGL (" + SdlError() + ")");
  glLoaded = true;
  if (wakeEvent == 0) {
    Uint32 type = SDL_RegisterEvents(1);
    if (type == Uint32(-1)) return Fail("SDL has no event type left for the main thread's wake-up");
    wakeEvent = type;
  }
  std::unique_ptr<Window> out(new Window());
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  // The renderer draws into its own multisampled framebuffer and copies the result here: the
  // window's own buffer needs neither depth nor samples.
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
  SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
  SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, 0);
  // An sRGB-capable buffer takes the renderer's picture in one blit (renderer.h: Present);
  // where the display has none, a plain one takes the picture's bytes as they are.
  Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
  int x = SDL_WINDOWPOS_CENTERED, y = SDL_WINDOWPOS_CENTERED, width = options.width, height = options.height;
  if (options.fullScreen) {
    int display = options.display;
    const int displays = SDL_GetNumVideoDisplays();
    if (display < 0 || display >= displays) {
      log::Warning("window: there is no display " + std::to_string(display) + " (" + std::to_string(std::max(displays, 0)) +
                   " found, numbered from 0): full screen on display 0 instead");
      display = 0;
    }
    // Made over the whole display and without borders as well: a screen with no window
    // manager (an X server started for the app alone) never acts on the full-screen state.
    flags |= SDL_WINDOW_FULLSCREEN_DESKTOP | SDL_WINDOW_BORDERLESS;
    SDL_Rect bounds{};
    if (SDL_GetDisplayBounds(display, &bounds) == 0 && bounds.w > 0 && bounds.h > 0) {
      x = bounds.x, y = bounds.y, width = bounds.w, height = bounds.h;
    } else {
      x = y = int(SDL_WINDOWPOS_CENTERED_DISPLAY(display));
    }
  }
  SDL_GL_SetAttribute(SDL_GL_FRAMEBUFFER_SRGB_CAPABLE, 1);
  out->window_ = SDL_CreateWindow(options.title.c_str(), x, y, width, height, flags);
  if (!out->window_) {
    SDL_GL_SetAttribute(SDL_GL_FRAMEBUFFER_SRGB_CAPABLE, 0);
    out->window_ = SDL_CreateWindow(options.title.c_str(), x, y, width, height, flags);
  }
  if (!out->window_) return Fail("the display refused an OpenGL window (" + SdlError() + ")");
  out->context_ = SDL_GL_CreateContext(out->window_);
  if (!out->context_) return Fail("the display refused an OpenGL 3.3 context (" + SdlError() + ")");
  SDL_GL_MakeCurrent(out->window_, out->context_);
  // Wait for the display's refresh where the driver offers it; the frame loop paces itself
  // where it does not.
  if (SDL_GL_SetSwapInterval(-1) != 0) SDL_GL_SetSwapInterval(1);
  SDL_StartTextInput();
  return out;
}

Window::~Window() {
  if (context_) SDL_GL_DeleteContext(context_);
  if (window_) SDL_DestroyWindow(window_);
  // SDL's video stays initialised for the rest of the process (Open again only counts up):
  // quitting it unloads the GL driver, which leaves what the driver allocated unreachable.
}

Vector2 Window::WindowSize() const {
  int w = 0, h = 0;
  SDL_GetWindowSize(window_, &w, &h);
  return {float(w), float(h)};
}

Vector2 Window::DrawableSize() const {
  int w = 0, h = 0;
  SDL_GL_GetDrawableSize(window_, &w, &h);
  return {float(w), float(h)};
}

std::string Window::Description() const {
  auto text = [](GLenum what) {
    const GLubyte* s = glGetString(what);
    return s ? std::string(reinterpret_cast<const char*>(s)) : std::string("?");
  };
  const char* driver = SDL_GetCurrentVideoDriver();
  return std::string(driver ? driver : "?") + ", " + text(GL_VERSION) + " on " + text(GL_RENDERER);
}

std::function<void()> Window::WakeUp() const {
  return [] {
    SDL_Event e{};
    e.type = wakeEvent;
    // Thread-safe in SDL; a full queue drops it, and then there are events to wake for anyway.
    SDL_PushEvent(&e);
  };
}

bool Window::WaitEvents(double timeoutSeconds, DesktopInput& input) {
  input.SetSurface(WindowSize(), DrawableSize());
  SDL_Event e;
  bool got = false, woken = false;
  if (timeoutSeconds > 0) {
    int ms = int(std::ceil(timeoutSeconds * 1000));
    got = SDL_WaitEventTimeout(&e, ms) != 0;
  } else {
    got = SDL_PollEvent(&e) != 0;
  }
  while (got) {
    if (e.type == wakeEvent) {
      woken = true;
    } else {
      if (e.type == SDL_WINDOWEVENT) input.SetSurface(WindowSize(), DrawableSize());
      input.Feed(e);
    }
    got = SDL_PollEvent(&e) != 0;
  }
  return woken;
}

void Window::ShowPointer(bool shown) {
  if (shown == pointerShown_) return;
  SDL_ShowCursor(shown ? SDL_ENABLE : SDL_DISABLE);
  pointerShown_ = shown;
}

void Window::Present(render::Renderer& renderer) {
  renderer.Present(0);
  SDL_GL_SwapWindow(window_);
}

}  // namespace vitrine::desktop
