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
// bad value and shown as text). Without font metrics (headless) text is measured by an estimate,
// which a renderer replaces with SetTextMeasure.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/graphic.h"

namespace vitrine::ui {

// The range of text sizes. A canvas unit is about a pixel at the reference resolution, and
// text smaller than one cannot be read; keeping every size above zero also means that every
// character has a width, so wrapping always moves on. Text taller than the tallest reference
// canvas (1920 units) is never wanted, and the bound keeps every measured width finite: a
// text of N characters is at most N × kMaxTextSize / 2 wide.
inline constexpr float kMinTextSize = 1;
inline constexpr float kMaxTextSize = 2048;
// The size brought into that range.
float ClampTextSize(float size);

struct TextRun {
  std::string text;  // UTF-8, no line breaks inside
  bool bold = false;
  bool italic = false;
  bool underline = false;
  Color color = Color::White();
  float size = 32;
  bool lineBreak = false;  // a run that stands for one line break (its text is empty)
  bool operator==(const TextRun&) const = default;
};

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

// Measures laid-out runs: the width of the widest line and the total height, in canvas units,
// always finite and not negative. A maxWidth that is not a positive finite number (0, below,
// NaN, infinite) means no wrapping. The estimate takes time in proportion to the text.
using TextMeasureFn = std::function<Vector2(const std::vector<TextRun>& runs, float maxWidth)>;
// Where a caret stands before each byte offset 0..N of the runs' joined text (JoinRuns, N its
// length) on the first line, in canvas units from the text's left end, laid out unwrapped and
// left-aligned: N + 1 values. A caret before a character stands at its leading edge (the left
// edge of left-to-right text, the right edge of right-to-left text); one at the end at the
// trailing edge of the last character.
using CaretStopsFn = std::function<std::vector<float>(const std::vector<TextRun>& runs)>;
// Installs a measure and its caret stops (empty: back to the estimate: 0.5 em per character,
// lines 1.2 em high, wrapping between words; the caret after the characters before it). Every
// label measures again after a new measure is installed.
void SetTextMeasure(TextMeasureFn measure, CaretStopsFn caretStops = {});
Vector2 MeasureText(const std::vector<TextRun>& runs, float maxWidth);
// The caret's x before the byte `offset` (past the end: at the end).
float MeasureCaret(const std::vector<TextRun>& runs, std::size_t offset);
// The character boundary of the joined text whose caret stands nearest to x (the first of
// equally near ones), for placing the caret where the user pressed.
std::size_t CaretOffsetAt(const std::vector<TextRun>& runs, float x);
// Counts up each time a measure is installed.
std::uint64_t TextMeasureGeneration();

enum class HorizontalAlign { Left, Center, Right };
enum class VerticalAlign { Top, Middle, Bottom };

// What both labels share.
class TextGraphic : public Graphic {
 public:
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
  // The text's size when laid out in the current rect's width; measured again only when the
  // runs, that width or the installed measure changed.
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
  mutable std::uint64_t measuredVersion_ = 0, measuredGeneration_ = 0;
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
