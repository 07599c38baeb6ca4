/*
 * Halves a picture level by level with two buffers that trade places. Next averages the current
 * level into spare_, swaps it with level_ and points pixels_ at the result, so the caller's
 * picture is read for the first step only. Upload a level before asking for more, since its buffer
 * is used again.
 */
#include "platform/render/mip_chain.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace vitrine::render {

namespace {

// sRGB byte to linear light in 16 bits, and back from 16 bits through a table of every value.
struct SrgbTables {
  std::array<std::uint16_t, 256> toLinear;
  std::vector<std::uint8_t> toSrgb;  // 65536 entries
  SrgbTables() : toSrgb(65536) {
    for (int i = 0; i < 256; ++i) {
      double c = i / 255.0;
      double l = c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
      toLinear[std::size_t(i)] = std::uint16_t(std::lround(l * 65535));
    }
    for (int i = 0; i < 65536; ++i) {
      double l = i / 65535.0;
      double c = l <= 0.0031308 ? l * 12.92 : 1.055 * std::pow(l, 1 / 2.4) - 0.055;
      // Sixteen bits keep dark steps apart: byte 1 becomes 20 in toLinear, and entry 20 here gives
      // 1 back.
      toSrgb[std::size_t(i)] = std::uint8_t(std::clamp(std::lround(c * 255), 0L, 255L));
    }
  }
};

const SrgbTables& Tables() {
  static const SrgbTables tables;
  return tables;
}

}  // namespace

MipChain::MipChain(int width, int height, const std::uint8_t* rgba, bool srgb)
    : width_(std::max(width, 1)), height_(std::max(height, 1)), pixels_(rgba), srgb_(srgb) {}

int MipChain::Levels(int width, int height) {
  int levels = 1;
  // The longer side decides, as the shorter one waits at 1: 540 x 960 runs 960, 480, 240, 120, 60,
  // 30, 15, 7, 3, 1, ten levels.
  for (int size = std::max(width, height); size > 1; size /= 2) ++levels;
  return levels;
}

bool MipChain::Next() {
  if (width_ == 1 && height_ == 1) return false;
  const int w = std::max(width_ / 2, 1), h = std::max(height_ / 2, 1);
  spare_.resize(std::size_t(w) * std::size_t(h) * 4);
  const std::size_t stride = std::size_t(width_) * 4;
  const SrgbTables* tables = srgb_ ? &Tables() : nullptr;
  for (int y = 0; y < h; ++y) {
    // At height 1 both rows are row 0, so each texel counts twice and dividing by four still gives
    // the mean.
    const std::uint8_t* row0 = pixels_ + std::size_t(std::min(2 * y, height_ - 1)) * stride;
    const std::uint8_t* row1 = pixels_ + std::size_t(std::min(2 * y + 1, height_ - 1)) * stride;
    std::uint8_t* out = spare_.data() + std::size_t(y) * std::size_t(w) * 4;
    for (int x = 0; x < w; ++x) {
      const std::size_t a = std::size_t(std::min(2 * x, width_ - 1)) * 4;
      const std::size_t b = std::size_t(std::min(2 * x + 1, width_ - 1)) * 4;
      for (std::size_t c = 0; c < 4; ++c) {
        if (tables && c < 3) {
          const auto& lin = tables->toLinear;
          // Two black and two white texels sum to 131070, giving entry 32768 and byte 188, where
          // averaging the bytes would give 128. Four whites give 65535, the table's last entry.
          unsigned sum = unsigned(lin[row0[a + c]]) + lin[row0[b + c]] + lin[row1[a + c]] + lin[row1[b + c]];
          out[std::size_t(x) * 4 + c] = tables->toSrgb[(sum + 2) / 4];
        } else {
          unsigned sum = unsigned(row0[a + c]) + row0[b + c] + row1[a + c] + row1[b + c];
          out[std::size_t(x) * 4 + c] = std::uint8_t((sum + 2) / 4);
        }
      }
    }
  }
  std::swap(level_, spare_);
  pixels_ = level_.data();
  width_ = w;
  height_ = h;
  return true;
}

}  // namespace vitrine::render
