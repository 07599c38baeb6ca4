#pragma once
// Small encoded pictures made in the test, for the loaders to read back.
#include <stb/stb_image_write.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace vitrine::testing {

// A w x h picture whose pixel (x, y) is (x * 16, y * 16, 200, 255).
inline std::vector<std::uint8_t> Gradient(int w, int h) {
  std::vector<std::uint8_t> rgba(std::size_t(w) * std::size_t(h) * 4);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      auto* p = &rgba[(std::size_t(y) * std::size_t(w) + std::size_t(x)) * 4];
      p[0] = std::uint8_t(x * 16), p[1] = std::uint8_t(y * 16), p[2] = 200, p[3] = 255;
    }
  return rgba;
}

inline void AppendBytes(void* context, void* data, int size) {
  static_cast<std::string*>(context)->append(static_cast<const char*>(data), std::size_t(size));
}

inline std::string EncodePng(int w, int h) {
  std::string out;
  auto rgba = Gradient(w, h);
  stbi_write_png_to_func(&AppendBytes, &out, w, h, 4, rgba.data(), w * 4);
  return out;
}

// A w x h PNG of black and white pixels in turn (opaque), as fine a pattern as there is.
inline std::string EncodeCheckerPng(int w, int h) {
  std::vector<std::uint8_t> rgba(std::size_t(w) * std::size_t(h) * 4, 255);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      if ((x + y) % 2) std::fill_n(&rgba[(std::size_t(y) * std::size_t(w) + std::size_t(x)) * 4], 3, std::uint8_t(0));
  std::string out;
  stbi_write_png_to_func(&AppendBytes, &out, w, h, 4, rgba.data(), w * 4);
  return out;
}

inline std::string EncodeJpeg(int w, int h) {
  std::string out;
  auto rgba = Gradient(w, h);
  stbi_write_jpg_to_func(&AppendBytes, &out, w, h, 4, rgba.data(), 95);
  return out;
}

}  // namespace vitrine::testing
