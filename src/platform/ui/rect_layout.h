#pragma once
// The rectangle of a user-interface object, placed relative to its parent's rectangle.
//
//   auto& r = ui::Layout(button);                 // the object's RectLayout (added if missing)
//   r.anchorMin = r.anchorMax = {0.5f, 0};        // a point at the middle of the parent's bottom
//   r.pivot = {0.5f, 0};
//   r.SetSize({300, 120});
//   r.SetPosition({0, 40});                       // its pivot 40 units above that point
//
//   auto& fill = ui::Layout(panel);               // the default: stretch over the whole parent
//   fill.offsetMin = {20, 20}; fill.offsetMax = {-20, -20};   // with a 20-unit margin
//
// The model, in canvas units (y up, origin bottom-left of the canvas):
//   anchor box = the parent rect's points at anchorMin and anchorMax (fractions 0..1 of it)
//   rect       = from (anchor box min + offsetMin) to (anchor box max + offsetMax)
// The pivot is the point of the rect (fractions of its own size) that Position() reports and
// that SetSize keeps in place. Position() is the pivot's offset from the anchor box's point at
// the same fractions, so with anchorMin == anchorMax it is the offset from the anchor point.
//
// The parent rect is the rect of the nearest ancestor object (an object without a RectLayout
// has its parent's rect); an object with a Canvas has the canvas rect; above every canvas the
// rect is empty. The transform's position, rotation and scale do not move rects (a renderer
// may still turn a graphic about its pivot with its rotation).
//
// Every rect is finite, whatever the fields hold: the layout reads a NaN or infinite anchor,
// pivot, offset, padding or spacing as 0 and clamps values and computed edges to
// ±kLayoutLimit, and the setters leave an axis alone when given a value that is not finite.
// So one bad number can neither spread NaN through a subtree (where it would stop every hit
// test below it) nor stick in a rect once it is set right again.
//
// Offsets are held and rects worked out in double (LayoutBox), and only the rects handed out
// are floats: an entry millions of units down a list keeps its exact place relative to the
// content above it, so once scrolled into view it lands on the unit, however long the list.
#include <cstddef>
#include <type_traits>

#include "platform/math/math.h"
#include "platform/scene/component.h"

namespace vitrine {
class SceneObject;
}

namespace vitrine::ui {

class Canvas;

// 2^40: a double still holds positions out here to a ten-thousandth of a unit, which is room
// for a list of billions of entries; a float rect can hold it too (finite, if coarse, for the
// far edges of such a list, which lie off every screen).
inline constexpr double kLayoutLimit = 1099511627776.0;
// A layout value as the layout reads it: NaN and infinities as 0, the rest within ±kLayoutLimit.
float LayoutValue(float v);
// The same for a value worked out in double (sums of layout values never overflow a double).
float LayoutValue(double v);
// The same, kept in double.
double LayoutExact(double v);

// A rect in canvas units as the layout works it out, in double.
struct LayoutBox {
  double x = 0, y = 0, width = 0, height = 0;
  static LayoutBox Of(const Rect& r) { return {r.x, r.y, r.width, r.height}; }
  Rect ToRect() const { return {float(x), float(y), float(width), float(height)}; }
  double Top() const { return y + height; }
};

// The rect with its edges read as layout values (so its width and height are finite too).
Rect LayoutRect(const Rect& r);

class RectLayout;

// The layout fields of a RectLayout read and write like plain vectors and flags
// (`r.offsetMin.y += 4`, `Vector2 p = r.pivot`, `r.clipsChildren = true`); a write that changes
// a value tells the layout, which marks the list holding its object for a new stacking (so a
// list restacks only after something it depends on changed). They live only inside a
// RectLayout: they cannot be copied out (read them into a Vector2 or a float instead).
template <int Field>
class LayoutVector;

// Anchors and pivots are fractions and held as floats; offsets (fields 3 and 4) in double.
template <int Field>
using LayoutNumber = std::conditional_t<(Field == 3 || Field == 4), double, float>;

template <int Field, int Axis>
class LayoutAxis {
  using Number = LayoutNumber<Field>;

 public:
  operator float() const { return float(value_); }
  // The value as held, without rounding an offset to float.
  Number Exact() const { return value_; }
  LayoutAxis& operator=(Number v) { Set(v); return *this; }
  LayoutAxis& operator=(const LayoutAxis& o) { Set(o.value_); return *this; }
  LayoutAxis& operator+=(Number v) { Set(value_ + v); return *this; }
  LayoutAxis& operator-=(Number v) { Set(value_ - v); return *this; }

 private:
  friend class LayoutVector<Field>;
  explicit LayoutAxis(Number v) : value_(v) {}
  LayoutAxis(const LayoutAxis&) = default;
  void Set(Number v);
  Number value_;
};

template <int Field>
class LayoutVector {
 public:
  LayoutAxis<Field, 0> x;
  LayoutAxis<Field, 1> y;

  operator Vector2() const { return {x, y}; }
  LayoutVector& operator=(Vector2 v) { x = v.x; y = v.y; return *this; }
  LayoutVector& operator=(const LayoutVector& o) { return *this = Vector2(o); }
  LayoutVector& operator+=(Vector2 v) { return *this = Vector2(*this) + v; }
  Vector2 operator+(Vector2 v) const { return Vector2(*this) + v; }
  Vector2 operator-(Vector2 v) const { return Vector2(*this) - v; }
  Vector2 operator-() const { return {-float(x), -float(y)}; }
  bool operator==(Vector2 v) const { return Vector2(*this) == v; }

