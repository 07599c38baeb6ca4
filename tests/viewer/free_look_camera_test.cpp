/*
 * Checks the free-look camera through frames of touch, pinch and wheel input and through its
 * single zoom and turn steps. Dragging feeds velocities that turn the stored yaw and pitch and
 * then decay, zoom input changes zAxisDistance, and the pose follows from those three numbers,
 * which ExpectOrbitPose verifies. The frame update acts only while the pointer counts as over the
 * view, so View sets the target and then opens that gate.
 */
#include "viewer/free_look_camera.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <string>

#include "platform/scene/render_components.h"
#include "viewer_support.h"

namespace vitrine::viewer {
namespace {

using namespace testing;

// A model at the origin, a camera object with a Camera and the free-look camera (initial
// position 20 behind the model), and the two zoom buttons. Input axes are scaled 1:1 so one
// pixel is one "Mouse X" unit and one wheel notch one "Mouse ScrollWheel" unit.
class FreeLookCameraTest : public ::testing::Test {
 protected:
  void SetUp() override { Build(); }

  void Build(bool withButtons = true) {
    engine.GetInput().axisScale = 1;
    engine.GetInput().scrollScale = 1;
    engine.LoadScene([&](Scene& s) {
      model = &s.CreateObject("Model");
      SceneObject& camObject = s.CreateObject("Main Camera");
      camera = &camObject.AddComponent<Camera>();
      cam = &camObject.AddComponent<FreeLookCamera>();
      cam->initPos = {0, 0, -20};
      if (withButtons) {
        zoomIn = &s.CreateObject("ZoomIn").AddComponent<ui::Button>();
        zoomOut = &s.CreateObject("ZoomOut").AddComponent<ui::Button>();
        cam->zoomButton = zoomIn->GetHandle<ui::Button>();
        cam->zoomOutButton = zoomOut->GetHandle<ui::Button>();
      }
    });
  }

  void TearDown() override {
    // A test that provokes an error line clears this flag; the check for finite poses still runs
    // for it.
    if (expectNoErrors) {
      EXPECT_EQ(ErrorTexts(capture), std::vector<std::string>{});
    }
    if (engine.ActiveScene()) ExpectFinitePoses(*engine.ActiveScene());
  }

  // Shown by the model page and with the pointer over the view.
  void View() {
    // The target comes first, since setting it also places the camera and measures the distance
    // the following frames start from, about 20.08.
    cam->SetCameraTarget(true, model->GetTransform().GetHandle());
    cam->SetPointer(true);
  }

  Transform& CamT() const { return cam->GetTransform(); }
  float Yaw() const { return cam->XRotationAxis(); }
  float Pitch() const { return cam->YRotationAxis(); }

  // The camera stands zAxisDistance behind the model and looks at it, with the stored angles.
  void ExpectOrbitPose() const {
    Vector3 toModel = model->GetTransform().Position() - CamT().Position();
    EXPECT_NEAR(toModel.Length(), cam->zAxisDistance, 1e-3f);
    // A dot product of 1 between unit vectors means the camera looks straight at the model. The
    // rotation check after it also rules out a roll, which the first two checks cannot see.
    EXPECT_NEAR(Vector3::Dot(toModel.Normalized(), CamT().Forward()), 1.0f, 1e-5f);
    ExpectSameRotation(CamT().Rotation(), Quaternion::Euler(Pitch(), Yaw(), 0));
  }

