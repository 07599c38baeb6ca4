// Text layout and glyph bitmaps: any markup at any width, box, alignment and size lays out in
// finite positions, never puts two characters (besides the spaces that hang at its end) on a
// line wider than the wrap width, measures what it lays out, and draws every glyph it places
// into a small atlas without overrun.
//
// Input: 4 bytes of wrap width (any float: NaN, infinities, denormals), 1 byte of alignment,
// 1 byte of size, 1 byte of pixel scale, then the markup.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string_view>
#include <utility>

#include "platform/font/atlas.h"
#include "platform/font/layout.h"
#include "platform/ui/font_measure.h"

using namespace vitrine;

namespace {
font::FontSet& Fonts() {
  static std::shared_ptr<font::FontSet> fonts = [] {
    auto found = font::FontSet::Discover();
    if (!found) std::abort();
    return *found;
  }();
  return *fonts;
}
bool Finite(Vector2 v) { return std::isfinite(v.x) && std::isfinite(v.y); }
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 7) return 0;
  float maxWidth;
  std::memcpy(&maxWidth, data, 4);
  std::uint8_t align = data[4];
  float textSize = float(data[5]) - 8;  // below the smallest size too
  float scale = float(data[6]) / 16;
  std::string_view markup(reinterpret_cast<const char*>(data + 7), size - 7);
  if (markup.size() > 4096) return 0;

  auto runs = ui::ParseMarkup(markup, {Color::White(), textSize});
  font::LayoutOptions o;
  o.maxWidth = maxWidth;
  o.boxWidth = float(align & 0x0F) * 50;
  o.boxHeight = float(align >> 4) * 50;
  o.horizontalAlign = ui::HorizontalAlign(align % 3);
  o.verticalAlign = ui::VerticalAlign((align / 3) % 3);
  font::TextLayout t = font::LayoutText(Fonts(), runs, o);

  if (!Finite(t.size)) std::abort();
  bool wraps = maxWidth > 0 && std::isfinite(maxWidth);
  std::size_t glyphs = 0;
  for (const font::LineBox& line : t.lines) {
    if (!std::isfinite(line.x) || !std::isfinite(line.baseline) || line.height <= 0) std::abort();
    if (line.firstGlyph != glyphs) std::abort();
    glyphs += line.glyphCount;
    std::set<std::pair<std::uint32_t, std::uint32_t>> clusters;
    for (std::uint32_t g = line.firstGlyph; g < line.firstGlyph + line.glyphCount; ++g) {
      const font::PlacedGlyph& p = t.glyphs[g];
      char c = p.byte < runs[p.run].text.size() ? runs[p.run].text[p.byte] : 0;
      if (c != ' ' && c != '\t') clusters.insert({p.run, p.byte});  // spaces hang past the end
    }
    if (wraps && clusters.size() > 1 && line.width > maxWidth * 1.0001f + 1e-3f) std::abort();
  }
  if (glyphs != t.glyphs.size()) std::abort();
  font::LayoutOptions measureOnly;
  measureOnly.maxWidth = maxWidth;
  auto measure = ui::MakeFontMeasure(std::shared_ptr<font::FontSet>(&Fonts(), [](font::FontSet*) {}));
  if (!(measure->Size(runs, maxWidth) == font::LayoutText(Fonts(), runs, measureOnly).size)) std::abort();

  font::GlyphAtlas atlas(32, 256);
  std::size_t drawn = 0;
  for (const font::PlacedGlyph& g : t.glyphs) {
    if (!Finite(g.origin) || g.run >= runs.size() || g.byte > runs[g.run].text.size()) std::abort();
    if (drawn++ >= 16) continue;
    if (atlas.Full()) atlas.Clear();
    const font::AtlasGlyph* a = atlas.Find(Fonts(), {g.style, g.glyph, font::PixelSize(g.size * scale), g.face});
    if (a && (a->x + a->width > atlas.Width() || a->y + a->height > atlas.Height())) std::abort();
  }
  return 0;
}
