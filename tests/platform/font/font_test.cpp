/*
 * Checks FontSet against real font files: line metrics, shaping, rasterizing, malformed UTF-8,
 * size limits, the shape cache, and loading by discovery or by file name. Many tests share the one
 * instance from Fonts(), so its cache carries over from test to test; those that need another set
 * of fonts build their own through Discover or FromFiles. The usual path is to Shape a text, take
 * a glyph id from the result and pass it to Rasterize with the same style, because ids belong to a
 * face. Expectations are mostly relations between results, such as twice the size giving twice the
 * width. Some file tests use fixed paths below /usr/share/fonts and need DejaVu Sans and Loma
 * there.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "font_fixture.h"
#include "platform/font/layout.h"
#include "platform/log/log.h"

namespace vitrine::font {
namespace {

using testing::Fonts;

constexpr FaceStyle kStyles[] = {FaceStyle::Regular, FaceStyle::Bold, FaceStyle::Italic, FaceStyle::BoldItalic};

// The glyph id of a text that must shape to a single glyph. EXPECT_EQ records another count but
// lets the test go on, so an empty result returns 0, the id of the missing-character box, instead
// of indexing an empty vector.
std::uint32_t GlyphOf(std::string_view text, FaceStyle style = FaceStyle::Regular) {
  ShapedText t = Fonts().Shape(text, style, 32);
  EXPECT_EQ(t.glyphs.size(), 1u) << text;
  return t.glyphs.empty() ? 0 : t.glyphs[0].glyph;
}

// Counts every pixel with any coverage, so faint antialiased edges count as well. The tests use it
// to tell a drawn glyph from an empty bitmap.
int InkedPixels(const GlyphBitmap& b) {
  return int(std::count_if(b.coverage.begin(), b.coverage.end(), [](std::uint8_t c) { return c > 0; }));
}

TEST(FontSet, FindsTheFourDejaVuSansFaces) {
  // Indexed by the numeric value of FaceStyle, so these names have to stay in the order of the
  // enum.
  const char* files[] = {"DejaVuSans.ttf", "DejaVuSans-Bold.ttf", "DejaVuSans-Oblique.ttf",
                         "DejaVuSans-BoldOblique.ttf"};
  for (int s = 0; s < kFaceStyleCount; ++s)
    EXPECT_EQ(std::filesystem::path(Fonts().FacePath(FaceStyle(s))).filename(), files[s]) << StyleName(FaceStyle(s));
}

TEST(FontSet, MetricsAreProportionalToTheSize) {
  for (FaceStyle style : kStyles) {
    // The bounds are loose fractions of the size: at 32 the ascender must pass 19.2, the descender
    // 3.2, and the line must stay under 48. The descender is a positive distance below the
    // baseline, which is why it can be added to the ascender and compared with the underline's
    // position.
    LineMetrics m = Fonts().Metrics(style, 32);
    EXPECT_GT(m.ascender, 0.6f * 32) << StyleName(style);
    EXPECT_GT(m.descender, 0.1f * 32);
    EXPECT_GE(m.lineHeight, m.ascender + m.descender);
    EXPECT_LT(m.lineHeight, 1.5f * 32);
    // The underline lies below the baseline, inside the descender.
    EXPECT_GT(m.underlinePosition, 0);
    EXPECT_LT(m.underlinePosition, m.descender);
    EXPECT_GT(m.underlineThickness, 0);

    // Metrics scale exactly and are not rounded to whole pixels. With rounding, an ascender of
    // 29.7 would give 30 at one size and 59 at twice that size, and these comparisons would fail.
    LineMetrics twice = Fonts().Metrics(style, 64);
    EXPECT_FLOAT_EQ(twice.ascender, 2 * m.ascender);
    EXPECT_FLOAT_EQ(twice.lineHeight, 2 * m.lineHeight);
    EXPECT_FLOAT_EQ(twice.underlinePosition, 2 * m.underlinePosition);
  }
}

TEST(FontSet, ShapingKernsAndScalesWithTheSize) {
  FontSet& f = Fonts();
  float a = f.Shape("A", FaceStyle::Regular, 32).width;
  float v = f.Shape("V", FaceStyle::Regular, 32).width;
  ShapedText av = f.Shape("AV", FaceStyle::Regular, 32);
  ASSERT_EQ(av.glyphs.size(), 2u);
  // The margin of one pixel keeps a mere rounding difference from passing as kerning.
  EXPECT_LT(av.width, a + v - 1) << "kerning pulls A and V together";
  // Kerning is already contained in the advances, so adding them up gives the width without a
  // separate correction.
  EXPECT_FLOAT_EQ(av.glyphs[0].advance + av.glyphs[1].advance, av.width);

  ShapedText big = f.Shape("AV", FaceStyle::Regular, 64);
  EXPECT_FLOAT_EQ(big.width, 2 * av.width);
}

TEST(FontSet, ClustersAreByteOffsets) {
  // "ğ" and "ş" take two bytes each; a letter with a combining mark is one cluster.
  ShapedText t = Fonts().Shape("ağşe\xCC\x81x", FaceStyle::Regular, 32);
  // Byte positions: a at 0, ğ at 1 and 2, ş at 3 and 4, e at 5, its combining accent at 6 and 7, x
  // at 8. The accent belongs to the cluster of its letter, so 6 does not appear.
  std::vector<std::uint32_t> clusters;
  for (const ShapedGlyph& g : t.glyphs) clusters.push_back(g.cluster);
  // The font may draw the letter and its mark as one glyph or as two with the same cluster.
  // Merging equal neighbours makes both outcomes pass.
  clusters.erase(std::unique(clusters.begin(), clusters.end()), clusters.end());
  EXPECT_EQ(clusters, (std::vector<std::uint32_t>{0, 1, 3, 5, 8}));
}

TEST(FontSet, BoldIsWiderThanRegular) {
  for (const char* text : {"Vitrine", "Modelle und Sprachen", "ıİşğ"}) {
    EXPECT_GT(Fonts().Shape(text, FaceStyle::Bold, 32).width, Fonts().Shape(text, FaceStyle::Regular, 32).width)
        << text;
    EXPECT_GT(Fonts().Shape(text, FaceStyle::BoldItalic, 32).width,
              Fonts().Shape(text, FaceStyle::Italic, 32).width)
        << text;
  }
}

TEST(FontSet, GermanAndTurkishLettersHaveTheirOwnGlyphs) {
  const char* letters[] = {"ä", "ö", "ü", "ß", "Ä", "Ö", "Ü", "ğ", "Ğ", "ı", "İ", "ş", "Ş", "ç", "Ç"};
  for (FaceStyle style : kStyles) {
    // Starts with the plain letters, so that an ı drawn as i, or a ş drawn as s, is caught. Each
    // checked glyph is added below, which makes the letters distinct from each other too.
    std::vector<std::uint32_t> seen = {GlyphOf("i", style), GlyphOf("I", style), GlyphOf("s", style),
                                       GlyphOf("g", style)};
    for (const char* letter : letters) {
      std::uint32_t glyph = GlyphOf(letter, style);
      EXPECT_NE(glyph, 0u) << letter << " " << StyleName(style);
      EXPECT_EQ(std::count(seen.begin(), seen.end(), glyph), 0) << letter << " shares a glyph";
      seen.push_back(glyph);
      GlyphBitmap b = Fonts().Rasterize({style, glyph, 24});
      EXPECT_GT(InkedPixels(b), 20) << letter << " " << StyleName(style);
    }
  }
}

TEST(FontSet, AMissingCharacterIsGlyphZeroDrawnAsABox) {
  // U+E000 (private use) and U+10FFFD are in no font of the system's.
  for (const char* text : {"\xEE\x80\x80", "\xF4\x8F\xBF\xBD"}) {
    ShapedText t = Fonts().Shape(text, FaceStyle::Regular, 32);
    ASSERT_EQ(t.glyphs.size(), 1u);
    EXPECT_EQ(t.glyphs[0].glyph, 0u);
    EXPECT_GT(t.glyphs[0].advance, 8) << "the box takes room";
  }
  GlyphBitmap box = Fonts().Rasterize({FaceStyle::Regular, 0, 32});
  ASSERT_GT(box.width, 8);
  ASSERT_GT(box.height, 16);
  // Coverage is one byte per pixel, row by row from the top, with no padding between rows. The
  // size assertions above keep the columns read below inside the bitmap.
  auto at = [&](int x, int y) { return box.coverage[std::size_t(y * box.width + x)]; };
  // A hollow box: ink along the left and right sides, none in the middle.
  int mid = box.height / 2;
  // The stroke may fall on either of two neighbouring columns, so the darker one is tested.
  EXPECT_GT(std::max(at(0, mid), at(1, mid)), 128);
  EXPECT_GT(std::max(at(box.width - 2, mid), at(box.width - 3, mid)), 128);
  EXPECT_EQ(at(box.width / 2, mid), 0);

  // A glyph id the face does not have draws the same box.
  GlyphBitmap unknown = Fonts().Rasterize({FaceStyle::Regular, 0xFFFFFF, 32});
  EXPECT_EQ(unknown.coverage, box.coverage);
}

TEST(FontSet, BitmapsSitOnTheBaselineAndAdvanceLikeTheShape) {
  ShapedText h = Fonts().Shape("H", FaceStyle::Regular, 40);
  GlyphBitmap b = Fonts().Rasterize({FaceStyle::Regular, h.glyphs[0].glyph, 40});
  // The shaped width and the bitmap's advance come from different calls but must agree, or glyphs
  // would drift from the positions that shaping gave them.
  EXPECT_FLOAT_EQ(b.advance, h.width);
  // `top` is the distance from the baseline up to the first row: about 0.73 * 40 = 29.2 for H. A
  // height equal to it, checked next, means that the last row ends at the baseline.
  EXPECT_NEAR(b.top, 0.73f * 40, 2) << "H stands on the baseline, cap height high";
  EXPECT_NEAR(b.height, b.top, 1);
  EXPECT_GE(b.left, 0);
  EXPECT_LT(b.left + b.width, int(h.width) + 1);
  EXPECT_EQ(*std::max_element(b.coverage.begin(), b.coverage.end()), 255);

  ShapedText space = Fonts().Shape(" ", FaceStyle::Regular, 40);
  GlyphBitmap blank = Fonts().Rasterize({FaceStyle::Regular, space.glyphs[0].glyph, 40});
  // A space has no pixels but still moves the pen, so an empty bitmap is a valid result and its
  // advance must be kept.
  EXPECT_EQ(blank.width * blank.height, 0);
  EXPECT_TRUE(blank.coverage.empty());
  EXPECT_GT(blank.advance, 5);
}

// Bytes that are not UTF-8 shape as one U+FFFD per maximal invalid subsequence: a lead byte
// with the continuation bytes that could still follow it counts once, and every other stray
// byte once. Each case's glyphs are those of `as` (the same text written well-formed), and
// the clusters are byte offsets into the text as given.
TEST(FontSet, InvalidUtf8IsShapedAsOneReplacementPerMaximalInvalidSubsequence) {
  struct Case {
    const char* name;
    std::string text;
    std::string as;
    // One entry per expected glyph, so its size is also the expected glyph count.
    std::vector<std::uint32_t> clusters;
  };
  const std::string r = "\xEF\xBF\xBD";  // U+FFFD
  // In "a\xE2\x82(b" the byte E2 opens a three-byte sequence and 82 may follow it, but "(" may
  // not: one replacement at 1, and "(" at 3. In E0 80 AF the 80 is not allowed after E0, so
  // nothing joins up and each of the three bytes is replaced. Literals such as "\xAF" "b" are
  // split because b would otherwise be read as a further hex digit.
  const Case cases[] = {
      {"lead byte before ASCII", "a\xC3(b", "a" + r + "(b", {0, 1, 2, 3}},
      {"truncated three-byte sequence", "a\xE2\x82(b", "a" + r + "(b", {0, 1, 3, 4}},
      {"truncated four-byte sequence at the end", "a\xF0\x9F\x98", "a" + r, {0, 1}},
      {"stray byte, then a cut sequence", "a\xFF\xE2\x82z", "a" + r + r + "z", {0, 1, 2, 4}},
      {"two-byte overlong", "a\xC0\xAF" "b", "a" + r + r + "b", {0, 1, 2, 3}},
      {"three-byte overlong", "a\xE0\x80\xAF" "b", "a" + r + r + r + "b", {0, 1, 2, 3, 4}},
      {"encoded surrogate", "a\xED\xA0\x80" "b", "a" + r + r + r + "b", {0, 1, 2, 3, 4}},
      {"past U+10FFFF", "a\xF4\x90\x80\x80", "a" + r + r + r + r, {0, 1, 2, 3, 4}},
      {"lone continuation bytes", "\x80\x80", r + r, {0, 1}},
      {"a tab", "a\tb", "a b", {0, 1, 2}},
  };
  for (const Case& c : cases) {
    ShapedText shaped = Fonts().Shape(c.text, FaceStyle::Regular, 32);
    // Only glyph ids and the width are compared with this one. U+FFFD takes three bytes in `as`,
    // so clusters there can differ from those of the malformed text, which are listed in the case.
    ShapedText expected = Fonts().Shape(c.as, FaceStyle::Regular, 32);
    ASSERT_EQ(shaped.glyphs.size(), c.clusters.size()) << c.name;
    for (std::size_t i = 0; i < c.clusters.size(); ++i) {
      EXPECT_EQ(shaped.glyphs[i].glyph, expected.glyphs[i].glyph) << c.name << ", glyph " << i;
      EXPECT_EQ(shaped.glyphs[i].cluster, c.clusters[i]) << c.name << ", glyph " << i;
    }
    EXPECT_FLOAT_EQ(shaped.width, expected.width) << c.name;
  }
  GlyphBitmap b = Fonts().Rasterize({FaceStyle::Regular, GlyphOf(r), 32});
  EXPECT_GT(InkedPixels(b), 20) << "drawn, not dropped";
}

TEST(FontSet, HostileSizesAreClamped) {
  const float inf = std::numeric_limits<float>::infinity();
  // NaN, both infinities, zero, a negative, and values near the ends of the float range; 3e38
  // would overflow if it were merely doubled.
  const float sizes[] = {std::nanf(""), inf, -inf, -5, 0, 1e-30f, 1e30f, 3e38f};
  float minWidth = Fonts().Shape("Ab", FaceStyle::Regular, kMinSize).width;
  float maxWidth = Fonts().Shape("Ab", FaceStyle::Regular, kMaxSize).width;
  for (float size : sizes) {
    LineMetrics m = Fonts().Metrics(FaceStyle::Regular, size);
    EXPECT_TRUE(std::isfinite(m.lineHeight) && m.lineHeight > 0) << size;
    float w = Fonts().Shape("Ab", FaceStyle::Regular, size).width;
    // Exact comparison works because a clamped size is the very value of kMinSize or kMaxSize.
    // Which of the two a size lands on is left open here.
    EXPECT_TRUE(w == minWidth || w == maxWidth) << size << " gives " << w;
  }
  // The two ends of the 16-bit range. The bound is twice kMaxPixelSize rather than once, because a
  // wide glyph such as a bold W can exceed its nominal size.
  for (std::uint16_t px : {std::uint16_t(0), std::uint16_t(65535)}) {
    GlyphBitmap b = Fonts().Rasterize({FaceStyle::Bold, GlyphOf("W", FaceStyle::Bold), px});
    EXPECT_LE(b.width, 2 * int(kMaxPixelSize)) << px;
    EXPECT_LE(b.height, 2 * int(kMaxPixelSize)) << px;
    EXPECT_EQ(b.coverage.size(), std::size_t(b.width) * std::size_t(b.height));
  }
  // NaN and negative sizes become 1, huge ones stop at kMaxPixelSize, and the rest is rounded to
  // the nearest whole pixel, 23.6 to 24.
  EXPECT_EQ(PixelSize(std::nanf("")), 1);
  EXPECT_EQ(PixelSize(1e9f), std::uint16_t(kMaxPixelSize));
  EXPECT_EQ(PixelSize(-3), 1);
  EXPECT_EQ(PixelSize(23.6f), 24);
}

TEST(FontSet, RepeatedTextIsShapedOnce) {
  FontSet& f = Fonts();
  f.Shape("cached label", FaceStyle::Italic, 20);
  // Read after the first call and compared with itself later, since the shared set also holds
  // shapes from other tests and the count has no fixed starting value.
  std::size_t held = f.CachedShapes();
  ShapedText again = f.Shape("cached label", FaceStyle::Italic, 48);
  EXPECT_EQ(f.CachedShapes(), held) << "the size does not change the shape";
  // One cached shape serves every size by scaling: the width at 48 is 2.4 times the width at 20.
  EXPECT_FLOAT_EQ(again.width, f.Shape("cached label", FaceStyle::Italic, 20).width * 48 / 20);
}

TEST(FontSet, HugeTextsAreShapedInPiecesThatJoinUp) {
  // Longer than one shaping piece, with and without spaces to cut at.
  std::string words, letters(20000, 'x');
  while (words.size() < 20000) words += "Wort ";
  for (const std::string& text : {words, letters}) {
    ShapedText t = Fonts().Shape(text, FaceStyle::Regular, 10);
    ASSERT_EQ(t.glyphs.size(), text.size());
    // Clusters count from the start of the whole text. An offset that began again at 0 in each
    // piece would show here at the first join.
    for (std::size_t i = 0; i < t.glyphs.size(); ++i)
      if (t.glyphs[i].cluster != i) FAIL() << "glyph " << i << " has cluster " << t.glyphs[i].cluster;
    // Five bytes are one "Wort " or five x, so a text of 20000 bytes must be 4000 such units wide.
    // The tolerance of a thousandth leaves room for rounding over 20000 advances, but not for a
    // gap at each letter.
    float unit = Fonts().Shape(text.substr(0, 5), FaceStyle::Regular, 10).width;
    EXPECT_NEAR(t.width, unit * float(text.size()) / 5, 1e-3 * t.width);
  }
}

TEST(FontDiscovery, NoFontsFoundIsAnErrorThatSaysSo) {
  vitrine::testing::TempDir dir;
  // A valid configuration that names no font folder. The error must say which font was looked for,
  // since the fixture prints this text when a machine has no fonts.
  Result<std::shared_ptr<FontSet>> none = FontSet::Discover({testing::WriteFontConfig(dir)});
  ASSERT_FALSE(none);
  EXPECT_NE(none.Error().find("no font"), std::string::npos) << none.Error();
  EXPECT_NE(none.Error().find("DejaVu Sans"), std::string::npos) << none.Error();

  // A configuration file that does not exist is an error as well, and is not replaced by the
  // system's own configuration.
  Result<std::shared_ptr<FontSet>> missing = FontSet::Discover({(dir / "missing.conf").string()});
  ASSERT_FALSE(missing);
  EXPECT_NE(missing.Error().find("missing.conf"), std::string::npos) << missing.Error();
}

TEST(FontDiscovery, AStyleTheSystemLacksUsesTheRegularFace) {
  // A font folder holding only the regular face (a link to the system's file).
  vitrine::testing::TempDir dir;
  std::filesystem::create_directories(dir / "fonts");
  std::filesystem::create_symlink(Fonts().FacePath(FaceStyle::Regular), dir / "fonts/Only.ttf");
  // Set up before Discover, so that a message from the search would be seen as well as one from
  // shaping.
  log::Capture capture;
  auto found = FontSet::Discover({testing::WriteFontConfig(dir, (dir / "fonts").string())});
  ASSERT_TRUE(found) << found.Error();
  std::shared_ptr<FontSet> only = *found;
  for (FaceStyle style : kStyles) EXPECT_EQ(only->FacePath(style), only->FacePath(FaceStyle::Regular));
  ShapedText bold = only->Shape("Vitrine", FaceStyle::Bold, 32);
  EXPECT_FLOAT_EQ(bold.width, only->Shape("Vitrine", FaceStyle::Regular, 32).width);
  // The glyph id came from Bold but is drawn as BoldItalic. That holds only because both styles
  // use the same face here.
  EXPECT_GT(InkedPixels(only->Rasterize({FaceStyle::BoldItalic, bold.glyphs[0].glyph, 32})), 20);
  EXPECT_TRUE(capture.Lines().empty()) << "a missing style is normal, not a warning";
}

// The files the browser build bundles, named instead of found: the same faces as fontconfig
// gives, and the fallbacks in the order given.
TEST(FontFiles, NamedFilesGiveTheSameFacesAndFallBackInTheirOrder) {
  const std::string dejavu = "/usr/share/fonts/truetype/dejavu/";
  FontFiles files;
  // One entry per FaceStyle. An empty name means that the style has no file of its own; Italic
  // then takes the regular face, as checked below.
  files.faces = {dejavu + "DejaVuSans.ttf", dejavu + "DejaVuSans-Bold.ttf", "", ""};
  files.fallbacks = {dejavu + "DejaVuSans-Bold.ttf",  // has no Thai: passed over
                     "/usr/share/fonts/truetype/tlwg/Loma.ttf"};
  Result<std::shared_ptr<FontSet>> found = FontSet::FromFiles(files);
  ASSERT_TRUE(found) << found.Error();
  std::shared_ptr<FontSet> fonts = *found;
  EXPECT_EQ(fonts->FacePath(FaceStyle::Regular), Fonts().FacePath(FaceStyle::Regular));
  EXPECT_EQ(fonts->FacePath(FaceStyle::Italic), fonts->FacePath(FaceStyle::Regular)) << "no file: the regular face";
  EXPECT_FLOAT_EQ(fonts->Shape("Vitrine", FaceStyle::Bold, 32).width, Fonts().Shape("Vitrine", FaceStyle::Bold, 32).width);

  ShapedText thai = fonts->Shape("\u0e01", FaceStyle::Regular, 32);  // KO KAI
  ASSERT_EQ(thai.glyphs.size(), 1u);
  EXPECT_NE(thai.glyphs[0].glyph, 0u);
  // A glyph's `face` tells which font its id belongs to, and FallbackPath turns it back into a
  // path. The second entry must win because the first has no glyph for this letter.
  EXPECT_EQ(fonts->FallbackPath(thai.glyphs[0].face), files.fallbacks[1]);
}

TEST(FontFiles, AMissingOrBrokenRegularFaceIsAnErrorNamingIt) {
  vitrine::testing::TempDir dir;
  struct Case {
    std::string regular;
    std::string says;
  };
  // Three ways to fail: no name at all, a name without a file, and a file that is not a font. The
  // message must contain the name, so that the user knows which file to look at.
  for (const Case& c : {Case{"", "no regular face"}, Case{(dir / "absent.ttf").string(), "absent.ttf"},
                        Case{dir.Write("text.ttf", "not a font").string(), "text.ttf"}}) {
    FontFiles files;
    files.faces[0] = c.regular;
    Result<std::shared_ptr<FontSet>> fonts = FontSet::FromFiles(files);
    ASSERT_FALSE(fonts) << c.regular;
    EXPECT_NE(fonts.Error().find(c.says), std::string::npos) << fonts.Error();
  }
}

TEST(FontFiles, AFallbackThatDoesNotLoadIsWarnedAboutAndSkipped) {
  vitrine::testing::TempDir dir;
  FontFiles files;
  files.faces[0] = Fonts().FacePath(FaceStyle::Regular);
  files.fallbacks = {(dir / "gone.ttf").string(), "/usr/share/fonts/truetype/tlwg/Loma.ttf"};
  Result<std::shared_ptr<FontSet>> found = FontSet::FromFiles(files);
  ASSERT_TRUE(found) << found.Error();
  std::shared_ptr<FontSet> fonts = *found;
  // Starts after FromFiles has already succeeded, so the warning expected below comes from Shape:
  // a fallback is opened when a character first needs it, not when the set is built.
  log::Capture capture;
  ShapedText thai = fonts->Shape("\u0e01", FaceStyle::Regular, 32);
  ASSERT_EQ(thai.glyphs.size(), 1u);
  EXPECT_EQ(fonts->FallbackPath(thai.glyphs[0].face), files.fallbacks[1]);
  EXPECT_TRUE(capture.Contains(log::Level::Warning, "gone.ttf"));
}

// The browser fetches its large fallback fonts after the first frame: until one arrives it is
// passed over quietly; then it takes its place in the order, and text is shaped again.
constexpr const char* kLoma = "/usr/share/fonts/truetype/tlwg/Loma.ttf";

TEST(FontFiles, ALaterFallbackIsPassedOverUntilItArrivesThenTakesItsPlaceInTheOrder) {
  vitrine::testing::TempDir dir;
  FontFiles files;
  files.faces[0] = Fonts().FacePath(FaceStyle::Regular);
  const std::string late = (dir / "late.ttf").string();
  files.fallbacks = {late, kLoma};
  // `later` does not add a font. It marks an entry of `fallbacks` as allowed to be absent for now,
  // while the place in the order still comes from `fallbacks`.
  files.later = {late};
  Result<std::shared_ptr<FontSet>> found = FontSet::FromFiles(files);
  ASSERT_TRUE(found) << found.Error();
  std::shared_ptr<FontSet> fonts = *found;
  int changes = 0;
  fonts->SetChangeHook([&] { ++changes; });
  log::Capture capture;

  // Shapes the Thai letter again and returns the path of the font that supplied it. The first call
  // also puts a Loma result into the cache, which the arrival has to discard.
  auto thaiFrom = [&] {
    ShapedText t = fonts->Shape("\u0e01", FaceStyle::Regular, 32);
    EXPECT_EQ(t.glyphs.size(), 1u);
    EXPECT_NE(t.glyphs[0].glyph, 0u);
    return fonts->FallbackPath(t.glyphs[0].face);
  };
  EXPECT_EQ(thaiFrom(), kLoma) << "the next font in the order, while the first is on its way";
  EXPECT_EQ(fonts->Revision(), 0u);
  EXPECT_TRUE(capture.Lines().empty()) << "a font on its way is no fault";

  // The file must be in place before FallbackArrived is called, which gets nothing but the path.
  std::filesystem::copy_file(kLoma, late);
  EXPECT_TRUE(fonts->FallbackArrived(late));
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(fonts->Revision(), 1u);
  // Checked before the next Shape, which would fill the cache again.
  EXPECT_EQ(fonts->CachedShapes(), 0u) << "what was shaped before is shaped again";
  EXPECT_EQ(thaiFrom(), late) << "it comes first in the order, though the other was mapped before it";
  // Bold has not been shaped so far, so its fallbacks are set up only now. It must arrive at the
  // same face as Regular, whose list was changed by the arrival.
  EXPECT_EQ(fonts->Shape("\u0e01", FaceStyle::Bold, 32).glyphs.at(0).face,
            fonts->Shape("\u0e01", FaceStyle::Regular, 32).glyphs.at(0).face)
      << "a style first read after the arrival sees it too";

  // Only the first arrival of an awaited path counts. A repeated or unknown one returns false and
  // does not call the hook, so callers do not redraw for nothing.
  EXPECT_FALSE(fonts->FallbackArrived(late)) << "named twice";
  EXPECT_FALSE(fonts->FallbackArrived((dir / "other.ttf").string())) << "never awaited";
  EXPECT_EQ(changes, 1);
}

TEST(FontFiles, ACharacterOnlyALaterFallbackHasIsABoxUntilAUsableFileArrives) {
  struct Case {
    const char* name;
    bool font;  // a font file arrives, or bytes that are not one
  };
  for (const Case& c : {Case{"a font", true}, Case{"not a font", false}}) {
    vitrine::testing::TempDir dir;
    FontFiles files;
    files.faces[0] = Fonts().FacePath(FaceStyle::Regular);
    const std::string late = (dir / "late.ttf").string();
    files.fallbacks = files.later = {late};
    std::shared_ptr<FontSet> fonts = *FontSet::FromFiles(files);
    // Covers the waiting time too: with a real font, no warning may name the file at any point,
    // not even while it was absent.
    log::Capture capture;
    EXPECT_EQ(fonts->Shape("\u0e01", FaceStyle::Regular, 32).glyphs.at(0).glyph, 0u) << c.name;
    if (c.font) std::filesystem::copy_file(kLoma, late);
    else dir.Write("late.ttf", "not a font");
    fonts->FallbackArrived(late);
    ShapedText after = fonts->Shape("\u0e01", FaceStyle::Regular, 32);
    // A real font replaces the box with a glyph. Bytes that are no font leave the box in place and
    // are reported once shaping has tried them.
    EXPECT_EQ(after.glyphs.at(0).glyph != 0, c.font) << c.name;
    EXPECT_EQ(capture.Contains(log::Level::Warning, "late.ttf"), !c.font) << c.name;
  }
}

}  // namespace
}  // namespace vitrine::font
