// Textures and sprites: decoding, caching, and refusing damaged or oversized pictures.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>

#include "platform/assets/assets.h"
#include "platform/log/log.h"
#include "image_writer.h"
#include "support/testing.h"

namespace vitrine {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using testing::TempDir;

std::uint32_t BigEndian32(const std::string& s, std::size_t at) {
  auto b = [&](std::size_t i) { return std::uint32_t(static_cast<unsigned char>(s[at + i])); };
  return b(0) << 24 | b(1) << 16 | b(2) << 8 | b(3);
}

void PutBigEndian32(std::string& s, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) s[at + std::size_t(i)] = char((v >> (24 - 8 * i)) & 0xff);
}

// Recomputes the CRC of the chunk starting at `at` (after its contents were changed).
void FixCrc(std::string& png, std::size_t at) {
  std::uint32_t length = BigEndian32(png, at);
  uLong crc = crc32(0L, reinterpret_cast<const Bytef*>(png.data() + at + 4), uInt(4 + length));
  PutBigEndian32(png, at + 8 + length, std::uint32_t(crc));
}

TEST(AssetsTexture, DecodesPngAndJpegToRgba) {
  TempDir root;
  root.Write("a.png", testing::EncodePng(5, 3));
  root.Write("b.jpg", testing::EncodeJpeg(16, 8));
  Assets assets(root.Path());
  log::Capture capture;

  auto png = assets.LoadTexture("a.png");
  ASSERT_NE(png, nullptr);
  EXPECT_EQ(png->name, "a.png");
  EXPECT_EQ(png->width, 5);
  EXPECT_EQ(png->height, 3);
  EXPECT_EQ(png->rgba, testing::Gradient(5, 3));  // exact, rows top to bottom

  auto jpg = assets.LoadTexture("b.jpg");
  ASSERT_NE(jpg, nullptr);
  EXPECT_EQ(jpg->width, 16);
  EXPECT_EQ(jpg->height, 8);
  ASSERT_EQ(jpg->rgba.size(), 16u * 8u * 4u);
  auto expected = testing::Gradient(16, 8);
  int worst = 0;
  for (std::size_t i = 0; i < expected.size(); ++i) worst = std::max(worst, std::abs(int(jpg->rgba[i]) - int(expected[i])));
  EXPECT_LT(worst, 40) << "lossy, but the same picture";
  EXPECT_TRUE(capture.Lines().empty());
}

TEST(AssetsTexture, IsCachedAndSharedWithSprites) {
  TempDir root;
  root.Write("Icons/a.png", testing::EncodePng(2, 2));
  Assets assets(root.Path());
  auto t = assets.LoadTexture("Icons/a.png");
  EXPECT_EQ(assets.LoadTexture("Icons/./a.png").get(), t.get());
  auto s = assets.LoadSprite("Icons/a.png");
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->texture.get(), t.get());
  EXPECT_EQ(assets.LoadSprite("Icons/a.png").get(), s.get());
}

