#pragma once
// Text graphics: a plain label and a rich label with markup.
//
//   auto& title = titleObject.AddComponent<ui::Label>();
//   title.SetText("Models");
//   title.fontSize = 48;
//   title.horizontalAlign = ui::HorizontalAlign::Center;
//
//   auto& body = bodyObject.AddComponent<ui::RichLabel>();
//   body.SetText("<b>Steam</b> engine, <color=#FF8000>1880</color><br><size=80%>restored</size>");
//   body.PlainText();          // "Steam engine, 1880\nrestored"
//   body.Runs();               // styled runs for drawing
//
// Markup (tag names are case-insensitive):
//   <b> </b>  <i> </i>  <u> </u>                      bold, italic, underline
//   <color=#RRGGBB> <color=#RRGGBBAA> <color=#RGB> <color=name> </color>   (a value may be quoted)
//       names: black, white, red, green, blue, yellow, cyan, magenta, orange, purple, grey/gray
//   <size=N> <size=N%> <size=+N> <size=-N> </size>    absolute, percent or relative to the
//                                                     enclosing size
//   <br> <br/> and a newline character                a line break
// Tolerance: an unknown tag, a tag with a bad value or a lone '<' is shown as literal text; a
// closing tag with nothing open is dropped; tags left open run to the end of the text.
//
// Sizes are in canvas units, always within [kMinTextSize, kMaxTextSize]: a <size> value or a
// label's fontSize outside it is clamped (zero, negative and NaN font sizes to the minimum;
// a <size> tag whose value is not a finite number, or that works out at zero or below, is a
// bad value and shown as text). Text is measured by the engine's text measure service
// (text_measure.h); without one, by an estimate.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/text/styled_text.h"
#include "platform/ui/graphic.h"

namespace vitrine::ui {

// Runs, sizes and alignment are the styled-text words the font module shares.
using text::ClampTextSize;
using text::HorizontalAlign;
using text::kMaxTextSize;
using text::kMinTextSize;
using text::TextRun;
using text::VerticalAlign;

// The style text starts in: the label's colour and font size.
struct TextStyle {
  Color color = Color::White();
  float size = 32;
};

// Splits markup into runs of one style each; neighbouring runs of the same style are merged
// and empty runs dropped. Never throws.
std::vector<TextRun> ParseMarkup(std::string_view markup, const TextStyle& base = {});
// The text of runs, line breaks as '\n'.
std::string JoinRuns(const std::vector<TextRun>& runs);

// What both labels share.
class TextGraphic : public Graphic {
 public:
  TextGraphic() { AddKind(kKindText); }
  float fontSize = 32;
  HorizontalAlign horizontalAlign = HorizontalAlign::Left;
  VerticalAlign verticalAlign = VerticalAlign::Top;
  bool wrap = true;
  // RefreshLayout sets the rect's height to the text's height at the rect's width.
  bool fitHeight = false;

  const std::string& Text() const { return text_; }
  void SetText(std::string text);
  // The text as the user reads it (markup removed).
  virtual std::string PlainText() const = 0;
  // Styled runs, starting in this label's colour and size. Made again only when the text, the
  // colour or the font size changed since they were last asked for (the reference holds until
  // then).
  const std::vector<TextRun>& Runs() const;
  // A number that differs whenever Runs() may have changed, unique among all labels: a
  // renderer keeps what it made from a label's runs under it.
  std::uint64_t RunsVersion() const;
  // Drawn as text (graphic.h: DrawKind::Text): the painter reads this label.
  void Describe(DrawItem& item) const override;
  // The text's size when laid out in the current rect's width, by the engine's text measure
  // (TextMeasureOf); measured again only when the runs, that width or the measure changed.
  Vector2 PreferredSize() const;

 protected:
  virtual std::vector<TextRun> MakeRuns() const = 0;

 private:
  void Refresh() const;

  std::string text_;
  // Caches; a copied label (a clone) starts from the same values, which stay right for it.
  mutable std::vector<TextRun> runs_;
  mutable std::uint64_t runsVersion_ = 0;  // 0: not made yet
  mutable bool textChanged_ = true;
  mutable Color runsColor_;
  mutable float runsSize_ = 0;
  mutable std::uint64_t measuredVersion_ = 0, measuredBy_ = 0;  // runs version, measure Id
  mutable float measuredWidth_ = 0;
  mutable Vector2 measured_;
};

class Label : public TextGraphic {
  VITRINE_COMPONENT(Label)
 public:
  std::string PlainText() const override { return Text(); }

 protected:
  std::vector<TextRun> MakeRuns() const override;
};

class RichLabel : public TextGraphic {
  VITRINE_COMPONENT(RichLabel)
 public:
  std::string PlainText() const override;

 protected:
  std::vector<TextRun> MakeRuns() const override;
};

}  // namespace vitrine::ui
