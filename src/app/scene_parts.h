#pragma once
// What the start scene's builders share (start_scene.cpp, model_scene.cpp, video_pages.cpp): the
// palette, placing a rect by anchors and offsets, and texts that never take the pointer.
#include <memory>

#include "app/screen_fit.h"
#include "localization/localized_text.h"
#include "platform/math/math.h"
#include "platform/scene/graphics.h"
#include "platform/scene/scene_object.h"
#include "platform/ui/button.h"
#include "platform/ui/canvas.h"
#include "platform/ui/graphic.h"
#include "platform/ui/rect_layout.h"
#include "platform/ui/text.h"

namespace vitrine::app {

inline constexpr Color kTextColor = Color::White();
inline constexpr Color kHintColor{0.62f, 0.65f, 0.70f, 1};
inline constexpr Color kPanelColor{0.14f, 0.16f, 0.19f, 1};
inline constexpr Color kButtonColor{0.22f, 0.36f, 0.58f, 1};
inline constexpr Color kSelectedTabColor{1.0f, 0.78f, 0.35f, 1};

// Every canvas of the app: designed for a portrait 1080 x 1920 screen; a landscape window
// gets 1440 units of height, so that text and controls keep the pixel size they have on a
// portrait screen of the same short side.
inline constexpr Vector2 kReferenceResolution{1080, 1920};
inline constexpr Vector2 kLandscapeResolution{2560, 1440};
inline void SetAppReference(ui::Canvas& canvas) {
  canvas.referenceResolution = kReferenceResolution;
  canvas.landscapeResolution = kLandscapeResolution;
}

// The widest a column of running text or of list entries grows on a wide screen (about 70
// characters of body text), and the smallest a control's label is drawn.
inline constexpr float kTextColumn = 1500;
inline constexpr float kListColumn = 1700;
inline constexpr float kMinLabelPixels = 11;

// Sets a rect by its anchors and edge offsets directly, so that it does not depend on the
// parent's size at build time.
inline ui::RectLayout& Place(SceneObject& object, Vector2 anchorMin, Vector2 anchorMax, Vector2 offsetMin,
                             Vector2 offsetMax, Vector2 pivot = {0.5f, 0.5f}) {
  auto& r = ui::Layout(object);
  r.anchorMin = anchorMin;
  r.anchorMax = anchorMax;
  r.offsetMin = offsetMin;
  r.offsetMax = offsetMax;
  r.pivot = pivot;
  return r;
}

// A text filling its object's rect, vertically centred. It never takes the pointer: a press on
// it goes to the control or page it lies on.
template <class T = ui::Label>
T& AddText(SceneObject& object, float fontSize, ui::HorizontalAlign align, Color color = kTextColor) {
  auto& label = object.AddComponent<T>();
  label.fontSize = fontSize;
  label.horizontalAlign = align;
  label.verticalAlign = ui::VerticalAlign::Middle;
  label.color = color;
  label.raycastTarget = false;
  return label;
}

// The object's text follows the chosen language through `key`.
inline void AddLocalized(SceneObject& object, const char* key) {
  object.AddComponent<LocalizedText>().localizedKey = key;
}

// A picture that never takes the pointer.
inline ui::Image& AddIcon(SceneObject& object, std::shared_ptr<const Sprite> sprite) {
  auto& image = object.AddComponent<ui::Image>();
  image.sprite = std::move(sprite);
  image.preserveAspect = true;
  image.raycastTarget = false;
  return image;
}

// A label that keeps readable (screen_fit.h): at least kMinLabelPixels, hidden where it
// cannot fit.
inline LabelFit& KeepReadable(SceneObject& labelObject, float designSize) {
  auto& fit = labelObject.AddComponent<LabelFit>();
  fit.designSize = designSize;
  fit.minPixels = kMinLabelPixels;
  return fit;
}

// A button with an icon at its left (child "Icon") and a localized label (child "Label").
inline ui::Button& AddIconButton(SceneObject& object, std::shared_ptr<const Sprite> sprite, const char* key,
                                 float fontSize) {
  object.AddComponent<ui::Image>().color = kButtonColor;
  auto& button = object.AddComponent<ui::Button>();
  SceneObject& icon = object.CreateChild("Icon");
  Place(icon, {0, 0.5f}, {0, 0.5f}, {16, -36}, {88, 36});
  AddIcon(icon, std::move(sprite));
  SceneObject& label = object.CreateChild("Label");
  Place(label, {0, 0}, {1, 1}, {96, 0}, {-12, 0});
  AddText(label, fontSize, ui::HorizontalAlign::Center);
  AddLocalized(label, key);
  KeepReadable(label, fontSize);
  return button;
}

// The one look of the Back and of the Close control on every screen: an icon button of
// kCornerButtonSize whose corner stands at `corner` (a point of the parent, anchored by
// `anchor`), its arrow or cross at the left, the word beside it. Escape presses it.
inline constexpr Vector2 kCornerButtonSize{330, 120};
inline constexpr float kCornerButtonText = 40;
inline ui::Button& AddCornerButton(SceneObject& parent, const char* name, Vector2 anchor, Vector2 corner,
                                   std::shared_ptr<const Sprite> sprite, const char* key) {
  SceneObject& o = parent.CreateChild(name);
  // The rect grows from the corner into the parent (right from a left corner, down from a top one).
  const Vector2 dir{anchor.x < 0.5f ? 1.0f : -1.0f, anchor.y > 0.5f ? -1.0f : 1.0f};
  const Vector2 far{corner.x + dir.x * kCornerButtonSize.x, corner.y + dir.y * kCornerButtonSize.y};
  Place(o, anchor, anchor, {std::min(corner.x, far.x), std::min(corner.y, far.y)},
        {std::max(corner.x, far.x), std::max(corner.y, far.y)});
  ui::Button& button = AddIconButton(o, std::move(sprite), key, kCornerButtonText);
  button.isBackControl = true;
  return button;
}

}  // namespace vitrine::app
