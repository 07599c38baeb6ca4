#pragma once
// A scene object: a name, an active flag, a transform, ordered components and children.
// Ownership: the scene owns its root objects; an object owns its components and children.
// Objects outside any scene (templates) own their trees the same way but never receive
// lifecycle calls.
//
//   SceneObject& panel = scene.CreateObject("Panel", &canvas.GetTransform());
//   auto& group = panel.AddComponent<ui::Group>();
//   Button* b = panel.GetComponentInChildren<Button>();
//   scene.Destroy(panel);                       // at the end of the frame
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/scene/component.h"
#include "platform/scene/handle.h"
#include "platform/scene/transform.h"

namespace vitrine {

class Scene;
class SceneObject;

namespace detail {
// The children a copy makes on demand: the original they are copied from (left unchanged
// while they wait) and the anchors of the whole original paired with the copy's.
struct LaterChildren {
  std::shared_ptr<const SceneObject> source;
  CloneRemap remap;
};
}  // namespace detail

class SceneObject {
 public:
  explicit SceneObject(std::string name = "Object");
  ~SceneObject();
  SceneObject(const SceneObject&) = delete;
  SceneObject& operator=(const SceneObject&) = delete;

  const std::string& Name() const { return name_; }
  void SetName(std::string name) { name_ = std::move(name); }
  // The path of names from the root, joined by '/'.
  std::string Path() const;

  bool ActiveSelf() const { return active_; }
  bool ActiveInHierarchy() const;
  // Activating runs creation (first time) and OnEnable below it at once, in a live scene;
  // deactivating runs OnDisable.
  void SetActive(bool active);

  Transform& GetTransform() { return transform_; }
  const Transform& GetTransform() const { return transform_; }
  SceneObject* Parent() const { return parent_; }
  const std::vector<std::unique_ptr<SceneObject>>& Children() const {
    MakeChildren();
    return children_;
  }
  // Whether the children of this copy are made on demand and not made yet
  // (Scene::InstantiateChildrenOnDemand). Every way of reaching them makes them first:
  // Children, Find, Walk, the component searches below it that could find something in them,
  // a handle to one of them, adding a child.
  bool ChildrenWaiting() const { return later_ != nullptr; }
  void MakeChildren() const {
    if (later_) MakeLaterChildren();
  }
  // A new empty child, last in order; works in a scene (as Scene::CreateObject with this
  // object as parent) and in a detached template tree alike.
  SceneObject& CreateChild(std::string name);
  // The descendant at a relative path of names ("Header/Title"), or nullptr.
  SceneObject* Find(std::string_view relativePath) const;

  Scene* GetScene() const { return scene_; }
  bool IsTemplate() const { return scene_ == nullptr; }
  bool IsDestroyRequested() const { return destroyRequested_; }
  Handle<SceneObject> GetHandle() const { return Handle<SceneObject>(ObjectAnchor()); }
  // Made when a handle is first asked for (most objects are never referred to).
  const std::shared_ptr<detail::Anchor>& ObjectAnchor() const;

  // Adds a component; in a live scene on an active object it is created (and enabled) at once.
  template <class T, class... A>
  T& AddComponent(A&&... args) {
    static_assert(std::is_base_of_v<Component, T>);
    auto c = std::make_unique<T>(std::forward<A>(args)...);
    T& ref = *c;
    Attach(std::move(c));
    return ref;
  }
  Component& AddComponent(std::unique_ptr<Component> c) { return Attach(std::move(c)); }

  const std::vector<std::unique_ptr<Component>>& Components() const { return components_; }

  // The first component of type T (a base class or interface included), enabled or not.
  template <class T>
  T* GetComponent() const {
    for (auto& c : components_)
      if (auto* t = dynamic_cast<T*>(c.get())) return t;
    return nullptr;
  }
  template <class T>
  std::vector<T*> GetComponents() const {
    std::vector<T*> out;
    for (auto& c : components_)
      if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
    return out;
  }
  // Depth first, this object first, children in order. Without includeInactive, objects that
  // are not active in the hierarchy are skipped with their subtrees.
  template <class T>
  T* GetComponentInChildren(bool includeInactive = false) const {
    T* found = nullptr;
    WalkFinding<T>(includeInactive, [&](const SceneObject& o) {
      found = o.GetComponent<T>();
      return found == nullptr;
    });
    return found;
  }
  template <class T>
  std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const {
    std::vector<T*> out;
    WalkFinding<T>(includeInactive, [&](const SceneObject& o) {
      for (auto& c : o.components_)
        if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
      return true;
    });
    return out;
  }
  template <class T>
  T* GetComponentInParent() const {
    for (const SceneObject* o = this; o; o = o->parent_)
      if (auto* t = o->GetComponent<T>()) return t;
    return nullptr;
  }

