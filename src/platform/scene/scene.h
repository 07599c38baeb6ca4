#pragma once
// A scene: the root objects of one loaded screen and their lifecycle.
//
//   engine.RegisterScene(0, "Start", [](Scene& s) {
//     SceneObject& menu = s.CreateObject("Menu");
//     menu.AddComponent<SearchMenu>();
//   });
//   engine.LoadScene(0);      // builds, creates every component, then reports it loaded
//
//   SceneObject& copy = scene.Instantiate(templateRoot, {0, 0, 0}, rotation);  // a clone
//   scene.Destroy(copy);      // deferred to the end of the frame
//
// Ownership: the scene owns its root objects (and through them everything in it). A scene
// is "live" once its creation pass has begun; before that (while a builder runs) adding
// components calls nothing.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/scene/scene_object.h"

namespace vitrine {

class Engine;

class Scene {
 public:
  Scene(Engine* engine, int buildIndex, std::string name);
  ~Scene();
  Scene(const Scene&) = delete;
  Scene& operator=(const Scene&) = delete;

  Engine* GetEngine() const { return engine_; }
  // The engine's service of type T, or nullptr (defined in engine.h).
  template <class T>
  T* Service() const;
  int BuildIndex() const { return buildIndex_; }
  const std::string& Name() const { return name_; }
  bool IsLive() const { return live_; }
  // Unique among every scene made in this process (a reloaded scene may reuse an address,
  // never a serial): what per-scene caches compare.
  std::uint64_t Serial() const { return serial_; }
  // Changes whenever objects or components come, go, or change activity or enabled state:
  // what caches of the tree's shape compare. Children made on demand do not change it: the
  // tree's shape counted them from the copy's start (SceneObject::WalkShape).
  std::uint64_t StructureVersion() const { return structureVersion_; }

  // A new empty object, active, at the root or as the last child of `parent`.
  SceneObject& CreateObject(std::string name, Transform* parent = nullptr);

  // Copies of a template or of a live object. The copy keeps the original's local pose (under
  // `parent`, or at the root), or takes the given world position and rotation; its local scale
  // is the original's. In a live scene an active copy is created and enabled at once.
  SceneObject& Instantiate(const SceneObject& original, Transform* parent = nullptr);
  SceneObject& Instantiate(const SceneObject& original, Vector3 position, Quaternion rotation,
                           Transform* parent = nullptr);
  // As Instantiate(original, parent), except that the copy's children are made when first
  // reached (SceneObject::ChildrenWaiting) instead of at once: for many copies of which few
  // are ever looked into, such as the entries of a long list. `original` must stay unchanged
  // while copies wait; pass a copy of your own when it may change. When anything below the
  // original's root has a lifecycle hook (Component::FrameHooks), the children are made at
  // once, so that every such hook runs when it would without the deferral.
  SceneObject& InstantiateChildrenOnDemand(std::shared_ptr<const SceneObject> original, Transform* parent);

  // Deferred to the end of the current (or next) frame: OnDisable, OnDestroy, then removal.
  void Destroy(SceneObject& object);
  void Destroy(Component& component);

  const std::vector<std::unique_ptr<SceneObject>>& Roots() const { return roots_; }
  // The object at an absolute path of names ("Canvas/Menu/Title"), or nullptr.
  SceneObject* Find(std::string_view path) const;

  // The first active and enabled component of type T, depth first over the roots.
  template <class T>
  T* FindFirstActive() const {
    for (auto& root : roots_) {
      T* found = nullptr;
      root->template WalkFinding<T>(false, [&](const SceneObject& o) {
        for (auto& c : o.Components())
          if (auto* t = dynamic_cast<T*>(c.get()); t && c->Enabled()) {
            found = t;
            return false;
          }
        return true;
      });
      if (found) return found;
    }
    return nullptr;
  }
  template <class T>
  std::vector<T*> FindAll(bool includeInactive = false) const {
    std::vector<T*> out;
    for (auto& root : roots_) {
      auto part = root->GetComponentsInChildren<T>(includeInactive);
      out.insert(out.end(), part.begin(), part.end());
    }
    return out;
  }

  std::size_t ObjectCount() const;

  // Engine-driven steps (public for the engine and for tests of the engine itself).
  void CreateAll();            // the creation pass of a freshly built scene
  void StartPending();         // OnStart for everything active that has not started
  void Update();
  void LateUpdate();
  void ProcessDestroys();
  void Unload();               // OnDisable for all, then OnDestroy for all, then free
  // The same callbacks, for a process that ends right after: the objects' memory is left to
  // the system instead of being freed one by one (freed as usual in sanitizer builds, which
  // would report it). No component's destructor does more than free memory.
  void UnloadForExit();

  // Runs creation and OnEnable / OnDisable below `object` to match its activity.
  void RefreshActivation(SceneObject& object);
  // A deep copy outside any scene; references inside the copied tree point into the copy.
  static std::unique_ptr<SceneObject> CloneTree(const SceneObject& original);
  // Runs one lifecycle callback, catching and logging what it throws.
  void Call(Component& c, void (Component::*callback)(), const char* name);

 private:
  friend class SceneObject;
  friend class Component;
  friend class Transform;

  static std::vector<Component*> ComponentsBelow(const SceneObject& object);
  // Puts a fresh copy in the scene (optionally at a world pose) and creates it when live.
  SceneObject& Place(std::unique_ptr<SceneObject> copy, Transform* parent, const Vector3* position,
                     const Quaternion* rotation);
  void Collect();  // refreshes the frame lists when the structure changed
  void RunPhase(const std::vector<Component*>& list, void (Component::*callback)(), const char* name);
  void DestroyNow(SceneObject& object);  // callbacks and dead anchors; FreeDestroyed frees
  void FreeDestroyed(const std::vector<SceneObject*>& parents, bool roots);
  void RunDisable(SceneObject& object);
  void RunDestroyCallbacks(SceneObject& object);
  void KillAnchors(SceneObject& object);
  static std::unique_ptr<SceneObject> CopyNode(const SceneObject& src, const detail::CloneRemap& remap,
                                               bool children = true);
  static detail::CloneRemap RemapFor(const SceneObject& original);
  // Creation and OnEnable below `object` to match its activity, the structure version aside.
  void ActivateBelow(SceneObject& object);
  void AdoptRoot(std::unique_ptr<SceneObject> object, int index = -1);
  std::unique_ptr<SceneObject> ReleaseRoot(SceneObject* object);
  // Unload's callbacks, then the objects freed or (free false) left to the system.
  void EndAll(bool free);

  Engine* engine_;
  std::uint64_t serial_;
  int buildIndex_;
  std::string name_;
  bool live_ = false;
  std::vector<std::unique_ptr<SceneObject>> roots_;
  std::vector<Handle<SceneObject>> pendingObjects_;
  std::vector<Handle<Component>> pendingComponents_;
  // Active and enabled components in tree order: those not started yet when the list was
  // made (StartPending drops them once started), and those with an update or a late update.
  std::vector<Component*> startList_, updateList_, lateList_;
  std::uint64_t structureVersion_ = 1;  // bumped by anything that changes what the frame lists hold
  std::uint64_t listVersion_ = 0;
};

// A detached object tree that never receives lifecycle calls: list-entry templates, 3D objects.
std::unique_ptr<SceneObject> MakeTemplate(std::string name);
// Deep copy of a template or live object as a new detached template.
std::unique_ptr<SceneObject> CloneAsTemplate(const SceneObject& original);

}  // namespace vitrine
