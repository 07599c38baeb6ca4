/*
 * Turns a screen size into the canvas's scale and rect. ScaleFactor compares ScreenSize with the
 * design size from ReferenceFor, and CanvasRect divides the screen by that scale. Nothing is
 * cached, so a changed size or field counts on the next call.
 */
#include "platform/ui/canvas.h"

#include <cmath>

#include "platform/scene/engine.h"
#include "platform/scene/scene.h"
#include "platform/ui/rect_layout.h"

namespace vitrine::ui {

Vector2 Canvas::ScreenSize() const {
  if (screenSize_) return *screenSize_;
  if (Engine* engine = GetEngine(); engine && engine->HasScreenSize()) return engine->ScreenSize();
  return referenceResolution;
}

float Canvas::ScaleFactor() const {
  Vector2 screen = ScreenSize();
  Vector2 ref = ReferenceFor(screen);
  // The negated form also catches NaN; the logarithms below need positive ratios.
  if (!(screen.x > 0 && screen.y > 0 && ref.x > 0 && ref.y > 0)) return 1;
  float m = Clamp01(matchHeight);
  // Averaging logarithms gives a geometric mean: ratios 2 and 0.5 at matchHeight 0.5 give 1, where
  // a plain average would give 1.25.
  float logScale = (1 - m) * std::log(screen.x / ref.x) + m * std::log(screen.y / ref.y);
  float s = std::exp(logScale);
  if (!(std::isfinite(s) && s > 0)) return 1;
  return Clamp(s, kMinScaleFactor, kMaxScaleFactor);
}

Vector2 Canvas::ReferenceFor(Vector2 screen) const {
  const bool landscape = screen.x > screen.y;
  const bool set = landscapeResolution.x > 0 && landscapeResolution.y > 0;
  return landscape && set ? landscapeResolution : referenceResolution;
}

Rect Canvas::CanvasRect() const {
  Vector2 screen = ScreenSize();
  float s = ScaleFactor();
  return LayoutRect({0, 0, screen.x / s, screen.y / s});
}

void Canvas::OnLateUpdate() { RefreshLayout(Object()); }

void SetScreenSize(const Scene& scene, Vector2 pixels) {
  if (Engine* engine = scene.GetEngine()) {
    engine->SetScreenSize(pixels);
    return;
  }
  for (Canvas* c : scene.FindAll<Canvas>(true)) c->SetScreenSize(pixels);
}

}  // namespace vitrine::ui
