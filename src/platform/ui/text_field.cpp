/*
 * Edits one line of text from the keyboard and keeps the caret's part of it visible. Each update
 * first applies the frame's typing and keys when focused, then works out the scroll. An edit goes
 * through Edited, which shows the text before raising onChanged; SetText goes straight to
 * ShowText. The caret is a byte offset into text_, so edits step by character boundaries and never
 * by single bytes. Focus belongs to the scene's PointerDispatcher if there is one, with focused_
 * as the field's own record of it.
 */
#include "platform/ui/text_field.h"

#include "platform/scene/engine.h"
#include "platform/scene/scene.h"
#include "platform/ui/pointer_dispatcher.h"
#include "platform/ui/rect_layout.h"
#include "platform/ui/text_measure.h"
#include "platform/text/utf8.h"

#include <algorithm>
#include <cmath>

namespace vitrine::ui {

namespace {

std::size_t PreviousBoundary(const std::string& s, std::size_t at) { return text::PreviousCharacterBoundary(s, at); }
std::size_t NextBoundary(const std::string& s, std::size_t at) { return text::NextCharacterBoundary(s, at); }
std::size_t CodePoints(const std::string& s) { return text::CountCodePoints(s); }

// Typed text without control characters (a field holds one line).
std::string Printable(const std::string& typed) {
  std::string out;
  for (char c : typed) {
    // As a signed char, the bytes of a multi-byte UTF-8 character would be negative and fall below
    // 0x20, so they would be dropped.
    auto u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7F) continue;
    out += c;
  }
  return out;
}

}  // namespace

void TextField::SetText(std::string text) {
  text_ = std::move(text);
  caret_ = text_.size();
  ShowText();
}

void TextField::Focus() {
  Scene* scene = GetScene();
  if (PointerDispatcher* d = scene ? PointerDispatcher::Find(*scene) : nullptr) {
    d->SetFocus(this);
  } else if (!focused_ && AcceptsFocus()) {
    OnFocusGained();
  }
}

void TextField::OnFocusGained() {
  focused_ = true;
  caret_ = text_.size();
  Engine* engine = GetEngine();
  focusFrame_ = engine ? engine->FrameNumber() : -1;
}

void TextField::OnPointerDown(const PointerEvent& e) {
  Engine* engine = GetEngine();
  if (!focused_ || !engine || engine->FrameNumber() == focusFrame_) return;  // the focusing press
  TextGraphic* label = textLabel.Get();
  if (!label) return;
  Rect rect = ScreenRectOf(label->Object());
  float scale = ScaleOf(label->Object());
  // Written this way round so that a NaN scale is turned away as well as zero, before the
  // division.
  if (!(scale > 0)) return;
  // The label's rect is already moved left by the scroll, so scroll_ is not added here. With the
  // rect at x 100, scale 2 and a press at 160, the offset is looked up at 30 units.
  caret_ = std::min(TextMeasureOf(*label).OffsetAt(label->Runs(), (e.position.x - rect.x) / scale), text_.size());
  KeepCaretInView();
}

void TextField::OnFocusLost() { focused_ = false; }

void TextField::LetGo() {
  Scene* scene = GetScene();
  PointerDispatcher* d = scene ? PointerDispatcher::Find(*scene) : nullptr;
  if (d && d->Focused() == this)
    d->SetFocus(nullptr);
  else
    focused_ = false;
}

void TextField::OnDisable() {
  if (focused_) LetGo();
  // Cleared whatever LetGo led to, so a disabled field never counts as focused.
  focused_ = false;
}

void TextField::OnUpdate() {
  if (focused_) HandleKeys();
  KeepCaretInView();
}

