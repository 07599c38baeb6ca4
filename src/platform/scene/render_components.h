#pragma once
// The components a renderer reads: a camera, mesh renderers and box colliders. Their enabled
// flags are the switches the app turns (a disabled camera draws nothing; a disabled renderer
// is not drawn; a disabled collider is not hit).
#include <memory>
#include <vector>

#include "platform/scene/component.h"
#include "platform/scene/graphics.h"

namespace vitrine {

class Camera : public Component {
  VITRINE_COMPONENT(Camera)
 public:
  float fieldOfView = 60;  // vertical, degrees
  float nearClip = 0.3f;
  float farClip = 1000;
  Color background{0.12f, 0.12f, 0.14f, 1};
};

class MeshRenderer : public Component {
  VITRINE_COMPONENT(MeshRenderer)
 public:
  std::shared_ptr<const Mesh> mesh;
  std::vector<std::shared_ptr<const Material>> materials;  // one per sub-mesh

  // The mesh's bounds carried into world space (the box around the transformed corners);
  // at the object's position with no size when there is no mesh.
  Bounds WorldBounds() const;
};

class BoxCollider : public Component {
  VITRINE_COMPONENT(BoxCollider)
 public:
  Vector3 center;              // in the object's own space
  Vector3 size{1, 1, 1};
};

}  // namespace vitrine
