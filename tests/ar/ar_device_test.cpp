// The AR panel on a real device (platform/ar/device.h) in place of the simulated one: a
// scripted device whose start, pose, state, hits and anchors the tests set.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "ar/ar_stage.h"
#include "platform/ar/device.h"
#include "platform/ar/status_message.h"
#include "support/near.h"

namespace vitrine::testing {
namespace {

using S = ar::TrackingStatus;
using I = ar::TrackingStatusInfo;

struct Scripted {
  std::function<void(ar::InitError, const std::string&)> done;
  std::function<void()> ended;
  bool stopped = false;
  std::optional<ar::DevicePose> pose;
  ar::TrackingState state{S::TRACKED, I::NORMAL};
  std::optional<ar::HitResult> hit;
  bool anchors = true;
  std::vector<ar::HitResult> created;
  std::vector<int> deleted;
  std::map<int, ar::DeviceAnchorState> anchorStates;
};

class ScriptedDevice : public ar::ArDevice {
 public:
  explicit ScriptedDevice(Scripted& s) : s_(s) {}
  std::string Name() const override { return "scripted"; }
  void Start(std::function<void(ar::InitError, const std::string&)> done, std::function<void()> ended) override {
    s_.done = std::move(done);
    s_.ended = std::move(ended);
  }
  void Stop() override { s_.stopped = true; }
  std::optional<ar::DevicePose> Pose() const override { return s_.pose; }
  ar::TrackingState State() const override { return s_.state; }
  std::optional<ar::HitResult> HitTest(Vector2, Vector2) const override { return s_.hit; }
  bool AnchorsSupported() const override { return s_.anchors; }
  AnchorId CreateAnchor(const ar::HitResult& pose) override {
    s_.created.push_back(pose);
    return int(s_.created.size());
  }
  void DeleteAnchor(AnchorId id) override { s_.deleted.push_back(id); }
  std::optional<ar::DeviceAnchorState> AnchorState(AnchorId id) const override {
    auto it = s_.anchorStates.find(id);
    if (it == s_.anchorStates.end()) return std::nullopt;
    return it->second;
  }

 private:
  Scripted& s_;
};

// An AR stage whose every opening gets a new scripted device (the latest in `device`).
class ArDeviceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ar::SetDeviceChooser([this]() -> std::unique_ptr<ar::ArDevice> {
      devices.push_back(std::make_unique<Scripted>());
      device = devices.back().get();
      device->pose = ar::DevicePose{{0, 1.5f, 0}, Quaternion::Euler(40, 0, 0), 50};
      return std::make_unique<ScriptedDevice>(*device);
    });
    a.Steps(1);
  }
  void TearDown() override { ar::SetDeviceChooser(nullptr); }

  void OpenAndStart() {
    a.Open();
    a.Steps(1);
    device->done(ar::InitError::NONE, "");
    a.Steps(2);
  }

  // The devices' states outlive the stage: its engine stops the last device as it unloads.
  std::vector<std::unique_ptr<Scripted>> devices;
  Scripted* device = nullptr;
  ArStage a;
};

TEST_F(ArDeviceTest, TheStartIsReportedWhenTheDeviceAnswersOnEveryOpening) {
  a.Open();
  a.Steps(3);
  ASSERT_EQ(devices.size(), 1u);
  EXPECT_FALSE(a.capture.Contains(log::Level::Info, "OnAREngineInitialized() called"));
  EXPECT_FALSE(a.session->HasPose());
  EXPECT_EQ(a.session->State(), (ar::TrackingState{S::NO_POSE, I::NOT_OBSERVED}));
  device->done(ar::InitError::NONE, "");
  a.Steps(1);
  EXPECT_TRUE(a.capture.Contains(log::Level::Info, "OnAREngineInitialized() called"));
  EXPECT_TRUE(a.session->HasPose());

  a.manager->ShowMainMenu();
  a.Steps(1);
  EXPECT_TRUE(devices[0]->stopped);
  a.capture.Clear();
  OpenAndStart();
  ASSERT_EQ(devices.size(), 2u);
  EXPECT_FALSE(devices[1]->stopped);
  EXPECT_TRUE(a.capture.Contains(log::Level::Info, "OnAREngineInitialized() called"));
}

// A reopened panel's device starts unobserved, however the last session ended: one that is
// tracked from its first frame is still reported as tracked.
TEST_F(ArDeviceTest, EachOpeningReportsItsDevicesStateFromUnobserved) {
  OpenAndStart();
  EXPECT_EQ(a.manager->TargetStatus, (ar::TrackingState{S::TRACKED, I::NORMAL}));
  a.manager->ShowMainMenu();
  a.Steps(1);
  a.capture.Clear();
  a.Open();
  EXPECT_EQ(a.manager->TargetStatus, (ar::TrackingState{S::NO_POSE, I::NOT_OBSERVED}));
  device->done(ar::InitError::NONE, "");
  a.Steps(1);
  EXPECT_EQ(a.manager->TargetStatus, (ar::TrackingState{S::TRACKED, I::NORMAL}));
  EXPECT_TRUE(a.capture.Contains(log::Level::Info, "TargetStatus: TRACKED -- NORMAL"));
}

