/*
 * Produces the pose and tracking state of each frame, from a real device when the chooser supplies
 * one and otherwise from a simulation inside a box-shaped room. OnEnable opens the device and
 * OnDisable closes it; the callbacks given to Start only write into a shared report, which
 * OnUpdate later turns into events. Each update settles the pose first, then the state, and then
 * runs the finders, anchors and tracking handlers on both. The simulation derives its state from
 * timers and from how the pose changed since the last frame.
 */
#include "platform/ar/session.h"

#include <cmath>
#include <string>

#include "platform/ar/placement.h"
#include "platform/log/log.h"
#include "platform/scene/engine.h"
#include "platform/scene/render_components.h"
#include "platform/scene/scene.h"
#include "platform/scene/scene_object.h"

namespace vitrine::ar {

Handle<ArSession> ArSession::Instance;

namespace {

// The position in each table is the enum's numeric value, for printing and for parsing, so the
// tables must keep the order of the enums.
constexpr const char* kStatusNames[] = {"NO_POSE", "LIMITED", "DETECTED", "TRACKED", "EXTENDED_TRACKED"};
constexpr const char* kInfoNames[] = {"NORMAL",           "NOT_OBSERVED",          "UNKNOWN",
                                      "INITIALIZING",     "RELOCALIZING",          "EXCESSIVE_MOTION",
                                      "INSUFFICIENT_FEATURES", "INSUFFICIENT_LIGHT", "RECOMMENDING_GUIDANCE",
                                      "WRONG_SCALE"};
constexpr int kStatusCount = int(std::size(kStatusNames));
constexpr int kInfoCount = int(std::size(kInfoNames));

// Takes an exact name or its index in one or two digits: with the ten info names, "7" and "07"
// both give 7, while "10" fails. The length limit keeps v at 99 or less. On failure out is left as
// it was.
template <std::size_t N>
bool ParseName(std::string_view text, const char* const (&names)[N], int& out) {
  for (std::size_t i = 0; i < N; ++i)
    if (text == names[i]) {
      out = int(i);
      return true;
    }
  if (text.empty() || text.size() > 2) return false;
  int v = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + (c - '0');
  }
  if (v >= int(N)) return false;
  out = v;
  return true;
}

// The smallest turn from one angle to another, in degrees.
float AngleStep(float from, float to) {
  // fmod keeps the sign of the difference, so both ends need folding: from 350 to 10 gives -340,
  // then 20.
  float d = std::fmod(to - from, 360.0f);
  if (d > 180) d -= 360;
  if (d < -180) d += 360;
  return std::fabs(d);
}

}  // namespace

std::string StatusName(TrackingStatus status) {
  int i = int(status);
  return i >= 0 && i < kStatusCount ? kStatusNames[i] : std::to_string(i);
}

std::string StatusInfoName(TrackingStatusInfo info) {
  int i = int(info);
  return i >= 0 && i < kInfoCount ? kInfoNames[i] : std::to_string(i);
}

bool ParseStatus(std::string_view text, TrackingStatus& out) {
  int v = 0;
  if (!ParseName(text, kStatusNames, v)) return false;
  out = TrackingStatus(v);
  return true;
}

bool ParseStatusInfo(std::string_view text, TrackingStatusInfo& out) {
  int v = 0;
  if (!ParseName(text, kInfoNames, v)) return false;
  out = TrackingStatusInfo(v);
  return true;
}

std::string InitErrorName(InitError error) {
  switch (error) {
    case InitError::NONE: return "NONE";
    case InitError::CAMERA_UNAVAILABLE: return "CAMERA_UNAVAILABLE";
    case InitError::DEVICE_NOT_SUPPORTED: return "DEVICE_NOT_SUPPORTED";
    case InitError::PERMISSION_DENIED: return "PERMISSION_DENIED";
    case InitError::FEATURE_MISSING: return "FEATURE_MISSING";
  }
  return std::to_string(int(error));
}

namespace {
// A static inside the function is built on first use, so a chooser can be set even while other
// globals are still being initialised.
DeviceChooser& Chooser() {
  static DeviceChooser chooser;
  return chooser;
}
}  // namespace

