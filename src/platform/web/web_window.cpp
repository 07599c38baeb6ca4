// The canvas, its WebGL 2 context and the page's events (web_window.h); the loop itself is in
// web_loop.cpp.
#include "platform/web/web_window.h"

#include <emscripten/emscripten.h>
#include <emscripten/html5.h>

#include <cmath>

#include "platform/render/gl.h"
#include "platform/scene/engine.h"
#include "platform/scene/scene.h"
#include "platform/ui/pointer_dispatcher.h"
#include "platform/ui/text_field.h"

namespace vitrine::web {

namespace {

WebWindow* gWindow = nullptr;  // the page's one window, for the page's own callbacks

// The page's side: the hidden text input (what is typed into it, taken and cleared as it
// comes, left alone while an input method composes) and the history entry the back gesture
// pops.
EM_JS(void, vitrine_install_page, (const char* textInput), {
  var page = {typed: "", backs: 0, input: document.querySelector(UTF8ToString(textInput))};
  Module.vitrinePage = page;
  var take = function() {
    page.typed = (page.typed + page.input.value).slice(0, 4000);
    page.input.value = "";
    _vitrine_web_wake();
  };
  if (page.input) {
    page.input.addEventListener("input", function(e) { if (!e.isComposing) take(); });
    page.input.addEventListener("compositionend", take);
  }
  try { history.pushState({vitrine: true}, ""); } catch (e) {}
  window.addEventListener("popstate", function() { page.backs++; _vitrine_web_wake(); });
});

// Copies what was typed since the last call into `buffer` (UTF-8, at most `size` bytes with
// its NUL) and forgets it; the number of bytes.
EM_JS(int, vitrine_take_typed, (char* buffer, int size), {
  var page = Module.vitrinePage;
  if (!page || !page.typed) return 0;
  var text = page.typed;
  page.typed = "";
  return stringToUTF8(text, buffer, size);
});

EM_JS(int, vitrine_take_backs, (), {
  var page = Module.vitrinePage;
  if (!page) return 0;
  var n = page.backs;
  page.backs = 0;
  return n;
});

EM_JS(void, vitrine_arm_back, (), {
  try { history.pushState({vitrine: true}, ""); } catch (e) {}
});

// 0 blurs the text input, 1 focuses it, 2 focuses it anew from inside a user's event: taken
// away first when it has the focus already, since a phone shows its keyboard only for a focus
// given there, and a focus() on the element that has it gives nothing.
EM_JS(void, vitrine_focus_text, (int how), {
  var page = Module.vitrinePage;
  if (!page || !page.input) return;
  if (how == 0) {
    page.input.blur();
    return;
  }
  if (how == 2 && document.activeElement === page.input) page.input.blur();
  page.input.focus({preventScroll: true});
});

// The canvas fills the page from its top-left, so client coordinates are canvas coordinates.
Vector2 Client(long x, long y) { return {float(x), float(y)}; }

WebWindow& Of(void* data) { return *static_cast<WebWindow*>(data); }

EM_BOOL OnMouse(int type, const EmscriptenMouseEvent* e, void* data) {
  WebWindow& w = Of(data);
  Vector2 at = Client(e->clientX, e->clientY);
  switch (type) {
    case EMSCRIPTEN_EVENT_MOUSEDOWN: w.Input().MouseDown(e->button, at); break;
    case EMSCRIPTEN_EVENT_MOUSEUP:
      w.Input().MouseUp(e->button, at);
      if (e->button == 0) w.FocusTextInputFor(at);
      break;
    case EMSCRIPTEN_EVENT_MOUSEMOVE:
      w.Input().MouseMove(at, {float(e->movementX), float(e->movementY)});
      break;
    default: return EM_FALSE;
  }
  w.Wake();
  // A press on the canvas must not take the focus from the text input.
  return type == EMSCRIPTEN_EVENT_MOUSEDOWN ? EM_TRUE : EM_FALSE;
}

EM_BOOL OnWheel(int, const EmscriptenWheelEvent* e, void* data) {
  WebWindow& w = Of(data);
  WebInput::WheelUnit unit = e->deltaMode == DOM_DELTA_LINE   ? WebInput::WheelUnit::Line
                             : e->deltaMode == DOM_DELTA_PAGE ? WebInput::WheelUnit::Page
                                                              : WebInput::WheelUnit::Pixel;
  w.Input().Wheel(e->deltaY, unit);
  w.Wake();
  return EM_TRUE;  // the page itself must not scroll or zoom
}

EM_BOOL OnTouch(int type, const EmscriptenTouchEvent* e, void* data) {
  WebWindow& w = Of(data);
  for (int i = 0; i < e->numTouches; ++i) {
    const EmscriptenTouchPoint& t = e->touches[i];
    if (!t.isChanged) continue;
    Vector2 at = Client(t.clientX, t.clientY);
    switch (type) {
      case EMSCRIPTEN_EVENT_TOUCHSTART: w.Input().TouchStart(t.identifier, at); break;
      case EMSCRIPTEN_EVENT_TOUCHMOVE: w.Input().TouchMove(t.identifier, at); break;
      case EMSCRIPTEN_EVENT_TOUCHEND:
        w.Input().TouchEnd(t.identifier, at, false);
        w.FocusTextInputFor(at);
        break;
      case EMSCRIPTEN_EVENT_TOUCHCANCEL: w.Input().TouchEnd(t.identifier, at, true); break;
      default: break;
    }
  }
  w.Wake();
  // No scrolling, no pinch zoom of the page and no mouse events made up from the touches.
  return EM_TRUE;
}

// Keys whose default action the page must not take (leave the field, submit, scroll);
// others, Space and the letters, still reach the text input as text.
bool KeepFromPage(Key key) {
  switch (key) {
    case Key::Escape:
    case Key::Tab:
    case Key::Return:
    case Key::Backspace:
    case Key::Delete:
    case Key::Left:
    case Key::Right:
    case Key::Up:
    case Key::Down:
    case Key::Home:
    case Key::End: return true;
    default: return false;
  }
}

EM_BOOL OnKey(int type, const EmscriptenKeyboardEvent* e, void* data) {
  WebWindow& w = Of(data);
  Key key;
  if (!WebInput::KeyFor(e->key, key)) return EM_FALSE;
  if (type == EMSCRIPTEN_EVENT_KEYDOWN) w.Input().KeyDown(e->key, e->repeat);
  else w.Input().KeyUp(e->key);
  w.Wake();
  return KeepFromPage(key) ? EM_TRUE : EM_FALSE;
}

EM_BOOL OnBlur(int, const EmscriptenFocusEvent*, void* data) {
  WebWindow& w = Of(data);
  w.Input().Blur();
  w.Wake();
  return EM_FALSE;
}

EM_BOOL OnContextLost(int, const void*, void* data) {
  Of(data).ContextLost();
  return EM_TRUE;  // taken: the browser may then restore it
}

EM_BOOL OnContextRestored(int, const void*, void* data) {
  Of(data).ContextRestored();
  return EM_TRUE;
}

EM_BOOL OnResize(int, const EmscriptenUiEvent*, void* data) {
  WebWindow& w = Of(data);
  w.Input().Resized();
  w.Wake();
  return EM_FALSE;
}

}  // namespace

std::unique_ptr<WebWindow> WebWindow::Open(const WebWindowOptions& options, std::string& error) {
  if (gWindow) {
    error = "the page already has its window";
    return nullptr;
  }
  std::unique_ptr<WebWindow> out(new WebWindow());
  out->options_ = options;
  double w = 0, h = 0;
  if (emscripten_get_element_css_size(options.canvas.c_str(), &w, &h) != EMSCRIPTEN_RESULT_SUCCESS) {
    error = "the page has no canvas " + options.canvas;
    return nullptr;
  }
  EmscriptenWebGLContextAttributes attributes;
  emscripten_webgl_init_context_attributes(&attributes);
  attributes.majorVersion = 2;
  attributes.minorVersion = 0;
  // The renderer draws into multisampled framebuffers of its own and copies the picture here.
  attributes.alpha = EM_FALSE;
  attributes.depth = EM_FALSE;
  attributes.stencil = EM_FALSE;
  attributes.antialias = EM_FALSE;
  attributes.premultipliedAlpha = EM_FALSE;
  attributes.preserveDrawingBuffer = EM_FALSE;
  EMSCRIPTEN_WEBGL_CONTEXT_HANDLE context = emscripten_webgl_create_context(options.canvas.c_str(), &attributes);
  if (context <= 0) {
    error = "the browser gave the canvas no WebGL 2 context (code " + std::to_string(int(context)) + ")";
    return nullptr;
  }
  out->context_ = int(context);
  emscripten_webgl_make_context_current(context);
  out->FollowSize();
  gWindow = out.get();
  vitrine_install_page(options.textInput.c_str());
  out->InstallEvents();
  return out;
}

void WebWindow::RemoveEvents() {
  const char* canvas = options_.canvas.c_str();
  emscripten_set_mousedown_callback(canvas, nullptr, EM_TRUE, nullptr);
  emscripten_set_mouseup_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_TRUE, nullptr);
  emscripten_set_mousemove_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_TRUE, nullptr);
  emscripten_set_wheel_callback(canvas, nullptr, EM_TRUE, nullptr);
  emscripten_set_touchstart_callback(canvas, nullptr, EM_TRUE, nullptr);
  emscripten_set_touchmove_callback(canvas, nullptr, EM_TRUE, nullptr);
  emscripten_set_touchend_callback(canvas, nullptr, EM_TRUE, nullptr);
  emscripten_set_touchcancel_callback(canvas, nullptr, EM_TRUE, nullptr);
  emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_TRUE, nullptr);
  emscripten_set_keyup_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_TRUE, nullptr);
  emscripten_set_blur_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_TRUE, nullptr);
  emscripten_set_resize_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_TRUE, nullptr);
  emscripten_set_webglcontextlost_callback(canvas, nullptr, EM_TRUE, nullptr);
  emscripten_set_webglcontextrestored_callback(canvas, nullptr, EM_TRUE, nullptr);
  if (idleTimer_) emscripten_clear_timeout(idleTimer_);
  idleTimer_ = 0;
  if (context_) emscripten_webgl_destroy_context(context_);
  context_ = 0;
  if (gWindow == this) gWindow = nullptr;
}

