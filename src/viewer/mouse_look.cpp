/*
 * Turns a camera about a target while the right button is held and changes its field of view with
 * the wheel. OnUpdate packs the input into a FrameInput for HandleInput, and OnLateUpdate holds
 * the stored offset from the target between drags.
 */
#include "viewer/mouse_look.h"

#include "platform/log/log.h"
#include "platform/scene/engine.h"
#include "platform/scene/scene_object.h"

namespace vitrine::viewer {

Handle<MouseLook> MouseLook::Instance;

namespace {
constexpr float kFieldOfViewPerWheelUnit = -8.0f;  // forward narrows the view
}  // namespace

void MouseLook::OnCreate() { Instance = GetHandle<MouseLook>(); }

void MouseLook::Test(bool active, Handle<Transform> targetObj) {
  if (Camera* camera = Object().GetComponent<Camera>()) {
    camera->SetEnabled(active);
  } else {
    log::Error("MouseLook.Test: '" + Object().Path() + "' carries no Camera component to switch");
  }
  Transform* t = targetObj.Get();
  // Without a target only the camera switch takes effect; the earlier target and offset stay in
  // force.
  if (!t) return;
  target = std::move(targetObj);
  offset = GetTransform().Position() - t->Position();
  GetTransform().LookAt(*t);
}

void MouseLook::OnUpdate() {
  Engine* engine = GetEngine();
  if (!engine) return;
  const Input& input = engine->GetInput();
  HandleInput({input.WasButtonPressed(MouseButton::Right), input.WasButtonReleased(MouseButton::Right),
               input.Axis("Mouse X"), input.Axis("Mouse Y"), input.Axis("Mouse ScrollWheel")});
}

void MouseLook::HandleInput(const FrameInput& in) {
  if (in.rightPressed) {
    rightIsActivated = true;
    log::Warning("hhh");
  }
  if (in.rightReleased) {
    // A release ends the drag before it turns anything, also in the frame of its press.
    rightIsActivated = false;
  } else if (rightIsActivated) {
    log::Warning("Geldi");
    Camera* camera = cameraObj.Get();
    Transform* t = target.Get();
    // Both are scene wiring; without them there is nothing to turn about.
    if (camera && t) {
      Transform& turned = camera->GetTransform();
      turned.RotateAround(t->Position(), Vector3::Up(), in.mouseX * rotationSpeed);
      turned.RotateAround(t->Position(), Vector3::Right(), -(in.mouseY * rotationSpeed));
      // Measured again after each turn, so that on release OnLateUpdate keeps the new place
      // instead of jumping back to the old one.
      offset = GetTransform().Position() - t->Position();
    }
  }
  if (in.wheel != 0) {
    if (Camera* camera = cameraObj.Get()) {
      // With bounds 20 and 80, a wheel of 1 takes 60 degrees to 52, and a wheel of -3 gives 84,
      // which is cut to 80.
      camera->fieldOfView = camera->fieldOfView + in.wheel * kFieldOfViewPerWheelUnit;
      float fov = camera->fieldOfView;
      if (fov > maxDistance) fov = maxDistance;
      if (fov < minDistance) fov = minDistance;
      camera->fieldOfView = fov;
    }
  }
}

void MouseLook::OnLateUpdate() {
  // A target that moves during a drag is not followed until the button is released.
  if (rightIsActivated) return;
  if (Transform* t = target.Get()) GetTransform().SetPosition(t->Position() + offset);
}

}  // namespace vitrine::viewer
