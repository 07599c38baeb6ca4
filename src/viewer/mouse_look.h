#pragma once
// A mouse-driven viewer camera: while the right button is held, horizontal mouse movement
// turns `cameraObj` about the world up axis through the target and vertical movement tilts
// it about the world right axis; the wheel narrows or widens its field of view within
// [minDistance, maxDistance] (degrees, the names notwithstanding). When the button is not
// held, this component's own object keeps `offset` from the target after every update.
//
//   auto& look = cameraObject.AddComponent<MouseLook>();   // beside a Camera component
//   look.cameraObj = cameraObject.GetComponent<Camera>()->GetHandle<Camera>();
//   look.minDistance = 20; look.maxDistance = 80;
//   look.Test(true, model.GetTransform().GetHandle());
#include "platform/math/math.h"
#include "platform/scene/component.h"
#include "platform/scene/handle.h"
#include "platform/scene/render_components.h"

namespace vitrine::viewer {

class MouseLook : public Component {
  VITRINE_COMPONENT(MouseLook)
 public:
  // The instance created last; absent once it is destroyed.
  static Handle<MouseLook> Instance;

  Handle<Transform> target;     // the point orbited and followed
  Handle<Camera> cameraObj;     // turned by the drag; its field of view follows the wheel
  float minDistance = 0;        // lower bound of the field of view, degrees
  float maxDistance = 0;        // upper bound of the field of view, degrees
  float rotationSpeed = 2;      // degrees per unit of mouse axis movement
  bool rightIsActivated = false;  // true while a right-button drag is in progress
  Vector3 offset;               // own position minus the target's, kept while not dragging

  // Switches the Camera on this object on or off; with a target, takes it, measures the
  // offset and looks at it.
  void Test(bool active, Handle<Transform> targetObj);

  // What one frame's step reads from the input.
  struct FrameInput {
    bool rightPressed = false;
    bool rightReleased = false;
    float mouseX = 0;
    float mouseY = 0;
    float wheel = 0;
  };
  // The every-frame step for the given input. OnUpdate feeds it from the engine's input; a
  // backend that sees a press and its release inside one frame reports both edges here.
  void HandleInput(const FrameInput& in);

 protected:
  void OnCreate() override;
  void OnUpdate() override;
  void OnLateUpdate() override;
};

}  // namespace vitrine::viewer
