#pragma once
// Laying out styled text runs into lines (the UI's font-backed measure, ui/font_measure.h, is
// this layout's size).
//
//   auto fonts = font::DiscoverFonts();              // at start, headless too; nullptr: none
//   font::MeasureText(*fonts, runs, 300);             // the size alone (what the UI measures)
//
//   // A renderer drawing runs (positions in canvas units, y down from the box's top-left):
//   font::TextLayout t = font::LayoutText(*fonts, runs, {300, 300, 100});
//   for (const font::PlacedGlyph& g : t.glyphs) {
//     font::GlyphKey key{g.style, g.glyph, font::PixelSize(g.size * item.scale)};
//     // atlas.Find(*fonts, key); draw its bitmap with the pen at g.origin * item.scale
//   }
//   for (const font::UnderlineSpan& u : t.underlines) { /* a filled rect in u.color */ }
//
// Lines: a line break run starts a new line; otherwise, with a positive finite width, lines
// wrap between words (at spaces). A word wider than the line is broken between characters
// where it overflows; every line holds at least one character, so no width (tiny, zero, NaN,
// infinite) can stall the layout. Spaces at the end of a line hang past it: they count neither
// in its width (nor for alignment) nor under an underline.
// A line is as tall as its tallest run (ascender + descender + line gap of each run's size);
// an empty line takes the height of the line break's size. A line break at the very end
// starts no new line (the UI's estimate, ui/text_measure.cpp, counts lines the same way).
//
// Direction: each paragraph's characters get their levels from the bidirectional algorithm
// (text/bidi.h; the paragraph's direction from its first strong character); every stretch of
// one run and one level is shaped in its direction. Lines are broken on the logical text, then
// each line's clusters are put in visual order by their levels, so a right-to-left word reads
// from the right and its first character is drawn rightmost. Alignment is the label's.
//
// Cost: linear in the text; each run is shaped once (the font set caches shapes) and broken
// greedily.
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/font/font.h"
#include "platform/text/styled_text.h"

namespace vitrine::font {

struct LayoutOptions {
  // The box the text is set in, in canvas units. maxWidth > 0 (and finite) wraps lines at it;
  // otherwise lines are never wrapped.
  float maxWidth = 0;
  // The box aligned in. A width or height <= 0 means the text's own extent on that axis.
  float boxWidth = 0;
  float boxHeight = 0;
  text::HorizontalAlign horizontalAlign = text::HorizontalAlign::Left;
  text::VerticalAlign verticalAlign = text::VerticalAlign::Top;
};

struct PlacedGlyph {
  std::uint32_t glyph = 0;  // 0: the missing-glyph box
  FaceStyle style = FaceStyle::Regular;
  std::uint16_t face = 0;   // as in ShapedGlyph: the key of its bitmap is {style, glyph, px, face}
  bool rightToLeft = false; // its characters read right to left
  float size = 0;           // the run's size, clamped
  Vector2 origin;           // pen position on the baseline, from the box's top-left (y down)
  Color color;
  std::uint32_t run = 0;    // index in the runs laid out
  std::uint32_t byte = 0;   // byte offset in that run's text where its characters start
  float penX = 0;           // the pen before it (origin.x without the glyph's own offset)
  float advance = 0;
};

struct UnderlineSpan {
  float x = 0, y = 0;        // left end, and the middle of the stroke (y down)
  float width = 0;
  float thickness = 0;
  Color color;
};

struct LineBox {
  float x = 0;         // left end after alignment
  float top = 0;       // y down from the box's top
  float baseline = 0;  // y down from the box's top
  float width = 0;     // without the spaces where it wraps
  float height = 0;
  std::uint32_t firstGlyph = 0;  // index in TextLayout::glyphs
  std::uint32_t glyphCount = 0;
};

struct TextLayout {
  std::vector<PlacedGlyph> glyphs;
  std::vector<UnderlineSpan> underlines;
  std::vector<LineBox> lines;
  Vector2 size;  // the widest line and the sum of the line heights (what the UI's text measure reports)
};

TextLayout LayoutText(FontSet& fonts, const std::vector<text::TextRun>& runs,
                      const LayoutOptions& options = {});
// The size of LayoutText's layout (unaligned), without placing any glyph.
Vector2 MeasureText(FontSet& fonts, const std::vector<text::TextRun>& runs, float maxWidth);

// Where a caret before the byte `offset` of the runs' joined text (every run's text, a line
// break as one byte: ui::JoinRuns) stands on the first line of their layout, x from the box's left: at the leading edge of the character
// after it (its left edge when that reads left to right, its right edge otherwise), or at the
// trailing edge of the last character when it is at the end. An empty line gives its x.
float CaretX(const TextLayout& layout, const std::vector<text::TextRun>& runs, std::size_t offset);
// The same for every byte offset 0..N of the joined text at once (N + 1 values; the bytes inside
// a character give its trailing edge), in O(N log N): the caret stops the UI's measure gives.
std::vector<float> CaretStops(const TextLayout& layout, const std::vector<text::TextRun>& runs);

// Finds the system's fonts (FontSet::Discover). Without a usable font it logs one warning that
// says why (text is then measured by the estimate and cannot be drawn) and returns nullptr.
std::shared_ptr<FontSet> DiscoverFonts(const DiscoverOptions& options = {});
// The same for named files (FontSet::FromFiles), where there is no fontconfig.
std::shared_ptr<FontSet> OpenFonts(const FontFiles& files);

}  // namespace vitrine::font
