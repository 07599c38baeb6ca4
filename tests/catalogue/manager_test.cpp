#include <gtest/gtest.h>

#include "catalogue/manager.h"
#include "localization/stage.h"

namespace vitrine::testing {
namespace {

using Level = log::Level;

class ManagerTest : public Stage {
 protected:
  ManagerTest() {
    Write("ModelData/English/B_Loom.model.json", ModelJson("Loom", "loom_short", "loom"));
    Write("ModelData/English/A_Engine.model.json", ModelJson("Engine", "engine_short", "engine"));
    Write("ModelData/English/Rooms/C_Mill.model.json", ModelJson("Mill", "mill_short", "mill"));
    Write("ModelData/German/Lok.model.json", ModelJson("Lok", "lok_short", "lok", "Languages/German.language.json"));
    Write("ModelData/EnglishOld/Z.model.json", ModelJson("Old", "old_short", "old"));
  }
  std::vector<std::string> Titles() {
    std::vector<std::string> out;
    auto context = ModelContext::Instance;
    if (!context || !context->Models) return {"<no catalogue>"};
    for (const auto& m : *context->Models) out.push_back(m->title);
    return out;
  }
};

TEST_F(ManagerTest, BuildsTheStoredLanguagesFolderAtCreation) {
  Store("English");
  LoadStart();
  // The loader's order (by path, subfolders included); nothing sorted or filtered after it.
  EXPECT_EQ(Titles(), (std::vector<std::string>{"Engine", "Loom", "Mill"}));
  EXPECT_EQ(ModelContext::Instance->CurrentModel, nullptr);
}

TEST_F(ManagerTest, WithNothingStoredItLoadsAllOfModelData) {
  LoadStart();
  EXPECT_EQ(Titles(), (std::vector<std::string>{"Engine", "Loom", "Mill", "Old", "Lok"}));
}

TEST_F(ManagerTest, NoRecordsGiveAnEmptyCatalogueSilently) {
  Store("Turkish");
  LoadStart();
  ASSERT_TRUE(ModelContext::Instance->Models);
  EXPECT_TRUE(ModelContext::Instance->Models->empty());
  EXPECT_EQ(logs_.Count(Level::Error) + logs_.Count(Level::Warning), 0u);
}

TEST_F(ManagerTest, AChangeRebuildsFromTheLanguageStillStored) {
  Store("English");
  LoadStart();
  auto before = ModelContext::Instance;
  before->CurrentModel = before->Models->front();
  LM().ChangeLanguage("German");  // raised before the choice is stored
  EXPECT_EQ(Titles(), (std::vector<std::string>{"Engine", "Loom", "Mill"}));
  EXPECT_NE(ModelContext::Instance, before);  // replaced, even for the same language
  EXPECT_EQ(ModelContext::Instance->CurrentModel, nullptr);
  EXPECT_EQ(before->Models->size(), 3u);  // an old holder keeps its records
  Store("German");
  LM().ChangeLanguage("German");
  EXPECT_EQ(Titles(), (std::vector<std::string>{"Lok"}));
}

// Within the frame that read a folder, a rebuild of it takes what was just read (the start
// re-applies its language as the scene finishes loading); from the next frame on, a rebuild
// reads the folder anew and finds what was added since.
TEST_F(ManagerTest, ARebuildInALaterFrameReadsTheFolderAnew) {
  Store("English");
  LoadStart();
  auto first = ModelContext::Instance;
  Write("ModelData/English/D_Press.model.json", ModelJson("Press", "press_short", "press"));
  LM().ChangeLanguage("English");
  EXPECT_NE(ModelContext::Instance, first);
  EXPECT_EQ(Titles(), (std::vector<std::string>{"Engine", "Loom", "Mill"}));
  Idle();
  LM().ChangeLanguage("English");
  EXPECT_EQ(Titles(), (std::vector<std::string>{"Engine", "Loom", "Press", "Mill"}));
  // Another folder in the same frame is read, not taken from the last build.
  Store("German");
  LM().ChangeLanguage("German");
  EXPECT_EQ(Titles(), (std::vector<std::string>{"Lok"}));
}

TEST_F(ManagerTest, TheContextIsReplacedAtOnceBeforeLoading) {
  Store("English");
  LoadStart();
  std::shared_ptr<ModelContext> seen;
  // A handler that runs after the loader's sees the new context filled.
  LM().OnChangeLanguage.Subscribe([&] { seen = ModelContext::Instance; });
  auto before = ModelContext::Instance;
  LM().ChangeLanguage("English");
  EXPECT_NE(seen, before);
  EXPECT_EQ(seen, ModelContext::Instance);
}

TEST_F(ManagerTest, WithoutALiveLocalizationManagerItDoesNotSubscribe) {
  Store("English");
  engine_->LoadScene([](Scene& s) {
    s.CreateObject("Catalogue").AddComponent<Manager>();  // created before the manager exists
    s.CreateObject("Localization").AddComponent<LocalizationManager>();
  });
  auto built = ModelContext::Instance;
  ASSERT_TRUE(built);
  EXPECT_EQ(LM().OnChangeLanguage.Count(), 0u);
  Store("German");
  LM().ChangeLanguage("German");
  EXPECT_EQ(ModelContext::Instance, built);
}

TEST_F(ManagerTest, TheContextOutlivesAReloadWhichBuildsANewOne) {
  Store("English");
  LoadStart();
  auto before = ModelContext::Instance;
  engine_->LoadScene([](Scene& s) { s.CreateObject("Other"); });
  EXPECT_EQ(ModelContext::Instance, before);
  Store("German");
  engine_->LoadScene(0);
  EXPECT_NE(ModelContext::Instance, before);
  EXPECT_EQ(Titles(), (std::vector<std::string>{"Lok"}));
}

TEST_F(ManagerTest, ADestroyedLoaderIsNotCalledAgain) {
  Store("English");
  LoadStart();
  ActiveScene().Destroy(Obj("Catalogue"));
  Idle();
  auto before = ModelContext::Instance;
  LM().ChangeLanguage("German");
  EXPECT_EQ(ModelContext::Instance, before);
}

TEST_F(ManagerTest, WithoutServicesTheCatalogueIsEmptyAndLogged) {
  engine_->SetService<Assets>(nullptr);
  engine_->LoadScene([](Scene& s) { s.CreateObject("Catalogue").AddComponent<Manager>(); });
  ASSERT_TRUE(ModelContext::Instance && ModelContext::Instance->Models);
  EXPECT_TRUE(ModelContext::Instance->Models->empty());
  EXPECT_TRUE(logs_.Contains(Level::Error, "no Assets service"));
}

}  // namespace
}  // namespace vitrine::testing