void SetDeviceChooser(DeviceChooser chooser) { Chooser() = std::move(chooser); }

// With no chooser set the result is null, which leaves the session simulated.
std::unique_ptr<ArDevice> ChooseDevice() { return Chooser() ? Chooser()() : nullptr; }

void ArSession::OnCreate() { Instance = GetHandle<ArSession>(); }

void ArSession::OnDisable() {
  // Without a device no camera values were saved, so there is nothing to put back.
  if (!device_) return;
  device_->Stop();
  device_.reset();
  // The callbacks hold only weak references to the reports, so one that arrives after this finds
  // nothing and does nothing.
  reports_.reset();
  deviceRotation_.reset();
  if (Camera* camera = Object().GetComponent<Camera>()) {
    camera->fieldOfView = savedFieldOfView_;
    camera->background = savedBackground_;
  }
  if (SceneObject* scenery = simulatedScenery.Get()) scenery->SetActive(true);
}

void ArSession::OnEnable() {
  if (!Object().IsTemplate())
    if (std::unique_ptr<ArDevice> chosen = ChooseDevice()) {
      device_ = std::move(chosen);
      // Anchors remember this number, so the ids they got from an earlier device no longer match.
      ++deviceGeneration_;
      reports_ = std::make_shared<DeviceReports>();
      outcomeRaised_ = endRaised_ = false;
      startProblem_.clear();
      // A new device has observed nothing yet: the state an earlier session ended in is not
      // this one's, and a device that is tracked from its first frame must still say so.
      const TrackingState unobserved{TrackingStatus::NO_POSE, TrackingStatusInfo::NOT_OBSERVED};
      if (observer_.state_ != unobserved) {
        observer_.state_ = unobserved;
        observer_.statusChanged.Raise(observer_, unobserved);
      }
      if (Camera* camera = Object().GetComponent<Camera>()) {
        savedFieldOfView_ = camera->fieldOfView;
        // The device's camera picture shows through where nothing is drawn. A device
        // composites our picture over it with the colour taken as premultiplied by alpha (a
        // browser's XR layer does), so the clear is (0, 0, 0, 0): the background's own colour
        // at alpha 0 would be added to the camera's.
        savedBackground_ = camera->background;
        camera->background = Color::Clear();
      }
      if (SceneObject* scenery = simulatedScenery.Get()) scenery->SetActive(false);
      log::Info("AR: starting the device (" + device_->Name() + ")");
      std::weak_ptr<DeviceReports> reports = reports_;
      // The callbacks record and raise nothing themselves; OnUpdate raises the events, at a fixed
      // point in the frame. Only the first outcome counts, and a later one is ignored.
      device_->Start(
          [reports](InitError error, const std::string& why) {
            if (auto r = reports.lock(); r && !r->outcome) {
              r->outcome = error;
              r->why = why;
            }
          },
          [reports] {
            if (auto r = reports.lock()) r->ended = true;
          });
    }
  // The panel may be closed and opened again: the device initialises again, does not count the
  // time away as motion, and the pose is shown at once.
  if (started_ && GetEngine()) startTime_ = GetEngine()->Time();
  lastPosition_ = position_;
  lastYaw_ = yaw_;
  lastPitch_ = pitch_;
  ApplyPoseToObject();
}

// A device's rotation may include roll, which yaw and pitch cannot hold, so it is kept whole and
// takes precedence until OnDisable clears it.
Quaternion ArSession::DeviceRotation() const {
  return deviceRotation_ ? *deviceRotation_ : Quaternion::Euler(pitch_, yaw_, 0);
}

void ArSession::SetDevicePose(Vector3 position, float yawDegrees, float pitchDegrees) {
  if (!std::isfinite(position.x) || !std::isfinite(position.y) || !std::isfinite(position.z) ||
      !std::isfinite(yawDegrees) || !std::isfinite(pitchDegrees))
    return;  // a pose that is not finite is no pose: the device stays where it is
  position_ = position;
  yaw_ = yawDegrees;
  // Stopping short of 90 degrees keeps the view from going straight up or down, where yaw and roll
  // become the same turn.
  pitch_ = Clamp(pitchDegrees, -89, 89);
  ApplyPoseToObject();
}

