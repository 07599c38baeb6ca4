/*
 * Adds a turn about local z on each update, scaled by frame time: 0.02 seconds gives -5 degrees.
 */
#include "catalogue/loading_circle.h"

#include "platform/math/math.h"
#include "platform/scene/scene_object.h"
#include "platform/scene/transform.h"

namespace vitrine {

void LoadingCircle::OnUpdate() {
  Transform& t = GetTransform();
  t.SetLocalRotation(t.LocalRotation() * Quaternion::AngleAxis(kDegreesPerSecond * DeltaTime(), {0, 0, 1}));
}

}  // namespace vitrine
