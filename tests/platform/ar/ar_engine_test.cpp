#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "platform/ar/device_keys.h"
#include "platform/ar/placement.h"
#include "platform/ar/session.h"
#include "platform/ar/status_message.h"
#include "platform/ar/tracking.h"
#include "platform/log/log.h"
#include "platform/scene/engine.h"
#include "platform/scene/render_components.h"
#include "platform/scene/scene.h"
#include "platform/ui/canvas.h"
#include "support/near.h"

namespace vitrine::ar {
namespace {

using S = TrackingStatus;
using I = TrackingStatusInfo;

// A device (camera and session), a surface finder with an indicator, and an anchor stage
// holding content: a renderer, and below an inactive child a renderer, a collider and a canvas.
class ArEngineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine.LoadScene([&](Scene& s) {
      SceneObject& device = s.CreateObject("Device");
      device.AddComponent<Camera>().fieldOfView = 60;
      session = &device.AddComponent<ArSession>();
      SceneObject& finderObject = s.CreateObject("Finder");
      finder = &finderObject.AddComponent<SurfaceFinder>();
      indicator = &finderObject.CreateChild("Indicator");
      finder->surfaceIndicator = indicator->GetHandle();
      SceneObject& stage = s.CreateObject("Stage");
      anchor = &stage.AddComponent<Anchor>();
      handler = &stage.AddComponent<AnchorTrackingHandler>();
      SceneObject& content = stage.CreateChild("Content");
      shown = &content.AddComponent<MeshRenderer>();
      SceneObject& hidden = content.CreateChild("Hidden");
      hiddenRenderer = &hidden.AddComponent<MeshRenderer>();
      collider = &hidden.AddComponent<BoxCollider>();
      canvas = &hidden.AddComponent<ui::Canvas>();
      hidden.SetActive(false);
      positioner = &s.CreateObject("View").AddComponent<ContentPositioner>();
      positioner->anchor = anchor->GetHandle<Anchor>();
    });
    session->PoseObserver().statusChanged.Subscribe(
        [this](DevicePoseObserver&, TrackingState s) { changes.push_back(s); });
    finder->automaticHit.Subscribe([this](const HitResult& h) { hits.push_back(h.position); });
    positioner->contentPlaced.Subscribe([this] { ++placed; });
    handler->found.Subscribe([this] { events.push_back("found"); });
    handler->lost.Subscribe([this] { events.push_back("lost"); });
  }

  void Steps(int n) {
    for (int i = 0; i < n; ++i) engine.Step();
  }
  // Past the start-up's initializing time.
  void Settle() { Steps(40); }

  log::Capture capture;
  Engine engine;
  ArSession* session = nullptr;
  SurfaceFinder* finder = nullptr;
  SceneObject* indicator = nullptr;
  Anchor* anchor = nullptr;
  AnchorTrackingHandler* handler = nullptr;
  MeshRenderer* shown = nullptr;
  MeshRenderer* hiddenRenderer = nullptr;
  BoxCollider* collider = nullptr;
  ui::Canvas* canvas = nullptr;
  ContentPositioner* positioner = nullptr;
  std::vector<TrackingState> changes;
  std::vector<Vector3> hits;
  std::vector<const char*> events;
  int placed = 0;
};

using ::vitrine::testing::ExpectNear;

TEST_F(ArEngineTest, StartsInitializingThenTracksAndRaisesEachChangeOnce) {
  std::vector<InitError> inits;
  session->initialized.Subscribe([&](InitError e) { inits.push_back(e); });
  Steps(1);
  EXPECT_EQ(inits, std::vector<InitError>{InitError::NONE});
  EXPECT_EQ(session->State(), (TrackingState{S::LIMITED, I::INITIALIZING}));
  Steps(60);
  EXPECT_EQ(inits.size(), 1u);  // raised once
  EXPECT_EQ(changes, (std::vector<TrackingState>{{S::LIMITED, I::INITIALIZING}, {S::TRACKED, I::NORMAL}}));
  // The session's object is the device: the camera beside it sees what the device sees.
  ExpectNear(session->GetTransform().Position(), session->DevicePosition(), 1e-3f);
  // Switched off and on again (AR closed and opened), it initialises again, without a second
  // initialization notification.
  session->Object().SetActive(false);
  Steps(10);
  session->Object().SetActive(true);
  Steps(1);
  EXPECT_EQ(session->State(), (TrackingState{S::LIMITED, I::INITIALIZING}));
  Steps(40);
  EXPECT_EQ(session->State(), (TrackingState{S::TRACKED, I::NORMAL}));
  EXPECT_EQ(inits.size(), 1u);
}