void ArSession::MoveDevice(Vector3 localStep, float yawStep, float pitchStep) {
  // The step is turned by yaw alone, so walking forward while looking at the floor stays level and
  // does not sink into it.
  Quaternion heading = Quaternion::Euler(0, yaw_, 0);
  SetDevicePose(position_ + heading * localStep, yaw_ + yawStep, pitch_ + pitchStep);
}

void ArSession::SetTrackingHolds(bool holds) {
  // Only the change from lost to holding starts the relocalizing time; calling this again with
  // true does not restart it.
  if (holds && !holds_ && GetEngine()) regainedAt_ = GetEngine()->Time();
  holds_ = holds;
}

// Reads the state stored by the latest update, so OnUpdate asks only after storing the new one.
// LIMITED still has a pose, except in the simulation while tracking does not hold. outcomeRaised_
// is set only once the report has an outcome, so that outcome can be compared here.
bool ArSession::HasPose() const {
  if (device_)
    return outcomeRaised_ && reports_->outcome == InitError::NONE && observer_.enabled && device_->Pose() &&
           observer_.state_.status != TrackingStatus::NO_POSE;
  return started_ && startError == InitError::NONE && observer_.enabled && holds_ &&
         observer_.state_.status != TrackingStatus::NO_POSE;
}

void ArSession::ApplyPoseToObject() {
  if (Object().IsTemplate()) return;
  GetTransform().SetPositionAndRotation(position_, DeviceRotation());
}

Vector2 ArSession::Screen() const {
  if (const Camera* camera = Object().GetComponent<Camera>()) {
    Rect r = camera->PixelRect();
    // An empty view is passed over, because its zero height would become a divisor in the aspect
    // ratio.
    if (r.width > 0 && r.height > 0) return {r.width, r.height};
  }
  return GetEngine() ? GetEngine()->ScreenSize() : Engine::kDefaultScreenSize;
}

float ArSession::FieldOfView() const {
  const Camera* camera = Object().GetComponent<Camera>();
  return camera ? camera->fieldOfView : 60;
}

Vector3 ArSession::RayThrough(Vector2 screenPoint) const {
  Vector2 screen = Screen();
  float aspect = screen.x / screen.y;
  float t = std::tan(FieldOfView() * 0.5f * kDegToRad);
  // Maps the screen to -1 to 1 on both axes, with y growing upward. With a 60 degree field of view
  // and an aspect of 2, the middle of the right edge gives nx = 1 and t = 0.577, so the local ray
  // is (1.155, 0, 1) before it is normalised.
  float nx = screenPoint.x / screen.x * 2 - 1, ny = screenPoint.y / screen.y * 2 - 1;
  Vector3 local{nx * t * aspect, ny * t, 1};
  return (DeviceRotation() * local).Normalized();
}

std::optional<HitResult> ArSession::HitTest(Vector2 screenPoint) const {
  if (!std::isfinite(screenPoint.x) || !std::isfinite(screenPoint.y)) return std::nullopt;
  // A real device answers by itself; the simulated room and its range play no part.
  if (device_) return device_->HitTest(screenPoint, Screen());
  Vector3 d = RayThrough(screenPoint);
  if (position_.y <= 0 || d.y > -1e-4f) return std::nullopt;  // below the floor, or not looking down
  // The ray has unit length, so t is the distance along it and can be compared with hitRange. From
  // a height of 1.6 with d.y = -0.5 it is 3.2.
  float t = -position_.y / d.y;
  if (t > room.hitRange) return std::nullopt;
  Vector3 p = position_ + d * t;
  if (std::fabs(p.x) > room.floorSize.x / 2 || std::fabs(p.z) > room.floorSize.y / 2) return std::nullopt;
  return HitResult{{p.x, 0, p.z}, Quaternion::Identity()};
}

