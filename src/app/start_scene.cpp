#include "app/start_scene.h"

#include "app/model_link.h"
#include "app/model_scene.h"
#include "app/scene_parts.h"
#include "app/video_pages.h"

#include <algorithm>
#include <memory>

#include "catalogue/about_page.h"
#include "catalogue/deneme.h"
#include "catalogue/description_page.h"
#include "catalogue/main_menu.h"
#include "catalogue/manager.h"
#include "catalogue/model_item_widget.h"
#include "catalogue/records.h"
#include "catalogue/search_menu.h"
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
#include "platform/ui/scroll_view.h"
#include "platform/ui/text.h"
#include "platform/ui/text_field.h"
#include "platform/ui/vertical_list.h"

namespace vitrine::app {
namespace {

constexpr Color kScreenBackground{0.10f, 0.11f, 0.13f, 1};
constexpr Color kPageBackground{0.07f, 0.08f, 0.10f, 1};  // opaque: nothing below shows through
constexpr Color kFieldColor{0.20f, 0.22f, 0.26f, 1};
constexpr Color kEntryColor{0.17f, 0.19f, 0.23f, 1};
constexpr Color kTabBarColor{0.05f, 0.06f, 0.08f, 1};

// The first-start language page cannot follow a language that has not been chosen: its title
// and hint say the same in every language of the sample catalogue.
constexpr const char* kChooseLanguage = "Choose your language\nWähle deine Sprache\nDilinizi seçin";
constexpr const char* kChooseLanguageHint =
    "You can change it later on the start screen.\n"
    "Du kannst sie später auf dem Startbildschirm ändern.\n"
    "Daha sonra başlangıç ekranından değiştirebilirsiniz.";

// A title across the top of its parent, `top` units below the parent's top edge.
SceneObject& AddTitle(SceneObject& parent, const char* name, float top, float height, float fontSize) {
  SceneObject& o = parent.CreateChild(name);
  Place(o, {0, 1}, {1, 1}, {40, -top - height}, {-40, -top}, {0.5f, 1});
  AddText(o, fontSize, ui::HorizontalAlign::Center);
  return o;
}

// An entry of a vertical list: hung from the list's top edge with a fixed height, so that its
// size never depends on the list's own (which the list fits to its entries).
ui::RectLayout& PlaceListEntry(SceneObject& object, float height) {
  return Place(object, {0, 1}, {1, 1}, {0, -height}, {0, 0}, {0.5f, 1});
}

// A button with a coloured background and a centred label child named "Label".
ui::Button& AddButton(SceneObject& object, float fontSize, ui::Label** label) {
  object.AddComponent<ui::Image>().color = kButtonColor;
  auto& button = object.AddComponent<ui::Button>();
  SceneObject& text = object.CreateChild("Label");
  ui::Layout(text);  // stretched over the button
  *label = &AddText(text, fontSize, ui::HorizontalAlign::Center);
  return button;
}

// A page over the whole canvas with an opaque background and a group, hidden.
ui::Group& AddHiddenPage(SceneObject& root) {
  ui::Layout(root);
  root.AddComponent<ui::Image>().color = kPageBackground;
  auto& group = root.GetComponent<ui::Group>() ? *root.GetComponent<ui::Group>() : root.AddComponent<ui::Group>();
  group.alpha = 0;
  group.blocksPointer = false;
  return group;
}

struct Sprites {
  Assets* assets = nullptr;
  std::shared_ptr<const Sprite> operator()(const std::string& name) const {
    return assets ? assets->LoadSprite("UI/" + name + ".png") : nullptr;
  }
};

// The list entry template: a button over the whole entry, the icon at its left, the title.
std::shared_ptr<SceneObject> MakeEntryTemplate(const Sprites& sprites) {
  std::shared_ptr<SceneObject> entry = MakeTemplate("Entry");
  // Long titles wrap inside the entry and never spill over the next one.
  PlaceListEntry(*entry, 160).clipsChildren = true;
  entry->AddComponent<ui::Image>().color = kEntryColor;
  auto& button = entry->AddComponent<ui::Button>();
  auto& widget = entry->AddComponent<ModelItemWidget>();
  widget.missingIcon = sprites("missing_icon");
  button.onClick.Subscribe(&widget, &ModelItemWidget::ButtonClicked);

  SceneObject& icon = entry->CreateChild("Icon");
  Place(icon, {0, 0.5f}, {0, 0.5f}, {16, -64}, {144, 64});
  widget._iconImage = AddIcon(icon, nullptr).GetHandle<ui::Image>();

  SceneObject& title = entry->CreateChild("Title");
  Place(title, {0, 0}, {1, 1}, {168, 8}, {-20, -8});
  widget._titleText = AddText<ui::RichLabel>(title, 46, ui::HorizontalAlign::Left).GetHandle<ui::RichLabel>();
  return entry;
}

void BuildStartScreen(SceneObject& canvas, const Sprites& sprites) {
  SceneObject& root = canvas.CreateChild("StartScreen");
  ui::Layout(root);
  root.AddComponent<ui::Image>().color = kScreenBackground;
  auto& menu = root.AddComponent<SearchMenu>();

  AddLocalized(AddTitle(root, "Title", 48, 110, 64), "CatalogueTitle");

  SceneObject& search = root.CreateChild("Search");
  Place(search, {0, 1}, {1, 1}, {40, -300}, {-40, -180});
  search.AddComponent<ui::Image>().color = kFieldColor;
  auto& field = search.AddComponent<ui::TextField>();
  field.characterLimit = 200;
  SceneObject& searchIcon = search.CreateChild("Icon");
  Place(searchIcon, {0, 0.5f}, {0, 0.5f}, {20, -36}, {92, 36});
  AddIcon(searchIcon, sprites("search"));
  // The text scrolls sideways inside its area, which clips it to the field.
  SceneObject& area = search.CreateChild("TextArea");
  Place(area, {0, 0}, {1, 1}, {112, 0}, {-24, 0}).clipsChildren = true;
  SceneObject& text = area.CreateChild("Text");
  Place(text, {0, 0}, {1, 1}, {0, 0}, {0, 0});
  field.textLabel = AddText(text, 48, ui::HorizontalAlign::Left).GetHandle<ui::TextGraphic>();
  text.GetComponent<ui::Label>()->wrap = false;
  SceneObject& placeholder = search.CreateChild("Placeholder");
  Place(placeholder, {0, 0}, {1, 1}, {112, 0}, {-24, 0});
  field.placeholder = AddText(placeholder, 44, ui::HorizontalAlign::Left, kHintColor).GetHandle<ui::TextGraphic>();
  AddLocalized(placeholder, "SearchPlaceholder");
  menu.inputField = field.GetHandle<ui::TextField>();
  // While the field takes the typing: a bright line along its bottom edge.
  SceneObject& focus = search.CreateChild("Focus");
  Place(focus, {0, 0}, {1, 0}, {0, 0}, {0, 8});
  auto& focusLine = focus.AddComponent<ui::Image>();
  focusLine.color = kSelectedTabColor;
  focusLine.raycastTarget = false;
  focus.SetActive(false);
  auto& focusMark = search.AddComponent<FocusMark>();
  focusMark.field = field.GetHandle<ui::TextField>();
  focusMark.mark = focus.GetHandle();

  // The list: the scroll view's own rect is the viewport; the entries' list is its content.
  SceneObject& list = root.CreateChild("List");
  Place(list, {0, 0}, {1, 1}, {40, 220}, {-40, -330}).clipsChildren = true;
  list.AddComponent<ui::Image>().color = kPanelColor;  // catches drags between the entries
  auto& view = list.AddComponent<ui::ScrollView>();
  SceneObject& entries = list.CreateChild("Entries");
  auto& content = Place(entries, {0, 1}, {1, 1}, {0, 0}, {0, 0}, {0.5f, 1});
  auto& stack = entries.AddComponent<ui::VerticalList>();
  stack.spacing = 12;
  stack.padding = {12, 12, 12, 12};
  view.content = content.GetHandle<ui::RectLayout>();
  view.wheelStep = 172;  // one entry a notch
  // Lowered by up to the end padding to hold a list that just overflows, raised where the
  // entry at the bottom edge would look whole but touch it.
  auto& ends = list.AddComponent<ListEnds>();
  ends.entries = entries.GetHandle();
  ends.growBy = 24;
  menu._container = entries.GetTransform().GetHandle();
  menu._prefab = MakeEntryTemplate(sprites);

  SceneObject& empty = root.CreateChild("NoResults");
  Place(empty, {0, 1}, {1, 1}, {80, -500}, {-80, -360});
  AddText(empty, 44, ui::HorizontalAlign::Center, kHintColor);
  AddLocalized(empty, "NoResults");
  auto& emptyGroup = empty.AddComponent<ui::Group>();
  emptyGroup.alpha = 0;  // the first fill shows it when the catalogue is empty
  emptyGroup.blocksPointer = false;
  menu.emptyHint = emptyGroup.GetHandle<ui::Group>();

  SceneObject& language = root.CreateChild("Language");
  Place(language, {0, 0}, {0.5f, 0}, {40, 60}, {-20, 180});
  AddIconButton(language, sprites("language"), "ChangeLanguage", 44)
      .onClick.Subscribe(&menu, &SearchMenu::ShowLanguagePage);

  SceneObject& about = root.CreateChild("About");
  Place(about, {0.5f, 0}, {1, 0}, {20, 60}, {-40, 180});
  AddIconButton(about, sprites("about"), "About", 44).onClick.Subscribe(&menu, &SearchMenu::ShowAboutPage);

  // On a wide screen the screen's parts keep to a centred column.
  for (SceneObject* part : {&search, &list, &empty, &language, &about})
    part->AddComponent<Column>().maxWidth = kListColumn;
}

// One tab of the detail menu: the icon on its first child, the label below it.
ui::Button& AddTab(SceneObject& tabs, const char* name, int index, const char* key,
                   std::shared_ptr<const Sprite> icon) {
  SceneObject& tab = tabs.CreateChild(name);
  const float from = index / 4.0f, to = (index + 1) / 4.0f;
  Place(tab, {from, 0}, {to, 1}, {6, 8}, {-6, -8});
  tab.AddComponent<ui::Image>().color = kTabBarColor;
  auto& button = tab.AddComponent<ui::Button>();
  SceneObject& image = tab.CreateChild("Icon");
  Place(image, {0.5f, 1}, {0.5f, 1}, {-44, -100}, {44, -12});
  AddIcon(image, std::move(icon));
  SceneObject& label = tab.CreateChild("Label");
  Place(label, {0, 0}, {1, 0}, {4, 4}, {-4, 84});
  AddText<ui::RichLabel>(label, 28, ui::HorizontalAlign::Center);
  AddLocalized(label, key);
  KeepReadable(label, 28);  // the icon alone where the word cannot fit
  return button;
}

void BuildDetailMenu(SceneObject& canvas, const Sprites& sprites) {
  SceneObject& root = canvas.CreateChild("DetailMenu");
  AddHiddenPage(root);
  auto& menu = root.AddComponent<MainMenu>();

  // Child 0: the title, beside the back control.
  SceneObject& title = root.CreateChild("Title");
  Place(title, {0, 1}, {1, 1}, {400, -180}, {-40, -40});
  menu.titleText = AddText<ui::RichLabel>(title, 56, ui::HorizontalAlign::Center).GetHandle<ui::RichLabel>();

  // Child 1: back (Escape leaves the model as it does).
  AddCornerButton(root, "Back", {0, 1}, {40, -50}, sprites("back"), "Back").onClick.Subscribe(&menu, &MainMenu::Back);

  // Child 2: the tabs along the bottom, in selection order (1 to 4).
  SceneObject& tabs = root.CreateChild("Tabs");
  Place(tabs, {0, 0}, {1, 0}, {0, 0}, {0, 200});
  tabs.AddComponent<ui::Image>().color = kPanelColor;
  struct Tab {
    const char* name;
    const char* key;
    const char* icon;
  };
  const Tab kTabs[] = {{"Description", "TabDescription", "tab_description"},
                       {"DescriptionVideo", "TabDescriptionVideo", "tab_description_video"},
                       {"ShortVideo", "TabVideo", "tab_short_video"},
                       {"Model", "TabModel", "tab_model"}};
  Handle<MainMenu> menuHandle = menu.GetHandle<MainMenu>();
  Handle<ui::Button> descriptionTab;
  Handle<ui::Button> modelTab;
  VideoTabs videoTabs;
  std::vector<Handle<LabelFit>> tabLabels;
  for (int i = 0; i < 4; ++i) {
    const Tab& t = kTabs[i];
    auto& button = AddTab(tabs, t.name, i, t.key, sprites(t.icon));
    const int selection = i + 1;
    button.onClick.Subscribe([menuHandle, selection] {
      if (MainMenu* m = menuHandle.Get()) m->ButtonClick(selection);
    });
    if (i == 0) descriptionTab = button.GetHandle<ui::Button>();
    if (i == 3) modelTab = button.GetHandle<ui::Button>();
    if (i == 1) videoTabs.descriptionVideo = button.GetHandle<ui::Button>();
    if (i == 2) videoTabs.shortVideo = button.GetHandle<ui::Button>();
    tabLabels.push_back(button.Object().Find("Label")->GetComponent<LabelFit>()->GetHandle<LabelFit>());
  }
  // The row shows every tab's word or none: a row of icons reads better than a mixed one.
  for (const auto& label : tabLabels) label.Get()->row = tabLabels;

  // Child 3: the pages; its child 0 is the page root.
  SceneObject& pages = root.CreateChild("Pages");
  Place(pages, {0, 0}, {1, 1}, {0, 200}, {0, -200});
  SceneObject& pageRoot = pages.CreateChild("Root");
  ui::Layout(pageRoot);

  SceneObject& placeholder = pageRoot.CreateChild("Placeholder");
  Place(placeholder, {0, 0.5f}, {1, 0.5f}, {80, -120}, {-80, 120});
  AddText(placeholder, 44, ui::HorizontalAlign::Center, kHintColor);
  AddLocalized(placeholder, "PageNotReady");

  // The description page covers the placeholder while it is shown.
  SceneObject& description = pageRoot.CreateChild("Description");
  ui::Layout(description);
  description.AddComponent<ui::Image>().color = kPanelColor;
  auto& page = description.AddComponent<DescriptionPage>();
  page.button = descriptionTab;
  page.defaultSprite = sprites("tab_description");
  page.selectedSprite = sprites("tab_description_selected");
  page.selectedColor = kSelectedTabColor;
  SceneObject& scroll = description.CreateChild("Scroll");
  Place(scroll, {0, 0}, {1, 1}, {24, 24}, {-24, -24}).clipsChildren = true;
  scroll.AddComponent<Column>().maxWidth = kTextColumn;
  scroll.AddComponent<ui::Image>().color = kPanelColor;  // catches drags over the whole page
  auto& view = scroll.AddComponent<ui::ScrollView>();
  SceneObject& text = scroll.CreateChild("Text");
  auto& content = Place(text, {0, 1}, {1, 1}, {16, 0}, {-16, 0}, {0.5f, 1});
  auto& body = AddText<ui::RichLabel>(text, 40, ui::HorizontalAlign::Left);
  body.verticalAlign = ui::VerticalAlign::Top;
  body.fitHeight = true;
  view.content = content.GetHandle<ui::RectLayout>();
  page.textArea = body.GetHandle<ui::RichLabel>();
  page.scrollRect = view.GetHandle<ui::ScrollView>();

  // The model page (after the description page: drawn above it), its camera and the AR panel.
  BuildModelPageAndArPanel(*canvas.GetScene(), canvas, pageRoot, modelTab,
                           [sprites](const std::string& name) { return sprites(name); });
  BuildVideoPage(pageRoot, videoTabs, sprites.assets);
}

void BuildAboutPage(SceneObject& canvas, const Sprites& sprites) {
  SceneObject& root = canvas.CreateChild("AboutPage");
  AddHiddenPage(root);
  auto& page = root.AddComponent<AboutPage>();

  SceneObject& title = AddTitle(root, "Title", 170, 120, 64);
  AddLocalized(title, "AboutTitle");
  // The version line right under the last paragraph (the text sets its paragraphs apart).
  SceneObject& text = root.CreateChild("Text");
  Place(text, {0, 1}, {1, 1}, {80, -330}, {-80, -330}, {0.5f, 1});
  auto& body = AddText(text, 42, ui::HorizontalAlign::Left);
  body.verticalAlign = ui::VerticalAlign::Top;
  body.fitHeight = true;
  AddLocalized(text, "AboutText");
  SceneObject& version = root.CreateChild("Version");
  Place(version, {0, 1}, {1, 1}, {80, -400}, {-80, -340});
  AddText(version, 34, ui::HorizontalAlign::Left, kHintColor);
  AddLocalized(version, "AboutVersion");
  auto& follow = version.AddComponent<FollowBelow>();
  follow.above = text.GetHandle();
  follow.gap = 56;
  for (SceneObject* part : {&title, &text, &version}) part->AddComponent<Column>().maxWidth = kTextColumn;

  // Escape closes the page as the close control does.
  AddCornerButton(root, "Close", {0, 1}, {40, -50}, sprites("close"), "Close")
      .onClick.Subscribe(&page, &AboutPage::HidePage);
}

void BuildLanguagePage(Scene& scene, SceneObject& canvas, const Sprites& sprites) {
  SceneObject& root = canvas.CreateChild("LanguagePage");
  AddHiddenPage(root);
  auto& page = root.AddComponent<LanguagePage>();

  SceneObject& title = AddTitle(root, "Title", 190, 200, 52);
  title.GetComponent<ui::Label>()->SetText(kChooseLanguage);
  SceneObject& hint = AddTitle(root, "Hint", 400, 140, 32);
  hint.GetComponent<ui::Label>()->SetText(kChooseLanguageHint);
  hint.GetComponent<ui::Label>()->color = kHintColor;

  SceneObject& buttons = root.CreateChild("Buttons");
  Place(buttons, {0.5f, 1}, {0.5f, 1}, {-380, -600}, {380, -600}, {0.5f, 1});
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
    SceneObject& o = buttons.CreateChild(language->englishName);
    PlaceListEntry(o, 140);
    ui::Label* label = nullptr;
    auto& button = AddButton(o, 56, &label);
    label->SetText(language->nativeName);
    // The language in use: marked by a bar and a tick, in the button's full colour (it
    // cannot be picked again, but it is not greyed out as an unavailable one would be).
    button.disabledColor = Color::White();
    SceneObject& mark = o.CreateChild("Current");
    ui::Layout(mark);
    SceneObject& bar = mark.CreateChild("Bar");
    Place(bar, {0, 0}, {0, 1}, {0, 0}, {14, 0});
    auto& barImage = bar.AddComponent<ui::Image>();
    barImage.color = kSelectedTabColor;
    barImage.raycastTarget = false;
    SceneObject& tick = mark.CreateChild("Tick");
    Place(tick, {1, 0}, {1, 1}, {-110, 0}, {-20, 0});
    AddText(tick, 60, ui::HorizontalAlign::Center, kSelectedTabColor).SetText("\u2713");
    mark.SetActive(false);
    page.currentMarks.push_back(mark.GetHandle());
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

  // Escape leaves the page as the back button does.
  ui::Button& back = AddCornerButton(root, "Back", {0, 1}, {40, -50}, sprites("back"), "Back");
  back.onClick.Subscribe(&page, &LanguagePage::HidePage);
  page._backButton = back.Object().GetHandle();
}

}  // namespace

void BuildStartScene(Scene& scene) {
  scene.CreateObject("Pointer").AddComponent<ui::PointerDispatcher>();

  SceneObject& canvas = scene.CreateObject("Canvas");
  SetAppReference(canvas.AddComponent<ui::Canvas>());
  const Sprites sprites{scene.Service<Assets>()};
  BuildStartScreen(canvas, sprites);
  BuildDetailMenu(canvas, sprites);  // after the start screen: drawn above it
  BuildAboutPage(canvas, sprites);
  BuildLanguagePage(scene, canvas, sprites);  // last: above everything

  scene.CreateObject("Localization").AddComponent<LocalizationManager>();
  scene.CreateObject("Catalogue").AddComponent<Manager>();
  scene.CreateObject("Diagnostics").AddComponent<Deneme>();
  AddCloudServices(scene);
  scene.CreateObject("Link").AddComponent<LinkedModelOpener>();  // after the catalogue is built
}

void RegisterStartScene(Engine& engine) { engine.RegisterScene(kStartScene, "Start", BuildStartScene); }

std::vector<std::string> StartSceneKeys(Engine& engine) {
  // Built but never loaded: no component is created, so nothing registers or runs.
  Scene scene(&engine, kStartScene, "Start (keys)");
  {
    log::Capture quiet;  // the building's own lines (no language records) are not the point here
    BuildStartScene(scene);
  }
  std::vector<std::string> keys;
  for (LocalizedText* text : scene.FindAll<LocalizedText>(true)) keys.push_back(text->localizedKey);
  std::sort(keys.begin(), keys.end());
  keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
  return keys;
}

}  // namespace vitrine::app
