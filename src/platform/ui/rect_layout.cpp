#include "platform/ui/rect_layout.h"

#include "platform/scene/scene_object.h"
#include "platform/ui/canvas.h"
#include "platform/ui/text.h"
#include "platform/ui/vertical_list.h"

namespace vitrine::ui {

Rect RectLayout::RectIn(const Rect& parent) const {
  float x0 = parent.x + parent.width * anchorMin.x + offsetMin.x;
  float y0 = parent.y + parent.height * anchorMin.y + offsetMin.y;
  float x1 = parent.x + parent.width * anchorMax.x + offsetMax.x;
  float y1 = parent.y + parent.height * anchorMax.y + offsetMax.y;
  return {x0, y0, x1 - x0, y1 - y0};
}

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

void RectLayout::SetSize(Vector2 size) {
  Vector2 now = Size();
  Vector2 d = size - now;
  offsetMin.x -= d.x * pivot.x;
  offsetMin.y -= d.y * pivot.y;
  offsetMax.x += d.x * (1 - pivot.x);
  offsetMax.y += d.y * (1 - pivot.y);
}

void RectLayout::SetWidth(float width) { SetSize({width, Size().y}); }
void RectLayout::SetHeight(float height) { SetSize({Size().x, height}); }

Vector2 RectLayout::Position() const {
  return {offsetMin.x * (1 - pivot.x) + offsetMax.x * pivot.x,
          offsetMin.y * (1 - pivot.y) + offsetMax.y * pivot.y};
}

void RectLayout::SetPosition(Vector2 position) {
  Vector2 d = position - Position();
  offsetMin += d;
  offsetMax += d;
}

void RectLayout::Place(Vector2 aMin, Vector2 aMax, Vector2 p, Vector2 position, Vector2 size) {
  anchorMin = aMin;
  anchorMax = aMax;
  pivot = p;
  offsetMin = offsetMax = {0, 0};
  SetSize(size);
  SetPosition(position);
}

RectLayout& Layout(SceneObject& object) {
  if (auto* r = object.GetComponent<RectLayout>()) return *r;
  return object.AddComponent<RectLayout>();
}

Rect WorldRectOf(const SceneObject& object) {
  if (auto* canvas = object.GetComponent<Canvas>()) return canvas->CanvasRect();
  const SceneObject* parent = object.Parent();
  Rect parentRect = parent ? WorldRectOf(*parent) : Rect{};
  if (auto* r = object.GetComponent<RectLayout>()) return r->RectIn(parentRect);
  return parentRect;
}

Canvas* CanvasOf(const SceneObject& object) { return object.GetComponentInParent<Canvas>(); }

float ScaleOf(const SceneObject& object) {
  Canvas* c = CanvasOf(object);
  return c ? c->ScaleFactor() : 1;
}

Rect ScreenRectOf(const SceneObject& object) {
  Rect r = WorldRectOf(object);
  float s = ScaleOf(object);
  return {r.x * s, r.y * s, r.width * s, r.height * s};
}

namespace {
void RefreshBelow(SceneObject& object) {
  // Widths come from above and heights from below: lists place their children's widths
  // before the children measure their text, and stack them after.
  for (auto& c : object.Components())
    if (auto* list = dynamic_cast<VerticalList*>(c.get()); list && list->Enabled()) list->ApplyWidths();
  for (auto& child : object.Children())
    if (child->ActiveSelf()) RefreshBelow(*child);
  for (auto& c : object.Components()) {
    if (!c->Enabled()) continue;
    if (auto* text = dynamic_cast<TextGraphic*>(c.get()); text && text->fitHeight) {
      if (auto* r = object.GetComponent<RectLayout>()) r->SetHeight(text->PreferredSize().y);
    }
  }
  for (auto& c : object.Components())
    if (auto* list = dynamic_cast<VerticalList*>(c.get()); list && list->Enabled()) list->Apply();
}
}  // namespace

void RefreshLayout(SceneObject& root) {
  if (root.ActiveInHierarchy()) RefreshBelow(root);
}

}  // namespace vitrine::ui
