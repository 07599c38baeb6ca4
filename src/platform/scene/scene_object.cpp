/*
 * Keeps the object tree's links, handles and activity consistent as objects and components are
 * added, moved, switched and destroyed. Handles share a small anchor that is marked dead on
 * destruction, so a handle that outlives its object reads absent. Edits to the tree bump the
 * scene's structure version so that cached frame lists are rebuilt. Lifecycle callbacks run only
 * in a live scene; elsewhere the same calls just record state.
 */
#include "platform/scene/scene_object.h"

#include <algorithm>

#include "platform/scene/engine.h"
#include "platform/scene/scene.h"

namespace vitrine {

detail::CloneRemap* detail::CloneRemap::current = nullptr;

SceneObject::SceneObject(std::string name) : name_(std::move(name)) {}

SceneObject::SceneObject(std::string name, std::shared_ptr<detail::Anchor> anchor)
    : name_(std::move(name)), anchor_(std::move(anchor)) {
  // An anchor handed out before this object existed is pointed at it here, so handles taken
  // earlier now resolve to the real object.
  if (anchor_) {
    anchor_->object = this;
    anchor_->waiting = false;
  }
}

SceneObject::~SceneObject() { Kill(); }

// Runs from the destructor too; a second call only sets the same flags again. Children are not
// visited, since their own destructors do this.
void SceneObject::Kill() const {
  dead_ = true;
  if (anchor_) anchor_->alive = false;
  for (auto& c : components_)
    if (c->anchor_) c->anchor_->alive = false;
  // Handles to children never made read absent too.
  if (later_)
    for (auto& [original, copy] : later_->remap.map) copy->alive = false;
}

// While an anchor waits, its object is the one whose children are still to be made; making them
// repoints the anchor.
void detail::MakeWaiting(const Anchor& anchor) {
  if (anchor.waiting && anchor.object) anchor.object->MakeChildren();
}

const std::shared_ptr<detail::Anchor>& SceneObject::ObjectAnchor() const {
  if (!anchor_) {
    anchor_ = std::make_shared<detail::Anchor>();
    anchor_->object = const_cast<SceneObject*>(this);
    // A handle first asked for after Kill must read absent as well, hence the check of dead_.
    anchor_->alive = !dead_;
  }
  return anchor_;
}

std::string SceneObject::Path() const {
  std::string path = name_;
  for (const SceneObject* p = parent_; p; p = p->parent_) path = p->name_ + "/" + path;
  return path;
}

bool SceneObject::ActiveInHierarchy() const {
  for (const SceneObject* o = this; o; o = o->parent_)
    if (!o->active_) return false;
  return true;
}

void SceneObject::SetActive(bool active) {
  if (active_ == active) return;
  active_ = active;
  if (scene_ && scene_->IsLive()) scene_->RefreshActivation(*this);
}

SceneObject& SceneObject::CreateChild(std::string name) {
  auto child = std::make_unique<SceneObject>(std::move(name));
  SceneObject& ref = *child;
  AdoptChild(std::move(child));
  return ref;
}

// "Header/Title" is taken as "Header", then "Title". Empty parts are skipped, so "/A//B" equals
// "A/B" and an empty path gives this object. Among children of one name only the first is
// followed.
SceneObject* SceneObject::Find(std::string_view relativePath) const {
  const SceneObject* at = this;
  while (!relativePath.empty()) {
    at->MakeChildren();
    auto slash = relativePath.find('/');
    std::string_view part = relativePath.substr(0, slash);
    relativePath = slash == std::string_view::npos ? std::string_view{} : relativePath.substr(slash + 1);
    if (part.empty()) continue;
    const SceneObject* next = nullptr;
    for (auto& child : at->children_)
      if (child->name_ == part) {
        next = child.get();
        break;
      }
    if (!next) return nullptr;
    at = next;
  }
  return const_cast<SceneObject*>(at);
}

void Component::MakeAnchor() const {
  anchor_ = std::make_shared<detail::Anchor>();
  anchor_->object = object_;
  anchor_->component = const_cast<Component*>(this);
  anchor_->alive = !destroyed_;
}

Component& SceneObject::Attach(std::unique_ptr<Component> c) {
  c->object_ = this;
  // A handle may have been taken before the component had an object, so its anchor is completed
  // here.
  if (c->anchor_) {
    c->anchor_->object = this;
    c->anchor_->component = c.get();
  }
  Component& ref = *c;
  components_.push_back(std::move(c));
  ref.OnAttach();
  if (scene_ && scene_->IsLive()) {
    ++scene_->structureVersion_;
    if (ActiveInHierarchy()) scene_->RefreshActivation(*this);
  }
  return ref;
}

void SceneObject::AdoptChild(std::unique_ptr<SceneObject> child, int index) {
  MakeChildren();  // a new child's place counts the copied ones
  child->parent_ = this;
  child->SetSceneRecursive(scene_);
  // With three children, index 1 inserts before the second, while -1 or 4 appends.
  if (index < 0 || index > int(children_.size())) {
    children_.push_back(std::move(child));
  } else {
    children_.insert(children_.begin() + index, std::move(child));
  }
  if (scene_) ++scene_->structureVersion_;
}

// Ownership passes to the caller, or null comes back when `child` is not a direct child. The
// released tree keeps its scene pointer until it is adopted again.
std::unique_ptr<SceneObject> SceneObject::ReleaseChild(SceneObject* child) {
  auto it = std::find_if(children_.begin(), children_.end(), [&](auto& c) { return c.get() == child; });
  if (it == children_.end()) return nullptr;
  auto owned = std::move(*it);
  children_.erase(it);
  owned->parent_ = nullptr;
  if (scene_) ++scene_->structureVersion_;
  return owned;
}

void SceneObject::SetSceneRecursive(Scene* scene) {
  scene_ = scene;
  for (auto& child : children_) child->SetSceneRecursive(scene);
}

// --- Component members that need the full object and engine

Scene* Component::GetScene() const { return object_ ? object_->scene_ : nullptr; }

Engine* Component::GetEngine() const {
  Scene* s = GetScene();
  return s ? s->GetEngine() : nullptr;
}

float Component::DeltaTime() const {
  Engine* e = GetEngine();
  return e ? e->DeltaTime() : 0.0f;
}

bool Component::IsActiveAndEnabled() const {
  return enabled_ && object_ && object_->ActiveInHierarchy();
}

void Component::SetEnabled(bool enabled) {
  if (enabled_ == enabled) return;
  enabled_ = enabled;
  Scene* scene = GetScene();
  if (!scene || !scene->IsLive() || destroyed_) return;
  ++scene->structureVersion_;
  if (!object_->ActiveInHierarchy()) return;
  // enabledState_ records whether OnEnable has run without a matching OnDisable, which keeps the
  // two paired. It is set before the call, so a callback that switches the component again sees
  // the current state. A component not created yet gets no OnEnable here.
  if (enabled && created_ && !enabledState_) {
    enabledState_ = true;
    scene->Call(*this, &Component::OnEnable, "OnEnable");
  } else if (!enabled && enabledState_) {
    enabledState_ = false;
    scene->Call(*this, &Component::OnDisable, "OnDisable");
  }
}

}  // namespace vitrine