void WebWindow::InstallEvents() {
  const char* canvas = options_.canvas.c_str();
  // Releases and movement are followed on the whole page, so a drag that leaves the canvas
  // still ends.
  emscripten_set_mousedown_callback(canvas, this, EM_TRUE, OnMouse);
  emscripten_set_mouseup_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, EM_TRUE, OnMouse);
  emscripten_set_mousemove_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, EM_TRUE, OnMouse);
  emscripten_set_wheel_callback(canvas, this, EM_TRUE, OnWheel);
  emscripten_set_touchstart_callback(canvas, this, EM_TRUE, OnTouch);
  emscripten_set_touchmove_callback(canvas, this, EM_TRUE, OnTouch);
  emscripten_set_touchend_callback(canvas, this, EM_TRUE, OnTouch);
  emscripten_set_touchcancel_callback(canvas, this, EM_TRUE, OnTouch);
  emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, EM_TRUE, OnKey);
  emscripten_set_keyup_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, EM_TRUE, OnKey);
  emscripten_set_blur_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, EM_TRUE, OnBlur);
  emscripten_set_resize_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, EM_TRUE, OnResize);
  emscripten_set_webglcontextlost_callback(canvas, this, EM_TRUE, OnContextLost);
  emscripten_set_webglcontextrestored_callback(canvas, this, EM_TRUE, OnContextRestored);
}

