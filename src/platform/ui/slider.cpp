/*
 * Keeps a value within a range and shows it as anchor fractions on the fill and handle. Pointer
 * input and the setters all go through Set, which clamps, stores and updates the anchors before
 * raising the event, so subscribers see the new state.
 */
#include "platform/ui/slider.h"

#include <algorithm>
#include <cmath>

#include "platform/scene/scene_object.h"

namespace vitrine::ui {

float Slider::NormalizedValue() const {
  float span = maximum_ - minimum_;
  return span > 0 ? Clamp01((value_ - minimum_) / span) : 0;
}

void Slider::SetMinimum(float minimum) { SetRange(minimum, std::max(minimum, maximum_)); }
void Slider::SetMaximum(float maximum) { SetRange(std::min(minimum_, maximum), maximum); }

void Slider::SetRange(float minimum, float maximum) {
  if (!std::isfinite(minimum) || !std::isfinite(maximum)) return;  // keeps a sane range
  if (maximum < minimum) std::swap(minimum, maximum);
  minimum_ = minimum;
  maximum_ = maximum;
  Set(value_, true);
  // Set returns early when the value is unchanged, yet its fraction may differ: 5 is 0.5 of 0 to
  // 10 but 0.25 of 0 to 20.
  ShowValue();
}

void Slider::SetValue(float value) { Set(value, true); }
void Slider::SetValueWithoutNotify(float value) { Set(value, false); }

void Slider::Set(float value, bool notify) {
  if (std::isnan(value)) return;
  float v = Clamp(value, minimum_, maximum_);
  if (v == value_) return;
  value_ = v;
  ShowValue();
  if (notify) onValueChanged.Raise(value_);
}

void Slider::ShowValue() {
  float t = NormalizedValue();
  if (RectLayout* f = fill.Get()) {
    f->anchorMax.x = t;
  }
  if (RectLayout* h = handle.Get()) {
    h->anchorMin.x = t;
    h->anchorMax.x = t;
  }
}

void Slider::MoveToPointer(Vector2 screenPoint) {
  if (!IsInteractableNow()) return;
  Rect r = ScreenRectOf(Object());
  // Written so that a NaN width is refused as well as an empty one.
  if (!(r.width > 0)) return;
  float t = Clamp01((screenPoint.x - r.x) / r.width);
  Set(minimum_ + t * (maximum_ - minimum_), true);
}

void Slider::OnPointerDown(const PointerEvent& e) { MoveToPointer(e.position); }
void Slider::OnDrag(const PointerEvent& e) { MoveToPointer(e.position); }

}  // namespace vitrine::ui
