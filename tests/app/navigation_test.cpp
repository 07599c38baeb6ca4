// The start screen, the detail menu and the about page of the real start scene, driven through
// the headless runner on the sample catalogue (or a damaged copy of it).
#include <fstream>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/start_scene.h"
#include "app_fixture.h"
#include "catalogue/description_page.h"
#include "catalogue/main_menu.h"
#include "localization/localization_manager.h"
#include "localization/localized_text.h"
#include "localization/locales_parser.h"
#include "platform/font/layout.h"
#include "platform/text/text.h"
#include "platform/ui/ui.h"

namespace vitrine::app::test {
namespace {

class NavigationTest : public AppTest {
 protected:
  ~NavigationTest() override { text::SetCultureOverride(""); }

  std::vector<std::string> ShownTitles() {
    std::vector<std::string> titles;
    for (const auto& child : At("Canvas/StartScreen/List/Entries").Children())
      if (child->ActiveSelf()) titles.push_back(child->Find("Title")->GetComponent<ui::RichLabel>()->Text());
    return titles;
  }
  std::string Text(const std::string& path) {
    auto* label = At(path).GetComponent<ui::TextGraphic>();
    return label ? label->Text() : "<no label>";
  }
  float Alpha(const std::string& path) { return ui::EffectiveGroup(At(path)).alpha; }
  // Empties the field as a person would (focus, then Backspace), types the word, presses Return.
  void Search(const std::string& word) {
    Click("Canvas/StartScreen/Search");
    InputFrame clear;
    clear.keysPressed.assign(64, Key::Backspace);
    runner->GetEngine().GetInput().Apply(clear);
    runner->GetEngine().Step();
    EXPECT_EQ(runner->Type("Canvas/StartScreen/Search", word), "") << word;
    EXPECT_EQ(runner->Submit("Canvas/StartScreen/Search"), "") << word;
  }
  ui::ScrollView& DescriptionView() {
    return *At("Canvas/DetailMenu/Pages/Root/Description/Scroll").GetComponent<ui::ScrollView>();
  }
  // Turns the wheel over a scroll view (the description by default), towards its end.
  void WheelDown(int notches, const std::string& path = "Canvas/DetailMenu/Pages/Root/Description/Scroll") {
    Vector2 at = ui::ScreenRectOf(At(path)).Center();
    InputFrame f;
    f.mousePosition = at;
    f.scroll = -float(notches);
    runner->GetEngine().GetInput().Apply(f);
    runner->GetEngine().Step();
  }
  LocaleTable Table(const std::string& language) {
    return LocalesParser::ParseXml(testing::ReadFile(resources / (language + "_Locales.xml")), language);
  }
  // Every label that follows the language holds its value in `language`'s table.
  void ExpectEveryLabelIn(const std::string& language) {
    LocaleTable table = Table(language);
    int checked = 0;
    for (LocalizedText* t : runner->ActiveScene()->FindAll<LocalizedText>(false)) {
      auto* label = t->Object().GetComponent<ui::TextGraphic>();
      ASSERT_NE(label, nullptr) << t->Object().Path();
      EXPECT_EQ(label->Text(), table.at(t->localizedKey)) << t->Object().Path() << " in " << language;
      ++checked;
    }
    EXPECT_GT(checked, 10);
  }
};

TEST_F(NavigationTest, AfterAStartInEachLanguageTheListHoldsItsWholeCatalogue) {
  for (const char* language : {"English", "German", "Turkish"}) {
    StoreLanguage(language);
    Run();
    EXPECT_EQ(ShownTitles(), CatalogueTitles(resources, language)) << language;
    EXPECT_EQ(Alpha("Canvas/StartScreen/NoResults"), 0) << language;
    ExpectEveryLabelIn(language);
    // Each entry shows its model's own icon.
    auto* icon = At("Canvas/StartScreen/List/Entries/0/Icon").GetComponent<ui::Image>();
    ASSERT_TRUE(icon->sprite) << language;
    EXPECT_EQ(icon->sprite->name, "Icons/steam_engine.png");
  }
}

TEST_F(NavigationTest, AKeywordSearchNarrowsTheListAndAnEmptyOneRestoresIt) {
  StoreLanguage("English");
  Run();
  Search("steam");
  EXPECT_EQ(ShownTitles(), std::vector<std::string>{"Old Steam Engine"});
  Search("STEAM");
  EXPECT_EQ(ShownTitles(), std::vector<std::string>{});
  EXPECT_EQ(Alpha("Canvas/StartScreen/NoResults"), 1);
  EXPECT_EQ(Text("Canvas/StartScreen/NoResults"), "No models found");
  Search("ship");  // wider again: entries are created anew
  EXPECT_EQ(ShownTitles(), std::vector<std::string>{"Sailing Ship"});
  EXPECT_EQ(Alpha("Canvas/StartScreen/NoResults"), 0);
  Search("");
  EXPECT_EQ(ShownTitles(), CatalogueTitles(resources, "English"));
}

TEST_F(NavigationTest, UnderTheTurkishCultureTheKeywordGetsTheDottedCapital) {
  resources = CopyOfSampleResources(dir);
  std::ofstream(resources / "ModelData/Turkish/09_istanbul.model.json")
      << R"({"title": "İstanbul Saat Kulesi", "description": "", "shortVideoURL": "i_short", "descriptionVideoURL": "i"})";
  StoreLanguage("Turkish");
  text::SetCultureOverride("tr");
  Run();
  Search("istanbul");
  EXPECT_EQ(ShownTitles(), std::vector<std::string>{"İstanbul Saat Kulesi"});
}

TEST_F(NavigationTest, TappingAnEntryOpensTheDetailMenuWhoseDescriptionTabShowsTheTextAtItsTop) {
  // A description longer than the page, so that it can be scrolled.
  resources = CopyOfSampleResources(dir);
  {
    const auto record = resources / "ModelData/German/03_windmill.model.json";
    std::string json = testing::ReadFile(record);
    const std::string key = "\"description\": \"";
    std::string more;
    for (int i = 0; i < 40; ++i) more += "Absatz " + std::to_string(i) + " einer langen Geschichte.<br>";
    json.insert(json.find(key) + key.size(), more);
    std::ofstream(record, std::ios::trunc) << json;
  }
  StoreLanguage("German");
  Run();
  Click("Canvas/StartScreen/List/Entries/2/Icon");  // the icon presses the entry
  EXPECT_EQ(Alpha("Canvas/DetailMenu"), 1);
  EXPECT_EQ(Text("Canvas/DetailMenu/Title"), "Windmühle");
  MainMenu* menu = MainMenu::Instance.Get();
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(menu->GetModel()->title, "Windmühle");
  EXPECT_FALSE(menu->IsDescriptionVideo);
  // Selection 4 is the model page.
  ASSERT_NE(menu->CurrentPage(), nullptr);
  EXPECT_EQ(menu->CurrentPage(), menu->FindPage("ModelPage"));
  EXPECT_EQ(Alpha("Canvas/DetailMenu/Pages/Root/Model"), 1);
  EXPECT_EQ(Alpha("Canvas/DetailMenu/Pages/Root/Description"), 0);
  EXPECT_EQ(Text("Canvas/DetailMenu/Pages/Root/Placeholder"), "Diese Seite ist noch nicht verfügbar.");

  Click("Canvas/DetailMenu/Tabs/Description/Label");  // the label presses its tab
  EXPECT_EQ(Alpha("Canvas/DetailMenu/Pages/Root/Description"), 1);
  // The description, its headings set apart from the text under them.
  EXPECT_EQ(Text("Canvas/DetailMenu/Pages/Root/Description/Scroll/Text"), WithHeadingGaps(menu->GetModel()->description));
  EXPECT_FALSE(At("Canvas/DetailMenu/Tabs/Description").GetComponent<ui::Button>()->Interactable());
  EXPECT_EQ(At("Canvas/DetailMenu/Tabs/Description/Icon").GetComponent<ui::Image>()->sprite->name,
            "UI/tab_description_selected.png");
  runner->Step();
  EXPECT_EQ(DescriptionView().VerticalPosition(), 1);

  // Scrolled down, away to another tab and back: at the top one frame after showing.
  ASSERT_GT(DescriptionView().ScrollRange(), 0) << "the description should be taller than the page";
  WheelDown(3);
  ASSERT_LT(DescriptionView().VerticalPosition(), 1);
  Click("Canvas/DetailMenu/Tabs/Model");
  EXPECT_EQ(Alpha("Canvas/DetailMenu/Pages/Root/Description"), 0);
  EXPECT_TRUE(At("Canvas/DetailMenu/Tabs/Description").GetComponent<ui::Button>()->Interactable());
  Click("Canvas/DetailMenu/Tabs/Description");
  runner->Step();
  EXPECT_EQ(DescriptionView().VerticalPosition(), 1);

  // Back hides the menu; the list under it takes clicks again and opens another model.
  Click("Canvas/DetailMenu/Back/Icon");
  EXPECT_EQ(Alpha("Canvas/DetailMenu"), 0);
  EXPECT_FALSE(ui::EffectiveGroup(At("Canvas/DetailMenu")).blocksPointer);
  Click("Canvas/StartScreen/List/Entries/4/Title");
  EXPECT_EQ(Alpha("Canvas/DetailMenu"), 1);
  EXPECT_EQ(Text("Canvas/DetailMenu/Title"), "Leuchtturm");
  EXPECT_EQ(Alpha("Canvas/DetailMenu/Pages/Root/Description"), 0);
  EXPECT_EQ(Text("Canvas/DetailMenu/Pages/Root/Description/Scroll/Text"), "");
}

TEST_F(NavigationTest, TheAboutPageOpensFromTheStartScreenAndCloses) {
  StoreLanguage("Turkish");
  Run();
  EXPECT_EQ(Alpha("Canvas/AboutPage"), 0);
  Click("Canvas/StartScreen/About/Label");
  EXPECT_EQ(Alpha("Canvas/AboutPage"), 1);
  EXPECT_EQ(Text("Canvas/AboutPage/Title"), Table("Turkish").at("AboutTitle"));
  // Over the start screen it takes the clicks meant for what lies below.
  Click("Canvas/StartScreen/List/Entries/0");
  EXPECT_EQ(Alpha("Canvas/DetailMenu"), 0);
  Click("Canvas/AboutPage/Close");
  EXPECT_EQ(Alpha("Canvas/AboutPage"), 0);
  Click("Canvas/StartScreen/List/Entries/0");
  EXPECT_EQ(Alpha("Canvas/DetailMenu"), 1);
}

TEST_F(NavigationTest, PickingAnotherLanguageFromTheStartScreenReloadsEveryLabelAndTheList) {
  StoreLanguage("English");
  Run();
  Search("steam");
  Click("Canvas/StartScreen/Language/Icon");
  Click("Canvas/LanguagePage/Buttons/German");
  EXPECT_EQ(StoredLanguage(), "German");
  EXPECT_EQ(ShownTitles(), CatalogueTitles(resources, "German"));
  ExpectEveryLabelIn("German");
  EXPECT_EQ(Alpha("Canvas/DetailMenu"), 0);
}

// Measured with the fonts the app draws in, no word of a control's label is wider than the
// label: a word that does not fit is broken inside itself ("Zurüc" over "k"), in any language.
TEST_F(NavigationTest, EveryWordOfEveryControlLabelFitsItsLabelInEveryLanguage) {
  fonts = font::DiscoverFonts();
  if (!fonts) GTEST_SKIP() << "no fonts: only the estimate measures text";
  for (const char* language : {"English", "German", "Turkish"}) {
    StoreLanguage(language);
    Run().Step(30);  // pages and fades settle
    int words = 0;
    At("Canvas").Walk(false, [&](const SceneObject& o) {
      auto* label = o.GetComponent<ui::TextGraphic>();
      if (!label || !o.GetComponentInParent<ui::Button>()) return true;
      const float width = ui::WorldRectOf(o).width;
      for (ui::TextRun run : label->Runs()) {
        std::istringstream split(run.text);
        for (std::string word; split >> word; ++words) {
          run.text = word;
          EXPECT_LE(ui::TextMeasureOf(*label).Size({run}, 0).x, width + 0.5f)
              << o.Path() << " in " << language << ": \"" << word << "\" is wider than its label";
        }
      }
      return true;
    });
    EXPECT_GT(words, 10) << language;
  }
}

TEST_F(NavigationTest, EveryKeyTheSceneUsesIsInEveryTableAndTheFirstStartShowsNoKey) {
  std::vector<std::string> keys = StartSceneKeys(Run().GetEngine());
  ASSERT_FALSE(keys.empty());
  for (const char* language : {"English", "German", "Turkish"}) {
    LocaleTable table = Table(language);
    for (const std::string& key : keys) EXPECT_TRUE(table.count(key)) << key << " in " << language;
  }
  // First start: no table yet. Nothing on the language page (all that can be seen) is a key.
  std::filesystem::remove(prefsFile);
  Run();
  ASSERT_EQ(Alpha("Canvas/LanguagePage"), 1);
  const std::set<std::string> keySet(keys.begin(), keys.end());
  At("Canvas/LanguagePage").Walk(false, [&](const SceneObject& o) {
    if (auto* label = o.GetComponent<ui::TextGraphic>()) {
      EXPECT_FALSE(keySet.count(label->Text())) << o.Path() << " shows " << label->Text();
    }
    return true;
  });
  // And the page covers the start screen whole, whose labels still show keys.
  EXPECT_EQ(At("Canvas/LanguagePage").GetComponent<ui::Image>()->color.a, 1);
}

TEST_F(NavigationTest, DamagedRecordsLeaveTheScreenUsableAndTheLogNamesTheRecord) {
  resources = CopyOfSampleResources(dir);
  std::ofstream(resources / "Icons/globe.png", std::ios::trunc) << "not a picture";
  const std::string longTitle(3000, 'W');
  std::string longDescription;
  for (int i = 0; i < 2000; ++i) longDescription += "<b>Long <i>text</b> <color=#zz>broken <size=-999>";
  std::ofstream(resources / "ModelData/English/09_broken.model.json")
      << R"({"name": "Broken", "title": "<b>Broken <color=nothing>)" + longTitle +
             R"(", "description": ")" + longDescription +
             R"(", "shortVideoURL": "b_short", "descriptionVideoURL": "b"})";
  StoreLanguage("English");
  Run();
  // The icon that does not load: a placeholder, and one line naming the model's record.
  EXPECT_EQ(At("Canvas/StartScreen/List/Entries/1/Icon").GetComponent<ui::Image>()->sprite->name,
            "UI/missing_icon.png");
  EXPECT_TRUE(logs.Contains(log::Level::Warning, "model \"Globe\""));
  ASSERT_EQ(ShownTitles().size(), 9u);
  // The long, broken title is drawn only inside its own entry.
  Rect entry = ui::ScreenRectOf(At("Canvas/StartScreen/List/Entries/8"));
  std::optional<Rect> clip = At("Canvas/StartScreen/List/Entries/8/Title").GetComponent<ui::RichLabel>()->ClipRect();
  ASSERT_TRUE(clip);
  EXPECT_LE(clip->height, entry.height);
  EXPECT_LE(clip->width, entry.width);
  Search("broken");  // the title is searched as stored, markup and all
  ASSERT_EQ(ShownTitles().size(), 1u);
  Search("");
  WheelDown(20, "Canvas/StartScreen/List");  // the last entry lies below the list's end
  Click("Canvas/StartScreen/List/Entries/8");
  EXPECT_EQ(Text("Canvas/DetailMenu/Title").substr(0, 10), "<b>Broken ");
  Click("Canvas/DetailMenu/Tabs/Description");
  EXPECT_EQ(Alpha("Canvas/DetailMenu/Pages/Root/Description"), 1);
  runner->Step(3);
  WheelDown(50);
  Click("Canvas/DetailMenu/Back");
  EXPECT_EQ(Alpha("Canvas/DetailMenu"), 0);
  Search("globe");
  EXPECT_EQ(ShownTitles(), std::vector<std::string>{"Terrestrial Globe"});
}

