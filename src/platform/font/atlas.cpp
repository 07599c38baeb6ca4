#include "platform/font/atlas.h"

#include <algorithm>
#include <cassert>

namespace vitrine::font {

GlyphAtlas::GlyphAtlas(int initialSize, int maxSize)
    : initialSize_(std::max(16, initialSize)), maxSize_(std::max(initialSize_, maxSize)) {
  Clear();
}

void GlyphAtlas::Clear() {
  width_ = height_ = initialSize_;
  pixels_.assign(std::size_t(width_) * std::size_t(height_), 0);
  shelves_.clear();
  glyphs_.clear();
  full_ = false;
  ++version_;
}

const AtlasGlyph* GlyphAtlas::Find(FontSet& fonts, GlyphKey key) {
  if (auto it = glyphs_.find(key); it != glyphs_.end()) return &it->second;
  return Add(key, fonts.Rasterize(key));
}

const AtlasGlyph* GlyphAtlas::Add(GlyphKey key, const GlyphBitmap& bitmap) {
  if (auto it = glyphs_.find(key); it != glyphs_.end()) return &it->second;
  assert(bitmap.coverage.size() == std::size_t(bitmap.width) * std::size_t(bitmap.height) &&
         "GlyphAtlas::Add: coverage does not match the bitmap's size");
  AtlasGlyph g;
  g.width = bitmap.width;
  g.height = bitmap.height;
  g.left = bitmap.left;
  g.top = bitmap.top;
  g.advance = bitmap.advance;
  if (g.width > 0 && g.height > 0) {
    // One blank pixel right of and below each glyph keeps neighbours apart when filtered.
    if (!Place(g.width + 1, g.height + 1, g.x, g.y)) {
      full_ = true;
      return nullptr;
    }
    for (int row = 0; row < g.height; ++row)
      std::copy_n(bitmap.coverage.begin() + std::ptrdiff_t(row) * g.width, g.width,
                  pixels_.begin() + std::ptrdiff_t(g.y + row) * width_ + g.x);
    ++version_;
  }
  return &glyphs_.emplace(key, g).first->second;
}

// Shelf packing: a glyph goes on the shelf that fits it with the least height to spare, or on
// a new shelf below the last one; without room the atlas grows and the search starts over.
bool GlyphAtlas::Place(int w, int h, int& x, int& y) {
  if (w > maxSize_ || h > maxSize_) return false;
  for (;;) {
    Shelf* best = nullptr;
    for (Shelf& s : shelves_)
      if (s.height >= h && s.used + w <= width_ && (!best || s.height < best->height)) best = &s;
    // A much taller shelf would waste its height on this glyph: open a new one if there is room.
    int top = shelves_.empty() ? 0 : shelves_.back().y + shelves_.back().height;
    if (best && best->height > h * 2 && top + h <= height_) best = nullptr;
    if (!best && top + h <= height_ && w <= width_) {
      shelves_.push_back({top, h, 0});
      best = &shelves_.back();
    }
    if (best) {
      x = best->used;
      y = best->y;
      best->used += w;
      return true;
    }
    if (!Grow()) return false;
  }
}

bool GlyphAtlas::Grow() {
  int newWidth = width_, newHeight = height_;
  if (width_ <= height_ && width_ < maxSize_)
    newWidth = std::min(maxSize_, width_ * 2);
  else if (height_ < maxSize_)
    newHeight = std::min(maxSize_, height_ * 2);
  else if (width_ < maxSize_)
    newWidth = std::min(maxSize_, width_ * 2);
  else
    return false;
  std::vector<std::uint8_t> grown(std::size_t(newWidth) * std::size_t(newHeight), 0);
  for (int row = 0; row < height_; ++row)
    std::copy_n(pixels_.begin() + std::ptrdiff_t(row) * width_, width_, grown.begin() + std::ptrdiff_t(row) * newWidth);
  pixels_ = std::move(grown);
  width_ = newWidth;
  height_ = newHeight;
  ++version_;
  return true;
}

}  // namespace vitrine::font
