#include "platform/assets/detail/image_decode.h"

#include <png.h>
#include <stb_image.h>
#include <zlib.h>

#include <csetjmp>
#include <cstdio>  // jpeglib.h needs FILE
#include <jpeglib.h>
#include <jerror.h>  // the warning codes

#include <algorithm>
#include <climits>
#include <cmath>
#include <optional>
#include <utility>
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
Result<void> CheckPngChunks(const std::uint8_t* data, std::size_t size) {
  std::size_t at = sizeof kPngSignature;
  bool first = true;
  while (true) {
    if (size - at < 12) return Fail("PNG ends inside a chunk (no IEND)");
    std::uint32_t length = BigEndian32(data + at);
    if (length > 0x7fffffffu || length > size - at - 12) {
      return Fail("PNG chunk at byte " + std::to_string(at) + " runs past the end of the file");
    }
    const std::uint8_t* type = data + at + 4;
    std::uint32_t stored = BigEndian32(type + 4 + length);
    uLong crc = crc32(0L, Z_NULL, 0);
    crc = crc32(crc, type, uInt(4 + length));
    std::string name(reinterpret_cast<const char*>(type), 4);
    if (stored != std::uint32_t(crc)) return Fail("PNG chunk " + name + " has a bad CRC");
    if (first && name != "IHDR") return Fail("PNG does not start with an IHDR chunk");
    first = false;
    at += 12 + length;
    if (name == "IEND") return {};
  }
}

// The size a PNG's IHDR or a JPEG's frame header states, read from the bytes themselves: the
// image library refuses to describe a picture it deems too large to decode, and calls it
// "unknown" then, which is not what is wrong with it.
std::optional<std::pair<std::uint32_t, std::uint32_t>> StatedSize(const std::uint8_t* data, std::size_t size) {
  if (size >= 24 && std::memcmp(data, kPngSignature, sizeof kPngSignature) == 0 &&
      std::memcmp(data + 12, "IHDR", 4) == 0)
    return std::pair{BigEndian32(data + 16), BigEndian32(data + 20)};
  if (size < 4 || data[0] != 0xFF || data[1] != 0xD8) return std::nullopt;
  // JPEG: segments of FF, a marker and a big-endian length, up to the first frame header.
  std::size_t at = 2;
  while (at + 4 <= size) {
    if (data[at] != 0xFF) return std::nullopt;
    const std::uint8_t marker = data[at + 1];
    if (marker == 0xFF) {  // fill byte
      ++at;
      continue;
    }
    if (marker == 0xD8 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {  // no length
      at += 2;
      continue;
    }
    const std::size_t length = std::size_t(data[at + 2]) << 8 | data[at + 3];
    const bool frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
    if (frame) {
      if (length < 7 || at + 9 > size) return std::nullopt;
      const std::uint32_t height = std::uint32_t(data[at + 5]) << 8 | data[at + 6];
      const std::uint32_t width = std::uint32_t(data[at + 7]) << 8 | data[at + 8];
      return std::pair{width, height};
    }
    if (marker == 0xD9 || marker == 0xDA || length < 2) return std::nullopt;  // no frame before the data
    at += 2 + length;
  }
  return std::nullopt;
}

// Why a picture of w x h pixels is not decoded, or nothing when it is within the limits.
std::optional<std::string> OverLimit(std::uint64_t w, std::uint64_t h) {
  const std::string size = std::to_string(w) + " x " + std::to_string(h) + " pixels";
  if (w == 0 || h == 0) return size + " is no picture";
  if (w * h > std::uint64_t(kMaxImagePixels))
    return size + " is over the " + std::to_string(kMaxImagePixels >> 20) + " Mpx limit";
  if (w > std::uint64_t(kMaxImageSide) || h > std::uint64_t(kMaxImageSide))
    return size + " is over the limit of " + std::to_string(kMaxImageSide) + " pixels on a side";
  return std::nullopt;
}

// sRGB to linear light for 8-bit values, and back through a table of 4096 linear steps.
struct SrgbTables {
  float toLinear[256];
  std::uint8_t toSrgb[4097];
  SrgbTables() {
    for (int i = 0; i < 256; ++i) {
      const double c = i / 255.0;
      toLinear[i] = float(c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4));
    }
    for (int i = 0; i <= 4096; ++i) {
      const double l = i / 4096.0;
      const double c = l <= 0.0031308 ? l * 12.92 : 1.055 * std::pow(l, 1 / 2.4) - 0.055;
      toSrgb[i] = std::uint8_t(std::clamp(int(std::lround(c * 255)), 0, 255));
    }
  }
};
const SrgbTables& Srgb() {
  static const SrgbTables tables;
  return tables;
}

}  // namespace

