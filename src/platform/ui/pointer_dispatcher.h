#pragma once
// Turns the engine's input into pointer events for the user interface (pointer.h).
//
//   scene.CreateObject("Pointer").AddComponent<ui::PointerDispatcher>();   // first in the scene
//   ...
//   SceneObject* hit = dispatcher.ElementAt({540, 960});                   // what a tap would hit
//
// Every update it reads GetEngine()->GetInput(): the pointer position, the primary mouse
// button (a single touch acts as that button) and the wheel. The element under the pointer is
// the object of the topmost graphic that catches hits (graphic.h: HitTest) in the list on
// screen (graphic.h: FrameDrawList), or in a list built now when nothing has been drawn. In one frame, in
// this order: exits and enters for the hovered element and its ancestors (exits deepest first,
// enters outermost first; an ancestor of both the old and the new element stays entered);
// on a press: focus, then down; while pressed: begin drag and drag; on the release: up, click,
// end drag; then the wheel. After a touch ends the pointer leaves everything (those exits are
// marked `lifted`); the mouse hovers again once it moves. A second finger ends the press
// without a click (Input no longer reports the primary button held) while the hover stays
// with the first finger, so a pinch on a view keeps it entered. Handlers that throw are logged and the dispatch goes on.
//
// The back key (Key::Escape: the desktop's Escape, the phone's back key) clicks the topmost
// back control (a Button with isBackControl) that is interactable and that a tap at its
// centre would reach, on the list the user sees; nothing when there is none, as on a page that
// cannot be left (a back button on a hidden page or under a page that covers it does not
// count). While a text field has the focus the key only takes the focus away.
#include <vector>

#include "platform/math/math.h"
#include "platform/scene/component.h"
#include "platform/ui/pointer.h"

namespace vitrine {
class Scene;
class SceneObject;
}  // namespace vitrine

namespace vitrine::ui {

class Button;

class PointerDispatcher : public Component {
  VITRINE_COMPONENT(PointerDispatcher)
 public:
  // Pixels a press must move before a drag begins (and a click is no longer possible when a
  // drag handler takes it).
  float dragThreshold = 10;

  // The element a pointer at this screen point would hit, or nullptr.
  SceneObject* ElementAt(Vector2 screenPoint) const;
  SceneObject* Hovered() const { return hovered_.empty() ? nullptr : hovered_.back().Get(); }
  SceneObject* Pressed() const { return press_.element.Get(); }
  bool IsDragging() const { return press_.dragging; }

  // Keyboard focus: the focused handler's component, or nullptr.
  Component* Focused() const { return focus_.Get(); }
  // Moves the focus (nullptr clears it); the old holder is told first.
  void SetFocus(Component* handler);

  // The active and enabled dispatcher of a scene, or nullptr.
  static PointerDispatcher* Find(const Scene& scene);
  // The back control the back key would click now, or nullptr.
  static Button* BackControl(const Scene& scene);

 protected:
  void OnUpdate() override;
  void OnDisable() override;

 private:
  struct Press {
    Handle<SceneObject> element;      // hit when the press began
    Handle<SceneObject> downTarget;   // the object that got the down event
    Handle<SceneObject> clickTarget;  // the object whose click handlers may get the click
    Handle<SceneObject> dragTarget;   // the object whose drag handlers follow this press
    Vector2 position;
    bool active = false;
    bool dragging = false;
  };

  void UpdateHover(const std::vector<Handle<SceneObject>>& chain, const PointerEvent& e);
  void LeaveAll(const PointerEvent& e);
  PointerEvent MakeEvent(Vector2 position, SceneObject* element) const;

  std::vector<Handle<SceneObject>> hovered_;  // outermost first, the hovered element last
  Press press_;
  Handle<Component> focus_;
  Vector2 lastPosition_;
  Vector2 lastMousePosition_;
  bool havePosition_ = false;
  bool touchMode_ = true;  // no pointer until the mouse moves or a touch begins
};

}  // namespace vitrine::ui
