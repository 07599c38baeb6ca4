#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include <hb-ot.h>
#include <hb.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <unordered_map>

#include "platform/font/detail/utf8.h"
#include "platform/font/font.h"
#include "platform/log/log.h"

namespace vitrine::font {

std::string_view StyleName(FaceStyle style) {
  switch (style) {
    case FaceStyle::Regular: return "regular";
    case FaceStyle::Bold: return "bold";
    case FaceStyle::Italic: return "italic";
    case FaceStyle::BoldItalic: return "bold italic";
  }
  return "regular";
}

std::uint16_t PixelSize(float pixels) {
  if (!(pixels >= 1)) return 1;  // NaN too
  return std::uint16_t(std::lround(std::min(pixels, kMaxPixelSize)));
}

namespace {

// Runs are shaped in pieces of at most this many code points (cut after a space where one is
// near), so that a huge text never asks HarfBuzz for one huge buffer.
constexpr std::size_t kShapeChunk = 4096;
// The shaping cache is emptied when it holds more than this; texts longer than kMaxCachedText
// bytes are shaped each time (they are rare and would crowd out the labels).
constexpr std::size_t kCacheBytes = 4u << 20;
constexpr std::size_t kMaxCachedText = 64u << 10;

// A glyph as shaped at the face's design resolution (font units).
struct UnitGlyph {
  std::uint32_t glyph;
  std::uint32_t cluster;  // byte offset
  std::int32_t advance, offsetX, offsetY;  // offsetY up, as HarfBuzz gives it
};

struct FaceSlot {
  std::string path;
  int index = 0;
  bool tried = false;
  bool sameAsRegular = false;
  hb_blob_t* blob = nullptr;
  hb_face_t* face = nullptr;
  hb_font_t* font = nullptr;
  FT_Face ft = nullptr;
  bool ftTried = false;
  unsigned upem = 1000;
  unsigned glyphCount = 0;
  // Font units, y up as in the font.
  float ascender = 0, descender = 0, lineGap = 0, underlineOffset = 0, underlineSize = 0;

  bool Loaded() const { return font != nullptr; }

  // Maps the file and reads its metrics; false with `error` set when it is no usable font.
  bool Load(std::string& error) {
    blob = hb_blob_create_from_file_or_fail(path.c_str());
    if (!blob) {
      error = "cannot read " + log::Quote(path);
      return false;
    }
    if (index < 0 || unsigned(index) >= hb_face_count(blob)) {
      error = log::Quote(path) + " is not a font file";
      Release();
      return false;
    }
    face = hb_face_create(blob, unsigned(index));
    glyphCount = hb_face_get_glyph_count(face);
    upem = hb_face_get_upem(face);
    if (glyphCount == 0 || upem == 0) {
      error = log::Quote(path) + " holds no glyphs";
      Release();
      return false;
    }
    font = hb_font_create(face);
    hb_font_set_scale(font, int(upem), int(upem));
    hb_font_extents_t e{};
    hb_font_get_h_extents(font, &e);
    ascender = float(e.ascender);
    descender = float(-e.descender);
    lineGap = float(std::max(0, e.line_gap));
    if (!(ascender + descender > 0)) {  // a font without vertical metrics: typical proportions
      ascender = 0.8f * float(upem);
      descender = 0.2f * float(upem);
    }
    hb_position_t offset = 0, size = 0;
    if (hb_ot_metrics_get_position(font, HB_OT_METRICS_TAG_UNDERLINE_OFFSET, &offset)) underlineOffset = float(offset);
    if (hb_ot_metrics_get_position(font, HB_OT_METRICS_TAG_UNDERLINE_SIZE, &size)) underlineSize = float(size);
    if (!(underlineSize > 0)) {
      underlineSize = float(upem) / 14;
      underlineOffset = -float(upem) / 10;
    }
    return true;
  }

