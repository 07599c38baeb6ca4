#pragma once
// The AR engine's main component: a simulated device in a simulated room. No AR hardware
// exists on the machines this runs on, so the session plays the device itself: a pose that a
// script, a test or the window's keys move and turn, a room with a finite floor and four
// walls, and tracking that follows rules of its own.
//
//   SceneObject& arCamera = panel.CreateChild("Camera");      // beside an engine Camera
//   auto& session = arCamera.AddComponent<ar::ArSession>();
//   session.initialized.Subscribe([](ar::InitError e) { ... });           // once, on start
//   session.PoseObserver().statusChanged.Subscribe(this, &Guide::OnStatus);
//   session.SetDevicePose({0, 1.4f, -2}, 0, 35);              // metres; yaw, pitch in degrees
//   session.ForceState({TRACKED, NORMAL});                    // a script forcing the status
//
// Every frame the session (while active) moves its own object to the device pose, so the
// Camera beside it shows the room as the device sees it; works out the device's tracking
// state; raises the pose observer's status change when that state changes; and, when the
// device has a pose, runs a pose update: every active SurfaceFinder hit-tests, every anchor
// takes its new status, and every AnchorTrackingHandler shows or hides what it holds.
//
// Tracking rules of the simulated device, first match wins:
//   a forced state (ForceState)                        that state
//   the pose observer disabled, or a start error       NO_POSE, NOT_OBSERVED (no pose updates)
//   tracking does not hold (SetTrackingHolds(false))   LIMITED, RELOCALIZING (no pose updates)
//   for relocalizeSeconds after tracking holds again   LIMITED, RELOCALIZING
//   for initializingSeconds after the session starts, and after each activation again
//                                                      LIMITED, INITIALIZING
//   for motionCooldownSeconds after moving faster than maxSpeed, or turning faster than
//     maxTurnRate                                      LIMITED, EXCESSIVE_MOTION
//   after pointing at nothing of the room (above the walls) for featurelessSeconds
//                                                      LIMITED, INSUFFICIENT_FEATURES
//   otherwise                                          TRACKED, NORMAL
//
// A real device (device.h) takes the simulated one's place where the composition root's
// chooser gives one when the panel opens: then the session starts it on each opening, raises
// `initialized` in the first frame after its outcome is known (every opening, with the
// reason in StartProblem on failure), takes the pose, the picture's field of view and the
// tracking state from the device each frame (a forced state and a disabled observer still
// win), hit-tests through it, and raises `ended` once when the device ends the session by
// itself. The simulated device's settings and moves are then left alone. Closing the panel
// stops the device.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/ar/device.h"
#include "platform/ar/tracking.h"
#include "platform/math/math.h"
#include "platform/scene/component.h"
#include "platform/scene/event.h"
#include "platform/scene/handle.h"

namespace vitrine::ar {

// The device-pose observer: whether device tracking is switched on, and the notification of
// each change of the device's tracking state.
class DevicePoseObserver {
 public:
  bool enabled = true;
  Event<DevicePoseObserver&, TrackingState> statusChanged;
  TrackingState State() const { return state_; }

 private:
  friend class ArSession;
  TrackingState state_;
};

// The simulated room: a floor of floorSize (x by z) centred on the origin at y = 0, and walls
// of wallHeight along its edges. Only the floor is a surface hits land on.
struct Room {
  Vector2 floorSize{6, 8};
  float wallHeight = 2.6f;
  float hitRange = 12;  // metres: a floor farther along the ray is not found
};

class ArSession : public Component {
  VITRINE_COMPONENT(ArSession)
 public:
  // The session created last; absent once it is destroyed.
  static Handle<ArSession> Instance;

  // What only the simulated device shows (its room): inactive while a real device plays,
  // whose camera picture is the background (the camera then clears to transparent).
  Handle<SceneObject> simulatedScenery;

  // --- what the simulated device offers
  InitError startError = InitError::NONE;  // what the start reports
  bool anchorsSupported = true;
  Room room;
  float initializingSeconds = 0.5f;
  float relocalizeSeconds = 0.5f;
  float maxSpeed = 2.5f;        // metres per second
  float maxTurnRate = 240;      // degrees per second
  float motionCooldownSeconds = 0.4f;
  float featurelessSeconds = 1.5f;

