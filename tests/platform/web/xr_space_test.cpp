// WebXR's space (right-handed, -z forward) into the engine's (+z forward) and back: poses, the
// rays of selects, the hits along them, and the pixel a ray's point is seen at.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/web/xr_space.h"

namespace vitrine::web::xr {
namespace {

constexpr float kEps = 1e-4f;

void ExpectNear(Vector3 a, Vector3 b, const char* what) {
  EXPECT_NEAR(a.x, b.x, kEps) << what;
  EXPECT_NEAR(a.y, b.y, kEps) << what;
  EXPECT_NEAR(a.z, b.z, kEps) << what;
}

// A WebXR rotation by `degrees` about `axis`, as WebXR (right-handed) turns: counter-clockwise
// seen from the axis's tip.
Quaternion XrTurn(float degrees, Vector3 axis) {
  const float h = degrees * 0.5f * kDegToRad, n = std::sqrt(axis.x * axis.x + axis.y * axis.y + axis.z * axis.z);
  const float s = std::sin(h) / n;
  return {axis.x * s, axis.y * s, axis.z * s, std::cos(h)};
}

// Rotates v by q with the right-handed formula, independent of the engine's math.
Vector3 XrRotate(Quaternion q, Vector3 v) {
  const Vector3 u{q.x, q.y, q.z};
  auto cross = [](Vector3 a, Vector3 b) { return Vector3{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; };
  const Vector3 t = cross(u, v) * 2.0f;
  return v + t * q.w + cross(u, t);
}

struct Pose {
  const char* name;
  Vector3 position;
  Quaternion rotation;
  Vector3 engineForward;  // where the viewer looks, in the engine's space
};

// Viewer poses as the browser gives them, and where each looks in the engine's world.
const Pose kPoses[] = {
    {"level, forward", {0, 1.6f, 0}, {0, 0, 0, 1}, {0, 0, 1}},
    {"turned left", {0.5f, 1.6f, -2}, XrTurn(90, {0, 1, 0}), {-1, 0, 0}},
    {"turned right", {-1, 1.2f, 3}, XrTurn(-90, {0, 1, 0}), {1, 0, 0}},
    {"looking down", {0, 1.6f, 0}, XrTurn(-90, {1, 0, 0}), {0, -1, 0}},
    {"looking up a little", {2, 1, 1}, XrTurn(30, {1, 0, 0}), {0, 0.5f, 0.8660254f}},
    {"rolled", {0, 1.5f, 0}, XrTurn(45, {0, 0, 1}), {0, 0, 1}},
    {"turned and tilted", {0.3f, 1.4f, -0.7f}, XrTurn(40, {0, 1, 0}) * XrTurn(-50, {1, 0, 0}), {0, 0, 0}},
};

TEST(XrSpace, PosesMirrorInZAndLookTheSameWay) {
  for (const Pose& pose : kPoses) {
    SCOPED_TRACE(pose.name);
    const Vector3 p = ToEngine(pose.position);
    EXPECT_EQ(p, (Vector3{pose.position.x, pose.position.y, -pose.position.z}));
    const Quaternion q = ToEngine(pose.rotation);
    // Every direction the browser's rotation turns, the engine's turns to its mirror: forward,
    // up and right stay forward, up and right in the picture.
    for (Vector3 v : {Vector3{0, 0, -1}, Vector3{0, 1, 0}, Vector3{1, 0, 0}, Vector3{0.3f, -0.4f, 0.5f}})
      ExpectNear(q * ToEngine(v), ToEngine(XrRotate(pose.rotation, v)), "a turned direction");
    if (pose.engineForward.x != 0 || pose.engineForward.y != 0 || pose.engineForward.z != 0)
      ExpectNear(q * Vector3::Forward(), pose.engineForward, "the engine's forward");
    // Back again: the mirror is its own inverse.
    EXPECT_EQ(ToXr(p), pose.position);
    EXPECT_EQ(ToXr(q), pose.rotation);
  }
}

TEST(XrSpace, ARayRunsAlongMinusZOfItsPoseAndItsHitsLieOnTheEngineRay) {
  struct Case {
    const char* name;
    Vector3 origin;
    Quaternion rotation;
    float distance;
    Vector3 point;  // WebXR's space
  };
  const Case cases[] = {
      {"straight ahead", {0, 1.6f, 0}, {0, 0, 0, 1}, 10, {0, 1.6f, -10}},
      {"to the left", {0, 1.6f, 0}, XrTurn(90, {0, 1, 0}), 2, {-2, 1.6f, 0}},
      {"straight down", {1, 1.6f, 2}, XrTurn(-90, {1, 0, 0}), 1.6f, {1, 0, 2}},
      {"down and ahead", {0, 1.6f, 0}, XrTurn(-45, {1, 0, 0}), std::sqrt(2.0f) * 1.6f, {0, 0, -1.6f}},
      {"no length", {3, 2, 1}, XrTurn(70, {0, 1, 0}), 0, {3, 2, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Vector3 far = AlongRay(c.origin, c.rotation, c.distance);
    ExpectNear(far, c.point, "the ray's point");
    // The same point in the engine: from the mirrored origin along the mirrored pose's forward.
    ExpectNear(ToEngine(far), ToEngine(c.origin) + ToEngine(c.rotation) * Vector3{0, 0, c.distance},
               "the engine's ray");
  }
}

TEST(XrSpace, APointInTheViewersSpaceIsSeenAtItsPixel) {
  const Vector2 picture{1080, 1920};
  const float fov = 60, t = std::tan(30 * kDegToRad), aspect = 1080.0f / 1920;
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    const char* name;
    Vector3 point;
    std::optional<Vector2> pixel;
  };
  const Case cases[] = {
      {"ahead", {0, 0, -5}, Vector2{540, 960}},
      {"the top edge", {0, 2 * t, -2}, Vector2{540, 1920}},
      {"the bottom left corner", {-3 * t * aspect, -3 * t, -3}, Vector2{0, 0}},
      {"a quarter up and right", {0.5f * t * aspect, 0.5f * t, -1}, Vector2{810, 1440}},
      {"just past the right edge", {1.01f * t * aspect, 0, -1}, std::nullopt},
      {"above the picture", {0, 1.5f * t, -1}, std::nullopt},
      {"behind the eye", {0, 0, 5}, std::nullopt},
      {"at the eye", {0, 0, 0}, std::nullopt},
      {"not finite", {nan, 0, -1}, std::nullopt},
      {"infinitely far", {0, 0, -std::numeric_limits<float>::infinity()}, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::optional<Vector2> seen = PixelOf(c.point, fov, picture);
    ASSERT_EQ(seen.has_value(), c.pixel.has_value());
    if (!seen) continue;
    EXPECT_NEAR(seen->x, c.pixel->x, 0.05f);
    EXPECT_NEAR(seen->y, c.pixel->y, 0.05f);
  }
  EXPECT_FALSE(PixelOf({0, 0, -1}, fov, {0, 0})) << "no picture yet";
  EXPECT_FALSE(PixelOf({0, 0, -1}, 0, picture)) << "no field of view";
}

// A select's ray through a chosen pixel, made as a test would aim it, comes back to that pixel:
// the ray's point and the pixel agree for the whole picture, turned or not.
TEST(XrSpace, ARayAimedThroughAPixelComesBackToIt) {
  const Vector2 picture{720, 1280};
  const float fov = 70, t = std::tan(35 * kDegToRad), aspect = 720.0f / 1280;
  for (Vector2 want : {Vector2{360, 640}, Vector2{10, 1270}, Vector2{700, 30}, Vector2{75, 1190}}) {
    const Vector3 d{(want.x / picture.x * 2 - 1) * t * aspect, (want.y / picture.y * 2 - 1) * t, -1};
    // The rotation from (0, 0, -1) to d: about (0,0,-1) x d, by the angle between them.
    const float n = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    const Vector3 axis{d.y / n, -d.x / n, 0};
    const float angle = std::acos(-d.z / n) / kDegToRad;
    const Quaternion q = (axis.x == 0 && axis.y == 0) ? Quaternion{0, 0, 0, 1} : XrTurn(angle, axis);
    const std::optional<Vector2> seen = PixelOf(AlongRay({0, 0, 0}, q, 10), fov, picture);
    ASSERT_TRUE(seen);
    EXPECT_NEAR(seen->x, want.x, 0.1f);
    EXPECT_NEAR(seen->y, want.y, 0.1f);
  }
}

}  // namespace
}  // namespace vitrine::web::xr