  void Release() {
    if (ft) FT_Done_Face(ft);
    if (font) hb_font_destroy(font);
    if (face) hb_face_destroy(face);
    if (blob) hb_blob_destroy(blob);
    ft = nullptr, font = nullptr, face = nullptr, blob = nullptr;
  }
};

// One fontconfig query: the best file for the family in this style.
bool MatchFace(FcConfig* config, const std::string& family, FaceStyle style, FaceSlot& slot) {
  bool bold = style == FaceStyle::Bold || style == FaceStyle::BoldItalic;
  bool italic = style == FaceStyle::Italic || style == FaceStyle::BoldItalic;
  FcPattern* pattern = FcPatternCreate();
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
  FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
  FcPatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_OBLIQUE : FC_SLANT_ROMAN);
  FcPatternAddInteger(pattern, FC_WIDTH, FC_WIDTH_NORMAL);
  FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
  FcConfigSubstitute(config, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  FcPattern* match = FcFontMatch(config, pattern, &result);
  FcPatternDestroy(pattern);
  if (!match) return false;
  FcChar8* file = nullptr;
  int index = 0;
  bool found = FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch && file && *file;
  if (found) {
    slot.path = reinterpret_cast<const char*>(file);
    if (FcPatternGetInteger(match, FC_INDEX, 0, &index) == FcResultMatch) slot.index = index;
  }
  FcPatternDestroy(match);
  return found;
}

}  // namespace

struct FontSet::Impl {
  std::array<FaceSlot, kFaceStyleCount> slots;
  FT_Library ft = nullptr;
  bool ftTried = false;
  hb_buffer_t* buffer = hb_buffer_create();
  std::unordered_map<std::string, std::vector<UnitGlyph>> shapes;
  std::size_t shapeBytes = 0;
  std::vector<UnitGlyph> scratch;
  std::vector<char32_t> codePoints;
  std::vector<std::uint32_t> offsets;

  ~Impl() {
    for (FaceSlot& s : slots) s.Release();
    if (ft) FT_Done_FreeType(ft);
    hb_buffer_destroy(buffer);
  }

  FaceSlot& Face(FaceStyle style) {
    FaceSlot& slot = slots[std::size_t(style)];
    if (!slot.tried) {
      slot.tried = true;
      std::string error;
      if (!slot.sameAsRegular && !slot.Load(error)) {
        log::Warning("font: the " + std::string(StyleName(style)) + " face: " + error +
                     "; the regular face stands in for it");
        slot.path = slots[0].path;
        slot.sameAsRegular = true;
      }
    }
    return slot.Loaded() ? slot : slots[0];
  }

  // FreeType is started on the first bitmap; the face reads the file HarfBuzz already mapped.
  FT_Face FreeTypeFace(FaceSlot& slot) {
    if (!ftTried) {
      ftTried = true;
      if (FT_Init_FreeType(&ft) != 0) {
        ft = nullptr;
        log::Warning("font: FreeType did not start; glyphs are drawn as boxes");
      }
    }
    if (!ft) return nullptr;
    if (!slot.ftTried) {
      slot.ftTried = true;
      unsigned length = 0;
      const char* data = hb_blob_get_data(slot.blob, &length);
      if (FT_New_Memory_Face(ft, reinterpret_cast<const FT_Byte*>(data), FT_Long(length), slot.index, &slot.ft) != 0) {
        slot.ft = nullptr;
        log::Warning("font: FreeType cannot read " + log::Quote(slot.path) + "; its glyphs are drawn as boxes");
      }
    }
    return slot.ft;
  }

