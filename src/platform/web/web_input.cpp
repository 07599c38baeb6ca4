/*
 * Turns mouse, wheel, touch, ray and key events into calls on one shared FrameBuilder, which
 * gathers them until TakeFrame hands the frame over. CSS positions pass through ToPixels with the
 * sizes held at that moment, so SetSurface has to run before events that follow a resize. Mouse,
 * fingers and rays share the builder's contact ids, kept apart by kMouse and kRayBase. Input that
 * is dropped does not raise the event count, which must be read before TakeFrame clears it.
 */
#include "platform/web/web_input.h"

#include <algorithm>
#include <cctype>
#include <cmath>

namespace vitrine::web {

namespace {

constexpr std::int64_t kMouse = FrameBuilder::kMouse;
// An XR input's contact: above any id a browser gives a finger.
constexpr std::int64_t kRayBase = std::int64_t(1) << 40;

// DOM buttons (0 left, 1 middle, 2 right) to the input's (0 left, 1 right, 2 middle).
int ButtonIndex(int dom) {
  // Any other number, such as a side button's 3, gives -1, which MouseDown and MouseUp drop.
  switch (dom) {
    case 0: return 0;
    case 2: return 1;
    case 1: return 2;
    default: return -1;
  }
}

}  // namespace

// `out` is written only when the result is true, so callers must test the result before using the
// key.
bool WebInput::KeyFor(std::string_view key, Key& out) {
  struct Named {
    std::string_view name;
    Key key;
  };
  static constexpr Named kNamed[] = {
      {"Escape", Key::Escape}, {"Esc", Key::Escape},       {"Enter", Key::Return},   {"Backspace", Key::Backspace},
      {"Delete", Key::Delete}, {"Del", Key::Delete},       {"Tab", Key::Tab},        {" ", Key::Space},
      {"Spacebar", Key::Space}, {"ArrowLeft", Key::Left},  {"Left", Key::Left},      {"ArrowRight", Key::Right},
      {"Right", Key::Right},   {"ArrowUp", Key::Up},       {"Up", Key::Up},          {"ArrowDown", Key::Down},
      {"Down", Key::Down},     {"Home", Key::Home},        {"End", Key::End},
  };
  for (const Named& n : kNamed) {
    if (n.name == key) {
      out = n.key;
      return true;
    }
  }
  // Lengths are in bytes: an empty name ends here, and so does a letter outside ASCII, which takes
  // two or more bytes in UTF-8.
  if (key.size() != 1) return false;
  // Lower-casing lets a key pressed as "W" and released as "w", after Shift was let go, match. The
  // cast is needed because tolower is undefined for negative chars.
  char c = char(std::tolower(static_cast<unsigned char>(key[0])));
  switch (c) {
    case 'w': out = Key::W; return true;
    case 'a': out = Key::A; return true;
    case 's': out = Key::S; return true;
    case 'd': out = Key::D; return true;
    case 'q': out = Key::Q; return true;
    case 'e': out = Key::E; return true;
    case 'r': out = Key::R; return true;
    case 'f': out = Key::F; return true;
    default: break;
  }
  if (c >= '0' && c <= '9') {
    // Needs the digit enumerators to be consecutive: '7' gives Digit0 + 7.
    out = Key(int(Key::Digit0) + (c - '0'));
    return true;
  }
  return false;
}

void WebInput::SetSurface(Vector2 cssPixels, Vector2 bufferPixels) {
  // A size that is zero, negative or NaN keeps the former pair, so the divisions by css_ never
  // meet zero.
  if (cssPixels.x > 0 && cssPixels.y > 0 && bufferPixels.x > 0 && bufferPixels.y > 0) {
    css_ = cssPixels;
    pixels_ = bufferPixels;
  }
}

bool WebInput::ToPixels(Vector2 css, Vector2& out) const {
  // Tested first because clamp would let a NaN through.
  if (!std::isfinite(css.x) || !std::isfinite(css.y)) return false;
  float x = std::clamp(css.x, 0.0f, css_.x), y = std::clamp(css.y, 0.0f, css_.y);
  // With a 360 x 640 canvas and a 1080 x 1920 buffer, (120, 300) becomes (360, 1920 - 900 = 1020).
  out = {x * pixels_.x / css_.x, pixels_.y - y * pixels_.y / css_.y};
  return true;
}

void WebInput::MouseDown(int button, Vector2 at) {
  int i = ButtonIndex(button);
  Vector2 p;
  if (i < 0 || !ToPixels(at, p)) return;
  frame_.MouseAt(p);
  frame_.ButtonDown(i);
  if (i == 0) frame_.Press(kMouse, p);
  ++events_;
}

void WebInput::MouseUp(int button, Vector2 at) {
  int i = ButtonIndex(button);
  Vector2 p;
  if (i < 0 || !ToPixels(at, p)) return;
  frame_.MouseAt(p);
  frame_.ButtonUp(i);
  if (i == 0) frame_.Release(kMouse, p);
  ++events_;
}

void WebInput::MouseMove(Vector2 at, Vector2 movement) {
  Vector2 p;
  if (!ToPixels(at, p) || !std::isfinite(movement.x) || !std::isfinite(movement.y)) return;
  // A difference, so it is scaled and its y negated, but neither offset nor clamped: at three
  // pixels per CSS pixel, (2, 5) becomes (6, -15).
  Vector2 d{movement.x * pixels_.x / css_.x, -movement.y * pixels_.y / css_.y};
  frame_.MouseAt(p);
  frame_.MouseMoved(d);
  frame_.MoveBy(kMouse, p, d);
  ++events_;
}

void WebInput::Wheel(double deltaY, WheelUnit unit) {
  if (!std::isfinite(deltaY)) return;
  double perNotch = unit == WheelUnit::Pixel ? 100.0 : unit == WheelUnit::Line ? 3.0 : 1.0;
  double limit = FrameBuilder::kMaxNotches;
  // The DOM's deltaY grows downwards, hence the minus: 250 in pixels gives -2.5 notches, fractions
  // kept.
  frame_.Scroll(float(std::clamp(-deltaY / perNotch, -limit, limit)));
  ++events_;
}

void WebInput::TouchStart(long id, Vector2 at) {
  Vector2 p;
  // Already down: a repeated start changes nothing.
  if (ToPixels(at, p) && frame_.Press(id, p)) ++events_;
}

void WebInput::TouchMove(long id, Vector2 at) {
  Vector2 p;
  // A touch that began before the page saw it changes nothing.
  if (ToPixels(at, p) && frame_.MoveTo(id, p)) ++events_;
}

void WebInput::TouchEnd(long id, Vector2 at, bool cancelled) {
  if (!frame_.IsDown(id)) return;
  Vector2 p;
  // Without a usable position the contact is still ended, or it would stay down.
  if (ToPixels(at, p)) frame_.Release(id, p, cancelled, true);
  else frame_.ReleaseInPlace(id, cancelled);
  ++events_;
}

void WebInput::RayPress(int source, Vector2 pixels) {
  if (source < 0 || !std::isfinite(pixels.x) || !std::isfinite(pixels.y)) return;
  // Already in buffer pixels with y up, so it is only clamped, not scaled or flipped.
  Vector2 p{std::clamp(pixels.x, 0.0f, pixels_.x), std::clamp(pixels.y, 0.0f, pixels_.y)};
  if (frame_.Press(kRayBase + source, p)) ++events_;
}

void WebInput::RayRelease(int source, Vector2 pixels, bool cancelled) {
  const std::int64_t id = kRayBase + source;
  if (source < 0 || !frame_.IsDown(id)) return;
  if (std::isfinite(pixels.x) && std::isfinite(pixels.y))
    frame_.Release(id, {std::clamp(pixels.x, 0.0f, pixels_.x), std::clamp(pixels.y, 0.0f, pixels_.y)}, cancelled,
                   true);
  else
    frame_.ReleaseInPlace(id, cancelled);
  ++events_;
}

void WebInput::KeyDown(std::string_view name, bool repeat) {
  Key key;
  if (KeyFor(name, key) && frame_.KeyDown(key, repeat)) ++events_;
}

void WebInput::KeyUp(std::string_view name) {
  Key key;
  if (!KeyFor(name, key)) return;
  frame_.KeyUp(key);
  ++events_;
}

void WebInput::Text(std::string_view utf8) {
  if (utf8.empty()) return;
  frame_.Text(utf8);
  ++events_;
}

void WebInput::Back() {
  // The back key's press, as a keyboard's Escape gives it (not held afterwards).
  frame_.KeyDown(Key::Escape, false);
  frame_.KeyUp(Key::Escape);
  ++events_;
}

void WebInput::Blur() {
  // Releases made while another window has the focus may not reach the page, so nothing may stay
  // held.
  frame_.CancelAll();
  ++events_;
}

void WebInput::Resized() {
  resized_ = true;
  ++events_;
}

bool WebInput::TakeResized() {
  // Several resizes between two calls give a single true.
  bool r = resized_;
  resized_ = false;
  return r;
}

InputFrame WebInput::TakeFrame(float frameTime) {
  events_ = 0;
  return frame_.TakeFrame(frameTime);
}

}  // namespace vitrine::web
