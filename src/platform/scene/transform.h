#pragma once
// The pose of a scene object: local position, rotation and scale relative to its parent, and
// the world pose derived from them. Every scene object has exactly one (SceneObject owns it).
//
//   Transform& t = object.GetTransform();
//   t.SetPosition({0, 1.8f, -3});
//   t.LookAt(target.Position());               // world up
//   t.RotateAround(target.Position(), Vector3::Up(), 15);
//
// Setters refuse non-finite values (NaN, infinity) with an error naming the object, so a
// bad computation never spreads through the scene.
#include "platform/math/math.h"
#include "platform/scene/handle.h"

namespace vitrine {

class SceneObject;

class Transform {
 public:
  SceneObject& Object() const { return *object_; }
  Handle<Transform> GetHandle() const;

  Transform* Parent() const;
  int ChildCount() const;
  Transform& Child(int index) const;
  // Makes `parent` (nullptr: the scene root) the new parent, as the last child. With
  // keepWorldPose the world position, rotation and scale stay; otherwise the local values do.
  void SetParent(Transform* parent, bool keepWorldPose = true);
  int SiblingIndex() const;
  void SetSiblingIndex(int index);
  bool IsChildOf(const Transform& ancestor) const;  // true for itself too

  Vector3 LocalPosition() const { return localPosition_; }
  Quaternion LocalRotation() const { return localRotation_; }
  Vector3 LocalScale() const { return localScale_; }
  Vector3 LocalEulerAngles() const { return localRotation_.EulerAngles(); }
  void SetLocalPosition(Vector3 p);
  void SetLocalRotation(Quaternion q);
  void SetLocalScale(Vector3 s);
  void SetLocalEulerAngles(Vector3 e) { SetLocalRotation(Quaternion::Euler(e)); }

  Vector3 Position() const;
  Quaternion Rotation() const;
  Vector3 EulerAngles() const { return Rotation().EulerAngles(); }  // each in [0, 360)
  Vector3 LossyScale() const;  // product of the scales up the chain (exact without skew)
  void SetPosition(Vector3 p);
  void SetRotation(Quaternion q);
  void SetEulerAngles(Vector3 e) { SetRotation(Quaternion::Euler(e)); }
  void SetPositionAndRotation(Vector3 p, Quaternion q) { SetPosition(p); SetRotation(q); }

  Vector3 Forward() const { return Rotation() * Vector3::Forward(); }
  Vector3 Right() const { return Rotation() * Vector3::Right(); }
  Vector3 Up() const { return Rotation() * Vector3::Up(); }

  // Turns so that forward points at the world point, with up as close to worldUp as it can be.
  void LookAt(Vector3 worldPoint, Vector3 worldUp = Vector3::Up());
  void LookAt(const Transform& target, Vector3 worldUp = Vector3::Up()) {
    LookAt(target.Position(), worldUp);
  }
  // Rotates position and orientation by `degrees` about the world axis through `point`.
  void RotateAround(Vector3 point, Vector3 axis, float degrees);

  Vector3 TransformPoint(Vector3 local) const;         // local space to world space
  Vector3 InverseTransformPoint(Vector3 world) const;  // world space to local space
  Vector3 TransformDirection(Vector3 local) const { return Rotation() * local; }

  // Local space to world space as one matrix: the parent's, times this one's T * R * S (so a
  // scaled parent over a rotated child is carried exactly, skew included). The renderer draws
  // meshes with it.
  Matrix4x4 LocalToWorldMatrix() const;
  Matrix4x4 WorldToLocalMatrix() const { return LocalToWorldMatrix().Inverse(); }

 private:
  friend class SceneObject;
  friend class Scene;
  explicit Transform(SceneObject* object) : object_(object) {}
  bool Refuse(const char* what, bool finite) const;
  // Tells the object's components that the local rotation or scale changed.
  void TurnedOrScaled();

  SceneObject* object_;
  Vector3 localPosition_;
  Quaternion localRotation_;
  Vector3 localScale_{1, 1, 1};
};

}  // namespace vitrine
