#pragma once
// A button: raises onClick when the user clicks it (pointer down and up on it without a long
// drag) while it and every group above it are interactable.
//
//   auto& button = object.AddComponent<ui::Button>();
//   button.onClick.Subscribe(this, &DetailMenu::Close);
//   button.SetInteractable(false);   // clicks now do nothing
#include "platform/scene/component.h"
#include "platform/scene/event.h"

namespace vitrine::ui {

class Button : public Component {
  VITRINE_COMPONENT(Button)
 public:
  // Its own flag; a click also needs every group above it to be interactable.
  bool Interactable() const { return interactable_; }
  void SetInteractable(bool interactable) { interactable_ = interactable; }

  Event<> onClick;

 private:
  bool interactable_ = true;
};

}  // namespace vitrine::ui
