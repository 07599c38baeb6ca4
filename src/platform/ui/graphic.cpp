/*
 * One depth-first walk, Collect, turns the scene tree into draw items: each object gets its own
 * copy of the inherited state, updates it, emits its graphics and passes it on to its children.
 * Build sorts the layers that the walk opened, joins them into one back-to-front list and marks
 * the carets; HitTest reads such a list from its end. FrameDrawList keeps the last frame built, so
 * that the next frame's pointer dispatch can test what was drawn. IsDrawn and ClipRect climb the
 * parents of a single graphic instead of walking the scene.
 */
#include "platform/ui/graphic.h"

#include <algorithm>
#include <iterator>

#include "platform/scene/engine.h"
#include "platform/scene/render_components.h"
#include "platform/scene/scene.h"
#include "platform/ui/button.h"
#include "platform/ui/camera_view.h"
#include "platform/ui/canvas.h"
#include "platform/ui/group.h"
#include "platform/ui/rect_layout.h"
#include "platform/ui/text.h"
#include "platform/ui/text_field.h"
#include "platform/ui/vertical_list.h"

namespace vitrine::ui {

namespace {

// With no clip yet, b alone is the result. Rects that don't meet give a zero size, not a negative
// one: spans 0 to 10 and 20 to 30 give x0 = 20, x1 = 10 and width 0.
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
  Matrix4x4 transform;  // screen pixels, from the canvas down
  const Canvas* canvas = nullptr;
  // An index, not a pointer, because a nested canvas grows the vector and may move its layers. It
  // stays -1 until a canvas is met, and no graphic is emitted before that.
  int layer = -1;
  LayoutBox rect;  // canvas units
  float scale = 1;
  GroupState group;
  std::optional<Rect> clip;  // pixels
};

struct Layer {
  int sortOrder = 0;
  std::vector<DrawItem> items;
};

// What the walk finds besides the graphics when a whole frame is built: the cameras, the mesh
// renderers and the focused text fields.
struct Found {
  // While false, the walk skips cameras, meshes and text fields, so BuildDrawList pays only for
  // graphics.
  bool sceneParts = false;
  std::vector<Camera*> cameras;
  std::vector<MeshRenderer*> meshRenderers;
  std::vector<const TextField*> focusedFields;
};

DrawItem MakeItem(Graphic& g, const Inherited& state) {
  DrawItem item;
  item.graphic = &g;
  item.handle = g.GetHandle<Graphic>();
  item.transform = state.transform;
  item.canvas = state.canvas;
  item.screenRect = Scaled(state.rect.ToRect(), state.scale);
  item.scale = state.scale;
  Color color = Multiply(g.color, g.Tint());
  color.a *= state.group.alpha;
  item.color = color;
  item.clip = state.clip;
  item.blocksPointer = state.group.blocksPointer;
  item.interactable = state.group.interactable;
  // Comes last because it may read what is resolved above: Image derives its picture from
  // screenRect.
  g.Describe(item);
  return item;
}

// `hidden`: below a disabled canvas, where nothing draws but the scene's parts are still found.
void Collect(const SceneObject& object, Inherited state, std::vector<Layer>& layers, Found& found, bool hidden) {
  // Ends the walk for the whole subtree, so the checks further down need only Enabled(), not the
  // state of the ancestors.
  if (!object.ActiveSelf()) return;
  const Canvas* canvas = nullptr;
  const RectLayout* layout = nullptr;
  for (const auto& c : object.Components()) {
    Component* part = c.get();
    if (part->HasKind(Component::kKindCanvas)) {
      // The first canvas on an object counts and later ones are ignored; the same goes for
      // layouts.
      if (!canvas) canvas = static_cast<const Canvas*>(part);
      continue;
    }
    if (part->HasKind(Component::kKindLayout)) {
      if (!layout) layout = static_cast<const RectLayout*>(part);
      continue;
    }
    // Sorting out the flagged kinds first leaves the dynamic_cast below for the few parts that no
    // kind flag identifies.
    if (!found.sceneParts || part->HasKind(Component::kKindGraphic | Component::kKindList | Component::kKindGroup))
      continue;
    if (part->HasKind(Component::kKindCamera)) {
      if (part->Enabled()) found.cameras.push_back(static_cast<Camera*>(part));
    } else if (part->HasKind(Component::kKindMeshRenderer)) {
      auto* renderer = static_cast<MeshRenderer*>(part);
      if (renderer->Enabled() && renderer->mesh) found.meshRenderers.push_back(renderer);
    } else if (auto* field = dynamic_cast<const TextField*>(part)) {
      if (field->Enabled() && field->IsFocused()) found.focusedFields.push_back(field);
    }
  }
  if (canvas && !hidden) {
    if (!canvas->Enabled()) {  // hides everything below it
      if (!found.sceneParts) return;
      hidden = true;
    } else {
      // Only the layer, scale and rect start afresh here; clip and group state carry over from the
      // objects above.
      state.canvas = canvas;
      state.layer = int(layers.size());
      layers.push_back({canvas->sortOrder, {}});
      state.scale = canvas->ScaleFactor();
      state.rect = LayoutBox::Of(canvas->CanvasRect());
    }
  }
  if (!hidden) {
    // A canvas's own object keeps the full canvas rect, and its transform is not applied.
    if (!canvas) {
      if (layout) state.rect = layout->BoxIn(state.rect);
      const Transform& t = object.GetTransform();
      bool turned = !Quaternion::Same(t.LocalRotation(), Quaternion::Identity());
      if (state.layer >= 0 && (turned || t.LocalScale() != Vector3::One())) {
        Vector2 pivot = layout ? layout->pivot : Vector2{0.5f, 0.5f};
        Rect px = Scaled(state.rect.ToRect(), state.scale);
        // The pivot in pixels: x 100, width 200 and pivot 0.5 give 200. The product moves that
        // point to the origin, turns and scales, then moves it back, so the pivot stays put.
        // Multiplying on the right keeps this inside the parents' transforms.
        Vector3 p{px.x + pivot.x * px.width, px.y + pivot.y * px.height, 0};
        state.transform = state.transform * Matrix4x4::Translate(p) *
                          Matrix4x4::TRS({}, t.LocalRotation(), t.LocalScale()) * Matrix4x4::Translate(-p);
      }
    }
    // Comes before the items are made, so a group also affects graphics on its own object.
    CombineGroupsOf(object, state.group);
    if (state.layer >= 0) {
      for (const auto& c : object.Components()) {
        if (!c->HasKind(Component::kKindGraphic) || !c->Enabled()) continue;
        auto* g = static_cast<Graphic*>(c.get());
        layers[std::size_t(state.layer)].items.push_back(MakeItem(*g, state));
      }
    }
    // Set after this object's graphics are made, so the clip cuts only what lies below it.
    if (layout && layout->clipsChildren) state.clip = Intersect(state.clip, Scaled(state.rect.ToRect(), state.scale));
    // A stacked list under a clip: only the children that meet the clip can draw or be hit.
    if (state.clip && state.layer >= 0 && state.transform.IsIdentity() && state.scale > 0) {
      for (const auto& c : object.Components()) {
        if (!c->HasKind(Component::kKindList) || !c->Enabled()) continue;
        const std::vector<StackedChild>* stacked = static_cast<const VerticalList*>(c.get())->Stacking();
        // Without a stacking, the ordinary child loop below visits the children.
        if (!stacked) break;
        std::size_t first = 0, last = 0;
        // The list is measured in canvas units, so the clip is divided by the scale: at 1.5,
        // pixels 300 to 900 become 200 to 600. This comparison holds only for an unturned,
        // unscaled list, hence the identity test above.
        VerticalList::Meeting(*stacked, state.rect.Top(), state.clip->y / state.scale,
                              (state.clip->y + state.clip->height) / state.scale, first, last);
        for (std::size_t i = first; i < last; ++i) Collect(*(*stacked)[i].object, state, layers, found, hidden);
        // Replaces the child loop below; falling through would emit the visible children twice.
        return;
      }
    }
  }
  for (const auto& child : object.Children()) Collect(*child, state, layers, found, hidden);
}

std::vector<DrawItem> Build(const Scene& scene, Found& found) {
  std::vector<Layer> layers;
  for (const auto& root : scene.Roots()) Collect(*root, Inherited{}, layers, found, false);
  // Must be stable: canvases with equal sortOrder keep the order in which the walk met them.
  std::stable_sort(layers.begin(), layers.end(),
                   [](const Layer& a, const Layer& b) { return a.sortOrder < b.sortOrder; });
  std::vector<DrawItem> out;
  std::size_t total = 0;
  for (const auto& layer : layers) total += layer.items.size();
  out.reserve(total);
  for (auto& layer : layers) std::move(layer.items.begin(), layer.items.end(), std::back_inserter(out));
  // The caret belongs to the label that shows a focused field's text.
  for (const TextField* field : found.focusedFields) {
    const TextGraphic* label = field->textLabel.Get();
    if (!label) continue;
    for (DrawItem& item : out)
      if (item.graphic == label) {
        item.caret = field->Caret();
        item.caretColor = label->color;
        item.caretColor.a = std::max(item.caretColor.a, 0.9f);
      }
  }
  return out;
}

}  // namespace

