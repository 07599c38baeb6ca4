// The font set: faces from a font source (detail/font_source.h: fontconfig, or a list of
// files), shaped with HarfBuzz, drawn with FreeType.
//
// Sections, in file order:
//   1. style names and pixel sizes
//   2. faces: one loaded face per style (FaceSlot), whether a face has a character
//   3. FontSet::Impl: the faces, fallback candidates in the source's order and the fallback
//      faces mapped from them, the shaping cache and the shaping of one run
//   4. making a set over a source (MakeFontSet) and the public calls: metrics, shaping,
//      fallback paths
//   5. rasterizing a glyph into a bitmap (a box for a glyph no face has)
#include <ft2build.h>
#include FT_FREETYPE_H
#include <hb-ot.h>
#include <hb.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <unordered_map>
#include <unordered_set>

#include "platform/text/utf8.h"
#include "platform/font/detail/font_source.h"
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
// Bytes of text on either side of a part of it that are given to HarfBuzz as its context.
constexpr std::size_t kShapeContext = 64;

// A glyph as shaped at its face's design resolution (font units).
struct UnitGlyph {
  std::uint32_t glyph;
  std::uint32_t cluster;  // byte offset
  std::int32_t advance, offsetX, offsetY;  // offsetY up, as HarfBuzz gives it
  std::uint16_t face;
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
  // Per character below U+0800: 0 not looked up yet, 1 the face has it, 2 it lacks it.
  std::array<std::uint8_t, 0x800> covered{};
  // Font units, y up as in the font.
  float ascender = 0, descender = 0, lineGap = 0, underlineOffset = 0, underlineSize = 0;

  bool Loaded() const { return font != nullptr; }

  // Maps the file and reads its metrics; why not when it is no usable font.
  Result<void> Load() {
    blob = hb_blob_create_from_file_or_fail(path.c_str());
    if (!blob) return Fail("cannot read " + log::Quote(path));
    if (index < 0 || unsigned(index) >= hb_face_count(blob)) {
      Release();
      return Fail(log::Quote(path) + " is not a font file");
    }
    face = hb_face_create(blob, unsigned(index));
    glyphCount = hb_face_get_glyph_count(face);
    upem = hb_face_get_upem(face);
    if (glyphCount == 0 || upem == 0) {
      Release();
      return Fail(log::Quote(path) + " holds no glyphs");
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
    return {};
  }

  void Release() {
    if (ft) FT_Done_Face(ft);
    if (font) hb_font_destroy(font);
    if (face) hb_face_destroy(face);
    if (blob) hb_blob_destroy(blob);
    ft = nullptr, font = nullptr, face = nullptr, blob = nullptr;
  }
};

// Characters that belong to the one before them: marks, joiners and variation selectors.
bool Attaches(char32_t c) {
  if (c == 0x200C || c == 0x200D || (c >= 0xFE00 && c <= 0xFE0F) || (c >= 0xE0100 && c <= 0xE01EF)) return true;
  switch (hb_unicode_general_category(hb_unicode_funcs_get_default(), c)) {
    case HB_UNICODE_GENERAL_CATEGORY_NON_SPACING_MARK:
    case HB_UNICODE_GENERAL_CATEGORY_SPACING_MARK:
    case HB_UNICODE_GENERAL_CATEGORY_ENCLOSING_MARK: return true;
    default: return false;
  }
}

bool HasGlyph(FaceSlot& slot, char32_t c) {
  if (!slot.font) return false;
  // The characters most text is made of are looked up once.
  std::uint8_t* known = c < slot.covered.size() ? &slot.covered[c] : nullptr;
  if (known && *known) return *known == 1;
  hb_codepoint_t g = 0;
  bool has = hb_font_get_nominal_glyph(slot.font, c, &g) && g != 0;
  if (known) *known = has ? 1 : 2;
  return has;
}

// A font the source offers as a fallback: its file and what it covers.
struct Candidate {
  std::string path;
  int index = 0;
  std::function<bool(char32_t)> covers;  // empty: only the mapped face can tell
  int face = -1;                 // its fallback face once mapped (from 1); 0: it failed to load
  bool later = false;            // not there yet (FontSet::FallbackArrived)
};

}  // namespace

