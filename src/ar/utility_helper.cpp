#include "ar/utility_helper.h"

#include "platform/scene/render_components.h"
#include "platform/ui/canvas.h"

namespace vitrine {

void UtilityHelper::EnableRendererColliderCanvas(SceneObject& gameObject, bool enable) {
  // Collected before any is switched, so a handler that reacts cannot change the sets.
  auto renderers = gameObject.GetComponentsInChildren<MeshRenderer>(true);
  auto colliders = gameObject.GetComponentsInChildren<BoxCollider>(true);
  auto canvases = gameObject.GetComponentsInChildren<ui::Canvas>(true);
  for (MeshRenderer* r : renderers) r->SetEnabled(enable);
  for (BoxCollider* c : colliders) c->SetEnabled(enable);
  for (ui::Canvas* c : canvases) c->SetEnabled(enable);
}

}  // namespace vitrine
