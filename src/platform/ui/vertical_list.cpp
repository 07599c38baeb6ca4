#include "platform/ui/vertical_list.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "platform/scene/render_components.h"
#include "platform/scene/scene.h"
#include "platform/scene/scene_object.h"
#include "platform/ui/rect_layout.h"

namespace vitrine::ui {

namespace {
template <class F>
void ForEachLaidOut(const SceneObject& object, F&& f) {
  for (auto& child : object.Children()) {
    if (!child->ActiveSelf()) continue;
    if (auto* r = LayoutOf(*child); r && r->Enabled()) f(*r);
  }
}

// The height a hung child takes in the list: within [0, kLayoutLimit] whatever its offsets
// hold (rect_layout.h: layout values).
double HungHeight(const RectLayout& r) {
  double h = LayoutExact(r.offsetMax.y.Exact()) - LayoutExact(r.offsetMin.y.Exact());
  return std::clamp(h, 0.0, kLayoutLimit);
}

// Padding, spacing and the heights of `count` children of `heights` in total. In double, so
// that no number of children overflows it.
double Stacked(const Padding& padding, float spacing, double heights, std::size_t count) {
  double total = double(LayoutValue(padding.top)) + double(LayoutValue(padding.bottom)) + heights;
  if (count > 1) total += double(LayoutValue(spacing)) * double(count - 1);
  return total;
}
}  // namespace

float VerticalList::ContentHeight() const {
  double heights = 0;
  std::size_t count = 0;
  ForEachLaidOut(Object(), [&](RectLayout& r) {
    heights += std::max(0.0f, r.Size().y);
    ++count;
  });
  return LayoutValue(Stacked(padding, spacing, heights, count));
}

namespace {
bool SameValue(float a, float b) { return a == b || (a != a && b != b); }
bool SamePadding(const Padding& a, const Padding& b) {
  return SameValue(a.left, b.left) && SameValue(a.right, b.right) && SameValue(a.top, b.top) &&
         SameValue(a.bottom, b.bottom);
}
}  // namespace

VerticalList::Shape VerticalList::OwnShape(const RectLayout& own) {
  Shape shape;
  shape.anchorMin = own.anchorMin.y;
  shape.anchorMax = own.anchorMax.y;
  shape.span = own.offsetMax.y.Exact() - own.offsetMin.y.Exact();
  // The parent's height counts only when the anchors spread the rect over part of it.
  if (shape.anchorMin != shape.anchorMax) shape.parentHeight = own.ParentRect().height;
  return shape;
}

bool VerticalList::SameShape(const Shape& a, const Shape& b) {
  return SameValue(a.anchorMin, b.anchorMin) && SameValue(a.anchorMax, b.anchorMax) &&
         SameValue(a.parentHeight, b.parentHeight) && (a.span == b.span || (a.span != a.span && b.span != b.span));
}

bool VerticalList::UpToDate() const {
  if (stale_ || appliedFor_ != &Object()) return false;
  const Scene* scene = Object().GetScene();
  if (!scene || appliedScene_ != scene->Serial() || appliedVersion_ != scene->StructureVersion()) return false;
  if (!SameValue(appliedSpacing_, spacing) || !SamePadding(appliedPadding_, padding) ||
      appliedStretch_ != stretchWidth || appliedFit_ != fitHeight)
    return false;
  return true;
}

void VerticalList::ApplyWidths() {
  if (!stretchWidth || UpToDate()) return;
  ForEachLaidOut(Object(), [&](RectLayout& r) {
    r.anchorMin.x = 0;
    r.anchorMax.x = 1;
    r.offsetMin.x = LayoutValue(padding.left);
    r.offsetMax.x = -LayoutValue(padding.right);
  });
}

bool VerticalList::ChildrenArePlain() {
  // Walks everything below the children, so only once per change of the scene's structure.
  const Scene* scene = Object().GetScene();
  if (!scene) return false;
  if (plainScene_ == scene->Serial() && plainVersion_ == scene->StructureVersion()) return plain_;
  bool plain = true;
  for (auto& child : Object().Children()) {
    // In the shape of the children: entries whose own children wait are not made for this.
    child->WalkShape(true, [&](const SceneObject& o) {
      for (auto& c : o.Components())
        if (c->HasKind(kKindCanvas | kKindCamera | kKindMeshRenderer)) {
          plain = false;
          return false;
        }
      return true;
    });
    if (!plain) break;
  }
  plainScene_ = scene->Serial();
  plainVersion_ = scene->StructureVersion();
  plain_ = plain;
  return plain;
}

const std::vector<StackedChild>* VerticalList::Stacking() const {
  const Scene* scene = Object().GetScene();
  if (!stackingUsable_ || stackedFor_ != &Object() || !scene || stackedScene_ != scene->Serial() ||
      stackedVersion_ != scene->StructureVersion())
    return nullptr;
  return &stacked_;
}

void VerticalList::Meeting(const std::vector<StackedChild>& stacked, double listTop, float low, float high,
                           std::size_t& first, std::size_t& last) {
  // A unit of slack on each side: a child kept in doubt is only walked as before.
  const double top = listTop, lo = double(low) - 1, hi = double(high) + 1;
  auto begin = stacked.begin();
  // Bottoms go down the list: the first child whose bottom is at or below the band's top...
  first = std::size_t(std::partition_point(begin, stacked.end(), [&](const StackedChild& c) {
                        return top + c.bottom > hi;
                      }) - begin);
  // ...to the last one whose top is at or above the band's bottom.
  last = std::size_t(std::partition_point(begin, stacked.end(), [&](const StackedChild& c) {
                       return top + c.top >= lo;
                     }) - begin);
  if (last < first) last = first;
}

void VerticalList::Apply() {
  if (UpToDate()) {
    // The children stand as they were stacked; only the own height may need setting again.
    RectLayout* own = fitHeight ? LayoutOf(Object()) : nullptr;
    if (own && !SameShape(OwnShape(*own), appliedShape_)) {
      own->SetHeight(fittedHeight_);
      appliedShape_ = OwnShape(*own);
    }
    return;
  }
  ApplyWidths();
  // Every child, inactive ones too, is first hung from the top edge with the height it has
  // now, so that its height no longer follows the container: a child stretched over the
  // container (the default rect) would otherwise change whenever the list resizes it.
  std::vector<std::pair<RectLayout*, double>> items;
  double heights = 0;
  bool usable = true;
  for (auto& child : Object().Children()) {
    auto* r = LayoutOf(*child);
    if (!r || !r->Enabled()) {
      if (child->ActiveSelf()) usable = false;  // an active child this list does not place
      continue;
    }
    if (r->anchorMin.y != 1 || r->anchorMax.y != 1) {
      double h = std::max(0.0f, r->Size().y);
      r->anchorMin.y = r->anchorMax.y = 1;
      r->offsetMax.y = LayoutExact(r->offsetMax.y.Exact());
      r->offsetMin.y = LayoutExact(r->offsetMax.y.Exact() - h);
    }
    if (child->ActiveSelf()) {
      items.push_back({r, HungHeight(*r)});
      heights += items.back().second;
    }
  }
  if (fitHeight) {
    if (auto* own = LayoutOf(Object())) {
      fittedHeight_ = LayoutExact(Stacked(padding, spacing, heights, items.size()));
      own->SetHeight(fittedHeight_);
    }
  }
  double top = LayoutValue(padding.top);
  double gap = LayoutValue(spacing);
  stacked_.clear();
  if (usable) stacked_.reserve(items.size());
  for (auto& [r, h] : items) {
    // Past the layout's limits the entries pile up at an end, each keeping its height (so
    // that a list that was spread too far comes back whole once set right).
    double at = std::clamp(top, -kLayoutLimit, kLayoutLimit - h);
    r->offsetMax.y = -at;
    r->offsetMin.y = -at - h;
    top += h + gap;
    if (!usable) continue;
    const Transform& t = r->Object().GetTransform();
    if (!r->clipsChildren || !Quaternion::Same(t.LocalRotation(), Quaternion::Identity()) ||
        t.LocalScale() != Vector3::One() ||
        (!stacked_.empty() &&
         (r->offsetMax.y.Exact() > stacked_.back().top || r->offsetMin.y.Exact() > stacked_.back().bottom))) {
      usable = false;  // something below could show outside its rect, or the order is not downward
      continue;
    }
    stacked_.push_back({&r->Object(), r->offsetMax.y.Exact(), r->offsetMin.y.Exact()});
  }
  const Scene* scene = Object().GetScene();
  // Every write above marked this list stale; what it stacked by is recorded now.
  stale_ = !scene;
  if (scene) {
    appliedFor_ = &Object();
    appliedScene_ = scene->Serial();
    appliedVersion_ = scene->StructureVersion();
    appliedSpacing_ = spacing;
    appliedPadding_ = padding;
    appliedStretch_ = stretchWidth;
    appliedFit_ = fitHeight;
    if (const RectLayout* own = LayoutOf(Object())) appliedShape_ = OwnShape(*own);
  }
  stackingUsable_ = usable && scene && ChildrenArePlain();
  if (!stackingUsable_) {
    stacked_.clear();
    return;
  }
  stackedFor_ = &Object();
  stackedScene_ = scene->Serial();
  stackedVersion_ = scene->StructureVersion();
}

}  // namespace vitrine::ui
