#pragma once
// A glyph atlas on the CPU: one 8-bit coverage image holding the glyph bitmaps a renderer has
// asked for, packed in shelves, growing as needed. The renderer only uploads it.
//
//   font::GlyphAtlas atlas;
//   const font::AtlasGlyph* g = atlas.Find(fonts, key);     // rasterized and packed once
//   if (atlas.Version() != uploadedVersion) { /* upload atlas.Pixels() at Width() x Height() */ }
//   // texture coordinates: g->x / Width(), g->y / Height(), ... (read the size after Find:
//   // growing keeps every packed glyph where it was, in pixels)
//
// Growing doubles the narrower side (width first) up to maxSize on each side. When a glyph does
// not fit even then, Find returns nullptr and Full() turns true: the renderer clears the atlas
// before its next frame and asks again. A glyph with no pixels (a space) takes no room.
// Every packed glyph has a blank pixel to its right and below, so filtering never bleeds.
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "platform/font/font.h"

namespace vitrine::font {

struct AtlasGlyph {
  int x = 0, y = 0;           // top-left pixel in the atlas
  int width = 0, height = 0;  // 0 x 0 for a glyph with nothing to draw
  int left = 0, top = 0;      // bearing, as in GlyphBitmap
  float advance = 0;
};

class GlyphAtlas {
 public:
  explicit GlyphAtlas(int initialSize = 256, int maxSize = 4096);

  // The glyph's place, rasterizing and packing it on first use. nullptr when it does not fit.
  const AtlasGlyph* Find(FontSet& fonts, GlyphKey key);
  // Packs a bitmap made elsewhere under a key (a key already held keeps its first bitmap).
  const AtlasGlyph* Add(GlyphKey key, const GlyphBitmap& bitmap);

  int Width() const { return width_; }
  int Height() const { return height_; }
  // Width() * Height() bytes, row-major, top row first.
  const std::vector<std::uint8_t>& Pixels() const { return pixels_; }
  // Changes whenever the pixels or the size change.
  std::uint64_t Version() const { return version_; }
  bool Full() const { return full_; }
  std::size_t GlyphCount() const { return glyphs_.size(); }
  // Drops every glyph and shrinks back to the initial size.
  void Clear();

 private:
  struct Shelf {
    int y = 0, height = 0, used = 0;
  };
  bool Place(int w, int h, int& x, int& y);
  bool Grow();

  int initialSize_, maxSize_;
  int width_ = 0, height_ = 0;
  std::vector<std::uint8_t> pixels_;
  std::vector<Shelf> shelves_;
  std::unordered_map<GlyphKey, AtlasGlyph, GlyphKeyHash> glyphs_;
  std::uint64_t version_ = 1;
  bool full_ = false;
};

}  // namespace vitrine::font
