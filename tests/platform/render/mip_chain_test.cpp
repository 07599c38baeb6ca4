// The mip chain made on the CPU at upload: the sizes of every level down to 1 x 1, and what a
// level holds (colour averaged in linear light when it is sRGB, alpha and data as they are).
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "platform/render/mip_chain.h"

namespace vitrine::render {
namespace {

std::vector<std::pair<int, int>> SizesBelow(int w, int h) {
  std::vector<std::uint8_t> pixels(std::size_t(w) * std::size_t(h) * 4, 0);
  MipChain chain(w, h, pixels.data(), true);
  std::vector<std::pair<int, int>> out;
  while (chain.Next()) out.emplace_back(chain.Width(), chain.Height());
  return out;
}

TEST(MipChain, EveryLevelIsHalfTheOneAboveRoundedDownToOneByOne) {
  struct Case {
    int w, h;
    std::vector<std::pair<int, int>> below;
  };
  const Case cases[] = {
      {1, 1, {}},
      {2, 2, {{1, 1}}},
      {8, 2, {{4, 1}, {2, 1}, {1, 1}}},
      {1, 4, {{1, 2}, {1, 1}}},
      {5, 3, {{2, 1}, {1, 1}}},
      {7, 7, {{3, 3}, {1, 1}}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SizesBelow(c.w, c.h), c.below) << c.w << " x " << c.h;
    EXPECT_EQ(MipChain::Levels(c.w, c.h), int(c.below.size()) + 1) << c.w << " x " << c.h;
  }
}

TEST(MipChain, SrgbColourIsAveragedInLinearLightAndAlphaAndDataAsTheyAre) {
  // A 2 x 2 checker of black and white, half transparent on the white squares.
  const std::vector<std::uint8_t> checker = {0, 0, 0, 255, 255, 255, 255, 0,  //
                                             255, 255, 255, 0, 0, 0, 0, 255};
  MipChain srgb(2, 2, checker.data(), true);
  ASSERT_TRUE(srgb.Next());
  // Half the light of white is sRGB 188, not the 128 a plain mean of the bytes gives.
  EXPECT_EQ(std::vector<std::uint8_t>(srgb.Pixels(), srgb.Pixels() + 4), (std::vector<std::uint8_t>{188, 188, 188, 128}));
  EXPECT_FALSE(srgb.Next());
  MipChain data(2, 2, checker.data(), false);
  ASSERT_TRUE(data.Next());
  EXPECT_EQ(std::vector<std::uint8_t>(data.Pixels(), data.Pixels() + 4), (std::vector<std::uint8_t>{128, 128, 128, 128}));
}

TEST(MipChain, EachTexelIsTheMeanOfItsOwnSquareAndAOneWideEdgeRepeats) {
  // 4 x 2, linear: each half of the picture has its own value; the level keeps them apart.
  std::vector<std::uint8_t> halves;
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 4; ++x) {
      const std::uint8_t v = x < 2 ? std::uint8_t(10 + y * 20) : std::uint8_t(200);
      halves.insert(halves.end(), {v, v, v, 255});
    }
  MipChain chain(4, 2, halves.data(), false);
  ASSERT_TRUE(chain.Next());
  ASSERT_EQ(chain.Width(), 2);
  EXPECT_EQ(chain.Pixels()[0], 20);  // (10 + 10 + 30 + 30) / 4
  EXPECT_EQ(chain.Pixels()[4], 200);
  // 1 wide, 2 tall: the single column is its own neighbour, the rows are averaged.
  const std::vector<std::uint8_t> column = {0, 100, 200, 255, 100, 200, 0, 255};
  MipChain tall(1, 2, column.data(), false);
  ASSERT_TRUE(tall.Next());
  EXPECT_EQ(std::vector<std::uint8_t>(tall.Pixels(), tall.Pixels() + 4), (std::vector<std::uint8_t>{50, 150, 100, 255}));
}

}  // namespace
}  // namespace vitrine::render
