// The desktop's font source: the family's faces and the fallback fonts as the system's
// fontconfig configuration finds them (FontSet::Discover, DiscoverFonts).
#include <fontconfig/fontconfig.h>

#include <array>
#include <filesystem>

#include "platform/font/detail/font_source.h"
#include "platform/font/layout.h"
#include "platform/log/log.h"

namespace vitrine::font {

namespace {

// The query for scalable faces of the family in this style, substituted as fontconfig would;
// the caller destroys it. `normalWidth` also asks for the normal width (the face itself; the
// fallback list leaves width free).
FcPattern* StylePattern(FcConfig* config, const std::string& family, FaceStyle style, bool normalWidth) {
  bool bold = style == FaceStyle::Bold || style == FaceStyle::BoldItalic;
  bool italic = style == FaceStyle::Italic || style == FaceStyle::BoldItalic;
  FcPattern* pattern = FcPatternCreate();
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
  FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
  FcPatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_OBLIQUE : FC_SLANT_ROMAN);
  if (normalWidth) FcPatternAddInteger(pattern, FC_WIDTH, FC_WIDTH_NORMAL);
  FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
  FcConfigSubstitute(config, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  return pattern;
}

class FontconfigSource : public detail::FontSource {
 public:
  FontconfigSource(FcConfig* config, std::string family) : config_(config), family_(std::move(family)) {}
  ~FontconfigSource() override {
    for (FcFontSet* set : sorted_)
      if (set) FcFontSetDestroy(set);
    FcConfigDestroy(config_);
  }

  // One fontconfig query: the best file for the family in this style.
  std::optional<detail::FaceFile> Match(FaceStyle style) override {
    FcPattern* pattern = StylePattern(config_, family_, style, true);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(config_, pattern, &result);
    FcPatternDestroy(pattern);
    if (!match) return std::nullopt;
    FcChar8* file = nullptr;
    std::optional<detail::FaceFile> out;
    if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch && file && *file) {
      out = detail::FaceFile{reinterpret_cast<const char*>(file), 0};
      int index = 0;
      if (FcPatternGetInteger(match, FC_INDEX, 0, &index) == FcResultMatch) out->index = index;
    }
    FcPatternDestroy(match);
    return out;
  }

  std::string NoFaceReason() const override { return "fontconfig knows no font for " + log::Quote(family_); }

  // The system's scalable fonts in fontconfig's order of likeness; each one's character set
  // answers `covers` without opening its file.
  std::vector<detail::FallbackFile> Fallbacks(FaceStyle style) override {
    std::vector<detail::FallbackFile> out;
    std::size_t s = std::size_t(style);
    if (sorted_[s]) return out;  // asked once per style
    FcPattern* pattern = StylePattern(config_, family_, style, false);
    FcResult result = FcResultNoMatch;
    sorted_[s] = FcFontSort(config_, pattern, FcFalse, nullptr, &result);
    FcPatternDestroy(pattern);
    if (!sorted_[s]) return out;
    for (int i = 0; i < sorted_[s]->nfont; ++i) {
      FcPattern* font = sorted_[s]->fonts[i];
      FcChar8* file = nullptr;
      FcCharSet* charset = nullptr;
      FcBool scalable = FcFalse;
      if (FcPatternGetString(font, FC_FILE, 0, &file) != FcResultMatch || !file || !*file) continue;
      if (FcPatternGetCharSet(font, FC_CHARSET, 0, &charset) != FcResultMatch || !charset) continue;
      if (FcPatternGetBool(font, FC_SCALABLE, 0, &scalable) == FcResultMatch && !scalable) continue;
      detail::FallbackFile f;
      f.file.path = reinterpret_cast<const char*>(file);
      FcPatternGetInteger(font, FC_INDEX, 0, &f.file.index);
      // The set is owned by sorted_, which lives as long as this source.
      f.covers = [charset](char32_t c) { return FcCharSetHasChar(charset, FcChar32(c)) != FcFalse; };
      out.push_back(std::move(f));
    }
    return out;
  }

 private:
  FcConfig* config_;
  std::string family_;
  std::array<FcFontSet*, kFaceStyleCount> sorted_{};
};

}  // namespace

Result<std::shared_ptr<FontSet>> FontSet::Discover(const DiscoverOptions& options) {
  FcConfig* config = nullptr;
  if (options.configFile.empty()) {
    config = FcInitLoadConfigAndFonts();
  } else {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(options.configFile, ec))
      return Fail("the font configuration " + log::Quote(options.configFile) + " does not exist");
    config = FcConfigCreate();
    if (config && !FcConfigParseAndLoad(config, reinterpret_cast<const FcChar8*>(options.configFile.c_str()), FcTrue)) {
      FcConfigDestroy(config);
      return Fail("cannot read the font configuration " + log::Quote(options.configFile));
    }
    if (config) FcConfigBuildFonts(config);
  }
  if (!config) return Fail("fontconfig did not start");
  return detail::MakeFontSet(std::make_unique<FontconfigSource>(config, options.family));
}

std::shared_ptr<FontSet> DiscoverFonts(const DiscoverOptions& options) {
  Result<std::shared_ptr<FontSet>> fonts = FontSet::Discover(options);
  if (!fonts) {
    log::Warning("font: " + fonts.Error() + "; text is measured by an estimate and cannot be drawn");
    return nullptr;
  }
  return *std::move(fonts);
}

}  // namespace vitrine::font
