#pragma once
// Styled text: runs of one style each, the sizes text may take, and how a block of text is
// aligned in its box. The words that the UI's labels (which make runs from their text) and the
// font module (which lays runs out) share, so that neither needs the other.
//
//   std::vector<text::TextRun> runs = ui::ParseMarkup("<b>Steam</b> engine");
//   font::LayoutText(fonts, runs, {.maxWidth = 300});
#include <algorithm>
#include <string>

#include "platform/math/math.h"

namespace vitrine::text {

// The range of text sizes. A canvas unit is about a pixel at the reference resolution, and
// text smaller than one cannot be read; keeping every size above zero also means that every
// character has a width, so wrapping always moves on. Text taller than the tallest reference
// canvas (1920 units) is never wanted, and the bound keeps every measured width finite: a
// text of N characters is at most N × kMaxTextSize / 2 wide.
inline constexpr float kMinTextSize = 1;
inline constexpr float kMaxTextSize = 2048;
// The size brought into that range (zero, negative and NaN sizes to the minimum).
inline float ClampTextSize(float size) {
  if (!(size >= kMinTextSize)) return kMinTextSize;
  return std::min(size, kMaxTextSize);
}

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

enum class HorizontalAlign { Left, Center, Right };
enum class VerticalAlign { Top, Middle, Bottom };

}  // namespace vitrine::text
