#pragma once
// A vertical scroll view: a viewport that shows part of a taller content.
//
//   auto& view = scroller.AddComponent<ui::ScrollView>();
//   auto& viewport = ui::Layout(viewportObject);           // stretched over the scroller
//   viewport.clipsChildren = true;
//   auto& content = ui::Layout(contentObject);             // child of the viewport
//   content.anchorMin = {0, 1}; content.anchorMax = {1, 1}; content.pivot = {0.5f, 1};
//   contentObject.AddComponent<ui::VerticalList>();        // grows with its entries
//   view.viewport = viewport.GetHandle<ui::RectLayout>();
//   view.content = content.GetHandle<ui::RectLayout>();
//   view.SetVerticalPosition(1);                           // back to the top
//
// The vertical position runs from 0 (the content's bottom at the viewport's bottom) to 1 (the
// content's top at the viewport's top). Content no taller than the viewport stays at the top
// and reads 1. Dragging moves the content with the pointer; the wheel moves it by wheelStep
// canvas units per notch, forward towards the top. Scrolling never goes past either end,
// and the position is brought back within range after each late update (content that shrank).
// The user scrolls it only while it is interactable (control.h: its own flag and every group
// above it); SetVerticalPosition works regardless.
#include "platform/scene/event.h"
#include "platform/ui/control.h"
#include "platform/ui/pointer.h"
#include "platform/ui/rect_layout.h"

namespace vitrine::ui {

class ScrollView : public Control, public DragHandler, public ScrollHandler {
  VITRINE_COMPONENT(ScrollView)
 public:
  Handle<RectLayout> viewport;  // unset: the scroll view's own rect
  Handle<RectLayout> content;
  float wheelStep = 80;

  float VerticalPosition() const;
  void SetVerticalPosition(float position);  // clamped to [0, 1]
  // How far the content can move: its height minus the viewport's, at least 0.
  float ScrollRange() const;

  // Raised with the new position when the user or SetVerticalPosition moves the content.
  Event<float> onPositionChanged;

  void OnDrag(const PointerEvent& e) override;
  void OnScroll(const PointerEvent& e) override;

 protected:
  void OnLateUpdate() override;

 private:
  LayoutBox ViewportBox() const;
  double Range() const;
  // Moves the content so that its top lies `down` units above the viewport's top, clamped.
  // In double, as the layout holds offsets: far down a long list a float would miss the unit.
  void ScrollTo(double down, bool notify);
  double ScrolledDown() const;
};

}  // namespace vitrine::ui
