#pragma once
// A one-line text input.
//
//   auto& field = fieldObject.AddComponent<ui::TextField>();
//   field.textLabel = textObject.AddComponent<ui::Label>().GetHandle<ui::TextGraphic>();
//   field.placeholder = hintObject.AddComponent<ui::Label>().GetHandle<ui::TextGraphic>();
//   field.onSubmit.Subscribe(this, &SearchMenu::Search);
//
// A press on the field gives it the keyboard focus (pointer.h: FocusHandler); a press anywhere
// else takes it away. While focused it takes the frame's typed text (Input::TypedText) at the
// caret, then the keys of the frame in order: Backspace and Delete remove a character before
// or after the caret, Left, Right, Home and End move it, Return confirms and Escape leaves.
// The press that gives the focus puts the caret at the end; a press on the focused field puts
// it at the character boundary nearest to the press (as drawn: in right-to-left text the
// boundary before a character is at its right edge).
//
// onSubmit is raised only when the user confirms with Return (the field then lets go of the
// focus); losing the focus otherwise (a press elsewhere, Escape, the field disabled) does not
// submit. onChanged is raised after every edit by the user. SetText raises neither.
// The placeholder is enabled exactly while the text is empty; the text label shows the text.
//
// Scrolling: a text longer than the field scrolls sideways so that the caret stays in view.
// The text label fills its parent's rect (the viewport, which should clip its children:
// RectLayout::clipsChildren); the field owns the label's horizontal anchors and offsets, and
// widens the label to the whole text, moved left by Scroll(). The caret is kept inside the
// viewport as it moves (typing, Left, Right, Home, End, Backspace, Delete, SetText), and the
// text is pulled back when it gets shorter, so no room is left empty at its end while text is
// hidden at its start. Measured only when the text, the caret, the viewport's width or the
// text measure changed.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/scene/event.h"
#include "platform/ui/control.h"
#include "platform/ui/pointer.h"
#include "platform/ui/text.h"

namespace vitrine::ui {

class TextField : public Control, public PointerDownHandler, public FocusHandler {
  VITRINE_COMPONENT(TextField)
 public:
  Handle<TextGraphic> textLabel;
  Handle<TextGraphic> placeholder;
  // The most characters (code points) the field holds; 0 for no limit.
  std::size_t characterLimit = 0;

  const std::string& Text() const { return text_; }
  void SetText(std::string text);
  // Byte offset of the caret in Text(), always at a character boundary.
  std::size_t Caret() const { return caret_; }

  // How far the text is scrolled to the left, in canvas units (0: its start at the left edge).
  float Scroll() const { return scroll_; }

  // Interactable, SetInteractable, IsInteractableNow: control.h.
  bool IsFocused() const { return focused_; }
  // Asks the scene's dispatcher for the focus (or takes it directly without one).
  void Focus();

  Event<std::string> onSubmit;
  Event<std::string> onChanged;

  void OnPointerDown(const PointerEvent& e) override;
  bool AcceptsFocus() const override { return IsInteractableNow(); }
  void OnFocusGained() override;
  void OnFocusLost() override;

 protected:
  void OnCreate() override { ShowText(); }
  void OnUpdate() override;
  void OnDisable() override;

 private:
  void ShowText();
  void Edited();
  void LetGo();
  void HandleKeys();
  void KeepCaretInView();

  std::string text_;
  std::size_t caret_ = 0;
  bool focused_ = false;
  float scroll_ = 0;
  std::int64_t focusFrame_ = -1;  // the frame the focus was gained in
  // What the scroll was worked out for.
  std::uint64_t scrolledRuns_ = 0, scrolledBy_ = 0;  // runs version, measure Id
  std::size_t scrolledCaret_ = std::size_t(-1);
  float scrolledWidth_ = -1, scrolledScale_ = 0;
};

}  // namespace vitrine::ui
