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

// Groups can change without telling the button, so the state is shown again every frame.
void Button::OnLateUpdate() { ShowState(); }

void Button::OnDisable() { pressed_ = false; }

void Button::ShowState() {
  Graphic* g = targetGraphic.Get();
  if (!g) return;
  Color tint = normalColor;
  if (!FlagAndGroupsAllow())
    tint = disabledColor;
  else if (pressed_)
    tint = pressedColor;
  g->SetTint(tint);
}

}  // namespace vitrine::ui
