#pragma once
// The language store: the supported languages, the current one, the parsed locale tables, the
// change event, and the user's choice kept under the preference "CurrentLanguage".
//
//   // In the start scene (the language page must be created before the manager):
//   page.AddComponent<LanguagePage>();
//   managerObject.AddComponent<LocalizationManager>();   // at creation: Instance, Initialize
//
//   auto* lm = LocalizationManager::Instance.Get();     // null once destroyed
//   lm->OnChangeLanguage.Subscribe(this, &Label::Refresh);
//   lm->Localize("Search");                              // the key itself when there is no entry
//   lm->ChangeLanguage("German");                        // may throw LocalesError
//
// It reaches the Assets and Prefs services through the engine (Engine::Service), and lives
// as long as its scene; a language pick reloads the start scene, whose new manager starts
// again from the stored choice. Main thread only.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "localization/language_info.h"
#include "localization/locales_parser.h"
#include "platform/scene/component.h"
#include "platform/scene/engine.h"
#include "platform/scene/event.h"
#include "platform/scene/handle.h"

namespace vitrine {

// The two operations every language store offers. LocalizationManager has both with these
// signatures but deliberately does not derive from it; nothing refers to it.
class ILocalizationManager {
 public:
  virtual ~ILocalizationManager() = default;
  virtual void ChangeLanguage(const std::string& language) = 0;
  virtual std::string Localize(const std::string& key) = 0;
};

class LocalizationManager : public Component {
  VITRINE_COMPONENT(LocalizationManager)

 public:
  // Parameterless: handlers read what they need (Localize, the preferences) themselves.
  using ChangeLanguageEvent = Event<>;

  // The live manager: set at creation by the first instance while none is alive, never
  // cleared; reads as absent once that manager is destroyed.
  static Handle<LocalizationManager> Instance;

  // The records under "Languages/", in the loader's order (filled by Initialize).
  std::vector<std::shared_ptr<const LanguageInfo>> supportedLanguages;
  // The current language's record; before the first change a placeholder record holding the
  // stored name; null when the last change named no supported language.
  std::shared_ptr<const LanguageInfo> currentLanguage;
  // Raised after every language change, once the new table is in use and before
  // currentLanguage is switched.
  ChangeLanguageEvent OnChangeLanguage;

  // Loads the languages, resets the current state, subscribes to scene loads and applies the
  // stored language (or shows the language page when none is stored).
  void Initialize();
  // Applies the stored choice; shows the language page (without its back button) as on a
  // first start when nothing is stored, when the stored name matches no supported language
  // (a warning), or when the stored language's locale table does not parse (an error naming
  // the table and what is wrong with it). In the last two cases the stored value is left as
  // it is until the user picks a language.
  void InitializeLanguage();
  // Makes the table of `language` current (parsed once per manager, from the text resource
  // "<language>_Locales"; a missing resource keeps the previous table), raises
  // OnChangeLanguage, then selects the supported record whose englishName matches under the
  // current culture's lower case (null when none does). A table that does not parse throws
  // LocalesError and changes nothing: no table stored, no event, currentLanguage untouched.
  void ChangeLanguage(const std::string& language);
  // The value of `key` in the current table (possibly ""), or `key` when there is no table or
  // no entry.
  std::string Localize(const std::string& key);
  // Stores currentLanguage's englishName under "CurrentLanguage"; with no current language
  // record it stores nothing and warns.
  void SetUserLanguage();
  // Re-applies the current language after every scene load; does nothing (info line) while
  // there is no current language. A failure is logged here, naming the resource, since the
  // engine's notification has no one above it to report to.
  void OnSceneLoaded(Scene& scene, SceneLoadMode mode);
  // The device's system language by English name ("English", "German", ..., "Unknown").
  std::string GetSystemLanguage();
  // The supported language matching the system language, or null.
  std::shared_ptr<const LanguageInfo> GetSupportedSystemLanguage();

  // True when currentLanguage is a supported record (not null, not the placeholder).
  bool HasCurrentLanguage() const;
  // Read-only views for diagnostics and tests.
  const LocaleTable* CurrentLocales() const { return _currentLocales.get(); }
  const std::map<std::string, std::shared_ptr<const LocaleTable>>& Store() const {
    return LocalizationStore;
  }

 protected:
  void OnCreate() override;   // the one-instance rule, then Initialize
  void OnDestroy() override;  // leaves the scene-loaded notification

 private:
  std::shared_ptr<const LanguageInfo> FindSupported(const std::string& language) const;

  // Every table parsed in this manager's life, by the exact language string asked for.
  std::map<std::string, std::shared_ptr<const LocaleTable>> LocalizationStore;
  std::shared_ptr<const LocaleTable> _currentLocales;
  // The record currentLanguage refers to before the first change; never a shared asset.
  std::shared_ptr<LanguageInfo> placeholder_;
  Engine* subscribedEngine_ = nullptr;  // set while subscribed to its scene loads
};

}  // namespace vitrine