  // Visits this object and its descendants depth first until `visit` returns false.
  template <class F>
  bool Walk(bool includeInactive, F&& visit) const {
    if (!includeInactive && !ActiveInHierarchy()) return true;
    auto always = [](const SceneObject&) { return true; };
    return WalkBelow(includeInactive, visit, always);
  }
  // As Walk, but children that wait are made only where they could hold a T.
  template <class T, class F>
  bool WalkFinding(bool includeInactive, F&& visit) const {
    if (!includeInactive && !ActiveInHierarchy()) return true;
    const SceneObject* lastSource = nullptr;  // copies of one original share the answer
    bool lastAnswer = false;
    auto mayHold = [&](const SceneObject& waiting) {
      const SceneObject* source = waiting.later_->source.get();
      if (source != lastSource) {
        lastSource = source;
        lastAnswer = !source->WalkShapeBelowChildren(includeInactive, [](const SceneObject& o) {
          return o.GetComponent<T>() == nullptr;
        });
      }
      return lastAnswer;
    };
    return WalkBelow(includeInactive, visit, mayHold);
  }
  // As Walk, without making children that wait: the original's objects they are to be copied
  // from stand in for them (the same names, activity, and components by type and settings).
  // For questions about the tree's make-up that must not make it.
  template <class F>
  bool WalkShape(bool includeInactive, F&& visit) const {
    if (!includeInactive && !ActiveInHierarchy()) return true;
    return WalkShapeBelow(includeInactive, visit);
  }

 private:
  friend class Scene;
  friend class Transform;
  friend class Component;

  SceneObject(std::string name, std::shared_ptr<detail::Anchor> anchor);
  // Marks the object and its anchors (those made) dead: handles read absent from now on.
  void Kill() const;
  // `make(object)` says whether children that wait are made and walked (or left out).
  template <class F, class M>
  bool WalkBelow(bool includeInactive, F& visit, M& make) const {
    if (!visit(*this)) return false;
    if (later_) {
      if (!make(*this)) return true;
      MakeLaterChildren();
    }
    for (auto& child : children_)
      if ((includeInactive || child->active_) && !child->WalkBelow(includeInactive, visit, make)) return false;
    return true;
  }
  // What exists now, nothing made: the scene's own passes (lifecycle, frame lists, anchors).
  template <class F>
  bool WalkMade(bool includeInactive, F&& visit) const {
    if (!includeInactive && !ActiveInHierarchy()) return true;
    auto never = [](const SceneObject&) { return false; };
    return WalkBelow(includeInactive, visit, never);
  }
  template <class F>
  bool WalkShapeBelow(bool includeInactive, F& visit) const {
    if (!visit(*this)) return false;
    return WalkShapeBelowChildren(includeInactive, visit);
  }
  template <class F>
  bool WalkShapeBelowChildren(bool includeInactive, F&& visit) const {
    for (auto& child : later_ ? later_->source->children_ : children_)
      if ((includeInactive || child->active_) && !child->WalkShapeBelow(includeInactive, visit)) return false;
    return true;
  }
  void MakeLaterChildren() const;  // scene.cpp
  Component& Attach(std::unique_ptr<Component> c);
  void AdoptChild(std::unique_ptr<SceneObject> child, int index = -1);
  std::unique_ptr<SceneObject> ReleaseChild(SceneObject* child);
  void SetSceneRecursive(Scene* scene);

  std::string name_;
  bool active_ = true;
  bool destroyRequested_ = false;
  mutable bool dead_ = false;  // destroyed: handles read absent, and one asked for later too
  Scene* scene_ = nullptr;
  SceneObject* parent_ = nullptr;
  Transform transform_{this};
  std::vector<std::unique_ptr<Component>> components_;
  std::vector<std::unique_ptr<SceneObject>> children_;
  mutable std::shared_ptr<detail::Anchor> anchor_;  // null until ObjectAnchor()
  mutable std::unique_ptr<detail::LaterChildren> later_;  // children not made yet
};

inline Transform& Component::GetTransform() const { return object_->GetTransform(); }

namespace detail {
template <class T>
T* Resolve(const Anchor& anchor) {
  if constexpr (std::is_same_v<T, SceneObject>) {
    return anchor.object;
  } else if constexpr (std::is_same_v<T, Transform>) {
    return anchor.object ? &anchor.object->GetTransform() : nullptr;
  } else if constexpr (std::is_base_of_v<Component, T>) {
    return static_cast<T*>(anchor.component);
  } else {
    return dynamic_cast<T*>(anchor.component);  // an interface a component implements
  }
}
}  // namespace detail

}  // namespace vitrine