TEST(AssetsTexture, DamagedPicturesAreRefusedOnceWithTheReason) {
  TempDir root;
  std::string good = testing::EncodePng(8, 8);
  std::size_t idat = good.find("IDAT") - 4;

  std::string badCrc = good;
  badCrc[idat + 8] ^= 0x01;  // first byte of the data; its CRC no longer matches

  std::string huge = good;  // a valid file that claims to be 9000 pixels on a side (81 million)
  PutBigEndian32(huge, 16, 9000);
  PutBigEndian32(huge, 20, 9000);
  FixCrc(huge, 8);

  // Valid headers that state sizes past the limits: the message gives the stated size.
  auto claiming = [&](std::uint32_t w, std::uint32_t h) {
    std::string png = good;
    PutBigEndian32(png, 16, w);
    PutBigEndian32(png, 20, h);
    FixCrc(png, 8);
    return png;
  };
  auto jpegClaiming = [](std::uint32_t w, std::uint32_t h) {
    std::string jpeg = testing::EncodeJpeg(8, 8);
    std::size_t sof = jpeg.find("\xFF\xC0");
    jpeg[sof + 5] = char(h >> 8), jpeg[sof + 6] = char(h & 0xFF);
    jpeg[sof + 7] = char(w >> 8), jpeg[sof + 8] = char(w & 0xFF);
    return jpeg;
  };

  // The image data itself damaged, the file's chunks intact (their CRCs made right again).
  auto withData = [&](auto change) {
    std::string png = good;
    const std::size_t at = png.find("IDAT") - 4;
    std::string data = png.substr(at + 8, BigEndian32(png, at));
    change(data);
    png.replace(at + 8, BigEndian32(png, at), data);
    PutBigEndian32(png, at, std::uint32_t(data.size()));
    FixCrc(png, at);
    return png;
  };
  const std::string jpeg = testing::EncodeJpeg(64, 64);
  std::string jpegJunk = jpeg;  // scan data overwritten by a marker the decoder cannot use there
  const std::size_t scan = jpeg.find("\xFF\xDA");
  for (std::size_t i = scan + 40; i < scan + 80; i += 2) jpegJunk[i] = char(0xFF), jpegJunk[i + 1] = char(0xD3);
  std::string jpegBadTable = jpeg;  // a Huffman table of more codes than there can be
  const std::size_t table = jpeg.find("\xFF\xC4");
  std::fill_n(jpegBadTable.begin() + std::ptrdiff_t(table) + 5, 16, char(0x7F));

  struct Case {
    const char* file;
    std::string bytes;
    const char* reason;
  } cases[] = {
      {"short_data.png", withData([](std::string& d) { d.resize(d.size() / 2); }), "PNG could not be decoded"},
      {"junk_data.png", withData([](std::string& d) { std::fill(d.begin() + 2, d.end(), '\x5a'); }),
       "PNG could not be decoded"},
      {"truncated.jpg", jpeg.substr(0, jpeg.size() / 2), "JPEG data is damaged"},
      {"junk.jpg", jpegJunk, "JPEG data is damaged"},
      {"bad_table.jpg", jpegBadTable, "JPEG could not be decoded (Bogus Huffman table definition)"},
      {"claims_100k.png", claiming(100000, 100000), "100000 x 100000 pixels is over the 64 Mpx limit"},
      {"truncated.png", good.substr(0, good.size() / 2), "PNG"},
      {"bad_crc.png", badCrc, "bad CRC"},
      {"huge.png", huge, "9000 x 9000 pixels is over the 64 Mpx limit"},
      {"square.png", claiming(16384, 16384), "16384 x 16384 pixels is over the 64 Mpx limit"},
      {"claims.png", claiming(60000, 60000), "60000 x 60000 pixels is over the 64 Mpx limit"},
      {"claims.jpg", jpegClaiming(60000, 60000), "60000 x 60000 pixels is over the 64 Mpx limit"},
      {"wide.png", claiming(20000, 16), "20000 x 16 pixels is over the limit of 16384 pixels on a side"},
      {"nothing.png", claiming(0, 16), "0 x 16 pixels is no picture"},
      {"empty.png", "", "empty"},
      {"text.png", "hello, not a picture", "not a readable image"},
      // Other kinds of picture, valid or not, never reach a decoder: one of them read past its
      // buffer on a PNM stating more pixels than it holds.
      {"claims_more.ppm", std::string("P6\n2121 46\n2121 455\n\xff\x1f\0\0", 24), "neither PNG nor JPEG"},
      {"small.bmp", std::string("\x42\x4d\x46\x00\x00\x00\x00\x00\x00\x00\x36\x00\x00\x00\x28\x00\x00\x00\x02\x00\x00\x00\x02\x00\x00\x00\x01\x00\x18\x00\x00\x00\x00\x00\x10\x00\x00\x00\x13\x0b\x00\x00\x13\x0b\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\xff\x00\xff\x00\x00\x00\xff\x00\x00\xff\xff\xff\x00\x00", 70), "neither PNG nor JPEG"},
      {"one.gif", std::string("\x47\x49\x46\x38\x39\x61\x01\x00\x01\x00\x80\x00\x00\x00\x00\x00\xff\xff\xff\x2c\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02\x44\x01\x00\x3b", 35), "neither PNG nor JPEG"},
      {"small.tga", std::string("\x00\x00\x02\x00\x00\x00\x00\x00\x00\x00\x00\x00\x02\x00\x02\x00\x18\x20\x00\x00\xff\x00\xff\x00\xff\x00\x00\xff\xff\xff", 30), "neither PNG nor JPEG"},
      {"folder.png/x", "x", "is a folder, not a file"},
  };
  for (auto& c : cases) root.Write(c.file, c.bytes);
  Assets assets(root.Path());
  for (auto& c : cases) {
    std::string file = fs::path(c.file).begin()->string();
    log::Capture capture;
    EXPECT_EQ(assets.LoadTexture(file), nullptr) << file;
    EXPECT_EQ(assets.LoadSprite(file), nullptr) << file;
    ASSERT_EQ(capture.Count(log::Level::Error), 1u) << file;
    EXPECT_THAT(capture.Lines()[0].text, HasSubstr(file));
    EXPECT_THAT(capture.Lines()[0].text, HasSubstr(c.reason));
  }
  log::Capture capture;
  EXPECT_EQ(assets.LoadTexture("missing.png"), nullptr);
  EXPECT_TRUE(capture.Contains(log::Level::Error, "missing.png"));
}

