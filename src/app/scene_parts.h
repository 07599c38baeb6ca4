#pragma once
// What the start scene's builders share (start_scene.cpp, model_scene.cpp, video_pages.cpp): the
// palette, placing a rect by anchors and offsets, and texts that never take the pointer.
#include "localization/localized_text.h"
#include "platform/math/math.h"
#include "platform/scene/scene_object.h"
#include "platform/ui/rect_layout.h"
#include "platform/ui/text.h"

namespace vitrine::app {

inline constexpr Color kTextColor = Color::White();
inline constexpr Color kHintColor{0.62f, 0.65f, 0.70f, 1};
inline constexpr Color kPanelColor{0.14f, 0.16f, 0.19f, 1};
inline constexpr Color kButtonColor{0.22f, 0.36f, 0.58f, 1};
inline constexpr Color kSelectedTabColor{1.0f, 0.78f, 0.35f, 1};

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

}  // namespace vitrine::app
