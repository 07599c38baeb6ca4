#include "app/start_scene.h"

#include "catalogue/deneme.h"
#include "catalogue/manager.h"
#include "catalogue/model_context.h"
#include "catalogue/records.h"
#include "localization/language_page.h"
#include "localization/localization_manager.h"
#include "localization/localized_text.h"
#include "platform/assets/assets.h"
#include "platform/log/log.h"
#include "platform/scene/engine.h"
#include "platform/scene/scene.h"
#include "platform/ui/button.h"
#include "platform/ui/canvas.h"
#include "platform/ui/graphic.h"
#include "platform/ui/group.h"
#include "platform/ui/pointer_dispatcher.h"
#include "platform/ui/rect_layout.h"
#include "platform/ui/text.h"
#include "platform/ui/vertical_list.h"

namespace vitrine::app {
namespace {

constexpr Color kScreenBackground{0.10f, 0.11f, 0.13f, 1};
constexpr Color kPageBackground{0.05f, 0.06f, 0.08f, 0.97f};
constexpr Color kButtonColor{0.22f, 0.36f, 0.58f, 1};
constexpr Color kTextColor = Color::White();

// Sets a rect by its anchors and edge offsets directly, so that it does not depend on the
// parent's size at build time.
ui::RectLayout& Place(SceneObject& object, Vector2 anchorMin, Vector2 anchorMax, Vector2 offsetMin,
                      Vector2 offsetMax, Vector2 pivot = {0.5f, 0.5f}) {
  auto& r = ui::Layout(object);
  r.anchorMin = anchorMin;
  r.anchorMax = anchorMax;
  r.offsetMin = offsetMin;
  r.offsetMax = offsetMax;
  r.pivot = pivot;
  return r;
}

// A label filling its object's rect; it never takes the pointer (the button or page under it does).
ui::Label& AddLabel(SceneObject& object, float fontSize, ui::HorizontalAlign align) {
  auto& label = object.AddComponent<ui::Label>();
  label.fontSize = fontSize;
  label.horizontalAlign = align;
  label.verticalAlign = ui::VerticalAlign::Middle;
  label.color = kTextColor;
  label.raycastTarget = false;
  return label;
}

void AddLocalized(SceneObject& object, const char* key) {
  object.AddComponent<LocalizedText>().localizedKey = key;
}

// A title across the top of its parent, `top` units below the parent's top edge.
SceneObject& AddTitle(Scene& scene, SceneObject& parent, const char* name, float top,
                      float height, float fontSize) {
  SceneObject& o = scene.CreateObject(name, &parent.GetTransform());
  Place(o, {0, 1}, {1, 1}, {40, -top - height}, {-40, -top}, {0.5f, 1});
  AddLabel(o, fontSize, ui::HorizontalAlign::Center);
  return o;
}

// An entry of a vertical list: hung from the list's top edge with a fixed height, so that its
// size never depends on the list's own (which the list fits to its entries).
void PlaceListEntry(SceneObject& object, float height) {
  Place(object, {0, 1}, {1, 1}, {0, -height}, {0, 0}, {0.5f, 1});
}

// A button with a coloured background and a centred label child named "Label".
ui::Button& AddButton(Scene& scene, SceneObject& object, float fontSize, ui::Label** label) {
  object.AddComponent<ui::Image>().color = kButtonColor;
  auto& button = object.AddComponent<ui::Button>();
  SceneObject& text = scene.CreateObject("Label", &object.GetTransform());
  ui::Layout(text);  // stretched over the button
  *label = &AddLabel(text, fontSize, ui::HorizontalAlign::Center);
  return button;
}

void BuildStartScreen(Scene& scene, SceneObject& canvas) {
  SceneObject& root = scene.CreateObject("StartScreen", &canvas.GetTransform());
  ui::Layout(root);
  root.AddComponent<ui::Image>().color = kScreenBackground;
  auto& screen = root.AddComponent<StartScreen>();

  AddLocalized(AddTitle(scene, root, "Title", 60, 120, 64), "CatalogueTitle");

  SceneObject& titles = scene.CreateObject("Titles", &root.GetTransform());
  Place(titles, {0, 1}, {1, 1}, {60, -220}, {-60, -220}, {0.5f, 1});  // grows down with its entries
  auto& list = titles.AddComponent<ui::VerticalList>();
  list.spacing = 12;
  screen.titles = titles.GetHandle();

  SceneObject& language = scene.CreateObject("Language", &root.GetTransform());
  Place(language, {0.5f, 0}, {0.5f, 0}, {-260, 80}, {260, 210});
  ui::Label* label = nullptr;
  auto& button = AddButton(scene, language, 52, &label);
  AddLocalized(label->Object(), "ChangeLanguage");
  button.onClick.Subscribe(&screen, &StartScreen::ShowLanguagePage);
}

void BuildLanguagePage(Scene& scene, SceneObject& canvas) {
  SceneObject& root = scene.CreateObject("LanguagePage", &canvas.GetTransform());
  ui::Layout(root);
  // Opaque enough to hide the start screen and, while shown, to take every click above it.
  root.AddComponent<ui::Image>().color = kPageBackground;
  auto& group = root.AddComponent<ui::Group>();
  group.alpha = 0;
  group.blocksPointer = false;
  auto& page = root.AddComponent<LanguagePage>();

  AddLocalized(AddTitle(scene, root, "Title", 200, 120, 64), "SelectLanguage");
  AddLocalized(AddTitle(scene, root, "Hint", 330, 80, 36), "SelectLanguageHint");

  SceneObject& buttons = scene.CreateObject("Buttons", &root.GetTransform());
  Place(buttons, {0.5f, 1}, {0.5f, 1}, {-380, -480}, {380, -480}, {0.5f, 1});
  buttons.AddComponent<ui::VerticalList>().spacing = 28;

  std::vector<std::shared_ptr<const LanguageInfo>> languages;
  if (Assets* assets = scene.Service<Assets>()) {
    languages = assets->LoadAll<LanguageInfo>("Languages/");
  } else {
    log::Error("start scene: no Assets service on the engine; the language page has no buttons");
  }
  if (languages.empty()) log::Warning("start scene: no language records under Languages/");

  Handle<LanguagePage> pageHandle = page.GetHandle<LanguagePage>();
  for (const auto& language : languages) {
    SceneObject& o = scene.CreateObject(language->englishName, &buttons.GetTransform());
    PlaceListEntry(o, 140);
    ui::Label* label = nullptr;
    auto& button = AddButton(scene, o, 56, &label);
    label->SetText(language->nativeName);
    std::string englishName = language->englishName;
    button.onClick.Subscribe([pageHandle, englishName] {
      LanguagePage* p = pageHandle.Get();
      if (!p) return;
      try {
        p->OnLanguageChange(englishName);
      } catch (const LocalesError& e) {
        // The pick is abandoned (not stored, no reload); the app stays in its language.
        log::Error("language page: " + log::Quote(englishName) + " was not applied: " + e.what());
      }
    });
    page.languageButtons.push_back(button.GetHandle<ui::Button>());
  }

  SceneObject& back = scene.CreateObject("Back", &root.GetTransform());
  Place(back, {0, 1}, {0, 1}, {40, -150}, {300, -40});
  ui::Label* backLabel = nullptr;
  auto& backButton = AddButton(scene, back, 44, &backLabel);
  AddLocalized(backLabel->Object(), "Back");
  backButton.onClick.Subscribe(&page, &LanguagePage::HidePage);
  backButton.isBackControl = true;  // Escape leaves the page as the back button does
  page._backButton = back.GetHandle();
}

}  // namespace

void StartScreen::ShowLanguagePage() {
  if (LanguagePage* page = LanguagePage::Instance.Get()) {
    page->ShowPage(false);
  } else {
    log::Error("start screen: there is no language page to show");
  }
}

void StartScreen::OnStart() {
  SceneObject* list = titles.Get();
  if (!list) return;
  auto context = ModelContext::Instance;
  if (!context || !context->Models) {
    log::Warning("start screen: no catalogue has been built; the list stays empty");
    return;
  }
  Scene* scene = GetScene();
  int index = 0;
  for (const auto& model : *context->Models) {
    SceneObject& entry = scene->CreateObject(std::to_string(index++), &list->GetTransform());
    PlaceListEntry(entry, 96);
    AddLabel(entry, 48, ui::HorizontalAlign::Left).SetText(model->title);
  }
  ui::RefreshLayout(*list);
}

void BuildStartScene(Scene& scene) {
  scene.CreateObject("Pointer").AddComponent<ui::PointerDispatcher>();

  SceneObject& canvas = scene.CreateObject("Canvas");
  canvas.AddComponent<ui::Canvas>().referenceResolution = {1080, 1920};
  BuildStartScreen(scene, canvas);
  BuildLanguagePage(scene, canvas);  // after the start screen: drawn above it

  scene.CreateObject("Localization").AddComponent<LocalizationManager>();
  scene.CreateObject("Catalogue").AddComponent<Manager>();
  scene.CreateObject("Diagnostics").AddComponent<Deneme>();
}

void RegisterStartScene(Engine& engine) { engine.RegisterScene(kStartScene, "Start", BuildStartScene); }

}  // namespace vitrine::app