// A long list makes the inside of an entry (label, icon) only once something reaches it; the
// screen must not show the difference: what a look-up by path reads, what scrolling shows,
// what a click opens, and the log lines of the fill.
TEST_F(NavigationTest, ALongListReadsScrollsAndClicksAsIfEveryEntryWereMadeWhole) {
  resources = CopyOfSampleResources(dir);
  std::ofstream(resources / "Icons/broken.png") << "not a picture";
  const int extra = 300;
  for (int i = 0; i < extra; ++i) {
    const std::string n = std::to_string(i);
    const std::string icon = i == 250 ? "Icons/broken.png" : "Icons/windmill.png";
    std::ofstream(resources / ("ModelData/English/50_" + std::string(3 - n.size(), '0') + n + ".model.json"))
        << R"({"name": "Extra)" << n << R"(", "title": "Extra )" << n
        << R"(", "prefab": "Objects/windmill.glb", "description": "d", "shortVideoURL": "s", "descriptionVideoURL": "v", "icon": ")"
        << icon << R"("})";
  }
  StoreLanguage("English");
  Run();
  const std::string entries = "Canvas/StartScreen/List/Entries/";
  const int samples = int(CatalogueTitles(resources, "English").size()) - extra;  // listed first
  const int last = samples + extra - 1;
  // Only what the viewport shows has been made; the rest waits.
  EXPECT_FALSE(At(entries + "0").ChildrenWaiting());
  EXPECT_TRUE(At(entries + std::to_string(last)).ChildrenWaiting());
  // The icon that does not load is reported by the fill, not when its entry is first seen.
  EXPECT_TRUE(logs.Contains(log::Level::Warning, "model \"Extra250\""));
  // Looked up by path, a waiting entry reads as made: its title, its placeholder icon.
  const std::string broken = entries + std::to_string(samples + 250);
  ASSERT_TRUE(At(broken).ChildrenWaiting());
  EXPECT_EQ(Text(broken + "/Title"), "Extra 250");
  EXPECT_EQ(At(broken + "/Icon").GetComponent<ui::Image>()->sprite->name, "UI/missing_icon.png");
  EXPECT_EQ(At(entries + "100/Icon").GetComponent<ui::Image>()->sprite->name, "Icons/windmill.png");
  // A search reuses entries by position, those that wait too: read, they show the new model.
  Search("Extra 2");  // Extra 2, Extra 20 to 29, Extra 200 to 299
  ASSERT_TRUE(At(entries + "90").ChildrenWaiting());
  EXPECT_EQ(Text(entries + "90/Title"), "Extra 279");
  EXPECT_EQ(At("Canvas/StartScreen/List/Entries").Children().size(), 111u);
  Search("");
  // Scrolled to the end, the last entry is made, in the viewport, and opens its model.
  SceneObject& lastEntry = At(entries + std::to_string(last));
  EXPECT_TRUE(lastEntry.ChildrenWaiting());
  for (int i = 0; i < 40 && lastEntry.ChildrenWaiting(); ++i) WheelDown(20, "Canvas/StartScreen/List");
  EXPECT_FALSE(lastEntry.ChildrenWaiting());
  runner->Step(2);
  const Rect list = ui::ScreenRectOf(At("Canvas/StartScreen/List"));
  const Rect shown = ui::ScreenRectOf(lastEntry);
  EXPECT_TRUE(shown.y < list.y + list.height && shown.y + shown.height > list.y) << "not in the viewport";
  Click(entries + std::to_string(last));
  EXPECT_EQ(Text("Canvas/DetailMenu/Title"), "Extra " + std::to_string(extra - 1));
  // A search refills the list: a waiting entry that is reused shows its new model when read.
  Click("Canvas/DetailMenu/Back");
  Search("Extra 29");
  std::vector<std::string> expected = {"Extra 29"};
  for (int i = 290; i < 300; ++i) expected.push_back("Extra " + std::to_string(i));
  EXPECT_EQ(ShownTitles(), expected);
}

TEST_F(NavigationTest, AnEmptyCatalogueShowsTheHintAndTheScreenStillWorks) {
  resources = CopyOfSampleResources(dir);
  std::filesystem::remove_all(resources / "ModelData/English");
  StoreLanguage("English");
  Run();
  EXPECT_TRUE(ShownTitles().empty());
  EXPECT_EQ(Alpha("Canvas/StartScreen/NoResults"), 1);
  Search("steam");
  EXPECT_TRUE(ShownTitles().empty());
  Click("Canvas/StartScreen/About");
  EXPECT_EQ(Alpha("Canvas/AboutPage"), 1);
  EXPECT_EQ(logs.Count(log::Level::Error), 0u);
}

}  // namespace
}  // namespace vitrine::app::test
