#pragma once
// Decoding PNG and JPEG bytes into our 8-bit RGBA textures. Used by assets.cpp (packaged
// images) and gltf_loader.cpp (a 3D object's embedded or external images).
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/log/result.h"

namespace vitrine::assets_detail {

struct DecodedImage {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgba;  // width * height * 4 bytes, rows top to bottom
};

// The largest picture we decode: 16384 on a side and 64 Mpx (2^26 pixels, 256 MB as RGBA), so
// that a small file claiming a huge size cannot exhaust memory. A picture past either is
// refused with its stated size ("16384 x 16384 pixels is over the 64 Mpx limit").
constexpr int kMaxImageSide = 16384;
constexpr std::int64_t kMaxImagePixels = 64ll * 1024 * 1024;

// PNG (every chunk's CRC is checked first) and JPEG; other kinds of picture are refused. A
// PNG or JPEG is decoded a row at a time into the reduction, never held at
// its full size (an interlaced PNG is: its passes each cover the whole picture). The PNG and
// JPEG libraries' word on their formats is final; a JPEG whose data ends early or is damaged is
// refused, not shown with grey where its data is missing. A failure saying why when the bytes
// are not a picture we can decode. `admit`, when given, is asked with the picture's size before any pixel is
// decoded; when it fails, nothing is decoded and its failure is the result.
//
// `reduce` makes a picture larger than its side limit smaller as it is decoded: halved (each
// side, rounding down, at least 1) until both sides fit, every pixel the plain average of the
// ones it covers. A colour picture is averaged in linear light (its sRGB values decoded first
// and encoded again after), so that a fine pattern of light and dark keeps its brightness; a
// data picture (normals, metal and roughness, occlusion) as stored. Alpha is averaged as stored.
using AdmitImage = std::function<Result<void>(int width, int height)>;
struct ReduceTo {
  int maxSide = 0;    // 0: keep the picture's size
  bool colour = true;  // sRGB colour, else data
};
Result<DecodedImage> DecodeImage(const std::uint8_t* data, std::size_t size, const AdmitImage& admit = {},
                                 ReduceTo reduce = {});

// The reduction on its own: `rgba` (w x h) made to fit `reduce.maxSide` (see above); the
// picture unchanged when it fits already.
DecodedImage ReducePicture(const std::uint8_t* rgba, int w, int h, ReduceTo reduce);

// The same fed one row at a time, top to bottom (a decoder that gives rows need never hold the
// picture at its full size): Add each of the h rows of w RGBA pixels, then Finish.
class RowReducer {
 public:
  RowReducer(int w, int h, ReduceTo reduce);
  void Add(const std::uint8_t* row);
  DecodedImage Finish() &&;

 private:
  int w_, h_, y_ = 0, outY_ = 0;
  bool colour_, same_;
  DecodedImage out_;
  std::vector<int> colStart_;
  std::vector<float> sums_;  // per output pixel of the row being made: RGBA sums
};

}  // namespace vitrine::assets_detail
