#include "platform/render/png_encode.h"

#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <vector>
#if !defined(__EMSCRIPTEN__)
#include <thread>
#endif

namespace vitrine::render {

namespace {

constexpr std::size_t kChannels = 4;

void PutBig32(std::string& out, std::uint32_t v) {
  out.push_back(char(v >> 24));
  out.push_back(char(v >> 16));
  out.push_back(char(v >> 8));
  out.push_back(char(v));
}

void PutChunk(std::string& out, const char type[4], const std::string& data) {
  PutBig32(out, std::uint32_t(data.size()));
  const std::size_t start = out.size();
  out.append(type, 4);
  out += data;
  uLong crc = crc32(0, reinterpret_cast<const Bytef*>(out.data() + start), uInt(out.size() - start));
  PutBig32(out, std::uint32_t(crc));
}

// One strip of rows, filtered and deflated on its own: raw deflate that ends on a byte
// boundary (a sync flush, no final block) unless it is the last strip.
struct Strip {
  int firstRow = 0, rows = 0;
  bool last = false;
  std::string deflated;
  uLong adler = 1;
  std::size_t length = 0;  // of the filtered bytes
  bool ok = false;
};

void FilterRow(const std::uint8_t* row, const std::uint8_t* above, std::size_t stride, std::uint8_t* out) {
  // Candidates: Sub (each byte less the one a pixel to its left) and Up (less the one above);
  // the first row has nothing above, so Up is the unfiltered row. The one whose bytes, read as
  // signed, sum to less in magnitude is kept (libpng's own heuristic).
  unsigned long sub = 0, up = 0;
  for (std::size_t i = 0; i < stride; ++i) {
    const std::uint8_t s = std::uint8_t(row[i] - (i >= kChannels ? row[i - kChannels] : 0));
    const std::uint8_t u = std::uint8_t(row[i] - (above ? above[i] : 0));
    sub += unsigned(std::abs(int(std::int8_t(s))));
    up += unsigned(std::abs(int(std::int8_t(u))));
  }
  const bool useSub = sub < up;
  out[0] = useSub ? 1 : 2;
  for (std::size_t i = 0; i < stride; ++i)
    out[1 + i] = useSub ? std::uint8_t(row[i] - (i >= kChannels ? row[i - kChannels] : 0))
                        : std::uint8_t(row[i] - (above ? above[i] : 0));
}

void EncodeStrip(int width, const std::uint8_t* rgba, Strip& strip) {
  const std::size_t stride = std::size_t(width) * kChannels;
  std::vector<std::uint8_t> filtered(std::size_t(strip.rows) * (stride + 1));
  for (int r = 0; r < strip.rows; ++r) {
    const int y = strip.firstRow + r;
    const std::uint8_t* row = rgba + std::size_t(y) * stride;
    FilterRow(row, y > 0 ? row - stride : nullptr, stride, filtered.data() + std::size_t(r) * (stride + 1));
  }
  strip.length = filtered.size();
  strip.adler = adler32(1, filtered.data(), uInt(filtered.size()));
  z_stream z{};
  if (deflateInit2(&z, 1, Z_DEFLATED, -15, 8, Z_FILTERED) != Z_OK) return;
  strip.deflated.resize(deflateBound(&z, uLong(filtered.size())) + 16);
  z.next_in = filtered.data();
  z.avail_in = uInt(filtered.size());
  z.next_out = reinterpret_cast<Bytef*>(strip.deflated.data());
  z.avail_out = uInt(strip.deflated.size());
  const int result = deflate(&z, strip.last ? Z_FINISH : Z_SYNC_FLUSH);
  strip.ok = strip.last ? result == Z_STREAM_END : result == Z_OK && z.avail_in == 0;
  strip.deflated.resize(strip.deflated.size() - z.avail_out);
  deflateEnd(&z);
}

}  // namespace

bool EncodePngFast(int width, int height, const std::uint8_t* rgba, std::string* out, int maxThreads) {
  if (width <= 0 || height <= 0 || !rgba) return false;
  // Strips of at least 64 rows, at most one per core and no more than maxThreads.
#if defined(__EMSCRIPTEN__)
  (void)maxThreads;
  const int strips = 1;
#else
  const int cores = int(std::max(1u, std::thread::hardware_concurrency()));
  const int strips = std::max(1, std::min({height / 64, cores, maxThreads}));
#endif
  std::vector<Strip> parts(static_cast<std::size_t>(strips));
  for (int i = 0; i < strips; ++i) {
    parts[std::size_t(i)].firstRow = height * i / strips;
    parts[std::size_t(i)].rows = height * (i + 1) / strips - height * i / strips;
    parts[std::size_t(i)].last = i == strips - 1;
  }
#if defined(__EMSCRIPTEN__)
  EncodeStrip(width, rgba, parts[0]);
#else
  std::vector<std::thread> helpers;
  try {
    for (int i = 1; i < strips; ++i) helpers.emplace_back(EncodeStrip, width, rgba, std::ref(parts[std::size_t(i)]));
  } catch (...) {
    // No thread to be had: the rest is done here.
  }
  EncodeStrip(width, rgba, parts[0]);
  for (std::size_t i = helpers.size() + 1; i < parts.size(); ++i) EncodeStrip(width, rgba, parts[i]);
  for (std::thread& t : helpers) t.join();
#endif
  std::string idat = {char(0x78), char(0x01)};  // zlib header: deflate, 32 KiB window, fastest
  uLong adler = 1;
  for (const Strip& s : parts) {
    if (!s.ok) return false;
    idat += s.deflated;
    adler = adler32_combine(adler, s.adler, z_off_t(s.length));
  }
  PutBig32(idat, std::uint32_t(adler));

  std::string png = "\x89PNG\r\n\x1a\n";
  std::string header;
  PutBig32(header, std::uint32_t(width));
  PutBig32(header, std::uint32_t(height));
  header += {char(8), char(6), char(0), char(0), char(0)};  // 8 bits, RGBA, deflate, adaptive, not interlaced
  PutChunk(png, "IHDR", header);
  PutChunk(png, "IDAT", idat);
  PutChunk(png, "IEND", {});
  *out = std::move(png);
  return true;
}

}  // namespace vitrine::render