RowReducer::RowReducer(int w, int h, ReduceTo reduce) : w_(w), h_(h), colour_(reduce.colour) {
  int ow = w, oh = h;
  while (reduce.maxSide > 0 && (ow > reduce.maxSide || oh > reduce.maxSide)) ow = std::max(1, ow / 2), oh = std::max(1, oh / 2);
  out_.width = ow;
  out_.height = oh;
  same_ = ow == w && oh == h;
  out_.rgba.resize(std::size_t(ow) * std::size_t(oh) * 4);
  if (same_) return;
  // Output column x covers source columns [x * w / ow, (x + 1) * w / ow); the same for rows.
  colStart_.resize(std::size_t(ow) + 1);
  for (int x = 0; x <= ow; ++x) colStart_[std::size_t(x)] = int(std::int64_t(x) * w / ow);
  sums_.assign(std::size_t(ow) * 4, 0.0f);
}

void RowReducer::Add(const std::uint8_t* row) {
  if (y_ >= h_) return;
  const int ow = out_.width, oh = out_.height;
  if (same_) {
    std::copy(row, row + std::size_t(w_) * 4, &out_.rgba[std::size_t(y_++) * std::size_t(w_) * 4]);
    return;
  }
  const SrgbTables& t = Srgb();
  for (int x = 0; x < ow; ++x) {
    float* sum = &sums_[std::size_t(x) * 4];
    for (int sx = colStart_[std::size_t(x)]; sx < colStart_[std::size_t(x) + 1]; ++sx) {
      const std::uint8_t* p = row + std::size_t(sx) * 4;
      if (colour_) {
        sum[0] += t.toLinear[p[0]], sum[1] += t.toLinear[p[1]], sum[2] += t.toLinear[p[2]];
      } else {
        sum[0] += p[0], sum[1] += p[1], sum[2] += p[2];
      }
      sum[3] += p[3];
    }
  }
  ++y_;
  // The output row ends where the next one's source rows begin.
  const int y1 = int(std::int64_t(outY_ + 1) * h_ / oh);
  if (y_ < y1) return;
  const int y0 = int(std::int64_t(outY_) * h_ / oh);
  std::uint8_t* dst = &out_.rgba[std::size_t(outY_) * std::size_t(ow) * 4];
  for (int x = 0; x < ow; ++x) {
    const float n = float((colStart_[std::size_t(x) + 1] - colStart_[std::size_t(x)]) * (y1 - y0));
    float* sum = &sums_[std::size_t(x) * 4];
    for (int c = 0; c < 3; ++c) {
      const float v = sum[c] / n;
      dst[x * 4 + c] = colour_ ? t.toSrgb[std::clamp(int(std::lround(v * 4096)), 0, 4096)]
                               : std::uint8_t(std::clamp(int(std::lround(v)), 0, 255));
    }
    dst[x * 4 + 3] = std::uint8_t(std::clamp(int(std::lround(sum[3] / n)), 0, 255));
    sum[0] = sum[1] = sum[2] = sum[3] = 0;
  }
  ++outY_;
}

DecodedImage RowReducer::Finish() && { return std::move(out_); }

DecodedImage ReducePicture(const std::uint8_t* rgba, int w, int h, ReduceTo reduce) {
  RowReducer rows(w, h, reduce);
  for (int y = 0; y < h; ++y) rows.Add(rgba + std::size_t(y) * std::size_t(w) * 4);
  return std::move(rows).Finish();
}

