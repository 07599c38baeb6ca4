#include "platform/assets/detail/image_decode.h"

#include <stb_image.h>
#include <zlib.h>

#include <climits>
#include <cstring>

namespace vitrine::assets_detail {

namespace {

constexpr std::uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};

std::uint32_t BigEndian32(const std::uint8_t* p) {
  return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3];
}

// Walks the chunks of a PNG: each must fit in the file and carry a correct CRC, IHDR comes
// first and IEND ends the image. The image library skips CRCs, so without this a damaged
// header or data chunk would decode into wrong pixels instead of being refused.
bool CheckPngChunks(const std::uint8_t* data, std::size_t size, std::string* why) {
  std::size_t at = sizeof kPngSignature;
  bool first = true;
  while (true) {
    if (size - at < 12) {
      *why = "PNG ends inside a chunk (no IEND)";
      return false;
    }
    std::uint32_t length = BigEndian32(data + at);
    if (length > 0x7fffffffu || length > size - at - 12) {
      *why = "PNG chunk at byte " + std::to_string(at) + " runs past the end of the file";
      return false;
    }
    const std::uint8_t* type = data + at + 4;
    std::uint32_t stored = BigEndian32(type + 4 + length);
    uLong crc = crc32(0L, Z_NULL, 0);
    crc = crc32(crc, type, uInt(4 + length));
    std::string name(reinterpret_cast<const char*>(type), 4);
    if (stored != std::uint32_t(crc)) {
      *why = "PNG chunk " + name + " has a bad CRC";
      return false;
    }
    if (first && name != "IHDR") {
      *why = "PNG does not start with an IHDR chunk";
      return false;
    }
    first = false;
    at += 12 + length;
    if (name == "IEND") return true;
  }
}

}  // namespace

std::optional<DecodedImage> DecodeImage(const std::uint8_t* data, std::size_t size, std::string* why,
                                        const AdmitImage& admit) {
  if (size == 0) {
    *why = "empty image data";
    return std::nullopt;
  }
  if (size > std::size_t(INT_MAX)) {
    *why = "image data larger than 2 GB";
    return std::nullopt;
  }
  if (size >= sizeof kPngSignature && std::memcmp(data, kPngSignature, sizeof kPngSignature) == 0 &&
      !CheckPngChunks(data, size, why))
    return std::nullopt;

  int w = 0, h = 0, channels = 0;
  if (!stbi_info_from_memory(data, int(size), &w, &h, &channels)) {
    const char* reason = stbi_failure_reason();
    *why = std::string("not a readable image (") + (reason ? reason : "unknown format") + ")";
    return std::nullopt;
  }
  if (w <= 0 || h <= 0 || w > kMaxImageSide || h > kMaxImageSide ||
      std::int64_t(w) * std::int64_t(h) > kMaxImagePixels) {
    *why = "image of " + std::to_string(w) + "x" + std::to_string(h) + " pixels exceeds the " +
           std::to_string(kMaxImageSide) + " pixel limit";
    return std::nullopt;
  }
  if (admit && !admit(w, h, why)) return std::nullopt;
  stbi_uc* pixels = stbi_load_from_memory(data, int(size), &w, &h, &channels, 4);
  if (!pixels) {
    const char* reason = stbi_failure_reason();
    *why = std::string("image could not be decoded (") + (reason ? reason : "unknown reason") + ")";
    return std::nullopt;
  }
  DecodedImage out;
  out.width = w;
  out.height = h;
  out.rgba.assign(pixels, pixels + std::size_t(w) * std::size_t(h) * 4);
  stbi_image_free(pixels);
  return out;
}

}  // namespace vitrine::assets_detail
