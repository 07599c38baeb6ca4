#pragma once
// One frame's input: touches, mouse buttons, named axes and keys pressed this frame.
//
//   InputFrame f;                                   // what the backend or a test saw
//   f.touches.push_back({0, {100, 200}, {5, 0}, 1 / 60.f, TouchPhase::Moved});
//   engine.GetInput().Apply(f);                     // before engine.Step()
//   input.TouchCount(); input.Axis("Mouse X"); input.WasKeyPressed(Key::Space);
//
// A single touch is also reported as the primary mouse button: pressed in the frame it
// begins, held while it lasts, released in the frame it ends, with its movement on the axes
// "Mouse X" and "Mouse Y" (pixels times axisScale). Screen positions are in pixels, y up.
#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "platform/math/math.h"

namespace vitrine {

enum class TouchPhase { Began, Moved, Stationary, Ended, Canceled };

struct Touch {
  int fingerId = 0;
  Vector2 position;
  Vector2 deltaPosition;    // since the last frame
  float deltaTime = 0;      // seconds since the touch last changed
  TouchPhase phase = TouchPhase::Began;
};

enum class MouseButton { Left = 0, Right = 1, Middle = 2 };

enum class Key {
  Space, Escape, Return, Backspace, Tab, Left, Right, Up, Down, Delete, Home, End,
  // Letters and digits the window's device controls use (typed text still arrives as text).
  W, A, S, D, Q, E, R, F,
  Digit0, Digit1, Digit2, Digit3, Digit4, Digit5, Digit6, Digit7, Digit8, Digit9,
};

// What a backend (or a test) observed during one frame.
struct InputFrame {
  std::vector<Touch> touches;                // the touches down (or ending) this frame
  std::array<bool, 3> mouseHeld{};           // real mouse buttons held at the end of the frame
  // Buttons that went down / up during the frame, for a press and release that both fall
  // inside one frame (held alone cannot show that); edges implied by mouseHeld count anyway.
  std::array<bool, 3> mouseWentDown{};
  std::array<bool, 3> mouseWentUp{};
  Vector2 mousePosition;                     // pixels, y up
  Vector2 mouseDelta;                        // pixels moved this frame
  float scroll = 0;                          // wheel notches this frame, forward positive
  std::vector<Key> keysPressed;              // keys that went down this frame
  std::vector<Key> keysHeld;                 // keys held at the end of the frame
  std::string text;                          // text typed this frame (UTF-8)
};

class Input {
 public:
  // Axis scales, the engine's input settings: pixels to "Mouse X"/"Mouse Y" units and wheel
  // notches to "Mouse ScrollWheel" units.
  float axisScale = 0.1f;
  float scrollScale = 0.1f;

  // Replaces the frame state; pressed/released are computed against the previous frame.
  void Apply(const InputFrame& frame);
  // An empty frame (no touch, nothing held or moved) that still ends touches and releases.
  void ApplyIdle() { Apply(InputFrame{}); }
  // After a frame: edges, movement, keys and text are consumed; held buttons stay held and
  // touches that did not end stay down, stationary, until the next Apply.
  void EndFrame();

  int TouchCount() const { return int(touches_.size()); }
  const Touch& GetTouch(int index) const { return touches_.at(std::size_t(index)); }
  const std::vector<Touch>& Touches() const { return touches_; }

  bool IsButtonHeld(MouseButton b) const { return held_[Index(b)]; }
  bool WasButtonPressed(MouseButton b) const { return pressed_[Index(b)]; }
  bool WasButtonReleased(MouseButton b) const { return released_[Index(b)]; }
  Vector2 PointerPosition() const { return pointer_; }
  bool PointerPresent() const { return pointerPresent_; }

  // "Mouse X", "Mouse Y", "Mouse ScrollWheel"; 0 for any other name.
  float Axis(std::string_view name) const;
  bool WasKeyPressed(Key key) const;
  // Held at the end of the frame; held keys stay held until the next Apply.
  bool IsKeyHeld(Key key) const;
  const std::vector<Key>& KeysPressed() const { return keys_; }
  const std::string& TypedText() const { return text_; }

 private:
  static std::size_t Index(MouseButton b) { return std::size_t(b); }

  std::vector<Touch> touches_;
  std::array<bool, 3> held_{}, pressed_{}, released_{};
  Vector2 pointer_;
  bool pointerPresent_ = false;
  float mouseX_ = 0, mouseY_ = 0, scroll_ = 0;
  std::vector<Key> keys_;
  std::vector<Key> keysHeld_;
  std::string text_;
};

}  // namespace vitrine
