/*
 * Exercises LocalizationManager in a loaded scene, from the stored name through the parsed table
 * to the current record. ChangeLanguage first gets the table, from its store or from the resource,
 * then raises OnChangeLanguage, and only then selects the matching record. A table that fails to
 * parse stops it before the raise, while a missing one leaves the previous table in use. The
 * choice is kept across starts only by SetUserLanguage. Table and record are separate state and
 * can disagree, so many tests check both.
 */
#include <gtest/gtest.h>

#include "localization/stage.h"
#include "platform/text/text.h"

namespace vitrine::testing {
namespace {

using Level = log::Level;

class LocalizationManagerTest : public Stage {};

// Counts raises of OnChangeLanguage and what currentLanguage read during each.
struct ChangeProbe {
  int raises = 0;
  std::vector<std::string> seenLanguage;  // englishName, "<none>" or "<placeholder:NAME>"
  std::vector<std::string> seenTitle;     // Localize("Title") inside the handler
  // The handler keeps the addresses of the probe and the manager and is not unsubscribed here, so
  // no change may be raised once the probe has gone out of scope.
  void Attach(LocalizationManager& lm) {
    lm.OnChangeLanguage.Subscribe([this, &lm] {
      ++raises;
      // Tells three states apart: null when the last name matched no record, the placeholder when
      // nothing has been chosen yet, and a real record. The null test has to come first because
      // the other branches dereference the pointer.
      seenLanguage.push_back(!lm.currentLanguage ? "<none>"
                             : lm.HasCurrentLanguage()
                                 ? lm.currentLanguage->englishName
                                 : "<placeholder:" + lm.currentLanguage->englishName + ">");
      seenTitle.push_back(lm.Localize("Title"));
    });
  }
};

TEST_F(LocalizationManagerTest, FirstStartShowsThePageWithoutBackAndAppliesNothing) {
  LoadStart();
  LocalizationManager& lm = LM();
  // ASSERT rather than EXPECT, because the next lines index the list.
  ASSERT_EQ(lm.supportedLanguages.size(), 3u);  // the loader's order: by path
  EXPECT_EQ(lm.supportedLanguages[0]->englishName, "English");
  EXPECT_EQ(lm.supportedLanguages[1]->englishName, "German");
  EXPECT_EQ(lm.supportedLanguages[2]->englishName, "Turkish");
  EXPECT_TRUE(PageShown());
  EXPECT_FALSE(BackShown());
  ASSERT_NE(lm.currentLanguage, nullptr);  // the placeholder
  EXPECT_EQ(lm.currentLanguage->englishName, "");
  EXPECT_FALSE(lm.HasCurrentLanguage());
  EXPECT_EQ(lm.CurrentLocales(), nullptr);
  EXPECT_TRUE(lm.Store().empty());
  EXPECT_EQ(lm.Localize("Title"), "Title");
  // The scene-loaded notification right after creation re-applies nothing.
  EXPECT_TRUE(logs_.Contains(Level::Info, "no current language"));
  Idle();
  EXPECT_EQ(TitleText(), "Title");
  EXPECT_EQ(Stored(), "");
}

TEST_F(LocalizationManagerTest, StartWithAStoredLanguageAppliesItAndOpensNoPage) {
  Store("German");
  LoadStart();
  Idle();
  LocalizationManager& lm = LM();
  EXPECT_FALSE(PageShown());
  ASSERT_TRUE(lm.HasCurrentLanguage());
  // Compares pointers: the current language is the very record in supportedLanguages, not an equal
  // one.
  EXPECT_EQ(lm.currentLanguage, lm.supportedLanguages[1]);
  EXPECT_EQ(lm.Localize("Title"), "Modelle");
  EXPECT_EQ(TitleText(), "Modelle");
  // Applied at creation and again at the scene-loaded notification, parsed once.
  EXPECT_EQ(lm.Store().size(), 1u);
  EXPECT_EQ(logs_.Count(Level::Error), 0u);
}

TEST_F(LocalizationManagerTest, StoredNameMatchingNoLanguageAsksAsOnAFirstStart) {
  // The table exists although no record bears the name. If the start applied the stored name
  // without checking the records, the title would read "tlhIngan".
  Write("Klingon_Locales.xml", LocalesXml({{"Title", "tlhIngan"}}));
  Store("Klingon");
  LoadStart();
  Idle();
  EXPECT_TRUE(PageShown());
  EXPECT_FALSE(BackShown());
  EXPECT_FALSE(LM().HasCurrentLanguage());
  EXPECT_EQ(LM().Localize("Title"), "Title");  // its table was not applied
  EXPECT_TRUE(logs_.Contains(Level::Warning, "\"Klingon\""));
  EXPECT_EQ(Stored(), "Klingon");  // the damaged choice is left for the user to replace
  for (const char* name : {"English", "German", "Turkish"}) EXPECT_TRUE(LanguageButton(name).Interactable());
}

TEST_F(LocalizationManagerTest, LocalizeReturnsEmptyValuesAndKeysWithoutEntry) {
  Write("English_Locales.xml", LocalesXml({{"Title", "Models"}, {"Blank", ""}}));
  LoadStart();
  LocalizationManager& lm = LM();
  EXPECT_EQ(lm.Localize("Blank"), "Blank");  // no table yet
  lm.ChangeLanguage("English");
  // An entry with empty text counts as found and gives the empty string. The key comes back only
  // when the table has no such entry or there is no table.
  EXPECT_EQ(lm.Localize("Blank"), "");
  EXPECT_EQ(lm.Localize("Missing"), "Missing");
  EXPECT_EQ(lm.Localize("title"), "title");  // keys are exact
}

// The event is raised for each call, not for each real change, so subscribers have to cope with
// being told the same language again.
TEST_F(LocalizationManagerTest, TheSameLanguageTwiceParsesOnceAndRaisesTwice) {
  LoadStart();
  LocalizationManager& lm = LM();
  ChangeProbe probe;
  probe.Attach(lm);
  lm.ChangeLanguage("German");
  const LocaleTable* first = lm.CurrentLocales();
  // The resource changes on disk (even into something unreadable): the stored table is used.
  Write("German_Locales.xml", "<Language>broken");
  lm.ChangeLanguage("German");
  EXPECT_EQ(probe.raises, 2);
  // An unchanged address shows that the stored table was neither parsed again nor replaced.
  EXPECT_EQ(lm.CurrentLocales(), first);
  EXPECT_EQ(lm.Localize("Title"), "Modelle");
  EXPECT_EQ(lm.Store().size(), 1u);
}

// Tables are stored under the exact name given, records are matched without regard to case.
// "German" and "german" thus load two resources and fill two slots in the store, yet both select
// record 1.
TEST_F(LocalizationManagerTest, NamesDifferingInCaseAreTwoTablesButOneRecord) {
  Write("german_Locales.xml", LocalesXml({{"Title", "kleine Modelle"}}));
  LoadStart();
  LocalizationManager& lm = LM();
  lm.ChangeLanguage("German");
  EXPECT_EQ(lm.Localize("Title"), "Modelle");
  EXPECT_EQ(lm.currentLanguage, lm.supportedLanguages[1]);
  lm.ChangeLanguage("german");
  EXPECT_EQ(lm.Localize("Title"), "kleine Modelle");
  EXPECT_EQ(lm.currentLanguage, lm.supportedLanguages[1]);
  EXPECT_EQ(lm.Store().size(), 2u);
  EXPECT_TRUE(lm.Store().count("German") && lm.Store().count("german"));
}

TEST_F(LocalizationManagerTest, RecordsMatchByLowerCaseOfTheCurrentCulture) {
  LoadStart();
  LocalizationManager& lm = LM();
  lm.ChangeLanguage("GERMAN");
  EXPECT_EQ(lm.currentLanguage, lm.supportedLanguages[1]);
  lm.ChangeLanguage("ENGLISH");
  EXPECT_EQ(lm.currentLanguage, lm.supportedLanguages[0]);
  // Under Turkish rules "I" lowers to dotless "ı", so "ENGLISH" no longer names English.
  text::SetCultureOverride("tr_TR");
  lm.ChangeLanguage("ENGLISH");
  EXPECT_EQ(lm.currentLanguage, nullptr);
  // Ends the Turkish rules before the test returns, since the override is set through a free
  // function and not on the manager that goes away with the scene.
  text::SetCultureOverride("");
}

// Afterwards the record says Turkish while the texts are still German. Code that needs to know
// which texts are shown cannot rely on currentLanguage alone.
TEST_F(LocalizationManagerTest, MissingTableKeepsThePreviousOneRaisesAndSelectsTheRecord) {
  LoadStart();
  LocalizationManager& lm = LM();
  lm.ChangeLanguage("German");
  ChangeProbe probe;
  probe.Attach(lm);
  lm.ChangeLanguage("Turkish");  // no Turkish_Locales
  EXPECT_EQ(probe.raises, 1);
  EXPECT_EQ(lm.Localize("Title"), "Modelle");
  EXPECT_EQ(lm.currentLanguage, lm.supportedLanguages[2]);
  EXPECT_EQ(lm.Store().size(), 1u);
  EXPECT_EQ(logs_.Count(Level::Error), 0u);  // not reported
}

TEST_F(LocalizationManagerTest, HandlersSeeTheNewTableButThePreviousRecord) {
  LoadStart();
  LocalizationManager& lm = LM();
  ChangeProbe probe;
  probe.Attach(lm);
  lm.ChangeLanguage("English");
  lm.ChangeLanguage("German");
  lm.ChangeLanguage("Klingon");
  lm.ChangeLanguage("Turkish");
  // Each handler sees the record left by the call before: English sees the placeholder, German
  // sees English, Klingon sees German, and Turkish sees the null that Klingon left.
  EXPECT_EQ(probe.seenLanguage,
            (std::vector<std::string>{"<placeholder:>", "English", "German", "<none>"}));
  // The titles do not lag, as the table is switched before the raise. Klingon and Turkish have no
  // table, so the German one answers for both.
  EXPECT_EQ(probe.seenTitle, (std::vector<std::string>{"Models", "Modelle", "Modelle", "Modelle"}));
}

TEST_F(LocalizationManagerTest, TableThatFailsToParseAbandonsTheChange) {
  Write("German_Locales.xml", "<Language>\n<LocaleResource Name='Title'>\n<Value>Modelle</Language>\n");
  LoadStart();
  LocalizationManager& lm = LM();
  lm.ChangeLanguage("English");
  const LocaleTable* english = lm.CurrentLocales();
  ChangeProbe probe;
  probe.Attach(lm);
  try {
    lm.ChangeLanguage("German");
    FAIL() << "no error";
  } catch (const LocalesError& e) {
    EXPECT_EQ(std::string(e.what()).rfind("German_Locales: line 3: ", 0), 0u) << e.what();
  }
  // Zero raises, the same table address and the same record together show that the error left the
  // manager in its earlier state.
  EXPECT_EQ(probe.raises, 0);
  EXPECT_EQ(lm.CurrentLocales(), english);
  EXPECT_EQ(lm.currentLanguage, lm.supportedLanguages[0]);
  EXPECT_EQ(lm.Store().size(), 1u);
  // Asking again parses again (nothing was stored) and fails again.
  EXPECT_THROW(lm.ChangeLanguage("German"), LocalesError);
}

TEST_F(LocalizationManagerTest, StoredLanguageWithABrokenTableIsLoggedAndTheAppRuns) {
  Write("German_Locales.xml", "<Language><LocaleResource Name='Title'>");
  Store("German");
  LoadStart();
  // Runs on for a while so that a failure repeated later would show up in the count of errors
  // below.
  for (int i = 0; i < 3; ++i) Idle();
  auto errors = logs_.Texts(Level::Error);
  // Exactly one: the failure at creation is logged, and the scene-loaded notification that follows
  // must not try the broken table again.
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].find("LocalizationManager.OnCreate"), std::string::npos) << errors[0];
  EXPECT_NE(errors[0].find("German_Locales: line 1"), std::string::npos) << errors[0];
  EXPECT_EQ(LM().Localize("Title"), "Title");
  EXPECT_EQ(TitleText(), "Title");
  EXPECT_EQ(Stored(), "German");  // nothing overwritten
}

