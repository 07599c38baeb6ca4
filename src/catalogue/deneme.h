#pragma once
// A start-up diagnostic comparing the English and the German catalogues: before its first
// frame it writes the warning "G", then, as one warning each, the shortVideoURL of every
// English record that no German record matches by descriptionVideoURL (exact text).
//
//   scene.CreateObject("Diagnostics").AddComponent<Deneme>();
#include "platform/scene/component.h"

namespace vitrine {

class Deneme : public Component {
  VITRINE_COMPONENT(Deneme)

 protected:
  void OnStart() override;
};

}  // namespace vitrine
