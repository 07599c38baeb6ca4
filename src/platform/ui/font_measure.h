#pragma once
// The UI's text over the font module: a text measure backed by a font set, and a label laid out
// in its rect. The font module knows nothing of labels; this is where the two meet.
//
//   std::shared_ptr<font::FontSet> fonts = font::DiscoverFonts();   // nullptr: none found
//   auto measure = ui::MakeFontMeasure(fonts);                      // the UI measures with these...
//   engine.SetService<ui::TextMeasure>(measure.get());
//   render::Renderer renderer(flavor, fonts);                       // ...and the renderer draws in them
//   font::TextLayout t = ui::LayoutLabel(*fonts, label);            // what the renderer draws
#include <memory>

#include "platform/font/layout.h"
#include "platform/ui/text.h"
#include "platform/ui/text_measure.h"

namespace vitrine::ui {

// A text measure backed by `fonts`, so that the UI's layout is the layout a renderer drawing
// with the same font set draws (font::LayoutText); nullptr fonts give the estimate. The measure
// keeps the font set alive.
std::unique_ptr<TextMeasure> MakeFontMeasure(std::shared_ptr<font::FontSet> fonts);

// A label's runs in its rect, with its wrapping and alignment.
font::TextLayout LayoutLabel(font::FontSet& fonts, const TextGraphic& label);

}  // namespace vitrine::ui
