#include "platform/render/offscreen.h"

#include <stb_image.h>
#include <stb_image_write.h>

#include <cstdio>
#include <exception>
#include <system_error>

#include "platform/font/layout.h"
#include "platform/log/log.h"
#include "platform/render/font_text_painter.h"

namespace vitrine::render {

namespace fs = std::filesystem;

std::unique_ptr<OffscreenRenderer> OffscreenRenderer::Create(std::string& error) {
  auto context = OffscreenContext::Create(error);
  if (!context) return nullptr;
  std::unique_ptr<OffscreenRenderer> out(new OffscreenRenderer());
  try {
    out->renderer_ = std::make_unique<Renderer>(context->Flavor());
    // Text in the fonts the UI was measured with; bars where none was found (the font module
    // has warned of that already).
    out->renderer_->SetTextPainter(MakeTextPainter(font::InstalledFonts()));
  } catch (const std::exception& e) {
    error = e.what();
    return nullptr;
  }
  out->context_ = std::move(context);
  return out;
}

OffscreenRenderer::~OffscreenRenderer() {
  if (context_) context_->MakeCurrent();
  renderer_.reset();
}

Picture OffscreenRenderer::Capture(const Scene& scene, int width, int height) {
  context_->MakeCurrent();
  renderer_->Draw(scene, drawList_.Build(scene), width, height);
  Picture p;
  p.rgba = renderer_->ReadPixels();
  if (!p.rgba.empty()) {
    p.width = width;
    p.height = height;
  }
  return p;
}

bool WritePng(const fs::path& path, const Picture& picture, std::string& error) {
  if (picture.width <= 0 || picture.height <= 0 ||
      picture.rgba.size() != std::size_t(picture.width) * std::size_t(picture.height) * 4) {
    error = "screenshot " + log::Quote(path.string()) + ": there is no picture to write";
    return false;
  }
  fs::path temporary = path;
  temporary += ".part";
  if (!stbi_write_png(temporary.c_str(), picture.width, picture.height, 4, picture.rgba.data(), picture.width * 4)) {
    std::error_code ec;
    fs::remove(temporary, ec);
    error = "screenshot " + log::Quote(path.string()) + ": cannot be written (is the folder there and writable?)";
    return false;
  }
  std::error_code ec;
  fs::rename(temporary, path, ec);
  if (ec) {
    fs::remove(temporary, ec);
    error = "screenshot " + log::Quote(path.string()) + ": cannot be put in place";
    return false;
  }
  return true;
}

std::optional<Picture> ReadPicture(const fs::path& path, std::string& error) {
  int w = 0, h = 0, channels = 0;
  stbi_uc* data = stbi_load(path.c_str(), &w, &h, &channels, 4);
  if (!data) {
    error = "picture " + log::Quote(path.string()) + ": cannot be read as an image";
    return std::nullopt;
  }
  Picture p;
  p.width = w;
  p.height = h;
  p.rgba.assign(data, data + std::size_t(w) * std::size_t(h) * 4);
  stbi_image_free(data);
  return p;
}

}  // namespace vitrine::render
