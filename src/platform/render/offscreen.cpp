#include "platform/render/offscreen.h"

#include <png.h>
#include <stb_image.h>

#include <cstdio>
#include <exception>
#include <system_error>

#include "platform/log/log.h"

namespace vitrine::render {

namespace fs = std::filesystem;

std::unique_ptr<OffscreenRenderer> OffscreenRenderer::Create(std::string& error) {
  auto context = OffscreenContext::Create(error);
  if (!context) return nullptr;
  std::unique_ptr<OffscreenRenderer> out(new OffscreenRenderer());
  try {
    out->renderer_ = std::make_unique<Renderer>(context->Flavor());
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

namespace {

// Encodes with libpng, tuned for speed: a screenshot is written once per run and its time is
// part of the run (stb's encoder tries every row filter at its strongest level and took about
// 50 ms for 540x960; this takes about 10). Only plain locals here: libpng reports errors by
// longjmp. False on any failure; the file may then be partly written.
bool EncodePng(const char* path, const Picture& picture) {
  FILE* file = std::fopen(path, "wb");
  if (!file) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!png || !info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    std::fclose(file);
    return false;
  }
  png_init_io(png, file);
  png_set_IHDR(png, info, png_uint_32(picture.width), png_uint_32(picture.height), 8, PNG_COLOR_TYPE_RGB_ALPHA,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_set_compression_level(png, 1);
  png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_SUB | PNG_FILTER_UP);
  png_write_info(png, info);
  std::size_t stride = std::size_t(picture.width) * 4;
  for (int y = 0; y < picture.height; ++y) png_write_row(png, picture.rgba.data() + std::size_t(y) * stride);
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return std::fclose(file) == 0;
}

}  // namespace

bool WritePng(const fs::path& path, const Picture& picture, std::string& error) {
  if (picture.width <= 0 || picture.height <= 0 ||
      picture.rgba.size() != std::size_t(picture.width) * std::size_t(picture.height) * 4) {
    error = "screenshot " + log::Quote(path.string()) + ": there is no picture to write";
    return false;
  }
  fs::path temporary = path;
  temporary += ".part";
  if (!EncodePng(temporary.c_str(), picture)) {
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
