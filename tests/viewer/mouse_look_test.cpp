/*
 * Checks a camera control that follows a target at a kept offset, turns about it while the right
 * mouse button is held, and changes the field of view with the wheel. Input enters as frames that
 * the engine applies and then steps; following comes after the updates, when animated targets have
 * moved. Turning and following need a call to Test first, which hands over the target and measures
 * the offset. Logged warnings serve as a trace of the steps that ran.
 */
#include "viewer/mouse_look.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <string>

#include "viewer_support.h"

namespace vitrine::viewer {
namespace {

using namespace testing;

// Sets only the held state of the button, so a press or a release is the difference between two
// frames: true, true, false makes a press, a held frame and a release.
InputFrame Mouse(bool rightHeld, Vector2 delta = {0, 0}, float scroll = 0) {
  InputFrame f;
  f.mouseHeld[std::size_t(MouseButton::Right)] = rightHeld;
  f.mouseDelta = delta;
  f.scroll = scroll;
  return f;
}

// A viewer object 10 behind a model at the origin, carrying its Camera and the
// mouse look, whose cameraObj is that same Camera. Axes are scaled 1:1.
class MouseLookTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine.GetInput().axisScale = 1;
    engine.GetInput().scrollScale = 1;
    engine.LoadScene([&](Scene& s) {
      model = &s.CreateObject("Model");
      viewer = &s.CreateObject("Viewer");
      viewer->GetTransform().SetPosition({0, 0, -10});
      camera = &viewer->AddComponent<Camera>();
      look = &viewer->AddComponent<MouseLook>();
      look->cameraObj = camera->GetHandle<Camera>();
    });
  }

  // Also runs after each wheel case, as that fixture derives from this one. The two plain tests at
  // the end have no fixture and look for errors themselves.
  void TearDown() override {
    EXPECT_EQ(ErrorTexts(capture), std::vector<std::string>{});
    ExpectFinitePoses(*engine.ActiveScene());
  }

  Vector3 ViewerPos() const { return viewer->GetTransform().Position(); }
  std::vector<std::string> Warnings() const { return capture.Texts(log::Level::Warning); }

  log::Capture capture;
  Engine engine;
  SceneObject* model = nullptr;
  SceneObject* viewer = nullptr;
  Camera* camera = nullptr;
  MouseLook* look = nullptr;
};

TEST_F(MouseLookTest, StartsWithItsDefaultsAndRegistersTheInstance) {
  MouseLook fresh;
  EXPECT_FALSE(fresh.target.IsSet());
  EXPECT_FALSE(fresh.cameraObj.IsSet());
  EXPECT_EQ(fresh.minDistance, 0);
  EXPECT_EQ(fresh.maxDistance, 0);
  EXPECT_EQ(fresh.rotationSpeed, 2);
  EXPECT_FALSE(fresh.rightIsActivated);
  EXPECT_EQ(fresh.offset, Vector3(0, 0, 0));
  EXPECT_EQ(MouseLook::Instance.Get(), look);
}

TEST_F(MouseLookTest, TestSwitchesTheCameraAndTakesTheTarget) {
  look->Test(false, {});
  EXPECT_FALSE(camera->Enabled());
  EXPECT_FALSE(look->target.IsSet());

  model->GetTransform().SetPosition({3, 0, 0});
  look->Test(true, model->GetTransform().GetHandle());
  EXPECT_TRUE(camera->Enabled());
  EXPECT_EQ(look->target.Get(), &model->GetTransform());
  // The offset runs from target to viewer: (0, 0, -10) minus (3, 0, 0) is (-3, 0, -10).
  ExpectNear(look->offset, {-3, 0, -10});
  Vector3 toModel = (Vector3(3, 0, 0) - ViewerPos()).Normalized();
  EXPECT_NEAR(Vector3::Dot(viewer->GetTransform().Forward(), toModel), 1, 1e-5f);
}

TEST_F(MouseLookTest, FollowingKeepsTheOffsetToAMovingTarget) {
  look->Test(true, model->GetTransform().GetHandle());
  model->GetTransform().SetPosition({1, 2, 3});
  Frame(engine, {});
  ExpectNear(ViewerPos(), {1, 2, -7});
  model->GetTransform().SetPosition({-4, 0, 0});
  Frame(engine, {});
  ExpectNear(ViewerPos(), {-4, 0, -10});
}