bool WebWindow::FollowSize() {
  double w = 0, h = 0;
  emscripten_get_element_css_size(options_.canvas.c_str(), &w, &h);
  double ratio = emscripten_get_device_pixel_ratio();
  if (!(ratio > 0) || !std::isfinite(ratio)) ratio = 1;
  Vector2 css{float(std::max(w, 1.0)), float(std::max(h, 1.0))};
  Vector2 pixels{float(std::max(1.0, std::round(w * ratio))), float(std::max(1.0, std::round(h * ratio)))};
  if (css == css_ && pixels == pixels_) return false;
  css_ = css;
  pixels_ = pixels;
  emscripten_set_canvas_element_size(options_.canvas.c_str(), int(pixels.x), int(pixels.y));
  input_.SetSurface(css_, pixels_);
  return true;
}

std::string WebWindow::Description() const {
  auto text = [](GLenum what) {
    const GLubyte* s = glGetString(what);
    return s ? std::string(reinterpret_cast<const char*>(s)) : std::string("?");
  };
  return text(GL_VERSION) + " on " + text(GL_RENDERER);
}

void WebWindow::FocusTextInputFor(Vector2 css) {
  if (!engine_ || !engine_->ActiveScene()) return;
  const ui::PointerDispatcher* dispatcher = ui::PointerDispatcher::Find(*engine_->ActiveScene());
  if (!dispatcher) return;
  Vector2 at{css.x * pixels_.x / css_.x, pixels_.y - css.y * pixels_.y / css_.y};
  for (SceneObject* o = dispatcher->ElementAt(at); o; o = o->Parent()) {
    if (auto* field = o->GetComponent<ui::TextField>(); field && field->IsInteractableNow()) {
      vitrine_focus_text(2);
      textInputFocused_ = true;
      return;
    }
  }
}

int WebWindow::TakePageInput() {
  static char typed[16384];
  int bytes = vitrine_take_typed(typed, int(sizeof typed));
  if (bytes > 0) input_.Text(std::string_view(typed, std::size_t(bytes)));
  int backs = vitrine_take_backs();
  for (int i = 0; i < backs; ++i) input_.Back();
  return backs;
}

void WebWindow::ArmBack() { vitrine_arm_back(); }

void WebWindow::SyncTextInput() {
  bool anyFocused = false;
  if (Scene* scene = engine_ ? engine_->ActiveScene() : nullptr)
    for (ui::TextField* f : scene->FindAll<ui::TextField>())
      if (f->IsFocused()) anyFocused = true;
  if (anyFocused != textInputFocused_) {
    // Focused here too when a field took the focus without a tap (a desktop browser shows no
    // keyboard anyway); a phone's keyboard needs the focus given inside the tap's own event.
    vitrine_focus_text(anyFocused ? 1 : 0);
    textInputFocused_ = anyFocused;
  }
}

}  // namespace vitrine::web

// Called by the page's own listeners (the text input, the back gesture).
extern "C" EMSCRIPTEN_KEEPALIVE void vitrine_web_wake() {
  if (vitrine::web::gWindow) vitrine::web::gWindow->Wake();
}
