// Decimal numbers read as std::from_chars reads them, so that both standard libraries the app
// builds with take and refuse the same texts.
#include "platform/base/number.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <string>

namespace vitrine {
namespace {

TEST(Number, TakesWhatFromCharsTakesAndRefusesTheRest) {
  struct Case {
    std::string text;
    std::optional<double> value;
  };
  const Case cases[] = {
      {"0", 0},         {"-2.5", -2.5},   {"1e3", 1000},     {"1E-2", 0.01},   {"2.5e+1", 25},
      {".5", 0.5},      {"5.", 5},        {"007", 7},        {"", {}},         {"-", {}},
      {".", {}},        {"+1", {}},       {" 1", {}},        {"1 ", {}},       {"1e", {}},
      {"1e+", {}},      {"0x10", {}},     {"inf", {}},       {"nan", {}},      {"1,5", {}},
      {"1e999", {}},    {"-1e999", {}},   {"1e-999", {}},    {"1.2.3", {}},    {"--1", {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ParseFiniteDouble(c.text), c.value) << '"' << c.text << '"';
#if defined(__cpp_lib_to_chars) && __cpp_lib_to_chars >= 201611L
    // Where the standard library has it, it agrees.
    double standard = 0;
    auto [end, ec] = std::from_chars(c.text.data(), c.text.data() + c.text.size(), standard);
    bool taken = !c.text.empty() && ec == std::errc() && end == c.text.data() + c.text.size() && std::isfinite(standard);
    EXPECT_EQ(taken, c.value.has_value()) << '"' << c.text << '"';
#endif
  }
}

TEST(Number, AFloatPastItsRangeIsRefusedEitherWay) {
  EXPECT_EQ(ParseFiniteFloat("0.25"), 0.25f);
  EXPECT_EQ(ParseFiniteFloat("-0"), -0.0f);
  EXPECT_EQ(ParseFiniteFloat("1e39"), std::nullopt);
  EXPECT_EQ(ParseFiniteFloat("1e-50"), std::nullopt);
  EXPECT_EQ(ParseFiniteFloat("3.4e38"), 3.4e38f);
}

}  // namespace
}  // namespace vitrine
