/*
 * Turns the model name of a link into an open detail menu. A language is first matched against the
 * visitor's list and put in the preferences if none is stored; in the start scene the opener then
 * takes the pending name, finds its record among the catalogue's models and hands it to the menu.
 * The name stays pending while no language is current, and is gone once taken, whether or not a
 * record is found.
 */
#include "app/model_link.h"

#include <algorithm>
#include <cctype>

#include "catalogue/main_menu.h"
#include "catalogue/model_context.h"
#include "localization/localization_manager.h"
#include "platform/log/log.h"
#include "platform/prefs/prefs.h"
#include "platform/scene/engine.h"

namespace vitrine::app {

namespace {

// The value under this key is a record's englishName, not its language code.
constexpr const char* kLanguageKey = "CurrentLanguage";

// "de-DE", "de_DE.UTF-8", "DE" -> "de".
std::string PrimaryTag(const std::string& tag) {
  // Without a separator find_first_of gives npos, and substr then keeps the whole tag.
  std::string primary = tag.substr(0, tag.find_first_of("-_.@"));
  std::transform(primary.begin(), primary.end(), primary.begin(),
                 [](unsigned char c) { return char(std::tolower(c)); });
  return primary;
}

}  // namespace

// The visitor's order outranks the records': for "fr-FR", "de-DE" and records en, de, the first
// tag matches nothing and the second returns the de record's name. Among records with the same
// primary tag the first wins.
std::optional<std::string> MatchLanguage(const std::vector<std::string>& preferred,
                                         const std::vector<std::shared_ptr<const LanguageInfo>>& records) {
  for (const std::string& tag : preferred) {
    const std::string primary = PrimaryTag(tag);
    // A tag such as "" or "_DE" has no primary part and would otherwise equal a record whose
    // languageCode is empty.
    if (primary.empty()) continue;
    for (const auto& record : records)
      if (record && !record->englishName.empty() && PrimaryTag(record->languageCode) == primary)
        return record->englishName;
  }
  return std::nullopt;
}

void ChooseLanguageForLink(const ModelLink& link, const std::vector<std::shared_ptr<const LanguageInfo>>& records,
                           Prefs& prefs) {
  // An empty stored string counts as no language stored.
  if (link.model.empty() || !prefs.GetString(kLanguageKey).empty()) return;
  std::string languages;
  for (const std::string& tag : link.languages) languages += (languages.empty() ? "" : ", ") + log::Quote(tag, 40);
  if (std::optional<std::string> match = MatchLanguage(link.languages, records)) {
    log::Info("link: no language is stored; using " + log::Quote(*match) + " from the preferred languages (" +
              languages + ")");
    prefs.SetString(kLanguageKey, *match);
  } else {
    log::Info("link: no language is stored and none of the preferred languages (" +
              (languages.empty() ? std::string("none given") : languages) +
              ") has a record; the model opens after the language is chosen");
  }
}

void LinkedModelOpener::OnStart() {
  PendingModelLink* link = Service<PendingModelLink>();
  if (!link || !link->IsPending()) return;
  LocalizationManager* localization = LocalizationManager::Instance.Get();
  // The language page is asking: the pick reloads the scene, and the next opener opens it.
  if (!localization || !localization->HasCurrentLanguage()) return;
  // Taken only after the checks above, so an early return leaves the link for a later opener, and
  // before the lookup, so an unknown name is not tried again on the next scene load.
  const std::string name = link->Take();
  const std::string language = localization->currentLanguage->englishName;
  std::shared_ptr<ModelContext> context = ModelContext::Instance;
  std::shared_ptr<const Model> model;
  // Names are compared exactly, case included, and the first of several equal ones is used.
  // Without a context or its list, model stays null and is reported like an unknown name.
  if (context && context->Models)
    for (const auto& m : *context->Models)
      if (m && m->name == name) {
        model = m;
        break;
      }
  if (!model) {
    log::Warning("link: no model named " + log::Quote(name, 200) + " in the catalogue of " + log::Quote(language) +
                 "; showing the start screen");
    return;
  }
  MainMenu* menu = MainMenu::Instance.Get();
  if (!menu) {
    log::Error("link: there is no detail menu to open " + log::Quote(name, 200) + " in");
    return;
  }
  log::Info("link: opening " + log::Quote(name, 200) + " (" + log::Quote(model->title, 200) + ") in " +
            log::Quote(language));
  menu->SetModel(model);
}

}  // namespace vitrine::app
