/*
 * Scrolls by shifting the content's two vertical offsets by the same amount, so its height stays
 * as it was. The position is not stored: it is worked out from the content and viewport boxes on
 * each call. Drag, wheel, SetVerticalPosition and the late update all move the content through
 * ScrollTo, which clamps.
 */
#include "platform/ui/scroll_view.h"

#include <algorithm>
#include <cmath>

#include "platform/scene/scene_object.h"

namespace vitrine::ui {

LayoutBox ScrollView::ViewportBox() const {
  if (RectLayout* v = viewport.Get()) return WorldBoxOf(v->Object());
  return WorldBoxOf(Object());
}

double ScrollView::Range() const {
  RectLayout* c = content.Get();
  if (!c) return 0;
  return std::max(0.0, WorldBoxOf(c->Object()).height - ViewportBox().height);
}

float ScrollView::ScrollRange() const { return float(Range()); }

double ScrollView::ScrolledDown() const {
  RectLayout* c = content.Get();
  if (!c) return 0;
  return WorldBoxOf(c->Object()).Top() - ViewportBox().Top();
}

float ScrollView::VerticalPosition() const {
  double range = Range();
  if (range <= 0) return 1;
  return Clamp01(float(1 - ScrolledDown() / range));
}

void ScrollView::SetVerticalPosition(float position) {
  // Sizes the content first, so that Range() counts entries added since the last layout.
  if (RectLayout* c = content.Get()) RefreshLayout(c->Object());
  if (std::isnan(position)) return;
  // With content 1000 high in a viewport of 400, the range is 600 and position 0.25 scrolls 450
  // down.
  ScrollTo((1 - double(Clamp01(position))) * Range(), true);
}

void ScrollView::ScrollTo(double down, bool notify) {
  RectLayout* c = content.Get();
  if (!c || !std::isfinite(down)) return;  // a NaN wheel step or drag moves nothing
  // Compared as clamped positions, so content that fits reads 1 both times and raises nothing.
  float before = VerticalPosition();
  double target = std::clamp(down, 0.0, Range());
  double move = target - ScrolledDown();
  if (move != 0) {
    c->offsetMin.y += move;
    c->offsetMax.y += move;
  }
  float after = VerticalPosition();
  if (notify && after != before) onPositionChanged.Raise(after);
}

void ScrollView::OnDrag(const PointerEvent& e) {
  if (!IsInteractableNow()) return;
  // Pointer movement is in screen pixels, offsets in canvas units.
  float scale = ScaleOf(Object());
  // Dragging up moves the content up, further down the text.
  ScrollTo(ScrolledDown() + double(e.delta.y) / scale, true);
}

void ScrollView::OnScroll(const PointerEvent& e) {
  if (!IsInteractableNow()) return;
  ScrollTo(ScrolledDown() - double(e.scroll) * wheelStep, true);
}

void ScrollView::OnLateUpdate() {
  RectLayout* c = content.Get();
  if (!c) return;
  RefreshLayout(c->Object());
  double down = ScrolledDown();
  double clamped = std::clamp(down, 0.0, Range());
  if (std::fabs(clamped - down) > 1e-3) ScrollTo(clamped, true);  // beyond rounding
}

}  // namespace vitrine::ui