std::vector<DrawItem> BuildDrawList(const Scene& scene) {
  Found found;
  return Build(scene, found);
}

DrawFrame BuildDrawFrame(const Scene& scene) {
  Found found;
  found.sceneParts = true;
  DrawFrame frame;
  // Build fills `found`, so it has to run before the two lists are moved out of it.
  frame.items = Build(scene, found);
  frame.cameras = CamerasInDrawOrder(std::move(found.cameras));
  frame.meshRenderers = std::move(found.meshRenderers);
  return frame;
}

const DrawItem* HitTest(const std::vector<DrawItem>& list, Vector2 p) {
  // The list runs back to front, so the first match from its end is the topmost.
  for (auto it = list.rbegin(); it != list.rend(); ++it) {
    // Has to precede every use of `graphic`, a raw pointer that dangles once the graphic is
    // destroyed.
    if (it->handle.IsSet() && !it->handle.Get()) continue;  // destroyed since the list was built
    if (!it->graphic->raycastTarget || !it->blocksPointer) continue;
    Vector2 local = p;
    if (!it->transform.IsIdentity()) {
      if (it->transform.Determinant() == 0) continue;  // scaled to nothing: nothing to hit
      // screenRect is stored untransformed, so the point is taken back instead: with scale 2 about
      // x = 100, a press at 140 is tested at 120.
      Vector3 q = it->transform.Inverse().MultiplyPoint3x4({p.x, p.y, 0});
      local = {q.x, q.y};
    }
    if (!it->screenRect.Contains(local)) continue;
    // The clip is already in plain screen pixels, so it is tested with p, not with the local
    // point.
    if (it->clip && !it->clip->Contains(p)) continue;
    // Points into the caller's list, so it is valid only while that list is left unchanged.
    return &*it;
  }
  return nullptr;
}

