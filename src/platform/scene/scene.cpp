#include "platform/scene/scene.h"

#include <atomic>
#include <algorithm>

#include "platform/log/log.h"
#include "platform/scene/engine.h"
#include "platform/scene/guarded.h"

namespace vitrine {

std::string DescribeCall(const Component& c, std::string_view callback) {
  return std::string(c.TypeName()) + "." + std::string(callback) + " on '" + c.Object().Path() + "'";
}

namespace {
std::atomic<std::uint64_t> nextSceneSerial{1};
}

Scene::Scene(Engine* engine, int buildIndex, std::string name)
    : engine_(engine), serial_(nextSceneSerial++), buildIndex_(buildIndex), name_(std::move(name)) {}

Scene::~Scene() = default;

SceneObject& Scene::CreateObject(std::string name, Transform* parent) {
  auto obj = std::make_unique<SceneObject>(std::move(name));
  SceneObject& ref = *obj;
  if (parent) {
    parent->Object().AdoptChild(std::move(obj));
  } else {
    AdoptRoot(std::move(obj));
  }
  return ref;
}

void Scene::AdoptRoot(std::unique_ptr<SceneObject> object, int index) {
  object->parent_ = nullptr;
  object->SetSceneRecursive(this);
  if (index < 0 || index > int(roots_.size())) {
    roots_.push_back(std::move(object));
  } else {
    roots_.insert(roots_.begin() + index, std::move(object));
  }
  ++structureVersion_;
}

std::unique_ptr<SceneObject> Scene::ReleaseRoot(SceneObject* object) {
  auto it = std::find_if(roots_.begin(), roots_.end(), [&](auto& r) { return r.get() == object; });
  if (it == roots_.end()) return nullptr;
  auto owned = std::move(*it);
  roots_.erase(it);
  ++structureVersion_;
  return owned;
}

SceneObject* Scene::Find(std::string_view path) const {
  while (!path.empty() && path.front() == '/') path.remove_prefix(1);
  auto slash = path.find('/');
  std::string_view first = path.substr(0, slash);
  std::string_view rest = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
  for (auto& root : roots_)
    if (root->Name() == first) return rest.empty() ? root.get() : root->Find(rest);
  return nullptr;
}

std::size_t Scene::ObjectCount() const {
  std::size_t n = 0;
  for (auto& root : roots_)
    root->WalkShape(true, [&](const SceneObject&) {
      ++n;
      return true;
    });
  return n;
}

// --- lifecycle

// Every component at and below `object`, in tree order. Callbacks run from such a snapshot
// may add objects and components (which run their own pass); nothing is freed before the
// end of the frame, so the raw pointers stay valid while it is used.
std::vector<Component*> Scene::ComponentsBelow(const SceneObject& object) {
  std::size_t count = 0;
  object.WalkMade(true, [&](const SceneObject& o) {
    count += o.components_.size();
    return true;
  });
  std::vector<Component*> list;
  list.reserve(count);
  object.WalkMade(true, [&](const SceneObject& o) {
    for (auto& c : o.components_) list.push_back(c.get());
    return true;
  });
  return list;
}

void Scene::Call(Component& c, void (Component::*callback)(), const char* name) {
  RunGuarded([&] { (c.*callback)(); }, [&] { return DescribeCall(c, name); });
}

void Scene::RefreshActivation(SceneObject& object) {
  ++structureVersion_;
  ActivateBelow(object);
}

void Scene::ActivateBelow(SceneObject& object) {
  const std::vector<Component*> list = ComponentsBelow(object);
  for (Component* c : list) {
    if (c->destroyed_) continue;
    if (c->Object().ActiveInHierarchy()) {
      if (!c->created_) {
        c->created_ = true;
        Call(*c, &Component::OnCreate, "OnCreate");
      }
      if (c->enabled_ && !c->enabledState_ && !c->destroyed_ && c->Object().ActiveInHierarchy()) {
        c->enabledState_ = true;
        Call(*c, &Component::OnEnable, "OnEnable");
      }
    } else if (c->enabledState_) {
      c->enabledState_ = false;
      Call(*c, &Component::OnDisable, "OnDisable");
    }
  }
}

void Scene::CreateAll() {
  live_ = true;
  std::vector<SceneObject*> roots;
  for (auto& r : roots_) roots.push_back(r.get());
  for (SceneObject* r : roots)
    if (r->ActiveSelf()) RefreshActivation(*r);
}

void Scene::Collect() {
  if (listVersion_ == structureVersion_) return;
  startList_.clear();
  updateList_.clear();
  lateList_.clear();
  for (auto& root : roots_)
    root->WalkMade(false, [&](const SceneObject& o) {
      for (auto& c : o.components_) {
        if (!c->enabled_) continue;
        if (!c->started_) startList_.push_back(c.get());
        const unsigned hooks = c->FrameHooks();
        if (hooks & Component::kHookUpdate) updateList_.push_back(c.get());
        if (hooks & Component::kHookLateUpdate) lateList_.push_back(c.get());
      }
      return true;
    });
  listVersion_ = structureVersion_;
}

void Scene::RunPhase(const std::vector<Component*>& list, void (Component::*callback)(), const char* name) {
  Collect();
  const std::uint64_t version = structureVersion_;
  // Index loop: the list is only rebuilt by the next Collect, never during this phase.
  const std::size_t n = list.size();
  for (std::size_t i = 0; i < n; ++i) {
    Component* c = list[i];
    if (!c->started_ || c->destroyed_) continue;
    // While nothing changed, everything in the list is active and enabled.
    if (structureVersion_ != version && !c->IsActiveAndEnabled()) continue;
    Call(*c, callback, name);
  }
}

void Scene::StartPending() {
  Collect();
  const std::uint64_t version = structureVersion_;
  const std::size_t n = startList_.size();
  for (std::size_t i = 0; i < n; ++i) {
    Component* c = startList_[i];
    if (c->started_ || !c->created_ || c->destroyed_) continue;
    if (structureVersion_ != version && !c->IsActiveAndEnabled()) continue;
    c->started_ = true;
    if (c->FrameHooks() & Component::kHookStart) Call(*c, &Component::OnStart, "OnStart");
  }
  // The started ones need no second look; the rest (not created yet, or skipped) stay. A
  // Collect during the starts has made a fresh list, which is left alone.
  if (version == structureVersion_ && listVersion_ == version) {
    std::erase_if(startList_, [](Component* c) { return c->started_ || c->destroyed_; });
    // After the first frame of a large scene the list held every component; it seldom holds
    // more than a few again.
    if (startList_.capacity() > 1024 && startList_.size() < startList_.capacity() / 4) startList_.shrink_to_fit();
  }
}

void Scene::Update() {
  Collect();
  RunPhase(updateList_, &Component::OnUpdate, "OnUpdate");
}
void Scene::LateUpdate() {
  Collect();
  RunPhase(lateList_, &Component::OnLateUpdate, "OnLateUpdate");
}

// --- destruction

void Scene::Destroy(SceneObject& object) {
  if (object.scene_ != this) {
    log::Error("Scene::Destroy: '" + object.Path() + "' is not in scene '" + name_ + "'");
    return;
  }
  if (object.destroyRequested_) return;
  object.destroyRequested_ = true;
  pendingObjects_.push_back(object.GetHandle());
}

void Scene::Destroy(Component& component) {
  if (component.GetScene() != this) {
    log::Error("Scene::Destroy: component " + std::string(component.TypeName()) + " is not in scene '" + name_ + "'");
    return;
  }
  pendingComponents_.push_back(component.GetHandle());
}

void Scene::RunDisable(SceneObject& object) {
  const std::vector<Component*> list = ComponentsBelow(object);
  for (Component* c : list)
    if (c->enabledState_) {
      c->enabledState_ = false;
      Call(*c, &Component::OnDisable, "OnDisable");
    }
}

void Scene::RunDestroyCallbacks(SceneObject& object) {
  const std::vector<Component*> list = ComponentsBelow(object);
  for (Component* c : list) {
    if (c->destroyed_) continue;
    c->destroyed_ = true;
    if (c->created_) Call(*c, &Component::OnDestroy, "OnDestroy");
  }
}

void Scene::KillAnchors(SceneObject& object) {
  object.WalkMade(true, [&](const SceneObject& o) {
    o.Kill();
    return true;
  });
}

void Scene::DestroyNow(SceneObject& object) {
  RunDisable(object);
  RunDestroyCallbacks(object);
  KillAnchors(object);
  ++structureVersion_;
}

void Scene::FreeDestroyed(const std::vector<SceneObject*>& parents, bool roots) {
  // One pass per parent, however many of its children went: destroying the last thousands of
  // a long list's entries stays linear. Every parent was still allocated when it was listed;
  // one that was itself destroyed goes with its own parent's pass, so only live ones sweep.
  std::vector<SceneObject*> live = parents;
  std::sort(live.begin(), live.end());
  live.erase(std::unique(live.begin(), live.end()), live.end());
  live.erase(std::remove_if(live.begin(), live.end(), [](SceneObject* p) { return p->dead_; }), live.end());
  auto dead = [](const std::unique_ptr<SceneObject>& o) { return o->dead_; };
  for (SceneObject* p : live) {
    std::vector<std::unique_ptr<SceneObject>> freed;  // freed after the list is consistent
    auto& children = p->children_;
    auto keep = std::stable_partition(children.begin(), children.end(), [&](auto& o) { return !dead(o); });
    for (auto it = keep; it != children.end(); ++it) {
      (*it)->parent_ = nullptr;
      freed.push_back(std::move(*it));
    }
    children.erase(keep, children.end());
  }
  if (roots) {
    std::vector<std::unique_ptr<SceneObject>> freed;
    auto keep = std::stable_partition(roots_.begin(), roots_.end(), [&](auto& o) { return !dead(o); });
    for (auto it = keep; it != roots_.end(); ++it) freed.push_back(std::move(*it));
    roots_.erase(keep, roots_.end());
  }
  ++structureVersion_;
}

void Scene::ProcessDestroys() {
  // OnDestroy may ask for more destroys; those happen in this same pass.
  while (!pendingObjects_.empty() || !pendingComponents_.empty()) {
    auto objects = std::move(pendingObjects_);
    pendingObjects_.clear();
    auto components = std::move(pendingComponents_);
    pendingComponents_.clear();
    for (auto& h : components) {
      Component* c = h.Get();
      if (!c) continue;
      if (c->enabledState_) {
        c->enabledState_ = false;
        Call(*c, &Component::OnDisable, "OnDisable");
      }
      if (!c->destroyed_) {
        c->destroyed_ = true;
        if (c->created_) Call(*c, &Component::OnDestroy, "OnDestroy");
      }
      c->anchor_->alive = false;
      auto& list = c->object_->components_;
      list.erase(std::find_if(list.begin(), list.end(), [&](auto& p) { return p.get() == c; }));
      ++structureVersion_;
    }
    // Callbacks object by object, in the order asked for; the objects leave their parents
    // together once all of them have run.
    std::vector<SceneObject*> parents;
    bool roots = false;
    for (auto& h : objects) {
      SceneObject* o = h.Get();
      if (!o) continue;
      if (o->parent_) {
        parents.push_back(o->parent_);
      } else {
        roots = true;
      }
      DestroyNow(*o);
    }
    if (!parents.empty() || roots) FreeDestroyed(parents, roots);
  }
}

namespace {
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kLeakChecked = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kLeakChecked = true;
#else
constexpr bool kLeakChecked = false;
#endif
#else
constexpr bool kLeakChecked = false;
#endif
}  // namespace

void Scene::Unload() { EndAll(true); }
void Scene::UnloadForExit() { EndAll(kLeakChecked); }

void Scene::EndAll(bool free) {
  pendingObjects_.clear();
  pendingComponents_.clear();
  std::vector<SceneObject*> roots;
  for (auto& r : roots_) roots.push_back(r.get());
  for (SceneObject* r : roots) RunDisable(*r);
  for (SceneObject* r : roots) RunDestroyCallbacks(*r);
  for (SceneObject* r : roots) KillAnchors(*r);
  // Unreachable once their anchors are dead: nothing can find the objects any more.
  if (!free)
    for (auto& r : roots_) (void)r.release();
  roots_.clear();
  startList_.clear();
  updateList_.clear();
  lateList_.clear();
  ++structureVersion_;
  live_ = false;
}

// --- cloning

namespace {

struct RemapScope {
  detail::CloneRemap* previous;
  explicit RemapScope(detail::CloneRemap* remap) : previous(detail::CloneRemap::current) {
    detail::CloneRemap::current = remap;
  }
  ~RemapScope() { detail::CloneRemap::current = previous; }
};

}  // namespace

std::unique_ptr<SceneObject> Scene::CloneTree(const SceneObject& original) {
  detail::CloneRemap remap = RemapFor(original);
  RemapScope scope(&remap);
  return CopyNode(original, remap);
}

detail::CloneRemap Scene::RemapFor(const SceneObject& original) {
  detail::CloneRemap remap;
  std::size_t count = 0;
  original.Walk(true, [&](const SceneObject& o) {
    count += o.anchor_ != nullptr;
    for (auto& c : o.components_) count += c->anchor_ != nullptr;
    return true;
  });
  remap.map.reserve(count);
  // Only what something can refer to has an anchor, in the original and so in the copy.
  original.Walk(true, [&](const SceneObject& o) {
    if (o.anchor_) remap.map.emplace_back(o.anchor_.get(), std::make_shared<detail::Anchor>());
    for (auto& c : o.components_)
      if (c->anchor_) remap.map.emplace_back(c->anchor_.get(), std::make_shared<detail::Anchor>());
    return true;
  });
  std::sort(remap.map.begin(), remap.map.end(), [](auto& a, auto& b) { return a.first < b.first; });
  return remap;
}

std::unique_ptr<SceneObject> Scene::CopyNode(const SceneObject& src, const detail::CloneRemap& remap,
                                             bool children) {
  src.MakeChildren();
  auto o = std::unique_ptr<SceneObject>(
      new SceneObject(src.name_, src.anchor_ ? *remap.Find(src.anchor_.get()) : std::shared_ptr<detail::Anchor>()));
  o->active_ = src.active_;
  o->transform_.localPosition_ = src.transform_.localPosition_;
  o->transform_.localRotation_ = src.transform_.localRotation_;
  o->transform_.localScale_ = src.transform_.localScale_;
  o->components_.reserve(src.components_.size());
  for (auto& c : src.components_) {
    auto nc = c->CloneComponent();  // copying its handles re-targets them (remap is active)
    if (c->anchor_) {
      nc->anchor_ = *remap.Find(c->anchor_.get());
      nc->anchor_->component = nc.get();
      nc->anchor_->object = o.get();
      nc->anchor_->waiting = false;
    }
    nc->object_ = o.get();
    o->components_.push_back(std::move(nc));
  }
  if (!children) return o;
  o->children_.reserve(src.children_.size());
  for (auto& child : src.children_) {
    auto copy = CopyNode(*child, remap);
    copy->parent_ = o.get();
    o->children_.push_back(std::move(copy));
  }
  return o;
}

SceneObject& Scene::Place(std::unique_ptr<SceneObject> copy, Transform* parent, const Vector3* position,
                          const Quaternion* rotation) {
  SceneObject& ref = *copy;
  if (parent) {
    parent->Object().AdoptChild(std::move(copy));
  } else {
    AdoptRoot(std::move(copy));
  }
  // The world pose is set under the new parent, before anything in the copy runs.
  if (position) ref.GetTransform().SetPosition(*position);
  if (rotation) ref.GetTransform().SetRotation(*rotation);
  if (live_ && ref.ActiveInHierarchy()) RefreshActivation(ref);
  return ref;
}

SceneObject& Scene::Instantiate(const SceneObject& original, Transform* parent) {
  return Place(CloneTree(original), parent, nullptr, nullptr);
}

SceneObject& Scene::Instantiate(const SceneObject& original, Vector3 position, Quaternion rotation,
                                Transform* parent) {
  return Place(CloneTree(original), parent, &position, &rotation);
}

SceneObject& Scene::InstantiateChildrenOnDemand(std::shared_ptr<const SceneObject> original, Transform* parent) {
  // Only children whose components have no lifecycle hook wait: nothing in them runs code
  // when it is created, enabled, started, updated, disabled or destroyed, so the moment they
  // are made cannot be told from outside. Everything that can reach them (Children, Find,
  // Walk, the component searches, handles into them, a new child) makes them first; the
  // scene's own passes (lifecycle, frame lists) and questions about the tree's make-up
  // (ObjectCount, WalkShape) read the original's objects in their place.
  bool quiet = !original->children_.empty();
  for (auto& child : original->children_)
    child->WalkShape(true, [&](const SceneObject& o) {
      for (auto& c : o.components_)
        if (c->FrameHooks() != 0) quiet = false;
      return quiet;
    });
  if (!quiet) return Instantiate(*original, parent);
  detail::CloneRemap remap = RemapFor(*original);
  std::unique_ptr<SceneObject> copy;
  {
    RemapScope scope(&remap);
    copy = CopyNode(*original, remap, false);
  }
  // The anchors of the children stay unbound until they are made: a handle to one of them
  // makes them when it is read.
  for (auto& [from, to] : remap.map)
    if (!to->object) {
      to->object = copy.get();
      to->waiting = true;
    }
  copy->later_ = std::make_unique<detail::LaterChildren>(detail::LaterChildren{std::move(original), std::move(remap)});
  return Place(std::move(copy), parent, nullptr, nullptr);
}

void SceneObject::MakeLaterChildren() const {
  auto& self = const_cast<SceneObject&>(*this);
  // Taken first: whatever reaches this object while its children are made sees them as made.
  std::unique_ptr<detail::LaterChildren> later = std::move(self.later_);
  const std::size_t from = children_.size();
  {
    RemapScope scope(&later->remap);
    self.children_.reserve(from + later->source->children_.size());
    for (auto& child : later->source->children_) {
      auto copy = Scene::CopyNode(*child, later->remap);
      copy->parent_ = &self;
      copy->SetSceneRecursive(scene_);
      self.children_.push_back(std::move(copy));
    }
  }
  if (dead_) {  // destroyed before they were reached: they go with it, unreachable
    for (std::size_t i = from; i < children_.size(); ++i)
      children_[i]->WalkMade(true, [](const SceneObject& o) {
        o.Kill();
        return true;
      });
    return;
  }
  if (scene_ && scene_->IsLive() && ActiveInHierarchy()) {
    // Created and enabled as they would have been with the copy (no hook runs: they have
    // none). The frame lists, when current, take them for their start without a new walk of
    // the scene: none of them has a per-frame hook.
    const bool listed = scene_->listVersion_ == scene_->structureVersion_;
    for (std::size_t i = from; i < children_.size(); ++i) {
      SceneObject& child = *children_[i];
      if (!child.active_) continue;
      scene_->ActivateBelow(child);
      if (listed)
        child.WalkMade(false, [&](const SceneObject& o) {
          for (auto& c : o.components_)
            if (c->enabled_ && !c->started_) scene_->startList_.push_back(c.get());
          return true;
        });
    }
  }
  for (std::size_t i = 0; i < components_.size(); ++i) {
    Component& c = *components_[i];
    if (c.destroyed_) continue;
    if (scene_) {
      scene_->Call(c, &Component::OnChildrenMade, "OnChildrenMade");
    } else {
      c.OnChildrenMade();
    }
  }
}

std::unique_ptr<SceneObject> MakeTemplate(std::string name) { return std::make_unique<SceneObject>(std::move(name)); }

std::unique_ptr<SceneObject> CloneAsTemplate(const SceneObject& original) {
  return Scene::CloneTree(original);
}

}  // namespace vitrine