TEST_F(ArEngineTest, FastMotionIsExcessiveUntilItCoolsDown) {
  Settle();
  changes.clear();
  session->SetDevicePose({1, 1.4f, -2.5f}, 0, 30);  // a metre in one frame
  Steps(1);
  EXPECT_EQ(session->State(), (TrackingState{S::LIMITED, I::EXCESSIVE_MOTION}));
  Steps(30);
  EXPECT_EQ(session->State(), (TrackingState{S::TRACKED, I::NORMAL}));
  // A slow walk and a slow turn are not excessive.
  for (int i = 0; i < 30; ++i) {
    session->MoveDevice({0, 0, 0.01f}, 1, 0);
    Steps(1);
    EXPECT_EQ(session->State().status, S::TRACKED) << "frame " << i;
  }
  // A fast turn is.
  session->MoveDevice({}, 30, 0);
  Steps(1);
  EXPECT_EQ(session->State().info, I::EXCESSIVE_MOTION);
}

TEST_F(ArEngineTest, PointingAtNothingForAWhileIsLimitedAndLookingBackRecovers) {
  Settle();
  session->SetDevicePose(session->DevicePosition(), 0, -80);  // at the open ceiling
  Steps(40);  // the jump's cool-down, and still within the grace time
  EXPECT_EQ(session->State().status, S::TRACKED);
  Steps(60);
  EXPECT_EQ(session->State(), (TrackingState{S::LIMITED, I::INSUFFICIENT_FEATURES}));
  session->SetDevicePose(session->DevicePosition(), 0, 0);  // at the far wall
  Steps(30);
  EXPECT_EQ(session->State(), (TrackingState{S::TRACKED, I::NORMAL}));
}

TEST_F(ArEngineTest, ALostTrackRelocalizesForAMomentAfterItHoldsAgain) {
  Settle();
  session->SetTrackingHolds(false);
  Steps(5);
  EXPECT_EQ(session->State(), (TrackingState{S::LIMITED, I::RELOCALIZING}));
  EXPECT_FALSE(session->HasPose());
  session->SetTrackingHolds(true);
  Steps(20);
  EXPECT_EQ(session->State().info, I::RELOCALIZING);
  Steps(20);
  EXPECT_EQ(session->State(), (TrackingState{S::TRACKED, I::NORMAL}));
}

TEST_F(ArEngineTest, ForcedStatesWinAndADisabledObserverHasNoPose) {
  Settle();
  session->ForceState({S::EXTENDED_TRACKED, I::WRONG_SCALE});
  Steps(1);
  EXPECT_EQ(session->State(), (TrackingState{S::EXTENDED_TRACKED, I::WRONG_SCALE}));
  session->ClearForcedState();
  Steps(1);
  EXPECT_EQ(session->State(), (TrackingState{S::TRACKED, I::NORMAL}));
  session->PoseObserver().enabled = false;
  hits.clear();
  Steps(3);
  EXPECT_EQ(session->State(), (TrackingState{S::NO_POSE, I::NOT_OBSERVED}));
  EXPECT_TRUE(hits.empty());
}

TEST_F(ArEngineTest, HitsLandOnTheFiniteFloorUnderTheRay) {
  session->SetDevicePose({0, 1.4f, -2.5f}, 0, 30);
  Vector2 centre = session->ScreenCenter();
  auto hit = session->HitTest(centre);
  ASSERT_TRUE(hit);
  ExpectNear(hit->position, {0, 0, -2.5f + 1.4f / std::tan(30 * kDegToRad)}, 1e-3f);
  // A point lower on the screen meets the floor nearer the device.
  auto lower = session->HitTest({centre.x, centre.y * 0.5f});
  ASSERT_TRUE(lower);
  EXPECT_LT(lower->position.z, hit->position.z);
  struct Case {
    Vector3 position;
    float yaw, pitch;
    const char* why;
  } misses[] = {{{0, 1.4f, -2.5f}, 0, -20, "looking up"},
                {{0, 1.4f, -2.5f}, 0, 2, "the floor ends before the ray meets it"},
                {{0, 1.4f, 20}, 0, 30, "standing outside the room, over nothing"},
                {{0, -0.5f, 0}, 0, 30, "below the floor"}};
  for (const Case& c : misses) {
    session->SetDevicePose(c.position, c.yaw, c.pitch);
    EXPECT_FALSE(session->HitTest(session->ScreenCenter())) << c.why;
  }
  EXPECT_FALSE(session->HitTest({NAN, 10}));
}

TEST_F(ArEngineTest, OnlyAnAutomaticFinderReportsHitsAndMovesItsIndicator) {
  Settle();
  EXPECT_TRUE(hits.empty());  // interactive by default
  finder->SetHitTestMode(HitTestMode::AUTOMATIC);
  Steps(2);
  ASSERT_EQ(hits.size(), 2u);
  ExpectNear(indicator->GetTransform().Position(), hits.back(), 1e-3f);
  // No hit while the device looks up; none while tracking is lost.
  session->SetDevicePose(session->DevicePosition(), 0, -30);
  hits.clear();
  Steps(2);
  EXPECT_TRUE(hits.empty());
  session->SetDevicePose(session->DevicePosition(), 0, 30);
  session->SetTrackingHolds(false);
  Steps(2);
  EXPECT_TRUE(hits.empty());
}

