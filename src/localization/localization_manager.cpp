#include "localization/localization_manager.h"

#include <exception>

#include "localization/language_page.h"
#include "platform/assets/assets.h"
#include "platform/log/log.h"
#include "platform/prefs/prefs.h"
#include "platform/scene/scene.h"
#include "platform/text/text.h"

namespace vitrine {

namespace {
constexpr const char* kPreferenceKey = "CurrentLanguage";
constexpr const char* kLanguagesFolder = "Languages/";
constexpr const char* kLocalesSuffix = "_Locales";
}  // namespace

Handle<LocalizationManager> LocalizationManager::Instance;

void LocalizationManager::OnCreate() {
  // One live manager at a time: a later one removes its whole object and touches nothing.
  if (Instance) {
    log::Info("LocalizationManager on '" + Object().Path() +
              "': another manager is already live; removing this one");
    GetScene()->Destroy(Object());
    return;
  }
  Instance = GetHandle<LocalizationManager>();
  Initialize();
}

void LocalizationManager::OnDestroy() {
  if (subscribedEngine_) {
    subscribedEngine_->sceneLoaded.Unsubscribe(this, &LocalizationManager::OnSceneLoaded);
    subscribedEngine_ = nullptr;
  }
}

void LocalizationManager::Initialize() {
  supportedLanguages.clear();
  if (Assets* assets = GetEngine() ? GetEngine()->Service<Assets>() : nullptr) {
    supportedLanguages = assets->LoadAll<LanguageInfo>(kLanguagesFolder);
  } else {
    log::Error("LocalizationManager: no Assets service; no languages are supported");
  }
  _currentLocales.reset();
  placeholder_ = std::make_shared<LanguageInfo>();
  currentLanguage = placeholder_;
  if (Engine* engine = GetEngine(); engine && !subscribedEngine_) {
    engine->sceneLoaded.Subscribe(this, &LocalizationManager::OnSceneLoaded);
    subscribedEngine_ = engine;
  }
  InitializeLanguage();
}

void LocalizationManager::InitializeLanguage() {
  Prefs* prefs = GetEngine() ? GetEngine()->Service<Prefs>() : nullptr;
  if (!prefs) log::Error("LocalizationManager: no Prefs service; no language is stored");
  const std::string stored = prefs ? prefs->GetString(kPreferenceKey) : std::string();

  // The placeholder carries the stored name until a change selects a record. A record that
  // is already current is a shared asset and is never written to: take a fresh placeholder.
  if (!placeholder_ || currentLanguage != placeholder_) placeholder_ = std::make_shared<LanguageInfo>();
  placeholder_->englishName = stored;
  currentLanguage = placeholder_;

  bool ask = stored.empty();
  if (!ask && !FindSupported(stored)) {
    // A stale or damaged preference: asking again beats running with no language at all.
    log::Warning("LocalizationManager: the stored language " + log::Quote(stored) +
                 " (preference \"" + kPreferenceKey +
                 "\") matches no supported language; showing the language page");
    placeholder_->englishName.clear();
    ask = true;
  }
  if (ask) {
    if (LanguagePage* page = LanguagePage::Instance.Get()) {
      page->ShowPage(true);
    } else {
      log::Error("LocalizationManager: no language is stored and there is no LanguagePage to ask "
                 "the user (it must be created before the manager)");
    }
    return;
  }
  ChangeLanguage(stored);
}

void LocalizationManager::ChangeLanguage(const std::string& language) {
  // 1-2. The table: from the store, else parsed from "<language>_Locales" when it exists. A
  // table that does not parse throws here, before anything has changed.
  if (auto found = LocalizationStore.find(language); found != LocalizationStore.end()) {
    _currentLocales = found->second;
  } else {
    const std::string resource = language + kLocalesSuffix;
    Assets* assets = GetEngine() ? GetEngine()->Service<Assets>() : nullptr;
    std::optional<std::string> text = assets ? assets->LoadText(resource) : std::nullopt;
    if (text) {
      auto table = std::make_shared<const LocaleTable>(LocalesParser::ParseXml(*text, resource));
      LocalizationStore.emplace(language, table);
      _currentLocales = std::move(table);
    }
    // A missing table keeps the previous one in use.
  }
  // 3. Handlers see the new table but still the previous currentLanguage.
  OnChangeLanguage.Raise();
  // 4.
  currentLanguage = FindSupported(language);
}

std::string LocalizationManager::Localize(const std::string& key) {
  if (!_currentLocales) return key;
  auto it = _currentLocales->find(key);
  return it == _currentLocales->end() ? key : it->second;
}

bool LocalizationManager::HasCurrentLanguage() const {
  return currentLanguage != nullptr && currentLanguage != placeholder_;
}

void LocalizationManager::SetUserLanguage() {
  if (!HasCurrentLanguage()) {
    log::Warning(std::string("LocalizationManager::SetUserLanguage: there is no current language "
                             "record; nothing stored under \"") +
                 kPreferenceKey + "\"");
    return;
  }
  Prefs* prefs = GetEngine() ? GetEngine()->Service<Prefs>() : nullptr;
  if (!prefs) {
    log::Error("LocalizationManager::SetUserLanguage: no Prefs service; the choice is not kept");
    return;
  }
  prefs->SetString(kPreferenceKey, currentLanguage->englishName);
}

void LocalizationManager::OnSceneLoaded(Scene&, SceneLoadMode) {
  if (!HasCurrentLanguage()) {
    log::Info("LocalizationManager: scene loaded with no current language; nothing re-applied");
    return;
  }
  const std::string language = currentLanguage->englishName;
  // Nobody above the engine's notification could report this: log it here and go on.
  try {
    ChangeLanguage(language);
  } catch (const std::exception& e) {
    log::Error("LocalizationManager: re-applying " + log::Quote(language) + " after a scene load failed: " +
               e.what());
  }
}

std::string LocalizationManager::GetSystemLanguage() { return text::SystemLanguageName(); }

std::shared_ptr<const LanguageInfo> LocalizationManager::GetSupportedSystemLanguage() {
  return FindSupported(GetSystemLanguage());
}

std::shared_ptr<const LanguageInfo> LocalizationManager::FindSupported(const std::string& language) const {
  const std::string wanted = text::ToLower(language);
  for (const auto& record : supportedLanguages)
    if (record && text::ToLower(record->englishName) == wanted) return record;
  return nullptr;
}

}  // namespace vitrine