  void ShapeInto(FaceSlot& face, std::string_view text, std::vector<UnitGlyph>& out) {
    codePoints.clear();
    offsets.clear();
    detail::DecodeUtf8(text, codePoints, offsets);
    for (char32_t& c : codePoints)
      if (c == '\t') c = ' ';
    static const hb_feature_t kKerning = {HB_TAG('k', 'e', 'r', 'n'), 1, HB_FEATURE_GLOBAL_START,
                                          HB_FEATURE_GLOBAL_END};
    const std::size_t count = codePoints.size();
    std::size_t start = 0;
    while (start < count) {
      std::size_t end = std::min(count, start + kShapeChunk);
      if (end < count) {
        for (std::size_t j = end; j > start + kShapeChunk / 2; --j)
          if (codePoints[j - 1] == ' ') {
            end = j;
            break;
          }
      }
      hb_buffer_clear_contents(buffer);
      // The whole text is the context; clusters are indices into it.
      hb_buffer_add_utf32(buffer, reinterpret_cast<const std::uint32_t*>(codePoints.data()), int(count),
                          unsigned(start), int(end - start));
      hb_buffer_set_direction(buffer, HB_DIRECTION_LTR);
      hb_buffer_guess_segment_properties(buffer);
      hb_shape(face.font, buffer, &kKerning, 1);
      unsigned n = 0;
      const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buffer, &n);
      const hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buffer, &n);
      if (!hb_buffer_allocation_successful(buffer) || !info || !pos) n = 0;
      for (unsigned i = 0; i < n; ++i) {
        std::uint32_t cluster = info[i].cluster < count ? offsets[info[i].cluster] : std::uint32_t(text.size());
        out.push_back({info[i].codepoint, cluster, pos[i].x_advance, pos[i].x_offset, pos[i].y_offset});
      }
      start = end;
    }
  }

  const std::vector<UnitGlyph>& Units(FaceStyle style, std::string_view text) {
    FaceSlot& face = Face(style);
    if (text.size() > kMaxCachedText) {
      scratch.clear();
      ShapeInto(face, text, scratch);
      return scratch;
    }
    std::string key;
    key.reserve(text.size() + 1);
    key += char('0' + int(&face - slots.data()));  // the face actually used
    key.append(text);
    if (auto it = shapes.find(key); it != shapes.end()) return it->second;
    std::vector<UnitGlyph> glyphs;
    ShapeInto(face, text, glyphs);
    std::size_t bytes = key.size() + glyphs.size() * sizeof(UnitGlyph) + 64;
    if (shapeBytes + bytes > kCacheBytes) {
      shapes.clear();
      shapeBytes = 0;
    }
    shapeBytes += bytes;
    return shapes.emplace(std::move(key), std::move(glyphs)).first->second;
  }
};

FontSet::FontSet(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
FontSet::~FontSet() = default;

std::shared_ptr<FontSet> FontSet::Discover(const DiscoverOptions& options, std::string* error) {
  auto fail = [&](std::string why) {
    if (error) *error = std::move(why);
    return std::shared_ptr<FontSet>();
  };
  FcConfig* config = nullptr;
  if (options.configFile.empty()) {
    config = FcInitLoadConfigAndFonts();
  } else {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(options.configFile, ec))
      return fail("the font configuration " + log::Quote(options.configFile) + " does not exist");
    config = FcConfigCreate();
    if (config && !FcConfigParseAndLoad(config, reinterpret_cast<const FcChar8*>(options.configFile.c_str()), FcTrue)) {
      FcConfigDestroy(config);
      return fail("cannot read the font configuration " + log::Quote(options.configFile));
    }
    if (config) FcConfigBuildFonts(config);
  }
  if (!config) return fail("fontconfig did not start");

  auto impl = std::make_unique<Impl>();
  for (int s = 0; s < kFaceStyleCount; ++s) MatchFace(config, options.family, FaceStyle(s), impl->slots[s]);
  FcConfigDestroy(config);

  FaceSlot& regular = impl->slots[0];
  if (regular.path.empty()) return fail("fontconfig knows no font for " + log::Quote(options.family));
  regular.tried = true;
  std::string why;
  if (!regular.Load(why)) return fail("the regular face: " + why);
  for (int s = 1; s < kFaceStyleCount; ++s) {
    FaceSlot& slot = impl->slots[s];
    if (slot.path.empty() || (slot.path == regular.path && slot.index == regular.index)) {
      slot.path = regular.path;
      slot.index = regular.index;
      slot.sameAsRegular = true;
    }
  }
  return std::shared_ptr<FontSet>(new FontSet(std::move(impl)));
}

const std::string& FontSet::FacePath(FaceStyle style) const { return impl_->slots[std::size_t(style)].path; }

LineMetrics FontSet::Metrics(FaceStyle style, float size) {
  const FaceSlot& f = impl_->Face(style);
  float scale = ClampSize(size) / float(f.upem);
  LineMetrics m;
  m.ascender = f.ascender * scale;
  m.descender = f.descender * scale;
  m.lineHeight = (f.ascender + f.descender + f.lineGap) * scale;
  // The font gives the stroke's top edge above the baseline (negative: below).
  m.underlinePosition = (-f.underlineOffset + f.underlineSize / 2) * scale;
  m.underlineThickness = f.underlineSize * scale;
  return m;
}

