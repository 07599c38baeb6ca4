#pragma once
// The catalogue loader: builds a new ModelContext from the catalogue folder of the stored
// language at creation, and again whenever the language changes.
//
//   scene.CreateObject("Manager").AddComponent<Manager>();
//
// The build reads the language from the preferences ("CurrentLanguage") each time it runs,
// never from the event that triggered it, and loads every Model record under
// "ModelData/<englishName>" ("ModelData/" itself when nothing is stored) in the loader's order,
// unsorted and unfiltered. It reaches the Assets and Prefs services through the engine. A build
// of the same folder again within the same engine frame (the start applies the stored language
// once more as its scene finishes loading) takes the records the last build has just read.
#include <cstdint>
#include <memory>
#include <string>

#include "platform/scene/component.h"

namespace vitrine {

class ModelContext;

class Manager : public Component {
  VITRINE_COMPONENT(Manager)

 protected:
  // Builds, then subscribes the build to LocalizationManager::Instance->OnChangeLanguage when
  // a live manager exists. The subscription is never removed; it lapses with this component.
  void OnCreate() override;

 private:
  void Build();
  // What the last build read, and in which frame.
  std::shared_ptr<ModelContext> built_;
  std::string builtFolder_;
  std::int64_t builtFrame_ = -1;
};

}  // namespace vitrine
