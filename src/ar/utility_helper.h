#pragma once
// Switches what makes an object seen and hit: every renderer, collider and canvas on it and
// below it, inactive descendants included. Active flags are left as they are.
//
//   UtilityHelper::EnableRendererColliderCanvas(clone, false);   // hidden, still in place
#include "platform/scene/scene_object.h"

namespace vitrine {

class UtilityHelper {
 public:
  UtilityHelper() = delete;
  // Renderers first, then colliders, then canvases.
  static void EnableRendererColliderCanvas(SceneObject& gameObject, bool enable);
};

}  // namespace vitrine
