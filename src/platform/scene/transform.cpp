/*
 * Stores each object's pose relative to its parent and derives world values by walking up the
 * parents on each request. World setters convert back into the parent's space, so a parent must be
 * in place before they are used. Setters reject non-finite input and keep the old value. Changes
 * of rotation or scale are reported to the object's components, changes of position are not.
 * Reordering and reparenting move the owning pointer between child lists or the scene's roots.
 */
#include "platform/scene/transform.h"

#include <algorithm>
#include <cassert>

#include "platform/log/log.h"
#include "platform/scene/scene.h"
#include "platform/scene/scene_object.h"

namespace vitrine {

Handle<Transform> Transform::GetHandle() const { return Handle<Transform>(object_->ObjectAnchor()); }

Transform* Transform::Parent() const {
  return object_->parent_ ? &object_->parent_->transform_ : nullptr;
}

int Transform::ChildCount() const { return int(object_->Children().size()); }

Transform& Transform::Child(int index) const {
  // The assert vanishes in builds with NDEBUG, so callers must keep the index in range themselves.
  // ChildCount also makes children that wait.
  assert(index >= 0 && index < ChildCount() && "Transform::Child: index out of range");
  return object_->Children()[std::size_t(index)]->transform_;
}

// A transform counts as a child of itself, which SetParent relies on to refuse an object as its
// own parent.
bool Transform::IsChildOf(const Transform& ancestor) const {
  for (const Transform* t = this; t; t = t->Parent())
    if (t == &ancestor) return true;
  return false;
}

// The root of a detached tree has no sibling list and reports 0, the same as a first child.
int Transform::SiblingIndex() const {
  const std::vector<std::unique_ptr<SceneObject>>* list =
      object_->parent_ ? &object_->parent_->children_ : object_->scene_ ? &object_->scene_->roots_ : nullptr;
  if (!list) return 0;
  for (std::size_t i = 0; i < list->size(); ++i)
    if ((*list)[i].get() == object_) return int(i);
  return 0;
}

void Transform::SetSiblingIndex(int index) {
  std::vector<std::unique_ptr<SceneObject>>* list =
      object_->parent_ ? &object_->parent_->children_ : object_->scene_ ? &object_->scene_->roots_ : nullptr;
  if (!list || list->empty()) return;
  auto it = std::find_if(list->begin(), list->end(), [&](auto& o) { return o.get() == object_; });
  if (it == list->end()) return;
  auto owned = std::move(*it);
  list->erase(it);
  // The clamp comes after the removal, so `index` is the final place. With A, B, C, moving A to 5
  // leaves B, C, clamps to 2 and gives B, C, A; moving it to 1 gives B, A, C.
  index = std::clamp(index, 0, int(list->size()));
  list->insert(list->begin() + index, std::move(owned));
  // The order is part of the tree's shape: frame lists and stacked lists follow it.
  if (object_->scene_) ++object_->scene_->structureVersion_;
}

// All refusals come before anything is detached, so a refused call leaves the tree as it was.
// Without keepWorldPose the local values stay and the world pose follows the new parent.
void Transform::SetParent(Transform* parent, bool keepWorldPose) {
  SceneObject* newParent = parent ? parent->object_ : nullptr;
  if (newParent == object_->parent_) return;
  if (parent && parent->IsChildOf(*this)) {
    log::Error("Transform::SetParent: '" + object_->Path() + "' cannot become a child of its own descendant '" +
               parent->object_->Path() + "'");
    return;
  }
  Scene* scene = object_->scene_;
  if (!newParent && !scene) {
    log::Error("Transform::SetParent: '" + object_->Path() + "' is outside any scene and cannot become a root");
    return;
  }
  if (!object_->parent_ && !scene) {
    // A detached root is owned by whoever made it (a template's holder): it cannot be moved.
    log::Error("Transform::SetParent: '" + object_->Path() +
               "' is the root of a detached tree; build template children with SceneObject::CreateChild");
    return;
  }
  // Read before the release, which clears the parent link these values are computed through.
  Vector3 worldPos = Position();
  Quaternion worldRot = Rotation();
  Vector3 worldScale = LossyScale();

  std::unique_ptr<SceneObject> owned =
      object_->parent_ ? object_->parent_->ReleaseChild(object_) : scene->ReleaseRoot(object_);
  SceneObject* self = owned.get();
  if (newParent) {
    newParent->AdoptChild(std::move(owned));
  } else {
    scene->AdoptRoot(std::move(owned));
  }
  // Runs after adoption because the setters convert through the new parent. A world scale of 2
  // under a parent scaled 4 becomes a local 0.5; on an axis where the parent's scale is 0, the
  // world scale itself is kept.
  if (keepWorldPose) {
    SetPosition(worldPos);
    SetRotation(worldRot);
    Vector3 ps = parent ? parent->LossyScale() : Vector3::One();
    auto div = [](float a, float b) { return b == 0 ? a : a / b; };
    Vector3 scale{div(worldScale.x, ps.x), div(worldScale.y, ps.y), div(worldScale.z, ps.z)};
    if (scale != localScale_) {
      localScale_ = scale;
      TurnedOrScaled();
    }
  }
  // Moving under an inactive parent (or out from under one) changes activity.
  if (self->scene_ && self->scene_->IsLive()) self->scene_->RefreshActivation(*self);
}

// Returns true when the value must be dropped. One stored NaN would otherwise spread into the
// world pose of every descendant.
bool Transform::Refuse(const char* what, bool finite) const {
  if (finite) return false;
  log::Error(std::string("Transform::") + what + ": refused a non-finite value for '" + object_->Path() + "'");
  return true;
}

void Transform::SetLocalPosition(Vector3 p) {
  if (!Refuse("SetLocalPosition", p.IsFinite())) localPosition_ = p;
}
void Transform::SetLocalRotation(Quaternion q) {
  if (Refuse("SetLocalRotation", q.IsFinite())) return;
  Quaternion turned = q.Normalized();
  // Compared after normalizing, since the stored rotation is normalized; setting the same rotation
  // again notifies nobody.
  if (turned == localRotation_) return;
  localRotation_ = turned;
  TurnedOrScaled();
}
void Transform::SetLocalScale(Vector3 s) {
  if (Refuse("SetLocalScale", s.IsFinite()) || s == localScale_) return;
  localScale_ = s;
  TurnedOrScaled();
}

// Called after the new value is stored, so components read the current pose. Only this object's
// components are told, not those of descendants. The loop runs over the live list, so the callback
// must not add or remove components here.
void Transform::TurnedOrScaled() {
  for (auto& c : object_->Components()) c->OnTurnedOrScaled();
}

// Each level scales, then rotates, then translates, from this object outward. With scale 2,
// position (5, 0, 0) and no rotation, (1, 0, 0) becomes (7, 0, 0).
Vector3 Transform::TransformPoint(Vector3 local) const {
  Vector3 p = local;
  for (const Transform* t = this; t; t = t->Parent())
    p = t->localPosition_ + t->localRotation_ * Vector3::Scale(t->localScale_, p);
  return p;
}

Matrix4x4 Transform::LocalToWorldMatrix() const {
  Matrix4x4 m = Matrix4x4::TRS(localPosition_, localRotation_, localScale_);
  for (const Transform* t = Parent(); t; t = t->Parent())
    m = Matrix4x4::TRS(t->localPosition_, t->localRotation_, t->localScale_) * m;
  return m;
}

// Undoes TransformPoint from the outermost ancestor inward, with the steps reversed: (7, 0, 0)
// loses the position 5, then is divided by 2, giving 1. An axis scaled to 0 cannot be inverted and
// yields 0.
Vector3 Transform::InverseTransformPoint(Vector3 world) const {
  Vector3 p = Parent() ? Parent()->InverseTransformPoint(world) : world;
  p = localRotation_.Inverse() * (p - localPosition_);
  auto div = [](float a, float b) { return b == 0 ? 0 : a / b; };
  return {div(p.x, localScale_.x), div(p.y, localScale_.y), div(p.z, localScale_.z)};
}

Vector3 Transform::Position() const {
  const Transform* parent = Parent();
  // An object's own rotation and scale do not move its origin, so only the ancestors are applied.
  return parent ? parent->TransformPoint(localPosition_) : localPosition_;
}

Quaternion Transform::Rotation() const {
  Quaternion q = localRotation_;
  for (const Transform* t = Parent(); t; t = t->Parent()) q = t->localRotation_ * q;
  return q;
}

// A per-axis product that ignores rotation, so under rotated parents with uneven scale it only
// approximates what the matrix does.
Vector3 Transform::LossyScale() const {
  Vector3 s = localScale_;
  for (const Transform* t = Parent(); t; t = t->Parent()) s = Vector3::Scale(t->localScale_, s);
  return s;
}

void Transform::SetPosition(Vector3 p) {
  if (Refuse("SetPosition", p.IsFinite())) return;
  const Transform* parent = Parent();
  localPosition_ = parent ? parent->InverseTransformPoint(p) : p;
}

void Transform::SetRotation(Quaternion q) {
  if (Refuse("SetRotation", q.IsFinite())) return;
  const Transform* parent = Parent();
  // World rotation is parent times local, so the parent's inverse goes on the left.
  Quaternion turned = (parent ? parent->Rotation().Inverse() * q : q).Normalized();
  if (turned == localRotation_) return;
  localRotation_ = turned;
  TurnedOrScaled();
}

void Transform::LookAt(Vector3 worldPoint, Vector3 worldUp) {
  Vector3 dir = worldPoint - Position();
  // The limit is on the squared length, so it means a distance of about 0.000001.
  if (dir.SquaredLength() < 1e-12f) return;  // already there: no direction to face
  SetRotation(Quaternion::LookRotation(dir, worldUp));
}

// The axis is in world space, as q multiplies the world rotation from the left. A half turn about
// the y axis through the origin takes (1, 0, 0) to (-1, 0, 0) and turns the object by the same
// half turn.
void Transform::RotateAround(Vector3 point, Vector3 axis, float degrees) {
  Quaternion q = Quaternion::AngleAxis(degrees, axis);
  Vector3 pos = Position();
  SetPosition(point + q * (pos - point));
  SetRotation(q * Rotation());
}

}  // namespace vitrine
