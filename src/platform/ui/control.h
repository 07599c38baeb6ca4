#pragma once
// What the controls (button, slider, scroll view, text field) share: their own interactable
// flag, and the one test of whether the user can use a control at this moment.
//
//   class Dial : public ui::Control, public ui::DragHandler {
//     VITRINE_COMPONENT(Dial)
//    public:
//     void OnDrag(const ui::PointerEvent& e) override {
//       if (!IsInteractableNow()) return;   // switched off, inactive, or under a group that is not
//       ...
//     }
//   };
#include "platform/scene/component.h"

namespace vitrine::ui {

class Control : public Component {
 public:
  // Its own flag; using it also needs the conditions of IsInteractableNow.
  bool Interactable() const { return interactable_; }
  void SetInteractable(bool interactable);
  // Usable at this moment: its own flag, active in the hierarchy and enabled, and every group
  // at and above its object interactable (group.h).
  bool IsInteractableNow() const;

 protected:
  // Its own flag and its groups, whether or not it is active: what a control shows as its
  // disabled look.
  bool FlagAndGroupsAllow() const;
  // Called by every SetInteractable, after the flag is set.
  virtual void OnInteractableSet() {}

 private:
  bool interactable_ = true;
};

}  // namespace vitrine::ui