namespace {

// ---- PNG, a row at a time -------------------------------------------------------------------

struct PngSource {
  const std::uint8_t* data;
  std::size_t size;
  std::size_t at = 0;
  char failure[200] = {};
};

void PngRead(png_structp png, png_bytep out, png_size_t n) {
  auto* source = static_cast<PngSource*>(png_get_io_ptr(png));
  if (n > source->size - source->at) png_error(png, "the file ends inside its image data");
  std::memcpy(out, source->data + source->at, n);
  source->at += n;
}

[[noreturn]] void PngFailed(png_structp png, png_const_charp message) {
  auto* source = static_cast<PngSource*>(png_get_error_ptr(png));
  std::snprintf(source->failure, sizeof source->failure, "%s", message ? message : "unknown reason");
  png_longjmp(png, 1);
}

void PngWarningIgnored(png_structp, png_const_charp) {}

// A PNG decoded a row at a time straight into the reduction, as 8-bit RGBA: a palette expanded,
// grey made RGB, 16 bits a channel cut to their high byte, a transparent colour (tRNS) made
// alpha, opaque alpha added where there is none. An interlaced picture has its rows in seven
// passes over the whole of it, so it alone is decoded at its full size first, then reduced.
Result<DecodedImage> DecodePngRows(const std::uint8_t* data, std::size_t size, ReduceTo reduce) {
  PngSource source{data, size};
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &source, &PngFailed, &PngWarningIgnored);
  if (!png) return Fail("image could not be decoded (PNG decoder out of memory)");
  png_infop info = png_create_info_struct(png);
  if (!info) {
    png_destroy_read_struct(&png, nullptr, nullptr);
    return Fail("image could not be decoded (PNG decoder out of memory)");
  }
  // Declared before the jump point: nothing with a destructor may be skipped by longjmp.
  std::vector<std::uint8_t> pixels;  // one row; the whole picture when it is interlaced
  std::vector<png_bytep> rowAt;
  std::optional<RowReducer> rows;
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    return Fail(std::string("PNG could not be decoded (") + source.failure + ")");
  }
  png_set_read_fn(png, &source, &PngRead);
  // The chunks' CRCs were checked already; the sizes too (the library's own cap is larger).
  png_set_user_limits(png, kMaxImageSide, kMaxImageSide);
  png_read_info(png, info);
  png_set_expand(png);
  png_set_strip_16(png);
  png_set_gray_to_rgb(png);
  png_set_add_alpha(png, 0xff, PNG_FILLER_AFTER);
  const int passes = png_set_interlace_handling(png);
  png_read_update_info(png, info);
  const int w = int(png_get_image_width(png, info)), h = int(png_get_image_height(png, info));
  const std::size_t stride = std::size_t(w) * 4;
  if (png_get_channels(png, info) != 4 || png_get_bit_depth(png, info) != 8 || png_get_rowbytes(png, info) != stride)
    png_error(png, "its pixels do not come out as 8-bit RGBA");
  if (passes > 1) {
    pixels.resize(stride * std::size_t(h));
    rowAt.resize(std::size_t(h));
    for (int y = 0; y < h; ++y) rowAt[std::size_t(y)] = pixels.data() + stride * std::size_t(y);
    png_read_image(png, rowAt.data());
    png_destroy_read_struct(&png, &info, nullptr);
    return ReducePicture(pixels.data(), w, h, reduce);
  }
  pixels.resize(stride);
  rows.emplace(w, h, reduce);
  for (int y = 0; y < h; ++y) {
    png_read_row(png, pixels.data(), nullptr);
    rows->Add(pixels.data());
  }
  png_destroy_read_struct(&png, &info, nullptr);
  return std::move(*rows).Finish();
}

// ---- JPEG, a row at a time ------------------------------------------------------------------

struct JpegFailure {
  jpeg_error_mgr manager;
  std::jmp_buf back;
  char message[JMSG_LENGTH_MAX] = {};
  char damage[JMSG_LENGTH_MAX] = {};  // the first warning that pixels are missing or wrong
};

[[noreturn]] void JpegFailed(j_common_ptr info) {
  auto* failure = reinterpret_cast<JpegFailure*>(info->err);
  (*info->err->format_message)(info, failure->message);
  std::longjmp(failure->back, 1);
}

// The library goes on past damaged data (grey rows for what is missing); the warnings that
// mean so are kept and the picture refused. Others (stray bytes between segments, unknown
// markers) leave the pixels intact and are ignored.
void JpegWarned(j_common_ptr info, int level) {
  if (level >= 0) return;  // trace messages
  auto* failure = reinterpret_cast<JpegFailure*>(info->err);
  const int code = info->err->msg_code;
  const bool damaged = code == JWRN_JPEG_EOF || code == JWRN_HIT_MARKER || code == JWRN_HUFF_BAD_CODE ||
                       code == JWRN_MUST_RESYNC || code == JWRN_ARITH_BAD_CODE;
  if (damaged && !failure->damage[0]) (*info->err->format_message)(info, failure->damage);
}

