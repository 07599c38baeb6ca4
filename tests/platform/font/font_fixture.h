#pragma once
// The system's fonts, found once for all font tests (DejaVu Sans from fonts-dejavu-core).
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "platform/font/font.h"
#include "support/testing.h"

namespace vitrine::font::testing {

inline FontSet& Fonts() {
  static std::shared_ptr<FontSet> fonts = [] {
    auto found = FontSet::Discover();
    if (!found) {
      ADD_FAILURE() << "no system font (is fonts-dejavu-core installed?): " << found.Error();
      return std::shared_ptr<FontSet>();
    }
    return *found;
  }();
  if (!fonts) throw std::runtime_error("no fonts");
  return *fonts;
}

// A fontconfig configuration of our own: the given font folder (none: no fonts at all), with
// its cache beside it, so that a test sees exactly the fonts it put there.
inline std::string WriteFontConfig(const vitrine::testing::TempDir& dir, const std::string& fontDir = "") {
  std::string conf = "<?xml version=\"1.0\"?>\n<fontconfig>\n";
  if (!fontDir.empty()) conf += "  <dir>" + fontDir + "</dir>\n";
  conf += "  <cachedir>" + (dir / "cache").string() + "</cachedir>\n</fontconfig>\n";
  return dir.Write("fonts.conf", conf).string();
}

}  // namespace vitrine::font::testing
