#pragma once
// The components a renderer reads: a camera, mesh renderers and box colliders. Their enabled
// flags are the switches the app turns (a disabled camera draws nothing; a disabled renderer
// is not drawn; a disabled collider is not hit).
//
//   auto& cam = cameraObject.AddComponent<Camera>();
//   cam.viewport = {0, 0.5f, 1, 0.5f};                 // the top half of the screen
//   cam.depth = 1;                                      // drawn after cameras of depth 0
//   for (Camera* c : CamerasInDrawOrder(scene)) {       // the one rule for which cameras draw
//     Matrix4x4 viewProjection = c->ProjectionMatrix() * c->ViewMatrix();
//     for (MeshRenderer* r : scene.FindAll<MeshRenderer>())
//       if (r->IsActiveAndEnabled() && c->Sees(r->WorldBounds())) Draw(*r, viewProjection);
//   }
//
// The screen a camera draws on is the engine's (Engine::ScreenSize).
#include <memory>
#include <vector>

#include "platform/scene/component.h"
#include "platform/scene/graphics.h"

namespace vitrine {

// What a camera clears before it draws.
enum class CameraClear { ColorAndDepth, DepthOnly, Nothing };

class Camera : public Component {
  VITRINE_COMPONENT(Camera)
 public:
  Camera() { AddKind(kKindCamera); }
  float fieldOfView = 60;  // vertical, degrees
  float nearClip = 0.3f;
  float farClip = 1000;
  Color background{0.12f, 0.12f, 0.14f, 1};
  // When opaque: the clear is a gradient from `background` at the top of the viewport down to
  // this colour at the bottom.
  Color backgroundBelow{0, 0, 0, 0};
  // Objects it sees lie in a soft shadow on the ground under them, at their lowest point (an
  // object: mesh renderers whose boxes overlap seen from above; renderers that do not cast
  // one are left out).
  bool groundShadows = false;
  // The light it sees is scaled by this before the tone curve (2: one stop brighter).
  float exposure = 1;
  CameraClear clear = CameraClear::ColorAndDepth;
  // The part of the screen it draws into, as fractions of the screen (x, y of the lower-left
  // corner, y up); clamped to the screen when read through PixelRect.
  Rect viewport{0, 0, 1, 1};
  // Cameras draw in ascending depth (equal depths in scene tree order); a later one draws over.
  float depth = 0;
  // Drawn only where a user-interface camera view (ui/camera_view.h) shows it, in the view's
  // place among the UI, instead of over the screen: a 3D view inside a page.
  bool shownInView = false;

  // The viewport in pixels of a screen of this size (clamped to the screen, never negative).
  Rect PixelRect(Vector2 screen) const;
  Rect PixelRect() const { return PixelRect(ScreenSize()); }
  // Width over height of PixelRect; 1 when it is empty.
  float Aspect(Vector2 screen) const;
  float Aspect() const { return Aspect(ScreenSize()); }
  // World space to camera space (the camera at the origin looking along +z, y up); its scale
  // is ignored.
  Matrix4x4 ViewMatrix() const;
  // Camera space to clip space with this field of view and these clip planes.
  Matrix4x4 ProjectionMatrix(float aspect) const;
  Matrix4x4 ProjectionMatrix() const { return ProjectionMatrix(Aspect()); }
  // Whether any part of the box lies inside the view volume (a conservative test: a box near
  // a corner of the volume may count as seen).
  bool Sees(const Bounds& worldBounds) const;
  bool Sees(const Bounds& worldBounds, float aspect) const;

 private:
  Vector2 ScreenSize() const;
};

// The cameras that draw this frame, in the order they draw: active and enabled, with a
// non-empty viewport and sane clip planes (0 < near < far, 0 < field of view < 180), in
// ascending depth, equal depths in scene tree order.
std::vector<Camera*> CamerasInDrawOrder(const Scene& scene);
// The same rule over cameras already found in scene tree order (a walk that finds them with
// other things).
std::vector<Camera*> CamerasInDrawOrder(std::vector<Camera*> found);

class MeshRenderer : public Component {
  VITRINE_COMPONENT(MeshRenderer)
 public:
  MeshRenderer() { AddKind(kKindMeshRenderer); }
  std::shared_ptr<const Mesh> mesh;
  std::vector<std::shared_ptr<const Material>> materials;  // one per sub-mesh
  // Whether it makes a ground shadow under it for cameras that draw them (scenery does not).
  bool castsGroundShadow = true;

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
