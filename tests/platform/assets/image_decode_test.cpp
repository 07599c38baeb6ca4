// The PNG and JPEG decoders that feed the reduction a row at a time give the pictures a whole
// decode by the general image library, then the same reduction, gives.
#include <gtest/gtest.h>
#include <jpeglib.h>
#include <stb_image.h>
#include <stb/stb_image_write.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <random>

#include "platform/assets/detail/image_decode.h"
#include "image_writer.h"
#include "png_writer.h"
#include "support/testing.h"

namespace vitrine {
namespace {

namespace fs = std::filesystem;
using assets_detail::DecodedImage;
using assets_detail::DecodeImage;
using assets_detail::ReducePicture;
using assets_detail::ReduceTo;

const std::uint8_t* Bytes(const std::string& s) { return reinterpret_cast<const std::uint8_t*>(s.data()); }

// The general library's whole picture, then the reduction.
std::optional<DecodedImage> WholeThenReduced(const std::string& file, ReduceTo reduce) {
  int w = 0, h = 0, channels = 0;
  stbi_uc* pixels = stbi_load_from_memory(Bytes(file), int(file.size()), &w, &h, &channels, 4);
  if (!pixels) return std::nullopt;
  DecodedImage out = ReducePicture(pixels, w, h, reduce);
  stbi_image_free(pixels);
  return out;
}

// The largest difference of one byte between the two pictures; -1 when their sizes differ.
int WorstDifference(const DecodedImage& a, const DecodedImage& b) {
  if (a.width != b.width || a.height != b.height || a.rgba.size() != b.rgba.size()) return -1;
  int worst = 0;
  for (std::size_t i = 0; i < a.rgba.size(); ++i) worst = std::max(worst, std::abs(int(a.rgba[i]) - int(b.rgba[i])));
  return worst;
}

int Channels(int colourType) {
  switch (colourType) {
    case PNG_COLOR_TYPE_GRAY: return 1;
    case PNG_COLOR_TYPE_GRAY_ALPHA: return 2;
    case PNG_COLOR_TYPE_RGB: return 3;
    case PNG_COLOR_TYPE_RGB_ALPHA: return 4;
    default: return 1;  // palette index
  }
}

// Random samples for `layout`; about one pixel in six has every sample 1, the transparent colour
// when the picture has one.
std::vector<std::vector<std::uint8_t>> RandomRows(testing::PngLayout& layout, std::uint32_t seed) {
  std::mt19937 random(seed);
  const int channels = Channels(layout.colourType), depth = layout.bitDepth;
  const bool palette = layout.colourType == PNG_COLOR_TYPE_PALETTE;
  if (palette) {
    layout.palette.resize(std::size_t(1) << depth);
    for (png_color& c : layout.palette) c = {png_byte(random()), png_byte(random()), png_byte(random())};
  }
  std::vector<std::vector<std::uint8_t>> rows(std::size_t(layout.height));
  for (auto& row : rows) {
    row.assign((std::size_t(layout.width) * std::size_t(channels) * std::size_t(depth) + 7) / 8, 0);
    std::size_t bit = 0;
    for (int x = 0; x < layout.width; ++x) {
      const bool key = random() % 6 == 0;
      for (int c = 0; c < channels; ++c, bit += std::size_t(depth)) {
        const std::uint32_t v = key ? 1 : std::uint32_t(random()) & ((1u << depth) - 1);
        if (depth == 16) {
          row[bit / 8] = std::uint8_t(v >> 8), row[bit / 8 + 1] = std::uint8_t(v);
        } else {
          row[bit / 8] |= std::uint8_t(v << (8 - depth - int(bit % 8)));
        }
      }
    }
  }
  return rows;
}

TEST(ImageDecode, PngRowsGiveWhatAWholeDecodeThenTheReductionGives) {
  struct Case {
    const char* name;
    int colourType, bitDepth;
    bool transparentColour = false, paletteAlpha = false, interlaced = false;
  } cases[] = {
      {"grey 1", PNG_COLOR_TYPE_GRAY, 1},
      {"grey 2 keyed", PNG_COLOR_TYPE_GRAY, 2, true},
      {"grey 4", PNG_COLOR_TYPE_GRAY, 4},
      {"grey 8 keyed", PNG_COLOR_TYPE_GRAY, 8, true},
      {"grey 16", PNG_COLOR_TYPE_GRAY, 16},
      {"grey 16 keyed", PNG_COLOR_TYPE_GRAY, 16, true},
      {"grey+alpha 8", PNG_COLOR_TYPE_GRAY_ALPHA, 8},
      {"grey+alpha 16", PNG_COLOR_TYPE_GRAY_ALPHA, 16},
      {"rgb 8", PNG_COLOR_TYPE_RGB, 8},
      {"rgb 8 keyed", PNG_COLOR_TYPE_RGB, 8, true},
      {"rgb 16 keyed", PNG_COLOR_TYPE_RGB, 16, true},
      {"rgba 8", PNG_COLOR_TYPE_RGB_ALPHA, 8},
      {"rgba 16", PNG_COLOR_TYPE_RGB_ALPHA, 16},
      {"palette 1", PNG_COLOR_TYPE_PALETTE, 1},
      {"palette 2 with alpha", PNG_COLOR_TYPE_PALETTE, 2, false, true},
      {"palette 4", PNG_COLOR_TYPE_PALETTE, 4},
      {"palette 8 with alpha", PNG_COLOR_TYPE_PALETTE, 8, false, true},
      {"interlaced rgba 8", PNG_COLOR_TYPE_RGB_ALPHA, 8, false, false, true},
      {"interlaced palette 4 with alpha", PNG_COLOR_TYPE_PALETTE, 4, false, true, true},
      {"interlaced grey 16", PNG_COLOR_TYPE_GRAY, 16, false, false, true},
  };
  std::uint32_t seed = 1;
  for (const Case& c : cases) {
    testing::PngLayout layout;
    layout.width = 67, layout.height = 45;  // halved to 16 x 11 by a limit of 16, over uneven blocks
    layout.colourType = c.colourType, layout.bitDepth = c.bitDepth;
    layout.transparentColour = c.transparentColour, layout.interlaced = c.interlaced;
    const auto rows = RandomRows(layout, seed++);
    if (c.paletteAlpha)
      for (std::size_t i = 0; i < layout.palette.size(); i += 2) layout.paletteAlpha.push_back(std::uint8_t(i * 37));
    const std::string file = testing::WritePng(layout, rows);
    ASSERT_FALSE(file.empty()) << c.name;
    for (ReduceTo reduce : {ReduceTo{0, true}, ReduceTo{16, true}, ReduceTo{16, false}}) {
      SCOPED_TRACE(std::string(c.name) + ", limit " + std::to_string(reduce.maxSide) +
                   (reduce.colour ? " colour" : " data"));
      Result<DecodedImage> rows = DecodeImage(Bytes(file), file.size(), {}, reduce);
      ASSERT_TRUE(rows) << rows.Error();
      const std::optional<DecodedImage> whole = WholeThenReduced(file, reduce);
      ASSERT_TRUE(whole);
      EXPECT_EQ(rows->width, reduce.maxSide ? 16 : 67);
      EXPECT_EQ(rows->height, reduce.maxSide ? 11 : 45);
      EXPECT_EQ(WorstDifference(*rows, *whole), 0);
    }
  }
}

// Every valid picture of PngSuite (every colour type, bit depth, interlacing, odd sizes, and
// ancillary chunks) the same, at its size and reduced.
TEST(ImageDecode, PngSuiteRowsGiveWhatAWholeDecodeGives) {
  VITRINE_REQUIRE_TESTDATA("pngsuite/png");
  int compared = 0;
  for (auto& e : fs::directory_iterator(testing::TestData("pngsuite/png"))) {
    const std::string name = e.path().filename().string();
    if (e.path().extension() != ".png" || name[0] == 'x') continue;
    const std::string file = testing::ReadFile(e.path());
    for (int limit : {0, 5}) {
      SCOPED_TRACE(name + ", limit " + std::to_string(limit));
      Result<DecodedImage> rows = DecodeImage(Bytes(file), file.size(), {}, {limit, true});
      ASSERT_TRUE(rows) << rows.Error();
      const std::optional<DecodedImage> whole = WholeThenReduced(file, {limit, true});
      ASSERT_TRUE(whole);
      EXPECT_EQ(WorstDifference(*rows, *whole), 0);
    }
    ++compared;
  }
  EXPECT_EQ(compared, 161);
}

// Noise over gradients, as a photograph compresses.
std::string NoiseJpeg(int w, int h, int channels, int quality) {
  std::vector<std::uint8_t> pixels(std::size_t(w) * std::size_t(h) * std::size_t(channels));
  std::mt19937 random(7);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      for (int c = 0; c < channels; ++c)
        pixels[(std::size_t(y) * std::size_t(w) + std::size_t(x)) * std::size_t(channels) + std::size_t(c)] =
            std::uint8_t(std::clamp((c % 2 ? x : y) * 255 / w + int(random() % 24) - 12, 0, 255));
  std::string out;
  stbi_write_jpg_to_func(&testing::AppendBytes, &out, w, h, channels, pixels.data(), quality);
  return out;
}

// The same noise as four inks (CMYK, stored inverted as print files do), written by the JPEG
// library: white paper where no ink is.
std::string NoiseInkJpeg(int w, int h, bool ycck) {
  std::vector<std::uint8_t> ink(std::size_t(w) * std::size_t(h) * 4);
  std::mt19937 random(11);
  for (std::size_t i = 0; i < ink.size(); ++i) ink[i] = std::uint8_t(255 - (i % 4 == 3 ? random() % 64 : random() % 200));
  jpeg_compress_struct c{};
  jpeg_error_mgr e{};
  c.err = jpeg_std_error(&e);
  jpeg_create_compress(&c);
  unsigned char* out = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&c, &out, &size);
  c.image_width = JDIMENSION(w), c.image_height = JDIMENSION(h);
  c.input_components = 4, c.in_color_space = JCS_CMYK;
  jpeg_set_defaults(&c);
  if (ycck) jpeg_set_colorspace(&c, JCS_YCCK);
  jpeg_set_quality(&c, 95, TRUE);
  jpeg_start_compress(&c, TRUE);
  while (c.next_scanline < c.image_height) {
    JSAMPROW row = &ink[std::size_t(c.next_scanline) * std::size_t(w) * 4];
    jpeg_write_scanlines(&c, &row, 1);
  }
  jpeg_finish_compress(&c);
  jpeg_destroy_compress(&c);
  std::string file(reinterpret_cast<const char*>(out), size);
  std::free(out);
  return file;
}

// The JPEG library's rows and the general library's whole picture come from two decoders, whose
// inverse transforms and chroma upsampling round differently: up to 3 levels apart at full size
// (a photograph-like picture at quality 90), at most 1 once reduced.
TEST(ImageDecode, JpegRowsGiveWhatAWholeDecodeGivesWithinTheDecodersRounding) {
  struct Case {
    const char* name;
    std::string file;
  } cases[] = {{"colour, half-resolution chroma", NoiseJpeg(203, 131, 3, 90)},
               {"colour, full chroma", NoiseJpeg(203, 131, 3, 95)},
               {"grey", NoiseJpeg(203, 131, 1, 90)},
               {"CMYK", NoiseInkJpeg(203, 131, false)},
               {"YCCK", NoiseInkJpeg(203, 131, true)}};
  for (const Case& c : cases) {
    const std::string& file = c.file;
    for (ReduceTo reduce : {ReduceTo{0, true}, ReduceTo{32, true}, ReduceTo{32, false}}) {
      SCOPED_TRACE(std::string(c.name) + ", limit " + std::to_string(reduce.maxSide));
      Result<DecodedImage> rows = DecodeImage(Bytes(file), file.size(), {}, reduce);
      ASSERT_TRUE(rows) << rows.Error();
      const std::optional<DecodedImage> whole = WholeThenReduced(file, reduce);
      ASSERT_TRUE(whole);
      const int worst = WorstDifference(*rows, *whole);
      std::printf("JPEG %s, limit %d: at most %d levels apart\n", c.name, reduce.maxSide, worst);
      EXPECT_GE(worst, 0) << "same size";
      EXPECT_LE(worst, reduce.maxSide ? 1 : 4);
    }
  }
}

}  // namespace
}  // namespace vitrine
