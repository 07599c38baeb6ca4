#pragma once
// Comparing points and directions with a tolerance, each axis on its own.
//
//   vitrine::testing::ExpectNear(t.Position(), {0, 1.8f, -3});
//   vitrine::testing::ExpectNear(t.Forward(), {-1, 0, 0}, "child forward", 1e-5f);
#include <gtest/gtest.h>

#include <string>

#include "platform/math/math.h"

namespace vitrine::testing {

// Each of x, y and z within `tolerance` of the expected one; a failure names both points and
// `what` when given.
inline void ExpectNear(Vector3 actual, Vector3 expected, const std::string& what, float tolerance = 1e-4f) {
  const std::string both = (what.empty() ? "" : what + ": ") + ToString(actual) + " vs " + ToString(expected);
  EXPECT_NEAR(actual.x, expected.x, tolerance) << both;
  EXPECT_NEAR(actual.y, expected.y, tolerance) << both;
  EXPECT_NEAR(actual.z, expected.z, tolerance) << both;
}

inline void ExpectNear(Vector3 actual, Vector3 expected, float tolerance = 1e-4f) {
  ExpectNear(actual, expected, std::string(), tolerance);
}

}  // namespace vitrine::testing
