/*
 * Turns one InputFrame at a time into the state that the queries read. Apply belongs before a
 * frame's queries and EndFrame after them: EndFrame clears the one-frame values but leaves held_
 * alone, because the next Apply needs it as the baseline for its press and release edges.
 */
#include "platform/input/input.h"

#include <algorithm>

namespace vitrine {

void Input::Apply(const InputFrame& frame) {
  // Copied before held_ is overwritten. It includes the touch's share of button 0, so a lone
  // finger lifting gives a release although no mouse button changed.
  std::array<bool, 3> wasHeld = held_;
  held_ = frame.mouseHeld;
  Vector2 delta = frame.mouseDelta;
  pointer_ = frame.mousePosition;
  pointerPresent_ = true;

  // The touch stands in for the primary button while exactly one touch is down.
  int live = 0;
  const Touch* single = nullptr;
  for (const Touch& t : frame.touches) {
    if (t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled) continue;
    ++live;
    single = &t;
  }
  // When a second finger lands, live is 2 and held_[0] falls back to the real mouse, which
  // normally reports a release; lifting one of the two presses it again.
  if (live == 1) {
    held_[0] = true;
    delta = single->deltaPosition;
    pointer_ = single->position;
  } else if (live == 0 && !frame.touches.empty()) {
    pointer_ = frame.touches.front().position;  // the last place a finger was
  }

  for (std::size_t i = 0; i < 3; ++i) {
    pressed_[i] = (held_[i] && !wasHeld[i]) || frame.mouseWentDown[i];
    released_[i] = (!held_[i] && wasHeld[i]) || frame.mouseWentUp[i];
  }
  touches_ = frame.touches;
  mouseX_ = delta.x * axisScale;
  mouseY_ = delta.y * axisScale;
  scroll_ = frame.scroll * scrollScale;
  keys_ = frame.keysPressed;
  keysHeld_ = frame.keysHeld;
  text_ = frame.text;
}

void Input::EndFrame() {
  pressed_ = {};
  released_ = {};
  mouseX_ = mouseY_ = scroll_ = 0;
  keys_.clear();
  text_.clear();
  std::vector<Touch> still;
  for (Touch t : touches_) {
    if (t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled) continue;
    t.phase = TouchPhase::Stationary;
    t.deltaPosition = {};
    still.push_back(t);
  }
  touches_ = std::move(still);
}

float Input::Axis(std::string_view name) const {
  if (name == "Mouse X") return mouseX_;
  if (name == "Mouse Y") return mouseY_;
  if (name == "Mouse ScrollWheel") return scroll_;
  return 0;
}

bool Input::IsKeyHeld(Key key) const {
  return std::find(keysHeld_.begin(), keysHeld_.end(), key) != keysHeld_.end();
}

bool Input::WasKeyPressed(Key key) const {
  return std::find(keys_.begin(), keys_.end(), key) != keys_.end();
}

}  // namespace vitrine