TEST_F(MouseLookTest, RightDragTurnsAboutTheTargetFromThePressFrameOn) {
  look->Test(true, model->GetTransform().GetHandle());
  // Press with 10 px to the right: 20 degrees about world up through the model, at once.
  Frame(engine, Mouse(true, {10, 0}));
  EXPECT_TRUE(look->rightIsActivated);
  EXPECT_EQ(Warnings(), (std::vector<std::string>{"hhh", "Geldi"}));
  // 10 px times the default rotationSpeed of 2 is 20 degrees, which carries (0, 0, -10) to about
  // (-3.42, 0, -9.40).
  float s = std::sin(20 * kDegToRad), c = std::cos(20 * kDegToRad);
  ExpectNear(ViewerPos(), {-10 * s, 0, -10 * c});
  ExpectNear(look->offset, ViewerPos());

  // Held, 5 px up: -10 degrees about world right through the model.
  Vector3 before = ViewerPos();
  Frame(engine, Mouse(true, {0, 5}));
  EXPECT_EQ(Warnings().size(), 3u);
  EXPECT_EQ(Warnings().back(), "Geldi");
  // 5 px times 2 gives 10 degrees, with the sign reversed for the vertical axis; a turn about the
  // model leaves the distance at 10.
  Quaternion tilt = Quaternion::AngleAxis(-10, Vector3::Right());
  ExpectNear(ViewerPos(), tilt * before);
  EXPECT_NEAR(ViewerPos().Length(), 10, 1e-4f);

  // While dragging, the after-update step does not follow the target...
  model->GetTransform().SetPosition({5, 0, 0});
  Vector3 held = ViewerPos();
  Frame(engine, Mouse(true));
  ExpectNear(ViewerPos(), held);
  ExpectNear(look->offset, held - Vector3(5, 0, 0));  // ...but the offset is re-measured

  // Release: no turn; the offset of the last dragging frame is kept from now on.
  Frame(engine, Mouse(false, {30, 30}));
  EXPECT_FALSE(look->rightIsActivated);
  // The held frame before this one logged the fourth warning; the release adds none, so its 30 px
  // in each direction were not used for a turn.
  EXPECT_EQ(Warnings().size(), 4u);
  ExpectNear(ViewerPos(), held);
  model->GetTransform().SetPosition({5, 1, 0});
  Frame(engine, {});
  ExpectNear(ViewerPos(), held + Vector3(0, 1, 0));
}

TEST_F(MouseLookTest, PressAndReleaseInOneFrameEndsTheDragBeforeItTurns) {
  look->Test(true, model->GetTransform().GetHandle());
  // Calls HandleInput directly, because one held state per frame cannot express a press and a
  // release together. "hhh" without "Geldi" shows that the release is handled between the press
  // and the turn.
  look->HandleInput({.rightPressed = true, .rightReleased = true, .mouseX = 10, .mouseY = 10});
  EXPECT_FALSE(look->rightIsActivated);
  EXPECT_EQ(Warnings(), (std::vector<std::string>{"hhh"}));
  ExpectNear(ViewerPos(), {0, 0, -10});
  Frame(engine, {});
  ExpectNear(ViewerPos(), {0, 0, -10});
}

TEST_F(MouseLookTest, DragWithoutWiringLogsButMovesNothing) {
  look->cameraObj = {};
  Frame(engine, Mouse(true, {10, 10}, 1));
  EXPECT_TRUE(look->rightIsActivated);
  EXPECT_EQ(Warnings(), (std::vector<std::string>{"hhh", "Geldi"}));
  ExpectNear(ViewerPos(), {0, 0, -10});
  // With the default range of 0 to 0, a wheel step on a wired camera would give 0, so 60 shows
  // that the wheel did nothing here.
  EXPECT_EQ(camera->fieldOfView, 60);
}

// One wheel case. minFov and maxFov go into minDistance and maxDistance, which despite their names
// bound the field of view. PrintTo makes gtest show the case's name in its messages.
struct FovCase {
  const char* name;
  float minFov, maxFov;
  float wheel;
  float expected;
  friend void PrintTo(const FovCase& c, std::ostream* os) { *os << c.name; }
};
class MouseLookWheel : public MouseLookTest, public ::testing::WithParamInterface<FovCase> {};

TEST_P(MouseLookWheel, WheelChangesTheFieldOfViewThenClamps) {
  const FovCase& c = GetParam();
  look->minDistance = c.minFov;
  look->maxDistance = c.maxFov;
  ASSERT_EQ(camera->fieldOfView, 60);
  // Each wheel unit takes off 8 degrees before the clamp: 60 - 8 * 0.1 = 59.2, while -1 gives 68,
  // which a maximum of 50 cuts to 50.
  Frame(engine, Wheel(c.wheel));
  EXPECT_FLOAT_EQ(camera->fieldOfView, c.expected);
}

