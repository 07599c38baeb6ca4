#pragma once
// The page on which the user picks the language: one button per supported language (in the
// order of LocalizationManager::supportedLanguages), the current language's button disabled
// and its mark shown (an object per button, shown for the current language alone),
// and a back button hidden on the very first start. Shown and hidden through the ui::Group on
// its own object, which stays active all the time.
//
//   auto& page = pageObject.AddComponent<LanguagePage>();   // pageObject also has a ui::Group
//   page.languageButtons = {english, german, turkish};
//   page._backButton = backObject.GetHandle();
//   english->onClick.Subscribe([&page] { page.OnLanguageChange("English"); });
//
// A pick applies the language, stores it and reloads the start scene (build index 0).
#include <string>
#include <vector>

#include "platform/scene/component.h"
#include "platform/scene/handle.h"
#include "platform/scene/scene_object.h"
#include "platform/ui/button.h"

namespace vitrine {

class LanguagePage : public Component {
  VITRINE_COMPONENT(LanguagePage)

 public:
  // The page created last.
  static Handle<LanguagePage> Instance;

  // Set in the scene (editor-set fields, public so that the scene can wire them).
  std::vector<Handle<ui::Button>> languageButtons;
  std::vector<Handle<SceneObject>> currentMarks;  // by button; may be shorter or empty
  Handle<SceneObject> _backButton;

  // Shows the page: the back button hidden when `first`, shown otherwise; the buttons
  // refreshed; the group at alpha 1 and blocking the pointer (its interactable flag untouched).
  void ShowPage(bool first);
  // Hides the page: alpha 0, not blocking the pointer; buttons and back button stay as they are.
  void HidePage();
  // A language button's handler: applies `englishName`, stores the choice and reloads the start
  // scene. A failed change (a locale table that does not parse) stops here and throws.
  void OnLanguageChange(const std::string& englishName);

 protected:
  void OnCreate() override;

 private:
  void Build();
  void UpdateButtonsInteractable(int index, bool isCurrentLanguage);
};

}  // namespace vitrine
