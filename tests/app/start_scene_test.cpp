// The start scene driven like a user would: clicks through the real pointer dispatch.
#include <algorithm>
#include <fstream>
#include <functional>
#include <sstream>

#include "app_fixture.h"
#include "app/inspect.h"
#include "localization/language_page.h"
#include "localization/localization_manager.h"
#include "platform/ui/button.h"
#include "platform/ui/group.h"
#include "platform/ui/text.h"
#include "platform/ui/rect_layout.h"
#include "platform/ui/text_field.h"

namespace vitrine::app::test {
namespace {

// The helpers look their object up by path on each call and keep no pointer. That matters because
// picking a language loads the scene again, after which objects from before must not be used.
class StartSceneTest : public AppTest {
 protected:
  float PageAlpha() { return ui::EffectiveGroup(At("Canvas/LanguagePage")).alpha; }
  bool PageBlocks() { return ui::EffectiveGroup(At("Canvas/LanguagePage")).blocksPointer; }
  bool BackShown() { return At("Canvas/LanguagePage/Back").ActiveInHierarchy(); }
  // A missing Button component and a button that cannot be pressed both give false.
  bool ButtonEnabled(const std::string& language) {
    auto* b = At("Canvas/LanguagePage/Buttons/" + language).GetComponent<ui::Button>();
    return b && b->IsInteractableNow();
  }
  std::string LabelText(const std::string& path) {
    // A missing label yields a text that matches no expected one, so the test reports a mismatch
    // where a null pointer would crash it.
    auto* label = At(path).GetComponent<ui::TextGraphic>();
    return label ? label->Text() : "<no label>";
  }
  // Collects titles in child order and skips entries that are switched off, so the result can be
  // compared directly with the expected catalogue. Each active entry must have a Title child with
  // a text, since neither lookup is checked for null.
  std::vector<std::string> ShownTitles() {
    std::vector<std::string> titles;
    for (const auto& child : At("Canvas/StartScreen/List/Entries").Children())
      if (child->ActiveSelf()) titles.push_back(child->Find("Title")->GetComponent<ui::TextGraphic>()->Text());
    return titles;
  }
};

TEST_F(StartSceneTest, FirstStartShowsTheLanguagePageWithoutBackAndEveryLanguageEnabled) {
  Run();
  EXPECT_EQ(PageAlpha(), 1);
  EXPECT_TRUE(PageBlocks());
  EXPECT_FALSE(BackShown());
  // One button per language record, in the records' order, labelled with the native name.
  const auto& buttons = At("Canvas/LanguagePage/Buttons").Children();
  // Guards the three indexed checks below, which also fix the order of the buttons.
  ASSERT_EQ(buttons.size(), 3u);
  EXPECT_EQ(buttons[0]->Name(), "English");
  EXPECT_EQ(buttons[1]->Name(), "German");
  EXPECT_EQ(buttons[2]->Name(), "Turkish");
  EXPECT_EQ(LabelText("Canvas/LanguagePage/Buttons/German/Label"), "Deutsch");
  EXPECT_EQ(LabelText("Canvas/LanguagePage/Buttons/Turkish/Label"), "Türkçe");
  for (const char* l : {"English", "German", "Turkish"}) EXPECT_TRUE(ButtonEnabled(l)) << l;
  // No table yet, so the page's own texts are fixed, in every language. Nothing is stored.
  for (const char* words : {"Choose your language", "Wähle deine Sprache", "Dilinizi seçin"})
    EXPECT_NE(LabelText("Canvas/LanguagePage/Title").find(words), std::string::npos) << words;
  // Showing the page must not by itself choose a language; a stored name would make the next start
  // skip the page.
  EXPECT_EQ(StoredLanguage(), "");
  // With nothing stored the catalogue is every record under ModelData/.
  EXPECT_EQ(ShownTitles(), CatalogueTitles(resources, ""));
}

TEST_F(StartSceneTest, TheShownLanguagePageTakesClicksMeantForTheStartScreenBelowIt) {
  Run();
  // The click goes through pointer dispatch at the button's place on the screen, so whatever lies
  // on top receives it. Had it reached the button, the page would now show Back.
  Click("Canvas/StartScreen/Language");  // under the page: the page's background takes it
  EXPECT_EQ(PageAlpha(), 1);
  EXPECT_FALSE(BackShown());  // ShowPage(false) did not run
}

TEST_F(StartSceneTest, PickingGermanStoresItReloadsAndTheNextRunStartsInGerman) {
  Run();
  // Fixes the starting count, so that the 2 below means exactly one reload caused by the click.
  ASSERT_EQ(runner->LoadCount(), 1);
  Click("Canvas/LanguagePage/Buttons/German");
  EXPECT_EQ(StoredLanguage(), "German");
  EXPECT_EQ(runner->LoadCount(), 2);  // the start scene was loaded again
  EXPECT_EQ(PageAlpha(), 0);
  EXPECT_FALSE(PageBlocks());
  EXPECT_EQ(LabelText("Canvas/StartScreen/Title"), "Modelle");
  EXPECT_EQ(ShownTitles(), CatalogueTitles(resources, "German"));

  Run();  // a new process, as far as the scene is concerned
  EXPECT_EQ(PageAlpha(), 0);
  EXPECT_EQ(LabelText("Canvas/StartScreen/Title"), "Modelle");
  EXPECT_EQ(LabelText("Canvas/StartScreen/Language/Label"), "Sprache");
  EXPECT_EQ(ShownTitles(), CatalogueTitles(resources, "German"));
}

TEST_F(StartSceneTest, TheLanguageButtonOpensThePageWithBackAndTheCurrentLanguageDisabled) {
  // Has to come before Run, because the stored name is what makes the scene start in German with
  // the page hidden.
  StoreLanguage("German");
  Run();
  Click("Canvas/StartScreen/Language");
  EXPECT_EQ(PageAlpha(), 1);
  EXPECT_TRUE(BackShown());
  EXPECT_TRUE(ButtonEnabled("English"));
  // The language in use cannot be picked again. The white disabledColor checked below keeps the
  // disabled button from being greyed, and its Current child marks it.
  EXPECT_FALSE(ButtonEnabled("German"));
  EXPECT_TRUE(ButtonEnabled("Turkish"));
  // The current one is marked as current, not greyed out as an unavailable button.
  for (const char* l : {"English", "German", "Turkish"})
    EXPECT_EQ(At("Canvas/LanguagePage/Buttons/" + std::string(l) + "/Current").ActiveInHierarchy(), l == std::string("German"))
        << l;
  EXPECT_EQ(At("Canvas/LanguagePage/Buttons/German").GetComponent<ui::Button>()->disabledColor, Color::White());
  EXPECT_EQ(LabelText("Canvas/LanguagePage/Back/Label"), "Zurück");

  Click("Canvas/LanguagePage/Back");
  EXPECT_EQ(PageAlpha(), 0);
  EXPECT_FALSE(PageBlocks());
  // Going back only hides the page; the count stays at 1 because no language was picked.
  EXPECT_EQ(runner->LoadCount(), 1);
  // Hidden, it no longer stands in the way: the start screen's button works again.
  Click("Canvas/StartScreen/Language");
  EXPECT_EQ(PageAlpha(), 1);

  Click("Canvas/LanguagePage/Buttons/Turkish");
  EXPECT_EQ(StoredLanguage(), "Turkish");
  EXPECT_EQ(LabelText("Canvas/StartScreen/Language/Label"), "Dil");
  EXPECT_EQ(ShownTitles(), CatalogueTitles(resources, "Turkish"));
}

TEST_F(StartSceneTest, AStoredNameMatchingNoLanguageShowsTheLanguagePageWithAWarning) {
  StoreLanguage("Klingon");
  Run();
  EXPECT_TRUE(logs.Contains(log::Level::Warning, "Klingon"));
  EXPECT_EQ(PageAlpha(), 1);
  // An unknown name is treated like a first start: there is no current language to go back to, so
  // Back stays hidden and all three buttons can be pressed.
  EXPECT_FALSE(BackShown());
  for (const char* l : {"English", "German", "Turkish"}) EXPECT_TRUE(ButtonEnabled(l)) << l;
  Click("Canvas/LanguagePage/Buttons/English");
  EXPECT_EQ(StoredLanguage(), "English");
  EXPECT_EQ(PageAlpha(), 0);
}

TEST_F(StartSceneTest, ABrokenLocaleTableLeavesTheAppRunningInThePreviousLanguage) {
  // Works on a copy because the next step damages a file in it. It has to be set before Run, which
  // starts the scene from this folder.
  resources = CopyOfSampleResources(dir);
  // Value is closed but LocaleResource is not, so the closing Language tag meets the wrong open
  // element and the file is not well-formed XML.
  std::ofstream(resources / "Turkish_Locales.xml", std::ios::trunc)
      << "<Language>\n  <LocaleResource Name=\"Back\"><Value>Geri</Value>\n</Language>\n";
  StoreLanguage("German");
  Run();
  Click("Canvas/StartScreen/Language");
  ASSERT_EQ(PageAlpha(), 1);
  // Drops what the start logged, so the error found below must come from the click on Turkish.
  logs.Clear();

  Click("Canvas/LanguagePage/Buttons/Turkish");
  // The error names the file; nothing is stored and the scene is not reloaded.
  bool named = false;
  for (const std::string& e : logs.Texts(log::Level::Error))
    named = named || e.find("Turkish_Locales") != std::string::npos;
  EXPECT_TRUE(named) << "no error line names Turkish_Locales";
  // The choice may be stored only after its table has loaded. Stored earlier, the broken language
  // would be the one used at the next start.
  EXPECT_EQ(StoredLanguage(), "German");
  EXPECT_EQ(runner->LoadCount(), 1);
  EXPECT_EQ(LabelText("Canvas/StartScreen/Title"), "Modelle");
  EXPECT_EQ(LabelText("Canvas/LanguagePage/Back/Label"), "Zurück");
  EXPECT_FALSE(ButtonEnabled("German"));  // German is still the current language

  // The app still responds: the page closes, and another language can be picked.
  Click("Canvas/LanguagePage/Back");
  EXPECT_EQ(PageAlpha(), 0);
  Click("Canvas/StartScreen/Language");
  // Picking a language with a sound table after the failed one shows that the failure left no
  // state that blocks a later change.
  Click("Canvas/LanguagePage/Buttons/English");
  EXPECT_EQ(StoredLanguage(), "English");
  EXPECT_EQ(LabelText("Canvas/StartScreen/Title"), "Models");
}

// Without a language record the language page would be empty and no language could be chosen.
TEST_F(StartSceneTest, AResourcesFolderWithoutAUsableLanguageRecordDoesNotStart) {
  // Each damage function receives the path of a fresh copy and may change it freely.
  struct Case {
    const char* what;
    std::function<void(const std::filesystem::path&)> damage;
  };
  const Case cases[] = {
      {"no Languages folder", [](const auto& r) { std::filesystem::remove_all(r / "Languages"); }},
      {"an empty Languages folder",
       [](const auto& r) {
         std::filesystem::remove_all(r / "Languages");
         std::filesystem::create_directories(r / "Languages");
       }},
      {"only damaged language records",
       [](const auto& r) {
         // Overwrites the records but keeps their names, so the folder still looks filled. The new
         // content stops after a colon, which is not complete JSON.
         for (const auto& e : std::filesystem::directory_iterator(r / "Languages"))
           std::ofstream(e.path(), std::ios::trunc) << "{\"englishName\": ";
       }},
  };
  for (const Case& c : cases) {
    // Declared inside the loop so that the damage of one case is not carried into the next.
    testing::TempDir copyDir;
    std::filesystem::path copy = CopyOfSampleResources(copyDir);
    c.damage(copy);
    logs.Clear();
    // Uses a runner of its own because Start is expected to return false, and the test needs that
    // result. The preferences point at the fixture's file, which lets the last check see whether
    // anything was written.
    HeadlessRunner r({copy, PrefsInFile(prefsFile)});
    EXPECT_FALSE(r.Start()) << c.what;
    EXPECT_EQ(r.ActiveScene(), nullptr) << c.what;
    EXPECT_TRUE(logs.Contains(log::Level::Error, "\"" + copy.string() + "\" holds no language record"))
        << c.what;
  }
  // A start that fails must leave no preferences file behind, in any of the three cases.
  EXPECT_FALSE(std::filesystem::exists(prefsFile));
}

TEST_F(StartSceneTest, TheComparisonOfCataloguesIsLoggedBeforeTheFirstFrame) {
  Run();
  std::vector<std::string> warnings = logs.Texts(log::Level::Warning);
  // Looks for a warning that is exactly "G" and then reads the one after it, so the order of the
  // two lines matters. Both positions are asserted to exist before they are read.
  auto g = std::find(warnings.begin(), warnings.end(), "G");
  ASSERT_NE(g, warnings.end());
  ASSERT_NE(g + 1, warnings.end());
  EXPECT_EQ(*(g + 1), "telescope_short");  // the one English model German lacks
}

TEST_F(StartSceneTest, ScriptsDriveTheSameScene) {
  Run();
  std::ostringstream out, err;
  // The script runs on the scene already started by Run. Its second expect sees alpha 0 only if
  // the click before it took effect, reload included, before the next command ran.
  int status = RunScript(*runner,
                         "expect Canvas/LanguagePage alpha 1\n"
                         "click Canvas/LanguagePage/Buttons/German\n"
                         "# the scene was reloaded: paths are looked up again\n"
                         "expect Canvas/LanguagePage alpha 0\n"
                         "expect Canvas/StartScreen/Title text Modelle\n"
                         "dump Canvas/StartScreen/Language/Label\n",
                         "pick.vtscript", out, err);
  EXPECT_EQ(status, 0) << err.str();
  // The whole output is compared: the expect and click commands print nothing to it, and dump
  // writes one line for this object.
  EXPECT_EQ(out.str(),
            "Canvas/StartScreen/Language/Label active=true label(text=\"Sprache\" color=#FFFFFFFF)\n");
}

TEST_F(StartSceneTest, ScriptFailuresExitTwoNamingTheLine) {
  struct Case {
    const char* script;
    const char* message;
  };
  const Case cases[] = {
      {"frames 1\nfly away\n", "script s.vtscript:2: unknown command \"fly\""},
      {"frames 1\n\nclick Canvas/Nowhere\n", "script s.vtscript:3: no object at Canvas/Nowhere"},
      {"expect Canvas/LanguagePage alpha 0\n",
       "script s.vtscript:1: expect Canvas/LanguagePage alpha 0: alpha is 1, expected 0"},
      {"dump Canvas/Nowhere\n", "script s.vtscript:1: no object at Canvas/Nowhere"},
      {"click Canvas/LanguagePage/Back\n", "script s.vtscript:1: Canvas/LanguagePage/Back is not active"},
      {"submit Canvas/LanguagePage\n", "script s.vtscript:1: Canvas/LanguagePage is not a text field"},
      // A bad line stops the script before anything runs: German is not picked.
      {"click Canvas/LanguagePage/Buttons/German\nframes x\n", "script s.vtscript:2: frames: \"x\""},
      {"click Canvas/LanguagePage/Buttons/German\nexpect Canvas/LanguagePage alpha notanumber\n",
       "script s.vtscript:2: expect: alpha: \"notanumber\" is not a number"},
      {"click Canvas/LanguagePage/Buttons/German\nexpect Canvas/LanguagePage/Back active maybe\n",
       "script s.vtscript:2: expect: active: \"maybe\" is not true or false"},
  };
  for (const Case& c : cases) {
    // Starts the scene again for each row. The rows rely on the first-start state, with alpha 1
    // and Back inactive, which holds as long as no earlier row has stored a language.
    Run();
    std::ostringstream out, err;
    EXPECT_EQ(RunScript(*runner, c.script, "s.vtscript", out, err), 2) << c.script;
    EXPECT_NE(err.str().find(c.message), std::string::npos) << err.str();
  }
  EXPECT_EQ(StoredLanguage(), "");
}

TEST_F(StartSceneTest, ALongSearchTermStaysInsideTheFieldAndScrollsToTheCaret) {
  Run();
  // Closes the language page, which would otherwise cover the search field. The scene is reloaded
  // here, so the references below must be taken after it.
  Click("Canvas/LanguagePage/Buttons/English");
  const std::string term = "a very long search term for the steam engine and the windmill and more";
  // Type returns an error text, so empty means the term was entered.
  ASSERT_EQ(runner->Type("Canvas/StartScreen/Search", term), "");
  auto& field = *At("Canvas/StartScreen/Search").GetComponent<ui::TextField>();
  auto& label = *At("Canvas/StartScreen/Search/TextArea/Text").GetComponent<ui::TextGraphic>();
  const Rect area = ui::ScreenRectOf(At("Canvas/StartScreen/Search/TextArea"));
  const Rect box = ui::ScreenRectOf(At("Canvas/StartScreen/Search"));
  // The text is clipped to its area inside the field, whatever its length.
  const ui::DrawItem* item = nullptr;
  std::vector<ui::DrawItem> items = ui::BuildDrawList(*runner->GetEngine().ActiveScene());
  for (const ui::DrawItem& i : items)
    if (i.graphic == &label) item = &i;
  // Checks the item before its clip, since the loop leaves it null when the label is not drawn.
  ASSERT_TRUE(item && item->clip);
  EXPECT_GE(item->clip->x, box.x);
  EXPECT_LE(item->clip->x + item->clip->width, box.x + box.width);
  // The clip must match the text area across its width, which is stricter than lying inside the
  // field's box.
  EXPECT_FLOAT_EQ(item->clip->x, area.x);
  EXPECT_FLOAT_EQ(item->clip->width, area.width);
  // The caret, at the end, is in view: the text's start is scrolled out to the left.
  float scale = item->scale;
  // The caret offset is measured in the label's own units, so it is scaled before being added to
  // the label's left edge on the screen. With the edge at -100, an offset of 400 and a scale of
  // 0.5, the caret is at 100. The edge is read on each call because scrolling moves the label.
  auto caretOnScreen = [&] {
    return ui::ScreenRectOf(label.Object()).x + ui::TextMeasureOf(label).Caret(label.Runs(), field.Caret()) * scale;
  };
  EXPECT_GT(field.Scroll(), 0);
  EXPECT_LE(caretOnScreen(), area.x + area.width);
  // With an area starting at 100 and 200 wide, the caret must lie between 260 and 300. This rules
  // out a field that scrolls much further than it needs to.
  EXPECT_GE(caretOnScreen(), area.x + area.width * 0.8f) << "right at the end of the area";
  // Home brings the start back; End the end again.
  for (Key key : {Key::Home, Key::End}) {
    InputFrame f;
    f.keysPressed = {key};
    // The key press is handed to the input first and takes effect in the Step that follows, so
    // positions are read only after that frame.
    runner->GetEngine().GetInput().Apply(f);
    runner->GetEngine().Step();
    EXPECT_GE(caretOnScreen(), area.x);
    EXPECT_LE(caretOnScreen(), area.x + area.width);
    if (key == Key::Home) {
      EXPECT_FLOAT_EQ(field.Scroll(), 0);
    }
  }
}

}  // namespace
}  // namespace vitrine::app::test
