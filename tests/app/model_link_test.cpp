// Links to a model: the language a link is opened in, and the detail menu it opens.
#include "app/model_link.h"

#include <gtest/gtest.h>

#include "app/command_line.h"
#include "app_fixture.h"
#include "catalogue/main_menu.h"
#include "platform/ui/group.h"

namespace vitrine::app {
namespace {

std::shared_ptr<const LanguageInfo> Language(std::string code, std::string english) {
  auto l = std::make_shared<LanguageInfo>();
  l->languageCode = std::move(code);
  l->englishName = std::move(english);
  return l;
}

// Order of preference decides, not order of records: {"de-AT", "en"} gives German, since "de-AT"
// is cut to "de" and matches before "en" is tried, though English is the first record. "fr-FR" has
// no record and is passed over, "TR" matches "tr" whatever its case, and "_" ends the primary tag
// as "-" does. An empty tag, or "-x" with nothing before the dash, matches nothing.
TEST(MatchLanguage, TheFirstPreferredLanguageWithARecordByItsPrimaryTag) {
  const std::vector<std::shared_ptr<const LanguageInfo>> records = {Language("en", "English"), Language("de", "German"),
                                                                    Language("tr", "Turkish")};
  struct Case {
    std::vector<std::string> preferred;
    std::optional<std::string> match;
  };
  for (const Case& c : {Case{{"de-AT", "en"}, "German"}, Case{{"fr-FR", "TR"}, "Turkish"},
                        Case{{"de_DE.UTF-8"}, "German"}, Case{{"fr", "", "-x"}, std::nullopt}, Case{{}, std::nullopt}}) {
    EXPECT_EQ(MatchLanguage(c.preferred, records), c.match) << ::testing::PrintToString(c.preferred);
  }
}

class ModelLinkTest : public test::AppTest {
 protected:
  // The old runner is destroyed before the new one is built, so two never exist together. The
  // preferences file outlives both, which lets a second link in one test see the language stored
  // by the first.
  HeadlessRunner& RunLink(ModelLink link) {
    runner.reset();
    RunnerOptions options{resources, PrefsInFile(prefsFile)};
    options.link = std::move(link);
    runner = std::make_unique<HeadlessRunner>(std::move(options), fonts);
    EXPECT_TRUE(runner->Start());
    runner->Step();
    return *runner;
  }
  // Null unless the menu is visible: its alpha is tested because the menu object can exist while
  // hidden. The pointer is borrowed and must not be kept across another RunLink.
  const Model* Opened() {
    MainMenu* menu = MainMenu::Instance.Get();
    bool open = menu && ui::EffectiveGroup(At("Canvas/DetailMenu")).alpha > 0;
    return open ? menu->GetModel().get() : nullptr;
  }
};

TEST_F(ModelLinkTest, OpensTheDetailMenuInTheStoredLanguageAndBackLeadsToTheStartScreen) {
  StoreLanguage("German");
  RunLink({"Globe", {"en"}});
  ASSERT_NE(Opened(), nullptr);
  EXPECT_EQ(Opened()->name, "Globe");
  // The stored German wins over the link's "en": the title is translated, while the name is not.
  EXPECT_EQ(Opened()->title, "Erdglobus");
  Click("Canvas/DetailMenu/Back");
  runner->Step();
  EXPECT_EQ(Opened(), nullptr);
  EXPECT_EQ(StoredLanguage(), "German");
}

TEST_F(ModelLinkTest, WithoutAStoredLanguageTakesThePreferredOneOrAsksFirst) {
  RunLink({"Globe", {"de-AT"}});
  ASSERT_NE(Opened(), nullptr);
  EXPECT_EQ(StoredLanguage(), "German");

  // Forgets the German stored by the first link, which would otherwise be used without asking.
  std::filesystem::remove(prefsFile);
  RunLink({"Globe", {"fr"}});
  EXPECT_EQ(Opened(), nullptr) << "the language page asks first";
  Click("Canvas/LanguagePage/Buttons/Turkish");
  runner->Step();
  ASSERT_NE(Opened(), nullptr) << "opened after the pick's reload";
  EXPECT_EQ(Opened()->name, "Globe");
}

TEST_F(ModelLinkTest, AnUnknownNameLeavesTheStartScreenAndSaysSo) {
  StoreLanguage("English");
  RunLink({"NoSuchModel", {}});
  EXPECT_EQ(Opened(), nullptr);
  EXPECT_TRUE(logs.Contains(log::Level::Warning, "no model named \"NoSuchModel\" in the catalogue of \"English\""));
}

TEST(CommandLine, ModelNamesTheLinkedModel) {
  Result<CommandLine> c = ParseCommandLine({"--headless", "--model", "Globe"});
  ASSERT_TRUE(c) << c.Error();
  EXPECT_EQ(c->model, "Globe");
  EXPECT_FALSE(ParseCommandLine({"--model"}));
}

}  // namespace
}  // namespace vitrine::app
