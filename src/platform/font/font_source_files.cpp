// A font source from named files, for a platform without fontconfig (FontSet::FromFiles,
// OpenFonts): the faces as given, the fallbacks in the order given.
#include <algorithm>

#include "platform/font/detail/font_source.h"
#include "platform/font/layout.h"
#include "platform/log/log.h"

namespace vitrine::font {

namespace {

class FileSource : public detail::FontSource {
 public:
  explicit FileSource(FontFiles files) : files_(std::move(files)) {}

  std::optional<detail::FaceFile> Match(FaceStyle style) override {
    const std::string& path = files_.faces[std::size_t(style)];
    if (path.empty()) return std::nullopt;
    return detail::FaceFile{path, 0};
  }

  std::string NoFaceReason() const override { return "no regular face was given"; }

  // The same list for every style; a file's coverage is seen once it is mapped.
  std::vector<detail::FallbackFile> Fallbacks(FaceStyle) override {
    std::vector<detail::FallbackFile> out;
    for (const std::string& path : files_.fallbacks) out.push_back({{path, 0}, {}, Later(path)});
    return out;
  }

  bool Later(std::string_view path) const override {
    return std::find(files_.later.begin(), files_.later.end(), path) != files_.later.end();
  }

 private:
  FontFiles files_;
};

}  // namespace

Result<std::shared_ptr<FontSet>> FontSet::FromFiles(const FontFiles& files) {
  return detail::MakeFontSet(std::make_unique<FileSource>(files));
}

std::shared_ptr<FontSet> OpenFonts(const FontFiles& files) {
  Result<std::shared_ptr<FontSet>> fonts = FontSet::FromFiles(files);
  if (!fonts) {
    log::Warning("font: " + fonts.Error() + "; text is measured by an estimate and cannot be drawn");
    return nullptr;
  }
  return *std::move(fonts);
}

}  // namespace vitrine::font
