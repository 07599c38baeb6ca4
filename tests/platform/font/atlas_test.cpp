/*
 * Checks that a glyph atlas packs bitmaps without overlap, keeps them while it grows, and reports
 * through its version when the pixels changed. Most of the checks use made-up bitmaps filled with
 * one value, so that reading the pixels back shows whether another glyph or a grow has overwritten
 * them. The last test takes the path of real text instead: markup is laid out, each placed glyph
 * is looked up by key, and its pixels are compared with a separate rasterization.
 */
#include "platform/font/atlas.h"

#include <gtest/gtest.h>

#include <random>

#include "font_fixture.h"
#include "platform/font/layout.h"
#include "platform/ui/text.h"

namespace vitrine::font {
namespace {

// A bitmap whose every pixel tells which glyph it belongs to.
GlyphBitmap Filled(int w, int h, std::uint8_t value) {
  GlyphBitmap b;
  b.width = w;
  b.height = h;
  b.left = 1;
  b.top = h;
  b.advance = float(w + 2);
  // One byte per pixel, row after row without padding. A size of 0 x 0 leaves the coverage empty,
  // which serves as the blank glyph.
  b.coverage.assign(std::size_t(w) * std::size_t(h), value);
  return b;
}

// Style and size are fixed, so two keys differ exactly when their ids do.
GlyphKey Key(std::uint32_t id) { return {FaceStyle::Regular, id, 32}; }

// Rows are stepped by the atlas's present width, so this also works after a grow has changed it.
bool Holds(const GlyphAtlas& atlas, const AtlasGlyph& g, std::uint8_t value) {
  for (int y = 0; y < g.height; ++y)
    for (int x = 0; x < g.width; ++x)
      if (atlas.Pixels()[std::size_t(g.y + y) * std::size_t(atlas.Width()) + std::size_t(g.x + x)] != value)
        return false;
  return true;
}

TEST(GlyphAtlas, PacksApartAndKeepsEveryGlyphWhileGrowing) {
  GlyphAtlas atlas(64, 1024);
  // The fixed seed gives the same sizes on every run, so a failure can be repeated.
  std::mt19937 rng(7);
  std::uniform_int_distribution<int> side(1, 40);
  std::vector<std::pair<std::uint32_t, AtlasGlyph>> placed;
  int grows = 0;
  for (std::uint32_t id = 1; id <= 400; ++id) {
    int w = side(rng), h = side(rng);
    int before = atlas.Width() * atlas.Height();
    // The fill runs from 1 to 251 and is never 0, so pixels left at zero cannot pass for a glyph.
    // Ids 251 apart share a value: 1 and 252 both get 2.
    const AtlasGlyph* g = atlas.Add(Key(id), Filled(w, h, std::uint8_t(id % 251 + 1)));
    ASSERT_NE(g, nullptr) << id;
    EXPECT_EQ(g->width, w);
    EXPECT_LE(g->x + g->width, atlas.Width());
    EXPECT_LE(g->y + g->height, atlas.Height());
    grows += atlas.Width() * atlas.Height() != before;
    // A copy, checked only after all the grows, so the test also requires that a glyph keeps its
    // place when the atlas gets larger.
    placed.push_back({id, *g});
  }
  EXPECT_GT(grows, 1);
  EXPECT_FALSE(atlas.Full());
  // After every grow, each glyph still holds its own pixels, and none touches another.
  for (std::size_t i = 0; i < placed.size(); ++i) {
    const AtlasGlyph& a = placed[i].second;
    EXPECT_TRUE(Holds(atlas, a, std::uint8_t(placed[i].first % 251 + 1))) << "glyph " << placed[i].first;
    for (std::size_t j = i + 1; j < placed.size(); ++j) {
      const AtlasGlyph& b = placed[j].second;
      // At least one free pixel must lie between two glyphs on some side: a glyph at x = 0 that is
      // 10 wide allows the next at x = 11, not 10.
      bool apart = a.x + a.width + 1 <= b.x || b.x + b.width + 1 <= a.x || a.y + a.height + 1 <= b.y ||
                   b.y + b.height + 1 <= a.y;
      // Reported only on failure, as the loops visit 79,800 pairs.
      if (!apart) ADD_FAILURE() << "glyphs " << placed[i].first << " and " << placed[j].first << " touch";
    }
  }
}

TEST(GlyphAtlas, VersionChangesOnlyWithThePixels) {
  GlyphAtlas atlas(64, 256);
  std::uint64_t v0 = atlas.Version();
  const AtlasGlyph* a = atlas.Add(Key(1), Filled(10, 10, 9));
  std::uint64_t v1 = atlas.Version();
  EXPECT_NE(v1, v0);
  EXPECT_EQ(atlas.Add(Key(1), Filled(20, 20, 3)), a) << "a key keeps its first bitmap";
  EXPECT_EQ(atlas.Version(), v1);
  // A blank glyph takes no room and changes nothing to upload.
  const AtlasGlyph* space = atlas.Add(Key(2), Filled(0, 0, 0));
  ASSERT_NE(space, nullptr);
  EXPECT_EQ(space->width * space->height, 0);
  EXPECT_EQ(atlas.Version(), v1);
  // The blank glyph is still remembered under its key, so it counts.
  EXPECT_EQ(atlas.GlyphCount(), 2u);
}

TEST(GlyphAtlas, FullAtItsLargestSizeUntilCleared) {
  GlyphAtlas atlas(32, 64);
  int added = 0;
  while (atlas.Add(Key(std::uint32_t(added + 1)), Filled(20, 20, 1))) ++added;
  // Each glyph takes 20 pixels and a gap of one: three need 63 of the 64, a fourth would need 84.
  // The tenth Add returns null and ends the loop.
  EXPECT_EQ(added, 9) << "three by three glyphs of 21 x 21 fill 64 x 64";
  EXPECT_TRUE(atlas.Full());
  EXPECT_EQ(atlas.Width(), 64);
  EXPECT_EQ(atlas.Height(), 64);
  EXPECT_EQ(atlas.Add(Key(100), Filled(65, 1, 1)), nullptr) << "wider than the largest atlas";

  std::uint64_t before = atlas.Version();
  atlas.Clear();
  EXPECT_FALSE(atlas.Full());
  EXPECT_EQ(atlas.Width(), 32);
  EXPECT_EQ(atlas.GlyphCount(), 0u);
  // The atlas is empty again, but a copy made from the old pixels is out of date, so the version
  // must move here too.
  EXPECT_NE(atlas.Version(), before);
  EXPECT_NE(atlas.Add(Key(1), Filled(20, 20, 1)), nullptr);
}

TEST(GlyphAtlas, HoldsTheBitmapsOfLaidOutText) {
  FontSet& fonts = testing::Fonts();
  GlyphAtlas atlas;
  auto runs = ui::ParseMarkup("Straße <b>İğne</b> \xEE\x80\x80 <i>çiş</i>");
  TextLayout t = LayoutText(fonts, runs);
  for (const PlacedGlyph& g : t.glyphs) {
    GlyphKey key{g.style, g.glyph, PixelSize(g.size * 1.5f)};
    // The atlas starts empty, so a glyph found here was rasterized and added by Find itself.
    const AtlasGlyph* a = atlas.Find(fonts, key);
    ASSERT_NE(a, nullptr);
    GlyphBitmap b = fonts.Rasterize(key);
    EXPECT_EQ(a->width, b.width);
    EXPECT_EQ(a->top, b.top);
    for (int y = 0; y < a->height; ++y)
      for (int x = 0; x < a->width; ++x)
        ASSERT_EQ(atlas.Pixels()[std::size_t(a->y + y) * std::size_t(atlas.Width()) + std::size_t(a->x + x)],
                  b.coverage[std::size_t(y * b.width + x)]);
  }
  std::uint64_t version = atlas.Version();
  std::size_t count = atlas.GlyphCount();
  // The keys must be built exactly as above, with the same 1.5 scale, or they would miss and add
  // new glyphs.
  for (const PlacedGlyph& g : t.glyphs) atlas.Find(fonts, {g.style, g.glyph, PixelSize(g.size * 1.5f)});
  EXPECT_EQ(atlas.Version(), version) << "a second frame uploads nothing";
  EXPECT_EQ(atlas.GlyphCount(), count);
}

}  // namespace
}  // namespace vitrine::font
