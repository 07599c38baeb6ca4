/*
 * Checks the orbit camera by feeding it scripted touch frames and reading its pose, its goals and
 * the zoom buttons afterwards. A scene test fills a Scenario, lets the fixture build the scene and
 * run one frame, then drives the camera with touches or with SetZoom, RotateTarget and
 * SetTargetPos. Drags and pinches move a goal that the camera eases toward, while the zoom and
 * turn steps act on the current values at once. TearDown adds a check for logged errors and
 * non-finite poses.
 */
#include "viewer/camera_movement.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <ostream>
#include <string>

#include "viewer_support.h"

namespace vitrine::viewer {
namespace {

using namespace testing;

// Tests fill this with designated initializers, which must follow the declaration order, so moving
// a field can break the calls that name it. The pointer gate is open here although the component
// itself starts with it closed.
struct Scenario {
  Vector3 camPos{0, 0, 0};
  Vector3 camEuler{0, 0, 0};
  std::optional<Vector3> targetPos = std::nullopt;  // none: the camera makes its own
  bool pointerEnter = true;
  Vector3 targetOffset{0, 0, 0};
  float maxDistance = 20;
};

// A camera object with a Camera and the orbit camera, the zoom buttons, and optionally a target.
class CameraMovementTest : public ::testing::Test {
 protected:
  // targetObject stays null when the scenario has no target, and the camera then has to make its
  // own. The target is assigned before the first frame because the camera measures its starting
  // distance and angles then.
  void Build(const Scenario& setup) {
    engine.LoadScene([&](Scene& s) {
      if (setup.targetPos) {
        targetObject = &s.CreateObject("Model");
        targetObject->GetTransform().SetPosition(*setup.targetPos);
      }
      SceneObject& o = s.CreateObject("Orbit Camera");
      o.GetTransform().SetPosition(setup.camPos);
      o.GetTransform().SetEulerAngles(setup.camEuler);
      camera = &o.AddComponent<Camera>();
      cm = &o.AddComponent<CameraMovement>();
      cm->IsPointerEnter = setup.pointerEnter;
      cm->targetOffset = setup.targetOffset;
      cm->maxDistance = setup.maxDistance;
      if (targetObject) cm->target = targetObject->GetTransform().GetHandle();
      zoomIn = &s.CreateObject("ZoomIn").AddComponent<ui::Button>();
      zoomOut = &s.CreateObject("ZoomOut").AddComponent<ui::Button>();
      cm->ZoomButton = zoomIn->GetHandle<ui::Button>();
      cm->ZoomOutButton = zoomOut->GetHandle<ui::Button>();
    });
    Frame(engine, {});  // the first frame initialises the camera
  }

  void TearDown() override {
    EXPECT_EQ(ErrorTexts(capture), std::vector<std::string>{});
    // StartsWithItsDefaults loads no scene, hence the test for an active one.
    if (engine.ActiveScene()) ExpectFinitePoses(*engine.ActiveScene());
  }

  Transform& CamT() const { return cm->GetTransform(); }
  // The target in use, which may be the point the camera made and not targetObject.
  Transform& TargetT() const { return *cm->target.Get(); }
  std::size_t Warnings() const { return capture.Count(log::Level::Warning); }
  // One frame of a drag with the given movement (the finger already down).
  void Drag(Vector2 delta, float touchTime = 1.0f / 60.0f) {
    // The touch time sets the speed: 60 px in 1/60 s is 3600 px per second, and the turn grows
    // with it.
    Frame(engine, OneTouch(delta, TouchPhase::Moved, touchTime));
  }

