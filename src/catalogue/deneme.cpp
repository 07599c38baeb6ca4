#include "catalogue/deneme.h"

#include <string_view>
#include <unordered_set>

#include "catalogue/model_context.h"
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
  // The catalogue built for English serves as it is: the same records, loaded moments ago.
  const auto context = ModelContext::Instance;
  std::vector<std::shared_ptr<const Model>> loaded;
  if (!context || !context->Models || context->Folder != "ModelData/English")
    loaded = assets->LoadAll<Model>("ModelData/English/");
  const auto& english = loaded.empty() && context && context->Models && context->Folder == "ModelData/English"
                            ? *context->Models
                            : loaded;
  const auto german = assets->LoadAll<Model>("ModelData/German/");
  log::Warning("G");
  // One look-up per English record rather than a pass over the German ones each time.
  std::unordered_set<std::string_view> germanURLs;
  germanURLs.reserve(german.size());
  for (const auto& g : german) germanURLs.insert(g->descriptionVideoURL);
  for (const auto& e : english)
    if (!germanURLs.contains(e->descriptionVideoURL)) log::Warning(e->shortVideoURL);
}

}  // namespace vitrine