  log::Capture capture;  // before the engine, so it sees every line
  Engine engine;
  SceneObject* model = nullptr;
  Camera* camera = nullptr;
  FreeLookCamera* cam = nullptr;
  ui::Button* zoomIn = nullptr;
  ui::Button* zoomOut = nullptr;
  bool expectNoErrors = true;
};

TEST_F(FreeLookCameraTest, StartsWithItsDefaultsAndRegistersTheInstanceAtCreation) {
  FreeLookCamera fresh;
  EXPECT_FALSE(fresh.target.IsSet());
  EXPECT_EQ(fresh.rotationSmoothing, 2);
  EXPECT_EQ(fresh.rotationSensitivity, 1);
  EXPECT_EQ(fresh.cameraZoomRangeZAxis, Vector2(10, 60));
  EXPECT_EQ(fresh.zoomSoothness, 10);
  EXPECT_EQ(fresh.zoomSensitivity, 2);
  EXPECT_EQ(fresh.mobileZoomFactor, 2);
  EXPECT_EQ(fresh.zAxisDistance, 0.45f);
  EXPECT_FALSE(fresh.isPointerEnter);
  EXPECT_EQ(fresh.initPos, Vector3(0, 0, 0));
  EXPECT_FALSE(fresh.zoomButton.IsSet());
  EXPECT_FALSE(fresh.zoomOutButton.IsSet());
  EXPECT_EQ(fresh.XVelocity(), 0);
  EXPECT_EQ(fresh.YVelocity(), 0);
  EXPECT_EQ(fresh.XRotationAxis(), 0);
  EXPECT_EQ(fresh.YRotationAxis(), 0);

  // Still the scene's component although the bare object above was constructed later, so the
  // constructor alone does not register an instance.
  EXPECT_EQ(FreeLookCamera::Instance.Get(), cam);
}

TEST_F(FreeLookCameraTest, EditorTextsFollowTheSettingsInDeclarationOrder) {
  const auto& texts = FreeLookCamera::kEditorTexts;
  std::vector<std::string> fields;
  for (auto& t : texts) fields.emplace_back(t.field);
  // The indexes used below depend on this order.
  EXPECT_EQ(fields, (std::vector<std::string>{"target", "rotationSmoothing", "rotationSensitivity",
                                              "cameraZoomRangeZAxis", "zoomSoothness", "zoomSensitivity",
                                              "mobileZoomFactor", "zAxisDistance"}));
  EXPECT_EQ(texts[0].header, "Target");
  EXPECT_EQ(texts[0].tooltip, "The object the camera will focus on.");
  EXPECT_EQ(texts[1].header, "Rotation");
  // Compared word for word, spelling included, so an edit to a text must be made in both places.
  EXPECT_EQ(texts[1].tooltip,
            "The smoothness coming to a stop of the camera afer the uses pans the camera and releases. "
            "Lower values result in significantly smoother results. This means the camera will take "
            "longer to stop rotating");
  EXPECT_EQ(texts[3].header, "Zoom");
  EXPECT_EQ(texts[3].tooltip,
            "The minimum and maximum range the camera can zoon using the camera's z-axis position.");
  EXPECT_EQ(texts[4].header, "");
  EXPECT_EQ(texts[4].tooltip, "");
  EXPECT_EQ(texts[6].tooltip,
            "How sensative the camera zooming is on mobile -- zoomSensitivity * mobileZoomFactor");
  EXPECT_EQ(texts[7].header, "Current Distance");
}

TEST_F(FreeLookCameraTest, SetCameraTargetSwitchesTheCameraAndResetsThePose) {
  // Switched off first, or the later checks could not show that the call turns them on.
  zoomIn->SetInteractable(false);
  zoomOut->SetInteractable(false);
  cam->SetCameraTarget(true, model->GetTransform().GetHandle());
  EXPECT_TRUE(camera->Enabled());
  EXPECT_EQ(cam->target.Get(), &model->GetTransform());
  EXPECT_TRUE(zoomIn->Interactable());
  EXPECT_TRUE(zoomOut->Interactable());
  ExpectNear(CamT().Position(), {0, 1.8f, -20});
  EXPECT_NEAR(Signed(Yaw()), 0, 1e-3f);
  // That is atan2(1.8, 20), about 5.14 degrees, where a positive pitch looks down; the distance
  // below is sqrt(403.24), about 20.08.
  EXPECT_NEAR(Pitch(), std::atan2(1.8f, 20.0f) * kRadToDeg, 1e-3f);  // looking down at the model
  EXPECT_NEAR(cam->zAxisDistance, std::sqrt(20.0f * 20.0f + 1.8f * 1.8f), 1e-4f);

  cam->SetCameraTarget(false, {});
  EXPECT_FALSE(camera->Enabled());
  EXPECT_FALSE(cam->target.IsSet());
}

TEST_F(FreeLookCameraTest, IdleCameraStillZoomsButDoesNotMove) {
  cam->SetCameraTarget(false, {});
  cam->SetPointer(true);
  cam->zAxisDistance = 30;
  Vector3 before = CamT().Position();
  Frame(engine, Wheel(2));
  // Two notches at a sensitivity of 2 give 30 + 4. The wheel is handled although there is no
  // target to place the camera around.
  EXPECT_FLOAT_EQ(cam->zAxisDistance, 34);
  EXPECT_EQ(CamT().Position(), before);
  // Button steps without a target change the numbers but place nothing.
  cam->SetZoom(true);
  cam->RotateTarget(2);
  EXPECT_EQ(CamT().Position(), before);
}

TEST_F(FreeLookCameraTest, InitialPoseUsesHeight18AndIsClampedOnlyOnceThePointerEnters) {
  cam->initPos = {0, 7, -3};  // y is ignored
  cam->SetCameraTarget(true, model->GetTransform().GetHandle());
  ExpectNear(CamT().Position(), {0, 1.8f, -3});
  // About 3.5, well under the lower limit of 10.
  float start = std::sqrt(9 + 1.8f * 1.8f);
  EXPECT_NEAR(cam->zAxisDistance, start, 1e-4f);  // below the range, not clamped

  IdleFrames(engine, 3);  // pointer outside: nothing happens
  EXPECT_NEAR(cam->zAxisDistance, start, 1e-4f);
  ExpectNear(CamT().Position(), {0, 1.8f, -3});

  // The clamp belongs to the frame update, which the closed gate has held back until now.
  cam->SetPointer(true);
  Frame(engine, {});
  EXPECT_FLOAT_EQ(cam->zAxisDistance, 10);
  ExpectOrbitPose();  // the jump to the new distance shows in the same frame
  // The distance is exactly at the lower limit, so zooming in has nowhere to go.
  EXPECT_FALSE(zoomIn->Interactable());
  EXPECT_TRUE(zoomOut->Interactable());
}

TEST_F(FreeLookCameraTest, CameraPlacedOnItsTargetStaysFinite) {
  model->GetTransform().SetPosition({0, 1.8f, -20});  // exactly where the camera starts
  cam->SetCameraTarget(true, model->GetTransform().GetHandle());
  // The direction to the model is the zero vector here, and dividing it by its length would put
  // NaN into the angles. Moving out to 10 in the next frame needs a valid rotation to step back
  // along.
  EXPECT_EQ(cam->zAxisDistance, 0);
  cam->SetPointer(true);
  Frame(engine, {});
  EXPECT_FLOAT_EQ(cam->zAxisDistance, 10);
  ExpectOrbitPose();
}

TEST_F(FreeLookCameraTest, DragSkipsItsFirstFrameThenCoastsAndDecays) {
  View();
  const float dt = engine.FixedFrameTime();
  const float yaw0 = Yaw(), pitch0 = Pitch();

  // The frame the finger lands is skipped, even if it reports movement.
  Frame(engine, OneTouch({30, 12}, TouchPhase::Began));
  EXPECT_EQ(Yaw(), yaw0);
  EXPECT_EQ(Pitch(), pitch0);
  EXPECT_EQ(cam->XVelocity(), 0);

  // From the second frame on the drag feeds the velocities, which act before they decay.
  Frame(engine, OneTouch({6, 3}, TouchPhase::Moved));
  // At 1/60 s this is 1 - 2 / 60, about 0.967. The turn is 6 / 60 = 0.1 degrees, and the velocity
  // left for the next frame is 0.1 * 0.967, about 0.0967.
  const float decay = 1 - dt * 2;
  EXPECT_FLOAT_EQ(Yaw(), yaw0 + 6 * dt);
  EXPECT_FLOAT_EQ(Pitch(), pitch0 - 3 * dt);  // dragging up lowers the pitch
  EXPECT_FLOAT_EQ(cam->XVelocity(), 6 * dt * decay);
  EXPECT_FLOAT_EQ(cam->YVelocity(), -3 * dt * decay);
  ExpectOrbitPose();

  // The finger lifts: the rotation coasts, shrinking by (1 - dt * rotationSmoothing) a frame.
  Frame(engine, OneTouch({0, 0}, TouchPhase::Ended));
  for (int i = 0; i < 5; ++i) {
    // A frame turns by the velocity as it stood before the decay, so the values are read first.
    float yaw = Yaw(), v = cam->XVelocity(), w = cam->YVelocity();
    Frame(engine, {});
    EXPECT_FLOAT_EQ(Yaw(), yaw + v);
    EXPECT_FLOAT_EQ(cam->XVelocity(), v * decay);
    EXPECT_FLOAT_EQ(cam->YVelocity(), w * decay);
  }
  ExpectOrbitPose();
}

struct CancelCase {
  float frameTime;
  friend void PrintTo(const CancelCase& c, std::ostream* os) { *os << "frame time " << c.frameTime; }
};
class FreeLookCoastCancel : public FreeLookCameraTest,
                            public ::testing::WithParamInterface<CancelCase> {};

// The decay factor 1 - time * 2 is 0 at 0.5 s, -0.5 at 0.75 s and -3 at 2 s; without a floor at
// zero the last two would turn the camera back.
TEST_P(FreeLookCoastCancel, LongFramesCancelTheVelocityInTheFrameItWasApplied) {
  View();
  engine.SetFixedFrameTime(GetParam().frameTime);
  Frame(engine, OneTouch({0, 0}, TouchPhase::Began));
  float yaw0 = Yaw();
  Frame(engine, OneTouch({4, 0}, TouchPhase::Moved));
  EXPECT_FLOAT_EQ(Yaw(), yaw0 + 4 * GetParam().frameTime);  // applied once...
  EXPECT_EQ(cam->XVelocity(), 0);                           // ...and cancelled, not reversed
  float yaw1 = Yaw();
  Frame(engine, OneTouch({0, 0}, TouchPhase::Ended));
  IdleFrames(engine, 2);
  EXPECT_EQ(Yaw(), yaw1);
}

INSTANTIATE_TEST_SUITE_P(FrameTimes, FreeLookCoastCancel,
                         ::testing::Values(CancelCase{0.5f}, CancelCase{0.75f}, CancelCase{2.0f}),
    vitrine::testing::NameFromPrint());

TEST_F(FreeLookCameraTest, LeavingTheViewStopsTheCameraAtOnceAndItComesBackAtRest) {
  View();
  Frame(engine, OneTouch({0, 0}, TouchPhase::Began));
  Frame(engine, OneTouch({20, 10}, TouchPhase::Moved));
  Frame(engine, OneTouch({0, 0}, TouchPhase::Ended));
  // Without some velocity left, the zero checks below would pass for nothing.
  ASSERT_NE(cam->XVelocity(), 0);

  cam->SetPointer(false);
  // SetPointer(false) clears the velocities itself, before another frame runs.
  EXPECT_EQ(cam->XVelocity(), 0);
  EXPECT_EQ(cam->YVelocity(), 0);
  float yaw = Yaw(), pitch = Pitch();
  Vector3 pos = CamT().Position();
  IdleFrames(engine, 3);
  cam->SetPointer(true);
  IdleFrames(engine, 3);
  EXPECT_EQ(Yaw(), yaw);
  EXPECT_EQ(Pitch(), pitch);
  ExpectNear(CamT().Position(), pos, 1e-5f);
}

TEST_F(FreeLookCameraTest, WithTheGateClosedTheVelocitiesNeitherActNorDecay) {
  View();
  Frame(engine, OneTouch({0, 0}, TouchPhase::Began));
  Frame(engine, OneTouch({20, 0}, TouchPhase::Moved));
  Frame(engine, OneTouch({0, 0}, TouchPhase::Ended));
  float v = cam->XVelocity(), yaw = Yaw();
  cam->isPointerEnter = false;  // closed without SetPointer: the coasting is only paused
  IdleFrames(engine, 4);
  EXPECT_EQ(cam->XVelocity(), v);
  EXPECT_EQ(Yaw(), yaw);
  cam->isPointerEnter = true;
  Frame(engine, {});
  // The same v acts in full, since the four closed frames took nothing off it.
  EXPECT_FLOAT_EQ(Yaw(), yaw + v);
}

TEST_F(FreeLookCameraTest, MouseDragWithoutTouchDoesNotTurnButTheWheelZooms) {
  View();
  float yaw = Yaw(), pitch = Pitch(), z = cam->zAxisDistance;
  // Several frames, because a single one could be taken for the skipped first frame of a drag.
  for (int i = 0; i < 4; ++i) {
    InputFrame f;
    f.mouseHeld[0] = true;
    f.mouseDelta = {25, -15};
    Frame(engine, f);
  }
  EXPECT_EQ(Yaw(), yaw);
  EXPECT_EQ(Pitch(), pitch);
  EXPECT_EQ(cam->XVelocity(), 0);
  Frame(engine, Wheel(1.5f));
  EXPECT_FLOAT_EQ(cam->zAxisDistance, z + 3);  // forward moves farther away, whole step
  ExpectOrbitPose();
}

struct ZoomCase {
  const char* name;
  float start;
  float previousGap, currentGap;  // 0, 0: no pinch
  float wheel;
  // Scales the wheel step by a factor held between 0 and 1: 10 counts as a full step, 0.5 as half,
  // 0 and below as none.
  float soothness;
  float expected;
  friend void PrintTo(const ZoomCase& c, std::ostream* os) { *os << c.name; }
};

class FreeLookZoom : public FreeLookCameraTest, public ::testing::WithParamInterface<ZoomCase> {};

TEST_P(FreeLookZoom, PinchThenWheelThenClampInOneFrame) {
  const ZoomCase& c = GetParam();
  View();
  cam->zoomSoothness = c.soothness;
  // Written straight to the field, so a start outside the range, such as 75, reaches the frame
  // unclamped.
  cam->zAxisDistance = c.start;
  // A pinch moves the distance by the shrinking of the gap times 2 * 2, the zoom sensitivity times
  // the mobile factor.
  InputFrame f = c.previousGap > 0 ? Pinch(c.previousGap, c.currentGap) : InputFrame{};
  f.scroll = c.wheel;
  Frame(engine, f);
  EXPECT_FLOAT_EQ(cam->zAxisDistance, c.expected);
  ExpectOrbitPose();
}

// In the pinch-only case 59 + 10 * 4 = 99 is cut to 60, and the half wheel step gives 30 + 2 * 2 *
// 0.5 = 32.
INSTANTIATE_TEST_SUITE_P(
    Cases, FreeLookZoom,
    ::testing::Values(
        // spreading by 1 px: -1 * 2 * 2 = -4; one notch: +2
        ZoomCase{"SpreadThenWheel", 30, 100, 101, 1, 10, 28},
        // 12 - 8 = 4, + 2 = 6, then clamped to 10 (a clamp between would give 12)
        ZoomCase{"ClampAfterBoth", 12, 100, 102, 1, 10, 10},
        // 58 + 4 = 62, - 4 = 58 (a clamp between would give 56)
        ZoomCase{"OverTheTopAndBack", 58, 101, 100, -2, 10, 58},
        ZoomCase{"PinchAloneClampsAtTheTop", 59, 100, 90, 0, 10, 60},
        ZoomCase{"HalfWheelStep", 30, 0, 0, 2, 0.5f, 32},
        ZoomCase{"ZeroSoothnessIgnoresTheWheel", 30, 0, 0, 3, 0, 30},
        ZoomCase{"NegativeSoothnessIgnoresTheWheel", 30, 0, 0, 3, -4, 30},
        ZoomCase{"NoInputStillClamps", 75, 0, 0, 0, 10, 60}),
    [](const auto& info) { return std::string(info.param.name); });

struct ButtonCase {
  float start;
  bool zoom;
  float expected;
  bool zoomInInteractable, zoomOutInteractable;
  friend void PrintTo(const ButtonCase& c, std::ostream* os) {
    *os << (c.zoom ? "SetZoom(true) at " : "SetZoom(false) at ") << c.start;
  }
};

class FreeLookZoomButtons : public FreeLookCameraTest,
                            public ::testing::WithParamInterface<ButtonCase> {};

TEST_P(FreeLookZoomButtons, ButtonStepsDisableTheButtonAtTheEndOfTheRange) {
  const ButtonCase& c = GetParam();
  View();
  cam->zAxisDistance = c.start;
  // No frame is run after this, so SetZoom itself has to clamp, set the buttons and place the
  // camera.
  cam->SetZoom(c.zoom);
  EXPECT_FLOAT_EQ(cam->zAxisDistance, c.expected);
  EXPECT_EQ(zoomIn->Interactable(), c.zoomInInteractable);
  EXPECT_EQ(zoomOut->Interactable(), c.zoomOutInteractable);
  ExpectOrbitPose();  // placed at once
}

// A step is 0.3: 10.2 - 0.3 = 9.9 becomes 10 and 59.9 + 0.3 = 60.2 becomes 60, which turns the
// button for that direction off. 10.35 - 0.3 = 10.05 stops just short of the limit, so both stay
// on.
INSTANTIATE_TEST_SUITE_P(Ends, FreeLookZoomButtons,
                         ::testing::Values(ButtonCase{10.2f, true, 10, false, true},
                                           ButtonCase{59.9f, false, 60, true, false},
                                           ButtonCase{10.35f, true, 10.05f, true, true},
                                           ButtonCase{30, false, 30.3f, true, true}),
    vitrine::testing::NameFromPrint());

TEST_F(FreeLookCameraTest, EveryFrameRefreshesTheButtonStates) {
  View();
  // Set without SetZoom, so only the frame update can have changed the buttons.
  cam->zAxisDistance = 60;
  Frame(engine, {});
  EXPECT_TRUE(zoomIn->Interactable());
  EXPECT_FALSE(zoomOut->Interactable());
  cam->zAxisDistance = 10;
  Frame(engine, {});
  EXPECT_FALSE(zoomIn->Interactable());
  EXPECT_TRUE(zoomOut->Interactable());
}

struct RotateCase {
  int type;
  float yawStep, pitchStep;
  friend void PrintTo(const RotateCase& c, std::ostream* os) { *os << "RotateTarget(" << c.type << ")"; }
};
class FreeLookRotateButtons : public FreeLookCameraTest,
                              public ::testing::WithParamInterface<RotateCase> {};

TEST_P(FreeLookRotateButtons, EachTypeStepsOneAngleByFiveDegrees) {
  View();
  float yaw = Yaw(), pitch = Pitch();
  cam->RotateTarget(GetParam().type);
  EXPECT_FLOAT_EQ(Yaw(), yaw + GetParam().yawStep);
  EXPECT_FLOAT_EQ(Pitch(), pitch + GetParam().pitchStep);
  // A step must leave no velocity behind, or the camera would go on turning in the next frames.
  EXPECT_EQ(cam->XVelocity(), 0);
  EXPECT_EQ(cam->YVelocity(), 0);
  ExpectOrbitPose();
}

// Types 0 and 1 step the pitch, 2 and 3 the yaw, and both 7 and -1 take the step of 3. The numbers
// differ from those of CameraMovement, where 0 and 1 change the yaw.
INSTANTIATE_TEST_SUITE_P(Types, FreeLookRotateButtons,
                         ::testing::Values(RotateCase{0, 0, -5}, RotateCase{1, 0, 5}, RotateCase{2, 5, 0},
                                           RotateCase{3, -5, 0}, RotateCase{7, -5, 0},
                                           RotateCase{-1, -5, 0}),
    vitrine::testing::NameFromPrint());

TEST_F(FreeLookCameraTest, RotateButtonUsesUpTheCoastingVelocityInOneStep) {
  View();
  cam->rotationSmoothing = 0;  // no decay, so the drag leaves exactly 4 px * 0.5 s = 2 deg/frame
  engine.SetFixedFrameTime(0.5f);
  Frame(engine, OneTouch({0, 0}, TouchPhase::Began));
  Frame(engine, OneTouch({4, 0}, TouchPhase::Moved));
  Frame(engine, OneTouch({0, 0}, TouchPhase::Ended));
  ASSERT_FLOAT_EQ(cam->XVelocity(), 2);

  float yaw = Yaw(), pitch = Pitch();
  // The step applies the waiting velocity once along with its own 5 degrees and then clears it, so
  // 2 degrees of yaw come with a pitch step.
  cam->RotateTarget(0);
  EXPECT_FLOAT_EQ(Yaw(), yaw + 2);
  EXPECT_FLOAT_EQ(Pitch(), pitch - 5);
  ExpectOrbitPose();
  IdleFrames(engine, 3);  // at rest
  EXPECT_FLOAT_EQ(Yaw(), yaw + 2);
  EXPECT_FLOAT_EQ(Pitch(), pitch - 5);
}

TEST_F(FreeLookCameraTest, PitchPast90DegreesIsNotLimited) {
  View();
  float pitch = Pitch();
  // 20 steps of 5 add 100 to about 5.14, so the pitch ends near 105 degrees.
  for (int i = 0; i < 20; ++i) cam->RotateTarget(1);
  EXPECT_FLOAT_EQ(Pitch(), pitch + 100);
  ExpectOrbitPose();
  // Over the top: still looking at the model, now upside down and beyond it.
  EXPECT_LT(CamT().Up().y, 0);
  // At that pitch and a distance of 20.08 the camera is near (0, 19.4, 5.2), so z has changed sign
  // from its start at -20.
  EXPECT_GT(CamT().Position().z, 0);
  EXPECT_GT(CamT().Position().y, 0);
}

TEST_F(FreeLookCameraTest, MoveToInitialPositionWithoutTargetLogsAndLeavesThePose) {
  // The error line is what this test is after, so TearDown must not count it.
  expectNoErrors = false;
  cam->SetCameraTarget(true, {});
  ASSERT_EQ(ErrorTexts(capture).size(), 1u);
  EXPECT_NE(ErrorTexts(capture)[0].find("Main Camera"), std::string::npos);
  EXPECT_NE(ErrorTexts(capture)[0].find("no target"), std::string::npos);
  // Still at the origin where it was created: the missing target is noticed before a pose is
  // written.
  EXPECT_EQ(CamT().Position(), Vector3(0, 0, 0));
}

// A plain test, as the fixture's SetUp wires the buttons. Both button handles stay unset, so
// SetZoom and the frame update must get by without them.
TEST(FreeLookCameraWithoutButtons, ZoomsAndStepsWithoutTheButtonsWired) {
  log::Capture capture;
  Engine engine;
  FreeLookCamera* cam = nullptr;
  SceneObject* model = nullptr;
  engine.LoadScene([&](Scene& s) {
    model = &s.CreateObject("Model");
    SceneObject& o = s.CreateObject("Cam");
    o.AddComponent<Camera>();
    cam = &o.AddComponent<FreeLookCamera>();
    cam->initPos = {0, 0, -20};
  });
  cam->SetCameraTarget(true, model->GetTransform().GetHandle());
  cam->SetPointer(true);
  cam->SetZoom(true);
  // The input scales are left at their defaults, unlike in the fixture, so the distance is only
  // checked to be above the lower limit and not against an exact number.
  engine.GetInput().Apply(Wheel(3));
  engine.Step();
  EXPECT_GT(cam->zAxisDistance, 10);
  // The fixture's TearDown does not run here, so the test checks for error lines itself.
  EXPECT_TRUE(capture.Texts(log::Level::Error).empty());
}

}  // namespace
}  // namespace vitrine::viewer
