#pragma once
// The model page's camera: it orbits a target at a variable distance and always looks at it.
//
//   auto& cam = cameraObject.AddComponent<FreeLookCamera>();   // beside a Camera component
//   cam.zoomButton = zoomIn.GetHandle<ui::Button>();
//   cam.zoomOutButton = zoomOut.GetHandle<ui::Button>();
//   FreeLookCamera::Instance->SetCameraTarget(true, model.GetTransform().GetHandle());
//   FreeLookCamera::Instance->SetPointer(true);    // the pointer is over the model view
//
// A one-finger drag feeds a yaw and a pitch velocity (degrees per frame) that coast and decay
// once the finger lifts; a pinch or the mouse wheel changes the distance within a range. All
// input handling is gated by isPointerEnter: outside the view the camera neither moves nor
// decays. Neither angle is limited or wrapped, so the pitch can carry the camera over the top.
#include <array>
#include <string_view>

#include "platform/math/math.h"
#include "platform/scene/component.h"
#include "platform/scene/handle.h"
#include "platform/ui/button.h"

namespace vitrine::viewer {

// The texts a settings view shows beside a field: a group header (may be empty) and a tooltip
// (may be empty).
struct EditorFieldText {
  std::string_view field;
  std::string_view header;
  std::string_view tooltip;
};

class FreeLookCamera : public Component {
  VITRINE_COMPONENT(FreeLookCamera)
 public:
  // The process-wide instance, registered at creation; absent once that instance is destroyed.
  static Handle<FreeLookCamera> Instance;

  // --- settings, in the order a settings view lists them (texts in kEditorTexts)
  Handle<Transform> target;                 // the transform orbited; the model page sets it
  float rotationSmoothing = 2;              // decay rate of the angular velocities, per second
  float rotationSensitivity = 1;            // drag input to angular velocity
  Vector2 cameraZoomRangeZAxis{10, 60};     // x: smallest distance, y: largest
  float zoomSoothness = 10;                 // fraction of each wheel step applied, clamped to 0..1
  float zoomSensitivity = 2;                // wheel or pinch input to distance
  float mobileZoomFactor = 2;               // extra scale for the pinch
  float zAxisDistance = 0.45f;              // current distance from the target, world units

  // --- run-time state the page and the scene wire up
  bool isPointerEnter = false;              // true while the pointer is over the model view
  Vector3 initPos;                          // x and z give the initial camera position; y unused
  Handle<ui::Button> zoomButton;            // interactable while the distance is above the minimum
  Handle<ui::Button> zoomOutButton;         // interactable while the distance is below the maximum

  static constexpr std::array<EditorFieldText, 8> kEditorTexts{{
      {"target", "Target", "The object the camera will focus on."},
      {"rotationSmoothing", "Rotation",
       "The smoothness coming to a stop of the camera afer the uses pans the camera and releases. "
       "Lower values result in significantly smoother results. This means the camera will take "
       "longer to stop rotating"},
      {"rotationSensitivity", "",
       "How sensative the camera-panning is when the user pans -- the speed of panning."},
      {"cameraZoomRangeZAxis", "Zoom",
       "The minimum and maximum range the camera can zoon using the camera's z-axis position."},
      {"zoomSoothness", "", ""},
      {"zoomSensitivity", "", "How sensative the camera zooming is -- the speed of the zooming."},
      {"mobileZoomFactor", "",
       "How sensative the camera zooming is on mobile -- zoomSensitivity * mobileZoomFactor"},
      {"zAxisDistance", "Current Distance",
       "The position along the Z-axis the camera game object is."},
  }};

  // Switches the camera on (with a target, reset to its initial pose) or off (with none).
  void SetCameraTarget(bool active, Handle<Transform> targetTransform);
  // Stands at (initPos.x, 1.8, initPos.z) looking at the target, at rest, both zoom buttons
  // interactable. The distance is not clamped here: the next zoom pass does that.
  void MoveToInitialPosition();
  // Where MoveToInitialPosition puts the camera (it then looks at the target).
  Vector3 InitialPosition() const;
  // The pointer gate; leaving the view also stops any coasting at once.
  void SetPointer(bool isEnter);
  // One zoom-button step of 0.3: true moves closer, false farther away.
  void SetZoom(bool zoom);
  // One rotate-button step of 5 degrees: 0 pitch up, 1 pitch down, 2 yaw right, any other yaw
  // left. Coasting velocity is used up in the same step.
  void RotateTarget(int type);

  // Read-only views of the motion state (for tests and a settings view).
  float XVelocity() const { return xVelocity; }
  float YVelocity() const { return yVelocity; }
  float XRotationAxis() const { return xRotationAxis; }
  float YRotationAxis() const { return yRotationAxis; }

 protected:
  void OnCreate() override;
  void OnUpdate() override;

 private:
  void Zoom();
  void Rotate();
  void RotateInternal();
  void RotateWithButton();
  // Adds the velocities to the angles and places the camera behind the target.
  void ApplyVelocities();
  void ApplyPose();
  void SetButtonStates(float distance);

  float xVelocity = 0;       // yaw velocity, degrees per frame
  float yVelocity = 0;       // pitch velocity, degrees per frame
  float xRotationAxis = 0;   // yaw, degrees about world up
  float yRotationAxis = 0;   // pitch, degrees about the camera's horizontal axis
};

}  // namespace vitrine::viewer