TEST_F(ArEngineTest, ATapOverTheFloorConfiguresTheAnchorMovesTheStageAndRaisesPlaced) {
  Settle();
  // Over nothing: no placement.
  session->SetDevicePose(session->DevicePosition(), 0, -30);
  Steps(30);
  EXPECT_FALSE(positioner->PlaceAt(session->ScreenCenter()));
  EXPECT_EQ(placed, 0);
  EXPECT_FALSE(anchor->IsConfigured());

  session->SetDevicePose(session->DevicePosition(), 0, 30);
  Steps(30);
  auto expected = session->HitTest(session->ScreenCenter());
  ASSERT_TRUE(positioner->PlaceAt(session->ScreenCenter()));
  EXPECT_EQ(placed, 1);
  EXPECT_TRUE(anchor->IsConfigured());
  ExpectNear(anchor->GetTransform().Position(), expected->position, 1e-3f);

  // While the device has no pose a tap places nothing.
  session->SetTrackingHolds(false);
  Steps(1);
  EXPECT_FALSE(positioner->PlaceAt(session->ScreenCenter()));
  EXPECT_EQ(placed, 1);
}

TEST_F(ArEngineTest, TheAnchorIsTrackedInViewExtendedOutOfItLimitedWhenLostAndNoneUnconfigured) {
  Settle();
  EXPECT_EQ(anchor->Status(), S::NO_POSE);
  ASSERT_TRUE(positioner->PlaceAt(session->ScreenCenter()));
  Steps(1);
  EXPECT_EQ(anchor->Status(), S::TRACKED);
  session->MoveDevice({}, 0, 0);
  for (int i = 0; i < 90; ++i) {  // turn slowly away, to face the near wall
    session->MoveDevice({}, 2, 0);
    Steps(1);
  }
  EXPECT_EQ(anchor->Status(), S::EXTENDED_TRACKED);
  session->SetTrackingHolds(false);
  Steps(1);
  EXPECT_EQ(anchor->Status(), S::LIMITED);
  anchor->Unconfigure();
  EXPECT_EQ(anchor->Status(), S::NO_POSE);
}

TEST_F(ArEngineTest, TheTrackingHandlerShowsTheStageOnlyWhileTheAnchorIsTracked) {
  Steps(1);
  // Unconfigured: lost, and everything below the stage is off, inactive parts included.
  EXPECT_EQ(events, std::vector<const char*>{"lost"});
  EXPECT_FALSE(shown->Enabled());
  EXPECT_FALSE(hiddenRenderer->Enabled());
  EXPECT_FALSE(collider->Enabled());
  EXPECT_FALSE(canvas->Enabled());
  Settle();
  ASSERT_TRUE(positioner->PlaceAt(session->ScreenCenter()));
  Steps(1);
  EXPECT_EQ(events, (std::vector<const char*>{"lost", "found"}));
  EXPECT_TRUE(shown->Enabled());
  EXPECT_TRUE(hiddenRenderer->Enabled());
  EXPECT_TRUE(collider->Enabled());
  EXPECT_TRUE(canvas->Enabled());
  Steps(5);
  EXPECT_EQ(events.size(), 2u);  // reported on changes only
  session->SetTrackingHolds(false);
  Steps(1);
  EXPECT_EQ(events.back(), std::string("lost"));
  EXPECT_FALSE(shown->Enabled());
  // The hidden child stays inactive: only the enabled flags change.
  EXPECT_FALSE(hiddenRenderer->Object().ActiveSelf());
}

TEST_F(ArEngineTest, TheStatusDisplayIsMadeOnceAndShowsOnlyWithText) {
  Steps(1);
  Scene& scene = *engine.ActiveScene();
  StatusMessage& display = StatusMessage::Get(scene);
  EXPECT_EQ(&StatusMessage::Get(scene), &display);
  EXPECT_EQ(scene.FindAll<StatusMessage>().size(), 1u);
  StatusMessage::Show(scene, "Move slower", false);
  Steps(200);
  EXPECT_TRUE(display.IsVisible());  // no fading: it stays
  EXPECT_EQ(display.Text(), "Move slower");
  StatusMessage::Show(scene, "", false);
  EXPECT_FALSE(display.IsVisible());
  // With fading it goes after fadeSeconds; a later show without fading stops the fade.
  StatusMessage::Show(scene, "Saved", true);
  Steps(int(display.fadeSeconds * 60) + 2);
  EXPECT_FALSE(display.IsVisible());
  StatusMessage::Show(scene, "Fading", true);
  Steps(10);
  StatusMessage::Show(scene, "Kept", false);
  Steps(int(display.fadeSeconds * 60) + 2);
  EXPECT_TRUE(display.IsVisible());
  // Without a running session there is no tracking to talk about: the overlay does not draw.
  session->Object().SetActive(false);
  Steps(1);
  EXPECT_FALSE(display.IsVisible());
  session->Object().SetActive(true);
  Steps(1);
  EXPECT_TRUE(display.IsVisible());
}

