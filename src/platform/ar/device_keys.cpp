/*
 * Reads the engine's input once per update and turns it into calls on the active session: one
 * MoveDevice for the frame's keys and mouse together, then ForceState, SetTrackingHolds or
 * ClearForcedState for keys pressed in that frame. Nothing is kept here between frames; the
 * session holds the pose and the forced state. Held keys are scaled by the frame time, while a
 * mouse drag is not, because it is already a distance.
 */
#include "platform/ar/device_keys.h"

#include "platform/ar/session.h"
#include "platform/scene/engine.h"

namespace vitrine::ar {

void DeviceKeyControls::OnUpdate() {
  Engine* engine = GetEngine();
  ArSession* session = ArSession::Instance.Get();
  if (!engine || !session || !session->IsActiveAndEnabled()) return;
  const Input& in = engine->GetInput();
  float dt = DeltaTime();

  auto axis = [&](Key minus, Key plus) { return (in.IsKeyHeld(plus) ? 1.0f : 0.0f) - (in.IsKeyHeld(minus) ? 1.0f : 0.0f); };
  float speed = walkSpeed * (in.IsKeyHeld(Key::R) ? fastFactor : 1) * dt;
  // Each axis gets the full speed, so W with D goes about 1.41 times as far as W alone.
  Vector3 step{axis(Key::A, Key::D) * speed, axis(Key::Q, Key::E) * speed, axis(Key::S, Key::W) * speed};
  float yaw = axis(Key::Left, Key::Right) * turnRate * dt;
  float pitch = axis(Key::Up, Key::Down) * turnRate * dt;  // down looks down (positive pitch)
  if (in.IsButtonHeld(MouseButton::Right)) {
    // The axes carry the pointer's movement in pixels times the axis scale.
    float scale = in.axisScale != 0 ? 1 / in.axisScale : 0;
    yaw += in.Axis("Mouse X") * scale * dragDegreesPerPixel;
    pitch -= in.Axis("Mouse Y") * scale * dragDegreesPerPixel;
  }
  if (step != Vector3{} || yaw != 0 || pitch != 0) session->MoveDevice(step, yaw, pitch);

  using I = TrackingStatusInfo;
  const struct {
    Key key;
    I info;
  } kForced[] = {{Key::Digit1, I::UNKNOWN},          {Key::Digit2, I::INITIALIZING},
                 {Key::Digit3, I::EXCESSIVE_MOTION}, {Key::Digit4, I::INSUFFICIENT_FEATURES},
                 {Key::Digit5, I::INSUFFICIENT_LIGHT}, {Key::Digit6, I::RECOMMENDING_GUIDANCE},
                 {Key::Digit7, I::WRONG_SCALE}};
  for (const auto& f : kForced)
    if (in.WasKeyPressed(f.key)) session->ForceState({TrackingStatus::LIMITED, f.info});
  if (in.WasKeyPressed(Key::F)) session->SetTrackingHolds(!session->TrackingHolds());
  if (in.WasKeyPressed(Key::Digit0)) {
    session->ClearForcedState();
    session->SetTrackingHolds(true);
  }
}

}  // namespace vitrine::ar
