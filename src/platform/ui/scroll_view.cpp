#include "platform/ui/scroll_view.h"

#include <algorithm>
#include <cmath>

#include "platform/scene/scene_object.h"

namespace vitrine::ui {

Rect ScrollView::ViewportRect() const {
  if (RectLayout* v = viewport.Get()) return v->WorldRect();
  return WorldRectOf(Object());
}

float ScrollView::ScrollRange() const {
  RectLayout* c = content.Get();
  if (!c) return 0;
  return std::max(0.0f, c->WorldRect().height - ViewportRect().height);
}

float ScrollView::ScrolledDown() const {
  RectLayout* c = content.Get();
  if (!c) return 0;
  Rect cr = c->WorldRect();
  Rect vr = ViewportRect();
  return (cr.y + cr.height) - (vr.y + vr.height);
}

float ScrollView::VerticalPosition() const {
  float range = ScrollRange();
  if (range <= 0) return 1;
  return Clamp01(1 - ScrolledDown() / range);
}

void ScrollView::SetVerticalPosition(float position) {
  if (RectLayout* c = content.Get()) RefreshLayout(c->Object());
  if (std::isnan(position)) return;
  ScrollTo((1 - Clamp01(position)) * ScrollRange(), true);
}

void ScrollView::ScrollTo(float down, bool notify) {
  RectLayout* c = content.Get();
  if (!c || !std::isfinite(down)) return;  // a NaN wheel step or drag moves nothing
  float before = VerticalPosition();
  float target = Clamp(down, 0, ScrollRange());
  float move = target - ScrolledDown();
  if (move != 0) {
    c->offsetMin.y += move;
    c->offsetMax.y += move;
  }
  float after = VerticalPosition();
  if (notify && after != before) onPositionChanged.Raise(after);
}

void ScrollView::OnDrag(const PointerEvent& e) {
  if (!IsInteractableNow()) return;
  float scale = ScaleOf(Object());
  // Dragging up moves the content up, further down the text.
  ScrollTo(ScrolledDown() + e.delta.y / scale, true);
}

void ScrollView::OnScroll(const PointerEvent& e) {
  if (!IsInteractableNow()) return;
  ScrollTo(ScrolledDown() - e.scroll * wheelStep, true);
}

void ScrollView::OnLateUpdate() {
  RectLayout* c = content.Get();
  if (!c) return;
  RefreshLayout(c->Object());
  float down = ScrolledDown();
  float clamped = Clamp(down, 0, ScrollRange());
  if (std::fabs(clamped - down) > 1e-3f) ScrollTo(clamped, true);  // beyond rounding
}

}  // namespace vitrine::ui
