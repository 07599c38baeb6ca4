/*
 * Combines a control's own flag with its effective group and active state afresh on each query;
 * only setting the flag calls the hook.
 */
#include "platform/ui/control.h"

#include "platform/scene/scene_object.h"
#include "platform/ui/group.h"

namespace vitrine::ui {

void Control::SetInteractable(bool interactable) {
  interactable_ = interactable;
  OnInteractableSet();
}

bool Control::FlagAndGroupsAllow() const { return interactable_ && EffectiveGroup(Object()).interactable; }

bool Control::IsInteractableNow() const { return IsActiveAndEnabled() && FlagAndGroupsAllow(); }

}  // namespace vitrine::ui
