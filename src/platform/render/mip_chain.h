#pragma once
// The smaller copies of a picture a texture samples when it is drawn smaller than it is, made
// on the CPU at upload: each level is half the one above (rounded down, at least 1), down to
// 1 x 1, every texel the mean of the 2 x 2 above it (the last row or column of an odd size
// repeats its neighbour's place, as a GPU's own chain does). Colour stored as sRGB is averaged
// in linear light and encoded again, so a fine black-and-white pattern fades to the grey it
// looks like from afar, not to a darker one; alpha and data textures are averaged as they are.
//
//   MipChain chain(width, height, rgba.data(), srgb);
//   for (int level = 1; chain.Next(); ++level) glTexImage2D(..., level, ..., chain.Width(),
//                                                           chain.Height(), ..., chain.Pixels());
#include <cstdint>
#include <vector>

namespace vitrine::render {

class MipChain {
 public:
  // `rgba`: width x height x 4 bytes, rows in any order (each level keeps it); it must outlive
  // the first call of Next.
  MipChain(int width, int height, const std::uint8_t* rgba, bool srgb);

  // Makes the next level from the current one; false when the current one is 1 x 1.
  bool Next();
  int Width() const { return width_; }
  int Height() const { return height_; }
  const std::uint8_t* Pixels() const { return pixels_; }

  // How many levels a picture of this size has, itself included.
  static int Levels(int width, int height);

 private:
  int width_, height_;
  const std::uint8_t* pixels_;
  bool srgb_;
  std::vector<std::uint8_t> level_, spare_;
};

}  // namespace vitrine::render
