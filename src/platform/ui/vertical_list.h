#pragma once
// Lays out the active children of its object from top to bottom and sizes the object's height
// to hold them (so a scroll view's content grows with its entries).
//
//   auto& list = content.AddComponent<ui::VerticalList>();
//   list.spacing = 12;
//   list.padding = {16, 16, 24, 24};           // left, right, top, bottom
//
// Each child keeps the height its RectLayout has when the list first takes it (the list then
// hangs it from its top edge, so that resizing the list leaves it alone; inactive children too,
// ready for when they are activated); children without a RectLayout are skipped. With
// stretchWidth each child spans the list's width inside the padding, otherwise it keeps its
// width and horizontal placement. Sizes are applied by RefreshLayout (rect_layout.h), which the
// canvas runs every late update; Apply() does it for this list alone.
#include "platform/scene/component.h"

namespace vitrine::ui {

struct Padding {
  float left = 0, right = 0, top = 0, bottom = 0;
};

class VerticalList : public Component {
  VITRINE_COMPONENT(VerticalList)
 public:
  VerticalList() { AddKind(kKindList); }
  float spacing = 0;
  Padding padding;
  bool stretchWidth = true;
  bool fitHeight = true;

  // The height the children need with padding and spacing.
  float ContentHeight() const;
  // Widths first (so that children can size to their width), then the vertical stacking.
  void Apply();
  void ApplyWidths();
};

}  // namespace vitrine::ui
