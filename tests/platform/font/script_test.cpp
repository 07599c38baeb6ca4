// Text in other scripts: right-to-left runs reordered after line breaking, mixed lines, and
// characters the UI face lacks drawn from fallback faces.
#include <gtest/gtest.h>

#include <algorithm>

#include "font_fixture.h"
#include "platform/font/layout.h"
#include "platform/ui/text.h"

namespace vitrine::font {
namespace {

using testing::Fonts;

std::vector<ui::TextRun> Runs(std::string_view text, float size = 32) {
  return ui::ParseMarkup(text, {Color::White(), size});
}

// The byte offsets of the glyphs of a line from left to right on screen (one per cluster).
std::vector<std::uint32_t> BytesLeftToRight(const TextLayout& t, std::size_t line = 0) {
  const LineBox& l = t.lines.at(line);
  std::vector<const PlacedGlyph*> glyphs;
  for (std::uint32_t g = l.firstGlyph; g < l.firstGlyph + l.glyphCount; ++g) glyphs.push_back(&t.glyphs[g]);
  std::stable_sort(glyphs.begin(), glyphs.end(), [](auto* a, auto* b) { return a->penX < b->penX; });
  std::vector<std::uint32_t> bytes;
  for (const PlacedGlyph* g : glyphs)
    if (bytes.empty() || bytes.back() != g->byte) bytes.push_back(g->byte);
  return bytes;
}

// Byte offsets of the characters of a UTF-8 text.
std::vector<std::uint32_t> CharacterStarts(std::string_view s) {
  std::vector<std::uint32_t> out;
  for (std::size_t i = 0; i < s.size(); ++i)
    if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) out.push_back(std::uint32_t(i));
  return out;
}

TEST(Scripts, ARightToLeftWordIsDrawnFromTheRight) {
  // Hebrew letters do not join: each is its own cluster, the first drawn rightmost.
  const std::string hebrew = "שלום";
  TextLayout t = LayoutText(Fonts(), Runs(hebrew));
  std::vector<std::uint32_t> logical = CharacterStarts(hebrew);
  std::vector<std::uint32_t> expected(logical.rbegin(), logical.rend());
  EXPECT_EQ(BytesLeftToRight(t), expected);
  for (const PlacedGlyph& g : t.glyphs) {
    EXPECT_NE(g.glyph, 0u);
    EXPECT_TRUE(g.rightToLeft);
  }
  EXPECT_NEAR(t.size.x, Fonts().Shape(hebrew, 0, hebrew.size(), FaceStyle::Regular, 32, true).width, 1e-3);
}

TEST(Scripts, ArabicIsShapedInItsJoiningFormsRightToLeft) {
  // The same letter alone and at the start of a word: joined, it takes another glyph.
  const std::string word = "مرحبا";
  TextLayout t = LayoutText(Fonts(), Runs(word));
  ShapedText alone = Fonts().Shape("م", 0, 2, FaceStyle::Regular, 32, true);
  ASSERT_EQ(alone.glyphs.size(), 1u);
  const PlacedGlyph* first = nullptr;
  for (const PlacedGlyph& g : t.glyphs)
    if (g.byte == 0) first = &g;
  ASSERT_TRUE(first);
  EXPECT_NE(first->glyph, alone.glyphs[0].glyph) << "the initial form, not the isolated one";
  for (const PlacedGlyph& g : t.glyphs) EXPECT_LE(g.penX, first->penX) << "the first letter is the rightmost";
}

TEST(Scripts, MixedLinesKeepEachRunInItsOwnDirection) {
  struct Case {
    const char* text;
    // The characters' indices from left to right on screen.
    std::vector<int> visual;
  };
  const Case cases[] = {
      // A left-to-right paragraph with a Hebrew word inside.
      {"ab שלום cd", {0, 1, 2, 6, 5, 4, 3, 7, 8, 9}},
      // A right-to-left paragraph (its first strong letter is Hebrew) with a Latin word: the
      // Latin word still reads left to right, and sits left of the Hebrew one.
      {"שלום ab", {5, 6, 4, 3, 2, 1, 0}},
      // Digits inside right-to-left text keep their order.
      {"של 12", {3, 4, 2, 1, 0}},
  };
  for (const Case& c : cases) {
    std::vector<std::uint32_t> starts = CharacterStarts(c.text);
    std::vector<std::uint32_t> expected;
    for (int i : c.visual) expected.push_back(starts[std::size_t(i)]);
    EXPECT_EQ(BytesLeftToRight(LayoutText(Fonts(), Runs(c.text))), expected) << c.text;
  }
}

TEST(Scripts, LinesBreakOnTheLogicalTextThenEachIsReordered) {
  // Two Hebrew words wrapped one a line: the first line holds the first word.
  const std::string text = "שלום עולם";
  float oneWord = Fonts().Shape("שלום ", 0, 10, FaceStyle::Regular, 32, true).width;
  TextLayout t = LayoutText(Fonts(), Runs(text), {oneWord + 1});
  ASSERT_EQ(t.lines.size(), 2u);
  std::vector<std::uint32_t> first = BytesLeftToRight(t, 0), second = BytesLeftToRight(t, 1);
  EXPECT_EQ(first.back(), 0u) << "the line's first letter at its right end";
  EXPECT_TRUE(std::all_of(first.begin(), first.end(), [](std::uint32_t b) { return b < 9; }));
  EXPECT_TRUE(std::all_of(second.begin(), second.end(), [](std::uint32_t b) { return b >= 9; }));
  EXPECT_EQ(second.back(), 9u) << "the second word's first letter at the right";
}

TEST(Scripts, CharactersTheUiFaceLacksComeFromFallbackFaces) {
  const char* texts[] = {"日本語のタイトル", "中文标题", "한국어", "ภาษาไทย", "हिन्दी", "☃"};
  for (const char* text : texts) {
    TextLayout t = LayoutText(Fonts(), Runs(text));
    ASSERT_FALSE(t.glyphs.empty()) << text;
    for (const PlacedGlyph& g : t.glyphs) {
      EXPECT_NE(g.glyph, 0u) << text << ": no missing-glyph box";
      EXPECT_GT(g.advance, 0) << text;
    }
    // Drawn from a face that really has them, and its bitmaps are not boxes.
    const PlacedGlyph& g = t.glyphs.front();
    if (g.face != 0) {
      EXPECT_FALSE(Fonts().FallbackPath(g.face).empty()) << text;
    }
    GlyphBitmap b = Fonts().Rasterize({g.style, g.glyph, 32, g.face});
    GlyphBitmap box = Fonts().Rasterize({g.style, 0, 32, 0});
    EXPECT_NE(b.coverage, box.coverage) << text;
  }
  // Japanese comes from a fallback face; Latin letters around it stay in the UI face.
  TextLayout t = LayoutText(Fonts(), Runs("Ab 日本 cd"));
  for (const PlacedGlyph& g : t.glyphs) {
    if (g.byte == 2 || g.byte == 9) continue;  // spaces go with either
    bool cjk = g.byte >= 3 && g.byte < 9;
    EXPECT_EQ(g.face != 0, cjk) << g.byte;
  }
}

TEST(Scripts, LatinTextShapesExactlyAsTheUiFaceAlone) {
  const std::string text = "Vitrine AV Straße, Işık 1880";
  ShapedText whole = Fonts().Shape(text, FaceStyle::Bold, 32);
  TextLayout t = LayoutText(Fonts(), {ui::TextRun{text, true, false, false, Color::White(), 32}});
  ASSERT_EQ(t.glyphs.size(), whole.glyphs.size());
  float pen = 0;
  for (std::size_t i = 0; i < whole.glyphs.size(); ++i) {
    EXPECT_EQ(t.glyphs[i].glyph, whole.glyphs[i].glyph);
    EXPECT_EQ(t.glyphs[i].face, 0u);
    EXPECT_FALSE(t.glyphs[i].rightToLeft);
    EXPECT_FLOAT_EQ(t.glyphs[i].origin.x, pen + whole.glyphs[i].offset.x);
    pen += whole.glyphs[i].advance;
  }
}

TEST(Scripts, TheCaretStandsAtTheLeadingEdgeOfTheCharacterAfterIt) {
  auto caret = [](const std::string& text, std::size_t offset) {
    auto runs = Runs(text);
    return CaretX(LayoutText(Fonts(), runs), runs, offset);
  };
  // Left to right: after the characters before it.
  EXPECT_FLOAT_EQ(caret("abc", 0), 0);
  EXPECT_NEAR(caret("abc", 2), Fonts().Shape("ab", FaceStyle::Regular, 32).width, 0.01);
  EXPECT_NEAR(caret("abc", 3), Fonts().Shape("abc", FaceStyle::Regular, 32).width, 0.01);
  // Right to left: the start is at the right end, the end at the left.
  const std::string hebrew = "שלום";
  float width = LayoutText(Fonts(), Runs(hebrew)).size.x;
  EXPECT_NEAR(caret(hebrew, 0), width, 0.01);
  EXPECT_NEAR(caret(hebrew, hebrew.size()), 0, 0.01);
  float afterOne = caret(hebrew, 2);
  EXPECT_GT(afterOne, 0);
  EXPECT_LT(afterOne, width);
  // In a mixed line the caret before the Hebrew word stands at that word's right end, and
  // moves left through it as the offset grows.
  const std::string mixed = "ab שלום";
  float before = caret(mixed, 3), inside = caret(mixed, 5), end = caret(mixed, mixed.size());
  EXPECT_GT(before, inside);
  EXPECT_GT(inside, end);
  EXPECT_NEAR(end, caret("ab ", 3), 0.01) << "the end of the Hebrew word is its left edge";
}

}  // namespace
}  // namespace vitrine::font
