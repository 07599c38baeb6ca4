#include "catalogue/manager.h"

#include "catalogue/model_context.h"
#include "localization/localization_manager.h"
#include "platform/assets/assets.h"
#include "platform/log/log.h"
#include "platform/prefs/prefs.h"
#include "platform/scene/engine.h"

namespace vitrine {

void Manager::OnCreate() {
  Build();
  if (LocalizationManager* lm = LocalizationManager::Instance.Get())
    lm->OnChangeLanguage.Subscribe(this, &Manager::Build);
}

void Manager::Build() {
  // A new context at once: whoever reads Instance from now on sees this build, never the last.
  auto context = std::make_shared<ModelContext>();
  ModelContext::Instance = context;

  Prefs* prefs = Service<Prefs>();
  Assets* assets = Service<Assets>();
  if (!prefs) log::Error("Manager: no Prefs service; building the catalogue of no language");
  // The language as stored now, not as the event that called us may suggest.
  const std::string folder = "ModelData/" + (prefs ? prefs->GetString("CurrentLanguage") : std::string());
  if (!assets) {
    log::Error("Manager: no Assets service; the catalogue of '" + folder + "' is empty");
    context->Models.emplace();
    return;
  }
  Engine* engine = GetEngine();
  const std::int64_t frame = engine ? engine->FrameNumber() : -1;
  if (built_ && built_->Models && builtFolder_ == folder && frame >= 0 && builtFrame_ == frame) {
    context->Models = built_->Models;  // read moments ago, in this very frame
  } else {
    context->Models = assets->LoadAll<Model>(folder);
  }
  context->Folder = folder;
  built_ = context;
  builtFolder_ = folder;
  builtFrame_ = frame;
}

}  // namespace vitrine
