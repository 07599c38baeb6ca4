// The one colour parser: the hexadecimal forms, and everything near them that is refused.
#include <gtest/gtest.h>

#include <optional>

#include "platform/math/math.h"

namespace vitrine {
namespace {

TEST(ParseHexColor, ReadsTheFourHexFormsInAnyCase) {
  struct Case {
    const char* text;
    Color want;
  } cases[] = {
      {"#FF8000", {1, 128 / 255.0f, 0, 1}},
      {"#ff800040", {1, 128 / 255.0f, 0, 64 / 255.0f}},
      {"#F80", {1, 136 / 255.0f, 0, 1}},  // each digit doubled: #FF8800
      {"#f804", {1, 136 / 255.0f, 0, 68 / 255.0f}},
      {"#000000", {0, 0, 0, 1}},
      {"#aBcDeF00", {0xab / 255.0f, 0xcd / 255.0f, 0xef / 255.0f, 0}},
  };
  for (const Case& c : cases) {
    std::optional<Color> got = ParseHexColor(c.text);
    ASSERT_TRUE(got) << c.text;
    EXPECT_EQ(*got, c.want) << c.text;
  }
}

TEST(ParseHexColor, RefusesEveryOtherText) {
  for (const char* text : {"", "#", "FF8000", "#FF", "#FF800", "#FF80000", "#FF8000400", "#GGG", "#FF800G",
                           " #FFF", "#FFF ", "#+FF", "red", "#-1-1-1"})
    EXPECT_FALSE(ParseHexColor(text)) << '"' << text << '"';
}

}  // namespace
}  // namespace vitrine