// PngSuite: every valid image decodes at the size its IHDR states; every corrupt one (x*) is
// refused without a crash.
TEST(AssetsTexture, PngSuite) {
  VITRINE_REQUIRE_TESTDATA("pngsuite/png");
  fs::path dir = testing::TestData("pngsuite/png");
  Assets assets(dir);
  int valid = 0, corrupt = 0;
  std::vector<fs::path> files;
  for (auto& e : fs::directory_iterator(dir))
    if (e.path().extension() == ".png") files.push_back(e.path());
  std::sort(files.begin(), files.end());
  for (auto& path : files) {
    std::string name = path.filename().string();
    log::Capture capture;
    auto t = assets.LoadTexture(name);
    if (name[0] == 'x') {
      ++corrupt;
      EXPECT_EQ(t, nullptr) << name << " is corrupt and must be refused";
      EXPECT_EQ(capture.Count(log::Level::Error), 1u) << name;
      continue;
    }
    ++valid;
    std::string bytes = testing::ReadFile(path);
    ASSERT_GE(bytes.size(), 24u) << name;
    ASSERT_NE(t, nullptr) << name << ": " << (capture.Lines().empty() ? "" : capture.Lines()[0].text);
    EXPECT_EQ(t->width, int(BigEndian32(bytes, 16))) << name;
    EXPECT_EQ(t->height, int(BigEndian32(bytes, 20))) << name;
    EXPECT_EQ(t->rgba.size(), std::size_t(t->width) * std::size_t(t->height) * 4) << name;
  }
  EXPECT_EQ(corrupt, 14);
  EXPECT_EQ(valid, 161);
  std::printf("PngSuite: %d valid images loaded, %d corrupt ones refused\n", valid, corrupt);
}

// The side limit for one test; the default again after it.
struct SideLimit {
  explicit SideLimit(int side) { SetTextureSideLimit(side); }
  ~SideLimit() { SetTextureSideLimit(kDefaultTextureSideLimit); }
};

TEST(AssetsTexture, APictureOverTheSideLimitIsHalvedUntilItFitsAveragedInLinearLight) {
  struct Case {
    int w, h, limit, wantW, wantH;
  } cases[] = {
      {8, 6, 3, 2, 1},   // 8x6, 4x3, 2x1
      {5, 3, 4, 2, 1},   // odd sides round down
      {1, 9, 2, 1, 2},   // a side of 1 stays 1
      {4, 4, 4, 4, 4},   // fits: as stored
      {6, 6, 0, 6, 6},   // no limit
  };
  TempDir root;
  for (const Case& c : cases) {
    const std::string name = std::to_string(c.w) + "x" + std::to_string(c.h) + "-" + std::to_string(c.limit) + ".png";
    root.Write(name, testing::EncodeCheckerPng(c.w, c.h));
    SideLimit limit(c.limit);
    Assets assets(root.Path());
    auto t = assets.LoadTexture(name);
    ASSERT_NE(t, nullptr) << name;
    EXPECT_EQ(t->width, c.wantW) << name;
    EXPECT_EQ(t->height, c.wantH) << name;
    ASSERT_EQ(t->rgba.size(), std::size_t(c.wantW) * std::size_t(c.wantH) * 4) << name;
  }
  // A JPEG the same way (decoded a row at a time): each pixel the average of the 4 x 4 it covers.
  root.Write("gradient.jpg", testing::EncodeJpeg(16, 8));
  {
    SideLimit limit(4);
    Assets assets(root.Path());
    auto t = assets.LoadTexture("gradient.jpg");
    ASSERT_NE(t, nullptr);
    ASSERT_EQ(t->width, 4);
    ASSERT_EQ(t->height, 2);
    const auto full = testing::Gradient(16, 8);
    for (int y = 0; y < 2; ++y)
      for (int x = 0; x < 4; ++x) {
        // Blue and alpha are flat; red and green step by 16 a pixel, so the mean in linear light
        // lies within the block's range.
        const std::uint8_t* p = &t->rgba[std::size_t(y * 4 + x) * 4];
        EXPECT_GE(p[0] + 8, full[std::size_t(y * 4 * 16 + x * 4) * 4]) << x << "," << y;
        EXPECT_LE(p[0], full[std::size_t(y * 4 * 16 + x * 4 + 3) * 4] + 8) << x << "," << y;
        EXPECT_NEAR(p[2], 200, 8);
        EXPECT_EQ(p[3], 255);
      }
  }

  // Half black, half white is half the light: sRGB 188, not the 128 of averaging the bytes.
  root.Write("checker.png", testing::EncodeCheckerPng(4, 4));
  SideLimit limit(2);
  Assets assets(root.Path());
  auto t = assets.LoadTexture("checker.png");
  ASSERT_NE(t, nullptr);
  for (std::size_t i = 0; i < t->rgba.size(); i += 4) {
    EXPECT_EQ(t->rgba[i], 188);
    EXPECT_EQ(t->rgba[i + 3], 255) << "alpha as stored";
  }
}

}  // namespace
}  // namespace vitrine
