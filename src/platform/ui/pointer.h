#pragma once
// Pointer events and the handler interfaces a component implements to receive them.
//
//   class ViewArea : public Component, public ui::PointerEnterHandler, public ui::PointerExitHandler {
//     VITRINE_COMPONENT(ViewArea)
//    public:
//     void OnPointerEnter(const ui::PointerEvent&) override { inside = true; }
//     void OnPointerExit(const ui::PointerEvent&) override { inside = false; }
//     bool inside = false;
//   };
//
// The PointerDispatcher (pointer_dispatcher.h) finds the topmost element under the pointer and
// hands each event to the first object, from that element up through its parents, that has an
// active and enabled component implementing the event's interface; every such component on
// that object receives it. Enter and exit follow the hovered element and its ancestors.
#include "platform/math/math.h"
#include "platform/scene/handle.h"

namespace vitrine {
class SceneObject;
}

namespace vitrine::ui {

struct PointerEvent {
  Vector2 position;       // screen pixels, y up, origin bottom-left
  Vector2 delta;          // pixels moved since the previous frame
  Vector2 pressPosition;  // where the current press began (meaningful while pressed)
  float scroll = 0;       // wheel notches this frame, forward (away from the user) positive
  bool pressed = false;   // the primary button (or a touch) is down
  bool dragging = false;  // a drag began during the current press
  // On an exit: the pointer went away where it was (a finger lifted, the touch ended), rather
  // than moving off the element; what it left still lies under the point where it lifted.
  bool lifted = false;
  Handle<SceneObject> element;       // the topmost element under the pointer, if any
  Handle<SceneObject> pressElement;  // the element the current press began on, if any
};

class PointerEnterHandler {
 public:
  virtual ~PointerEnterHandler() = default;
  virtual void OnPointerEnter(const PointerEvent& e) = 0;
};

class PointerExitHandler {
 public:
  virtual ~PointerExitHandler() = default;
  virtual void OnPointerExit(const PointerEvent& e) = 0;
};

class PointerDownHandler {
 public:
  virtual ~PointerDownHandler() = default;
  virtual void OnPointerDown(const PointerEvent& e) = 0;
};

// Sent to the object that received the down event, wherever the pointer is released.
class PointerUpHandler {
 public:
  virtual ~PointerUpHandler() = default;
  virtual void OnPointerUp(const PointerEvent& e) = 0;
};

// A click: pressed and released over the same handler, with no drag begun in between.
class PointerClickHandler {
 public:
  virtual ~PointerClickHandler() = default;
  virtual void OnPointerClick(const PointerEvent& e) = 0;
};

// A drag begins once a press has moved farther than the dispatcher's drag threshold; the
// handler is chosen when the press begins and keeps the drag until the release.
class DragHandler {
 public:
  virtual ~DragHandler() = default;
  virtual void OnBeginDrag(const PointerEvent&) {}
  virtual void OnDrag(const PointerEvent& e) = 0;
  virtual void OnEndDrag(const PointerEvent&) {}
};

// The wheel, sent to the first handler above the element under the pointer.
class ScrollHandler {
 public:
  virtual ~ScrollHandler() = default;
  virtual void OnScroll(const PointerEvent& e) = 0;
};

// Keyboard focus. A press gives focus to the first handler above the pressed element that
// accepts it (and takes it from the one that had it); a press anywhere else clears it.
class FocusHandler {
 public:
  virtual ~FocusHandler() = default;
  virtual bool AcceptsFocus() const { return true; }
  virtual void OnFocusGained() = 0;
  virtual void OnFocusLost() = 0;
};

}  // namespace vitrine::ui
