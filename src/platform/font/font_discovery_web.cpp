// The browser build has no fontconfig: asking it to discover fonts says so, and its fonts are
// the files the site bundles (FontSet::FromFiles, OpenFonts).
#include "platform/font/layout.h"
#include "platform/log/log.h"

namespace vitrine::font {

std::shared_ptr<FontSet> FontSet::Discover(const DiscoverOptions&, std::string* error) {
  if (error) *error = "the browser build has no fontconfig (its fonts are the bundled files)";
  return nullptr;
}

std::shared_ptr<FontSet> DiscoverFonts(const DiscoverOptions& options) {
  std::string error;
  std::shared_ptr<FontSet> fonts = FontSet::Discover(options, &error);
  log::Warning("font: " + error + "; text is measured by an estimate and cannot be drawn");
  return fonts;
}

}  // namespace vitrine::font
