// The page's frame loop (web_window.h): an engine frame per animation frame while something
// moves, none while the picture stands still.
#include <emscripten/emscripten.h>
#include <emscripten/eventloop.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <cmath>
#include <exception>
#include <utility>

#include "platform/font/font.h"
#include "platform/log/log.h"
#include "platform/render/renderer.h"
#include "platform/scene/engine.h"
#include "platform/scene/main_thread_queue.h"
#include "platform/ui/frame_signature.h"
#include "platform/ui/graphic.h"
#include "platform/web/web_window.h"

namespace vitrine::web {

struct WebWindow::Loop {
  Loop(Engine& e, std::function<void(int)> done, std::shared_ptr<font::FontSet> f)
      : engine(e), ended(std::move(done)), fonts(std::move(f)) {}
  Engine& engine;
  std::function<void(int)> ended;
  std::shared_ptr<font::FontSet> fonts;
  std::unique_ptr<render::Renderer> renderer;  // null while the context is lost
  ui::FrameDrawList drawList;
  std::uint64_t lastSignature = 0;
  bool drawnOnce = false;
  std::function<void()> afterFirstFrame;
  bool mustDraw = true;  // input or a resize: draw even an unchanged picture
  bool redraw = false;   // a new renderer: the next frame draws whatever it holds
  bool changed = true;
  bool hadInput = true;
  double lastMs = 0;
};

WebWindow::WebWindow() = default;

WebWindow::~WebWindow() {
  if (loop_ && loop_->fonts) loop_->fonts->SetChangeHook(nullptr);
  if (current_ == this) current_ = nullptr;
  if (engine_) {
    engine_->MainQueue()->SetWakeUp(nullptr);
    engine_->drawHook = nullptr;
    engine_->SetService<ui::FrameDrawList>(nullptr);
  }
  loop_.reset();  // the renderer, with the context still there
  RemoveEvents();
}

void WebWindow::Run(Engine& engine, std::shared_ptr<font::FontSet> fonts, std::function<void(int)> ended) {
  loop_ = std::make_unique<Loop>(engine, std::move(ended), std::move(fonts));
  Loop& l = *loop_;
  try {
    l.renderer = std::make_unique<render::Renderer>(render::GlslFlavor::Es300, l.fonts);
  } catch (const std::exception& e) {
    log::Error(std::string("vitrine: the page cannot draw: ") + e.what());
    std::function<void(int)> done = std::move(l.ended);
    loop_.reset();
    if (done) done(1);
    return;
  }
  engine_ = &engine;
  current_ = this;
  engine.SetScreenSize(pixels_);
  engine.SetService<ui::FrameDrawList>(&l.drawList);
  engine.MainQueue()->SetWakeUp([this] { Wake(); });
  if (l.fonts) l.fonts->SetChangeHook([this] { Wake(); });
  engine.drawHook = [this](Scene& scene) {
    Loop& l = *loop_;
    l.drawList.Build(scene);
    // Text is drawn anew when the fonts gained a face, though nothing else changed.
    std::uint64_t signature = ui::PictureSignature(l.drawList.Frame(), pixels_) ^
                              (l.fonts ? l.fonts->Revision() * 0x9E3779B97F4A7C15ull : 0);
    l.changed = !l.drawnOnce || signature != l.lastSignature;
    l.lastSignature = signature;
    if (!l.renderer || (!l.changed && !l.mustDraw && !driver_ && !outside_)) return;
    l.renderer->Draw(l.drawList.Frame(), int(pixels_.x), int(pixels_.y));
    l.renderer->Present(target_);
    if (!l.drawnOnce) {
      // performance.now(): milliseconds since the page's navigation began.
      log::Info("page: first frame shown, " + std::to_string(int(pixels_.x)) + "x" + std::to_string(int(pixels_.y)) +
                " pixels, " + std::to_string(int(emscripten_get_now())) + " ms after navigation (" + Description() +
                ")");
    }
    bool first = !l.drawnOnce;
    l.drawnOnce = true;
    if (first && l.afterFirstFrame) std::exchange(l.afterFirstFrame, nullptr)();
  };
  l.lastMs = emscripten_get_now();
  Wake();
}

void WebWindow::AfterFirstFrame(std::function<void()> then) {
  if (!then) return;
  if (!loop_ || loop_->drawnOnce) {
    then();
    return;
  }
  loop_->afterFirstFrame = std::move(then);
}

void WebWindow::Stop(const std::string& why) {
  log::Error(why);
  engine_->MainQueue()->SetWakeUp(nullptr);
  engine_->drawHook = nullptr;
  engine_->SetService<ui::FrameDrawList>(nullptr);
  engine_ = nullptr;
  if (loop_->fonts) loop_->fonts->SetChangeHook(nullptr);
  // No frame is asked for once the loop is gone; `ended` may free this window, so it is called
  // last, from a local.
  std::function<void(int)> done = std::move(loop_->ended);
  loop_.reset();
  if (done) done(1);
}

void WebWindow::ContextLost() {
  // What the renderer holds went with the context: it is let go of, and the frames go on
  // without pictures until the browser gives the context back.
  if (loop_) loop_->renderer.reset();
  log::Warning("page: the browser took the WebGL context away; the picture comes back when it is restored");
}

void WebWindow::ContextRestored() {
  if (!loop_) return;
  emscripten_webgl_make_context_current(context_);
  try {
    loop_->renderer = std::make_unique<render::Renderer>(render::GlslFlavor::Es300, loop_->fonts);
  } catch (const std::exception& e) {
    log::Error(std::string("page: the restored WebGL context cannot draw: ") + e.what());
    return;
  }
  loop_->redraw = true;
  log::Info("page: the WebGL context is back");
  Wake();
}

void WebWindow::Drive(std::function<void()> frame, Vector2 size) {
  driver_ = std::move(frame);
  if (driver_) {
    pixels_ = {std::max(1.0f, std::round(size.x)), std::max(1.0f, std::round(size.y))};
    emscripten_set_canvas_element_size(options_.canvas.c_str(), int(pixels_.x), int(pixels_.y));
    input_.SetSurface(css_, pixels_);
    if (loop_) loop_->engine.SetScreenSize(pixels_);
  } else {
    css_ = {0, 0};  // FollowSize sets the canvas's own size again
    FollowSize();
    if (loop_) {
      loop_->engine.SetScreenSize(pixels_);
      loop_->mustDraw = true;
      loop_->redraw = true;
    }
  }
  Wake();
}

Result<render::Picture> WebWindow::Capture(const Scene& scene, int width, int height) {
  if (!loop_ || !loop_->renderer) return Fail("the page has no WebGL context to draw in (the browser took it away)");
  Loop& l = *loop_;
  emscripten_webgl_make_context_current(context_);
  render::Picture p;
  try {
    l.drawList.Build(scene);
    l.renderer->Draw(l.drawList.Frame(), width, height);
    p.rgba = l.renderer->ReadPixels();
  } catch (const std::exception& e) {
    return Fail(std::string("drawing failed: ") + e.what());
  }
  if (p.rgba.empty()) return Fail("the picture could not be read back");
  p.width = l.renderer->DrawnWidth();
  p.height = l.renderer->DrawnHeight();
  l.redraw = true;  // the canvas's next frame draws its own picture again
  return p;
}

void WebWindow::TakeFramesFromOutside(bool on) {
  if (outside_ == on) return;
  outside_ = on;
  target_ = 0;
  if (on) {
    if (idleTimer_) {
      emscripten_clear_timeout(idleTimer_);
      idleTimer_ = 0;
    }
    return;
  }
  css_ = {0, 0};  // FollowSize sets the canvas's own size again
  FollowSize();
  if (loop_) {
    loop_->engine.SetScreenSize(pixels_);
    loop_->mustDraw = true;
    loop_->redraw = true;
    loop_->lastMs = emscripten_get_now();
  }
  Wake();
}

bool WebWindow::StepEngine(double nowMs) {
  Loop& l = *loop_;
  double dt = std::clamp((nowMs - l.lastMs) / 1000.0, 0.0, kLongestFrame);
  l.lastMs = nowMs;
  l.engine.GetInput().Apply(input_.TakeFrame(float(dt)));
  try {
    l.engine.Step(float(dt));
  } catch (const std::exception& e) {
    Stop(std::string("vitrine: the page cannot draw: ") + e.what());
    return false;
  }
  return true;
}

void WebWindow::OutsideFrame(double nowMs, unsigned framebuffer, Vector2 size) {
  if (!outside_ || !loop_) return;
  Loop& l = *loop_;
  emscripten_webgl_make_context_current(context_);
  target_ = framebuffer;
  const Vector2 pixels{std::max(1.0f, std::round(size.x)), std::max(1.0f, std::round(size.y))};
  if (pixels.x != pixels_.x || pixels.y != pixels_.y) {
    pixels_ = pixels;
    input_.SetSurface(css_, pixels_);
    l.engine.SetScreenSize(pixels_);
  }
  const int backs = TakePageInput();
  l.hadInput = input_.HadEvents();
  input_.TakeResized();
  l.mustDraw = true;
  if (!StepEngine(nowMs)) return;
  if (backs > 0 && l.changed) ArmBack();
}

void WebWindow::Wake() {
  if (scheduled_ || !loop_ || outside_) return;
  scheduled_ = true;
  if (idleTimer_) {
    emscripten_clear_timeout(idleTimer_);
    idleTimer_ = 0;
  }
  emscripten_request_animation_frame(
      [](double nowMs, void* data) -> EM_BOOL {
        static_cast<WebWindow*>(data)->Tick(nowMs);
        return EM_FALSE;  // one frame; the next is asked for by Tick when something moves
      },
      this);
}

void WebWindow::Tick(double nowMs) {
  scheduled_ = false;
  if (!loop_ || outside_) return;  // an XR session's frames have the engine now
  Loop& l = *loop_;
  if (driver_) {
    // A scripted run has the frames: the page's own input is dropped, and the run steps the
    // engine (each of its frames drawn by the draw hook) as far as it can this frame.
    TakePageInput();
    input_.TakeResized();
    input_.TakeFrame(0);
    l.lastMs = nowMs;
    std::function<void()> frame = driver_;  // the run may hand the frames back from inside
    try {
      frame();
    } catch (const std::exception& e) {
      driver_ = nullptr;
      Stop(std::string("vitrine: the page cannot draw: ") + e.what());
      return;
    }
    Wake();
    return;
  }
  const int backs = TakePageInput();
  l.hadInput = input_.HadEvents();
  bool resized = FollowSize();
  resized = input_.TakeResized() || resized;
  if (resized) l.engine.SetScreenSize(pixels_);
  l.mustDraw = l.hadInput || resized || l.redraw;
  l.redraw = false;

  if (!StepEngine(nowMs)) return;
  SyncTextInput();
  // A back the app used (the picture changed) takes the history entry again, so that the next
  // one comes here too; one it did not use is left to the browser.
  if (backs > 0 && l.changed) ArmBack();

  bool idle = l.drawnOnce && !l.hadInput && !l.changed && l.engine.TaskCount() == 0 &&
              !l.engine.MainQueue()->HasWork();
  if (!idle) {
    Wake();
    return;
  }
  idleTimer_ = emscripten_set_timeout(
      [](void* data) {
        auto* w = static_cast<WebWindow*>(data);
        w->idleTimer_ = 0;
        w->Wake();
      },
      kIdleWait * 1000, this);
}

}  // namespace vitrine::web
