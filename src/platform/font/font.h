#pragma once
// Fonts: the faces the UI's text is set in, shaping text into glyphs, and glyph bitmaps.
// No GL here; everything runs headless.
//
//   auto found = font::FontSet::Discover();      // or why no usable font was found
//   if (!found) return Fail("font: " + found.Error());
//   std::shared_ptr<font::FontSet> fonts = *found;
//   auto bundled = font::FontSet::FromFiles({{"DejaVuSans.ttf", "DejaVuSans-Bold.ttf", "", ""},
//                                            {"Loma.ttf"}});              // no fontconfig
//   font::ShapedText t = fonts->Shape("Straße", font::FaceStyle::Bold, 32);
//   t.width;                                   // canvas units at size 32, kerning applied
//   font::LineMetrics m = fonts->Metrics(font::FaceStyle::Regular, 32);
//   font::GlyphBitmap b = fonts->Rasterize({font::FaceStyle::Bold, t.glyphs[0].glyph, 64});
//
// Faces come from fontconfig (DejaVu Sans and its bold, oblique and bold-oblique faces, or
// whatever the system's configuration offers in their place); no font file ships with the
// desktop app. A platform without fontconfig (the browser build) names its files instead
// (FromFiles): the same faces, and the fonts fontconfig would fall back on, in its order.
// Discover only asks fontconfig where the files are and maps the regular face; the other faces
// are mapped on first use, and FreeType (for bitmaps) is started only when a glyph is first
// rasterized, so a headless run that only measures never pays for it.
//
// Units: a size is the em size in canvas units (the UI's font size); shaped positions and
// metrics come back in the same units. Shaping is done at the face's design resolution and
// scaled, so measures are exactly proportional to the size. Sizes are clamped to
// [kMinSize, kMaxSize] (NaN counts as kMinSize), bitmap sizes to kMaxPixelSize. In this module
// y grows downwards from the baseline or the top of a layout, as text is read.
//
// Text: UTF-8; a byte sequence that is not UTF-8 is shaped as U+FFFD (one per maximal invalid
// subsequence), a tab as a space. A character the style's face lacks is drawn from a fallback
// face: the first of the system's fonts, in fontconfig's order of likeness to the family and
// style, that has it (found once per character from the sorted list, which is read on the first
// such character; at most kMaxFallbackFaces are mapped), or of the fallback files given, in
// their order, passing over files still on their way (FontFiles::later) until they arrive.
// A character no font has comes out as
// glyph 0, which Rasterize draws as the face's missing-glyph box (a plain box when the face's
// own is blank), so nothing is dropped silently. Marks and joiners stay in the face of the
// character they belong to. Each stretch of one face and one script is shaped on its own, with
// the whole text as its context, in the direction asked for (a layout finds the directions
// with the bidirectional algorithm: layout.h).
//
// Ownership: a FontSet owns its mapped faces and its FreeType instance; share it by
// shared_ptr (the UI's text measure and a renderer are handed the same one). It is not
// thread-safe: use it from the main thread.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/log/result.h"
#include "platform/math/math.h"
#include "platform/text/styled_text.h"