TEST_F(LocalizationManagerTest, SceneLoadedReappliesTheCurrentLanguage) {
  LoadStart();
  LocalizationManager& lm = LM();
  lm.ChangeLanguage("German");
  ChangeProbe probe;
  probe.Attach(lm);
  // Calls the handler directly. Loading a scene would destroy this manager together with the
  // probe's subscription.
  lm.OnSceneLoaded(ActiveScene(), SceneLoadMode::Single);
  EXPECT_EQ(probe.raises, 1);
  EXPECT_EQ(lm.currentLanguage, lm.supportedLanguages[1]);
}

TEST_F(LocalizationManagerTest, SceneLoadedWithoutCurrentLanguageDoesNothing) {
  LoadStart();
  LocalizationManager& lm = LM();
  lm.ChangeLanguage("German");
  lm.ChangeLanguage("Klingon");  // matches no record: no current language
  ChangeProbe probe;
  probe.Attach(lm);
  // LoadStart has already logged "no current language" once; without clearing, the last check
  // would pass on that old line.
  logs_.Clear();
  lm.OnSceneLoaded(ActiveScene(), SceneLoadMode::Single);
  EXPECT_EQ(probe.raises, 0);
  EXPECT_EQ(lm.currentLanguage, nullptr);
  // Losing the record does not drop the table, so texts go on coming from the last one applied.
  EXPECT_EQ(lm.Localize("Title"), "Modelle");
  EXPECT_TRUE(logs_.Contains(Level::Info, "no current language"));
}

