#pragma once
// PNGs of every kind a file may hold (bit depths, palettes, a transparent colour, interlacing),
// made in the test with the PNG library's own writer, for the decoder to read back.
#include <png.h>

#include <cstdint>
#include <string>
#include <vector>

namespace vitrine::testing {

struct PngLayout {
  int width = 1, height = 1;
  int colourType = PNG_COLOR_TYPE_RGB_ALPHA;
  int bitDepth = 8;
  bool interlaced = false;
  std::vector<png_color> palette;      // PNG_COLOR_TYPE_PALETTE
  std::vector<std::uint8_t> paletteAlpha;  // tRNS of a palette
  bool transparentColour = false;      // tRNS of grey or RGB: sample value 1 (every channel)
  int compressionLevel = -1;           // zlib's 0-9; -1 the library's default
};

// Samples in file order: per row, channel values of bitDepth bits packed big-endian, as the
// format stores them (bit depths under 8 several to a byte); `rows` holds layout.height of them.
inline std::string WritePng(const PngLayout& layout, const std::uint8_t* const* rows) {
  std::string out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return {};
  }
  png_set_write_fn(
      png, &out,
      [](png_structp p, png_bytep data, png_size_t n) {
        static_cast<std::string*>(png_get_io_ptr(p))->append(reinterpret_cast<const char*>(data), n);
      },
      nullptr);
  png_set_IHDR(png, info, png_uint_32(layout.width), png_uint_32(layout.height), layout.bitDepth, layout.colourType,
               layout.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  if (layout.compressionLevel >= 0) png_set_compression_level(png, layout.compressionLevel);
  if (!layout.palette.empty()) png_set_PLTE(png, info, layout.palette.data(), int(layout.palette.size()));
  if (!layout.paletteAlpha.empty())
    png_set_tRNS(png, info, layout.paletteAlpha.data(), int(layout.paletteAlpha.size()), nullptr);
  if (layout.transparentColour) {
    png_color_16 key{};
    key.gray = key.red = key.green = key.blue = 1;
    png_set_tRNS(png, info, nullptr, 0, &key);
  }
  png_write_info(png, info);
  png_write_image(png, const_cast<png_bytepp>(rows));
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return out;
}

inline std::string WritePng(const PngLayout& layout, const std::vector<std::vector<std::uint8_t>>& rows) {
  std::vector<const std::uint8_t*> at;
  for (const auto& row : rows) at.push_back(row.data());
  return WritePng(layout, at.data());
}

}  // namespace vitrine::testing