struct FontSet::Impl {
  std::array<FaceSlot, kFaceStyleCount> slots;
  std::vector<std::unique_ptr<FaceSlot>> fallbacks;  // face n is fallbacks[n - 1]
  std::unique_ptr<detail::FontSource> source;
  // Per style, the source's fallback fonts in its order, read on the first character the
  // style's face lacks.
  std::array<std::vector<Candidate>, kFaceStyleCount> candidates;
  std::array<bool, kFaceStyleCount> sortTried{};
  bool warnedFull = false;
  std::uint64_t revision = 0;
  std::function<void()> changed;
  std::unordered_set<std::string> arrived;  // later files that are there now
  FT_Library ft = nullptr;
  bool ftTried = false;
  hb_buffer_t* buffer = hb_buffer_create();
  std::unordered_map<std::string, std::vector<UnitGlyph>> shapes;
  std::size_t shapeBytes = 0;
  std::vector<UnitGlyph> scratch;
  std::vector<char32_t> codePoints;
  std::vector<std::uint32_t> offsets;
  std::vector<std::uint16_t> faces;
  std::vector<hb_script_t> scripts;

  ~Impl() {
    for (FaceSlot& s : slots) s.Release();
    for (auto& f : fallbacks) f->Release();
    candidates = {};  // before the source whose data their coverage tests read
    source.reset();
    if (ft) FT_Done_FreeType(ft);
    hb_buffer_destroy(buffer);
  }

  FaceSlot& Face(FaceStyle style) {
    FaceSlot& slot = slots[std::size_t(style)];
    if (!slot.tried) {
      slot.tried = true;
      if (Result<void> loaded = slot.sameAsRegular ? Result<void>() : slot.Load(); !loaded) {
        log::Warning("font: the " + std::string(StyleName(style)) + " face: " + loaded.Error() +
                     "; the regular face stands in for it");
        slot.path = slots[0].path;
        slot.sameAsRegular = true;
      }
    }
    return slot.Loaded() ? slot : slots[0];
  }

  FaceSlot& FaceOf(FaceStyle style, std::uint16_t face) {
    if (face == 0 || face > fallbacks.size()) return Face(style);
    return *fallbacks[face - 1];
  }

  const std::vector<Candidate>& Candidates(FaceStyle style) {
    std::size_t s = std::size_t(style);
    if (sortTried[s] || !source) return candidates[s];
    sortTried[s] = true;
    const FaceSlot& own = Face(style);
    for (detail::FallbackFile& f : source->Fallbacks(style)) {
      if (f.file.path.empty()) continue;
      if (f.file.path == own.path && f.file.index == own.index) continue;  // the face itself lacks it
      Candidate c;
      c.path = std::move(f.file.path);
      c.index = f.file.index;
      c.covers = std::move(f.covers);
      c.later = f.later && !arrived.count(c.path);
      candidates[s].push_back(std::move(c));
    }
    return candidates[s];
  }