TEST_F(LocalizationManagerTest, SceneLoadedFailureIsLoggedWithTheResource) {
  LoadStart();
  LocalizationManager& lm = LM();
  // A missing table leaves nothing in the store, so the next application looks for the resource
  // again and meets the file written below.
  lm.ChangeLanguage("Turkish");  // current, but no table parsed yet
  Write("Turkish_Locales.xml", "<oops>");
  // ChangeLanguage lets a parse error reach its caller, but here the engine is the caller, so the
  // handler has to catch and log it.
  EXPECT_NO_THROW(lm.OnSceneLoaded(ActiveScene(), SceneLoadMode::Single));
  EXPECT_TRUE(logs_.Contains(Level::Error, "Turkish_Locales: line 1"));
  EXPECT_EQ(lm.currentLanguage, lm.supportedLanguages[2]);
  EXPECT_TRUE(lm.Store().empty());
}

TEST_F(LocalizationManagerTest, SetUserLanguageStoresTheCurrentRecordOnly) {
  LoadStart();
  LocalizationManager& lm = LM();
  lm.SetUserLanguage();  // the placeholder is no record
  EXPECT_FALSE(prefs_->HasKey("CurrentLanguage"));
  EXPECT_TRUE(logs_.Contains(Level::Warning, "nothing stored"));
  lm.ChangeLanguage("german");
  lm.SetUserLanguage();
  EXPECT_EQ(Stored(), "German");  // the record's own spelling
  lm.ChangeLanguage("Klingon");
  // The same warning was logged earlier in this test, so it is cleared to make the last check
  // count.
  logs_.Clear();
  lm.SetUserLanguage();
  // A refused store leaves the earlier choice in place instead of erasing it.
  EXPECT_EQ(Stored(), "German");
  EXPECT_TRUE(logs_.Contains(Level::Warning, "nothing stored"));
}

