#pragma once
// A button: raises onClick when the user clicks it (pointer down and up on it, no drag begun
// in between) while it is interactable: its own flag, enabled, and every group above it
// interactable (group.h). A click on a button that is not does nothing and goes no further.
//
//   auto& button = object.AddComponent<ui::Button>();
//   button.onClick.Subscribe(this, &DetailMenu::Close);
//   button.SetInteractable(false);   // clicks now do nothing
//
// The button shows its state by tinting its target graphic (the graphic on its own object
// unless set): normalColor, pressedColor while pressed, disabledColor while not interactable.
// The tint is separate from the graphic's own colour, so code may recolour a label freely.
// The graphic asks the button for it when it is read (groups above can change at any time
// without telling the button), so nothing is worked out per frame for buttons nobody draws.
// A button that is switched off or inactive is never pressed: its graphic shows the normal
// or the disabled look.
#include "platform/scene/event.h"
#include "platform/ui/control.h"
#include "platform/ui/graphic.h"
#include "platform/ui/pointer.h"

namespace vitrine::ui {

class Button : public Control,
               public PointerDownHandler,
               public PointerUpHandler,
               public PointerClickHandler {
  VITRINE_COMPONENT(Button)
 public:
  // Interactable, SetInteractable, IsInteractableNow: control.h.
  bool IsPressed() const { return pressed_; }

  Event<> onClick;
  // Closes what it is on, as a phone's back key would: the back key clicks the topmost such
  // button that can be seen and pressed (pointer_dispatcher.h).
  bool isBackControl = false;

  Handle<Graphic> targetGraphic;
  Color normalColor = Color::White();
  Color pressedColor{0.75f, 0.75f, 0.75f, 1};
  Color disabledColor{0.6f, 0.6f, 0.6f, 1};
  // The tint for the state it is in now: disabled, pressed or normal.
  Color StateTint() const;

  void OnPointerDown(const PointerEvent& e) override;
  void OnPointerUp(const PointerEvent& e) override;
  void OnPointerClick(const PointerEvent& e) override;

 protected:
  void OnCreate() override;
  void OnDisable() override;
  void OnInteractableSet() override;

 private:
  void ShowState();

  bool pressed_ = false;
};

}  // namespace vitrine::ui
