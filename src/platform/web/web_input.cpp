#include "platform/web/web_input.h"

#include <algorithm>
#include <cctype>
#include <cmath>

namespace vitrine::web {

namespace {

constexpr std::int64_t kMouse = -1;
constexpr float kMaxNotches = 1000;

// Keys that repeat while held: the ones that edit or move the caret (a held Escape or Enter
// must not leave two pages or submit twice).
bool Repeats(Key key) {
  return key == Key::Backspace || key == Key::Delete || key == Key::Left || key == Key::Right ||
         key == Key::Up || key == Key::Down;
}

// DOM buttons (0 left, 1 middle, 2 right) to the input's (0 left, 1 right, 2 middle).
int ButtonIndex(int dom) {
  switch (dom) {
    case 0: return 0;
    case 2: return 1;
    case 1: return 2;
    default: return -1;
  }
}

}  // namespace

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
  if (key.size() != 1) return false;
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
    out = Key(int(Key::Digit0) + (c - '0'));
    return true;
  }
  return false;
}

void WebInput::SetSurface(Vector2 cssPixels, Vector2 bufferPixels) {
  if (cssPixels.x > 0 && cssPixels.y > 0 && bufferPixels.x > 0 && bufferPixels.y > 0) {
    css_ = cssPixels;
    pixels_ = bufferPixels;
  }
}

bool WebInput::ToPixels(Vector2 css, Vector2& out) const {
  if (!std::isfinite(css.x) || !std::isfinite(css.y)) return false;
  float x = std::clamp(css.x, 0.0f, css_.x), y = std::clamp(css.y, 0.0f, css_.y);
  out = {x * pixels_.x / css_.x, pixels_.y - y * pixels_.y / css_.y};
  return true;
}

WebInput::Contact* WebInput::ContactFor(std::int64_t source) {
  for (Contact& c : contacts_)
    if (c.live && c.source == source) return &c;
  return nullptr;
}

WebInput::Contact& WebInput::NewContact(std::int64_t source) {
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

void WebInput::Cancel() {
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

void WebInput::MouseDown(int button, Vector2 at) {
  int i = ButtonIndex(button);
  Vector2 p;
  if (i < 0 || !ToPixels(at, p)) return;
  mouse_ = p;
  if (!held_[std::size_t(i)]) wentDown_[std::size_t(i)] = true;
  held_[std::size_t(i)] = true;
  if (i == 0 && !ContactFor(kMouse)) {
    Contact& c = NewContact(kMouse);
    c.live = c.began = true;
    c.position = p;
  }
  ++events_;
}

void WebInput::MouseUp(int button, Vector2 at) {
  int i = ButtonIndex(button);
  Vector2 p;
  if (i < 0 || !ToPixels(at, p)) return;
  mouse_ = p;
  if (held_[std::size_t(i)]) wentUp_[std::size_t(i)] = true;
  held_[std::size_t(i)] = false;
  if (i == 0) {
    if (Contact* c = ContactFor(kMouse)) {
      c->live = false;
      c->ended = true;
      c->position = p;
    }
  }
  ++events_;
}

void WebInput::MouseMove(Vector2 at, Vector2 movement) {
  Vector2 p;
  if (!ToPixels(at, p) || !std::isfinite(movement.x) || !std::isfinite(movement.y)) return;
  mouse_ = p;
  Vector2 d{movement.x * pixels_.x / css_.x, -movement.y * pixels_.y / css_.y};
  mouseDelta_ = mouseDelta_ + d;
  if (Contact* c = ContactFor(kMouse)) {
    c->position = p;
    c->delta = c->delta + d;
    c->moved = true;
  }
  ++events_;
}

void WebInput::Wheel(double deltaY, WheelUnit unit) {
  if (!std::isfinite(deltaY)) return;
  double perNotch = unit == WheelUnit::Pixel ? 100.0 : unit == WheelUnit::Line ? 3.0 : 1.0;
  float notches = float(std::clamp(-deltaY / perNotch, double(-kMaxNotches), double(kMaxNotches)));
  scroll_ = std::clamp(scroll_ + notches, -kMaxNotches, kMaxNotches);
  ++events_;
}

void WebInput::TouchStart(long id, Vector2 at) {
  Vector2 p;
  if (!ToPixels(at, p) || ContactFor(id)) return;  // already down: a repeated start changes nothing
  Contact& c = NewContact(id);
  c.live = c.began = true;
  c.position = p;
  ++events_;
}

void WebInput::TouchMove(long id, Vector2 at) {
  Vector2 p;
  Contact* c = ContactFor(id);
  if (!c || !ToPixels(at, p)) return;  // a touch that began before the page saw it
  c->delta = c->delta + (p - c->position);
  c->moved = true;
  c->position = p;
  ++events_;
}

void WebInput::TouchEnd(long id, Vector2 at, bool cancelled) {
  Contact* c = ContactFor(id);
  if (!c) return;
  Vector2 p;
  if (ToPixels(at, p)) {
    c->delta = c->delta + (p - c->position);
    c->position = p;
  }
  c->live = false;
  c->ended = true;
  c->canceled = cancelled;
  ++events_;
}

void WebInput::KeyDown(std::string_view name, bool repeat) {
  Key key;
  if (!KeyFor(name, key)) return;
  if (std::find(heldKeys_.begin(), heldKeys_.end(), key) == heldKeys_.end()) heldKeys_.push_back(key);
  if (repeat && !Repeats(key)) return;
  keys_.push_back(key);
  ++events_;
}

void WebInput::KeyUp(std::string_view name) {
  Key key;
  if (!KeyFor(name, key)) return;
  heldKeys_.erase(std::remove(heldKeys_.begin(), heldKeys_.end(), key), heldKeys_.end());
  ++events_;
}

void WebInput::Text(std::string_view utf8) {
  if (utf8.empty()) return;
  text_.append(utf8);
  ++events_;
}

void WebInput::Back() {
  keys_.push_back(Key::Escape);
  ++events_;
}

void WebInput::Blur() {
  Cancel();
  ++events_;
}

void WebInput::Resized() {
  resized_ = true;
  ++events_;
}

bool WebInput::TakeResized() {
  bool r = resized_;
  resized_ = false;
  return r;
}

InputFrame WebInput::TakeFrame(float frameTime) {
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

}  // namespace vitrine::web
