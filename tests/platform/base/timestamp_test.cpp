#include "platform/base/timestamp.h"

#include <gtest/gtest.h>

namespace vitrine {
namespace {

TEST(UtcTimestampTest, WritesTheUtcMomentInTheCompactForm) {
  EXPECT_EQ(UtcTimestamp(1369353600), "20130524T000000Z");  // the signing example's date
  EXPECT_EQ(UtcTimestamp(0), "19700101T000000Z");
  EXPECT_EQ(UtcTimestamp(951868799), "20000229T235959Z");  // a leap day's last second
  EXPECT_EQ(UtcTimestampNow().size(), 16u);
}

}  // namespace
}  // namespace vitrine
