#pragma once
// A tool for arranging a model: when Space is pressed, it makes a pivot object at the mean of
// the bounds centres of its targets and puts the first target under it.
//
//   auto& tool = toolObject.AddComponent<FindPivot>();
//   tool.SetTargets({body.GetTransform().GetHandle(), wheel.GetTransform().GetHandle()});
//
// Each press makes one more pivot (named like the first target, at the scene root) and moves
// the first target under the newest one, keeping its world pose. The other targets stay put.
// An empty list, a missing target or a target without a MeshRenderer is logged as an error
// and the press changes nothing.
#include <vector>

#include "platform/scene/component.h"
#include "platform/scene/handle.h"

namespace vitrine::viewer {

class FindPivot : public Component {
  VITRINE_COMPONENT(FindPivot)
 public:
  // Scene setup: the objects whose mean centre becomes the pivot, in order.
  void SetTargets(std::vector<Handle<Transform>> targets) { targets_ = std::move(targets); }
  const std::vector<Handle<Transform>>& Targets() const { return targets_; }

 protected:
  void OnUpdate() override;

 private:
  std::vector<Handle<Transform>> targets_;
};

}  // namespace vitrine::viewer
