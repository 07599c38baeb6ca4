#pragma once
// A small stage for catalogue and localization tests: a resources tree in a temporary folder,
// an Assets service on it, a Prefs service on a temporary file, an engine with both, and a
// start scene like the app's (language page before the manager, a catalogue loader, labels),
// with clicks through the real pointer dispatch.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "catalogue/manager.h"
#include "catalogue/model_context.h"
#include "catalogue/records.h"
#include "localization/language_page.h"
#include "localization/localization_manager.h"
#include "localization/localized_text.h"
#include "platform/assets/assets.h"
#include "platform/log/log.h"
#include "platform/prefs/memory_storage.h"
#include "platform/prefs/prefs.h"
#include "platform/scene/engine.h"
#include "platform/ui/ui.h"
#include "support/mouse.h"
#include "support/testing.h"

namespace vitrine::testing {

using Entries = std::vector<std::pair<std::string, std::string>>;

inline std::string LanguageJson(const std::string& code, const std::string& english, const std::string& native) {
  return R"({"languageCode": ")" + code + R"(", "englishName": ")" + english + R"(", "nativeName": ")" +
         native + R"("})";
}

inline std::string LocalesXml(const Entries& entries) {
  std::string xml = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Language>\n";
  for (const auto& [name, value] : entries)
    xml += "  <LocaleResource Name=\"" + name + "\"><Value>" + value + "</Value></LocaleResource>\n";
  return xml + "</Language>\n";
}

inline std::string ModelJson(const std::string& title, const std::string& shortVideo,
                             const std::string& descriptionVideo,
                             const std::string& language = "Languages/English.language.json") {
  return R"({"name": ")" + title + R"(", "languageInfo": ")" + language + R"(", "title": ")" + title +
         R"(", "description": "<b>)" + title + R"(</b>", "shortVideoURL": ")" + shortVideo +
         R"(", "descriptionVideoURL": ")" + descriptionVideo + R"("})";
}

// Screen points of the start scene's controls (canvas units equal pixels here).
inline constexpr float kButtonY = 1500;
inline Vector2 LanguageButtonCenter(int index) { return {200.0f + 300.0f * float(index), kButtonY + 50}; }
inline const Vector2 kBackButtonCenter{100, 1850};

// What the start scene holds; `extra` adds objects after the standard ones.
struct StartOptions {
  std::vector<std::string> buttons{"English", "German", "Turkish"};
  bool catalogue = true;
  std::function<void(Scene&)> extra;
};

inline StartOptions WithButtons(std::vector<std::string> buttons, bool catalogue = true) {
  StartOptions o;
  o.buttons = std::move(buttons);
  o.catalogue = catalogue;
  return o;
}

class Stage : public ::testing::Test {
 protected:
  Stage() {
    ResetSingletons();
    Write("Languages/English.language.json", LanguageJson("en", "English", "English"));
    Write("Languages/German.language.json", LanguageJson("de", "German", "Deutsch"));
    Write("Languages/Turkish.language.json", LanguageJson("tr", "Turkish", "Türkçe"));
    Write("English_Locales.xml", LocalesXml({{"Title", "Models"}, {"Search", "Search"}}));
    Write("German_Locales.xml", LocalesXml({{"Title", "Modelle"}, {"Search", "Suchen"}}));
    // Turkish has no locale table: a language whose table is missing.
    assets_ = std::make_unique<Assets>(dir_ / "resources");
    RegisterCatalogueRecords(*assets_);
    prefs_ = std::make_unique<Prefs>(std::make_unique<MemoryPrefsStorage>(std::make_shared<TextShelf>(), "prefs"));
    engine_ = std::make_unique<Engine>();
    engine_->SetService<Assets>(assets_.get());
    engine_->SetService<Prefs>(prefs_.get());
  }
  ~Stage() override {
    engine_.reset();  // unloads the scene while the services still exist
    ResetSingletons();
  }

  static void ResetSingletons() {
    LocalizationManager::Instance = {};
    LanguagePage::Instance = {};
    ModelContext::Instance = nullptr;
  }

  void Write(const std::string& rel, const std::string& content) { dir_.Write("resources/" + rel, content); }
  void Store(const std::string& language) { prefs_->SetString("CurrentLanguage", language); }
  std::string Stored() const { return prefs_->GetString("CurrentLanguage"); }

