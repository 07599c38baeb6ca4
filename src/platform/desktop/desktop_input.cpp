#include "platform/desktop/desktop_input.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace vitrine::desktop {

namespace {

constexpr std::int64_t kMouse = -1;
// The most wheel notches a frame reports either way; a real wheel gives a handful.
constexpr float kMaxNotches = 1000;

std::optional<Key> KeyFor(SDL_Keycode code) {
  switch (code) {
    case SDLK_ESCAPE: return Key::Escape;
    case SDLK_RETURN:
    case SDLK_KP_ENTER: return Key::Return;
    case SDLK_BACKSPACE: return Key::Backspace;
    case SDLK_DELETE: return Key::Delete;
    case SDLK_TAB: return Key::Tab;
    case SDLK_SPACE: return Key::Space;
    case SDLK_LEFT: return Key::Left;
    case SDLK_RIGHT: return Key::Right;
    case SDLK_UP: return Key::Up;
    case SDLK_DOWN: return Key::Down;
    case SDLK_HOME: return Key::Home;
    case SDLK_END: return Key::End;
    case SDLK_w: return Key::W;
    case SDLK_a: return Key::A;
    case SDLK_s: return Key::S;
    case SDLK_d: return Key::D;
    case SDLK_q: return Key::Q;
    case SDLK_e: return Key::E;
    case SDLK_r: return Key::R;
    case SDLK_f: return Key::F;
    default:
      if (code >= SDLK_0 && code <= SDLK_9) return Key(int(Key::Digit0) + (code - SDLK_0));
      return std::nullopt;
  }
}

// Keys that repeat while held: the ones that edit or move the caret. A held Escape or Return
// must not leave two pages or submit twice.
bool Repeats(Key key) {
  return key == Key::Backspace || key == Key::Delete || key == Key::Left || key == Key::Right ||
         key == Key::Up || key == Key::Down;
}

int ButtonIndex(Uint8 button) {
  switch (button) {
    case SDL_BUTTON_LEFT: return 0;
    case SDL_BUTTON_RIGHT: return 1;
    case SDL_BUTTON_MIDDLE: return 2;
    default: return -1;
  }
}

}  // namespace

void DesktopInput::SetSurface(Vector2 windowPoints, Vector2 drawablePixels) {
  if (windowPoints.x > 0 && windowPoints.y > 0 && drawablePixels.x > 0 && drawablePixels.y > 0) {
    points_ = windowPoints;
    pixels_ = drawablePixels;
  }
}

Vector2 DesktopInput::ToPixels(float x, float y) const {
  float sx = pixels_.x / points_.x, sy = pixels_.y / points_.y;
  return {x * sx, pixels_.y - y * sy};
}

DesktopInput::Contact* DesktopInput::ContactFor(std::int64_t source) {
  for (Contact& c : contacts_)
    if (c.live && c.source == source) return &c;
  return nullptr;
}

DesktopInput::Contact& DesktopInput::NewContact(std::int64_t source) {
  // The lowest id that is neither down nor still to be reported as ended this frame.
  for (Contact& c : contacts_) {
    if (!c.live && !c.ended) {
      c = Contact{};
      c.source = source;
      return c;
    }
  }
  contacts_.push_back(Contact{});
  contacts_.back().source = source;
  return contacts_.back();
}

