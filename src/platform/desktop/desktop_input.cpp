/*
 * Turns SDL events into calls on one FrameBuilder and keeps aside what is no part of a frame: quit
 * requests, a size change and whether a real mouse moved. Feed is the one way in; each Take method
 * hands over its own share and resets it, so TakeFrame leaves quits and resizes waiting for their
 * own calls. Positions are scaled while an event is fed, so SetSurface has to be called with the
 * current sizes before the events that depend on them.
 */
#include "platform/desktop/desktop_input.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>

namespace vitrine::desktop {

namespace {

constexpr std::int64_t kMouse = FrameBuilder::kMouse;

// Works on keycodes, which follow the keyboard layout, not on physical key positions. Feed drops a
// key that gives nullopt.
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
      // Relies on Digit0 to Digit9 being consecutive in Key, as SDL's codes are: SDLK_7 gives
      // Digit0 + 7. The keypad's digits have other codes and give nullopt.
      if (code >= SDLK_0 && code <= SDLK_9) return Key(int(Key::Digit0) + (code - SDLK_0));
      return std::nullopt;
  }
}

// SDL numbers the middle button 2 and the right one 3; here right is 1 and middle 2. Further
// buttons give -1, which Feed ignores.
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
  // ToPixels and Feed divide by points_, so a size that is zero or negative is ignored and the
  // last good pair stays.
  if (windowPoints.x > 0 && windowPoints.y > 0 && drawablePixels.x > 0 && drawablePixels.y > 0) {
    points_ = windowPoints;
    pixels_ = drawablePixels;
  }
}

// With 540 x 960 points on 1080 x 1920 pixels, (100, 200) becomes (200, 1920 - 400) = (200, 1520).
Vector2 DesktopInput::ToPixels(float x, float y) const {
  float sx = pixels_.x / points_.x, sy = pixels_.y / points_.y;
  return {x * sx, pixels_.y - y * sy};
}

// A case that ends in break counts towards HadEvents; one that returns leaves the event uncounted.
void DesktopInput::Feed(const SDL_Event& e) {
  switch (e.type) {
    case SDL_QUIT: quits_.push_back(QuitReason::Signal); break;
    case SDL_WINDOWEVENT:
      switch (e.window.event) {
        case SDL_WINDOWEVENT_CLOSE: quits_.push_back(QuitReason::CloseButton); break;
        case SDL_WINDOWEVENT_SIZE_CHANGED:
        // SDL can send both events for one resize; the flag folds them into one report.
        case SDL_WINDOWEVENT_RESIZED: resized_ = true; break;
        case SDL_WINDOWEVENT_FOCUS_LOST: frame_.CancelAll(); break;
        case SDL_WINDOWEVENT_EXPOSED: break;  // counts as an event: the picture must be drawn again
        default: return;
      }
      break;
    case SDL_MOUSEMOTION: {
      if (e.motion.which == SDL_TOUCH_MOUSEID) return;  // made up from a finger
      Vector2 at = ToPixels(float(e.motion.x), float(e.motion.y));
      // A difference, not a position: it is scaled and its y negated, but not subtracted from the
      // height. At a scale of 2, yrel -10 gives +20.
      Vector2 d{float(e.motion.xrel) * pixels_.x / points_.x, -float(e.motion.yrel) * pixels_.y / points_.y};
      mouseMoved_ = true;
      frame_.MouseAt(at);
      frame_.MouseMoved(d);
      frame_.MoveBy(kMouse, at, d);
      break;
    }
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      if (e.button.which == SDL_TOUCH_MOUSEID) return;
      int i = ButtonIndex(e.button.button);
      if (i < 0) return;
      Vector2 at = ToPixels(float(e.button.x), float(e.button.y));
      frame_.MouseAt(at);
      if (e.type == SDL_MOUSEBUTTONDOWN) {
        frame_.ButtonDown(i);
        if (i == 0) frame_.Press(kMouse, at);
      } else {
        frame_.ButtonUp(i);
        if (i == 0) frame_.Release(kMouse, at);
      }
      break;
    }
    case SDL_MOUSEWHEEL: {
      if (e.wheel.which == SDL_TOUCH_MOUSEID) return;
      float notches = e.wheel.preciseY;
      if (!std::isfinite(notches)) return;  // a broken device must not poison the zoom
      // SDL marks a reversed ("natural") wheel as flipped; negating restores forward as positive.
      if (e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) notches = -notches;
      frame_.Scroll(notches);
      break;
    }
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP: {
      if (e.tfinger.touchId == SDL_MOUSE_TOUCHID) return;  // made up from the mouse
      // Finger positions are fractions of the window; anything else is clamped to it.
      if (!std::isfinite(e.tfinger.x) || !std::isfinite(e.tfinger.y)) return;
      float fx = std::clamp(e.tfinger.x, 0.0f, 1.0f), fy = std::clamp(e.tfinger.y, 0.0f, 1.0f);
      // Fractions scale straight to pixels, without going through points: y 0.25 on a height of
      // 1920 gives 1440.
      Vector2 at{fx * pixels_.x, (1 - fy) * pixels_.y};
      const std::int64_t finger = e.tfinger.fingerId;
      bool known = false;
      if (e.type == SDL_FINGERDOWN) known = frame_.Press(finger, at);  // a repeated down changes nothing
      else if (e.type == SDL_FINGERMOTION) known = frame_.MoveTo(finger, at);
      else known = frame_.Release(finger, at, false, true);
      if (!known) return;  // already down, or a finger that went down before the window saw it
      break;
    }
    case SDL_KEYDOWN: {
      SDL_Keycode code = e.key.keysym.sym;
      const Uint16 mod = e.key.keysym.mod;
      // Tested before KeyFor, so Q pressed with Ctrl never reaches the frame as a key down.
      if (code == SDLK_q && (mod & KMOD_CTRL)) {
        if (e.key.repeat) return;  // one request for one press
        const bool chord = (mod & KMOD_ALT) && (mod & KMOD_SHIFT);
        quits_.push_back(chord ? QuitReason::StaffChord : QuitReason::QuitKey);
        break;
      }
      std::optional<Key> key = KeyFor(code);
      if (!key || !frame_.KeyDown(*key, e.key.repeat != 0)) return;
      break;
    }
    case SDL_KEYUP: {
      std::optional<Key> key = KeyFor(e.key.keysym.sym);
      if (!key) return;
      frame_.KeyUp(*key);
      break;
    }
    case SDL_TEXTINPUT: frame_.Text(e.text.text); break;
    default: return;  // not an event the app looks at
  }
  ++events_;
}

bool DesktopInput::TakeResized() {
  bool r = resized_;
  resized_ = false;
  return r;
}

std::vector<QuitReason> DesktopInput::TakeQuitRequests() { return std::exchange(quits_, {}); }

bool DesktopInput::TakeMouseMoved() { return std::exchange(mouseMoved_, false); }

InputFrame DesktopInput::TakeFrame(float frameTime) {
  events_ = 0;
  return frame_.TakeFrame(frameTime);
}

}  // namespace vitrine::desktop
