#pragma once
// The start scene (build index 0): the one scene the app loads, reloaded after every
// language pick. Laid out for a portrait phone screen (reference 1080 x 1920 canvas units).
//
//   engine.SetService<Assets>(&assets);     // with RegisterCatalogueRecords(assets) done
//   engine.SetService<Prefs>(&prefs);
//   RegisterStartScene(engine);
//   engine.LoadScene(kStartScene);
//
// Its objects, in tree order (which is also the order in which their components are created):
//   Pointer                          ui::PointerDispatcher
//   Canvas                           ui::Canvas, reference resolution 1080 x 1920
//     StartScreen                    SearchMenu
//       Title                        label, key "CatalogueTitle"
//       Search                       text field: submitting (Return) searches the titles
//         Icon, Text, Placeholder    Placeholder: key "SearchPlaceholder"
//       List                         vertical scroll view (drag and wheel), clips its entries
//         Entries                    vertical list; one entry per model, named 0, 1, 2, ...
//           0/Icon, 0/Title          each entry is a button over its whole rect
//       NoResults                    label, key "NoResults"; its group shows it while the list is empty
//       Language                     button opening the language page; Icon, Label "ChangeLanguage"
//       About                        button opening the about page; Icon, Label "About"
//     DetailMenu                     MainMenu with its ui::Group; starts closed
//       Title                        rich label: the model's title
//       Back                         button calling Back; Icon, Label "Back"
//       Tabs                         Description (1), DescriptionVideo (2), ShortVideo (3),
//                                    Model (4): buttons, each with Icon (first child) and Label
//       Pages/Root                   the page root (child 0 of child 3)
//         Placeholder                label, key "PageNotReady": seen while no page is shown
//         Description                DescriptionPage; Scroll (scroll view), Scroll/Text
//         Video                      VideoPage: Screen/Picture (the player), Controls/Play,
//                                    Controls/Progress, Loading, Error (video_pages.h)
//     AboutPage                      AboutPage with its ui::Group; starts hidden
//       Title, Text, Version         labels, keys "AboutTitle", "AboutText", "AboutVersion"
//       Close                        button calling HidePage; Icon, Label "Close"
//     LanguagePage                   LanguagePage with its ui::Group; starts hidden
//       Title, Hint                  fixed text in every language (no table is loaded on a
//                                    first start, so a key would show as itself)
//       Buttons                      one button per supported language, named by englishName,
//         English, German, ...       in the order of the language records; Label: nativeName
//       Back                         button calling HidePage; Label: key "Back"
//   Localization                     LocalizationManager
//   Catalogue                        Manager (the catalogue loader)
//   Diagnostics                      Deneme
//   Cloud                            CloudServiceManager (video_pages.h)
//   Link                             LinkedModelOpener (model_link.h): a linked model's menu
// The canvas comes before the managers on purpose: the language page registers itself at
// creation, and the localization manager, created after it, may open it on a first start.
// The pages come after the start screen so that they draw above it and take the pointer
// while they are shown; the language page is last, above everything.
#include <string>
#include <vector>

namespace vitrine {
class Engine;
class Scene;
}  // namespace vitrine

namespace vitrine::app {

inline constexpr int kStartScene = 0;

// Builds the scene's objects. The language buttons come from the language records, and the
// interface images from UI/ under the resources, read through the engine's Assets service.
void BuildStartScene(Scene& scene);
void RegisterStartScene(Engine& engine);

// Every locale key a label of the start scene uses, sorted, without repeats (the catalogue
// check warns about a key some language's table lacks). Builds the scene's objects on the
// side without running any of them.
std::vector<std::string> StartSceneKeys(Engine& engine);

}  // namespace vitrine::app