void DesktopInput::CancelAll() {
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

void DesktopInput::Feed(const SDL_Event& e) {
  switch (e.type) {
    case SDL_QUIT: quit_ = true; break;
    case SDL_WINDOWEVENT:
      switch (e.window.event) {
        case SDL_WINDOWEVENT_CLOSE: quit_ = true; break;
        case SDL_WINDOWEVENT_SIZE_CHANGED:
        case SDL_WINDOWEVENT_RESIZED: resized_ = true; break;
        case SDL_WINDOWEVENT_FOCUS_LOST: CancelAll(); break;
        case SDL_WINDOWEVENT_EXPOSED: break;  // counts as an event: the picture must be drawn again
        default: return;
      }
      break;
    case SDL_MOUSEMOTION: {
      if (e.motion.which == SDL_TOUCH_MOUSEID) return;  // made up from a finger
      mouse_ = ToPixels(float(e.motion.x), float(e.motion.y));
      Vector2 d{float(e.motion.xrel) * pixels_.x / points_.x, -float(e.motion.yrel) * pixels_.y / points_.y};
      mouseDelta_ = mouseDelta_ + d;
      if (Contact* c = ContactFor(kMouse)) {
        c->position = mouse_;
        c->delta = c->delta + d;
        c->moved = true;
      }
      break;
    }
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      if (e.button.which == SDL_TOUCH_MOUSEID) return;
      int i = ButtonIndex(e.button.button);
      if (i < 0) return;
      bool down = e.type == SDL_MOUSEBUTTONDOWN;
      mouse_ = ToPixels(float(e.button.x), float(e.button.y));
      if (down && !held_[std::size_t(i)]) wentDown_[std::size_t(i)] = true;
      if (!down && held_[std::size_t(i)]) wentUp_[std::size_t(i)] = true;
      held_[std::size_t(i)] = down;
      if (i != 0) break;
      if (down && !ContactFor(kMouse)) {
        Contact& c = NewContact(kMouse);
        c.live = c.began = true;
        c.position = mouse_;
      } else if (!down) {
        if (Contact* c = ContactFor(kMouse)) {
          c->live = false;
          c->ended = true;
          c->position = mouse_;
        }
      }
      break;
    }
    case SDL_MOUSEWHEEL: {
      if (e.wheel.which == SDL_TOUCH_MOUSEID) return;
      float notches = e.wheel.preciseY;
      if (!std::isfinite(notches)) return;  // a broken device must not poison the zoom
      if (e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) notches = -notches;
      // Bounded, so that no run of events can add up past what a float holds.
      scroll_ = std::clamp(scroll_ + std::clamp(notches, -kMaxNotches, kMaxNotches), -kMaxNotches, kMaxNotches);
      break;
    }
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP: {
      if (e.tfinger.touchId == SDL_MOUSE_TOUCHID) return;  // made up from the mouse
      // Finger positions are fractions of the window; anything else is clamped to it.
      if (!std::isfinite(e.tfinger.x) || !std::isfinite(e.tfinger.y)) return;
      float fx = std::clamp(e.tfinger.x, 0.0f, 1.0f), fy = std::clamp(e.tfinger.y, 0.0f, 1.0f);
      Vector2 at{fx * pixels_.x, (1 - fy) * pixels_.y};
      Contact* c = ContactFor(e.tfinger.fingerId);
      if (e.type == SDL_FINGERDOWN) {
        if (c) return;  // already down: a repeated down changes nothing
        c = &NewContact(e.tfinger.fingerId);
        c->live = c->began = true;
        c->position = at;
      } else {
        if (!c) return;  // a finger that went down before the window saw it
        c->delta = c->delta + (at - c->position);
        c->moved = c->moved || e.type == SDL_FINGERMOTION;
        c->position = at;
        if (e.type == SDL_FINGERUP) {
          c->live = false;
          c->ended = true;
        }
      }
      break;
    }
    case SDL_KEYDOWN: {
      SDL_Keycode code = e.key.keysym.sym;
      if (code == SDLK_q && (e.key.keysym.mod & KMOD_CTRL)) {
        quit_ = true;
        break;
      }
      std::optional<Key> key = KeyFor(code);
      if (!key) return;
      if (std::find(heldKeys_.begin(), heldKeys_.end(), *key) == heldKeys_.end()) heldKeys_.push_back(*key);
      if (e.key.repeat && !Repeats(*key)) return;
      keys_.push_back(*key);
      break;
    }
    case SDL_KEYUP: {
      std::optional<Key> key = KeyFor(e.key.keysym.sym);
      if (!key) return;
      heldKeys_.erase(std::remove(heldKeys_.begin(), heldKeys_.end(), *key), heldKeys_.end());
      break;
    }
    case SDL_TEXTINPUT: text_ += e.text.text; break;
    default: return;  // not an event the app looks at
  }
  ++events_;
}

bool DesktopInput::TakeResized() {
  bool r = resized_;
  resized_ = false;
  return r;
}

InputFrame DesktopInput::TakeFrame(float frameTime) {
  InputFrame f;
  for (std::size_t id = 0; id < contacts_.size(); ++id) {
    Contact& c = contacts_[id];
    if (!c.live && !c.ended) continue;
    Touch t;
    t.fingerId = int(id);
    t.position = c.position;
    t.deltaPosition = c.delta;
    t.deltaTime = frameTime;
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
  keys_.clear();
  text_.clear();
  events_ = 0;
  return f;
}

}  // namespace vitrine::desktop
