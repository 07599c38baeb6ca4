/*
 * Checks the angle conventions of Quaternion and the way a Transform combines its local values
 * with those of its parents. Angles are in degrees, y is up and z is forward. The fixture gives
 * each test a fresh scene, in which the tests set local or world values and read back the other
 * kind. Results are compared with a tolerance, and rotations as rotations where different numbers
 * can mean the same turn.
 */
#include <gtest/gtest.h>

#include "platform/log/log.h"
#include "platform/scene/engine.h"
#include "support/near.h"

namespace vitrine {
namespace {

using ::vitrine::testing::ExpectNear;

TEST(Euler, APositivePitchLooksDownSoACameraBehindTheTargetStandsAboveIt) {
  Quaternion q = Quaternion::Euler(30, 0, 0);
  Vector3 target{1, 2, 3};
  // Pitching the offset (0, 0, -10) by 30 degrees lifts it by 10 * sin 30 = 5 and leaves about
  // -8.66 on z.
  Vector3 camera = target + q * Vector3(0, 0, -10);
  EXPECT_GT(camera.y, target.y);
  EXPECT_NEAR(camera.y - target.y, 5.0f, 1e-4f);
  EXPECT_LT((q * Vector3::Forward()).y, 0);  // looking down
  // Yaw +90 turns forward to +x (right).
  ExpectNear(Quaternion::Euler(0, 90, 0) * Vector3::Forward(), {1, 0, 0});
}

TEST(Euler, ReadBackGivesEachAngleInZeroTo360) {
  struct Case {
    // The angles given and those expected back, for example -30 + 360 = 330 and 725 - 2 * 360 = 5.
    Vector3 in, out;
  } cases[] = {
      {{30, 0, 0}, {30, 0, 0}},       {{-30, 0, 0}, {330, 0, 0}},  {{0, -90, 0}, {0, 270, 0}},
      {{10, 20, 30}, {10, 20, 30}},   {{0, 360, 0}, {0, 0, 0}},    {{-10, -20, -30}, {350, 340, 330}},
      {{45, 725, 0}, {45, 5, 0}},
  };
  for (auto& c : cases) {
    Vector3 e = Quaternion::Euler(c.in).EulerAngles();
    SCOPED_TRACE(ToString(c.in));
    for (float v : {e.x, e.y, e.z}) {
      EXPECT_GE(v, 0);
      EXPECT_LT(v, 360);
    }
    // Compare as rotations (near-360 values may read back as 0).
    EXPECT_TRUE(Quaternion::Same(Quaternion::Euler(e), Quaternion::Euler(c.out)));
    // Comparing the angles one by one works because no pitch here goes beyond 90 degrees. A pitch
    // of 120 is the same rotation as a pitch of 60 with yaw and roll both at 180, so it could read
    // back differently.
    ExpectNear(e, c.out, 1e-2f);
  }
}

TEST(Euler, ZThenXThenYOrder) {
  Quaternion q = Quaternion::Euler(20, 40, 60);
  // The rightmost factor acts on a vector first: roll about z, then pitch about x, then yaw about
  // y.
  Quaternion manual = Quaternion::AngleAxis(40, Vector3::Up()) * Quaternion::AngleAxis(20, Vector3::Right()) *
                      Quaternion::AngleAxis(60, Vector3::Forward());
  EXPECT_TRUE(Quaternion::Same(q, manual));
}

TEST(Quaternion, LerpTakesTheShorterArcAndClampsItsFactor) {
  Quaternion a = Quaternion::Euler(0, 10, 0), b = Quaternion::Euler(0, 350, 0);
  Quaternion mid = Quaternion::Lerp(a, b, 0.5f);
  // From 10 to 350 is 20 degrees through 0 but 340 the other way, so the middle is 0 and not 180.
  EXPECT_NEAR(mid.EulerAngles().y, 0, 1e-3f);
  EXPECT_TRUE(Quaternion::Same(Quaternion::Lerp(a, b, 5), b));
  EXPECT_TRUE(Quaternion::Same(Quaternion::Lerp(a, b, -1), a));
}

// Parent has Child below it, and Other is a second root. The pointers do not own the objects; they
// are valid while the engine's scene holds them.
class TransformTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine.LoadScene([&](Scene& s) {
      parent = &s.CreateObject("Parent");
      child = &s.CreateObject("Child", &parent->GetTransform());
      other = &s.CreateObject("Other");
    });
  }
  Engine engine;
  SceneObject *parent = nullptr, *child = nullptr, *other = nullptr;
};