  // The fallback face for a character the style's face lacks; 0 when no font has it.
  std::uint16_t Fallback(FaceStyle style, char32_t c) {
    // A face already mapped is the quick answer while faces are mapped in the order they are
    // met. Once a later file arrived it may precede one mapped before it: the walk in order.
    if (arrived.empty())
      for (std::size_t i = 0; i < fallbacks.size(); ++i)
        if (HasGlyph(*fallbacks[i], c)) return std::uint16_t(i + 1);
    if (c < 0x20 || c > 0x10FFFF) return 0;
    std::size_t s = std::size_t(style);
    Candidates(style);
    for (Candidate& cand : candidates[s]) {
      if (cand.face == 0 || cand.later || (cand.covers && !cand.covers(c))) continue;
      if (cand.face < 0) {
        // The same file may already be mapped for another style.
        for (std::size_t i = 0; i < fallbacks.size() && cand.face < 0; ++i)
          if (fallbacks[i]->path == cand.path && fallbacks[i]->index == cand.index) cand.face = int(i + 1);
      }
      if (cand.face < 0) {
        if (fallbacks.size() >= kMaxFallbackFaces) {
          if (!warnedFull) {
            warnedFull = true;
            log::Warning("font: " + std::to_string(kMaxFallbackFaces) +
                         " fallback faces are in use; characters only other fonts have are drawn as boxes");
          }
          return 0;
        }
        auto slot = std::make_unique<FaceSlot>();
        slot->path = cand.path;
        slot->index = cand.index;
        slot->tried = true;
        if (Result<void> loaded = slot->Load(); !loaded) {
          log::Warning("font: the fallback face " + loaded.Error() + "; it is not used");
          cand.face = 0;
          continue;
        }
        fallbacks.push_back(std::move(slot));
        cand.face = int(fallbacks.size());
      }
      if (HasGlyph(*fallbacks[std::size_t(cand.face) - 1], c)) return std::uint16_t(cand.face);
    }
    return 0;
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

  // Picks the face of each code point in [first, last) and its script.
  void Itemize(FaceStyle style, FaceSlot& own, std::size_t first, std::size_t last) {
    const std::size_t count = codePoints.size();
    faces.assign(count, 0);
    scripts.assign(count, HB_SCRIPT_COMMON);
    hb_unicode_funcs_t* unicode = hb_unicode_funcs_get_default();
    for (std::size_t i = first; i < last; ++i) {
      char32_t c = codePoints[i];
      hb_script_t script = hb_unicode_script(unicode, c);
      bool common = script == HB_SCRIPT_COMMON || script == HB_SCRIPT_INHERITED || script == HB_SCRIPT_UNKNOWN;
      if (i > first && common) script = scripts[i - 1];
      scripts[i] = script;
      std::uint16_t face = 0;
      if (i > first && Attaches(c)) {
        face = faces[i - 1];
      } else if (i > first && faces[i - 1] != 0 && common && HasGlyph(FaceOf(style, faces[i - 1]), c)) {
        face = faces[i - 1];  // a space or a sign inside a stretch of fallback text stays in it
      } else if (c == ' ' || HasGlyph(own, c)) {
        face = 0;
      } else {
        face = Fallback(style, c);
      }
      faces[i] = face;
    }
    // Common characters before the first real script take that script.
    std::size_t j = first;
    while (j < last && (scripts[j] == HB_SCRIPT_COMMON || scripts[j] == HB_SCRIPT_INHERITED ||
                        scripts[j] == HB_SCRIPT_UNKNOWN))
      ++j;
    if (j < last)
      for (std::size_t i = first; i < j; ++i) scripts[i] = scripts[j];
  }

  // Shapes code points [start, end) in one face and direction into `out`, in visual order.
  void ShapeStretch(FaceSlot& face, std::uint16_t faceIndex, std::size_t start, std::size_t end, bool rtl,
                    std::size_t textSize, std::vector<UnitGlyph>& out) {
    static const hb_feature_t kKerning = {HB_TAG('k', 'e', 'r', 'n'), 1, HB_FEATURE_GLOBAL_START,
                                          HB_FEATURE_GLOBAL_END};
    const std::size_t count = codePoints.size();
    std::vector<std::size_t> cuts{start};
    while (cuts.back() < end) {
      std::size_t from = cuts.back();
      std::size_t to = std::min(end, from + kShapeChunk);
      if (to < end) {
        for (std::size_t j = to; j > from + kShapeChunk / 2; --j)
          if (codePoints[j - 1] == ' ') {
            to = j;
            break;
          }
      }
      cuts.push_back(to);
    }
    const std::size_t pieces = cuts.size() - 1;
    for (std::size_t p = 0; p < pieces; ++p) {
      // Right to left, the last piece of the text is drawn first.
      std::size_t k = rtl ? pieces - 1 - p : p;
      std::size_t from = cuts[k], to = cuts[k + 1];
      hb_buffer_clear_contents(buffer);
      // The whole text is the context; clusters are indices into it.
      //
      // Decoded code points rather than hb_buffer_add_utf8 with byte clusters: HarfBuzz 6.0
      // (Debian 12) puts one U+FFFD per byte of a sequence cut short ("a\xE2\x82(b" gives
      // a, FFFD, FFFD, (, b; "a\xF0\x9F\x98" at the end three FFFDs), where this module
      // promises one per maximal invalid subsequence (one FFFD in both). Stray bytes,
      // overlongs, surrogates and sequences past U+10FFFF it replaces byte by byte, as the
      // rule does. hb_buffer_set_replacement_codepoint chooses what is put in, not how many,
      // so keeping the promise takes our own decoding, which the face and script choice read
      // anyway.
      hb_buffer_add_utf32(buffer, reinterpret_cast<const std::uint32_t*>(codePoints.data()), int(count),
                          unsigned(from), int(to - from));
      hb_buffer_set_direction(buffer, rtl ? HB_DIRECTION_RTL : HB_DIRECTION_LTR);
      hb_buffer_guess_segment_properties(buffer);
      hb_shape(face.font, buffer, &kKerning, 1);
      unsigned n = 0;
      const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buffer, &n);
      const hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buffer, &n);
      if (!hb_buffer_allocation_successful(buffer) || !info || !pos) n = 0;
      for (unsigned i = 0; i < n; ++i) {
        std::uint32_t cluster = info[i].cluster < count ? offsets[info[i].cluster] : std::uint32_t(textSize);
        out.push_back({info[i].codepoint, cluster, pos[i].x_advance, pos[i].x_offset, pos[i].y_offset, faceIndex});
      }
    }
  }

  void ShapeInto(FaceStyle style, FaceSlot& own, std::string_view text, std::size_t beginByte,
                 std::size_t endByte, bool rtl, std::vector<UnitGlyph>& out) {
    codePoints.clear();
    offsets.clear();
    text::DecodeUtf8(text, codePoints, offsets);
    for (char32_t& c : codePoints)
      if (c == '\t') c = ' ';
    const std::size_t count = codePoints.size();
    auto index = [&](std::size_t byte) {
      return std::size_t(std::upper_bound(offsets.begin(), offsets.end(), std::uint32_t(std::min(byte, text.size()))) -
                         offsets.begin());
    };
    // The code points that start in the bytes [beginByte, endByte), a character cut at either
    // end counted whole.
    std::size_t first = beginByte == 0 ? 0 : index(beginByte) - 1;
    std::size_t last = endByte >= text.size() ? count : index(endByte - 1);
    if (first >= last) return;
    Itemize(style, own, first, last);
    // Stretches of one face and one script, in logical order.
    std::vector<std::pair<std::size_t, std::size_t>> stretches;
    for (std::size_t i = first; i < last;) {
      std::size_t j = i + 1;
      while (j < last && faces[j] == faces[i] && scripts[j] == scripts[i]) ++j;
      stretches.push_back({i, j});
      i = j;
    }
    const std::size_t n = stretches.size();
    for (std::size_t k = 0; k < n; ++k) {
      auto [from, to] = stretches[rtl ? n - 1 - k : k];
      std::uint16_t face = faces[from];
      ShapeStretch(FaceOf(style, face), face, from, to, rtl, text.size(), out);
    }
  }

  const std::vector<UnitGlyph>& Units(FaceStyle style, std::string_view text, std::size_t begin, std::size_t end,
                                      bool rtl) {
    FaceSlot& face = Face(style);
    const bool whole = begin == 0 && end >= text.size();
    if (text.size() > kMaxCachedText) {
      scratch.clear();
      ShapeInto(StyleFor(face), face, text, begin, end, rtl, scratch);
      return scratch;
    }
    std::string key;
    key.reserve(text.size() + 24);
    key += char('0' + int(&face - slots.data()));  // the face actually used
    if (rtl || !whole) key += (rtl ? 'r' : 'l') + std::to_string(begin) + ':' + std::to_string(end) + ':';
    key.append(text);
    if (auto it = shapes.find(key); it != shapes.end()) return it->second;
    std::vector<UnitGlyph> glyphs;
    ShapeInto(StyleFor(face), face, text, begin, end, rtl, glyphs);
    std::size_t bytes = key.size() + glyphs.size() * sizeof(UnitGlyph) + 64;
    if (shapeBytes + bytes > kCacheBytes) {
      shapes.clear();
      shapeBytes = 0;
    }
    shapeBytes += bytes;
    return shapes.emplace(std::move(key), std::move(glyphs)).first->second;
  }

  // The style whose slot `face` is (the regular one when it stands in for another).
  FaceStyle StyleFor(const FaceSlot& face) const { return FaceStyle(&face - slots.data()); }
};

