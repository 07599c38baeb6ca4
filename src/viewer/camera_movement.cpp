#include "viewer/camera_movement.h"

#include <cmath>

#include "platform/log/log.h"
#include "platform/scene/engine.h"
#include "platform/scene/scene.h"

namespace vitrine::viewer {

Handle<CameraMovement> CameraMovement::Instance;

namespace {
constexpr float kButtonZoomStep = 0.5f;
constexpr float kButtonTurnStep = 15.0f;
// Drag speed (pixels per second) times drag distance times speed setting times frame time
// gives degrees after this factor.
constexpr float kDragScale = 0.00001f;
constexpr float kPinchScale = 0.001f;
}  // namespace

void CameraMovement::OnCreate() {
  Instance = GetHandle<CameraMovement>();
  _initRot = GetTransform().EulerAngles();
  _initPos = GetTransform().LocalPosition();
  if (Camera* camera = Object().GetComponent<Camera>()) {
    _camera = camera->GetHandle<Camera>();
  } else {
    log::Error("CameraMovement on '" + Object().Path() +
               "': no Camera component on the object; the camera will not be placed");
  }
}

void CameraMovement::OnStart() { Init(); }

void CameraMovement::Init() {
  Transform& self = GetTransform();
  self.SetPosition(_initPos);
  self.SetEulerAngles(_initRot);
  if (!target) {
    if (Scene* scene = GetScene()) {
      SceneObject& made = scene->CreateObject("Cam Target");
      made.GetTransform().SetPosition(self.Position() + self.Forward() * distance);
      target = made.GetTransform().GetHandle();
    }
  }
  if (Transform* t = target.Get()) {
    distance = Vector3::Distance(self.Position(), t->Position());
    currentDistance = distance;
    desiredDistance = distance;
  }
  position = self.Position();
  rotation = self.Rotation();
  desiredRotation = rotation;
  // Unsigned angles between the world axes and the camera's: a yaw of -30 gives xDeg = 30.
  xDeg = Vector3::Angle(Vector3::Right(), self.Right());
  yDeg = Vector3::Angle(Vector3::Up(), self.Up());
  Move();
}

void CameraMovement::OnLateUpdate() {
  Camera* camera = _camera.Get();
  if (!camera || !camera->Enabled() || !GetEngine()) return;
  if (IsPointerEnter) {
    Rotate();
    Zoom();
  }
  Move();
}

void CameraMovement::EaseRotation() {
  Transform& self = GetTransform();
  rotation = Quaternion::Lerp(self.Rotation(), desiredRotation, DeltaTime() * zoomDampening);
  self.SetRotation(rotation);
}

void CameraMovement::Rotate() {
  const Input& input = GetEngine()->GetInput();
  float dt = DeltaTime();
  if (input.TouchCount() == 1 && input.GetTouch(0).phase == TouchPhase::Moved) {
    const Touch& touch = input.GetTouch(0);
    Vector2 delta = touch.deltaPosition;
    // The turn grows with the drag speed |delta| / time since the touch last changed. A
    // moving touch that reports no elapsed time (or a speed so large the angles would
    // overflow) gives no speed to go by: the frame turns nothing and logs nothing, and the
    // easing below carries on as in a frame without a drag.
    float speed = touch.deltaTime > 0 ? delta.Length() / touch.deltaTime : 0;
    float nextX = xDeg + speed * (delta.x * xSpeed * dt) * kDragScale;
    float nextY = yDeg + speed * (delta.y * ySpeed * dt) * -kDragScale;
    if (touch.deltaTime > 0 && std::isfinite(nextX) && std::isfinite(nextY)) {
      xDeg = nextX;
      yDeg = nextY;
      desiredRotation = Quaternion::Euler(yDeg, xDeg, 0);
      log::Warning("xDeg: " + FormatFloat(xDeg));
      log::Warning("yDeg: " + FormatFloat(yDeg));
      EaseRotation();
    }
  } else if (input.TouchCount() == 1 && input.GetTouch(0).phase == TouchPhase::Began) {
    // A new touch freezes the orientation where it is.
    desiredRotation = GetTransform().Rotation();
  }
  // In a drag frame this is the second easing step of the frame.
  if (Quaternion::Same(GetTransform().Rotation(), desiredRotation)) return;
  EaseRotation();
}

void CameraMovement::SetButtonStates(float d) {
  if (ui::Button* in = ZoomButton.Get()) in->SetInteractable(d != minDistance);
  if (ui::Button* out = ZoomOutButton.Get()) out->SetInteractable(d != maxDistance);
}

void CameraMovement::Zoom() {
  const Input& input = GetEngine()->GetInput();
  if (input.TouchCount() != 2) return;  // the distance eases only while pinching
  const Touch& a = input.GetTouch(0);
  const Touch& b = input.GetTouch(1);
  float previous = Vector2::Distance(a.position - a.deltaPosition, b.position - b.deltaPosition);
  float current = Vector2::Distance(a.position, b.position);
  float dt = DeltaTime();
  // The step grows with the distance; spreading the fingers brings the camera closer.
  desiredDistance += (previous - current) * dt * float(zoomRate) * std::fabs(desiredDistance) * kPinchScale;
  desiredDistance = Clamp(desiredDistance, minDistance, maxDistance);
  SetButtonStates(desiredDistance);
  float t = Clamp01(dt * zoomDampening);
  currentDistance = currentDistance + (desiredDistance - currentDistance) * t;
}

void CameraMovement::Move() {
  Transform* t = target.Get();
  if (!t) return;  // the target was destroyed after initialisation: stay where we are
  position = t->Position() - (rotation * Vector3::Forward() * currentDistance + targetOffset);
  GetTransform().SetPosition(position);
}

void CameraMovement::SetZoom(bool zoom) {
  float d = Clamp(zoom ? currentDistance - kButtonZoomStep : currentDistance + kButtonZoomStep,
                  minDistance, maxDistance);
  SetButtonStates(d);
  // desiredDistance stays: the next pinch eases back from it.
  currentDistance = d;
}

void CameraMovement::RotateTarget(int type) {
  Vector3 step;
  switch (type) {
    case 0: step = {0, kButtonTurnStep, 0}; break;
    case 1: step = {0, -kButtonTurnStep, 0}; break;
    case 2: step = {kButtonTurnStep, 0, 0}; break;
    default: step = {-kButtonTurnStep, 0, 0}; break;
  }
  Transform& self = GetTransform();
  // The step on the right turns about the camera's own axes.
  self.SetRotation(self.Rotation() * Quaternion::Euler(step));
  rotation = self.Rotation();
  desiredRotation = rotation;
}

void CameraMovement::SetTargetPos(bool active, Handle<Transform> targetTransform) {
  if (Camera* camera = _camera.Get()) camera->SetEnabled(active);
  target = std::move(targetTransform);
  if (ui::Button* in = ZoomButton.Get()) in->SetInteractable(true);
  if (ui::Button* out = ZoomOutButton.Get()) out->SetInteractable(true);
  Init();
}

}  // namespace vitrine::viewer
