#include "platform/ui/button.h"

#include "platform/scene/scene_object.h"

namespace vitrine::ui {

void Button::OnInteractableSet() {
  if (!Interactable()) pressed_ = false;
  ShowState();
}

void Button::OnPointerDown(const PointerEvent&) {
  pressed_ = IsInteractableNow();
  ShowState();
}

void Button::OnPointerUp(const PointerEvent&) {
  pressed_ = false;
  ShowState();
}

void Button::OnPointerClick(const PointerEvent&) {
  if (IsInteractableNow()) onClick.Raise();
}

void Button::OnCreate() {
  if (!targetGraphic.IsSet())
    if (auto* g = Object().GetComponent<Graphic>()) targetGraphic = g->GetHandle<Graphic>();
  ShowState();
}

void Button::OnEnable() { ShowState(); }

void Button::OnDisable() {
  pressed_ = false;
  ShowState();  // what the graphic keeps while the button is off
}

Color Button::StateTint() const {
  if (!FlagAndGroupsAllow()) return disabledColor;
  return pressed_ ? pressedColor : normalColor;
}

// The graphic reads the state from the button while it runs; the stored tint is what it keeps
// once the button stops.
void Button::ShowState() {
  Graphic* g = targetGraphic.Get();
  if (!g) return;
  g->SetTint(StateTint());
  g->SetTintSource(GetHandle<Button>());
}

}  // namespace vitrine::ui
