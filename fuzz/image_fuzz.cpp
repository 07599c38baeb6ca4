// Picture bytes (PNG, JPEG, and other kinds, which are refused): any bytes decode or are
// refused with a reason, and whatever decodes is within the side limit it was given and holds
// exactly its pixels. The limit and colour or data follow from the input's length, so that
// the seeds (pictures as they are) reach the reduction at many sizes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "platform/assets/detail/image_decode.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace vitrine::assets_detail;
  const ReduceTo reduce{int(size % 7 == 0 ? 0 : 1 + size % 40), size % 2 == 0};
  // Pictures past 4 Mpx are refused before any pixel is decoded, as the loaders' budgets do.
  const auto admit = [](int w, int h) -> vitrine::Result<void> {
    if (std::int64_t(w) * h > (4 << 20)) return vitrine::Fail("over the fuzzing budget");
    return {};
  };
  vitrine::Result<DecodedImage> image = DecodeImage(data, size, admit, reduce);
  if (!image) {
    if (image.Error().empty()) std::abort();
    return 0;
  }
  if (image->width < 1 || image->height < 1) std::abort();
  if (reduce.maxSide && (image->width > reduce.maxSide || image->height > reduce.maxSide)) std::abort();
  if (image->rgba.size() != std::size_t(image->width) * std::size_t(image->height) * 4) std::abort();
  return 0;
}
