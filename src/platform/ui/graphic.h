#pragma once
// Graphics: the parts of a user interface that draw and that catch pointer hits.
//
//   auto& bg = panel.AddComponent<ui::Image>();      // no sprite: a solid colour
//   bg.color = {0, 0, 0, 0.5f};
//   auto& icon = iconObject.AddComponent<ui::Image>();
//   icon.sprite = assets.Sprite("Icons/Model");      // shared with the asset cache
//   icon.raycastTarget = false;                      // hits go to what lies beneath
//
//   ui::FrameDrawList frame;                         // the draw step's, once a frame:
//   frame.Build(scene);                              //   the UI, the cameras, the meshes
//   renderer.Draw(frame.Frame(), width, height);
//
// Each item says what to draw (DrawKind) with what it needs, resolved when the list is
// built: the renderer draws a list without knowing the widgets behind it.
//
// A graphic fills its object's rect (rect_layout.h), turned and scaled about the rect's pivot
// by the rotation and scale of its transform and of every transform between it and its canvas
// (DrawItem::transform; the transforms' positions do not move it). It draws when its object is active, it is
// enabled and every canvas above it is enabled. Its draw colour is colour × tint (the tint is
// the state shown by a control: pressed, disabled), with the alpha multiplied by the groups
// above it (group.h). Draw order: see canvas.h.
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "platform/math/math.h"
#include "platform/scene/component.h"
#include "platform/scene/graphics.h"
#include "platform/scene/handle.h"

namespace vitrine {
class Scene;
class Camera;
class MeshRenderer;
}  // namespace vitrine

namespace vitrine::ui {

class Button;
class Canvas;
class TextGraphic;
struct DrawItem;

class Graphic : public Component {
 public:
  Graphic() { AddKind(kKindGraphic); }
  Color color = Color::White();
  // Whether it catches pointer hits (when its groups block the pointer).
  bool raycastTarget = true;

  // The state a control shows on this graphic; white when none does. A button that targets
  // the graphic is asked when the tint is read, so tints cost nothing for graphics nobody
  // reads; without one, the tint last set holds.
  Color Tint() const;
  void SetTint(Color tint) { tint_ = tint; }
  // The button whose state the tint follows (button.h: targetGraphic).
  void SetTintSource(Handle<Button> button) { tintSource_ = std::move(button); }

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

  // Says what it draws: sets the item's kind and what that kind needs (the item's rect, colour
  // and the rest are resolved already). A graphic that draws nothing leaves it alone.
  virtual void Describe(DrawItem& /*item*/) const {}

 private:
  Color tint_ = Color::White();
  Handle<Button> tintSource_;
};

class Image : public Graphic {
  VITRINE_COMPONENT(Image)
 public:
  std::shared_ptr<const Sprite> sprite;  // none: a solid rect in `color`
  // A texture shown instead of the sprite when set: one whose pixels change (a video frame,
  // the camera view; graphics.h: Texture::SetPixels), or any other.
  std::shared_ptr<const Texture> texture;
  bool preserveAspect = false;           // fit the picture inside the rect, keeping its shape

  // The texture drawn: `texture`, else the sprite's, else none.
  const Texture* ShownTexture() const;
  // Where the picture goes inside `rect`: the whole rect, or with preserveAspect the largest
  // rect of the picture's shape centred in it.
  Rect PictureRect(const Rect& rect) const;
  void Describe(DrawItem& item) const override;
};

// What a draw item asks the renderer for.
enum class DrawKind {
  Nothing,     // a graphic that does not draw (it still catches hits)
  Quad,        // `picture` filled in `color`, with `texture` over it when there is one
  Text,        // `text` laid out in screenRect by the text painter, and `caret` when set
  CameraView,  // `camera`'s picture in screenRect, cleared as it says; none: nothing at all
};

// One graphic as the renderer draws it, with everything inherited from above it resolved.
struct DrawItem {
  Graphic* graphic = nullptr;
  DrawKind kind = DrawKind::Nothing;
  // Quad: where the picture goes (an image's PictureRect) and its texture, if any.
  Rect picture;
  std::shared_ptr<const Texture> texture;
  // Text: the label, the painter's input (its runs, alignment and size).
  const TextGraphic* text = nullptr;
  // Text shown by a focused text field: the byte of the text the caret stands before, and
  // its colour (the label's, at least 0.9 opaque).
  std::optional<std::size_t> caret;
  Color caretColor;
  // CameraView: the camera when it is active and enabled.
  const Camera* camera = nullptr;
  Handle<Graphic> handle;       // reads as absent once the graphic is destroyed
  const Canvas* canvas = nullptr;
  Rect screenRect;              // pixels
  float scale = 1;              // screen pixels per canvas unit
  Color color;                  // DrawColor()
  std::optional<Rect> clip;     // pixels
  bool blocksPointer = true;    // every group above blocks the pointer
  bool interactable = true;     // every group above is interactable
  // Screen pixels to screen pixels: the rotation and scale of the transforms from the canvas
  // down to the graphic, each about its own rect's pivot (identity when none turns or scales).
  // The renderer draws screenRect's corners through it; hits are tested through its inverse.
  Matrix4x4 transform;
};

// Every drawn graphic of the scene, back to front, for hit tests and draw order: no item has
// a caret (BuildDrawFrame marks them, for drawing).
std::vector<DrawItem> BuildDrawList(const Scene& scene);

// The topmost item of a draw list that catches a hit at the screen point: a raycast target,
// under groups that all block, whose rect (through its transform) and clip contain the point,
// and whose graphic still exists. nullptr when none does.
const DrawItem* HitTest(const std::vector<DrawItem>& list, Vector2 screenPoint);

// Everything one frame draws, found in one walk of the scene.
struct DrawFrame {
  std::vector<DrawItem> items;                // the user interface, back to front
  std::vector<Camera*> cameras;               // CamerasInDrawOrder (shown in views too)
  std::vector<MeshRenderer*> meshRenderers;   // active and enabled, with a mesh
};
// The draw list with the focused fields' carets, the cameras and the mesh renderers, in the
// same walk.
DrawFrame BuildDrawFrame(const Scene& scene);

// The frame's one draw list, shared by the renderer and the pointer dispatch. The draw step
// builds it once a frame, after the late updates, and draws it; the next frame's pointer
// dispatch hit-tests that same list, so a press lands on what the user saw, even when a
// handler changes the screen during the frame. Whatever owns the surface (a window, the
// offscreen path) owns one and installs it: engine.SetService<ui::FrameDrawList>(&list).
// Without one (headless runs that draw nothing) the dispatch builds its own list each frame.
class FrameDrawList {
 public:
  // Brings the layout up to date, builds the scene's frame (BuildDrawFrame) and keeps it for
  // the next frame; returns its draw list.
  const std::vector<DrawItem>& Build(const Scene& scene);
  // The frame the last Build made.
  const DrawFrame& Frame() const { return drawn_; }
  // The kept list when it was built for this scene in this frame or the one before; else
  // nullptr (nothing drawn yet, a newly loaded scene, a frame without drawing).
  const std::vector<DrawItem>* Latest(const Scene& scene) const;

 private:
  std::uint64_t sceneSerial_ = 0;
  std::int64_t frame_ = -1;
  DrawFrame drawn_;
};

}  // namespace vitrine::ui
