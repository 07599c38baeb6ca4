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

void Button::OnDisable() { pressed_ = false; }

Color Button::StateTint() const {
  if (!FlagAndGroupsAllow()) return disabledColor;
  return pressed_ ? pressedColor : normalColor;
}

// The graphic reads the state from the button whenever its tint is read; this only tells it
// which button to ask (the target may have been set or changed since).
void Button::ShowState() {
  if (Graphic* g = targetGraphic.Get()) g->SetTintSource(GetHandle<Button>());
}

}  // namespace vitrine::ui
