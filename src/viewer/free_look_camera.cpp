#include "viewer/free_look_camera.h"

#include "platform/log/log.h"
#include "platform/scene/engine.h"
#include "platform/scene/render_components.h"
#include "platform/scene/scene_object.h"

namespace vitrine::viewer {

Handle<FreeLookCamera> FreeLookCamera::Instance;

namespace {
constexpr float kButtonZoomStep = 0.3f;
constexpr float kButtonRotateStep = 5.0f;
constexpr float kInitialHeight = 1.8f;
}  // namespace

void FreeLookCamera::OnCreate() { Instance = GetHandle<FreeLookCamera>(); }

void FreeLookCamera::OnUpdate() {
  // Outside the view nothing moves and nothing decays: coasting resumes where it was, unless
  // SetPointer(false) already zeroed it.
  if (!isPointerEnter || !GetEngine()) return;
  Zoom();
  Rotate();
}

void FreeLookCamera::SetButtonStates(float distance) {
  // The buttons are scene wiring; a scene without them still zooms and turns.
  if (ui::Button* in = zoomButton.Get()) in->SetInteractable(distance > cameraZoomRangeZAxis.x);
  if (ui::Button* out = zoomOutButton.Get()) out->SetInteractable(distance < cameraZoomRangeZAxis.y);
}

void FreeLookCamera::Zoom() {
  const Input& input = GetEngine()->GetInput();
  if (input.TouchCount() == 2) {
    const Touch& a = input.GetTouch(0);
    const Touch& b = input.GetTouch(1);
    float previous = Vector2::Distance(a.position - a.deltaPosition, b.position - b.deltaPosition);
    float current = Vector2::Distance(a.position, b.position);
    // Spreading the fingers (current > previous) brings the camera closer.
    zAxisDistance += (previous - current) * zoomSensitivity * mobileZoomFactor;
  }
  // The wheel step is taken whole, with no frame-time factor; forward moves farther away.
  float wheel = input.Axis("Mouse ScrollWheel");
  zAxisDistance = zAxisDistance + (wheel * zoomSensitivity) * Clamp01(zoomSoothness);

  if (zAxisDistance < cameraZoomRangeZAxis.x) {
    zAxisDistance = cameraZoomRangeZAxis.x;
  } else if (zAxisDistance > cameraZoomRangeZAxis.y) {
    zAxisDistance = cameraZoomRangeZAxis.y;
  }
  SetButtonStates(zAxisDistance);
}

void FreeLookCamera::Rotate() {
  if (target) RotateInternal();
}

void FreeLookCamera::RotateInternal() {
  const Input& input = GetEngine()->GetInput();
  float dt = DeltaTime();
  // A single touch is also the primary button. Skipping the frame it was pressed in drops the
  // first movement of every drag, and requiring a touch keeps a bare mouse from turning.
  if (input.TouchCount() == 1 && input.IsButtonHeld(MouseButton::Left) &&
      !input.WasButtonPressed(MouseButton::Left)) {
    xVelocity += input.Axis("Mouse X") * rotationSensitivity * dt;
    yVelocity -= input.Axis("Mouse Y") * rotationSensitivity * dt;
  }
  // The velocity gained this frame is applied before it decays.
  ApplyVelocities();
  float t = Clamp01(dt * rotationSmoothing);
  xVelocity = xVelocity * (1 - t);
  yVelocity = yVelocity * (1 - t);
}

void FreeLookCamera::ApplyVelocities() {
  xRotationAxis += xVelocity;
  yRotationAxis += yVelocity;
  ApplyPose();
}

void FreeLookCamera::ApplyPose() {
  Transform* t = target.Get();
  if (!t) return;
  Transform& self = GetTransform();
  self.SetRotation(Quaternion::Euler(yRotationAxis, xRotationAxis, 0));
  // Read the rotation back so the position follows exactly what the transform holds.
  Quaternion q = self.Rotation();
  self.SetPosition(t->Position() + q * Vector3(0, 0, -zAxisDistance));
}

void FreeLookCamera::RotateWithButton() {
  // Any coasting velocity is used up in this one step. Without a target the angles still
  // change (nothing is placed); the next MoveToInitialPosition measures them afresh.
  ApplyVelocities();
  xVelocity = 0;
  yVelocity = 0;
}

void FreeLookCamera::SetZoom(bool zoom) {
  zAxisDistance += zoom ? -kButtonZoomStep : kButtonZoomStep;
  // The button states come from the unclamped value, so the step that crosses an end of the
  // range disables the button that points past it.
  SetButtonStates(zAxisDistance);
  if (zAxisDistance < cameraZoomRangeZAxis.x) {
    zAxisDistance = cameraZoomRangeZAxis.x;
  } else if (zAxisDistance > cameraZoomRangeZAxis.y) {
    zAxisDistance = cameraZoomRangeZAxis.y;
  }
  RotateWithButton();
}

void FreeLookCamera::RotateTarget(int type) {
  switch (type) {
    case 0: yVelocity += -kButtonRotateStep; break;
    case 1: yVelocity += kButtonRotateStep; break;
    case 2: xVelocity += kButtonRotateStep; break;
    default: xVelocity += -kButtonRotateStep; break;  // negative values included
  }
  RotateWithButton();
}

void FreeLookCamera::SetCameraTarget(bool active, Handle<Transform> targetTransform) {
  if (Camera* camera = Object().GetComponent<Camera>()) {
    camera->SetEnabled(active);
  } else {
    log::Error("FreeLookCamera.SetCameraTarget: '" + Object().Path() +
               "' carries no Camera component to switch");
  }
  target = std::move(targetTransform);
  if (active) MoveToInitialPosition();
}

Vector3 FreeLookCamera::InitialPosition() const { return {initPos.x, kInitialHeight, initPos.z}; }

void FreeLookCamera::MoveToInitialPosition() {
  Transform* t = target.Get();
  if (!t) {
    // The initial pose is defined by the target; without one there is nothing to look at.
    log::Error("FreeLookCamera.MoveToInitialPosition: '" + Object().Path() +
               "' has no target; the camera is left where it is");
    return;
  }
  if (ui::Button* in = zoomButton.Get()) in->SetInteractable(true);
  if (ui::Button* out = zoomOutButton.Get()) out->SetInteractable(true);
  xVelocity = 0;
  yVelocity = 0;

  Transform& self = GetTransform();
  self.SetPosition(InitialPosition());
  self.LookAt(*t, Vector3::Up());
  Vector3 euler = self.EulerAngles();  // each in [0, 360)
  xRotationAxis = euler.y;
  yRotationAxis = euler.x;
  // Not clamped: the next zoom pass (once the pointer is over the view) brings it into range.
  zAxisDistance = Vector3::Distance(t->Position(), self.Position());
}

void FreeLookCamera::SetPointer(bool isEnter) {
  isPointerEnter = isEnter;
  if (!isEnter) {
    xVelocity = 0;
    yVelocity = 0;
  }
}

}  // namespace vitrine::viewer