TEST_F(LocalizationManagerTest, ASecondManagerIsRemovedAndChangesNothing) {
  Store("English");
  StartOptions o;
  o.extra = [](Scene& s) { s.CreateObject("Localization2").AddComponent<LocalizationManager>(); };
  LoadStart(o);
  LocalizationManager* first = LocalizationManager::Instance.Get();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->Object().Name(), "Localization");
  // Taken while both managers exist and compared after the second is gone. An equal count shows
  // that the second neither subscribed nor took the first one's subscription with it.
  const std::size_t subscribers = engine_->sceneLoaded.Count();
  // Valid only until Idle below, which is when the surplus object is removed from the scene.
  LocalizationManager* second = Obj("Localization2").GetComponent<LocalizationManager>();
  EXPECT_TRUE(second->supportedLanguages.empty());  // it never initialized
  Idle();
  EXPECT_EQ(ActiveScene().Find("Localization2"), nullptr);
  EXPECT_EQ(LocalizationManager::Instance.Get(), first);
  EXPECT_EQ(first->supportedLanguages.size(), 3u);
  EXPECT_EQ(first->Store().size(), 1u);
  EXPECT_EQ(first->Localize("Title"), "Models");
  EXPECT_EQ(engine_->sceneLoaded.Count(), subscribers);
}

