#pragma once
// The text painter over the font module: labels laid out with font::LayoutText (the layout
// the UI measured), each glyph a quad cut from one glyph atlas, underlines as solid quads cut
// from a blank-free corner of the same atlas.
//
//   auto fonts = font::DiscoverFonts();                   // the fonts the UI measures with too
//   renderer.SetTextPainter(MakeTextPainter(fonts));      // the placeholder when there are none
//
// Sharpness: glyphs are rasterized at the pixel size they are drawn at (the run's size times
// the canvas's pixels per unit), each bitmap drawn texel for pixel with its top-left corner on
// a whole pixel; only past font::kMaxPixelSize is a bitmap scaled up.
//
// Colour: each glyph takes its run's colour (the label's colour where no tag changes it),
// times the tint a control gives the label, its alpha times the alpha of the groups above.
//
// Cost: a label is laid out again only when its runs (TextGraphic::RunsVersion), its rect's
// size, the scale, wrapping or alignment changed (not when it only moves, as in a scroll view); layouts of labels no longer in the draw list are
// dropped. Where a label is clipped (a scroll view) and not turned or scaled, only the lines
// that reach into the clip are put in the atlas and drawn, so a huge text costs what its
// visible lines cost.
//
// The atlas: at the start of a frame every label of the draw list is laid out and its glyphs
// put in the atlas, so that a frame uploads the atlas once at most; its picture is copied into
// the Texture handed to the renderer only when the atlas's version changed since the last
// copy, so the renderer uploads it only then. When a
// glyph does not fit, the atlas is cleared and the label painted again (at most once a frame:
// what was drawn before is already on its way to GL); a label that overflows even an empty atlas
// leaves the glyphs that do not fit undrawn, and the full atlas is cleared and refilled at the
// start of the next frame.
#include <cstdint>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

#include "platform/font/atlas.h"
#include "platform/font/font.h"
#include "platform/font/layout.h"
#include "platform/render/text_painter.h"
#include "platform/ui/text.h"

namespace vitrine::render {

class FontTextPainter : public TextPainter {
 public:
  // `fonts` must not be null. The atlas starts at `atlasSize` pixels a side and grows up to
  // `atlasMaxSize`.
  explicit FontTextPainter(std::shared_ptr<font::FontSet> fonts, int atlasSize = 512, int atlasMaxSize = 2048);

  void BeginFrame(const std::vector<ui::DrawItem>& items) override;
  TextPicture Paint(const ui::TextGraphic& label, const Rect& screenRect, float scale, Color color) override;
  Rect Caret(const ui::TextGraphic& label, const Rect& screenRect, float scale, std::size_t offset) override;

  const font::GlyphAtlas& Atlas() const { return atlas_; }
  // How many times a full atlas was cleared to make room.
  std::size_t Refills() const { return refills_; }
  // How many times a label was laid out.
  std::size_t Layouts() const { return layouts_; }

 private:
  bool PaintOnce(const ui::TextGraphic& label, const Rect& rect, float scale, Color color, TextPicture& out);
  const font::AtlasGlyph* Solid();
  std::shared_ptr<const Texture> AtlasTexture();

  std::shared_ptr<font::FontSet> fonts_;
  font::GlyphAtlas atlas_;
  std::shared_ptr<Texture> texture_;
  std::uint64_t copied_ = 0;  // the atlas version texture_ holds
  bool clearedThisFrame_ = false;
  // Layouts by label, with what they were made from; kept while the label is drawn.
  struct Prepared {
    std::uint64_t runsVersion = 0;
    std::uint64_t fontsRevision = 0;  // the font set's revision it was laid out in
    Rect rect;
    float scale = 0;
    bool wrap = false;
    ui::HorizontalAlign horizontalAlign{};
    ui::VerticalAlign verticalAlign{};
    std::uint64_t frame = 0;     // the last frame it was in the draw list
    std::optional<Rect> visible;  // pixels; lines outside are skipped (none: all are drawn)
    font::TextLayout layout;
  };
  Prepared& Prepare(const ui::TextGraphic& label, const Rect& rect, float scale);
  std::unordered_map<const ui::TextGraphic*, Prepared> prepared_;
  std::uint64_t frame_ = 0;
  std::size_t layouts_ = 0;
  std::size_t refills_ = 0;
};

// The font painter for `fonts`, or the placeholder when there are none.
std::unique_ptr<TextPainter> MakeTextPainter(std::shared_ptr<font::FontSet> fonts);

}  // namespace vitrine::render