  // Declared before the engine, so it is listening before the engine is built and outlives it.
  log::Capture capture;
  Engine engine;
  SceneObject* targetObject = nullptr;
  Camera* camera = nullptr;
  CameraMovement* cm = nullptr;
  ui::Button* zoomIn = nullptr;
  ui::Button* zoomOut = nullptr;
};

TEST_F(CameraMovementTest, StartsWithItsDefaults) {
  CameraMovement fresh;
  EXPECT_FALSE(fresh.ZoomButton.IsSet());
  EXPECT_FALSE(fresh.ZoomOutButton.IsSet());
  EXPECT_FALSE(fresh.target.IsSet());
  EXPECT_EQ(fresh.targetOffset, Vector3(0, 0, 0));
  EXPECT_EQ(fresh.distance, 5);
  EXPECT_EQ(fresh.maxDistance, 20);
  EXPECT_EQ(fresh.minDistance, 0.6f);
  EXPECT_EQ(fresh.xSpeed, 200);
  EXPECT_EQ(fresh.ySpeed, 200);
  EXPECT_EQ(fresh.zoomRate, 40);
  EXPECT_EQ(fresh.zoomDampening, 5);
  EXPECT_FALSE(fresh.IsPointerEnter);
  EXPECT_EQ(fresh.XDeg(), 0);
  EXPECT_EQ(fresh.YDeg(), 0);
  EXPECT_EQ(fresh.CurrentDistance(), 0);
  EXPECT_EQ(fresh.DesiredDistance(), 0);
  // An all-zero quaternion is no rotation, not even the identity, so the goal means nothing before
  // initialisation.
  EXPECT_EQ(fresh.DesiredRotation(), Quaternion(0, 0, 0, 0));
}

TEST_F(CameraMovementTest, WithoutATargetItOrbitsACreatedPointFiveInFront) {
  Build({.camPos = {1, 2, 3}, .camEuler = {10, 20, 0}, .targetOffset = {0, 1, 0}});
  EXPECT_EQ(CameraMovement::Instance.Get(), cm);
  ASSERT_EQ(CountRootsNamed(*engine.ActiveScene(), "Cam Target"), 1);
  Quaternion start = Quaternion::Euler(10, 20, 0);
  Vector3 point = Vector3(1, 2, 3) + start * Vector3::Forward() * 5.0f;
  ExpectNear(TargetT().Position(), point);
  EXPECT_NEAR(cm->distance, 5, 1e-5f);
  EXPECT_NEAR(cm->CurrentDistance(), 5, 1e-5f);
  EXPECT_NEAR(cm->DesiredDistance(), 5, 1e-5f);
  ExpectNear(CamT().Position(), Vector3(1, 2, 3) - Vector3(0, 1, 0));  // shifted by -targetOffset

  // A drag turns the camera about that point at the same distance.
  Frame(engine, OneTouch({0, 0}, TouchPhase::Began));
  Drag({60, 20});
  IdleFrames(engine, 5);
  // The camera sits lower than its orbit by the offset, so the offset is added back before the
  // distance is measured.
  EXPECT_NEAR(Vector3::Distance(CamT().Position() + Vector3(0, 1, 0), point), 5, 1e-4f);
  EXPECT_FALSE(Quaternion::Same(CamT().Rotation(), start));
}

TEST_F(CameraMovementTest, DegreesStartAsUnsignedAxisAnglesSoYawMinus30StartsAt30) {
  Build({.camEuler = {0, -30, 0}, .targetPos = Vector3{0, 0, 5}});
  EXPECT_NEAR(cm->XDeg(), 30, 1e-4f);
  EXPECT_NEAR(cm->YDeg(), 0, 1e-4f);

  Frame(engine, OneTouch({0, 0}, TouchPhase::Began));
  // The drag adds 60 * 1 * 200 / 60 * 1e-5 = 0.002 degrees, so the goal is yaw 30.002 and the
  // camera swings about 60 degrees to reach it.
  Drag({1, 0});  // a tiny drag: the goal becomes a yaw just above +30
  EXPECT_GT(Signed(CamT().EulerAngles().y), -30);
  // With a step of 5 / 60 per frame about (11/12)^200 of the way is left, far below the 0.3 degree
  // tolerance.
  IdleFrames(engine, 200);  // easing goes on while the pointer is over the view
  EXPECT_NEAR(Signed(CamT().EulerAngles().y), 30, 0.3f);
}

TEST_F(CameraMovementTest, AQuickFlickTurnsFartherThanASlowDragOverTheSamePath) {
  Build({.targetPos = Vector3{0, 0, 5}});
  float x0 = cm->XDeg();
  Frame(engine, OneTouch({0, 0}, TouchPhase::Began));
  Drag({60, 0});  // 60 px in one frame
  float flick = cm->XDeg() - x0;

  cm->SetTargetPos(true, cm->target);  // back to the start
  // The baseline is read again, so the second turn is measured from the reset degrees and not from
  // the end of the flick.
  x0 = cm->XDeg();
  Frame(engine, OneTouch({0, 0}, TouchPhase::Began));
  for (int i = 0; i < 6; ++i) Drag({10, 0});  // the same 60 px over six frames
  float slow = cm->XDeg() - x0;

  // speed * distance * 200 * dt * 1e-5: 3600 * 60 * 200 / 60 * 1e-5 = 7.2 against
  // 6 * 600 * 10 * 200 / 60 * 1e-5 = 1.2.
  EXPECT_NEAR(flick, 7.2f, 1e-4f);
  EXPECT_NEAR(slow, 1.2f, 1e-4f);
  // Speed times distance makes the turn grow with the square of the movement in a frame: 60 * 60 =
  // 3600 against 6 * 10 * 10 = 600.
  EXPECT_NEAR(flick / slow, 6, 1e-3f);
}

TEST_F(CameraMovementTest, EachMovingFrameLogsTheTwoDegreesAsWarnings) {
  engine.SetFixedFrameTime(0.5f);
  Build({.targetPos = Vector3{0, 0, 5}});
  capture.Clear();
  Frame(engine, OneTouch({0, 0}, TouchPhase::Began));
  EXPECT_EQ(Warnings(), 0u);
  // speed 10 / 0.5 = 20; 20 * (10 * 200 * 0.5) * 1e-5 = 0.2
  Drag({10, 0}, 0.5f);
  // The expected texts fix the order, xDeg before yDeg, and show that a degree that did not change
  // is logged as well.
  EXPECT_EQ(capture.Texts(log::Level::Warning), (std::vector<std::string>{"xDeg: 0.2", "yDeg: 0"}));
  Drag({-4, 6}, 0.5f);
  auto texts = capture.Texts(log::Level::Warning);
  ASSERT_EQ(texts.size(), 4u);
  EXPECT_EQ(texts[2], "xDeg: " + FormatFloat(cm->XDeg()));
  EXPECT_EQ(texts[3], "yDeg: " + FormatFloat(cm->YDeg()));
  EXPECT_LT(cm->YDeg(), 0);  // dragging up lowers the pitch
  // Stationary, ending and absent touches log nothing.
  Frame(engine, OneTouch({0, 0}, TouchPhase::Stationary));
  Frame(engine, OneTouch({0, 0}, TouchPhase::Ended));
  Frame(engine, {});
  EXPECT_EQ(Warnings(), 4u);
}

TEST_F(CameraMovementTest, ADragFrameEasesTwiceTowardTheNewGoal) {
  Build({.targetPos = Vector3{0, 0, 5}});
  Frame(engine, OneTouch({0, 0}, TouchPhase::Began));
  Quaternion start = CamT().Rotation();
  Drag({120, 40});  // a goal about 30 degrees away
  // Euler takes pitch, yaw and roll in that order, so YDeg comes first.
  Quaternion goal = Quaternion::Euler(cm->YDeg(), cm->XDeg(), 0);
  ExpectSameRotation(cm->DesiredRotation(), goal);
  // At 1/60 s t is 1/12, so two easings cover 1 - (11/12)^2, about 16 percent of the way, where a
  // single one covers about 8.
  float t = engine.FixedFrameTime() * 5;
  Quaternion twice = Quaternion::Lerp(Quaternion::Lerp(start, goal, t), goal, t);
  ExpectSameRotation(CamT().Rotation(), twice);
  ExpectSameRotation(cm->AppliedRotation(), twice);
  // Placed along the eased direction in the same frame.
  ExpectNear(CamT().Position(), TargetT().Position() - twice * Vector3::Forward() * cm->CurrentDistance());
}

TEST_F(CameraMovementTest, ANewTouchFreezesTheEasingWhereItIs) {
  Build({.targetPos = Vector3{0, 0, 5}});
  Frame(engine, OneTouch({0, 0}, TouchPhase::Began));
  Drag({60, 30});
  Frame(engine, OneTouch({0, 0}, TouchPhase::Ended));
  Quaternion a = CamT().Rotation();
  IdleFrames(engine, 3);
  EXPECT_FALSE(Quaternion::Same(CamT().Rotation(), a));  // still easing toward the goal

  Quaternion frozen = CamT().Rotation();
  // A new touch takes the present rotation as the goal, which ends the easing; the idle frames
  // after it have nothing left to turn, so the exact comparison holds.
  Frame(engine, OneTouch({0, 0}, TouchPhase::Began));
  ExpectSameRotation(cm->DesiredRotation(), frozen);
  Frame(engine, OneTouch({0, 0}, TouchPhase::Ended));
  IdleFrames(engine, 5);
  EXPECT_EQ(CamT().Rotation(), frozen);
}

TEST_F(CameraMovementTest, PinchEasesTheDistanceOnlyWhileItLasts) {
  Build({.targetPos = Vector3{0, 0, 8}});
  const double dt = engine.FixedFrameTime();
  // Spreading by 10 px: 8 + (-10) * dt * 40 * |8| * 0.001 (the step grows with the distance);
  // current eases by dt * 5.
  Frame(engine, Pinch(100, 110));
  // At 1/60 s the goal becomes 8 - 0.0533 = 7.9467, and the current distance covers 1/12 of that
  // change, to about 7.9956.
  double desired = 8 + (-10) * dt * 40 * 8 * 0.001;
  double current = 8 + (desired - 8) * (dt * 5);
  EXPECT_NEAR(cm->DesiredDistance(), desired, 1e-5);
  EXPECT_NEAR(cm->CurrentDistance(), current, 1e-5);
  EXPECT_NEAR(Vector3::Distance(CamT().Position(), TargetT().Position()), current, 1e-5);
  for (int i = 0; i < 3; ++i) Frame(engine, Pinch(110, 120));

  // The fingers lift: the distance stays where the easing had brought it.
  float desiredNow = cm->DesiredDistance(), currentNow = cm->CurrentDistance();
  // A gap must remain here, or the idle frames below would prove nothing about the easing having
  // stopped.
  EXPECT_GT(currentNow, desiredNow);
  Frame(engine, OneTouch({0, 0}, TouchPhase::Began));
  IdleFrames(engine, 10);
  EXPECT_EQ(cm->CurrentDistance(), currentNow);
  EXPECT_EQ(cm->DesiredDistance(), desiredNow);

  // A still pinch resumes the easing toward the old goal.
  Frame(engine, Pinch(120, 120, TouchPhase::Stationary));
  EXPECT_FLOAT_EQ(cm->CurrentDistance(), currentNow + (desiredNow - currentNow) * float(dt * 5));
  EXPECT_EQ(cm->DesiredDistance(), desiredNow);
}

TEST_F(CameraMovementTest, PinchClampsAndButtonsCompareForEquality) {
  Build({.targetPos = Vector3{0, 0, 5}, .maxDistance = 6});
  Frame(engine, Pinch(500, 10));  // 5 + 490 * dt * 40 * 5 * 0.001 = 6.63, clamped
  EXPECT_EQ(cm->DesiredDistance(), 6);
  EXPECT_TRUE(zoomIn->Interactable());
  // The goal is what counts here: the current distance has eased only to 5 + 1 / 12, about 5.08,
  // when the zoom-out button goes off.
  EXPECT_FALSE(zoomOut->Interactable());
  Frame(engine, Pinch(10, 11));  // just inside the range: both buttons again
  EXPECT_LT(cm->DesiredDistance(), 6);
  EXPECT_TRUE(zoomIn->Interactable());
  EXPECT_TRUE(zoomOut->Interactable());
}

struct SetZoomCase {
  float start;
  // True steps closer, false farther away.
  bool zoom;
  float expected;
  bool zoomInInteractable, zoomOutInteractable;
  friend void PrintTo(const SetZoomCase& c, std::ostream* os) {
    *os << (c.zoom ? "SetZoom(true) at " : "SetZoom(false) at ") << c.start;
  }
};

class CameraMovementSetZoom : public CameraMovementTest,
                              public ::testing::WithParamInterface<SetZoomCase> {};

TEST_P(CameraMovementSetZoom, StepsTheCurrentDistanceAndLeavesTheGoal) {
  const SetZoomCase& c = GetParam();
  Build({.targetPos = Vector3{0, 0, c.start}});
  cm->SetZoom(c.zoom);
  EXPECT_FLOAT_EQ(cm->CurrentDistance(), c.expected);
  EXPECT_FLOAT_EQ(cm->DesiredDistance(), c.start);
  // The buttons follow the stepped distance here, whereas a pinch sets them from its goal: from
  // 0.8 the step lands on 0.6 and turns zoom-in off while the goal is still 0.8.
  EXPECT_EQ(zoomIn->Interactable(), c.zoomInInteractable);
  EXPECT_EQ(zoomOut->Interactable(), c.zoomOutInteractable);
  Frame(engine, {});  // the jump shows at the next placement
  EXPECT_NEAR(Vector3::Distance(CamT().Position(), TargetT().Position()), c.expected, 1e-5f);

  // A later pinch eases back from the goal, not from the stepped value.
  Frame(engine, Pinch(100, 100, TouchPhase::Stationary));
  float t = engine.FixedFrameTime() * 5;
  // For the case starting at 1.3 that is 0.8 + 0.5 / 12, about 0.842.
  EXPECT_FLOAT_EQ(cm->CurrentDistance(), c.expected + (c.start - c.expected) * t);
}

// A step is 0.5, clamped to the range 0.6 to 20: 0.8 - 0.5 = 0.3 becomes 0.6, and 19.8 + 0.5 =
// 20.3 becomes 20. The last case steps away from the lower limit, which leaves both buttons on.
INSTANTIATE_TEST_SUITE_P(Cases, CameraMovementSetZoom,
                         ::testing::Values(SetZoomCase{0.8f, true, 0.6f, false, true},
                                           SetZoomCase{1.3f, true, 0.8f, true, true},
                                           SetZoomCase{19.8f, false, 20, true, false},
                                           SetZoomCase{19.4f, false, 19.9f, true, true},
                                           SetZoomCase{0.6f, false, 1.1f, true, true}),
    vitrine::testing::NameFromPrint());

struct TurnCase {
  int type;
  Vector3 step;
  friend void PrintTo(const TurnCase& c, std::ostream* os) { *os << "RotateTarget(" << c.type << ")"; }
};
class CameraMovementTurn : public CameraMovementTest, public ::testing::WithParamInterface<TurnCase> {};

TEST_P(CameraMovementTurn, ButtonsTurn15DegreesAboutTheCamerasOwnAxes) {
  Build({.camEuler = {10, 20, 0}, .targetPos = Vector3{0, 0, 5}});
  Quaternion start = CamT().Rotation();
  float x = cm->XDeg(), y = cm->YDeg();
  cm->RotateTarget(GetParam().type);
  // Multiplying on the right applies the step about the camera's own axes; on the left it would
  // turn about the world axes.
  Quaternion expected = start * Quaternion::Euler(GetParam().step);
  ExpectSameRotation(CamT().Rotation(), expected);
  ExpectSameRotation(cm->DesiredRotation(), expected);
  // Goal, applied rotation and transform are written together, so no easing follows a button turn,
  // and the drag degrees stay as they were.
  ExpectSameRotation(cm->AppliedRotation(), expected);
  EXPECT_EQ(cm->XDeg(), x);
  EXPECT_EQ(cm->YDeg(), y);
  Frame(engine, {});  // placed behind the target along the new direction
  ExpectNear(CamT().Position(), TargetT().Position() - expected * Vector3::Forward() * cm->CurrentDistance());
}

// Types 0 and 1 change the yaw, 2 and 3 the pitch, and -5 ends up with the same step as 3.
INSTANTIATE_TEST_SUITE_P(Types, CameraMovementTurn,
                         ::testing::Values(TurnCase{0, {0, 15, 0}}, TurnCase{1, {0, -15, 0}},
                                           TurnCase{2, {15, 0, 0}}, TurnCase{3, {-15, 0, 0}},
                                           TurnCase{-5, {-15, 0, 0}}),
    vitrine::testing::NameFromPrint());

TEST_F(CameraMovementTest, TurningAfterATiltUsesTheTiltedUpAxis) {
  Build({.targetPos = Vector3{0, 0, 5}});
  cm->RotateTarget(2);
  Vector3 tiltedUp = CamT().Up();
  cm->RotateTarget(0);
  ExpectNear(CamT().Up(), tiltedUp, 1e-5f);  // a turn about its own up leaves that axis
  Quaternion aboutWorldUp = Quaternion::Euler(0, 15, 0) * Quaternion::Euler(15, 0, 0);
  // For two 15 degree turns the two orders differ by little: the dot product is 1 - 2 * sin(7.5
  // degrees)^4, about 0.9994, so the limit has to lie above that. The absolute value is needed
  // because q and -q are the same rotation.
  EXPECT_LT(std::fabs(Quaternion::Dot(CamT().Rotation(), aboutWorldUp)), 0.9999f);
}

TEST_F(CameraMovementTest, SetTargetPosWithoutTargetMakesAnotherCamTargetEachTime) {
  Build({.camEuler = {0, 90, 0}, .targetPos = Vector3{3, 0, 0}});
  EXPECT_EQ(CountRootsNamed(*engine.ActiveScene(), "Cam Target"), 0);
  EXPECT_NEAR(cm->distance, 3, 1e-5f);
  // The drag, the zoom step and the disabled button disturb the state, so that the checks after
  // SetTargetPos show a real reset.
  Frame(engine, OneTouch({0, 0}, TouchPhase::Began));
  Drag({60, 0});
  cm->SetZoom(true);
  zoomIn->SetInteractable(false);

  cm->SetTargetPos(false, {});
  EXPECT_FALSE(camera->Enabled());
  EXPECT_TRUE(zoomIn->Interactable());
  EXPECT_TRUE(zoomOut->Interactable());
  ASSERT_EQ(CountRootsNamed(*engine.ActiveScene(), "Cam Target"), 1);
  // In front of the recorded start pose, at the last measured distance (3, not the default 5).
  ExpectNear(TargetT().Position(), {3, 0, 0});
  // Yaw 90 faces +x, so the new point lies exactly where the model stands, and only the address
  // tells the two apart.
  EXPECT_NE(&TargetT(), &targetObject->GetTransform());
  EXPECT_NEAR(cm->CurrentDistance(), 3, 1e-5f);
  EXPECT_NEAR(cm->DesiredDistance(), 3, 1e-5f);
  ExpectNear(CamT().Position(), {0, 0, 0});
  ExpectSameRotation(CamT().Rotation(), Quaternion::Euler(0, 90, 0));

  cm->SetTargetPos(false, {});
  EXPECT_EQ(CountRootsNamed(*engine.ActiveScene(), "Cam Target"), 2);  // earlier ones stay

  // Disabled: the camera is no longer placed.
  TargetT().SetPosition({50, 0, 0});
  IdleFrames(engine, 2);
  ExpectNear(CamT().Position(), {0, 0, 0});
}

TEST_F(CameraMovementTest, WithTheGateClosedTouchesAreIgnoredButButtonsAndPlacementWork) {
  Build({.targetPos = Vector3{0, 0, 5}, .pointerEnter = false});
  Quaternion start = CamT().Rotation();
  Frame(engine, OneTouch({0, 0}, TouchPhase::Began));
  Drag({60, 30});
  Frame(engine, Pinch(100, 200));
  EXPECT_EQ(CamT().Rotation(), start);
  EXPECT_NEAR(cm->DesiredDistance(), 5, 1e-5f);
  EXPECT_EQ(Warnings(), 0u);
  cm->SetZoom(true);
  targetObject->GetTransform().SetPosition({0, 2, 5});
  Frame(engine, {});
  // The zoom step gives 5 - 0.5 = 4.5, and with the target moved to (0, 2, 5) the camera ends at z
  // = 5 - 4.5 = 0.5.
  ExpectNear(CamT().Position(), {0, 2, 0.5f});
}

struct ZeroTimeCase {
  const char* name;
  Vector2 delta;
  float touchTime;
  friend void PrintTo(const ZeroTimeCase& c, std::ostream* os) { *os << c.name; }
};
class CameraMovementZeroTime : public CameraMovementTest,
                               public ::testing::WithParamInterface<ZeroTimeCase> {};

// Such a frame must be dropped before it reaches the degrees, since an infinite or NaN value would
// stay in the sum for later frames.
TEST_P(CameraMovementZeroTime, AMovingTouchWithNoUsableSpeedTurnsNothing) {
  Build({.targetPos = Vector3{0, 0, 5}});
  Frame(engine, OneTouch({0, 0}, TouchPhase::Began));
  capture.Clear();
  Quaternion before = CamT().Rotation();
  float x = cm->XDeg(), y = cm->YDeg();
  Drag(GetParam().delta, GetParam().touchTime);
  EXPECT_EQ(cm->XDeg(), x);
  EXPECT_EQ(cm->YDeg(), y);
  EXPECT_TRUE(std::isfinite(cm->XDeg()) && std::isfinite(cm->YDeg()));
  EXPECT_EQ(CamT().Rotation(), before);
  EXPECT_EQ(Warnings(), 0u);
  // The next ordinary frame of the same drag turns as usual.
  Drag({10, 0});
  EXPECT_GT(cm->XDeg(), x);
  // One line for each degree of the good frame, so the rejected frame before it blocked nothing.
  EXPECT_EQ(Warnings(), 2u);
}

// 12 / 1e-40 overflows a float to infinity. In the last case the speed, about 1e36, is still
// finite, but multiplied by 1e6 px it passes the float limit of about 3.4e38. The case names
// become test names, so they must be unique and hold no spaces.
INSTANTIATE_TEST_SUITE_P(Cases, CameraMovementZeroTime,
                         ::testing::Values(ZeroTimeCase{"ZeroTime", {12, -7}, 0},
                                           ZeroTimeCase{"NegativeTime", {12, -7}, -0.01f},
                                           ZeroTimeCase{"DenormalTime", {12, -7}, 1e-40f},
                                           ZeroTimeCase{"OverflowingTurn", {1e6f, 1e6f}, 1e-30f}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vitrine::viewer
