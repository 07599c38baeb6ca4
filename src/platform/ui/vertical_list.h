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
//
// The list stacks again only when something it stacks by may have changed since it last did:
// a write to a child's layout fields or a child's turn or scale (each marks the list stale),
// a change of the scene's structure (children added, removed, activated, enabled, reordered)
// or a change of its own spacing, padding or flags. Otherwise Apply leaves every child as it
// is, at a cost that does not grow with the number of children; when it fits its height and
// its own rect's height was changed since (by a write, or by rounding as a scroll view moves
// it), it only sets that height again.
#include <cstdint>
#include <vector>

#include "platform/scene/component.h"

namespace vitrine {
class SceneObject;
}

namespace vitrine::ui {
class RectLayout;
}

namespace vitrine::ui {

// An active child as the last Apply stacked it: its top and bottom edges as offsets from the
// list's top edge (y up, so both at most 0, each child below the one before).
struct StackedChild {
  SceneObject* object = nullptr;
  double top = 0, bottom = 0;
};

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
  // Marks the stacking out of date (a child's layout changed): the next Apply stacks again.
  void MarkStale() { stale_ = true; }
  // Whether the last Apply's stacking still holds (see above).
  bool UpToDate() const;

  // For walks that skip the children a clipping viewport hides: the active children in order,
  // as the last Apply stacked them, when nothing below a child can show outside its rect
  // (every active child is stacked, clips its children and is neither turned nor scaled, and
  // nothing below it is a canvas, a camera or a mesh renderer) and the scene's structure has
  // not changed since; else nullptr.
  const std::vector<StackedChild>* Stacking() const;
  // The index range [first, last) of Stacking() whose children may meet the band from `low`
  // to `high` (canvas units, y up) when the list's top edge is at `listTop`; edges that touch
  // the band count as meeting it.
  static void Meeting(const std::vector<StackedChild>& stacked, double listTop, float low, float high,
                      std::size_t& first, std::size_t& last);

  VerticalList(const VerticalList& o) : Component(o), spacing(o.spacing), padding(o.padding),
      stretchWidth(o.stretchWidth), fitHeight(o.fitHeight) {}

 private:
  bool ChildrenArePlain();
  std::vector<StackedChild> stacked_;
  const SceneObject* stackedFor_ = nullptr;  // a copy's record is not its own
  std::uint64_t stackedScene_ = 0, stackedVersion_ = 0;
  bool stackingUsable_ = false;
  std::uint64_t plainScene_ = 0, plainVersion_ = 0;
  bool plain_ = false;
  // What the last Apply stacked by (UpToDate compares them).
  bool stale_ = true;
  std::uint64_t appliedScene_ = 0, appliedVersion_ = 0;
  const SceneObject* appliedFor_ = nullptr;
  float appliedSpacing_ = 0;
  Padding appliedPadding_;
  bool appliedStretch_ = false, appliedFit_ = false;
  // The own rect's vertical anchors, the span of its offsets and (with spread anchors) its
  // parent's height: what its height follows, whereas its position may move freely.
  struct Shape {
    float anchorMin = 0, anchorMax = 0;
    double span = 0;
    float parentHeight = 0;
  };
  static Shape OwnShape(const RectLayout& own);
  static bool SameShape(const Shape& a, const Shape& b);
  Shape appliedShape_;
  double fittedHeight_ = 0;  // what the last stacking set as its own height
};

}  // namespace vitrine::ui
