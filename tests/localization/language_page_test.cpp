/*
 * Drives the language page inside a loaded start scene and checks button states, page visibility,
 * the stored name and the title text. Tests seed files and the stored name before LoadStart,
 * because the scene reads them as it starts. A successful pick changes the language, stores it and
 * reloads the scene, which destroys the page and the manager. Tests therefore call LM() and Page()
 * afresh after a pick, or keep a Handle that can be asked whether its object still lives.
 */
#include <gtest/gtest.h>

#include "localization/stage.h"

namespace vitrine::testing {
namespace {

using Level = log::Level;

class LanguagePageTest : public Stage {
 protected:
  // Looks each button up by name at the moment of the call, so the result reflects the live scene
  // and follows the order of names. Comparing the whole vector shows the full pattern when a test
  // fails.
  std::vector<bool> Interactable(const std::vector<std::string>& names) {
    std::vector<bool> out;
    for (const auto& n : names) out.push_back(LanguageButton(n).Interactable());
    return out;
  }
};

TEST_F(LanguagePageTest, RegistersAtCreationTheLastOneWins) {
  StartOptions o;
  // The second page takes over Instance. LocalizationManager does the opposite: there the first
  // one stays and a later one is removed.
  o.extra = [](Scene& s) { s.CreateObject("OtherPage").AddComponent<LanguagePage>(); };
  LoadStart(o);
  EXPECT_EQ(LanguagePage::Instance.Get(), Obj("OtherPage").GetComponent<LanguagePage>());
}

TEST_F(LanguagePageTest, TheCurrentLanguagesButtonIsDisabled) {
  Store("German");
  LoadStart();
  Page().ShowPage(false);
  EXPECT_EQ(Interactable({"English", "German", "Turkish"}), (std::vector<bool>{true, false, true}));
  LM().ChangeLanguage("Turkish");
  Page().ShowPage(false);
  EXPECT_EQ(Interactable({"English", "German", "Turkish"}), (std::vector<bool>{true, true, false}));
  LM().ChangeLanguage("Klingon");  // no current language: every button enabled
  Page().ShowPage(false);
  EXPECT_EQ(Interactable({"English", "German", "Turkish"}), (std::vector<bool>{true, true, true}));
}

TEST_F(LanguagePageTest, MoreButtonsThanLanguagesLeaveTheExtraEnabled) {
  Store("Turkish");
  // Buttons pair with languages by position. Turkish is language 2, so button 2 is disabled, while
  // button 3 has no language to compare with and stays enabled.
  LoadStart(WithButtons({"English", "German", "Turkish", "Extra"}));
  Page().ShowPage(false);
  EXPECT_EQ(Interactable({"English", "German", "Turkish", "Extra"}),
            (std::vector<bool>{true, true, false, true}));
}

TEST_F(LanguagePageTest, FewerButtonsThanLanguagesGiveTheRestNoButton) {
  Store("Turkish");
  // Turkish is language 2 but only buttons 0 and 1 exist, so nothing is disabled. German is
  // language 1 and does have a button, which the second half checks.
  LoadStart(WithButtons({"English", "German"}));
  Page().ShowPage(false);
  EXPECT_EQ(Interactable({"English", "German"}), (std::vector<bool>{true, true}));
  Store("German");
  LM().ChangeLanguage("German");
  Page().ShowPage(false);
  EXPECT_EQ(Interactable({"English", "German"}), (std::vector<bool>{true, false}));
}

TEST_F(LanguagePageTest, ShowPageSetsTheBackButtonRefreshesAndShows) {
  Store("English");
  LoadStart();
  ASSERT_FALSE(PageShown());
  PageGroup().interactable = false;  // not ours to touch
  LanguageButton("English").SetInteractable(true);  // stale state, refreshed by ShowPage
  Page().ShowPage(false);
  EXPECT_TRUE(PageShown());
  EXPECT_TRUE(BackShown());
  EXPECT_FALSE(LanguageButton("English").Interactable());
  EXPECT_FALSE(PageGroup().interactable);
  Page().ShowPage(true);
  EXPECT_TRUE(PageShown());
  EXPECT_FALSE(BackShown());
}

TEST_F(LanguagePageTest, HidePageLeavesButtonsAndBackAsTheyAre) {
  Store("English");
  LoadStart();
  Page().ShowPage(false);
  Page().HidePage();
  // Hidden means transparent and letting the pointer through. The group's interactable flag plays
  // no part in it.
  EXPECT_EQ(PageGroup().alpha, 0);
  EXPECT_FALSE(PageGroup().blocksPointer);
  EXPECT_TRUE(BackShown());
  EXPECT_EQ(Interactable({"English", "German", "Turkish"}), (std::vector<bool>{false, true, true}));
}

TEST_F(LanguagePageTest, FirstStartPickStoresReloadsAndStartsInTheNewLanguage) {
  Write("ModelData/German/Lok.model.json", ModelJson("Dampflok", "lok_short", "lok", "Languages/German.language.json"));
  Write("ModelData/English/Engine.model.json", ModelJson("Steam engine", "engine_short", "engine"));
  LoadStart();
  Idle();
  ASSERT_TRUE(PageShown());
  // A Handle turns false once its object is destroyed, so the reload can be observed; a raw
  // pointer would only dangle.
  Handle<LocalizationManager> first = LocalizationManager::Instance;
  Click(LanguageButtonCenter(1));  // German
  EXPECT_EQ(Stored(), "German");
  EXPECT_FALSE(first);  // destroyed with the old scene
  ASSERT_TRUE(LocalizationManager::Instance);
  EXPECT_EQ(LM().currentLanguage->englishName, "German");
  Idle();
  EXPECT_FALSE(PageShown());  // the reloaded page starts hidden
  EXPECT_EQ(TitleText(), "Modelle");
  ASSERT_TRUE(ModelContext::Instance && ModelContext::Instance->Models);
  ASSERT_EQ(ModelContext::Instance->Models->size(), 1u);
  EXPECT_EQ(ModelContext::Instance->Models->at(0)->title, "Dampflok");
  EXPECT_EQ(logs_.Count(Level::Error), 0u);
}

TEST_F(LanguagePageTest, ChangingFromTheSearchMenuReloadsInTheNewLanguage) {
  Store("English");
  LoadStart();
  Idle();
  EXPECT_EQ(TitleText(), "Models");
  Page().ShowPage(false);
  Idle();
  Click(LanguageButtonCenter(0));  // the current language's button: disabled, nothing happens
  EXPECT_EQ(Stored(), "English");
  EXPECT_TRUE(PageShown());
  Click(LanguageButtonCenter(1));
  EXPECT_EQ(Stored(), "German");
  Idle();
  EXPECT_FALSE(PageShown());
  EXPECT_EQ(TitleText(), "Modelle");
}

TEST_F(LanguagePageTest, APickOutsideAFrameReloadsAtOnce) {
  LoadStart();
  Handle<LanguagePage> page = LanguagePage::Instance;
  page->OnLanguageChange("Turkish");  // the page itself is gone when this returns
  EXPECT_FALSE(page);
  // Turkish has no table file here, yet the pick is stored and survives the reload: a missing
  // table is no failure, unlike one that does not parse.
  EXPECT_EQ(Stored(), "Turkish");
  ASSERT_TRUE(LocalizationManager::Instance);
  EXPECT_EQ(LM().currentLanguage->englishName, "Turkish");
  EXPECT_FALSE(PageShown());
}

TEST_F(LanguagePageTest, BackButtonHidesThePage) {
  Store("English");
  LoadStart();
  Page().ShowPage(false);
  Idle();
  Click(kBackButtonCenter);
  EXPECT_FALSE(PageShown());
  EXPECT_EQ(Stored(), "English");
}

TEST_F(LanguagePageTest, HiddenPageTakesNoClicks) {
  Store("English");
  LoadStart();
  Idle();
  // Clicks the spot where the German button would be, without ShowPage first. A hidden page that
  // still took the pointer would store "German".
  Click(LanguageButtonCenter(1));
  EXPECT_EQ(Stored(), "English");
}

TEST_F(LanguagePageTest, APickWhoseTableFailsStoresNothingAndStays) {
  // Both elements are left open, so parsing throws. The failure has to stop the pick before the
  // store and the reload, or the next start would meet the same broken table.
  Write("German_Locales.xml", "<Language>\n<LocaleResource Name='x'>\n");
  Store("English");
  LoadStart();
  Page().ShowPage(false);
  Idle();
  Handle<LocalizationManager> manager = LocalizationManager::Instance;
  Click(LanguageButtonCenter(1));
  Idle();
  EXPECT_EQ(Stored(), "English");
  EXPECT_TRUE(manager);  // no reload
  EXPECT_TRUE(PageShown());
  EXPECT_EQ(TitleText(), "Models");
  EXPECT_TRUE(logs_.Contains(Level::Error, "German_Locales: line"));
  EXPECT_EQ(LM().currentLanguage->englishName, "English");
}

TEST_F(LanguagePageTest, APickMatchingNoLanguageStoresNothingAndAsksAgain) {
  // Button 1 passes a name that matches no record, so there is no current language to store. The
  // reload still happens, finds nothing stored and behaves like a first start.
  LoadStart(WithButtons({"English", "Klingon"}));
  Idle();
  Click(LanguageButtonCenter(1));
  EXPECT_EQ(Stored(), "");
  EXPECT_TRUE(logs_.Contains(Level::Warning, "nothing stored"));
  Idle();
  EXPECT_TRUE(PageShown());  // the reloaded start asks again
  EXPECT_FALSE(BackShown());
}

TEST_F(LanguagePageTest, OperationsWithoutAManagerLogInsteadOfCrashing) {
  // The page gets its own Group but no manager exists in the scene, so both calls below have to
  // notice that and return.
  engine_->LoadScene([](Scene& s) {
    SceneObject& page = s.CreateObject("Page");
    page.AddComponent<ui::Group>();
    page.AddComponent<LanguagePage>();
  });
  LanguagePage& page = *LanguagePage::Instance.Get();
  page.ShowPage(false);
  page.OnLanguageChange("German");
  EXPECT_TRUE(logs_.Contains(Level::Error, "no live LocalizationManager"));
  EXPECT_EQ(Stored(), "");
}

}  // namespace
}  // namespace vitrine::testing
