/*
 * Folds the enabled groups on an object into a running state, repeating this up the parents for
 * the effective one.
 */
#include "platform/ui/group.h"

#include "platform/scene/scene_object.h"

namespace vitrine::ui {

void CombineGroupsOf(const SceneObject& object, GroupState& state) {
  for (const auto& c : object.Components()) {
    // The kind check is what makes the unchecked cast below valid.
    if (!c->HasKind(Component::kKindGroup) || !c->Enabled()) continue;
    auto* g = static_cast<const Group*>(c.get());
    state.alpha *= g->alpha;
    state.blocksPointer = state.blocksPointer && g->blocksPointer;
    state.interactable = state.interactable && g->interactable;
  }
}

GroupState EffectiveGroup(const SceneObject& object) {
  GroupState state;
  // Starts from the neutral state, so no groups leaves alpha 1; 0.5 under 0.5 gives 0.25.
  for (const SceneObject* o = &object; o; o = o->Parent()) CombineGroupsOf(*o, state);
  return state;
}

}  // namespace vitrine::ui