void TextField::HandleKeys() {
  if (Scene* scene = GetScene()) {
    // The dispatcher may have dropped the focus without telling (it was disabled).
    if (PointerDispatcher* d = PointerDispatcher::Find(*scene); d && d->Focused() != this) {
      focused_ = false;
      return;
    }
  }
  if (!IsInteractableNow()) {
    LetGo();
    return;
  }
  Engine* engine = GetEngine();
  if (!engine) return;
  const Input& input = engine->GetInput();
  bool changed = false;
  std::string typed = Printable(input.TypedText());
  if (!typed.empty()) {
    if (characterLimit > 0) {
      // SetText does not apply the limit, so the text may already exceed it; the comparison keeps
      // the unsigned subtraction from wrapping round.
      std::size_t room = characterLimit > CodePoints(text_) ? characterLimit - CodePoints(text_) : 0;
      std::size_t cut = 0, n = 0;
      // Cuts between whole characters: with a limit of 5, 3 held and "éab" typed, room is 2 and
      // cut goes to 2, then 3 bytes, leaving "éa".
      while (cut < typed.size() && n < room) {
        cut = NextBoundary(typed, cut);
        ++n;
      }
      typed.resize(cut);
    }
    if (!typed.empty()) {
      text_.insert(caret_, typed);
      caret_ += typed.size();
      changed = true;
    }
  }
  for (Key key : input.KeysPressed()) {
    switch (key) {
      case Key::Backspace:
        if (caret_ > 0) {
          std::size_t from = PreviousBoundary(text_, caret_);
          text_.erase(from, caret_ - from);
          caret_ = from;
          changed = true;
        }
        break;
      case Key::Delete:
        if (caret_ < text_.size()) {
          text_.erase(caret_, NextBoundary(text_, caret_) - caret_);
          changed = true;
        }
        break;
      case Key::Left: caret_ = PreviousBoundary(text_, caret_); break;
      case Key::Right: caret_ = NextBoundary(text_, caret_); break;
      case Key::Home: caret_ = 0; break;
      case Key::End: caret_ = text_.size(); break;
      case Key::Return: {
        if (changed) Edited();
        changed = false;
        // Copied before the focus goes, so subscribers get the text as confirmed. Letting go first
        // also means a subscriber that takes the focus back keeps it.
        std::string submitted = text_;
        LetGo();
        onSubmit.Raise(submitted);
        return;  // keys after the confirmation are not the field's
      }
      case Key::Escape:
        if (changed) Edited();
        LetGo();
        return;
      default: break;
    }
  }
  // Raised once for the frame's edits together: "ab" typed with a Backspace reports only "a".
  // Caret moves alone report nothing.
  if (changed) Edited();
}

void TextField::Edited() {
  ShowText();
  onChanged.Raise(text_);
}

void TextField::ShowText() {
  if (TextGraphic* t = textLabel.Get()) t->SetText(text_);
  if (TextGraphic* p = placeholder.Get()) p->SetEnabled(text_.empty());
  KeepCaretInView();
}

void TextField::KeepCaretInView() {
  TextGraphic* label = textLabel.Get();
  RectLayout* rect = label ? label->Object().GetComponent<RectLayout>() : nullptr;
  if (!rect) return;
  // The parent's width, because the label's own is widened below.
  const float view = LayoutValue(rect->ParentRect().width);
  const float scale = ScaleOf(label->Object());
  const std::uint64_t runs = label->RunsVersion();
  const TextMeasure& measure = TextMeasureOf(*label);
  if (runs == scrolledRuns_ && caret_ == scrolledCaret_ && view == scrolledWidth_ && scale == scrolledScale_ &&
      measure.Id() == scrolledBy_)
    return;
  scrolledRuns_ = runs;
  scrolledCaret_ = caret_;
  scrolledWidth_ = view;
  scrolledScale_ = scale;
  scrolledBy_ = measure.Id();
  // Room for the caret itself past the last character: two units, and at least two pixels on
  // screen (a renderer draws it at least a pixel wide, on a whole pixel).
  const float caretRoom = scale > 0 && std::isfinite(scale) ? std::max(2.0f, 2.0f / scale) : 2.0f;
  float textWidth = measure.Size(label->Runs(), 0).x + caretRoom;
  float caretX = measure.Caret(label->Runs(), caret_);
  // The furthest scroll. With a view of 100, text 150 wide and caret room 2, most is 52; a caret
  // at the end scrolls by 52, and Home brings it back to 0.
  float most = std::max(0.0f, textWidth - view);
  if (caretX + caretRoom - scroll_ > view) scroll_ = caretX + caretRoom - view;
  if (caretX < scroll_) scroll_ = caretX;
  // Pulls the text back after it shrinks: at 118 wide, most drops to 20 and so does a scroll of
  // 52.
  scroll_ = std::clamp(scroll_, 0.0f, most);
  rect->anchorMin.x = 0;
  rect->anchorMax.x = 1;
  rect->offsetMin.x = -scroll_;
  // The two offsets always differ by most, so scrolling moves the label without changing its
  // width.
  rect->offsetMax.x = most - scroll_;
}

}  // namespace vitrine::ui
