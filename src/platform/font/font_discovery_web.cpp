// The browser build has no fontconfig: asking it to discover fonts says so, and its fonts are
// the files the site bundles (FontSet::FromFiles, OpenFonts).
#include "platform/font/layout.h"
#include "platform/log/log.h"

namespace vitrine::font {

Result<std::shared_ptr<FontSet>> FontSet::Discover(const DiscoverOptions&) {
  return Fail("the browser build has no fontconfig (its fonts are the bundled files)");
}

std::shared_ptr<FontSet> DiscoverFonts(const DiscoverOptions& options) {
  Result<std::shared_ptr<FontSet>> fonts = FontSet::Discover(options);
  log::Warning("font: " + fonts.Error() + "; text is measured by an estimate and cannot be drawn");
  return nullptr;
}

}  // namespace vitrine::font