ShapedText FontSet::Shape(std::string_view utf8, FaceStyle style, float size) {
  const std::vector<UnitGlyph>& units = impl_->Units(style, utf8);
  const FaceSlot& f = impl_->Face(style);
  float scale = ClampSize(size) / float(f.upem);
  ShapedText out;
  out.glyphs.reserve(units.size());
  std::int64_t total = 0;
  for (const UnitGlyph& u : units) {
    out.glyphs.push_back({u.glyph, u.cluster, float(u.advance) * scale,
                          {float(u.offsetX) * scale, -float(u.offsetY) * scale}});
    total += u.advance;
  }
  out.width = float(total) * scale;
  return out;
}

std::size_t FontSet::CachedShapes() const { return impl_->shapes.size(); }

namespace {

// A hollow box for a face whose missing glyph draws nothing, about the size of a capital.
GlyphBitmap BoxBitmap(int px, float advance) {
  GlyphBitmap b;
  b.width = std::max(3, int(std::lround(px * 0.55f)));
  b.height = std::max(3, int(std::lround(px * 0.7f)));
  b.left = std::max(0, int(std::lround(px * 0.05f)));
  b.top = b.height;
  b.advance = std::max(advance, float(b.left + b.width + 1));
  int stroke = std::max(1, px / 16);
  b.coverage.assign(std::size_t(b.width) * std::size_t(b.height), 0);
  for (int y = 0; y < b.height; ++y)
    for (int x = 0; x < b.width; ++x)
      if (x < stroke || y < stroke || x >= b.width - stroke || y >= b.height - stroke)
        b.coverage[std::size_t(y) * std::size_t(b.width) + std::size_t(x)] = 255;
  return b;
}

}  // namespace

GlyphBitmap FontSet::Rasterize(GlyphKey key) {
  FaceSlot& f = impl_->Face(key.style);
  int px = PixelSize(float(key.pixelSize));
  std::uint32_t glyph = key.glyph < f.glyphCount ? key.glyph : 0;
  float advance = float(hb_font_get_glyph_h_advance(f.font, glyph)) * float(px) / float(f.upem);

  GlyphBitmap b;
  b.advance = advance;
  FT_Face ft = impl_->FreeTypeFace(f);
  bool drawn = false;
  if (ft && FT_Set_Pixel_Sizes(ft, 0, FT_UInt(px)) == 0 &&
      FT_Load_Glyph(ft, glyph, FT_LOAD_TARGET_LIGHT | FT_LOAD_NO_BITMAP) == 0 &&
      FT_Render_Glyph(ft->glyph, FT_RENDER_MODE_NORMAL) == 0 &&
      ft->glyph->bitmap.pixel_mode == FT_PIXEL_MODE_GRAY) {
    const FT_Bitmap& bm = ft->glyph->bitmap;
    b.width = int(bm.width);
    b.height = int(bm.rows);
    b.left = ft->glyph->bitmap_left;
    b.top = ft->glyph->bitmap_top;
    b.coverage.resize(std::size_t(b.width) * std::size_t(b.height));
    for (int y = 0; y < b.height; ++y) {
      const unsigned char* row = bm.pitch >= 0 ? bm.buffer + std::ptrdiff_t(y) * bm.pitch
                                               : bm.buffer + std::ptrdiff_t(b.height - 1 - y) * -bm.pitch;
      std::copy(row, row + b.width, b.coverage.begin() + std::ptrdiff_t(y) * b.width);
    }
    drawn = true;
  }
  bool blank = std::all_of(b.coverage.begin(), b.coverage.end(), [](std::uint8_t c) { return c == 0; });
  // A glyph that failed to draw, or a missing glyph drawn blank, shows as a box.
  if (!drawn || (glyph == 0 && blank)) return BoxBitmap(px, advance);
  if (blank) b.width = b.height = 0, b.coverage.clear();  // a space: nothing to pack
  return b;
}

}  // namespace vitrine::font
