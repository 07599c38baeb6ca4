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
  if (!Enabled()) KeepState();  // created switched off: nothing else shows its state
}

void Button::OnEnable() { ShowState(); }

void Button::OnDisable() {
  pressed_ = false;
  KeepState();
}

Color Button::StateTint() const {
  if (!FlagAndGroupsAllow()) return disabledColor;
  return pressed_ ? pressedColor : normalColor;
}

// While the button runs its graphic reads the state from it; the stored tint is only what the
// graphic keeps once the button stops, so it is worked out then.
void Button::ShowState() {
  Graphic* g = targetGraphic.Get();
  if (!g) return;
  g->SetTintSource(GetHandle<Button>());
  if (!IsActiveAndEnabled()) g->SetTint(StateTint());
}

void Button::KeepState() {
  Graphic* g = targetGraphic.Get();
  if (!g) return;
  g->SetTintSource(GetHandle<Button>());
  g->SetTint(StateTint());
}

}  // namespace vitrine::ui
