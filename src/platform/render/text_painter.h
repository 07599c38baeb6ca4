#pragma once
// How the renderer draws text: a painter turns a label into quads cut from one picture (a
// glyph atlas whose red channel is coverage), which the renderer draws like any other quads.
// FontTextPainter (font_text_painter.h) draws the letters with the fonts the UI measures with;
// where no font was found, PlaceholderTextPainter draws each line as a plain translucent bar of
// the measured width, so a screenshot still shows where text is.
//
//   renderer.SetTextPainter(MakeTextPainter(fonts));   // Renderer(flavor, fonts) does this
#include <cstddef>
#include <memory>
#include <vector>

#include "platform/math/math.h"
#include "platform/scene/graphics.h"
#include "platform/ui/graphic.h"

namespace vitrine::ui {
class TextGraphic;
}

namespace vitrine::render {

// One quad of text in screen pixels (before the item's transform), with its part of the atlas
// (u, v from the top-left corner, 0..1) and its colour (sRGB, alpha included).
struct TextQuad {
  Rect screen;
  Rect uv;
  Color color;
};

struct TextPicture {
  // Coverage in the red channel; null: the quads are solid.
  std::shared_ptr<const Texture> atlas;
  std::vector<TextQuad> quads;
};

class TextPainter {
 public:
  virtual ~TextPainter() = default;
  // Called once at the start of each frame's user interface, before any Paint, with the
  // frame's draw list (a painter may get every label's glyphs ready at once).
  virtual void BeginFrame(const std::vector<ui::DrawItem>& /*items*/) {}
  // The label laid out in `screenRect` (pixels, y up) at `scale` pixels per canvas unit;
  // `color` is the item's draw colour (groups' alpha included).
  virtual TextPicture Paint(const ui::TextGraphic& label, const Rect& screenRect, float scale, Color color) = 0;
  // The caret of a text field before the byte `offset` of the label's text: a thin rect.
  virtual Rect Caret(const ui::TextGraphic& label, const Rect& screenRect, float scale, std::size_t offset) = 0;
};

// The fallback without fonts: one bar per line, measured by the label's text measure
// (ui::TextMeasureOf).
class PlaceholderTextPainter : public TextPainter {
 public:
  TextPicture Paint(const ui::TextGraphic& label, const Rect& screenRect, float scale, Color color) override;
  Rect Caret(const ui::TextGraphic& label, const Rect& screenRect, float scale, std::size_t offset) override;
};

}  // namespace vitrine::render
