#pragma once
// The window's way to move the simulated device: keys and the mouse drive the active
// session (session.h), and digits force each tracking problem so every message can be seen.
//
//   panel.CreateChild("DeviceKeys").AddComponent<ar::DeviceKeyControls>();   // before the session
//
// It must update before the session does (earlier in the tree): the session measures a frame's
// motion against that frame's time, and a step made after it would count against the next
// frame's, which after a slow frame reads as a jump.
//
//   W / S, A / D, Q / E    forward / back, left / right, down / up, at walkSpeed
//   R held                 four times as fast (fast enough to be excessive motion)
//   arrow keys             turn (left / right) and look up / down, at turnRate
//   right mouse drag       turn and look, dragDegreesPerPixel
//   1 .. 5                 force LIMITED with UNKNOWN, INITIALIZING, EXCESSIVE_MOTION,
//                          INSUFFICIENT_FEATURES, INSUFFICIENT_LIGHT
//   6, 7                   force LIMITED with RECOMMENDING_GUIDANCE, WRONG_SCALE
//   F                      lose tracking (the device relocalizes once it holds again); again:
//                          tracking holds
//   0                      back to the device's own rules: nothing forced, tracking holds
#include "platform/scene/component.h"

namespace vitrine::ar {

class DeviceKeyControls : public Component {
  VITRINE_COMPONENT(DeviceKeyControls)
 public:
  float walkSpeed = 1.0f;            // metres per second
  float fastFactor = 4;
  float turnRate = 70;               // degrees per second
  float dragDegreesPerPixel = 0.25f;

 protected:
  void OnUpdate() override;
};

}  // namespace vitrine::ar