namespace vitrine::font {

enum class FaceStyle : std::uint8_t { Regular, Bold, Italic, BoldItalic };
inline constexpr int kFaceStyleCount = 4;
constexpr FaceStyle StyleOf(bool bold, bool italic) {
  return FaceStyle((bold ? 1 : 0) | (italic ? 2 : 0));
}
std::string_view StyleName(FaceStyle style);  // "regular", "bold", "italic", "bold italic"

// Text sizes are held to the range of styled text (text/styled_text.h), the one the UI keeps
// too, so that the measure and the drawing agree.
inline constexpr float kMinSize = text::kMinTextSize;
inline constexpr float kMaxSize = text::kMaxTextSize;
inline float ClampSize(float size) { return text::ClampTextSize(size); }
// Bitmaps are rasterized at most this many pixels to the em (a 1024-pixel glyph is about a
// megabyte); a renderer drawing larger text scales the bitmap up.
inline constexpr float kMaxPixelSize = 1024;
// The whole-pixel size a bitmap is rasterized at for a size in pixels, in [1, kMaxPixelSize].
std::uint16_t PixelSize(float pixels);

// Vertical metrics of a face at a size. ascender and descender are distances above and below
// the baseline (both >= 0); lineHeight is ascender + descender + the face's line gap.
struct LineMetrics {
  float ascender = 0;
  float descender = 0;
  float lineHeight = 0;
  // Distance from the baseline down to the middle of the underline, and its thickness.
  float underlinePosition = 0;
  float underlineThickness = 0;
};

// The most fallback faces a font set maps (each is a mapped file and its shaping data).
inline constexpr std::size_t kMaxFallbackFaces = 24;

struct ShapedGlyph {
  std::uint32_t glyph = 0;       // glyph id in its face; 0 is the missing-glyph box
  std::uint32_t cluster = 0;     // byte offset in the shaped text where its characters start
  float advance = 0;             // how far the pen moves after it
  Vector2 offset;                // from the pen position to the glyph's origin (y down)
  std::uint16_t face = 0;        // 0: the style's own face; n: the n-th fallback face
};

struct ShapedText {
  std::vector<ShapedGlyph> glyphs;  // in visual order (left to right)
  float width = 0;                  // sum of the advances
};

// Identifies one glyph bitmap: a renderer caches bitmaps (an atlas) under this key.
struct GlyphKey {
  FaceStyle style = FaceStyle::Regular;
  std::uint32_t glyph = 0;
  std::uint16_t pixelSize = 32;  // clamped to [1, kMaxPixelSize] by Rasterize
  std::uint16_t face = 0;        // as in ShapedGlyph
  bool operator==(const GlyphKey&) const = default;
};
struct GlyphKeyHash {
  std::size_t operator()(const GlyphKey& k) const noexcept {
    // Mixed in 64 bits and folded, so that a 32-bit size_t (WebAssembly) keeps every field.
    std::uint64_t h = (std::uint64_t(k.glyph) << 20) ^ (std::uint64_t(k.pixelSize) << 2) ^ std::uint64_t(k.style) ^
                      (std::uint64_t(k.face) << 44);
    return std::size_t(h ^ (h >> 32));
  }
};

// 8-bit coverage, row-major, top row first, `width` bytes a row. With the pen at (x, y) on the
// baseline (y down), the bitmap's top-left pixel sits at (x + left, y - top).
struct GlyphBitmap {
  int width = 0;
  int height = 0;
  int left = 0;
  int top = 0;
  float advance = 0;  // pixels, unhinted (the same advance shaping uses)
  std::vector<std::uint8_t> coverage;
};

struct DiscoverOptions {
  // A fontconfig configuration file to read instead of the system's (tests point this at a
  // configuration without fonts). Empty: the system's, which honours FONTCONFIG_FILE.
  std::string configFile;
  std::string family = "DejaVu Sans";
};

// Files for FromFiles.
struct FontFiles {
  // By FaceStyle, the regular face first; an empty path: that style uses the regular face.
  std::array<std::string, kFaceStyleCount> faces;
  // Where a character the faces lack is looked for, in this order (a collection's first face).
  std::vector<std::string> fallbacks;
  // Those of `fallbacks` that are not there yet (fetched after the first frame): passed over
  // without a warning until FallbackArrived names them, then looked in at their place in the
  // order.
  std::vector<std::string> later;
};

class FontSet;
namespace detail {
class FontSource;
Result<std::shared_ptr<FontSet>> MakeFontSet(std::unique_ptr<FontSource> source);
}  // namespace detail

class FontSet {
 public:
  // Asks fontconfig for the family's four faces and maps the regular one (never null); the
  // reason, when no usable regular face is found. Logs nothing.
  static Result<std::shared_ptr<FontSet>> Discover(const DiscoverOptions& options = {});
  // The faces and fallbacks of `files`, without fontconfig; maps the regular face (never
  // null); the reason, when it is missing or not a usable font. A style or fallback file that
  // does not load is warned about when first needed and left out.
  static Result<std::shared_ptr<FontSet>> FromFiles(const FontFiles& files);
  ~FontSet();
  FontSet(const FontSet&) = delete;
  FontSet& operator=(const FontSet&) = delete;

  // The file a style is read from. A style the system lacks (or whose file does not load)
  // uses the regular face, with one warning when its file fails.
  const std::string& FacePath(FaceStyle style) const;

  // The file a fallback face (ShapedGlyph::face, from 1) is read from; empty for 0 or a face
  // not mapped.
  std::string FallbackPath(std::uint16_t face) const;

  LineMetrics Metrics(FaceStyle style, float size);
  // Shapes the whole text left to right, or the characters of the bytes [begin, end) of it in
  // one direction with the rest as context (begin and end are moved back to the start of the
  // character they fall in). Clusters are byte offsets into `utf8`.
  ShapedText Shape(std::string_view utf8, FaceStyle style, float size);
  ShapedText Shape(std::string_view utf8, std::size_t begin, std::size_t end, FaceStyle style, float size,
                   bool rightToLeft);
  // The glyph's bitmap at the key's pixel size; an unknown glyph id (or face) draws as glyph 0.
  GlyphBitmap Rasterize(GlyphKey key);

  // What the shaping cache holds (the measure shapes the same label texts every frame).
  std::size_t CachedShapes() const;

  // A fallback file given as `later` is there now: characters it has are drawn from it from
  // the next shaping on. Empties the shaping cache, advances Revision() and calls the change
  // hook. A path not given as later, or named before, is ignored (false).
  bool FallbackArrived(std::string_view path);
  // Advances whenever text shaped before may shape differently now (a fallback arrived):
  // whoever keeps measures or layouts made with this set makes them again when it changed.
  std::uint64_t Revision() const;
  // Called after the revision advanced (the page's frame loop wakes to draw again); one hook,
  // replaced by the next call, none when empty.
  void SetChangeHook(std::function<void()> hook);

  struct Impl;

 private:
  friend Result<std::shared_ptr<FontSet>> detail::MakeFontSet(std::unique_ptr<detail::FontSource>);
  explicit FontSet(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace vitrine::font