TEST_F(LocalizationManagerTest, ADestroyedManagerReadsAsAbsentAndLeavesSceneLoads) {
  LoadStart();
  Handle<LocalizationManager> old = LocalizationManager::Instance;
  // The manager is the sole subscriber here, so the zero after the scene change shows that it
  // unsubscribed on destruction. A handler left behind would be called on a dead object at the
  // next load.
  EXPECT_EQ(engine_->sceneLoaded.Count(), 1u);
  engine_->LoadScene([](Scene& s) { s.CreateObject("Empty"); });
  EXPECT_FALSE(LocalizationManager::Instance);
  EXPECT_FALSE(old);
  EXPECT_EQ(engine_->sceneLoaded.Count(), 0u);
  // A new start scene's manager takes over.
  engine_->LoadScene(0);
  ASSERT_TRUE(LocalizationManager::Instance);
  EXPECT_FALSE(LocalizationManager::Instance == old);
}

// The system language is the English name of the culture's language, and the supported match is
// the record of that name, or null if there is none, as with French.
TEST_F(LocalizationManagerTest, SystemLanguageAndTheSupportedMatch) {
  LoadStart();
  LocalizationManager& lm = LM();
  text::SetCultureOverride("de_DE");
  EXPECT_EQ(lm.GetSystemLanguage(), "German");
  EXPECT_EQ(lm.GetSupportedSystemLanguage(), lm.supportedLanguages[1]);
  text::SetCultureOverride("fr_FR");
  EXPECT_EQ(lm.GetSystemLanguage(), "French");
  EXPECT_EQ(lm.GetSupportedSystemLanguage(), nullptr);
  text::SetCultureOverride("");
}

TEST_F(LocalizationManagerTest, WithoutServicesItLogsInsteadOfCrashing) {
  // Both services are removed before LoadStart because the manager asks for them while it is being
  // created. With no languages and no stored name it then carries on as at a first start and shows
  // the page.
  engine_->SetService<Assets>(nullptr);
  engine_->SetService<Prefs>(nullptr);
  LoadStart(WithButtons({}, false));
  EXPECT_TRUE(LM().supportedLanguages.empty());
  EXPECT_TRUE(logs_.Contains(Level::Error, "no Assets service"));
  EXPECT_TRUE(logs_.Contains(Level::Error, "no Prefs service"));
  EXPECT_TRUE(PageShown());
}

}  // namespace
}  // namespace vitrine::testing
