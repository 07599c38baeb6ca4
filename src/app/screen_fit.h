#pragma once
// Fitting the start scene's portrait layout to other windows: a centred column that text and
// lists keep to on a wide screen, and labels that stay readable on a small one.
//
//   Column& c = list.AddComponent<Column>();   // its rect as built, inside a column of
//   c.maxWidth = 1500;                          // at most 1500 units, centred in the parent
//
//   LabelFit& f = tabLabel.AddComponent<LabelFit>();   // on the object with the label
//   f.designSize = 28;  f.minPixels = 11;   // never drawn under 11 px; hidden where it cannot fit
#include <cstdint>
#include <string>
#include <vector>

#include "platform/math/math.h"
#include "platform/scene/component.h"
#include "platform/scene/handle.h"
#include "platform/scene/scene_object.h"
#include "platform/ui/text_field.h"

namespace vitrine::app {

// Keeps its object's horizontal edges where they would be if the parent were at most
// maxWidth units wide and centred: the object's anchors and offsets are read against that
// column. The rect is untouched while the parent is no wider. The offsets as built are kept
// at the first update; later changes to them are overwritten.
class Column : public Component {
  VITRINE_COMPONENT(Column)
 public:
  float maxWidth = 1500;

 protected:
  void OnUpdate() override;

 private:
  bool based_ = false;
  float baseMin_ = 0, baseMax_ = 0;
};

// Keeps a label readable on a small screen: its font size is designSize canvas units, raised
// so that it is never under minPixels screen pixels. When the text cannot fit its rect at that
// size (a word wider than the rect, which would break inside the word, or more lines than the
// rect holds), the label is not drawn and what stands beside it (an icon) speaks alone.
class LabelFit : public Component {
  VITRINE_COMPONENT(LabelFit)
 public:
  float designSize = 32;
  float minPixels = 11;

  // Labels shown together or not at all (a row of tabs: all with their words, or all icons).
  std::vector<Handle<LabelFit>> row;

  // Whether the label's own text fits (as of the last update).
  bool Fits() const { return fits_; }

 protected:
  void OnUpdate() override;
  void OnLateUpdate() override;

 private:
  bool fits_ = true;
  std::string seenText_;
  Vector2 seenSize_{-1, -1};
  float seenScale_ = -1;
};

// Keeps its object's top `gap` units below the bottom of `above` (a line under a text whose
// height follows its words), moving the rect without resizing it. After the canvas has sized
// the texts in the frame's late update.
class FollowBelow : public Component {
  VITRINE_COMPONENT(FollowBelow)
 public:
  Handle<SceneObject> above;
  float gap = 40;

 protected:
  void OnLateUpdate() override;
};

// Keeps a scrolling list's bottom edge off the places where the entry it meets would look
// whole yet touch the edge. Its object is the list's frame and viewport (a rect spread over
// its parent vertically); `entries` the list it scrolls, whose first active children are
// stacked from its top. With the list at its top:
// - entries that overflow the frame by at most `growBy` units (its padding at the end,
//   say) bring the bottom edge down to hold them all;
// - otherwise the entry the bottom edge meets must show at most `mostShown` of its height (or
//   the edge falls between two entries, so that the list would seem to end there); if not,
//   the edge moves up to cut that entry, or the one above the gap, through its middle, so the
//   list plainly goes on. Scrolled to its end, the first entry meets the top edge by the same
//   measure when the entries are alike and the padding is the same at both ends.
// The bottom offset as built is kept at the first update; later changes to it are overwritten.
class ListEnds : public Component {
  VITRINE_COMPONENT(ListEnds)
 public:
  Handle<SceneObject> entries;
  float growBy = 24;
  float mostShown = 0.75f;

 protected:
  void OnLateUpdate() override;

 private:
  bool based_ = false;
  double baseBottom_ = 0;
};

// Puts its object (a control) into a row of controls, in the space between the row's group at
// the left and its group at the right, where that space holds the object's width with
// `margin` units on either side: at the row's middle, or as near it as the groups leave room
// for. There it takes the row's height and place up and down.
// Where the space is narrower, the rect stays as built. The row's children whose middle lies
// left of the row's middle make the left group, the others the right group; a row with one
// group offers the space beside it, a row without children the whole row. The anchors and
// offsets as built are kept at the first update; later changes to them are overwritten.
//
//   JoinRow& j = arButton.AddComponent<JoinRow>();   // built above the row, where it fits
//   j.row = controls.GetHandle();                    // on narrow screens
class JoinRow : public Component {
  VITRINE_COMPONENT(JoinRow)
 public:
  Handle<SceneObject> row;
  float margin = 24;

  // Whether the object stands in the row (as of the last update).
  bool Joined() const { return joined_; }

 protected:
  void OnUpdate() override;

 private:
  bool based_ = false;
  bool joined_ = false;
  Vector2 baseAnchorMin_, baseAnchorMax_, baseOffsetMin_, baseOffsetMax_;
};

// Shows `mark` (an outline, an underline) while `field` has the keyboard focus.
class FocusMark : public Component {
  VITRINE_COMPONENT(FocusMark)
 public:
  Handle<ui::TextField> field;
  Handle<SceneObject> mark;

 protected:
  void OnLateUpdate() override;
};

// The font size of a label designed at `designSize` units on a canvas drawn at `scale` pixels
// a unit, raised to at least `minPixels` pixels.
float ReadableSize(float designSize, float minPixels, float scale);

}  // namespace vitrine::app
