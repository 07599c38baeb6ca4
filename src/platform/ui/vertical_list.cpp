#include "platform/ui/vertical_list.h"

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
    if (auto* r = child->GetComponent<RectLayout>(); r && r->Enabled()) f(*r);
  }
}
}  // namespace

float VerticalList::ContentHeight() const {
  float total = padding.top + padding.bottom;
  int count = 0;
  ForEachLaidOut(Object(), [&](RectLayout& r) {
    total += r.Size().y;
    ++count;
  });
  if (count > 1) total += spacing * float(count - 1);
  return total;
}

void VerticalList::ApplyWidths() {
  if (!stretchWidth) return;
  ForEachLaidOut(Object(), [&](RectLayout& r) {
    r.anchorMin.x = 0;
    r.anchorMax.x = 1;
    r.offsetMin.x = padding.left;
    r.offsetMax.x = -padding.right;
  });
}

void VerticalList::Apply() {
  ApplyWidths();
  // Every child, inactive ones too, is first hung from the top edge with the height it has
  // now, so that its height no longer follows the container: a child stretched over the
  // container (the default rect) would otherwise change whenever the list resizes it.
  std::vector<std::pair<RectLayout*, float>> items;
  for (auto& child : Object().Children()) {
    auto* r = child->GetComponent<RectLayout>();
    if (!r || !r->Enabled()) continue;
    if (r->anchorMin.y != 1 || r->anchorMax.y != 1) {
      float h = r->Size().y;
      r->anchorMin.y = r->anchorMax.y = 1;
      r->offsetMin.y = r->offsetMax.y - h;
    }
    if (child->ActiveSelf()) items.push_back({r, r->offsetMax.y - r->offsetMin.y});
  }
  if (fitHeight) {
    float total = padding.top + padding.bottom;
    for (auto& [r, h] : items) total += h;
    if (items.size() > 1) total += spacing * float(items.size() - 1);
    if (auto* own = Object().GetComponent<RectLayout>()) own->SetHeight(total);
  }
  float top = padding.top;
  for (auto& [r, h] : items) {
    r->offsetMax.y = -top;
    r->offsetMin.y = -top - h;
    top += h + spacing;
  }
}

}  // namespace vitrine::ui
