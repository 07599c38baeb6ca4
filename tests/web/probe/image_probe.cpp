// A page that decodes the picture bytes it is handed with the browser build's decoders, for the
// browser tests (tests/web/images.test.mjs): probe_decode(bytes, size, side limit, whole) takes
// them the way textures are read (a row at a time into the reduction) or, with `whole`, the
// general image library's whole picture first and then the same reduction, as the page did
// before it had the JPEG and PNG libraries' row readers. Each call says on the console
// "image probe: rows|whole: W x H to w x h in N ms" or "image probe: failed: why".
#include <emscripten/emscripten.h>
#include <stb_image.h>

#include <cstdint>
#include <cstdio>

#include "platform/assets/detail/image_decode.h"

using namespace vitrine::assets_detail;

extern "C" EMSCRIPTEN_KEEPALIVE double probe_decode(const std::uint8_t* data, int size, int limit, int whole) {
  const double start = emscripten_get_now();
  int w = 0, h = 0, channels = 0;
  DecodedImage out;
  if (whole) {
    stbi_uc* pixels = stbi_load_from_memory(data, size, &w, &h, &channels, 4);
    if (!pixels) {
      std::printf("image probe: failed: %s\n", stbi_failure_reason());
      return -1;
    }
    out = ReducePicture(pixels, w, h, {limit, true});
    stbi_image_free(pixels);
  } else {
    vitrine::Result<DecodedImage> decoded =
        DecodeImage(data, std::size_t(size), [&](int iw, int ih) { return w = iw, h = ih, vitrine::Result<void>(); },
                    {limit, true});
    if (!decoded) {
      std::printf("image probe: failed: %s\n", decoded.Error().c_str());
      return -1;
    }
    out = std::move(*decoded);
  }
  const double ms = emscripten_get_now() - start;
  std::printf("image probe: %s: %d x %d to %d x %d in %.0f ms\n", whole ? "whole" : "rows", w, h, out.width, out.height,
              ms);
  return ms;
}

int main() { std::printf("image probe: ready\n"); }
