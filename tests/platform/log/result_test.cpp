// Results that carry a value or the message of what was wrong.
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>

#include "platform/log/result.h"

namespace vitrine {
namespace {

Result<int> Parse(const std::string& text) {
  // Empty text is tested by itself because find_first_not_of finds nothing in it and would let it
  // through to stoi, which throws on it.
  if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos)
    return Fail("not a number: \"" + text + "\"");
  return std::stoi(text);
}

// Passes a failure on unchanged, as callers that only forward the message do.
Result<int> Twice(const std::string& text) {
  Result<int> n = Parse(text);
  // The message is wrapped in Fail again, so "4x" yields the same text here as from Parse.
  if (!n) return Fail(n.Error());
  return *n * 2;
}

TEST(ResultTest, HoldsAValueOrAMessage) {
  Result<int> good = Twice("21");
  ASSERT_TRUE(good);
  EXPECT_EQ(*good, 42);
  EXPECT_EQ(good.Error(), "");

  Result<int> bad = Twice("4x");
  EXPECT_FALSE(bad);
  EXPECT_EQ(bad.Error(), "not a number: \"4x\"");
  EXPECT_THROW((void)bad.Value(), std::logic_error);
}

TEST(ResultTest, AStringValueIsNotTakenForTheMessage) {
  // Value and message are both strings here, so only the Fail wrapper tells a failure from a
  // value.
  Result<std::string> value = std::string("file:///a");
  ASSERT_TRUE(value);
  EXPECT_EQ(*value, "file:///a");
  EXPECT_EQ(value.Error(), "");
  Result<std::string> failed = Fail("file:///a: no such file");
  EXPECT_FALSE(failed);
  EXPECT_EQ(failed.Error(), "file:///a: no such file");
}

TEST(ResultTest, MoveOnlyValuesAreHandedOut) {
  Result<std::unique_ptr<int>> r = std::make_unique<int>(7);
  ASSERT_TRUE(r);
  // A unique_ptr can't be copied, so the result is made an rvalue to let Value give up its
  // content.
  std::unique_ptr<int> taken = std::move(r).Value();
  ASSERT_TRUE(taken);
  EXPECT_EQ(*taken, 7);
}

TEST(ResultTest, VoidFormIsGoodByDefault) {
  // The return type is spelled out because the two returns have different types and none could be
  // deduced.
  auto save = [](bool ok) -> Result<void> {
    if (!ok) return Fail("prefs.json: cannot be written");
    return {};
  };
  EXPECT_TRUE(save(true));
  EXPECT_EQ(save(true).Error(), "");
  Result<void> failed = save(false);
  EXPECT_FALSE(failed);
  EXPECT_EQ(failed.Error(), "prefs.json: cannot be written");
}

}  // namespace
}  // namespace vitrine
