#pragma once
// The loading indicator's spin, for a circle shown while something loads (the video pages'
// loading panel).
//
//   circle.AddComponent<LoadingCircle>();   // turns while its object is active
#include "platform/scene/component.h"

namespace vitrine {

// Turns its object about its local z axis at a steady 250 degrees a second, clockwise on a
// screen with x to the right and y up (a spinning loading indicator).
class LoadingCircle : public Component {
  VITRINE_COMPONENT(LoadingCircle)
 public:
  static constexpr float kDegreesPerSecond = -250;

 protected:
  void OnUpdate() override;
};

}  // namespace vitrine
