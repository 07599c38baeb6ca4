/*
 * Runs the language picker: showing the page refreshes its buttons from the live
 * LocalizationManager, and a pick goes through that manager before the start scene loads. Buttons,
 * marks and supported languages are matched by index alone, so their orders must agree. The
 * manager is looked up anew for each operation; when none is live an error is logged, a pick does
 * nothing and a refresh treats no language as current.
 */
#include "localization/language_page.h"

#include "localization/localization_manager.h"
#include "platform/log/log.h"
#include "platform/scene/engine.h"
#include "platform/ui/group.h"

namespace vitrine {

Handle<LanguagePage> LanguagePage::Instance;

namespace {
constexpr int kStartSceneIndex = 0;

LocalizationManager* LiveManager(const char* operation) {
  LocalizationManager* manager = LocalizationManager::Instance.Get();
  if (!manager) log::Error(std::string("LanguagePage::") + operation + ": there is no live LocalizationManager");
  return manager;
}
}  // namespace

// LocalizationManager may call ShowPage through this handle during its own creation, so it must be
// set before then.
void LanguagePage::OnCreate() { Instance = GetHandle<LanguagePage>(); }

void LanguagePage::ShowPage(bool first) {
  if (SceneObject* back = _backButton.Get()) {
    back->SetActive(!first);  // on the first start the page cannot be left without choosing
  } else {
    log::Warning("LanguagePage on '" + Object().Path() + "': no back button is set");
  }
  Build();
  if (auto* group = Object().GetComponent<ui::Group>()) {
    group->alpha = 1;
    group->blocksPointer = true;
  } else {
    log::Error("LanguagePage on '" + Object().Path() + "': no ui::Group on the page to show it with");
  }
}

void LanguagePage::HidePage() {
  if (auto* group = Object().GetComponent<ui::Group>()) {
    group->alpha = 0;
    group->blocksPointer = false;
  } else {
    log::Error("LanguagePage on '" + Object().Path() + "': no ui::Group on the page to hide it with");
  }
}

void LanguagePage::OnLanguageChange(const std::string& englishName) {
  LocalizationManager* manager = LiveManager("OnLanguageChange");
  if (!manager) return;
  manager->ChangeLanguage(englishName);  // a table that does not parse stops the pick here
  // Must follow ChangeLanguage, because it stores the englishName of the record that call
  // selected, and must precede the load, after which a new manager reads the stored name.
  manager->SetUserLanguage();
  if (Engine* engine = GetEngine()) engine->LoadScene(kStartSceneIndex);
}

void LanguagePage::Build() {
  // -1 equals no button index, so without a current language no button is disabled and no mark
  // shown. With English, German, Turkish and German current, idx becomes 1 and only the second
  // button is disabled.
  int idx = -1;
  if (LocalizationManager* manager = LiveManager("Build"); manager && manager->HasCurrentLanguage()) {
    const auto& languages = manager->supportedLanguages;
    for (std::size_t i = 0; i < languages.size(); ++i)
      if (languages[i] == manager->currentLanguage) {
        idx = static_cast<int>(i);
        break;
      }
  }
  for (int i = 0; i < static_cast<int>(languageButtons.size()); ++i)
    UpdateButtonsInteractable(i, i == idx);
}

void LanguagePage::UpdateButtonsInteractable(int index, bool isCurrentLanguage) {
  if (ui::Button* button = languageButtons[static_cast<std::size_t>(index)].Get())
    button->SetInteractable(!isCurrentLanguage);
  if (static_cast<std::size_t>(index) < currentMarks.size())
    if (SceneObject* mark = currentMarks[static_cast<std::size_t>(index)].Get()) mark->SetActive(isCurrentLanguage);
}

}  // namespace vitrine
