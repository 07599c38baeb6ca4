#include "catalogue/deneme.h"

#include "catalogue/records.h"
#include "platform/assets/assets.h"
#include "platform/log/log.h"
#include "platform/scene/engine.h"

namespace vitrine {

void Deneme::OnStart() {
  Assets* assets = Service<Assets>();
  if (!assets) {
    log::Error("Deneme: no Assets service; nothing compared");
    return;
  }
  const auto english = assets->LoadAll<Model>("ModelData/English/");
  const auto german = assets->LoadAll<Model>("ModelData/German/");
  log::Warning("G");
  for (const auto& e : english) {
    bool matched = false;
    for (const auto& g : german)
      if (g->descriptionVideoURL == e->descriptionVideoURL) {
        matched = true;
        break;
      }
    if (!matched) log::Warning(e->shortVideoURL);
  }
}

}  // namespace vitrine
