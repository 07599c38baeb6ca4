#pragma once
// A horizontal slider from minimum (left) to maximum (right).
//
//   auto& s = track.AddComponent<ui::Slider>();
//   s.fill = ui::Layout(fillObject).GetHandle<ui::RectLayout>();   // stretched to the value
//   s.SetMaximum(video.Length());
//   s.SetValue(video.Time());                                      // clamped to the range
//   s.onValueChanged.Subscribe([](float v) { ... });
//
// A press on the slider's rect moves the value to the pointer, and dragging keeps it there,
// while the slider is interactable (its own flag and every group above it). The value is
// always within [minimum, maximum]; setting a range re-clamps it. onValueChanged is raised
// whenever the value changes, by the user or by SetValue, not by SetValueWithoutNotify.
// The fill's right anchor and the handle's horizontal anchors follow the value.
#include "platform/scene/event.h"
#include "platform/ui/control.h"
#include "platform/ui/pointer.h"
#include "platform/ui/rect_layout.h"

namespace vitrine::ui {

class Slider : public Control, public PointerDownHandler, public DragHandler {
  VITRINE_COMPONENT(Slider)
 public:
  float Minimum() const { return minimum_; }
  float Maximum() const { return maximum_; }
  float Value() const { return value_; }
  // The value as a fraction 0..1 of the range (0 for an empty range).
  float NormalizedValue() const;
  // A maximum below the minimum (or a minimum above the maximum) moves the other end too.
  void SetMinimum(float minimum);
  void SetMaximum(float maximum);
  void SetRange(float minimum, float maximum);
  void SetValue(float value);
  void SetValueWithoutNotify(float value);

  // Interactable, SetInteractable, IsInteractableNow: control.h.

  Event<float> onValueChanged;
  Handle<RectLayout> fill;    // optional
  Handle<RectLayout> handle;  // optional

  void OnPointerDown(const PointerEvent& e) override;
  void OnDrag(const PointerEvent& e) override;

 protected:
  void OnCreate() override { ShowValue(); }

 private:
  void Set(float value, bool notify);
  void ShowValue();
  void MoveToPointer(Vector2 screenPoint);

  float minimum_ = 0;
  float maximum_ = 1;
  float value_ = 0;
};

}  // namespace vitrine::ui
