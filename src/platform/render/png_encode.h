#pragma once
// PNG bytes of an 8-bit RGBA picture, made quickly: each row gets the Sub or the Up filter,
// whichever leaves the smaller sum of magnitudes, and the rows are deflated at level 1 in
// strips on several threads at once (one on a build without threads), joined into the one
// zlib stream a PNG holds. A 540 x 960 screenshot takes about a quarter of the time one
// deflate stream takes; the file is a few percent larger.
//
//   std::string bytes;
//   if (EncodePngFast(width, height, rgba.data(), &bytes)) Save(bytes);
#include <cstdint>
#include <string>

namespace vitrine::render {

// `rgba`: width x height x 4 bytes, rows top to bottom. False (and `out` left as it was) when
// the size is not positive or zlib fails.
// `maxThreads`: how many threads may deflate strips at once (fewer for a small picture).
bool EncodePngFast(int width, int height, const std::uint8_t* rgba, std::string* out, int maxThreads = 4);

}  // namespace vitrine::render
