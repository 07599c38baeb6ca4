#include "platform/ui/vertical_list.h"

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
  if (fitHeight) {
    if (auto* own = Object().GetComponent<RectLayout>()) own->SetHeight(ContentHeight());
  }
  float top = padding.top;
  ForEachLaidOut(Object(), [&](RectLayout& r) {
    // Hang the child from the list's top edge, `top` units down, keeping its height.
    float h = r.Size().y;
    r.anchorMin.y = 1;
    r.anchorMax.y = 1;
    r.offsetMax.y = -top;
    r.offsetMin.y = -top - h;
    top += h + spacing;
  });
}

}  // namespace vitrine::ui
