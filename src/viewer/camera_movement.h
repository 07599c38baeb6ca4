#pragma once
// An orbit camera that eases toward goals instead of coasting: a one-finger drag sets the
// orientation to aim at, a pinch the distance to aim at, and every frame after all updates the
// camera stands behind its target at the current distance.
//
//   auto& orbit = cameraObject.AddComponent<CameraMovement>();   // beside a Camera component
//   orbit.target = model.GetTransform().GetHandle();              // or none: it makes its own
//   orbit.IsPointerEnter = true;                                  // react to touches
//   orbit.ZoomButton = zoomIn.GetHandle<ui::Button>();
//   orbit.ZoomOutButton = zoomOut.GetHandle<ui::Button>();
//
// Without a target, initialisation creates a "Cam Target" object `distance` in front of the
// start pose. Every initialisation without a target creates another; earlier ones stay. The
// pitch is not limited. The zoom buttons compare the distance to the ends of the range for
// equality, so any distance strictly inside the range leaves both interactable.
#include <cstdint>

#include "platform/math/math.h"
#include "platform/scene/component.h"
#include "platform/scene/handle.h"
#include "platform/scene/render_components.h"
#include "platform/ui/button.h"

namespace vitrine::viewer {

class CameraMovement : public Component {
  VITRINE_COMPONENT(CameraMovement)
 public:
  // The instance created last; absent once it is destroyed.
  static Handle<CameraMovement> Instance;

  // --- scene settings
  Handle<ui::Button> ZoomButton;      // not interactable while the distance equals minDistance
  Handle<ui::Button> ZoomOutButton;   // not interactable while the distance equals maxDistance
  Handle<Transform> target;           // the point orbited; made at initialisation when absent
  Vector3 targetOffset;               // subtracted from the orbit position
  float distance = 5;                 // a created target's distance; overwritten by each Init
  float maxDistance = 20;
  float minDistance = 0.6f;
  float xSpeed = 200;                 // horizontal drag speed
  float ySpeed = 200;                 // vertical drag speed
  std::int32_t zoomRate = 40;         // pinch speed
  float zoomDampening = 5;            // easing rate per second, rotation and distance alike
  bool IsPointerEnter = false;        // while false, touches are ignored; placement goes on

  // Enables or disables the camera, takes the target and initialises again (in every case).
  void SetTargetPos(bool active, Handle<Transform> targetTransform);
  // One zoom-button step of 0.5 on the current distance (true: closer), within the range.
  void SetZoom(bool zoom);
  // Turns 15 degrees about the camera's own axes: 0 / 1 about its up axis (one way / the
  // other), 2 / any other value about its right axis.
  void RotateTarget(int type);
  // Back to the pose recorded at creation, aimed at the target (made when absent).
  void Init();

  // Read-only views of the easing state (for tests).
  float XDeg() const { return xDeg; }
  float YDeg() const { return yDeg; }
  float CurrentDistance() const { return currentDistance; }
  float DesiredDistance() const { return desiredDistance; }
  Quaternion DesiredRotation() const { return desiredRotation; }
  Quaternion AppliedRotation() const { return rotation; }

 protected:
  void OnCreate() override;
  void OnStart() override;
  void OnLateUpdate() override;

 private:
  void Rotate();
  void Zoom();
  void Move();
  // Eases the camera's rotation one step toward desiredRotation and applies it.
  void EaseRotation();
  void SetButtonStates(float d);

  float xDeg = 0;                     // accumulated yaw, degrees
  float yDeg = 0;                     // accumulated pitch, degrees
  float currentDistance = 0;          // used for placement
  float desiredDistance = 0;          // what the pinch aims at
  Quaternion desiredRotation{0, 0, 0, 0};
  Quaternion rotation{0, 0, 0, 0};    // last applied, used for placement
  Vector3 position;                   // last applied
  Vector3 _initPos;                   // local position at creation (applied as world position)
  Vector3 _initRot;                   // Euler angles at creation, each in [0, 360)
  Handle<Camera> _camera;             // the Camera on the same object
};

}  // namespace vitrine::viewer
