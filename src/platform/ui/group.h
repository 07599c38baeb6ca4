#pragma once
// A group: fades, stops hits on, or disables everything at and below its object. Screens and
// pages are shown and hidden this way rather than by deactivating their objects:
//
//   auto& group = page.AddComponent<ui::Group>();
//   group.alpha = 0; group.blocksPointer = false; group.interactable = false;   // hidden
//
// Groups combine with the groups on ancestor objects (only active and enabled groups count):
//   effective alpha      the product of every group's alpha
//   blocks the pointer   only when every group does; a group that does not lets hits pass
//                        through its graphics to whatever lies beneath
//   interactable         only when every group is; controls below a non-interactable group
//                        (buttons, sliders, scroll views, text fields) do not react
// Alpha does not affect hits: a fully transparent graphic that blocks still catches them.
#include "platform/scene/component.h"

namespace vitrine {
class SceneObject;
}

namespace vitrine::ui {

class Group : public Component {
  VITRINE_COMPONENT(Group)
 public:
  Group() { AddKind(kKindGroup); }
  float alpha = 1;
  bool blocksPointer = true;
  bool interactable = true;
};

struct GroupState {
  float alpha = 1;
  bool blocksPointer = true;
  bool interactable = true;
};

// The combined state of the groups on the object and all its ancestors.
GroupState EffectiveGroup(const SceneObject& object);
// The enabled groups on this one object combined into `state` (the draw list builds the
// effective state this way on its walk down the tree).
void CombineGroupsOf(const SceneObject& object, GroupState& state);

}  // namespace vitrine::ui