// In the inverted case 59.2 is cut to 20 and then raised to 50. The case names become part of the
// test names, so gtest needs them to be unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(
    Cases, MouseLookWheel,
    ::testing::Values(FovCase{"ForwardNarrowsBy8PerUnit", 0, 100, 0.1f, 59.2f},
                      FovCase{"BackwardWidens", 0, 100, -0.5f, 64},
                      FovCase{"DefaultRangeGivesZero", 0, 0, 0.1f, 0},
                      FovCase{"DefaultRangeBackwardGivesZero", 0, 0, -0.5f, 0},
                      FovCase{"ClampedAtTheTop", 20, 50, -1, 50},
                      FovCase{"ClampedAtTheBottom", 58, 100, 0.5f, 58},
                      FovCase{"NoWheelLeavesItEvenOutsideTheRange", 0, 0, 0, 60},
                      // the maximum is applied first, then the minimum: an inverted range ends
                      // at the minimum
                      FovCase{"InvertedRangeEndsAtTheMinimum", 50, 20, 0.1f, 50}),
    [](const auto& info) { return std::string(info.param.name); });

// Moves its object every update: an animated model, updated after the mouse look.
class Mover : public Component {
  VITRINE_COMPONENT(Mover)
 public:
  Vector3 step{1, 0, 0};

 protected:
  void OnUpdate() override { GetTransform().SetPosition(GetTransform().Position() + step); }
};

TEST(MouseLookAnimatedTarget, WhileDraggingTheViewerDoesNotFollowButAfterwardsItDoes) {
  log::Capture capture;
  Engine engine;
  SceneObject *viewer = nullptr, *model = nullptr;
  MouseLook* look = nullptr;
  engine.LoadScene([&](Scene& s) {
    viewer = &s.CreateObject("Viewer");
    viewer->GetTransform().SetPosition({0, 0, -10});
    look = &viewer->AddComponent<MouseLook>();
    look->cameraObj = viewer->AddComponent<Camera>().GetHandle<Camera>();
    model = &s.CreateObject("Model");  // after the viewer: its update runs later
    model->AddComponent<Mover>();
  });
  look->Test(true, model->GetTransform().GetHandle());
  // The viewer updates before the model, so in the third frame it measures the offset with the
  // model at 2, just before Mover takes it to 3.
  for (int i = 0; i < 3; ++i) {
    engine.GetInput().Apply(Mouse(true));
    engine.Step();
  }
  ExpectNear(viewer->GetTransform().Position(), {0, 0, -10});  // held in place while dragging
  engine.GetInput().Apply(Mouse(false));
  engine.Step();
  // Released: follows with the offset measured in the last dragging frame (model then at 2).
  ExpectNear(look->offset, {-2, 0, -10});
  // In the release frame the model moves on to 4 and the viewer ends at (2, 0, -10), which needs
  // the follow step to run after the model's update.
  ExpectNear(viewer->GetTransform().Position(), model->GetTransform().Position() + Vector3(-2, 0, -10));
  EXPECT_TRUE(capture.Texts(log::Level::Error).empty());
}

TEST(MouseLookRig, DragTurnsTheCameraObjectWhileTheRigKeepsItsOwnOffset) {
  log::Capture capture;
  Engine engine;
  engine.GetInput().axisScale = 1;
  SceneObject *model = nullptr, *rig = nullptr, *camObject = nullptr;
  MouseLook* look = nullptr;
  engine.LoadScene([&](Scene& s) {
    model = &s.CreateObject("Model");
    rig = &s.CreateObject("Rig");
    rig->GetTransform().SetPosition({0, 5, 0});
    rig->AddComponent<Camera>();
    look = &rig->AddComponent<MouseLook>();
    camObject = &s.CreateObject("Eye");
    camObject->GetTransform().SetPosition({0, 0, -10});
    look->cameraObj = camObject->AddComponent<Camera>().GetHandle<Camera>();
  });
  look->Test(true, model->GetTransform().GetHandle());
  // The mouse look sits on the rig while cameraObj is on another object: 45 px times 2 is 90
  // degrees and swings Eye from (0, 0, -10) to (-10, 0, 0), but the offset is still measured from
  // the rig.
  engine.GetInput().Apply(Mouse(true, {45, 0}));
  engine.Step();
  ExpectNear(camObject->GetTransform().Position(),
             Quaternion::AngleAxis(90, Vector3::Up()) * Vector3(0, 0, -10));
  ExpectNear(rig->GetTransform().Position(), {0, 5, 0});
  ExpectNear(look->offset, {0, 5, 0});
  EXPECT_TRUE(capture.Texts(log::Level::Error).empty());
}

}  // namespace
}  // namespace vitrine::viewer