// A JPEG decoded a row at a time straight into the reduction: the picture at its full size is
// never held (an 8192 x 8192 one would take 256 MB). Ink (CMYK, YCCK) is made RGB as print
// files store it, inverted: each colour channel times the black one. The JPEG library's word is
// final: what it refuses (or finds damaged) is refused with its reason.
Result<DecodedImage> DecodeJpegRows(const std::uint8_t* data, std::size_t size, ReduceTo reduce) {
  jpeg_decompress_struct info{};
  JpegFailure failure;
  info.err = jpeg_std_error(&failure.manager);
  failure.manager.error_exit = &JpegFailed;
  failure.manager.emit_message = &JpegWarned;
  // Declared before the jump point: nothing with a destructor may be skipped by longjmp.
  std::vector<std::uint8_t> row;
  std::optional<RowReducer> rows;
  if (setjmp(failure.back)) {
    jpeg_destroy_decompress(&info);
    if (failure.damage[0]) return Fail(std::string("JPEG data is damaged (") + failure.damage + ")");
    return Fail(std::string("JPEG could not be decoded (") + failure.message + ")");
  }
  jpeg_create_decompress(&info);
  jpeg_mem_src(&info, data, static_cast<unsigned long>(size));
  if (jpeg_read_header(&info, TRUE) != JPEG_HEADER_OK) {
    jpeg_destroy_decompress(&info);
    return Fail("JPEG could not be decoded (it holds no picture)");
  }
  const bool ink = info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK;
  info.out_color_space = ink ? JCS_CMYK : JCS_EXT_RGBA;
  jpeg_start_decompress(&info);
  const int w = int(info.output_width), h = int(info.output_height);
  row.resize(std::size_t(w) * 4);
  rows.emplace(w, h, reduce);
  while (info.output_scanline < info.output_height) {
    JSAMPROW at = row.data();
    if (jpeg_read_scanlines(&info, &at, 1) != 1) break;
    if (ink)
      for (std::uint8_t* p = row.data(); p != row.data() + row.size(); p += 4) {
        const int k = p[3];
        p[0] = std::uint8_t((p[0] * k + 127) / 255), p[1] = std::uint8_t((p[1] * k + 127) / 255);
        p[2] = std::uint8_t((p[2] * k + 127) / 255), p[3] = 255;
      }
    rows->Add(row.data());
  }
  const bool whole = info.output_scanline == info.output_height;
  if (whole) jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
  if (failure.damage[0]) return Fail(std::string("JPEG data is damaged (") + failure.damage + ")");
  if (!whole) return Fail("JPEG could not be decoded (it ends before its last row)");
  return std::move(*rows).Finish();
}

}  // namespace

Result<DecodedImage> DecodeImage(const std::uint8_t* data, std::size_t size, const AdmitImage& admit, ReduceTo reduce) {
  if (size == 0) return Fail("empty image data");
  if (size > std::size_t(INT_MAX)) return Fail("image data larger than 2 GB");
  // Textures and icons are PNG or JPEG (the only kinds a glTF file may hold). Anything else is
  // refused before the general library sees it: its readers of other formats read past their
  // buffer on a damaged file (a PNM claiming more pixels than it holds).
  const bool png = size >= sizeof kPngSignature && std::memcmp(data, kPngSignature, sizeof kPngSignature) == 0;
  const bool jpeg = size > 2 && data[0] == 0xFF && data[1] == 0xD8;
  if (!png && !jpeg) return Fail("not a readable image (neither PNG nor JPEG)");
  if (png) {
    if (Result<void> chunks = CheckPngChunks(data, size); !chunks) return Fail(chunks.Error());
  }

  if (auto stated = StatedSize(data, size)) {
    if (auto over = OverLimit(stated->first, stated->second)) return Fail(*over);
  }
  int w = 0, h = 0, channels = 0;
  if (!stbi_info_from_memory(data, int(size), &w, &h, &channels)) {
    const char* reason = stbi_failure_reason();
    return Fail(std::string("not a readable image (") + (reason ? reason : "unknown format") + ")");
  }
  if (auto over = OverLimit(std::uint64_t(std::max(w, 0)), std::uint64_t(std::max(h, 0)))) return Fail(*over);
  if (admit) {
    if (Result<void> admitted = admit(w, h); !admitted) return Fail(admitted.Error());
  }
  return png ? DecodePngRows(data, size, reduce) : DecodeJpegRows(data, size, reduce);
}

}  // namespace vitrine::assets_detail
