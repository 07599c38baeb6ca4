#pragma once
// The root of a user interface: everything below a Canvas is laid out in its units and drawn
// (and hit) as one layer.
//
//   SceneObject& root = scene.CreateObject("Canvas");
//   auto& canvas = root.AddComponent<ui::Canvas>();
//   canvas.referenceResolution = {1080, 1920};   // the size the layout was designed for
//   engine.SetScreenSize({720, 1280});           // the window (or a test) tells the real size
//   canvas.SetEnabled(false);                    // hides everything below: no drawing, no hits
//
// Canvas units: the layout is written for `referenceResolution`. The scale factor turns canvas
// units into screen pixels; with matchHeight = 1 it is screenHeight / referenceHeight, so the
// canvas is always referenceHeight units tall and as wide as the screen's aspect gives. The
// canvas rect is (0, 0, screen / scale), y up, origin bottom-left.
//
// Layers: every Canvas (also one nested under another) starts its own layer. Layers draw in
// ascending sortOrder, canvases with equal sortOrder in scene tree order; inside a layer the
// graphics draw in tree order (parents before children, children in order).
#include <optional>

#include "platform/math/math.h"
#include "platform/scene/component.h"

namespace vitrine {
class Scene;
}

namespace vitrine::ui {

class Canvas : public Component {
  VITRINE_COMPONENT(Canvas)
 public:
  Canvas() { AddKind(kKindCanvas); }
  Vector2 referenceResolution{1080, 1920};
  // 0 matches the reference width, 1 the reference height; between them a geometric blend.
  float matchHeight = 1;
  int sortOrder = 0;
  // The size the layout was designed for on a screen wider than tall; {0, 0} (the default)
  // keeps referenceResolution on every screen. A portrait layout set to {2560, 1440} keeps its
  // controls at the same pixel size in a landscape window instead of shrinking them to fit
  // referenceResolution's height.
  Vector2 landscapeResolution{0, 0};
  // The reference that applies to the screen now: landscapeResolution on a screen wider than
  // tall when it is set, referenceResolution otherwise.
  Vector2 ReferenceFor(Vector2 screen) const;

  // The screen in pixels: this canvas's own override when set (a canvas drawn into a picture
  // of its own size), else the engine's screen size once the engine has one, else the
  // reference resolution.
  Vector2 ScreenSize() const;
  void SetScreenSize(Vector2 pixels) { screenSize_ = pixels; }
  void ClearScreenSize() { screenSize_.reset(); }

  // Screen pixels per canvas unit (1 when the sizes are degenerate), within
  // [kMinScaleFactor, kMaxScaleFactor] so that every layout rect stays finite in pixels.
  float ScaleFactor() const;
  static constexpr float kMinScaleFactor = 1.0f / 1024;
  static constexpr float kMaxScaleFactor = 1024;
  // The whole canvas in canvas units: (0, 0, ScreenSize() / ScaleFactor()), as a layout rect
  // (rect_layout.h: finite, within the layout's limit).
  Rect CanvasRect() const;

 protected:
  // Brings list and text sizes below it up to date (rect_layout.h: RefreshLayout).
  void OnLateUpdate() override;

 private:
  std::optional<Vector2> screenSize_;
};

// Sets the screen size of the scene's engine (Engine::SetScreenSize), which outlives a scene
// reload; a scene without an engine sets it on each of its canvases instead.
void SetScreenSize(const Scene& scene, Vector2 pixels);

}  // namespace vitrine::ui