const std::vector<DrawItem>& FrameDrawList::Build(const Scene& scene) {
  // Layout goes first, because the walk reads the sizes refreshed here.
  for (const auto& root : scene.Roots()) RefreshLayout(*root);
  drawn_ = BuildDrawFrame(scene);
  sceneSerial_ = scene.Serial();
  Engine* engine = scene.GetEngine();
  // Without an engine there is no frame number; -1 makes Latest return nullptr.
  frame_ = engine ? engine->FrameNumber() : -1;
  return drawn_.items;
}

const std::vector<DrawItem>* FrameDrawList::Latest(const Scene& scene) const {
  Engine* engine = scene.GetEngine();
  if (!engine || frame_ < 0 || sceneSerial_ != scene.Serial()) return nullptr;
  // A list built in frame 7 is served in frames 7 and 8; in frame 9, 7 < 8 rejects it.
  if (frame_ < engine->FrameNumber() - 1) return nullptr;
  return &drawn_.items;
}

void Image::Describe(DrawItem& item) const {
  item.kind = DrawKind::Quad;
  item.texture = texture;
  if (!item.texture && sprite) item.texture = sprite->texture;
  item.picture = PictureRect(item.screenRect);
}

void CameraView::Describe(DrawItem& item) const {
  item.kind = DrawKind::CameraView;
  const Camera* shown = camera.Get();
  if (shown && shown->IsActiveAndEnabled()) item.camera = shown;
}

void TextGraphic::Describe(DrawItem& item) const {
  item.kind = DrawKind::Text;
  item.text = this;
}

const Texture* Image::ShownTexture() const {
  if (texture) return texture.get();
  return sprite ? sprite->texture.get() : nullptr;
}

Rect Image::PictureRect(const Rect& rect) const {
  const Texture* t = ShownTexture();
  if (!preserveAspect || !t || t->width <= 0 || t->height <= 0 || rect.width <= 0 || rect.height <= 0)
    return rect;
  // Full width is tried first. A 200×100 picture in a 100×100 rect has aspect 2, so h = 50 and y
  // moves by 25. A 100×200 picture would need h = 200, so the height is capped at 100, w becomes
  // 50 and x moves by 25.
  float aspect = float(t->width) / float(t->height);
  float w = rect.width, h = rect.width / aspect;
  if (h > rect.height) {
    h = rect.height;
    w = rect.height * aspect;
  }
  return {rect.x + (rect.width - w) / 2, rect.y + (rect.height - h) / 2, w, h};
}

Color Graphic::Tint() const {
  const Button* source = tintSource_.Get();
  // A button that now targets another graphic no longer tints this one, even while tintSource_
  // still names it.
  if (source && source->targetGraphic.Get() == this) return source->StateTint();
  return tint_;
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
  // Climbs to the root rather than stopping at the nearest canvas, since a disabled one further up
  // hides the graphic too.
  for (const SceneObject* o = &Object(); o; o = o->Parent()) {
    for (const auto& c : o->Components())
      if (c->HasKind(Component::kKindCanvas)) {
        if (!c->Enabled()) return false;
        underCanvas = true;
      }
  }
  return underCanvas;
}

int Graphic::DrawOrder() const {
  Scene* scene = Object().GetScene();
  if (!scene || !IsDrawn()) return -1;
  // Each call builds a whole draw list, so the cost grows with the scene; the IsDrawn test above
  // avoids it for hidden graphics.
  auto list = BuildDrawList(*scene);
  for (std::size_t i = 0; i < list.size(); ++i)
    if (list[i].graphic == this) return int(i);
  // Reached by a graphic that IsDrawn accepts but the walk passed over, such as one in a stacked
  // list outside the clip.
  return -1;
}

std::optional<Rect> Graphic::ClipRect() const {
  std::optional<Rect> clip;
  // Starts at the parent because a clipping rect doesn't cut its own object's graphics, as in
  // Collect.
  for (const SceneObject* o = Object().Parent(); o; o = o->Parent()) {
    if (auto* r = LayoutOf(*o); r && r->clipsChildren)
      clip = Intersect(clip, ScreenRectOf(*o));
  }
  return clip;
}

}  // namespace vitrine::ui
