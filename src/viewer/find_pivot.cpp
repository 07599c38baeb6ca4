/*
 * On a Space press, averages the world bounds centres of the targets and hangs the first target
 * under a new object placed at that mean.
 */
#include "viewer/find_pivot.h"

#include <string>

#include "platform/log/log.h"
#include "platform/scene/engine.h"
#include "platform/scene/render_components.h"
#include "platform/scene/scene.h"

namespace vitrine::viewer {

void FindPivot::OnUpdate() {
  Engine* engine = GetEngine();
  if (!engine || !engine->GetInput().WasKeyPressed(Key::Space)) return;

  const std::string who = "FindPivot on '" + Object().Path() + "'";
  if (targets_.empty()) {
    log::Error(who + ": no targets are set; nothing to pivot");
    return;
  }
  // Check every target before touching the scene, so a bad entry changes nothing.
  Vector3 sum;
  for (std::size_t i = 0; i < targets_.size(); ++i) {
    Transform* t = targets_[i].Get();
    if (!t) {
      log::Error(who + ": target " + std::to_string(i) + " is missing or destroyed");
      return;
    }
    const MeshRenderer* renderer = t->Object().GetComponent<MeshRenderer>();
    if (!renderer) {
      log::Error(who + ": target " + std::to_string(i) + " '" + t->Object().Path() +
                 "' has no MeshRenderer");
      return;
    }
    sum += renderer->WorldBounds().center;
  }
  // The list is known to be non-empty here, so the division is sound. Centres at x = 0 and x = 4
  // put the pivot at x = 2.
  Vector3 mean = sum / float(targets_.size());

  // The loop above has already resolved this handle, so the dereference needs no second check.
  Transform& first = *targets_.front().Get();
  SceneObject& pivot = GetScene()->CreateObject(first.Object().Name());
  pivot.GetTransform().SetPosition(mean);
  first.SetParent(&pivot.GetTransform(), /*keepWorldPose=*/true);
}

}  // namespace vitrine::viewer