FontSet::FontSet(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
FontSet::~FontSet() = default;

Result<std::shared_ptr<FontSet>> detail::MakeFontSet(std::unique_ptr<FontSource> source) {
  auto impl = std::make_unique<FontSet::Impl>();
  for (int s = 0; s < kFaceStyleCount; ++s) {
    if (std::optional<FaceFile> file = source->Match(FaceStyle(s))) {
      impl->slots[s].path = file->path;
      impl->slots[s].index = file->index;
    }
  }
  FaceSlot& regular = impl->slots[0];
  if (regular.path.empty()) return Fail(source->NoFaceReason());
  impl->source = std::move(source);  // kept for finding fallback faces
  regular.tried = true;
  if (Result<void> loaded = regular.Load(); !loaded) return Fail("the regular face: " + loaded.Error());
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
  return Shape(utf8, 0, utf8.size(), style, size, false);
}

ShapedText FontSet::Shape(std::string_view utf8, std::size_t begin, std::size_t end, FaceStyle style, float size,
                          bool rightToLeft) {
  end = std::min(end, utf8.size());
  begin = std::min(begin, end);
  // A part of a text is shaped with a little of the text around it as its context, never the
  // whole: a text cut into many parts (directions alternating) then costs what its length does.
  std::size_t from = 0;
  if (begin != 0 || end != utf8.size()) {
    auto continuation = [&](std::size_t i) { return text::IsUtf8Continuation(utf8[i]); };
    from = begin > kShapeContext ? begin - kShapeContext : 0;
    while (from > 0 && continuation(from)) --from;
    std::size_t to = std::min(utf8.size(), end + kShapeContext);
    while (to < utf8.size() && continuation(to)) ++to;
    utf8 = utf8.substr(from, to - from);
    begin -= from;
    end -= from;
  }
  const std::vector<UnitGlyph>& units = impl_->Units(style, utf8, begin, end, rightToLeft);
  const float clamped = ClampSize(size);
  // Each face has its own design resolution; the sum is kept exactly per face.
  std::uint16_t lastFace = 0xFFFF;
  float scale = 0;
  ShapedText out;
  out.glyphs.reserve(units.size());
  double total = 0;
  std::int64_t run = 0;  // advances in the current face's units
  int stretches = 0;
  for (const UnitGlyph& u : units) {
    if (u.face != lastFace) {
      ++stretches;
      total += double(run) * double(scale);
      run = 0;
      lastFace = u.face;
      scale = clamped / float(impl_->FaceOf(style, u.face).upem);
    }
    out.glyphs.push_back({u.glyph, u.cluster + std::uint32_t(from), float(u.advance) * scale,
                          {float(u.offsetX) * scale, -float(u.offsetY) * scale}, u.face});
    run += u.advance;
  }
  total += double(run) * double(scale);
  out.width = stretches <= 1 ? float(run) * scale : float(total);
  return out;
}

std::string FontSet::FallbackPath(std::uint16_t face) const {
  if (face == 0 || face > impl_->fallbacks.size()) return {};
  return impl_->fallbacks[face - 1]->path;
}

std::size_t FontSet::CachedShapes() const { return impl_->shapes.size(); }

bool FontSet::FallbackArrived(std::string_view path) {
  if (!impl_->source || !impl_->source->Later(path) || !impl_->arrived.insert(std::string(path)).second) return false;
  // Styles whose candidates are not read yet see it in `arrived` when they are.
  for (std::vector<Candidate>& list : impl_->candidates)
    for (Candidate& c : list)
      if (c.path == path) c.later = false;
  // Text that took a box, or a font further down the order, for a character this file has
  // is shaped again.
  impl_->shapes.clear();
  impl_->shapeBytes = 0;
  ++impl_->revision;
  if (impl_->changed) impl_->changed();
  return true;
}

std::uint64_t FontSet::Revision() const { return impl_->revision; }

void FontSet::SetChangeHook(std::function<void()> hook) { impl_->changed = std::move(hook); }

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
  FaceSlot& f = impl_->FaceOf(key.style, key.face);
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
