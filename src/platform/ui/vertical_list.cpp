#include "platform/ui/vertical_list.h"

#include <algorithm>
#include <utility>
#include <vector>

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
  double h = double(LayoutValue(r.offsetMax.y)) - double(LayoutValue(r.offsetMin.y));
  return std::clamp(h, 0.0, double(kLayoutLimit));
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

void VerticalList::ApplyWidths() {
  if (!stretchWidth) return;
  ForEachLaidOut(Object(), [&](RectLayout& r) {
    r.anchorMin.x = 0;
    r.anchorMax.x = 1;
    r.offsetMin.x = LayoutValue(padding.left);
    r.offsetMax.x = -LayoutValue(padding.right);
  });
}

void VerticalList::Apply() {
  ApplyWidths();
  // Every child, inactive ones too, is first hung from the top edge with the height it has
  // now, so that its height no longer follows the container: a child stretched over the
  // container (the default rect) would otherwise change whenever the list resizes it.
  std::vector<std::pair<RectLayout*, double>> items;
  double heights = 0;
  for (auto& child : Object().Children()) {
    auto* r = LayoutOf(*child);
    if (!r || !r->Enabled()) continue;
    if (r->anchorMin.y != 1 || r->anchorMax.y != 1) {
      float h = std::max(0.0f, r->Size().y);
      r->anchorMin.y = r->anchorMax.y = 1;
      r->offsetMax.y = LayoutValue(r->offsetMax.y);
      r->offsetMin.y = LayoutValue(r->offsetMax.y - h);
    }
    if (child->ActiveSelf()) {
      items.push_back({r, HungHeight(*r)});
      heights += items.back().second;
    }
  }
  if (fitHeight) {
    if (auto* own = LayoutOf(Object()))
      own->SetHeight(LayoutValue(Stacked(padding, spacing, heights, items.size())));
  }
  double top = LayoutValue(padding.top);
  double gap = LayoutValue(spacing);
  for (auto& [r, h] : items) {
    // Past the layout's limits the entries pile up at an end, each keeping its height (so
    // that a list that was spread too far comes back whole once set right).
    double at = std::clamp(top, -double(kLayoutLimit), double(kLayoutLimit) - h);
    r->offsetMax.y = LayoutValue(-at);
    r->offsetMin.y = LayoutValue(-at - h);
    top += h + gap;
  }
}

}  // namespace vitrine::ui