  void BuildStart(Scene& s, const StartOptions& o) {
    s.CreateObject("EventSystem").AddComponent<ui::PointerDispatcher>();
    SceneObject& canvas = s.CreateObject("Canvas");
    canvas.AddComponent<ui::Canvas>();

    // The page is created before the manager: the first start asks LanguagePage::Instance.
    SceneObject& pageObject = s.CreateObject("LanguagePage", &canvas.GetTransform());
    auto& group = pageObject.AddComponent<ui::Group>();
    group.alpha = 0;  // set up hidden
    group.blocksPointer = false;
    auto& page = pageObject.AddComponent<LanguagePage>();
    Handle<LanguagePage> pageHandle = page.GetHandle<LanguagePage>();
    for (std::size_t i = 0; i < o.buttons.size(); ++i) {
      SceneObject& b = s.CreateObject(o.buttons[i], &pageObject.GetTransform());
      Vector2 c = LanguageButtonCenter(int(i));
      ui::Layout(b).Place({0, 0}, {0, 0}, {0.5f, 0.5f}, c, {250, 100});
      b.AddComponent<ui::Image>();
      auto& button = b.AddComponent<ui::Button>();
      std::string name = o.buttons[i];
      button.onClick.Subscribe([pageHandle, name] { pageHandle->OnLanguageChange(name); });
      page.languageButtons.push_back(button.GetHandle<ui::Button>());
    }
    SceneObject& back = s.CreateObject("Back", &pageObject.GetTransform());
    ui::Layout(back).Place({0, 0}, {0, 0}, {0.5f, 0.5f}, kBackButtonCenter, {150, 100});
    back.AddComponent<ui::Image>();
    back.AddComponent<ui::Button>().onClick.Subscribe([pageHandle] { pageHandle->HidePage(); });
    page._backButton = back.GetHandle();

    SceneObject& title = s.CreateObject("Title", &canvas.GetTransform());
    ui::Layout(title).Place({0, 1}, {0, 1}, {0, 1}, {0, -100}, {1080, 100});
    title.AddComponent<ui::Label>().raycastTarget = false;
    title.AddComponent<LocalizedText>().localizedKey = "Title";

    s.CreateObject("Localization").AddComponent<LocalizationManager>();
    if (o.catalogue) s.CreateObject("Catalogue").AddComponent<Manager>();
    if (o.extra) o.extra(s);
  }

  // Registers the start scene at build index 0 (as the app does) and loads it.
  Scene& LoadStart() { return LoadStart(StartOptions{}); }
  Scene& LoadStart(StartOptions o) {
    start_ = std::move(o);
    engine_->RegisterScene(0, "Start", [this](Scene& s) { BuildStart(s, start_); });
    engine_->LoadScene(0);
    return *engine_->ActiveScene();
  }

  Scene& ActiveScene() { return *engine_->ActiveScene(); }
  SceneObject& Obj(const std::string& path) {
    SceneObject* o = ActiveScene().Find(path);
    if (!o) throw std::runtime_error("no object at " + path);
    return *o;
  }
  LanguagePage& Page() { return *Obj("Canvas/LanguagePage").GetComponent<LanguagePage>(); }
  ui::Group& PageGroup() { return *Obj("Canvas/LanguagePage").GetComponent<ui::Group>(); }
  ui::Button& LanguageButton(const std::string& name) {
    return *Obj("Canvas/LanguagePage/" + name).GetComponent<ui::Button>();
  }
  std::string TitleText() { return Obj("Canvas/Title").GetComponent<ui::Label>()->Text(); }
  bool PageShown() { return PageGroup().alpha == 1 && PageGroup().blocksPointer; }
  bool BackShown() { return Obj("Canvas/LanguagePage/Back").ActiveSelf(); }
  LocalizationManager& LM() { return *LocalizationManager::Instance.Get(); }

  // --- input: one engine frame each
  void Frame(const InputFrame& f) { StepWith(*engine_, f); }
  void Idle() { Frame(InputFrame{}); }
  void Click(Vector2 p) { mouse_.Click(*engine_, p); }

  log::Capture logs_;
  TempDir dir_;
  std::unique_ptr<Assets> assets_;
  std::unique_ptr<Prefs> prefs_;
  std::unique_ptr<Engine> engine_;
  StartOptions start_;
  Mouse mouse_;
};

}  // namespace vitrine::testing