  // Raised once, in the first frame the session runs, with startError; with a real device in
  // the first frame after its start's outcome, on every opening.
  Event<InitError> initialized;
  // Raised when a real device ended the session by itself (the user left AR through the
  // platform); the simulated device never ends.
  Event<> ended;
  DevicePoseObserver& PoseObserver() { return observer_; }
  const DevicePoseObserver& PoseObserver() const { return observer_; }

  // --- the device
  // Moves and turns the device (pitch positive looks down). The step counts as motion: a
  // jump far enough in one frame is excessive motion.
  void SetDevicePose(Vector3 position, float yawDegrees, float pitchDegrees);
  // Moves along the device's own horizontal axes (x right, z forward) and turns by a step.
  void MoveDevice(Vector3 localStep, float yawStep, float pitchStep);
  Vector3 DevicePosition() const { return position_; }
  float DeviceYaw() const { return yaw_; }
  float DevicePitch() const { return pitch_; }
  Quaternion DeviceRotation() const;

  // A state that holds whatever the device does, until ClearForcedState.
  void ForceState(TrackingState state) { forced_ = state; }
  void ClearForcedState() { forced_.reset(); }
  bool IsForced() const { return forced_.has_value(); }
  // Whether tracking holds; losing it makes the device relocalize.
  void SetTrackingHolds(bool holds);
  bool TrackingHolds() const { return holds_; }

  TrackingState State() const { return observer_.state_; }
  // True while the device has a pose (pose updates run): started without error, observer
  // enabled, tracking holding, and a status other than NO_POSE.
  bool HasPose() const;

  // The middle of the device's screen, in pixels.
  Vector2 ScreenCenter() const { return Screen() * 0.5f; }
  // The ray from the device through a screen point (pixels, y up) against the floor.
  std::optional<HitResult> HitTest(Vector2 screenPoint) const;
  // Where a world point lies on the screen, or nothing when it is behind the device.
  std::optional<Vector2> WorldToScreen(Vector3 world) const;
  // Whether a world point lies inside the device's view.
  bool Sees(Vector3 world) const;

  std::int64_t PoseUpdates() const { return poseUpdates_; }

  // The real device of this opening, or null while the simulated device plays.
  ArDevice* Device() const { return device_.get(); }
  // Counts the openings that had a real device: an anchor made on one is not the next one's.
  std::int64_t DeviceGeneration() const { return deviceGeneration_; }
  // Whether placement may ask for anchors: the device's answer, else anchorsSupported.
  bool AnchorsAvailable() const { return device_ ? device_->AnchorsSupported() : anchorsSupported; }
  // Why the real device's start failed, as it said; empty otherwise.
  const std::string& StartProblem() const { return startProblem_; }

 protected:
  void OnCreate() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnUpdate() override;

 private:
  TrackingState Compute(float dt);
  // A frame on the real device: its outcome, pose and state.
  TrackingState FromDevice();
  void ApplyPoseToObject();
  Vector2 Screen() const;
  float FieldOfView() const;
  Vector3 RayThrough(Vector2 screenPoint) const;
  bool PointsAtRoom() const;

  DevicePoseObserver observer_;
  Vector3 position_{0, 1.4f, -2.5f};
  float yaw_ = 0, pitch_ = 30;
  Vector3 lastPosition_{0, 1.4f, -2.5f};
  float lastYaw_ = 0, lastPitch_ = 30;
  std::optional<TrackingState> forced_;
  bool holds_ = true;
  bool started_ = false;
  double startTime_ = 0;
  double regainedAt_ = -1e9;
  double motionUntil_ = -1e9;
  double featurelessSince_ = -1;
  std::int64_t poseUpdates_ = 0;

  // The real device of the current opening, and what it reported (its callbacks write these;
  // the frame reads them).
  struct DeviceReports {
    std::optional<InitError> outcome;
    std::string why;
    bool ended = false;
  };
  std::shared_ptr<ArDevice> device_;
  std::shared_ptr<DeviceReports> reports_;
  bool outcomeRaised_ = false;
  bool endRaised_ = false;
  std::optional<Quaternion> deviceRotation_;  // the device's, while it drives the pose
  std::string startProblem_;
  float savedFieldOfView_ = 60;
  Color savedBackground_;  // the camera's own, given back when the device stops
  std::int64_t deviceGeneration_ = 0;
};

}  // namespace vitrine::ar
