#include "platform/ui/pointer_dispatcher.h"

#include <algorithm>
#include <exception>
#include <string>

#include "platform/log/log.h"
#include "platform/scene/engine.h"
#include "platform/scene/scene.h"
#include "platform/scene/guarded.h"
#include "platform/ui/button.h"
#include "platform/ui/graphic.h"
#include "platform/ui/rect_layout.h"

namespace vitrine::ui {

namespace {

// Runs one handler call; what it throws is logged with the component's name and object.
template <class F>
void Guarded(Component& c, const char* what, F&& call) {
  RunGuarded(call, [&] { return DescribeCall(c, what); });
}

template <class H>
bool HasHandler(const SceneObject& o) {
  for (const auto& c : o.Components())
    if (dynamic_cast<H*>(c.get()) && c->IsActiveAndEnabled()) return true;
  return false;
}

// The first object from `from` up through its parents with an active and enabled H.
template <class H>
SceneObject* HandlerObject(SceneObject* from) {
  for (SceneObject* o = from; o; o = o->Parent())
    if (HasHandler<H>(*o)) return o;
  return nullptr;
}

// Calls every active and enabled H on the object. The components are taken first, so handlers
// may add or remove components while this runs.
template <class H, class F>
void Send(SceneObject* object, const char* what, F&& call) {
  if (!object) return;
  std::vector<Handle<Component>> targets;
  for (const auto& c : object->Components())
    if (dynamic_cast<H*>(c.get())) targets.push_back(c->GetHandle());
  for (auto& t : targets) {
    Component* c = t.Get();
    if (!c || !c->IsActiveAndEnabled()) continue;
    Guarded(*c, what, [&] { call(*dynamic_cast<H*>(c)); });
  }
}

void RefreshScene(const Scene& scene) {
  for (const auto& root : scene.Roots()) RefreshLayout(*root);
}

std::vector<Handle<SceneObject>> ChainOf(SceneObject* element) {
  std::vector<Handle<SceneObject>> chain;
  for (SceneObject* o = element; o; o = o->Parent()) chain.push_back(o->GetHandle());
  std::reverse(chain.begin(), chain.end());
  return chain;
}

}  // namespace

PointerDispatcher* PointerDispatcher::Find(const Scene& scene) {
  return scene.FindFirstActive<PointerDispatcher>();
}

SceneObject* PointerDispatcher::ElementAt(Vector2 screenPoint) const {
  Scene* scene = GetScene();
  if (!scene) return nullptr;
  RefreshScene(*scene);
  auto list = BuildDrawList(*scene);
  const DrawItem* hit = HitTest(list, screenPoint);
  return hit ? &hit->graphic->Object() : nullptr;
}

void PointerDispatcher::SetFocus(Component* handler) {
  Component* old = focus_.Get();
  if (handler == old) return;
  FocusHandler* next = handler ? dynamic_cast<FocusHandler*>(handler) : nullptr;
  if (handler && (!next || !next->AcceptsFocus())) return;  // it cannot hold the focus
  focus_ = handler ? handler->GetHandle() : Handle<Component>();
  if (old)
    if (auto* h = dynamic_cast<FocusHandler*>(old)) Guarded(*old, "OnFocusLost", [&] { h->OnFocusLost(); });
  if (handler && focus_.Get() == handler) Guarded(*handler, "OnFocusGained", [&] { next->OnFocusGained(); });
}

PointerEvent PointerDispatcher::MakeEvent(Vector2 position, SceneObject* element) const {
  PointerEvent e;
  e.position = position;
  e.delta = havePosition_ ? position - lastPosition_ : Vector2{};
  e.pressPosition = press_.position;
  e.pressed = press_.active;
  e.dragging = press_.dragging;
  if (element) e.element = element->GetHandle();
  e.pressElement = press_.element;
  return e;
}

void PointerDispatcher::UpdateHover(const std::vector<Handle<SceneObject>>& chain, const PointerEvent& e) {
  std::size_t common = 0;
  while (common < hovered_.size() && common < chain.size() && hovered_[common] == chain[common] &&
         hovered_[common].Get())
    ++common;
  for (std::size_t i = hovered_.size(); i-- > common;)
    Send<PointerExitHandler>(hovered_[i].Get(), "OnPointerExit", [&](PointerExitHandler& h) { h.OnPointerExit(e); });
  hovered_ = chain;
  for (std::size_t i = common; i < chain.size(); ++i)
    Send<PointerEnterHandler>(chain[i].Get(), "OnPointerEnter", [&](PointerEnterHandler& h) { h.OnPointerEnter(e); });
}

void PointerDispatcher::LeaveAll(const PointerEvent& e) { UpdateHover({}, e); }

Button* PointerDispatcher::BackControl(const Scene& scene) {
  // Reachable means what a tap at its centre would hit, on the list the user sees: a back
  // button on a hidden page, or under a page that covers it, is not.
  const std::vector<DrawItem>* list = nullptr;
  std::vector<DrawItem> built;
  if (const Engine* engine = scene.GetEngine())
    if (const FrameDrawList* shown = engine->Service<FrameDrawList>()) list = shown->Latest(scene);
  if (!list) {
    RefreshScene(scene);
    built = BuildDrawList(scene);
    list = &built;
  }
  Button* top = nullptr;
  for (Button* b : scene.FindAll<Button>()) {
    if (!b->isBackControl || !b->IsInteractableNow()) continue;
    const DrawItem* hit = HitTest(*list, ScreenRectOf(b->Object()).Center());
    SceneObject* reached = hit ? HandlerObject<PointerClickHandler>(&hit->graphic->Object()) : nullptr;
    if (reached != &b->Object()) continue;
    top = b;  // tree order is drawing order: a later one is above
  }
  return top;
}

void PointerDispatcher::OnUpdate() {
  Engine* engine = GetEngine();
  Scene* scene = GetScene();
  if (!engine || !scene) return;
  const Input& input = engine->GetInput();

  // Where the pointer is, and whether there is one at all.
  const auto& touches = input.Touches();
  bool present = false;
  bool touchEnded = false;
  int liveTouches = 0;
  Vector2 position;
  if (!touches.empty()) {
    touchMode_ = true;
    present = true;
    const Touch* live = nullptr;
    for (const Touch& t : touches)
      if (t.phase != TouchPhase::Ended && t.phase != TouchPhase::Canceled) {
        if (!live) live = &t;
        ++liveTouches;
      }
    touchEnded = live == nullptr;
    position = live ? live->position : input.PointerPosition();
  } else {
    Vector2 mouse = input.PointerPosition();
    bool held = input.IsButtonHeld(MouseButton::Left) || input.IsButtonHeld(MouseButton::Right) ||
                input.IsButtonHeld(MouseButton::Middle);
    if (mouse != lastMousePosition_ || held || input.WasButtonReleased(MouseButton::Left)) touchMode_ = false;
    lastMousePosition_ = mouse;
    present = !touchMode_;
    position = mouse;
  }

  // A focus holder that went away loses the focus.
  if (focus_.IsSet()) {
    Component* f = focus_.Get();
    if (!f || !f->IsActiveAndEnabled()) SetFocus(nullptr);
  }

  // The back key: a focused text field takes it to let go of the focus (it reads the key in
  // its own update); otherwise it clicks the topmost back control a click could reach.
  if (input.WasKeyPressed(Key::Escape) && !focus_.Get()) {
    if (Button* back = BackControl(*scene)) Guarded(*back, "the back key", [&] { back->onClick.Raise(); });
  }

  SceneObject* element = nullptr;
  if (present) {
    // What the user pressed on is what was drawn: the list on screen when there is one.
    const FrameDrawList* shown = engine->Service<FrameDrawList>();
    const std::vector<DrawItem>* list = shown ? shown->Latest(*scene) : nullptr;
    std::vector<DrawItem> built;
    if (!list) {
      RefreshScene(*scene);
      built = BuildDrawList(*scene);
      list = &built;
    }
    if (const DrawItem* hit = HitTest(*list, position)) element = &hit->graphic->Object();
  }

  PointerEvent e = MakeEvent(position, element);
  UpdateHover(present ? ChainOf(element) : std::vector<Handle<SceneObject>>{}, e);

  bool held = input.IsButtonHeld(MouseButton::Left);
  if (input.WasButtonPressed(MouseButton::Left) && present && !press_.active) {
    SceneObject* focusObject = element;
    Component* focusTarget = nullptr;
    for (SceneObject* o = focusObject; o && !focusTarget; o = o->Parent())
      for (const auto& c : o->Components())
        if (auto* f = dynamic_cast<FocusHandler*>(c.get()); f && c->IsActiveAndEnabled() && f->AcceptsFocus()) {
          focusTarget = c.get();
          break;
        }
    SetFocus(focusTarget);

    press_ = Press{};
    press_.active = true;
    press_.position = position;
    if (element) press_.element = element->GetHandle();
    if (auto* o = HandlerObject<PointerDownHandler>(element)) press_.downTarget = o->GetHandle();
    if (auto* o = HandlerObject<PointerClickHandler>(element)) press_.clickTarget = o->GetHandle();
    if (auto* o = HandlerObject<DragHandler>(element)) press_.dragTarget = o->GetHandle();
    e = MakeEvent(position, element);
    Send<PointerDownHandler>(press_.downTarget.Get(), "OnPointerDown",
                             [&](PointerDownHandler& h) { h.OnPointerDown(e); });
  } else if (press_.active && held) {
    SceneObject* dragObject = press_.dragTarget.Get();
    if (dragObject) {
      bool began = false;
      if (!press_.dragging && Vector2::Distance(position, press_.position) > dragThreshold) {
        press_.dragging = began = true;
        e = MakeEvent(position, element);
        Send<DragHandler>(dragObject, "OnBeginDrag", [&](DragHandler& h) { h.OnBeginDrag(e); });
      }
      e = MakeEvent(position, element);
      if (press_.dragging && (began || e.delta != Vector2{}))
        Send<DragHandler>(dragObject, "OnDrag", [&](DragHandler& h) { h.OnDrag(e); });
    }
  }

  if (press_.active && !held) {
    Press done = press_;
    press_ = Press{};
    e = MakeEvent(position, element);
    e.pressPosition = done.position;
    e.pressElement = done.element;
    e.dragging = done.dragging;
    Send<PointerUpHandler>(done.downTarget.Get(), "OnPointerUp", [&](PointerUpHandler& h) { h.OnPointerUp(e); });
    SceneObject* clickObject = done.clickTarget.Get();
    bool overIt = false;
    for (SceneObject* o = element; o; o = o->Parent())
      if (o == clickObject) overIt = true;
    // A second finger ends the press as well (the gesture is a pinch): that is no click.
    if (clickObject && overIt && !done.dragging && liveTouches < 2)
      Send<PointerClickHandler>(clickObject, "OnPointerClick", [&](PointerClickHandler& h) { h.OnPointerClick(e); });
    if (done.dragging)
      Send<DragHandler>(done.dragTarget.Get(), "OnEndDrag", [&](DragHandler& h) { h.OnEndDrag(e); });
  }

  float notches = input.scrollScale != 0 ? input.Axis("Mouse ScrollWheel") / input.scrollScale : 0;
  if (present && notches != 0) {
    e = MakeEvent(position, element);
    e.scroll = notches;
    Send<ScrollHandler>(HandlerObject<ScrollHandler>(element), "OnScroll",
                        [&](ScrollHandler& h) { h.OnScroll(e); });
  }

  if (touchEnded) {
    // A finger that lifted no longer points at anything.
    PointerEvent gone = MakeEvent(position, nullptr);
    gone.lifted = true;
    LeaveAll(gone);
    present = false;
  }
  lastPosition_ = position;
  havePosition_ = present;
}

void PointerDispatcher::OnDisable() {
  // Left quietly: this also runs while a scene unloads, when the handlers may be going away.
  hovered_.clear();
  press_ = Press{};
  focus_.Reset();
  havePosition_ = false;
}

}  // namespace vitrine::ui
