#pragma once
// The base of every behaviour: a component lives on one scene object, which owns it.
//
//   class Spinner : public Component {
//     VITRINE_COMPONENT(Spinner)
//    public:
//     float degreesPerSecond = 90;
//    protected:
//     void OnUpdate() override {
//       GetTransform().Rotate... (DeltaTime() * degreesPerSecond);
//     }
//   };
//   object.AddComponent<Spinner>().degreesPerSecond = 45;
//
// Components must be copyable (cloning copies them); handles and bound event handlers inside
// a copy follow the copied tree.
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>

#include "platform/scene/handle.h"

namespace vitrine {

class Engine;
class Scene;
class SceneObject;
class Transform;

// Declares the copy used by cloning, the name used in log lines and which of the per-frame
// hooks the type (or a base between it and Component) overrides: the scene calls only those.
#define VITRINE_COMPONENT(Type)                                                      \
 public:                                                                             \
  std::unique_ptr<::vitrine::Component> CloneComponent() const override {            \
    return std::make_unique<Type>(*this);                                            \
  }                                                                                  \
  std::string_view TypeName() const override { return #Type; }                       \
  unsigned FrameHooks() const override {                                             \
    using Own = void (::vitrine::Component::*)();                                    \
    return (std::is_same_v<decltype(&Type::OnStart), Own> ? 0u : kHookStart) |       \
           (std::is_same_v<decltype(&Type::OnUpdate), Own> ? 0u : kHookUpdate) |     \
           (std::is_same_v<decltype(&Type::OnLateUpdate), Own> ? 0u : kHookLateUpdate) | \
           (std::is_same_v<decltype(&Type::OnCreate), Own> ? 0u : kHookCreate) |     \
           (std::is_same_v<decltype(&Type::OnEnable), Own> ? 0u : kHookEnable) |     \
           (std::is_same_v<decltype(&Type::OnDisable), Own> ? 0u : kHookDisable) |   \
           (std::is_same_v<decltype(&Type::OnDestroy), Own> ? 0u : kHookDestroy);    \
  }                                                                                  \
                                                                                     \
 private:

class Component {
 public:
  Component() = default;
  Component(const Component& o) : enabled_(o.enabled_), kinds_(o.kinds_) {}
  Component& operator=(const Component&) = delete;
  virtual ~Component() = default;

  virtual std::unique_ptr<Component> CloneComponent() const = 0;
  virtual std::string_view TypeName() const = 0;

  // The lifecycle hooks a type overrides (VITRINE_COMPONENT fills it in; a type without the
  // macro counts as overriding all of them). The scene calls only the per-frame ones a type
  // has, and makes a copy's children on demand only when nothing in them has any.
  static constexpr unsigned kHookStart = 1, kHookUpdate = 2, kHookLateUpdate = 4, kHookCreate = 8,
                            kHookEnable = 16, kHookDisable = 32, kHookDestroy = 64, kHookAll = 127;
  virtual unsigned FrameHooks() const { return kHookAll; }

  // Kinds that hot loops look for without a dynamic_cast: a base type marks its instances
  // with its bit in its constructor (copies keep it), so `HasKind` tells what a cast to that
  // base would.
  enum Kind : unsigned {
    kKindGraphic = 1u << 0,
    kKindCanvas = 1u << 1,
    kKindLayout = 1u << 2,
    kKindList = 1u << 3,
    kKindText = 1u << 4,
    kKindGroup = 1u << 5,
    kKindCamera = 1u << 6,
    kKindMeshRenderer = 1u << 7,
  };
  bool HasKind(unsigned kind) const { return (kinds_ & kind) != 0; }

  SceneObject& Object() const { return *object_; }
  // Whether it has been added to an object yet (a component being built has not).
  bool IsAttached() const { return object_ != nullptr; }
  Transform& GetTransform() const;
  // The scene and engine this component runs in; nullptr for a template's components.
  Scene* GetScene() const;
  Engine* GetEngine() const;
  // The engine's service of type T (Engine::Service), or nullptr without an engine or service.
  // Defined in engine.h.
  template <class T>
  T* Service() const;

  bool Enabled() const { return enabled_; }
  // Runs OnEnable / OnDisable at once when the object is active in a live scene.
  void SetEnabled(bool enabled);
  bool IsActiveAndEnabled() const;

  // A handle to this component (as T, which must be its own type or a base of it).
  template <class T = Component>
  Handle<T> GetHandle() const { return Handle<T>(ComponentAnchor()); }
  // Made when first asked for (most components are never referred to by a handle).
  const std::shared_ptr<detail::Anchor>& ComponentAnchor() const {
    if (!anchor_) MakeAnchor();
    return anchor_;
  }

  // Lifecycle state, read by the engine and by tests.
  bool IsCreated() const { return created_; }
  bool IsStarted() const { return started_; }

 protected:
  // Once, when it is added to an object (a live scene's or a template's), before any hook
  // below: a component that needs another beside it adds it here. Copies made by cloning
  // are not added anew and do not run it (the copied object already holds what it added).
  virtual void OnAttach() {}

  // The lifecycle, in the order it runs for one component:
  //   OnCreate      once, when its object first becomes active in a loaded scene (or is cloned
  //                 active into one); a whole scene's components are created before any starts
  //   OnEnable      each time it becomes active and enabled (right after OnCreate the first time)
  //   OnStart       once, at the start of the first frame in which it is active and enabled
  //   OnUpdate      every frame while active and enabled
  //   OnLateUpdate  every frame, after every component's OnUpdate and the frame tasks
  //   OnDisable     each time it stops being active and enabled, and before OnDestroy
  //   OnDestroy     once, when it or its object is destroyed (only if it was created)
  // Within a frame: input, main-thread queue, starts, updates (pointer events are dispatched
  // here), frame tasks, late updates, draw, deferred destroys, then a pending scene load.
  // An exception thrown from any of these is caught by the engine and logged.
  virtual void OnCreate() {}
  virtual void OnEnable() {}
  virtual void OnStart() {}
  virtual void OnUpdate() {}
  virtual void OnLateUpdate() {}
  virtual void OnDisable() {}
  virtual void OnDestroy() {}
  // When its object's transform changes its local rotation or scale (not its position).
  virtual void OnTurnedOrScaled() {}
  // When the children of its object, copied on demand (Scene::InstantiateChildrenOnDemand),
  // have just been made: a component that fills them in does it now.
  virtual void OnChildrenMade() {}

  // Shorthands for the engine's frame state.
  float DeltaTime() const;

  void AddKind(unsigned kind) { kinds_ |= kind; }

 private:
  friend class SceneObject;
  friend class Scene;
  friend class Engine;
  friend class Transform;

  bool enabled_ = true;
  unsigned kinds_ = 0;
  bool created_ = false;
  bool enabledState_ = false;  // OnEnable ran and OnDisable has not since
  bool started_ = false;
  bool destroyed_ = false;
  SceneObject* object_ = nullptr;
  void MakeAnchor() const;
  // Made on first use; a copy gets one from the clone that made it when the original had one
  // (a handle inside the copied tree may point at it).
  mutable std::shared_ptr<detail::Anchor> anchor_;
};

}  // namespace vitrine