std::optional<Vector2> ArSession::WorldToScreen(Vector3 world) const {
  Vector3 local = DeviceRotation().Inverse() * (world - position_);
  // A point behind the camera would be mirrored onto the screen by the division by z, and one in
  // the camera's plane would divide by almost zero.
  if (local.z <= 1e-4f) return std::nullopt;
  Vector2 screen = Screen();
  float aspect = screen.x / screen.y;
  float t = std::tan(FieldOfView() * 0.5f * kDegToRad);
  float nx = local.x / (local.z * t * aspect), ny = local.y / (local.z * t);
  return Vector2{(nx + 1) / 2 * screen.x, (ny + 1) / 2 * screen.y};
}

bool ArSession::Sees(Vector3 world) const {
  auto p = WorldToScreen(world);
  if (!p) return false;
  Vector2 s = Screen();
  return p->x >= 0 && p->y >= 0 && p->x <= s.x && p->y <= s.y;
}

bool ArSession::PointsAtRoom() const {
  // The centre ray meets the floor, or a wall below its top edge (the room has no ceiling to
  // track: above the walls there is nothing).
  Vector3 d = RayThrough(Screen() * 0.5f);
  Vector2 half = room.floorSize * 0.5f;
  // Stands for no hit. The nearest hit in front wins, so from inside the room it is the surface
  // the ray meets first.
  float best = 1e30f;
  if (d.y < -1e-4f && position_.y > 0) best = -position_.y / d.y;
  auto wall = [&](float origin, float dir, float at) {
    // A ray almost parallel to the wall never usefully meets it, and the division would blow up.
    if (std::fabs(dir) < 1e-6f) return;
    float t = (at - origin) / dir;
    if (t > 0 && t < best) best = t;
  };
  wall(position_.x, d.x, half.x);
  wall(position_.x, d.x, -half.x);
  wall(position_.z, d.z, half.y);
  wall(position_.z, d.z, -half.y);
  if (best > 1e29f) return false;
  // Looking up 45 degrees from a height of 1.6, two metres from a wall, the ray meets its plane at
  // 3.6, which is a miss if wallHeight is less. The small tolerance below zero absorbs rounding in
  // floor hits.
  float y = position_.y + d.y * best;
  return y >= -1e-3f && y <= room.wallHeight;
}

// Must run once per frame, since it also moves the last pose forward; a second call would see no
// motion. The checks after the bookkeeping are in order of priority, and the first that applies is
// the state.
TrackingState ArSession::Compute(float dt) {
  const double now = GetEngine() ? GetEngine()->Time() : 0;
  // Motion since the last frame counts whatever else holds, so a fast move during a forced
  // state still cools down afterwards.
  if (dt > 0) {
    // Distance over time: a step of 0.02 in a frame of 0.02 seconds is a speed of 1. Each frame
    // over a limit pushes the end of the cooldown further out.
    float speed = Vector3::Distance(position_, lastPosition_) / dt;
    float turn = std::max(AngleStep(lastYaw_, yaw_), AngleStep(lastPitch_, pitch_)) / dt;
    if (speed > maxSpeed || turn > maxTurnRate) motionUntil_ = now + motionCooldownSeconds;
  }
  lastPosition_ = position_;
  lastYaw_ = yaw_;
  lastPitch_ = pitch_;
  if (PointsAtRoom()) {
    // Any negative value means the view is on the room; otherwise this keeps the moment it left,
    // not the latest frame.
    featurelessSince_ = -1;
  } else if (featurelessSince_ < 0) {
    featurelessSince_ = now;
  }

  using S = TrackingStatus;
  using I = TrackingStatusInfo;
  // A forced state wins even over a failed start, but only after the motion and feature timers
  // above are up to date.
  if (forced_) return *forced_;
  if (!observer_.enabled || startError != InitError::NONE) return {S::NO_POSE, I::NOT_OBSERVED};
  if (!holds_ || now < regainedAt_ + relocalizeSeconds) return {S::LIMITED, I::RELOCALIZING};
  if (now < startTime_ + initializingSeconds) return {S::LIMITED, I::INITIALIZING};
  if (now < motionUntil_) return {S::LIMITED, I::EXCESSIVE_MOTION};
  // A short glance above the walls is tolerated: the state changes only after featurelessSeconds
  // without a break.
  if (featurelessSince_ >= 0 && now - featurelessSince_ >= featurelessSeconds)
    return {S::LIMITED, I::INSUFFICIENT_FEATURES};
  return {S::TRACKED, I::NORMAL};
}

