#include "platform/ui/group.h"

#include "platform/scene/scene_object.h"

namespace vitrine::ui {

GroupState EffectiveGroup(const SceneObject& object) {
  GroupState state;
  for (const SceneObject* o = &object; o; o = o->Parent()) {
    for (const auto& c : o->Components()) {
      auto* g = dynamic_cast<const Group*>(c.get());
      if (!g || !g->Enabled()) continue;
      state.alpha *= g->alpha;
      state.blocksPointer = state.blocksPointer && g->blocksPointer;
      state.interactable = state.interactable && g->interactable;
    }
  }
  return state;
}

}  // namespace vitrine::ui