 private:
  friend class LayoutFields;
  explicit LayoutVector(Vector2 v) : x(v.x), y(v.y) {}
  LayoutVector(const LayoutVector&) = default;
};

class LayoutFlag {
 public:
  operator bool() const { return value_; }
  LayoutFlag& operator=(bool v);
  LayoutFlag& operator=(const LayoutFlag& o) { return *this = bool(o); }

 private:
  friend class LayoutFields;
  explicit LayoutFlag(bool v) : value_(v) {}
  LayoutFlag(const LayoutFlag&) = default;
  bool value_;
};

// The fields themselves, a base of RectLayout only (a write finds its layout from here).
class LayoutFields {
 public:
  LayoutVector<0> anchorMin{{0, 0}};
  LayoutVector<1> anchorMax{{1, 1}};
  LayoutVector<2> pivot{{0.5f, 0.5f}};
  LayoutVector<3> offsetMin{{0, 0}};
  LayoutVector<4> offsetMax{{0, 0}};
  // Children are drawn and hit only inside this rect (a scroll view's viewport sets it).
  LayoutFlag clipsChildren{false};

  // Where field each field starts: three float pairs, then two double pairs, then the flag.
  static constexpr std::size_t FieldAt(int field) {
    return field <= 3 ? std::size_t(field) * 2 * sizeof(float)
                      : 3 * 2 * sizeof(float) + std::size_t(field - 3) * 2 * sizeof(double);
  }

 private:
  friend class RectLayout;
  template <int, int>
  friend class LayoutAxis;
  friend class LayoutFlag;
  LayoutFields() = default;
  LayoutFields(const LayoutFields&) = default;
  LayoutFields& operator=(const LayoutFields&) = delete;
  // Called by every write that changes a value.
  void Changed();
  static LayoutFields& Of(void* field, std::size_t offset) {
    return *reinterpret_cast<LayoutFields*>(static_cast<char*>(field) - offset);
  }
};

template <int Field, int Axis>
void LayoutAxis<Field, Axis>::Set(Number v) {
  // A NaN never equals itself: writing one counts as a change, as it should.
  const bool same = value_ == v;
  value_ = v;
  if (!same) LayoutFields::Of(this, LayoutFields::FieldAt(Field) + sizeof(Number) * Axis).Changed();
}

inline LayoutFlag& LayoutFlag::operator=(bool v) {
  const bool same = value_ == v;
  value_ = v;
  if (!same) LayoutFields::Of(this, LayoutFields::FieldAt(5)).Changed();
  return *this;
}

class RectLayout : public Component, public LayoutFields {
  VITRINE_COMPONENT(RectLayout)
 public:
  RectLayout() { AddKind(kKindLayout); }
  RectLayout(const RectLayout& o) : Component(o), LayoutFields(o) {}

  // This rect for a given parent rect (both in canvas units).
  Rect RectIn(const Rect& parent) const;
  LayoutBox BoxIn(const LayoutBox& parent) const;

  // In canvas units, and in screen pixels (y up, origin bottom-left).
  Rect WorldRect() const;
  Rect ScreenRect() const;
  Rect ParentRect() const;

  Vector2 Size() const;
  // Resizes about the pivot (on both axes, or one).
  void SetSize(Vector2 size);
  void SetWidth(double width);
  void SetHeight(double height);
  Vector2 Position() const;
  // Moves the rect so that Position() becomes `position`; the size stays.
  void SetPosition(Vector2 position);
  // Sets anchors, pivot, size and position in one go.
  void Place(Vector2 anchorMin, Vector2 anchorMax, Vector2 pivot, Vector2 position, Vector2 size);

 protected:
  void OnTurnedOrScaled() override;

 private:
  friend class LayoutFields;
  // Resizes about the pivot on the axes given a finite size.
  void Resize(double width, double height);
  // Marks the lists that stack this object (those on its parent) for a new stacking.
  void MarkParentLists();
};

// The object's RectLayout, added when it has none.
RectLayout& Layout(SceneObject& object);
// The object's first RectLayout and its first Canvas, or nullptr (as GetComponent finds them,
// without its cast per component).
RectLayout* LayoutOf(const SceneObject& object);
Canvas* CanvasOn(const SceneObject& object);

// The rect of any object in canvas units and in screen pixels (see the model above).
Rect WorldRectOf(const SceneObject& object);
LayoutBox WorldBoxOf(const SceneObject& object);
Rect ScreenRectOf(const SceneObject& object);
// The nearest canvas at or above the object (enabled or not), or nullptr.
Canvas* CanvasOf(const SceneObject& object);
// Screen pixels per canvas unit for the object's canvas (1 without one).
float ScaleOf(const SceneObject& object);

// Brings computed sizes up to date below `root`, children before parents: labels that fit
// their height to their text, then vertical lists. The canvas runs it every late update and
// the dispatcher before it hit-tests; call it after changing a list to read its size at once.
void RefreshLayout(SceneObject& root);

}  // namespace vitrine::ui
