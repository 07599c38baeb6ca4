// The PNG encoder: whatever the size (one strip or several deflated apart), the file's chunks
// carry correct checksums, its one zlib stream inflates with a correct Adler-32, and a
// decoder gets back every byte of the picture.
#include <gtest/gtest.h>

#include <zlib.h>

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "platform/render/offscreen.h"
#include "platform/render/png_encode.h"
#include "support/testing.h"

namespace vitrine::render {
namespace {

std::uint32_t Big32(const std::string& s, std::size_t at) {
  return std::uint32_t(std::uint8_t(s[at])) << 24 | std::uint32_t(std::uint8_t(s[at + 1])) << 16 |
         std::uint32_t(std::uint8_t(s[at + 2])) << 8 | std::uint32_t(std::uint8_t(s[at + 3]));
}

// Smooth gradients (Sub and Up both win somewhere), noise and flat runs.
std::vector<std::uint8_t> Picture(int w, int h) {
  std::vector<std::uint8_t> rgba(std::size_t(w) * std::size_t(h) * 4);
  std::uint32_t seed = 12345;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      std::uint8_t* p = &rgba[(std::size_t(y) * std::size_t(w) + std::size_t(x)) * 4];
      seed = seed * 1103515245u + 12345u;
      const bool noisy = (y / 16) % 3 == 1;
      p[0] = std::uint8_t(noisy ? seed >> 24 : x * 3);
      p[1] = std::uint8_t(noisy ? seed >> 16 : y * 2);
      p[2] = std::uint8_t(x < w / 2 ? 40 : 200);
      p[3] = std::uint8_t(y % 5 == 0 ? 255 : 128 + x % 7);
    }
  return rgba;
}

TEST(PngEncode, EverySizeDecodesToThePictureWithValidChecksums) {
  vitrine::testing::TempDir dir;
  const std::pair<int, int> sizes[] = {{1, 1}, {3, 5}, {7, 200}, {540, 130}, {97, 64}, {64, 1000}};
  for (auto [w, h] : sizes) {
    const std::vector<std::uint8_t> rgba = Picture(w, h);
    std::string png;
    ASSERT_TRUE(EncodePngFast(w, h, rgba.data(), &png)) << w << " x " << h;
    ASSERT_EQ(png.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
    // Walk the chunks: each one's CRC over its type and data; the IDAT data together.
    std::string zlibStream, types;
    for (std::size_t at = 8; at + 12 <= png.size();) {
      const std::uint32_t length = Big32(png, at);
      ASSERT_LE(at + 12 + length, png.size());
      const std::uint32_t crc =
          std::uint32_t(crc32(0, reinterpret_cast<const Bytef*>(png.data() + at + 4), uInt(length + 4)));
      EXPECT_EQ(Big32(png, at + 8 + length), crc) << w << " x " << h << ": chunk " << png.substr(at + 4, 4);
      types += png.substr(at + 4, 4) + " ";
      if (png.compare(at + 4, 4, "IDAT") == 0) zlibStream += png.substr(at + 8, length);
      at += 12 + length;
    }
    EXPECT_EQ(types, "IHDR IDAT IEND ");
    // zlib checks the Adler-32 at the end of the stream: a wrong one is a data error.
    std::vector<std::uint8_t> raw(std::size_t(h) * (std::size_t(w) * 4 + 1));
    uLongf rawLength = uLongf(raw.size());
    EXPECT_EQ(uncompress(raw.data(), &rawLength, reinterpret_cast<const Bytef*>(zlibStream.data()),
                         uLong(zlibStream.size())),
              Z_OK)
        << w << " x " << h;
    EXPECT_EQ(rawLength, raw.size());

    // And the app's own reader gets every byte back.
    const auto file = dir.Path() / "picture.png";
    std::ofstream(file, std::ios::binary) << png;
    Result<render::Picture> read = ReadPicture(file);
    ASSERT_TRUE(read) << read.Error();
    EXPECT_EQ(read->width, w);
    EXPECT_EQ(read->height, h);
    EXPECT_EQ(read->rgba, rgba) << w << " x " << h;
  }
}

TEST(PngEncode, NoPictureIsRefusedAndLeavesTheOutputAlone) {
  std::string out = "kept";
  const std::uint8_t pixel[4] = {1, 2, 3, 4};
  EXPECT_FALSE(EncodePngFast(0, 4, pixel, &out));
  EXPECT_FALSE(EncodePngFast(4, -1, pixel, &out));
  EXPECT_FALSE(EncodePngFast(1, 1, nullptr, &out));
  EXPECT_EQ(out, "kept");
}

}  // namespace
}  // namespace vitrine::render