TEST(DeviceKeys, MoveAndTurnTheDeviceAndForceEachProblem) {
  log::Capture quiet;
  Engine engine;
  ArSession* session = nullptr;
  engine.LoadScene([&](Scene& s) {
    s.CreateObject("Keys").AddComponent<DeviceKeyControls>();
    SceneObject& device = s.CreateObject("Device");
    device.AddComponent<Camera>();
    session = &device.AddComponent<ArSession>();
  });
  auto frame = [&](std::vector<Key> held, std::vector<Key> pressed = {}, float dt = 1 / 60.f) {
    InputFrame f;
    f.keysHeld = std::move(held);
    f.keysPressed = std::move(pressed);
    engine.GetInput().Apply(f);
    engine.Step(dt);
  };
  for (int i = 0; i < 40; ++i) frame({});
  Vector3 start = session->DevicePosition();
  // Walking forward at 1 m/s through uneven frames (a slow one now and then) is no excessive
  // motion: each step counts against the time it took.
  for (int i = 0; i < 30; ++i) {
    frame({Key::W}, {}, i % 5 == 0 ? 0.3f : 1 / 60.f);
    EXPECT_EQ(session->State(), (TrackingState{S::TRACKED, I::NORMAL})) << "frame " << i;
  }
  EXPECT_GT(session->DevicePosition().z, start.z + 1);
  float yaw = session->DeviceYaw(), pitch = session->DevicePitch();
  frame({Key::Right, Key::Down});
  EXPECT_GT(session->DeviceYaw(), yaw);
  EXPECT_GT(session->DevicePitch(), pitch);  // down looks down
  // R runs four times as fast: excessive.
  for (int i = 0; i < 3; ++i) frame({Key::W, Key::R});
  EXPECT_EQ(session->State().info, I::EXCESSIVE_MOTION);
  for (int i = 0; i < 30; ++i) frame({});
  struct Case {
    Key key;
    I info;
  } forced[] = {{Key::Digit1, I::UNKNOWN},          {Key::Digit2, I::INITIALIZING},
                {Key::Digit3, I::EXCESSIVE_MOTION}, {Key::Digit4, I::INSUFFICIENT_FEATURES},
                {Key::Digit5, I::INSUFFICIENT_LIGHT}, {Key::Digit6, I::RECOMMENDING_GUIDANCE},
                {Key::Digit7, I::WRONG_SCALE}};
  for (const Case& c : forced) {
    frame({}, {c.key});
    frame({});
    EXPECT_EQ(session->State(), (TrackingState{S::LIMITED, c.info}));
  }
  frame({}, {Key::Digit0});
  frame({});
  EXPECT_EQ(session->State(), (TrackingState{S::TRACKED, I::NORMAL}));
  frame({}, {Key::F});
  frame({});
  EXPECT_FALSE(session->TrackingHolds());
  EXPECT_EQ(session->State().info, I::RELOCALIZING);
  frame({}, {Key::F});
  EXPECT_TRUE(session->TrackingHolds());
}

TEST(TrackingNames, ReadNamesAndNumbersAndRefuseTheRest) {
  TrackingStatus s{};
  TrackingStatusInfo i{};
  EXPECT_TRUE(ParseStatus("EXTENDED_TRACKED", s));
  EXPECT_EQ(s, S::EXTENDED_TRACKED);
  EXPECT_TRUE(ParseStatus("1", s));
  EXPECT_EQ(s, S::LIMITED);
  EXPECT_TRUE(ParseStatusInfo("9", i));
  EXPECT_EQ(i, I::WRONG_SCALE);
  for (const char* bad : {"", "5", "tracked", "-1", "03x", "999"}) EXPECT_FALSE(ParseStatus(bad, s)) << bad;
  for (const char* bad : {"10", "normal", "NORMAL "}) EXPECT_FALSE(ParseStatusInfo(bad, i)) << bad;
  EXPECT_EQ(StatusName(S::NO_POSE), "NO_POSE");
  EXPECT_EQ(StatusInfoName(I::INSUFFICIENT_LIGHT), "INSUFFICIENT_LIGHT");
  EXPECT_EQ(StatusInfoName(TrackingStatusInfo(42)), "42");
}

}  // namespace
}  // namespace vitrine::ar
