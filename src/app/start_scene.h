#pragma once
// The start scene (build index 0): the one scene the app loads, reloaded after every
// language pick.
//
//   engine.SetService<Assets>(&assets);     // with RegisterCatalogueRecords(assets) done
//   engine.SetService<Prefs>(&prefs);
//   RegisterStartScene(engine);
//   engine.LoadScene(kStartScene);
//
// Its objects, in tree order (which is also the order in which their components are created):
//   Pointer                          ui::PointerDispatcher
//   Canvas                           ui::Canvas, reference resolution 1080 x 1920
//     StartScreen                    StartScreen: catalogue titles and the language button
//       Title                        label, key "CatalogueTitle"
//       Titles                       vertical list; one label per model, named 0, 1, 2, ...
//       Language                     button opening the language page; Label: key "ChangeLanguage"
//     LanguagePage                   LanguagePage with its ui::Group; starts hidden
//       Title                        label, key "SelectLanguage"
//       Hint                         label, key "SelectLanguageHint"
//       Buttons                      one button per supported language, named by englishName,
//         English, German, ...       in the order of the language records; Label: nativeName
//       Back                         button calling HidePage; Label: key "Back"
//   Localization                     LocalizationManager
//   Catalogue                        Manager (the catalogue loader)
//   Diagnostics                      Deneme
// The canvas comes before the managers on purpose: the language page registers itself at
// creation, and the localization manager, created after it, may open it on a first start.
// The language page comes after the start screen so that it draws above it and takes the
// pointer when it is shown.
#include <string>

#include "platform/scene/component.h"
#include "platform/scene/handle.h"

namespace vitrine {
class Engine;
class Scene;
class SceneObject;
}  // namespace vitrine

namespace vitrine::app {

inline constexpr int kStartScene = 0;

// The placeholder start screen: before its first frame it lists the titles of
// ModelContext::Instance->Models as labels below `titles`; its language button opens the
// language page for a change of language (with the back button).
class StartScreen : public Component {
  VITRINE_COMPONENT(StartScreen)
 public:
  Handle<SceneObject> titles;

  void ShowLanguagePage();

 protected:
  void OnStart() override;
};

// Builds the scene's objects. The language buttons come from the language records read
// through the engine's Assets service at build time.
void BuildStartScene(Scene& scene);
void RegisterStartScene(Engine& engine);

}  // namespace vitrine::app
