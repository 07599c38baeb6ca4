#pragma once
// Handles: references to scene objects, transforms and components that never dangle.
//
//   Handle<Button> button = object.AddComponent<Button>().GetHandle<Button>();
//   ...
//   if (Button* b = button.Get()) b->SetInteractable(false);   // absent once destroyed
//
// Every object and component owns an anchor, shared with the handles made from it. Destroying
// the target marks the anchor dead, so a handle reads as absent from then on. Copying a handle
// while a tree is being cloned re-targets it to the clone when its target lies inside the
// copied tree: that is how references inside a template point at the copy's own parts.
#include <cassert>
#include <cstddef>
#include <memory>
#include <type_traits>
#include <algorithm>
#include <utility>
#include <vector>

namespace vitrine {

class SceneObject;
class Transform;
class Component;

namespace detail {

struct Anchor {
  SceneObject* object = nullptr;   // the object, or the object that carries the component
  Component* component = nullptr;  // set only for a component's anchor
  bool alive = true;
  // The target is one of the children a copy makes on demand, not made yet: `object` is the
  // copy that will make it, and reading the handle makes them first.
  bool waiting = false;
};

// Makes the children that a waiting anchor's target is among (scene_object.cpp).
void MakeWaiting(const Anchor& anchor);

// Active only while a tree is being cloned (main thread only): the anchors of the original
// tree, sorted, each with the anchor of its copy.
struct CloneRemap {
  std::vector<std::pair<const Anchor*, std::shared_ptr<Anchor>>> map;
  const std::shared_ptr<Anchor>* Find(const Anchor* a) const {
    auto it = std::lower_bound(map.begin(), map.end(), a,
                               [](const auto& e, const Anchor* k) { return e.first < k; });
    return it != map.end() && it->first == a ? &it->second : nullptr;
  }
  static CloneRemap* current;
};

inline std::shared_ptr<Anchor> Remapped(const std::shared_ptr<Anchor>& a) {
  if (CloneRemap::current && a) {
    if (auto* mapped = CloneRemap::current->Find(a.get())) return *mapped;
  }
  return a;
}

template <class T>
T* Resolve(const Anchor& anchor);  // defined in scene_object.h

}  // namespace detail

template <class T>
class Handle {
 public:
  Handle() = default;
  Handle(std::nullptr_t) {}
  explicit Handle(std::shared_ptr<detail::Anchor> anchor) : anchor_(std::move(anchor)) {}
  Handle(const Handle& o) : anchor_(detail::Remapped(o.anchor_)) {}
  Handle(Handle&& o) noexcept = default;
  Handle& operator=(const Handle& o) {
    anchor_ = detail::Remapped(o.anchor_);
    return *this;
  }
  Handle& operator=(Handle&& o) noexcept = default;

  // A handle to a derived component converts to a handle to its base.
  template <class U>
    requires(std::is_convertible_v<U*, T*> && !std::is_same_v<U, T>)
  Handle(const Handle<U>& o) : anchor_(detail::Remapped(o.Anchor())) {}

  // The target, or nullptr when there is none or it has been destroyed.
  T* Get() const {
    if (!anchor_ || !anchor_->alive) return nullptr;
    if (anchor_->waiting) detail::MakeWaiting(*anchor_);
    return detail::Resolve<T>(*anchor_);
  }
  // Whether the target is among children a copy has not made yet (Get() would make them).
  bool Waiting() const { return anchor_ && anchor_->alive && anchor_->waiting; }
  explicit operator bool() const { return Get() != nullptr; }
  T* operator->() const {
    T* p = Get();
    assert(p && "Handle::operator->: the target is absent");
    return p;
  }
  T& operator*() const { return *operator->(); }

  // Same target (or both empty). A handle to a destroyed target still equals its copies.
  bool operator==(const Handle& o) const { return anchor_ == o.anchor_; }
  bool IsSet() const { return anchor_ != nullptr; }
  void Reset() { anchor_.reset(); }

  const std::shared_ptr<detail::Anchor>& Anchor() const { return anchor_; }

 private:
  std::shared_ptr<detail::Anchor> anchor_;
};

}  // namespace vitrine
