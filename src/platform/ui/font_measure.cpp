/*
 * Adapts a font set to the UI, as callbacks for a text measure and as the layout of one label in
 * its canvas-unit rect.
 */
#include "platform/ui/font_measure.h"

namespace vitrine::ui {

std::unique_ptr<TextMeasure> MakeFontMeasure(std::shared_ptr<font::FontSet> fonts) {
  if (!fonts) return std::make_unique<TextMeasure>();
  // Each lambda copies the shared_ptr, which is what keeps the font set alive.
  auto size = [fonts](const std::vector<TextRun>& runs, float maxWidth) {
    return font::MeasureText(*fonts, runs, maxWidth);
  };
  auto caret = [fonts](const std::vector<TextRun>& runs) {
    return font::CaretStops(font::LayoutText(*fonts, runs), runs);
  };
  // A fallback face that arrives later changes what text measures.
  auto revision = [fonts] { return fonts->Revision(); };
  return std::make_unique<TextMeasure>(std::move(size), std::move(caret), std::move(revision));
}

font::TextLayout LayoutLabel(font::FontSet& fonts, const TextGraphic& label) {
  Rect rect = label.WorldRect();
  font::LayoutOptions o;
  // Zero turns wrapping off; boxWidth still carries the width for alignment.
  o.maxWidth = label.wrap ? rect.width : 0;
  o.boxWidth = rect.width;
  o.boxHeight = rect.height;
  o.horizontalAlign = label.horizontalAlign;
  o.verticalAlign = label.verticalAlign;
  return font::LayoutText(fonts, label.Runs(), o);
}

}  // namespace vitrine::ui