TrackingState ArSession::FromDevice() {
  using S = TrackingStatus;
  using I = TrackingStatusInfo;
  // The device is asked for a pose only after its successful start has been announced, so handlers
  // hear initialized before any tracking.
  const bool running = outcomeRaised_ && reports_->outcome == InitError::NONE;
  if (std::optional<DevicePose> pose = running ? device_->Pose() : std::nullopt) {
    const Quaternion& q = pose->rotation;
    if (std::isfinite(pose->position.x) && std::isfinite(pose->position.y) && std::isfinite(pose->position.z) &&
        std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w)) {
      position_ = pose->position;
      deviceRotation_ = q;
      Camera* camera = Object().GetComponent<Camera>();
      // The field of view is checked apart from the pose, so a bad one keeps the camera's previous
      // value without losing the pose. Near 180 degrees the tangent used for rays grows without
      // bound.
      if (camera && std::isfinite(pose->verticalFieldOfView) && pose->verticalFieldOfView > 1 &&
          pose->verticalFieldOfView < 179)
        camera->fieldOfView = pose->verticalFieldOfView;
    }
  }
  ApplyPoseToObject();
  // Forcing a state replaces only what is reported; the pose above still follows the device.
  if (forced_) return *forced_;
  if (!observer_.enabled || !running) return {S::NO_POSE, I::NOT_OBSERVED};
  return device_->State();
}

void ArSession::OnUpdate() {
  Engine* engine = GetEngine();
  Scene* scene = GetScene();
  if (!engine || !scene) return;
  // Runs on the first update only, and started_ stays set when the panel is closed and opened
  // again. The simulation therefore announces itself once, while a device reports the outcome of
  // each opening.
  if (!started_) {
    started_ = true;
    startTime_ = engine->Time();
    if (!device_) initialized.Raise(startError);
  }
  if (device_ && reports_->outcome && !outcomeRaised_) {
    // Set before the event, so the outcome is raised once even if a handler leads back here. The
    // device is checked again afterwards because OnDisable also drops the reports that the code
    // below reads.
    outcomeRaised_ = true;
    startProblem_ = reports_->why;
    if (*reports_->outcome == InitError::NONE) log::Info("AR: the device (" + device_->Name() + ") started");
    initialized.Raise(*reports_->outcome);
    if (!device_) return;  // a handler closed the panel
  }
  TrackingState next;
  if (device_) {
    next = FromDevice();
  } else {
    ApplyPoseToObject();
    next = Compute(engine->DeltaTime());
  }
  if (next != observer_.state_) {
    // Stored before the event, so a handler that asks the session sees the new state.
    observer_.state_ = next;
    observer_.statusChanged.Raise(observer_, next);
  }
  // Lost or not observed: no pose, so nothing is hit-tested, and anchors read as limited.
  if (HasPose()) {
    ++poseUpdates_;
    for (SurfaceFinder* f : scene->FindAll<SurfaceFinder>()) f->OnPoseUpdate(*this);
  }
  for (Anchor* a : scene->FindAll<Anchor>()) a->OnPoseUpdate(*this);
  for (AnchorTrackingHandler* h : scene->FindAll<AnchorTrackingHandler>()) h->Evaluate();
  // Last: a handler may close the panel, which stops the device.
  if (device_ && reports_->ended && !endRaised_) {
    // The report stays ended, so without this flag the event would repeat every frame. The device
    // itself is kept until OnDisable.
    endRaised_ = true;
    log::Info("AR: the device (" + device_->Name() + ") ended the session");
    ended.Raise();
  }
}

}  // namespace vitrine::ar
