#include "platform/desktop/window_loop.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>

#include "platform/desktop/desktop_input.h"
#include "platform/desktop/window.h"
#include "platform/render/renderer.h"
#include "platform/scene/engine.h"
#include "platform/scene/render_components.h"
#include "platform/scene/scene.h"
#include "platform/ui/graphic.h"
#include "platform/ui/text.h"
#include "platform/ui/text_field.h"

namespace vitrine::desktop {

namespace {

using Clock = std::chrono::steady_clock;

// A running hash (FNV-1a) of everything that decides the picture but the assets themselves:
// two frames with the same signature draw the same picture.
class Signature {
 public:
  void Bytes(const void* data, std::size_t size) {
    const auto* p = static_cast<const unsigned char*>(data);
    for (std::size_t i = 0; i < size; ++i) {
      hash_ ^= p[i];
      hash_ *= 1099511628211ull;
    }
  }
  template <class T>
  void Value(const T& v) { Bytes(&v, sizeof v); }
  void Text(const std::string& s) {
    Value(s.size());
    Bytes(s.data(), s.size());
  }
  void Matrix(const Matrix4x4& m) { Bytes(m.m, sizeof m.m); }
  std::uint64_t Get() const { return hash_; }

 private:
  std::uint64_t hash_ = 1469598103934665603ull;
};

std::uint64_t PictureSignature(const ui::DrawFrame& frame, Vector2 screen) {
  Signature s;
  s.Value(screen);
  for (Camera* c : frame.cameras) {
    s.Value(c);
    s.Matrix(c->GetTransform().LocalToWorldMatrix());
    s.Value(c->fieldOfView);
    s.Value(c->nearClip);
    s.Value(c->farClip);
    s.Value(c->background);
    s.Value(c->viewport);
    s.Value(c->clear);
  }
  for (MeshRenderer* r : frame.meshRenderers) {
    s.Value(r);
    s.Value(r->mesh.get());
    s.Matrix(r->GetTransform().LocalToWorldMatrix());
  }
  for (const ui::DrawItem& item : frame.items) {
    s.Value(item.graphic);
    s.Value(item.screenRect);
    s.Value(item.scale);
    s.Value(item.color);
    s.Value(item.clip.has_value());
    if (item.clip) s.Value(*item.clip);
    s.Matrix(item.transform);
    if (item.text) s.Text(item.text->Text());
    if (item.kind == ui::DrawKind::Quad) {
      s.Value(item.texture.get());
      if (item.texture) s.Value(item.texture->version);
    }
    s.Value(item.caret.has_value());
    if (item.caret) s.Value(*item.caret);
  }
  return s.Get();
}

}  // namespace

WindowLoopResult RunWindowLoop(Engine& engine, Window& window, const WindowLoopOptions& options) {
  WindowLoopResult result;
  render::Renderer renderer(window.Flavor(), options.fonts);
  ui::FrameDrawList drawList;
  DesktopInput input;

  auto pixels = [&] {
    Vector2 d = window.DrawableSize();
    return Vector2{std::max(d.x, 1.0f), std::max(d.y, 1.0f)};
  };
  engine.SetScreenSize(pixels());

  std::uint64_t lastSignature = 0;
  bool drawnOnce = false;
  bool mustDraw = true;  // input, a resize or an exposure: draw even an unchanged picture
  bool changed = true;
  engine.SetService<ui::FrameDrawList>(&drawList);
  engine.MainQueue()->SetWakeUp(window.WakeUp());
  engine.drawHook = [&](Scene& scene) {
    Vector2 size = pixels();
    drawList.Build(scene);
    std::uint64_t signature = PictureSignature(drawList.Frame(), size);
    changed = !drawnOnce || signature != lastSignature;
    lastSignature = signature;
    if (!changed && !mustDraw) return;
    renderer.Draw(drawList.Frame(), int(size.x), int(size.y));
    window.Present(renderer);
    ++result.drawn;
    if (!drawnOnce && options.firstFrameShown) options.firstFrameShown();
    drawnOnce = true;
  };
  // Whatever happens below, the engine must not keep pointers into this frame.
  struct Restore {
    Engine& engine;
    ~Restore() {
      engine.MainQueue()->SetWakeUp(nullptr);
      engine.drawHook = nullptr;
      engine.SetService<ui::FrameDrawList>(nullptr);
    }
  } restore{engine};

  Clock::time_point last = Clock::now();
  Clock::time_point nextFrame = last;
  bool hadInput = true;
  while (options.maxFrames == 0 || result.frames < options.maxFrames) {
    if (options.beforeFrame) options.beforeFrame();
    bool idle = drawnOnce && !hadInput && !changed && engine.TaskCount() == 0 && !engine.MainQueue()->HasWork();
    if (idle) {
      ++result.idleWaits;
      if (window.WaitEvents(kIdleWait, input)) ++result.queueWakes;
    } else {
      if (options.paced) {
        Clock::time_point now = Clock::now();
        if (nextFrame > now) std::this_thread::sleep_for(nextFrame - now);
      }
      window.WaitEvents(0, input);
    }
    if (input.QuitRequested()) {
      result.quit = true;
      break;
    }
    hadInput = input.HadEvents();
    bool resized = input.TakeResized();
    if (resized) engine.SetScreenSize(pixels());
    mustDraw = hadInput || resized;

    Clock::time_point now = Clock::now();
    double dt = std::chrono::duration<double>(now - last).count();
    dt = std::clamp(dt, 0.0, kLongestFrame);
    last = now;
    nextFrame = now + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(kFramePeriod));

    engine.GetInput().Apply(input.TakeFrame(float(dt)));
    engine.Step(float(dt));
    ++result.frames;
  }
  return result;
}

}  // namespace vitrine::desktop
