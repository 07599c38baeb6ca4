#include "platform/ui/rect_layout.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <type_traits>
#include <vector>

#include "platform/scene/scene_object.h"
#include "platform/ui/canvas.h"
#include "platform/ui/text.h"
#include "platform/ui/vertical_list.h"

namespace vitrine::ui {

// A write finds the fields from its own address: the fields sit one after another.
static_assert(std::is_standard_layout_v<LayoutFields>);
static_assert(offsetof(LayoutFields, anchorMin) == LayoutFields::FieldAt(0));
static_assert(offsetof(LayoutFields, anchorMax) == LayoutFields::FieldAt(1));
static_assert(offsetof(LayoutFields, pivot) == LayoutFields::FieldAt(2));
static_assert(offsetof(LayoutFields, offsetMin) == LayoutFields::FieldAt(3));
static_assert(offsetof(LayoutFields, offsetMax) == LayoutFields::FieldAt(4));
static_assert(offsetof(LayoutFields, clipsChildren) == LayoutFields::FieldAt(5));
static_assert(sizeof(LayoutVector<0>) == 2 * sizeof(float) && offsetof(LayoutVector<0>, y) == sizeof(float));
static_assert(sizeof(LayoutVector<3>) == 2 * sizeof(double) && offsetof(LayoutVector<3>, y) == sizeof(double));

void LayoutFields::Changed() { static_cast<RectLayout*>(this)->MarkParentLists(); }

void RectLayout::OnTurnedOrScaled() { MarkParentLists(); }

void RectLayout::MarkParentLists() {
  if (!IsAttached()) return;
  const SceneObject* parent = Object().Parent();
  if (!parent) return;
  for (auto& c : parent->Components())
    if (c->HasKind(Component::kKindList)) static_cast<VerticalList*>(c.get())->MarkStale();
}

float LayoutValue(float v) {
  if (!std::isfinite(v)) return 0;
  return std::clamp(v, -float(kLayoutLimit), float(kLayoutLimit));
}

double LayoutExact(double v) {
  if (!std::isfinite(v)) return 0;
  return std::clamp(v, -kLayoutLimit, kLayoutLimit);
}

float LayoutValue(double v) { return float(LayoutExact(v)); }

namespace {
struct ExactPoint {
  double x, y;
};
template <int Field>
ExactPoint LayoutPoint(const LayoutVector<Field>& v) {
  return {LayoutExact(v.x.Exact()), LayoutExact(v.y.Exact())};
}

LayoutBox Bounded(const LayoutBox& r) {
  double x0 = LayoutExact(r.x), y0 = LayoutExact(r.y);
  double x1 = LayoutExact(x0 + LayoutExact(r.width));
  double y1 = LayoutExact(y0 + LayoutExact(r.height));
  return {x0, y0, x1 - x0, y1 - y0};
}
}  // namespace

Rect LayoutRect(const Rect& r) { return Bounded(LayoutBox::Of(r)).ToRect(); }

LayoutBox RectLayout::BoxIn(const LayoutBox& parentIn) const {
  LayoutBox parent = Bounded(parentIn);
  ExactPoint aMin = LayoutPoint(anchorMin), aMax = LayoutPoint(anchorMax);
  ExactPoint oMin = LayoutPoint(offsetMin), oMax = LayoutPoint(offsetMax);
  auto edge = [](double start, double length, double anchor, double offset) {
    return LayoutExact(start + length * anchor + offset);
  };
  double x0 = edge(parent.x, parent.width, aMin.x, oMin.x);
  double y0 = edge(parent.y, parent.height, aMin.y, oMin.y);
  double x1 = edge(parent.x, parent.width, aMax.x, oMax.x);
  double y1 = edge(parent.y, parent.height, aMax.y, oMax.y);
  return {x0, y0, x1 - x0, y1 - y0};
}

Rect RectLayout::RectIn(const Rect& parent) const { return BoxIn(LayoutBox::Of(parent)).ToRect(); }

Rect RectLayout::WorldRect() const { return WorldRectOf(Object()); }
Rect RectLayout::ScreenRect() const { return ScreenRectOf(Object()); }

Rect RectLayout::ParentRect() const {
  const SceneObject* parent = Object().Parent();
  return parent ? WorldRectOf(*parent) : Rect{};
}

Vector2 RectLayout::Size() const {
  Rect r = RectIn(ParentRect());
  return {r.width, r.height};
}

void RectLayout::Resize(double width, double height) {
  const SceneObject* parent = Object().Parent();
  LayoutBox now = BoxIn(parent ? WorldBoxOf(*parent) : LayoutBox{});
  ExactPoint p = LayoutPoint(pivot);
  // An axis given a value that is not finite stays as it is.
  double dx = std::isfinite(width) ? width - now.width : 0;
  double dy = std::isfinite(height) ? height - now.height : 0;
  ExactPoint oMin = LayoutPoint(offsetMin), oMax = LayoutPoint(offsetMax);
  offsetMin.x = LayoutExact(oMin.x - dx * p.x);
  offsetMin.y = LayoutExact(oMin.y - dy * p.y);
  offsetMax.x = LayoutExact(oMax.x + dx * (1 - p.x));
  offsetMax.y = LayoutExact(oMax.y + dy * (1 - p.y));
}

void RectLayout::SetSize(Vector2 size) { Resize(size.x, size.y); }
void RectLayout::SetWidth(double width) { Resize(width, std::nan("")); }
void RectLayout::SetHeight(double height) { Resize(std::nan(""), height); }

Vector2 RectLayout::Position() const {
  ExactPoint p = LayoutPoint(pivot);
  ExactPoint oMin = LayoutPoint(offsetMin), oMax = LayoutPoint(offsetMax);
  return {LayoutValue(oMin.x * (1 - p.x) + oMax.x * p.x), LayoutValue(oMin.y * (1 - p.y) + oMax.y * p.y)};
}

void RectLayout::SetPosition(Vector2 position) {
  ExactPoint p = LayoutPoint(pivot);
  ExactPoint oMin = LayoutPoint(offsetMin), oMax = LayoutPoint(offsetMax);
  double dx = std::isfinite(position.x) ? position.x - (oMin.x * (1 - p.x) + oMax.x * p.x) : 0;
  double dy = std::isfinite(position.y) ? position.y - (oMin.y * (1 - p.y) + oMax.y * p.y) : 0;
  offsetMin.x = LayoutExact(oMin.x + dx);
  offsetMin.y = LayoutExact(oMin.y + dy);
  offsetMax.x = LayoutExact(oMax.x + dx);
  offsetMax.y = LayoutExact(oMax.y + dy);
}

void RectLayout::Place(Vector2 aMin, Vector2 aMax, Vector2 p, Vector2 position, Vector2 size) {
  anchorMin = aMin;
  anchorMax = aMax;
  pivot = p;
  offsetMin = Vector2{0, 0};
  offsetMax = Vector2{0, 0};
  SetSize(size);
  SetPosition(position);
}

RectLayout* LayoutOf(const SceneObject& object) {
  for (auto& c : object.Components())
    if (c->HasKind(Component::kKindLayout)) return static_cast<RectLayout*>(c.get());
  return nullptr;
}

Canvas* CanvasOn(const SceneObject& object) {
  for (auto& c : object.Components())
    if (c->HasKind(Component::kKindCanvas)) return static_cast<Canvas*>(c.get());
  return nullptr;
}

RectLayout& Layout(SceneObject& object) {
  if (auto* r = LayoutOf(object)) return *r;
  return object.AddComponent<RectLayout>();
}

LayoutBox WorldBoxOf(const SceneObject& object) {
  if (auto* canvas = CanvasOn(object)) return LayoutBox::Of(canvas->CanvasRect());
  const SceneObject* parent = object.Parent();
  LayoutBox parentBox = parent ? WorldBoxOf(*parent) : LayoutBox{};
  if (auto* r = LayoutOf(object)) return r->BoxIn(parentBox);
  return parentBox;
}

Rect WorldRectOf(const SceneObject& object) { return WorldBoxOf(object).ToRect(); }

Canvas* CanvasOf(const SceneObject& object) {
  for (const SceneObject* o = &object; o; o = o->Parent())
    if (Canvas* c = CanvasOn(*o)) return c;
  return nullptr;
}

float ScaleOf(const SceneObject& object) {
  Canvas* c = CanvasOf(object);
  return c ? c->ScaleFactor() : 1;
}

Rect ScreenRectOf(const SceneObject& object) {
  Rect r = WorldRectOf(object);
  float s = ScaleOf(object);
  return {r.x * s, r.y * s, r.width * s, r.height * s};  // finite: the scale is bounded
}

namespace {

struct Band {
  float low = 0, high = 0;
};

// The vertical band of the canvas that the clipping rects at and above `object` leave
// visible, when there is one and nothing on the way up turns or scales.
std::optional<Band> VisibleBand(const SceneObject& object) {
  std::optional<Band> band;
  for (const SceneObject* o = &object; o; o = o->Parent()) {
    if (CanvasOn(*o)) break;
    const Transform& t = o->GetTransform();
    if (!Quaternion::Same(t.LocalRotation(), Quaternion::Identity()) || t.LocalScale() != Vector3::One())
      return std::nullopt;
    if (const RectLayout* r = LayoutOf(*o); r && r->clipsChildren) {
      Rect w = WorldRectOf(*o);
      Band b{w.y, w.y + w.height};
      band = band ? Band{std::max(band->low, b.low), std::min(band->high, b.high)} : b;
    }
  }
  return band;
}

// The one enabled list on the object, when it has exactly one.
VerticalList* OnlyList(const SceneObject& object) {
  VerticalList* found = nullptr;
  for (auto& c : object.Components())
    if (c->HasKind(Component::kKindList) && c->Enabled()) {
      if (found) return nullptr;
      found = static_cast<VerticalList*>(c.get());
    }
  return found;
}

void RefreshBelow(SceneObject& object);

// The children of a stacked list that the visible band may show; nullopt when the list
// cannot tell (then every child is refreshed).
std::optional<std::vector<SceneObject*>> ShownChildren(const SceneObject& object, const VerticalList* list,
                                                       const std::optional<Band>& band) {
  const std::vector<StackedChild>* stacked = list ? list->Stacking() : nullptr;
  if (!stacked || !band) return std::nullopt;
  std::size_t first = 0, last = 0;
  VerticalList::Meeting(*stacked, WorldBoxOf(object).Top(), band->low, band->high, first, last);
  std::vector<SceneObject*> out;
  out.reserve(last - first);
  for (std::size_t i = first; i < last; ++i) out.push_back((*stacked)[i].object);
  return out;
}

void RefreshBelow(SceneObject& object) {
  // Widths come from above and heights from below: lists place their children's widths
  // before the children measure their text, and stack them after. Below a clipping viewport,
  // a stacked list refreshes only the children the viewport can show.
  VerticalList* only = OnlyList(object);
  std::optional<Band> band = only ? VisibleBand(object) : std::nullopt;
  // A list that has no stacking yet (new, or the scene's structure changed) under a viewport
  // stacks first, so that here too only the children it shows are refreshed, as on any other
  // frame; those that come into view later are refreshed then.
  if (band && !only->Stacking()) only->Apply();
  if (!only || !only->Stacking()) band.reset();
  for (auto& c : object.Components())
    if (c->HasKind(Component::kKindList) && c->Enabled()) static_cast<VerticalList*>(c.get())->ApplyWidths();
  std::optional<std::vector<SceneObject*>> shown = ShownChildren(object, only, band);
  if (shown) {
    for (SceneObject* child : *shown)
      if (child->ActiveSelf()) RefreshBelow(*child);
  } else {
    for (auto& child : object.Children())
      if (child->ActiveSelf()) RefreshBelow(*child);
  }
  for (auto& c : object.Components()) {
    if (!c->HasKind(Component::kKindText) || !c->Enabled()) continue;
    if (static_cast<TextGraphic*>(c.get())->fitHeight) {
      if (auto* r = LayoutOf(object)) r->SetHeight(static_cast<TextGraphic*>(c.get())->PreferredSize().y);
    }
  }
  for (auto& c : object.Components())
    if (c->HasKind(Component::kKindList) && c->Enabled()) static_cast<VerticalList*>(c.get())->Apply();
  if (!shown) return;
  // The stacking may have moved children into view: those are refreshed too, and the list
  // stacked again when any was.
  std::optional<std::vector<SceneObject*>> now = ShownChildren(object, only, band);
  if (!now) return;
  bool more = false;
  std::sort(shown->begin(), shown->end());
  for (SceneObject* child : *now)
    if (child->ActiveSelf() && !std::binary_search(shown->begin(), shown->end(), child)) {
      RefreshBelow(*child);
      more = true;
    }
  if (more) only->Apply();
}
}  // namespace

void RefreshLayout(SceneObject& root) {
  if (root.ActiveInHierarchy()) RefreshBelow(root);
}

}  // namespace vitrine::ui
