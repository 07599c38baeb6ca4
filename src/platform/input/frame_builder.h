#pragma once
// One frame's input gathered from a platform's events: what the desktop's SDL input and the
// browser's DOM input share, so that both fill InputFrame by the same rules. A backend maps
// its events onto these calls (positions already in pixels, y up) and takes the frame once a
// frame.
//
//   FrameBuilder b;
//   b.Press(FrameBuilder::kMouse, {200, 1520});      // touch 0 begins
//   b.ButtonDown(0);
//   b.MoveBy(FrameBuilder::kMouse, {210, 1510}, {10, -10});
//   engine.GetInput().Apply(b.TakeFrame(1 / 60.f));
//
// Contacts (the left mouse button, touch-screen fingers) become touches with the lowest free
// ids, in id order; a press and release inside one frame still reports the touch as Ended.
// Keys that edit or move the caret repeat while held, others are reported once a press; every
// key held is reported as held until it goes up. The frame's wheel is bounded to kMaxNotches
// either way.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/input/input.h"
#include "platform/math/math.h"

namespace vitrine {

class FrameBuilder {
 public:
  // The source id of the mouse's contact; fingers use their platform's ids (not negative).
  static constexpr std::int64_t kMouse = -1;
  // The most wheel notches a frame reports either way; a real wheel gives a handful.
  static constexpr float kMaxNotches = 1000;

  // A contact of `source` goes down at `at`; false (and nothing changes) when it is down.
  bool Press(std::int64_t source, Vector2 at);
  // It moves to `at`, by `delta` (the platform's own motion) or from where it was.
  bool MoveBy(std::int64_t source, Vector2 at, Vector2 delta);
  bool MoveTo(std::int64_t source, Vector2 at);
  // It lifts (or is cancelled) at `at`; `fromLast` also adds the way from where it was to its
  // movement. False when the source is not down.
  bool Release(std::int64_t source, Vector2 at, bool cancelled = false, bool fromLast = false);
  // The same where it last was (the platform gave no usable position).
  bool ReleaseInPlace(std::int64_t source, bool cancelled);
  bool IsDown(std::int64_t source) const;

  // Mouse buttons by the input's numbering (0 left, 1 right, 2 middle).
  void ButtonDown(int button);
  void ButtonUp(int button);
  void MouseAt(Vector2 at) { mouse_ = at; }
  void MouseMoved(Vector2 delta) { mouseDelta_ = mouseDelta_ + delta; }
  void Scroll(float notches);  // not finite: ignored

  // `repeat`: the platform's auto-repeat of a held key. False when it is not reported as a
  // press (the repeat of a key that does not repeat).
  bool KeyDown(Key key, bool repeat);
  void KeyUp(Key key);
  void Text(std::string_view utf8) { text_.append(utf8); }

  // Focus lost: every contact ends as Canceled, buttons go up, no key is held.
  void CancelAll();

  // The frame gathered so far; starts the next one (`frameTime`: each touch's deltaTime).
  InputFrame TakeFrame(float frameTime);

 private:
  struct Contact {
    bool live = false;     // down at the end of the frame
    bool began = false;    // went down during the frame
    bool ended = false;    // went up (or was cancelled) during the frame
    bool canceled = false;
    bool moved = false;
    std::int64_t source = 0;
    Vector2 position, delta;
  };
  Contact* ContactFor(std::int64_t source);
  const Contact* ContactFor(std::int64_t source) const;

  std::vector<Contact> contacts_;  // index = fingerId
  std::array<bool, 3> held_{}, wentDown_{}, wentUp_{};
  Vector2 mouse_, mouseDelta_;
  float scroll_ = 0;
  std::vector<Key> keys_, heldKeys_;
  std::string text_;
};

}  // namespace vitrine
