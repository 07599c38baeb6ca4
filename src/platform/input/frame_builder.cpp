/*
 * Folds a stream of input events into state that TakeFrame turns into one InputFrame. Contact
 * calls find a live slot by its source and update it in place, while button, key, wheel and text
 * calls add to separate members. Two kinds of state sit side by side: what is down now, which
 * carries over from frame to frame, and what happened since the last frame, which TakeFrame
 * reports and clears. A lifted contact therefore keeps its slot until TakeFrame has reported its
 * end.
 */
#include "platform/input/frame_builder.h"

#include <algorithm>
#include <cmath>

namespace vitrine {

namespace {
// Keys that repeat while held: the ones that edit or move the caret. A held Escape or Return
// must not leave two pages or submit twice.
bool Repeats(Key key) {
  return key == Key::Backspace || key == Key::Delete || key == Key::Left || key == Key::Right ||
         key == Key::Up || key == Key::Down;
}
}  // namespace

FrameBuilder::Contact* FrameBuilder::ContactFor(std::int64_t source) {
  for (Contact& c : contacts_)
    if (c.live && c.source == source) return &c;
  return nullptr;
}

const FrameBuilder::Contact* FrameBuilder::ContactFor(std::int64_t source) const {
  for (const Contact& c : contacts_)
    if (c.live && c.source == source) return &c;
  return nullptr;
}

bool FrameBuilder::IsDown(std::int64_t source) const { return ContactFor(source) != nullptr; }

bool FrameBuilder::Press(std::int64_t source, Vector2 at) {
  // Sources are unique among live slots only. If a source lifts from slot 0 and presses again
  // before TakeFrame, slot 0 still reports the end and the new press takes another slot, so one
  // frame can carry both touches.
  if (ContactFor(source)) return false;
  // The lowest id that is neither down nor still to be reported as ended this frame.
  Contact* slot = nullptr;
  for (Contact& c : contacts_) {
    if (!c.live && !c.ended) {
      slot = &c;
      break;
    }
  }
  // Growing the vector can move every slot, so a Contact pointer obtained earlier must not be used
  // after this.
  if (!slot) slot = &contacts_.emplace_back();
  *slot = Contact{};
  slot->source = source;
  slot->live = slot->began = true;
  slot->position = at;
  return true;
}

bool FrameBuilder::MoveBy(std::int64_t source, Vector2 at, Vector2 delta) {
  Contact* c = ContactFor(source);
  if (!c) return false;
  c->delta = c->delta + delta;
  c->position = at;
  c->moved = true;
  return true;
}

bool FrameBuilder::MoveTo(std::int64_t source, Vector2 at) {
  const Contact* c = ContactFor(source);
  return c && MoveBy(source, at, at - c->position);
}

bool FrameBuilder::Release(std::int64_t source, Vector2 at, bool cancelled, bool fromLast) {
  Contact* c = ContactFor(source);
  if (!c) return false;
  // Needs the old position, so it has to come before the assignment below.
  if (fromLast) c->delta = c->delta + (at - c->position);
  c->position = at;
  c->live = false;
  c->ended = true;
  c->canceled = cancelled;
  return true;
}

bool FrameBuilder::ReleaseInPlace(std::int64_t source, bool cancelled) {
  const Contact* c = ContactFor(source);
  return c && Release(source, c->position, cancelled, false);
}

void FrameBuilder::ButtonDown(int button) {
  if (button < 0 || button > 2) return;
  std::size_t i = std::size_t(button);
  // Only a change counts as an edge: a second down without an up between them sets nothing. Down
  // then up within one frame leaves both edges set and the button not held.
  if (!held_[i]) wentDown_[i] = true;
  held_[i] = true;
}

void FrameBuilder::ButtonUp(int button) {
  if (button < 0 || button > 2) return;
  std::size_t i = std::size_t(button);
  if (held_[i]) wentUp_[i] = true;
  held_[i] = false;
}

void FrameBuilder::Scroll(float notches) {
  if (!std::isfinite(notches)) return;  // a broken device must not poison the zoom
  // Bounded, so that no run of events can add up past what a float holds.
  scroll_ = std::clamp(scroll_ + std::clamp(notches, -kMaxNotches, kMaxNotches), -kMaxNotches, kMaxNotches);
}

bool FrameBuilder::KeyDown(Key key, bool repeat) {
  // A repeat also marks the key as held, even if its first press was not seen here. The search
  // keeps each held key listed once.
  if (std::find(heldKeys_.begin(), heldKeys_.end(), key) == heldKeys_.end()) heldKeys_.push_back(key);
  if (repeat && !Repeats(key)) return false;
  keys_.push_back(key);
  return true;
}

void FrameBuilder::KeyUp(Key key) {
  heldKeys_.erase(std::remove(heldKeys_.begin(), heldKeys_.end(), key), heldKeys_.end());
}

void FrameBuilder::CancelAll() {
  for (Contact& c : contacts_) {
    if (!c.live) continue;
    c.live = false;
    c.ended = c.canceled = true;
  }
  for (std::size_t i = 0; i < 3; ++i) {
    if (held_[i]) wentUp_[i] = true;
    held_[i] = false;
  }
  heldKeys_.clear();
}

InputFrame FrameBuilder::TakeFrame(float frameTime) {
  InputFrame f;
  for (std::size_t id = 0; id < contacts_.size(); ++id) {
    Contact& c = contacts_[id];
    if (!c.live && !c.ended) continue;
    Touch t;
    t.fingerId = int(id);
    t.position = c.position;
    t.deltaPosition = c.delta;
    t.deltaTime = frameTime;
    // The end outranks the start, and the start outranks movement: a contact that began and moved
    // reports Began, with its movement still in deltaPosition.
    if (c.ended) t.phase = c.canceled ? TouchPhase::Canceled : TouchPhase::Ended;
    else if (c.began) t.phase = TouchPhase::Began;
    else if (c.moved) t.phase = TouchPhase::Moved;
    else t.phase = TouchPhase::Stationary;
    f.touches.push_back(t);
    // Reported once: the next frame starts from what is still down.
    c.began = c.ended = c.canceled = c.moved = false;
    c.delta = {};
  }
  f.mouseHeld = held_;
  f.mouseWentDown = wentDown_;
  f.mouseWentUp = wentUp_;
  f.mousePosition = mouse_;
  f.mouseDelta = mouseDelta_;
  f.scroll = scroll_;
  f.keysPressed = std::move(keys_);
  f.keysHeld = heldKeys_;
  f.text = std::move(text_);

  wentDown_ = wentUp_ = {};
  mouseDelta_ = {};
  scroll_ = 0;
  // A moved-from vector or string has no guaranteed content, so both are emptied explicitly.
  keys_.clear();
  text_.clear();
  return f;
}

}  // namespace vitrine
