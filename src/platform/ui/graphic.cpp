#include "platform/ui/graphic.h"

#include <algorithm>

#include "platform/scene/scene.h"
#include "platform/ui/canvas.h"
#include "platform/ui/group.h"
#include "platform/ui/rect_layout.h"

namespace vitrine::ui {

namespace {

std::optional<Rect> Intersect(const std::optional<Rect>& a, const Rect& b) {
  if (!a) return b;
  float x0 = std::max(a->x, b.x), y0 = std::max(a->y, b.y);
  float x1 = std::min(a->x + a->width, b.x + b.width);
  float y1 = std::min(a->y + a->height, b.y + b.height);
  return Rect{x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0)};
}

Rect Scaled(const Rect& r, float s) { return {r.x * s, r.y * s, r.width * s, r.height * s}; }

Color Multiply(Color a, Color b) { return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a}; }

// State inherited down the tree while the draw list is built.
struct Inherited {
  const Canvas* canvas = nullptr;
  int layer = -1;
  Rect rect;  // canvas units
  float scale = 1;
  GroupState group;
  std::optional<Rect> clip;  // pixels
};

struct Layer {
  int sortOrder = 0;
  std::vector<DrawItem> items;
};

void Collect(const SceneObject& object, Inherited state, std::vector<Layer>& layers) {
  if (!object.ActiveSelf()) return;
  for (const auto& c : object.Components()) {
    if (auto* canvas = dynamic_cast<const Canvas*>(c.get())) {
      if (!canvas->Enabled()) return;  // hides everything below it
      state.canvas = canvas;
      state.layer = int(layers.size());
      layers.push_back({canvas->sortOrder, {}});
      state.scale = canvas->ScaleFactor();
      state.rect = canvas->CanvasRect();
      break;
    }
  }
  if (!object.GetComponent<Canvas>()) {
    if (auto* r = object.GetComponent<RectLayout>()) state.rect = r->RectIn(state.rect);
  }
  CombineGroupsOf(object, state.group);
  if (state.layer >= 0) {
    for (const auto& c : object.Components()) {
      auto* g = dynamic_cast<Graphic*>(c.get());
      if (!g || !g->Enabled()) continue;
      DrawItem item;
      item.graphic = g;
      item.canvas = state.canvas;
      item.screenRect = Scaled(state.rect, state.scale);
      item.scale = state.scale;
      Color color = Multiply(g->color, g->Tint());
      color.a *= state.group.alpha;
      item.color = color;
      item.clip = state.clip;
      item.blocksPointer = state.group.blocksPointer;
      item.interactable = state.group.interactable;
      layers[std::size_t(state.layer)].items.push_back(item);
    }
  }
  if (auto* r = object.GetComponent<RectLayout>(); r && r->clipsChildren)
    state.clip = Intersect(state.clip, Scaled(state.rect, state.scale));
  for (const auto& child : object.Children()) Collect(*child, state, layers);
}

}  // namespace

std::vector<DrawItem> BuildDrawList(const Scene& scene) {
  std::vector<Layer> layers;
  for (const auto& root : scene.Roots()) Collect(*root, Inherited{}, layers);
  std::stable_sort(layers.begin(), layers.end(),
                   [](const Layer& a, const Layer& b) { return a.sortOrder < b.sortOrder; });
  std::vector<DrawItem> out;
  for (auto& layer : layers) out.insert(out.end(), layer.items.begin(), layer.items.end());
  return out;
}

const DrawItem* HitTest(const std::vector<DrawItem>& list, Vector2 p) {
  for (auto it = list.rbegin(); it != list.rend(); ++it) {
    if (!it->graphic->raycastTarget || !it->blocksPointer) continue;
    if (!it->screenRect.Contains(p)) continue;
    if (it->clip && !it->clip->Contains(p)) continue;
    return &*it;
  }
  return nullptr;
}

Rect Graphic::WorldRect() const { return WorldRectOf(Object()); }
Rect Graphic::ScreenRect() const { return ScreenRectOf(Object()); }

float Graphic::EffectiveAlpha() const { return color.a * EffectiveGroup(Object()).alpha; }

Color Graphic::DrawColor() const {
  Color c = Multiply(color, tint_);
  c.a *= EffectiveGroup(Object()).alpha;
  return c;
}

bool Graphic::IsDrawn() const {
  if (!Enabled() || !Object().ActiveInHierarchy()) return false;
  bool underCanvas = false;
  for (const SceneObject* o = &Object(); o; o = o->Parent()) {
    for (const auto& c : o->Components())
      if (auto* canvas = dynamic_cast<const Canvas*>(c.get())) {
        if (!canvas->Enabled()) return false;
        underCanvas = true;
      }
  }
  return underCanvas;
}

int Graphic::DrawOrder() const {
  Scene* scene = Object().GetScene();
  if (!scene || !IsDrawn()) return -1;
  auto list = BuildDrawList(*scene);
  for (std::size_t i = 0; i < list.size(); ++i)
    if (list[i].graphic == this) return int(i);
  return -1;
}

std::optional<Rect> Graphic::ClipRect() const {
  std::optional<Rect> clip;
  for (const SceneObject* o = Object().Parent(); o; o = o->Parent()) {
    if (auto* r = o->GetComponent<RectLayout>(); r && r->clipsChildren)
      clip = Intersect(clip, ScreenRectOf(*o));
  }
  return clip;
}

}  // namespace vitrine::ui
