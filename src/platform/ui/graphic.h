#pragma once
// Graphics: the parts of a user interface that draw and that catch pointer hits.
//
//   auto& bg = panel.AddComponent<ui::Image>();      // no sprite: a solid colour
//   bg.color = {0, 0, 0, 0.5f};
//   auto& icon = iconObject.AddComponent<ui::Image>();
//   icon.sprite = assets.Sprite("Icons/Model");      // shared with the asset cache
//   icon.raycastTarget = false;                      // hits go to what lies beneath
//
//   for (const ui::DrawItem& item : ui::BuildDrawList(scene)) renderer.Draw(item);
//
// A graphic fills its object's rect (rect_layout.h). It draws when its object is active, it is
// enabled and every canvas above it is enabled. Its draw colour is colour × tint (the tint is
// the state shown by a control: pressed, disabled), with the alpha multiplied by the groups
// above it (group.h). Draw order: see canvas.h.
#include <memory>
#include <optional>
#include <vector>

#include "platform/math/math.h"
#include "platform/scene/component.h"
#include "platform/scene/graphics.h"

namespace vitrine {
class Scene;
}

namespace vitrine::ui {

class Canvas;

class Graphic : public Component {
 public:
  Color color = Color::White();
  // Whether it catches pointer hits (when its groups block the pointer).
  bool raycastTarget = true;

  // Set by a control that shows its state on this graphic; white when none does.
  Color Tint() const { return tint_; }
  void SetTint(Color tint) { tint_ = tint; }

  Rect WorldRect() const;   // canvas units
  Rect ScreenRect() const;  // screen pixels
  // Colour alpha × the alpha of every group above it.
  float EffectiveAlpha() const;
  // colour × tint, its alpha also × the groups' alpha.
  Color DrawColor() const;
  // Drawn at all (active, enabled, every canvas above enabled), whatever its alpha.
  bool IsDrawn() const;
  // Its place in the scene's draw list (0 draws first), or -1 when it is not drawn.
  int DrawOrder() const;
  // The screen rect that clips it (the intersection of the clipping rects above it), if any.
  std::optional<Rect> ClipRect() const;

 private:
  Color tint_ = Color::White();
};

class Image : public Graphic {
  VITRINE_COMPONENT(Image)
 public:
  std::shared_ptr<const Sprite> sprite;  // none: a solid rect in `color`
  bool preserveAspect = false;           // fit the sprite inside the rect, keeping its shape
};

// One graphic as the renderer draws it, with everything inherited from above it resolved.
struct DrawItem {
  Graphic* graphic = nullptr;
  const Canvas* canvas = nullptr;
  Rect screenRect;              // pixels
  float scale = 1;              // screen pixels per canvas unit
  Color color;                  // DrawColor()
  std::optional<Rect> clip;     // pixels
  bool blocksPointer = true;    // every group above blocks the pointer
  bool interactable = true;     // every group above is interactable
};

// Every drawn graphic of the scene, back to front.
std::vector<DrawItem> BuildDrawList(const Scene& scene);

// The topmost item of a draw list that catches a hit at the screen point: a raycast target,
// under groups that all block, whose rect and clip contain the point. nullptr when none does.
const DrawItem* HitTest(const std::vector<DrawItem>& list, Vector2 screenPoint);

}  // namespace vitrine::ui
