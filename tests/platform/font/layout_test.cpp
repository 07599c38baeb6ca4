/*
 * Checks LayoutText, which turns text runs into lines, placed glyphs and underline spans, against
 * the widths and metrics that Fonts() gives for the same text. Most tests parse a markup string
 * into runs, lay them out and compare positions. The braces after the runs give, in order, the
 * wrap width, the box width, the box height and the two alignments; zero means no limit or no box.
 * A line names its glyphs by first index and count, and a glyph names its run and the byte in it,
 * so results can only be read together with the runs they were made from.
 */
#include "platform/font/layout.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "font_fixture.h"
#include "platform/log/log.h"
#include "platform/scene/engine.h"
#include "platform/ui/ui.h"

namespace vitrine::font {
namespace {

using testing::Fonts;
using ui::HorizontalAlign;
using ui::VerticalAlign;

// White text at `size` wherever the tags say nothing else. The default of 32 matches that of Width
// below, so the two can be compared directly.
std::vector<ui::TextRun> Markup(std::string_view markup, float size = 32) {
  return ui::ParseMarkup(markup, {Color::White(), size});
}

float Width(std::string_view text, FaceStyle style = FaceStyle::Regular, float size = 32) {
  return Fonts().Shape(text, style, size).width;
}

// The text of each line, for ASCII runs (one glyph per character).
std::vector<std::string> LineTexts(const TextLayout& t, const std::vector<ui::TextRun>& runs) {
  // `byte` counts within the glyph's own run, not within the whole text. Spaces dropped at a wrap
  // have no glyph in any line and so are missing from the result, while spaces at the end of the
  // text remain.
  std::vector<std::string> out;
  for (const LineBox& line : t.lines) {
    std::string text;
    for (std::uint32_t g = line.firstGlyph; g < line.firstGlyph + line.glyphCount; ++g)
      text += runs[t.glyphs[g].run].text[t.glyphs[g].byte];
    out.push_back(text);
  }
  return out;
}

TEST(Layout, OneLineIsAsWideAsItsShape) {
  auto runs = Markup("Vitrine AV");
  TextLayout t = LayoutText(Fonts(), runs);
  ASSERT_EQ(t.lines.size(), 1u);
  EXPECT_FLOAT_EQ(t.size.x, Width("Vitrine AV"));
  LineMetrics m = Fonts().Metrics(FaceStyle::Regular, 32);
  EXPECT_FLOAT_EQ(t.size.y, m.lineHeight);
  EXPECT_FLOAT_EQ(t.lines[0].baseline, m.ascender);
  // Pens advance left to right along the baseline, kerned as shaped.
  ShapedText shaped = Fonts().Shape("Vitrine AV", FaceStyle::Regular, 32);
  // Each glyph must start at the sum of the advances before it. As these come from shaping the
  // whole text, the kerning between A and V is included.
  float pen = 0;
  for (std::size_t i = 0; i < t.glyphs.size(); ++i) {
    EXPECT_FLOAT_EQ(t.glyphs[i].origin.x, pen);
    EXPECT_FLOAT_EQ(t.glyphs[i].origin.y, m.ascender);
    pen += shaped.glyphs[i].advance;
  }
}

struct WrapCase {
  const char* text;
  float width;  // as a multiple of the width of `fits`
  const char* fits;
  std::vector<std::string> lines;
};

TEST(Layout, WrapsBetweenWordsAtTheWidth) {
  // Widths are given through a sample text, so the cases hold no pixel numbers. In the first, "one
  // two" fits and "three" does not; "three four" is wider than "one two", so these two part as
  // well. A factor of 1.0 means that text exactly as wide as the limit still fits.
  const WrapCase cases[] = {
      {"one two three four", 1.01f, "one two", {"one two", "three", "four"}},
      {"one two three four", 1.01f, "one two three four", {"one two three four"}},
      {"one two three four", 0.99f, "one two three four", {"one two three", "four"}},
      {"one  two", 1.0f, "one", {"one", "two"}},           // both spaces vanish at the wrap
      {"  lead in", 1.0f, "  lead", {"  lead", "in"}},      // leading spaces that fit stay
      {"abcdefgh ij", 1.0f, "abcd", {"abcd", "efgh", "ij"}},  // a long word is cut where it overflows
      {"ab abcdefgh", 1.0f, "abcd", {"ab", "abcd", "efgh"}},
      {"tail   ", 1.0f, "tail", {"tail   "}},           // trailing spaces hang, never wrap
  };
  for (const WrapCase& c : cases) {
    auto runs = Markup(c.text);
    float max = Width(c.fits) * c.width;
    TextLayout t = LayoutText(Fonts(), runs, {max});
    EXPECT_EQ(LineTexts(t, runs), c.lines) << c.text << " at " << max;
    // A line of one glyph may be wider than the limit, since each line has to take at least one
    // character for the layout to get ahead.
    for (const LineBox& line : t.lines)
      if (line.glyphCount > 1 && line.width > max) ADD_FAILURE() << c.text << ": a line of " << line.width;
  }
}

TEST(Layout, WrappedLinesLeaveTheirSpacesOut) {
  auto runs = Markup("one two three");
  TextLayout t = LayoutText(Fonts(), runs, {Width("one two") + 1});
  ASSERT_EQ(t.lines.size(), 2u);
  EXPECT_FLOAT_EQ(t.lines[0].width, Width("one two"));
  EXPECT_FLOAT_EQ(t.lines[1].width, Width("three"));
  EXPECT_FLOAT_EQ(t.size.x, Width("one two"));
  // The space at the wrap is not carried over, or the second line would start indented.
  EXPECT_FLOAT_EQ(t.glyphs[t.lines[1].firstGlyph].origin.x, 0);

  // At the end of the text too: "centre " is centred as "centre" is, and not underlined past it.
  auto trailing = Markup("<u>centre   </u>");
  // A wrap width of 0 with a box of 500: the line is not wrapped but is still centred in the box.
  TextLayout c = LayoutText(Fonts(), trailing, {0, 500, 0, HorizontalAlign::Center});
  EXPECT_FLOAT_EQ(c.lines[0].width, Width("centre"));
  EXPECT_FLOAT_EQ(c.lines[0].x, (500 - Width("centre")) / 2);
  ASSERT_EQ(c.underlines.size(), 1u);
  EXPECT_FLOAT_EQ(c.underlines[0].width, Width("centre"));
}

TEST(Layout, NoWidthStallsOrLosesText) {
  const float inf = std::numeric_limits<float>::infinity();
  auto runs = Markup("abc de");
  // Zero, negative, NaN and infinite widths all mean no wrapping.
  for (float w : {0.0f, -1.0f, std::nanf(""), inf, -inf}) {
    TextLayout t = LayoutText(Fonts(), runs, {w});
    EXPECT_EQ(LineTexts(t, runs), (std::vector<std::string>{"abc de"})) << w << " does not wrap";
  }
  // Positive widths narrower than any letter do wrap, one letter per line. The space vanishes at
  // its wrap, so six characters give five lines.
  for (float w : {1e-30f, 0.5f, std::numeric_limits<float>::denorm_min()}) {
    TextLayout t = LayoutText(Fonts(), runs, {w});
    EXPECT_EQ(LineTexts(t, runs), (std::vector<std::string>{"a", "b", "c", "d", "e"})) << w;
  }
}

TEST(Layout, LineBreaksStartLinesAndEmptyLinesKeepTheirHeight) {
  LineMetrics m32 = Fonts().Metrics(FaceStyle::Regular, 32);
  LineMetrics m20 = Fonts().Metrics(FaceStyle::Regular, 20);
  struct Case {
    const char* markup;
    std::vector<std::string> lines;
    float height;
  };
  // An empty line takes its height from the size of its break, so two breaks at 20 between letters
  // at 20 give three lines of that height. A break at 20 that ends a line of size 32 does not make
  // that line lower.
  const Case cases[] = {
      {"a\nb", {"a", "b"}, 2 * m32.lineHeight},
      {"a\n\nb", {"a", "", "b"}, 3 * m32.lineHeight},
      {"a\n", {"a"}, m32.lineHeight},  // a break at the end starts no line
      {"\n", {""}, m32.lineHeight},
      {"a<size=20><br></size>b", {"a", "b"}, 2 * m32.lineHeight},
      {"<size=20>a<br><br>b</size>", {"a", "", "b"}, 3 * m20.lineHeight},
      {"", {}, 0},
  };
  for (const Case& c : cases) {
    auto runs = Markup(c.markup);
    TextLayout t = LayoutText(Fonts(), runs);
    EXPECT_EQ(LineTexts(t, runs), c.lines) << c.markup;
    EXPECT_FLOAT_EQ(t.size.y, c.height) << c.markup;
    // Lines stack without gaps, and their glyphs follow each other (an empty line too).
    float top = 0;
    std::uint32_t glyph = 0;
    for (const LineBox& line : t.lines) {
      EXPECT_FLOAT_EQ(line.top, top) << c.markup;
      // An empty line has a count of 0, but its first index must still be the number of glyphs
      // placed so far.
      EXPECT_EQ(line.firstGlyph, glyph) << c.markup;
      top += line.height;
      glyph += line.glyphCount;
    }
  }
}

TEST(Layout, ALineIsAsTallAsItsTallestRun) {
  auto runs = Markup("small <size=64>Big</size> small");
  TextLayout t = LayoutText(Fonts(), runs);
  LineMetrics big = Fonts().Metrics(FaceStyle::Regular, 64);
  ASSERT_EQ(t.lines.size(), 1u);
  EXPECT_FLOAT_EQ(t.lines[0].height, big.lineHeight);
  EXPECT_FLOAT_EQ(t.lines[0].baseline, big.ascender);
  for (const PlacedGlyph& g : t.glyphs) EXPECT_FLOAT_EQ(g.origin.y, big.ascender) << "one baseline";
  // Runs are shaped separately, so no kerning crosses their borders and the line is the plain sum
  // of the three widths.
  EXPECT_FLOAT_EQ(t.size.x, Width("small ") + Width("Big", FaceStyle::Regular, 64) + Width(" small"));
}

TEST(Layout, AlignsLinesInTheBox) {
  auto runs = Markup("wide line here\nnarrow");
  const float boxW = 600, boxH = 300;
  // The reference with no offset: the cases below must differ from it only by the shift of each
  // line.
  TextLayout left = LayoutText(Fonts(), runs, {0, boxW, boxH});
  float h = left.size.y;
  struct Case {
    HorizontalAlign ha;
    VerticalAlign va;
    float factorX, factorY;
  };
  const Case cases[] = {
      {HorizontalAlign::Left, VerticalAlign::Top, 0, 0},
      {HorizontalAlign::Center, VerticalAlign::Middle, 0.5f, 0.5f},
      {HorizontalAlign::Right, VerticalAlign::Bottom, 1, 1},
      {HorizontalAlign::Center, VerticalAlign::Top, 0.5f, 0},
  };
  for (const Case& c : cases) {
    TextLayout t = LayoutText(Fonts(), runs, {0, boxW, boxH, c.ha, c.va});
    ASSERT_EQ(t.lines.size(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
      const LineBox& line = t.lines[i];
      EXPECT_FLOAT_EQ(line.x, (boxW - line.width) * c.factorX) << i;
      EXPECT_FLOAT_EQ(line.top, left.lines[i].top + (boxH - h) * c.factorY) << i;
      EXPECT_FLOAT_EQ(t.glyphs[line.firstGlyph].origin.x, left.glyphs[line.firstGlyph].origin.x + line.x);
      // `baseline` is measured from the top of the box, not of the line, so it already includes
      // the vertical shift.
      EXPECT_FLOAT_EQ(t.glyphs[line.firstGlyph].origin.y, line.baseline);
    }
    EXPECT_EQ(t.size, left.size) << "alignment moves lines, it does not resize the text";
  }
  // Without a box, lines align within the widest line.
  TextLayout own = LayoutText(Fonts(), runs, {0, 0, 0, HorizontalAlign::Right});
  EXPECT_FLOAT_EQ(own.lines[0].x, 0);
  EXPECT_FLOAT_EQ(own.lines[1].x, own.size.x - own.lines[1].width);
}

TEST(Layout, UnderlinesFollowTheirRunsAcrossLines) {
  auto runs = Markup("plain <u>under <color=red>red</color></u> plain");
  TextLayout t = LayoutText(Fonts(), runs);
  LineMetrics m = Fonts().Metrics(FaceStyle::Regular, 32);
  // Two spans although the <u> is unbroken: the change of colour starts a new run, and each span
  // has the colour of its run.
  ASSERT_EQ(t.underlines.size(), 2u);
  EXPECT_FLOAT_EQ(t.underlines[0].x, Width("plain "));
  // The space after "under" counts here because more text follows on the same line. It is left out
  // only at a wrap or at the end of the text.
  EXPECT_FLOAT_EQ(t.underlines[0].width, Width("under "));
  EXPECT_FLOAT_EQ(t.underlines[0].y, t.lines[0].baseline + m.underlinePosition);
  EXPECT_FLOAT_EQ(t.underlines[0].thickness, m.underlineThickness);
  EXPECT_EQ(t.underlines[0].color, Color::White());
  EXPECT_FLOAT_EQ(t.underlines[1].x, Width("plain under "));
  EXPECT_EQ(t.underlines[1].color, (Color{1, 0, 0, 1}));

  // Wrapped: one span per line, none under the space where it wraps.
  auto wrapped = Markup("<u>first second</u>");
  TextLayout w = LayoutText(Fonts(), wrapped, {Width("second") + 1});
  ASSERT_EQ(w.lines.size(), 2u);
  ASSERT_EQ(w.underlines.size(), 2u);
  EXPECT_FLOAT_EQ(w.underlines[0].width, Width("first"));
  EXPECT_FLOAT_EQ(w.underlines[1].width, Width("second"));
  EXPECT_FLOAT_EQ(w.underlines[1].y, w.lines[1].baseline + m.underlinePosition);
  EXPECT_TRUE(LayoutText(Fonts(), Markup("none")).underlines.empty());
}

TEST(Layout, GlyphsCarryTheirRunsStyle) {
  auto runs = Markup("a<b>b<i>c</i></b><color=#00FF00><size=50>d</size></color>");
  TextLayout t = LayoutText(Fonts(), runs);
  // Nested tags add up, so c inside <i> inside <b> is BoldItalic, and closing them returns d to
  // the outer style.
  ASSERT_EQ(t.glyphs.size(), 4u);
  EXPECT_EQ(t.glyphs[0].style, FaceStyle::Regular);
  EXPECT_EQ(t.glyphs[1].style, FaceStyle::Bold);
  EXPECT_EQ(t.glyphs[2].style, FaceStyle::BoldItalic);
  EXPECT_EQ(t.glyphs[3].color, (Color{0, 1, 0, 1}));
  EXPECT_FLOAT_EQ(t.glyphs[3].size, 50);
  // Shows that the style also reaches the shaping and is not just a label on the glyphs.
  EXPECT_GT(LayoutText(Fonts(), Markup("<b>Vitrine</b>")).size.x, LayoutText(Fonts(), Markup("Vitrine")).size.x);
}

TEST(Layout, HostileRunSizesAreClamped) {
  const float inf = std::numeric_limits<float>::infinity();
  for (float size : {std::nanf(""), inf, -inf, 0.0f, -3.0f, 1e38f}) {
    // Built by hand, so that the sizes reach LayoutText without passing through the markup parser.
    // The break gets the bad size as well, because a break can set the height of a line.
    std::vector<ui::TextRun> runs(3);
    runs[0].text = "ab cd";
    runs[0].size = size;
    runs[1].lineBreak = true;
    runs[1].size = size;
    runs[2].text = "e";
    TextLayout t = LayoutText(Fonts(), runs, {200, 300, 300, HorizontalAlign::Center, VerticalAlign::Middle});
    EXPECT_TRUE(std::isfinite(t.size.x) && std::isfinite(t.size.y)) << size;
    for (const PlacedGlyph& g : t.glyphs) {
      EXPECT_TRUE(std::isfinite(g.origin.x) && std::isfinite(g.origin.y)) << size;
      // A placed glyph carries the clamped size, so whoever draws it never sees the value from the
      // run.
      EXPECT_TRUE(g.size >= kMinSize && g.size <= kMaxSize) << size;
    }
  }
}

TEST(Layout, HugeTextsGrowLinearly) {
  // Twice the text, twice the lines and glyphs: nothing is re-laid per line.
  std::string text;
  while (text.size() < 200000) text += "Ağaç Straße ";
  auto once = Markup(text), twice = Markup(text + text);
  TextLayout a = LayoutText(Fonts(), once, {300});
  TextLayout b = LayoutText(Fonts(), twice, {300});
  EXPECT_GT(a.lines.size(), 1000u);
  // The seam between the two copies may join or split a line, hence the tolerance of 2.
  EXPECT_NEAR(double(b.lines.size()), 2.0 * double(a.lines.size()), 2);
  EXPECT_NEAR(b.size.y, 2 * a.size.y, a.size.y * 0.01f);
  // One unbroken word at a tiny width: one character a line.
  std::string word(50000, 'w');
  auto runs = Markup(word);
  // No time is measured, but work that began again for each line would need about 50000 * 50000 /
  // 2, over a billion steps, and the test would visibly slow down.
  EXPECT_EQ(LayoutText(Fonts(), runs, {1}).lines.size(), word.size());
}

}  // namespace
}  // namespace vitrine::font
