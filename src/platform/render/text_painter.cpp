/*
 * Stands in for lettering with translucent bars. A label's runs are split at line breaks, each
 * line is measured in canvas units and scaled to pixels, and the block is then laid out from its
 * top downwards. The caret goes through the same alignment helpers, and nothing is kept between
 * calls.
 */
#include "platform/render/text_painter.h"

#include <algorithm>

#include "platform/ui/text.h"
#include "platform/ui/text_measure.h"

namespace vitrine::render {

namespace {

// The runs of each line of the label (a line-break run ends a line).
std::vector<std::vector<ui::TextRun>> Lines(const std::vector<ui::TextRun>& runs) {
  // Starting with one line means an empty label still yields one empty line, and a trailing break
  // adds an empty last one.
  std::vector<std::vector<ui::TextRun>> lines(1);
  for (const ui::TextRun& r : runs) {
    if (r.lineBreak) lines.emplace_back();
    else lines.back().push_back(r);
  }
  return lines;
}

float AlignedX(ui::HorizontalAlign align, const Rect& rect, float width) {
  switch (align) {
    case ui::HorizontalAlign::Center: return rect.x + (rect.width - width) / 2;
    case ui::HorizontalAlign::Right: return rect.x + rect.width - width;
    default: return rect.x;
  }
}

// The upper edge with y up: text 40 high centred in a rect from 0 to 100 starts at 70 and ends at
// 30.
float TopOfText(ui::VerticalAlign align, const Rect& rect, float height) {
  switch (align) {
    case ui::VerticalAlign::Middle: return rect.y + (rect.height + height) / 2;
    case ui::VerticalAlign::Bottom: return rect.y + height;
    default: return rect.y + rect.height;
  }
}

}  // namespace

TextPicture PlaceholderTextPainter::Paint(const ui::TextGraphic& label, const Rect& rect, float scale, Color color) {
  TextPicture out;
  float maxWidth = label.wrap && scale > 0 ? rect.width / scale : 0;
  const ui::TextMeasure& measure = ui::TextMeasureOf(label);
  auto lines = Lines(label.Runs());
  std::vector<Vector2> sizes;
  float total = 0;
  for (const auto& line : lines) {
    Vector2 size = measure.Size(line, maxWidth) * scale;
    // A blank line has no runs to measure, so an x at the label's font size gives it its height.
    if (line.empty()) size.y = measure.Size({ui::TextRun{"x", false, false, false, {}, label.fontSize}}, 0).y * scale;
    sizes.push_back(size);
    total += size.y;
  }
  float top = TopOfText(label.verticalAlign, rect, total);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    Vector2 size = sizes[i];
    top -= size.y;
    // Skipped only after top has moved down, so a blank line still leaves its gap.
    if (lines[i].empty() || size.x <= 0) continue;
    Color c = lines[i].front().color;
    c.a *= color.a * 0.55f;  // a bar, not letters: lighter than the text would be
    // The bar sits on the lower part of each line, about where lower-case letters are.
    float barHeight = size.y * 0.45f;
    Rect bar{AlignedX(label.horizontalAlign, rect, std::min(size.x, rect.width)), top + size.y * 0.2f,
             std::min(size.x, rect.width), barHeight};
    out.quads.push_back({bar, {}, c});
  }
  return out;
}

Rect PlaceholderTextPainter::Caret(const ui::TextGraphic& label, const Rect& rect, float scale, std::size_t offset) {
  const ui::TextMeasure& measure = ui::TextMeasureOf(label);
  auto width = [&](const std::string& text) {
    return measure.Size({ui::TextRun{text, false, false, false, {}, label.fontSize}}, 0).x * scale;
  };
  // The text before the caret is measured as one unwrapped line; an offset past the end puts the
  // caret after the last character.
  float x = width(label.Text().substr(0, std::min(offset, label.Text().size())));
  float lineStart = AlignedX(label.horizontalAlign, rect, label.Text().empty() ? 0 : width(label.Text()));
  float height = label.fontSize * 1.2f * scale;
  float top = TopOfText(label.verticalAlign, rect, height);
  return {lineStart + x, top - height, std::max(2.0f, scale * 3), height};
}

}  // namespace vitrine::render