TEST_F(ArDeviceTest, AStartThatFailsBringsTheMenusBackAndSaysWhy) {
  const struct {
    ar::InitError error;
    const char* why;
    const char* shown;  // on screen, over the menus
  } cases[] = {{ar::InitError::DEVICE_NOT_SUPPORTED, "immersive-ar is not supported", "AR is not available on this device"},
               {ar::InitError::PERMISSION_DENIED, "the user refused", "AR was not allowed. Allow it for this site and try again"},
               {ar::InitError::FEATURE_MISSING, "hit-test is missing", "This device cannot find surfaces for AR"},
               {ar::InitError::CAMERA_UNAVAILABLE, "", "The camera is not available for AR"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(ar::InitErrorName(c.error));
    a.Open();
    a.Steps(1);
    ASSERT_TRUE(a.panel->ActiveSelf());
    device->done(c.error, c.why);
    a.Steps(1);
    EXPECT_FALSE(a.panel->ActiveSelf());
    EXPECT_TRUE(a.menus->ActiveSelf());
    EXPECT_EQ(a.Clone(), nullptr);
    EXPECT_TRUE(device->stopped);
    EXPECT_TRUE(a.capture.Contains(log::Level::Warning, ar::InitErrorName(c.error)));
    if (*c.why) {
      EXPECT_TRUE(a.capture.Contains(log::Level::Warning, ar::InitErrorName(c.error) + ": " + c.why));
    }
    EXPECT_EQ(a.capture.Count(log::Level::Error), 0u);
    // The user reads why, though no session runs (the tracking messages draw only in one).
    ar::StatusMessage& message = ar::StatusMessage::Get(*a.engine.ActiveScene());
    EXPECT_EQ(message.Notice(), c.shown);
    a.engine.Step(GroundPlane::kNoticeSeconds - 0.5f);
    EXPECT_TRUE(message.IsVisible());
    // It fades out after its time, and the overlay is hidden again with no session.
    for (int i = 0; i < 10; ++i) a.engine.Step(0.5f);
    EXPECT_FALSE(message.IsVisible());
    EXPECT_EQ(message.Notice(), "");
  }
}

// A notice shows over a session's tracking message and gives it back when it is over; a
// tracking message while it shows waits for it.
TEST_F(ArDeviceTest, ANoticeKeepsTheTrackingMessageForAfterIt) {
  OpenAndStart();
  ar::StatusMessage& message = ar::StatusMessage::Get(*a.engine.ActiveScene());
  message.ShowText("Move slower", false);
  message.ShowNotice("Saved", 1);
  a.Steps(1);
  EXPECT_TRUE(message.IsVisible());
  message.ShowText("Move to scan", false);
  EXPECT_EQ(message.Notice(), "Saved");
  for (int i = 0; i < 10; ++i) a.engine.Step(0.5f);
  EXPECT_EQ(message.Notice(), "");
  EXPECT_EQ(message.Text(), "Move to scan");
  EXPECT_TRUE(message.IsVisible());  // the session still runs
}

TEST_F(ArDeviceTest, TheDevicePoseMovesTheCameraAndItsStateIsTheSessions) {
  Camera& camera = *a.session->Object().GetComponent<Camera>();
  const float ownFieldOfView = camera.fieldOfView;
  const Color ownBackground{0.2f, 0.4f, 0.6f, 1};
  camera.background = ownBackground;
  SceneObject& room = a.panel->CreateChild("Room");
  a.session->simulatedScenery = room.GetHandle();
  OpenAndStart();
  EXPECT_FALSE(room.ActiveSelf());  // the camera picture is the background
  // Premultiplied transparent: no colour of the background is added to the camera's picture.
  EXPECT_EQ(camera.background, Color::Clear());
  device->pose = ar::DevicePose{{0.5f, 1.2f, -1}, Quaternion::Euler(20, 30, 0), 48};
  device->state = {S::LIMITED, I::EXCESSIVE_MOTION};
  a.Steps(1);
  const Transform& t = a.session->GetTransform();
  ExpectNear(t.Position(), Vector3{0.5f, 1.2f, -1});
  ExpectNear(t.Rotation() * Vector3::Forward(), Quaternion::Euler(20, 30, 0) * Vector3::Forward());
  EXPECT_FLOAT_EQ(a.session->Object().GetComponent<Camera>()->fieldOfView, 48);
  EXPECT_EQ(a.manager->TargetStatus, (ar::TrackingState{S::LIMITED, I::EXCESSIVE_MOTION}));

  // A forced state still wins; no pose is no pose update.
  a.session->ForceState({S::LIMITED, I::INSUFFICIENT_LIGHT});
  a.Steps(1);
  EXPECT_EQ(a.manager->TargetStatus.info, I::INSUFFICIENT_LIGHT);
  a.session->ClearForcedState();
  device->pose.reset();
  device->state = {S::NO_POSE, I::RELOCALIZING};
  std::int64_t updates = a.session->PoseUpdates();
  a.Steps(2);
  EXPECT_EQ(a.session->PoseUpdates(), updates);
  EXPECT_FALSE(a.session->HasPose());

  a.manager->ShowMainMenu();
  a.Steps(1);
  EXPECT_FLOAT_EQ(camera.fieldOfView, ownFieldOfView);
  EXPECT_EQ(camera.background, ownBackground);
  EXPECT_TRUE(room.ActiveSelf());
}

TEST_F(ArDeviceTest, HitsAndAnchorsComeFromTheDevice) {
  auto& positioner = a.panel->CreateChild("View").AddComponent<ar::ContentPositioner>();
  positioner.anchor = a.anchor->GetHandle<ar::Anchor>();
  positioner.contentPlaced.Subscribe(a.manager, &ARManager::OnContentPlaced);
  OpenAndStart();
  device->hit = ar::HitResult{{0.4f, 0.02f, 1.3f}, Quaternion::Identity()};
  a.Steps(1);
  ASSERT_NE(a.Clone(), nullptr);
  ExpectNear(a.Clone()->GetTransform().Position(), Vector3{0.4f, 0.02f, 1.3f});
  ExpectNear(a.indicator->GetTransform().Position(), Vector3{0.4f, 0.02f, 1.3f});

  ASSERT_TRUE(positioner.PlaceAt(a.session->ScreenCenter()));
  ASSERT_EQ(device->created.size(), 1u);
  ExpectNear(device->created[0].position, Vector3{0.4f, 0.02f, 1.3f});
  EXPECT_EQ(a.anchor->DeviceAnchor(), 1);
  a.Steps(1);
  EXPECT_NE(a.anchor->Status(), S::LIMITED);  // not made yet: the fixed pose holds

  // The device's anchor moves the stage while it is tracked, and is LIMITED while it is not.
  device->anchorStates[1] = {true, {{0.41f, 0.02f, 1.31f}, Quaternion::Identity()}};
  a.Steps(1);
  ExpectNear(a.anchor->GetTransform().Position(), Vector3{0.41f, 0.02f, 1.31f});
  ExpectNear(a.Clone()->GetTransform().Position(), Vector3{0.41f, 0.02f, 1.31f});
  device->anchorStates[1].tracked = false;
  a.Steps(1);
  EXPECT_EQ(a.anchor->Status(), S::LIMITED);

  // Placing again replaces it; closing and reopening deletes what is held.
  ASSERT_TRUE(positioner.PlaceAt(a.session->ScreenCenter()));
  EXPECT_EQ(device->deleted, std::vector<int>{1});
  Scripted* first = device;
  a.manager->ShowMainMenu();
  a.Steps(1);
  OpenAndStart();
  EXPECT_EQ(first->deleted, std::vector<int>{1});  // the next opening's device is not asked about it
  EXPECT_TRUE(device->deleted.empty());
  EXPECT_EQ(a.anchor->DeviceAnchor(), 0);

  // Without anchors on the device the placement keeps a fixed pose.
  device->anchors = false;
  device->hit = ar::HitResult{{-0.2f, 0, 0.9f}, Quaternion::Identity()};
  ASSERT_TRUE(positioner.PlaceAt(a.session->ScreenCenter()));
  EXPECT_TRUE(device->created.empty());
  EXPECT_EQ(a.anchor->DeviceAnchor(), 0);
}

TEST_F(ArDeviceTest, TheDeviceEndingTheSessionBringsTheMenusBack) {
  OpenAndStart();
  ASSERT_TRUE(a.panel->ActiveSelf());
  device->ended();
  a.Steps(1);
  EXPECT_FALSE(a.panel->ActiveSelf());
  EXPECT_TRUE(a.menus->ActiveSelf());
  EXPECT_EQ(a.Clone(), nullptr);
  EXPECT_TRUE(device->stopped);
}

TEST_F(ArDeviceTest, WithoutAChooserTheSimulatedDevicePlays) {
  ar::SetDeviceChooser(nullptr);
  a.Open();
  a.Steps(2);
  EXPECT_TRUE(devices.empty());
  EXPECT_EQ(a.session->Device(), nullptr);
  EXPECT_TRUE(a.capture.Contains(log::Level::Info, "OnAREngineInitialized() called"));
}

}  // namespace
}  // namespace vitrine::testing
