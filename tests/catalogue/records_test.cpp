#include <gtest/gtest.h>

#include "localization/stage.h"

namespace vitrine::testing {
namespace {

using Level = log::Level;

class RecordsTest : public Stage {};

TEST_F(RecordsTest, AModelRecordReadsEveryField) {
  Write("Objects/engine.glb", "not read until used");
  Write("Icons/engine.png", "not read until used");
  Write("ModelData/English/SteamEngine.model.json",
        R"({"name": "SteamEngine", "languageInfo": "Languages/English.language.json",
            "title": "Old Steam Engine", "prefab": "Objects/engine.glb", "description": "<b>Steam</b>",
            "shortVideoURL": "steam_engine_short", "descriptionVideoURL": "steam_engine",
            "icon": "Icons/engine.png"})");
  auto models = assets_->LoadAll<Model>("ModelData/English");
  ASSERT_EQ(models.size(), 1u);
  const Model& m = *models[0];
  EXPECT_EQ(m.name, "SteamEngine");
  EXPECT_EQ(m.title, "Old Steam Engine");
  EXPECT_EQ(m.description, "<b>Steam</b>");
  EXPECT_EQ(m.shortVideoURL, "steam_engine_short");
  EXPECT_EQ(m.descriptionVideoURL, "steam_engine");
  EXPECT_EQ(m.prefab.Path(), "Objects/engine.glb");
  EXPECT_FALSE(m.prefab.IsLoaded());  // large assets wait for their first use
  EXPECT_EQ(m.icon.Path(), "Icons/engine.png");
  // The language is the shared record, not a copy.
  auto languages = assets_->LoadAll<LanguageInfo>("Languages/");
  ASSERT_EQ(languages.size(), 3u);
  EXPECT_EQ(m.languageInfo, languages[0]);
  EXPECT_EQ(languages[0]->languageCode, "en");
  EXPECT_EQ(languages[0]->nativeName, "English");
  EXPECT_EQ(languages[0]->name, "English");  // from the file name
}

TEST_F(RecordsTest, OptionalPartsDefaultAndTheNameComesFromTheFile) {
  Write("ModelData/Plain.model.json",
        R"({"title": "T", "description": "", "shortVideoURL": "", "descriptionVideoURL": ""})");
  auto models = assets_->LoadAll<Model>("ModelData");
  ASSERT_EQ(models.size(), 1u);
  EXPECT_EQ(models[0]->name, "Plain");
  EXPECT_EQ(models[0]->languageInfo, nullptr);
  EXPECT_FALSE(models[0]->prefab.IsSet());
  EXPECT_FALSE(models[0]->icon.IsSet());
  EXPECT_EQ(Model{}.name, "NewModel");
}

TEST_F(RecordsTest, BadRecordsAreSkippedWithALineNamingFileAndKey) {
  Write("ModelData/A_good.model.json", ModelJson("Good", "g_short", "g"));
  Write("ModelData/B_untitled.model.json", R"({"description": "", "shortVideoURL": "", "descriptionVideoURL": ""})");
  Write("ModelData/C_missing_icon.model.json",
        R"({"title": "T", "description": "", "shortVideoURL": "", "descriptionVideoURL": "", "icon": "Icons/none.png"})");
  Write("ModelData/D_escaping.model.json",
        R"({"title": "T", "description": "", "shortVideoURL": "", "descriptionVideoURL": "", "prefab": "../../etc/passwd"})");
  Write("ModelData/E_broken.model.json", "{\"title\": ");
  Write("Languages/Nameless.language.json", R"({"languageCode": "xx"})");
  auto models = assets_->LoadAll<Model>("ModelData/");
  ASSERT_EQ(models.size(), 1u);
  EXPECT_EQ(models[0]->title, "Good");
  EXPECT_TRUE(logs_.Contains(Level::Error, "B_untitled.model.json"));
  EXPECT_TRUE(logs_.Contains(Level::Error, "title"));
  EXPECT_TRUE(logs_.Contains(Level::Error, "C_missing_icon.model.json"));
  EXPECT_TRUE(logs_.Contains(Level::Error, "D_escaping.model.json"));
  EXPECT_TRUE(logs_.Contains(Level::Error, "E_broken.model.json"));
  EXPECT_EQ(assets_->LoadAll<LanguageInfo>("Languages").size(), 3u);
  EXPECT_TRUE(logs_.Contains(Level::Error, "englishName"));
}

}  // namespace
}  // namespace vitrine::testing