TEST_F(TransformTest, WorldPoseComposesPositionRotationAndScaleOfTheParents) {
  Transform& p = parent->GetTransform();
  p.SetLocalPosition({10, 0, 0});
  p.SetLocalEulerAngles({0, 90, 0});
  p.SetLocalScale({2, 2, 2});
  Transform& c = child->GetTransform();
  c.SetLocalPosition({0, 0, 1});
  // Scale, rotation, then translation: (0, 0, 1) doubles to (0, 0, 2), the yaw turns it to (2, 0,
  // 0), and adding (10, 0, 0) gives 12 on x.
  ExpectNear(c.Position(), {12, 0, 0});
  ExpectNear(c.LossyScale(), {2, 2, 2});
  c.SetPosition({10, 5, 0});
  // The way back: (10, 5, 0) less the parent's position is (0, 5, 0), which the yaw leaves alone
  // and the scale halves to 2.5.
  ExpectNear(c.LocalPosition(), {0, 2.5f, 0});
  c.SetRotation(Quaternion::Identity());
  // To face forward in the world under a parent turned by 90, the child needs -90, read back as
  // 270.
  EXPECT_NEAR(c.LocalEulerAngles().y, 270, 1e-3f);
  ExpectNear(c.InverseTransformPoint(c.TransformPoint({1, 2, 3})), {1, 2, 3});
}

TEST_F(TransformTest, ReparentingKeepsOrDropsTheWorldPose) {
  Transform& p = parent->GetTransform();
  p.SetLocalPosition({5, 0, 0});
  p.SetLocalEulerAngles({0, 45, 0});
  p.SetLocalScale({2, 1, 1});
  Transform& o = other->GetTransform();
  o.SetLocalPosition({1, 2, 3});
  o.SetLocalEulerAngles({0, 90, 0});
  o.SetParent(&p, true);
  ExpectNear(o.Position(), {1, 2, 3});
  EXPECT_TRUE(Quaternion::Same(o.Rotation(), Quaternion::Euler(0, 90, 0)));
  EXPECT_EQ(p.ChildCount(), 2);
  // The fixture's Child keeps index 0; a newly attached child goes to the end.
  EXPECT_EQ(&p.Child(1), &o);

  Vector3 local = o.LocalPosition();
  o.SetParent(nullptr, false);
  // With false the local values are kept, so without a parent the old local position becomes the
  // world position.
  ExpectNear(o.Position(), local);
  EXPECT_EQ(engine.ActiveScene()->Roots().back().get(), other);
}

TEST_F(TransformTest, ReparentingUnderItsOwnDescendantIsRefused) {
  log::Capture logs;
  // This would close a loop in the hierarchy, so the call logs an error and Parent stays a root.
  parent->GetTransform().SetParent(&child->GetTransform());
  EXPECT_EQ(parent->Parent(), nullptr);
  EXPECT_EQ(logs.Count(log::Level::Error), 1u);
}

TEST_F(TransformTest, LookAtWithWorldUpAndRotateAroundAPoint) {
  Transform& t = other->GetTransform();
  t.SetPosition({0, 1.8f, -5});
  t.LookAt(Vector3{0, 0, 0});
  Vector3 f = t.Forward();
  ExpectNear(f, (Vector3{0, -1.8f, 5}).Normalized());
  EXPECT_NEAR(t.Right().y, 0, 1e-5f);  // no roll
  EXPECT_GT(t.EulerAngles().x, 0);     // pitched down

  t.SetPosition({0, 0, -5});
  t.SetRotation(Quaternion::Identity());
  // Both position and rotation turn: the offset (0, 0, -5) becomes (-5, 0, 0), and forward goes
  // from +z to +x.
  t.RotateAround({0, 0, 0}, Vector3::Up(), 90);
  ExpectNear(t.Position(), {-5, 0, 0});
  ExpectNear(t.Forward(), {1, 0, 0});  // still facing the point
}

TEST_F(TransformTest, NonFiniteValuesAreRefusedAndNamed) {
  log::Capture logs;
  Transform& t = other->GetTransform();
  t.SetPosition({1, 2, 3});
  float nan = std::nanf("");
  t.SetPosition({nan, 0, 0});
  t.SetRotation({0, 0, 0, nan});
  t.SetLocalScale({1, INFINITY, 1});
  ExpectNear(t.Position(), {1, 2, 3});
  EXPECT_TRUE(t.Rotation().IsFinite());
  // One error for each setter; a single bad component is enough.
  EXPECT_EQ(logs.Count(log::Level::Error), 3u);
  EXPECT_TRUE(logs.Contains(log::Level::Error, "'Other'"));
}

TEST_F(TransformTest, SiblingIndexMovesAmongSiblings) {
  auto& s = *engine.ActiveScene();
  auto& second = s.CreateObject("Second", &parent->GetTransform());
  EXPECT_EQ(second.GetTransform().SiblingIndex(), 1);
  // Moving Second to the front pushes Child from index 0 to 1.
  second.GetTransform().SetSiblingIndex(0);
  EXPECT_EQ(&parent->GetTransform().Child(0), &second.GetTransform());
  EXPECT_EQ(child->GetTransform().SiblingIndex(), 1);
}

}  // namespace
}  // namespace vitrine
