#pragma once
// Where a font set's files come from: the face for each style of its family, and the fonts a
// character that face lacks is looked for in. fontconfig answers on the desktop
// (font_source_fontconfig.cpp); a list of files answers where there is none (files.cpp: the
// fonts the browser build bundles). Only the font module's own files include this.
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/font/font.h"

namespace vitrine::font::detail {

struct FaceFile {
  std::string path;
  int index = 0;  // the face within a collection (.ttc)
};

struct FallbackFile {
  FaceFile file;
  // Whether the font has the character, where the source knows without opening the file;
  // empty: the font set opens it to see.
  std::function<bool(char32_t)> covers;
  // Not there yet: passed over until FontSet::FallbackArrived names it.
  bool later = false;
};

class FontSource {
 public:
  virtual ~FontSource() = default;
  // The family's file for `style`; nullopt when there is none.
  virtual std::optional<FaceFile> Match(FaceStyle style) = 0;
  // Why there is no regular face, for the caller's error ("fontconfig knows no font for ...").
  virtual std::string NoFaceReason() const = 0;
  // The fonts to fall back on for `style`, most alike first. Asked once per style, on the
  // first character its face lacks; what `covers` refers to lives as long as the source.
  virtual std::vector<FallbackFile> Fallbacks(FaceStyle style) = 0;
  // Whether `path` is a fallback that comes later (FallbackFile::later).
  virtual bool Later(std::string_view) const { return false; }
};

// The font set over `source` (FontSet::Discover and FontSet::FromFiles end here): maps the
// regular face at once (never null); the reason, when it is missing or unusable.
Result<std::shared_ptr<FontSet>> MakeFontSet(std::unique_ptr<FontSource> source);

}  // namespace vitrine::font::detail
