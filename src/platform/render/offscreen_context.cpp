/*
 * Opens Mesa's surfaceless display, picks a configuration, and returns an OpenGL 3.3 core context
 * already current on the calling thread. Create stores each handle in the object as soon as it has
 * it, so an early return lets the destructor release what was made. Description asks GL itself and
 * therefore needs a current context.
 */
#include "platform/render/offscreen_context.h"

#include <epoxy/egl.h>
#include <epoxy/gl.h>

#include <atomic>

namespace vitrine::render {

namespace {
std::atomic<int> made{0};

// Call this straight after the failing EGL call: eglGetError reports the thread's latest call and
// resets the code.
std::string EglError(const char* what) {
  char code[16];
  std::snprintf(code, sizeof code, "0x%04X", unsigned(eglGetError()));
  return std::string("offscreen GL: ") + what + " failed (EGL error " + code + ")";
}
}  // namespace

Result<std::unique_ptr<OffscreenContext>> OffscreenContext::Create() {
  // Asked without a display, this looks at EGL's client extensions, which exist before any display
  // is opened.
  if (!epoxy_has_egl_extension(EGL_NO_DISPLAY, "EGL_MESA_platform_surfaceless")) {
    return Fail("offscreen GL: this EGL has no surfaceless platform (Mesa's EGL is needed)");
  }
  // The EXT entry point: the core one aborts in libepoxy before any display exists.
  EGLDisplay display = eglGetPlatformDisplayEXT(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
  if (display == EGL_NO_DISPLAY) return Fail(EglError("opening the surfaceless display"));
  if (!eglInitialize(display, nullptr, nullptr)) return Fail(EglError("initialising EGL"));
  std::unique_ptr<OffscreenContext> out(new OffscreenContext());
  out->display_ = display;
  // The surface type is named because EGL's default asks for window support, which a surfaceless
  // platform does not offer.
  const EGLint configAttributes[] = {EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT,
                                     EGL_RED_SIZE, 8, EGL_GREEN_SIZE, 8, EGL_BLUE_SIZE, 8, EGL_NONE};
  EGLConfig config = nullptr;
  EGLint count = 0;
  // Finding no match is not an EGL error: the call succeeds with a count of 0, hence the second
  // test.
  if (!eglChooseConfig(display, configAttributes, &config, 1, &count) || count < 1) {
    return Fail(EglError("finding a desktop GL configuration"));
  }
  // EGL starts each thread on OpenGL ES, so desktop GL must be bound before the context is
  // created.
  if (!eglBindAPI(EGL_OPENGL_API)) return Fail(EglError("choosing desktop OpenGL"));
  const EGLint contextAttributes[] = {EGL_CONTEXT_MAJOR_VERSION, 3, EGL_CONTEXT_MINOR_VERSION, 3,
                                      EGL_CONTEXT_OPENGL_PROFILE_MASK, EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT,
                                      EGL_NONE};
  EGLContext context = eglCreateContext(display, config, EGL_NO_CONTEXT, contextAttributes);
  if (context == EGL_NO_CONTEXT) return Fail(EglError("making an OpenGL 3.3 core context"));
  out->context_ = context;
  if (!eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, context)) {
    return Fail(EglError("making the context current"));
  }
  ++made;
  return out;
}

OffscreenContext::~OffscreenContext() {
  if (!display_) return;
  // Released first, because EGL puts off destroying a context while it is current. This clears the
  // thread's current context even if it belongs to another object, which then needs MakeCurrent.
  eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
  if (context_) eglDestroyContext(display_, context_);
  // The display is left initialised: it is one per process and cheap to keep, and terminating
  // it unloads Mesa's driver, which leaves what it allocated unreachable (reported as leaks).
}

int OffscreenContext::Made() { return made.load(); }

void OffscreenContext::MakeCurrent() { eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, context_); }

std::string OffscreenContext::Description() const {
  auto text = [](GLenum what) {
    const GLubyte* s = glGetString(what);
    return s ? std::string(reinterpret_cast<const char*>(s)) : std::string("?");
  };
  return text(GL_VERSION) + " on " + text(GL_RENDERER);
}

}  // namespace vitrine::render
