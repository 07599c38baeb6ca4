#include <gtest/gtest.h>

#include "platform/math/math.h"
#include "support/near.h"

namespace vitrine {
namespace {

using ::vitrine::testing::ExpectNear;

TEST(Matrix4x4, TrsScalesThenRotatesThenMovesAPointLikeTheQuaternionDoes) {
  struct Case {
    Vector3 position;
    Vector3 euler;
    Vector3 scale;
  } cases[] = {
      {{0, 0, 0}, {0, 0, 0}, {1, 1, 1}},
      {{1, 2, 3}, {0, 90, 0}, {1, 1, 1}},
      {{-4, 0.5f, 2}, {30, 45, 60}, {2, 0.5f, 3}},
      {{0, 0, 0}, {0, 0, 0}, {-1, 1, 1}},  // a mirror
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(ToString(c.euler));
    Quaternion q = Quaternion::Euler(c.euler);
    Matrix4x4 m = Matrix4x4::TRS(c.position, q, c.scale);
    for (Vector3 p : {Vector3{0, 0, 0}, Vector3{1, 0, 0}, Vector3{0.3f, -2, 5}}) {
      ExpectNear(m.MultiplyPoint3x4(p), c.position + q * Vector3::Scale(c.scale, p));
      ExpectNear(m.MultiplyVector(p), q * Vector3::Scale(c.scale, p));
    }
    // Columns hold the axes, then the position (what GL reads column-major).
    EXPECT_FLOAT_EQ(m.m[12], c.position.x);
    EXPECT_FLOAT_EQ(m.At(1, 3), c.position.y);
  }
}

TEST(Matrix4x4, ProductAppliesTheRightFactorFirstAndTheInverseUndoesIt) {
  Matrix4x4 a = Matrix4x4::TRS({1, 0, 0}, Quaternion::Euler(0, 90, 0), {2, 2, 2});
  Matrix4x4 b = Matrix4x4::Translate({0, 0, 1});
  Vector3 p{0.5f, 1, -1};
  ExpectNear((a * b).MultiplyPoint(p), a.MultiplyPoint(b.MultiplyPoint(p)));
  Matrix4x4 id = a * a.Inverse();
  for (int i = 0; i < 16; ++i) EXPECT_NEAR(id.m[i], Matrix4x4::Identity().m[i], 1e-5f) << i;
  EXPECT_TRUE((a.Transpose().Transpose() == a));
  // A singular matrix has no inverse: the identity stands in, never NaN.
  Matrix4x4 flat = Matrix4x4::Scale({1, 0, 1});
  EXPECT_EQ(flat.Determinant(), 0);
  EXPECT_TRUE(flat.Inverse().IsIdentity());
}

TEST(Matrix4x4, PerspectiveLooksAlongPlusZAndMapsTheClipPlanesToMinusOneAndOne) {
  float fov = 60, aspect = 2, n = 0.5f, f = 100;
  Matrix4x4 p = Matrix4x4::Perspective(fov, aspect, n, f);
  ExpectNear(p.MultiplyPoint({0, 0, n}), {0, 0, -1});
  ExpectNear(p.MultiplyPoint({0, 0, f}), {0, 0, 1}, 1e-3f);
  // The top edge of the field of view at depth d is y = d tan(fov / 2); x reaches aspect times that.
  float d = 10, half = d * std::tan(fov / 2 * kDegToRad);
  Vector3 top = p.MultiplyPoint({0, half, d});
  EXPECT_NEAR(top.y, 1, 1e-4f);
  EXPECT_NEAR(p.MultiplyPoint({aspect * half, 0, d}).x, 1, 1e-4f);
  // Left stays left (x right in both spaces), and behind the camera w turns negative.
  EXPECT_LT(p.MultiplyPoint({-1, 0, d}).x, 0);
  EXPECT_LT(p.At(3, 2) * -1.0f, 0);
}

TEST(Matrix4x4, OrthoMapsItsBoxOntoTheClipCube) {
  Matrix4x4 o = Matrix4x4::Ortho(0, 540, 0, 960, -1, 1);
  ExpectNear(o.MultiplyPoint({0, 0, 0}), {-1, -1, 0});
  ExpectNear(o.MultiplyPoint({540, 960, 0}), {1, 1, 0});
  ExpectNear(o.MultiplyPoint({270, 480, 1}), {0, 0, 1});
}

}  // namespace
}  // namespace vitrine

namespace vitrine {
namespace {

TEST(EulerAngles, ReadBackInTheirTextFormWithoutANegativeZero) {
  // A yaw alone leaves a pitch that may come out as -0; its text must still read "0".
  for (float yaw : {30.0f, 90.0f, 200.0f, 359.0f}) {
    Vector3 e = Quaternion::Euler(0, yaw, 0).EulerAngles();
    EXPECT_EQ(ToString(e), "(0, " + FormatFloat(yaw) + ", 0)") << yaw;
  }
  EXPECT_EQ(FormatFloat(Repeat360(-0.0f)), "0");
  EXPECT_EQ(FormatFloat(Repeat360(-360.0f)), "0");
}

}  // namespace
}  // namespace vitrine
