#include "platform/scene/render_components.h"

#include "platform/scene/scene_object.h"

namespace vitrine {

Bounds MeshRenderer::WorldBounds() const {
  const Transform& t = GetTransform();
  if (!mesh) return {t.Position(), {}};
  Vector3 mn = mesh->bounds.Min(), mx = mesh->bounds.Max();
  Bounds out{t.TransformPoint(mn), {}};
  for (int i = 1; i < 8; ++i) {
    Vector3 corner{(i & 1) ? mx.x : mn.x, (i & 2) ? mx.y : mn.y, (i & 4) ? mx.z : mn.z};
    out.Encapsulate(t.TransformPoint(corner));
  }
  return out;
}

}  // namespace vitrine
