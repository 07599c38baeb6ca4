/*
 * Writes small JSON records into a staged data folder, loads them through the asset service and
 * checks both the resulting models and the problems reported. Absent or null optional texts become
 * empty strings with a remark kept in the problem list, while a record that cannot be used is
 * skipped and logged as an error. Files have to be written before the LoadAll that should see
 * them. Problems add up over the loads of one test, so the counts depend on every load made so
 * far.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "localization/stage.h"

namespace vitrine::testing {
namespace {

using Level = log::Level;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

// Picks out the remarks, which do not reach the log, as "file: what" lines in the order they were
// reported. Errors are left out, because the tests look for those in the log.
std::vector<std::string> Warnings(const Assets& assets) {
  std::vector<std::string> out;
  for (const AssetProblem& p : assets.Problems())
    if (p.level == Level::Warning) out.push_back(p.file + ": " + p.what);
  return out;
}

// Takes the writable data folder, the asset service, the log capture and the three language
// records from Stage.
class RecordsTest : public Stage {};

TEST_F(RecordsTest, AModelRecordReadsEveryField) {
  // Neither file holds a real model or image. The record loads all the same, which shows that
  // referenced assets are not decoded along with it; they still have to exist, as a missing icon
  // makes a record fail.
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
  // Compares pointers, so a second LanguageInfo with equal contents would fail here.
  EXPECT_EQ(m.languageInfo, languages[0]);
  EXPECT_EQ(languages[0]->languageCode, "en");
  EXPECT_EQ(languages[0]->nativeName, "English");
  EXPECT_EQ(languages[0]->name, "English");  // from the file name
}

// The name falls back to the file name without its ".model.json" ending, so "Plain.model.json"
// gives "Plain". The last check tells this apart from the default of a Model that was not read
// from a file, "NewModel".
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

// The video page asks storage for "<name>.mp4", so an absent video name is worth a warning
// to the author, not the loss of the whole model.
TEST_F(RecordsTest, AbsentTextsReadAsEmptyWithARemarkAndWrongTypesStillFail) {
  // The first record lacks three texts and gives three remarks, the second has one null and gives
  // one, and the third has a list where a text belongs, which costs the whole record. That makes
  // four warnings and one error.
  Write("ModelData/English/A_bare.model.json", R"({"title": "Bare"})");
  Write("ModelData/English/B_nulls.model.json",
        R"({"title": "Nulls", "description": null, "shortVideoURL": "s", "descriptionVideoURL": "d"})");
  Write("ModelData/English/C_typed.model.json", R"({"title": "Typed", "shortVideoURL": ["a"]})");
  auto models = assets_->LoadAll<Model>("ModelData/English");
  ASSERT_EQ(models.size(), 2u);
  EXPECT_EQ(models[0]->title, "Bare");
  EXPECT_EQ(models[0]->description, "");
  EXPECT_EQ(models[0]->shortVideoURL, "");
  EXPECT_EQ(models[0]->descriptionVideoURL, "");
  EXPECT_EQ(models[1]->description, "");
  EXPECT_EQ(models[1]->shortVideoURL, "s");
  EXPECT_THAT(Warnings(*assets_),
              ElementsAre("ModelData/English/A_bare.model.json: key \"description\" is absent; it reads as empty",
                          "ModelData/English/A_bare.model.json: key \"shortVideoURL\" is absent; it reads as empty",
                          "ModelData/English/A_bare.model.json: key \"descriptionVideoURL\" is absent; it reads as empty",
                          "ModelData/English/B_nulls.model.json: key \"description\" is null; it reads as empty"));
  // Remarks are for tools; the log has only the record that failed.
  EXPECT_EQ(logs_.Count(Level::Warning), 0u);
  ASSERT_EQ(logs_.Count(Level::Error), 1u);
  EXPECT_TRUE(logs_.Contains(Level::Error, "C_typed.model.json skipped: key \"shortVideoURL\": not a string (it is a list)"));
  // Loading the parent folder meets the same three files again and still yields two models. The
  // problem count stays at the four warnings and one error of the first load.
  EXPECT_EQ(assets_->LoadAll<Model>("ModelData/").size(), 2u);
  EXPECT_EQ(assets_->Problems().size(), 5u) << "read again, nothing is remarked twice";
}

// Record files that were once read wrongly (tests/platform/assets/records/README.md).
TEST_F(RecordsTest, RecordFilesThatOnceBrokeTheLoaderAreReadAsTheyShouldBe) {
  // The fixtures are read from the source tree and copied into the staged folder, so the loader
  // meets their exact bytes, including those that a string literal here would make hard to see.
  const std::filesystem::path fixtures = std::filesystem::path(VITRINE_SOURCE_DIR) / "tests/platform/assets/records";
  struct Expected {
    const char* file;
    Level level;
    const char* what;  // the whole problem
  };
  const Expected expected[] = {
      {"absent_texts.model.json", Level::Warning, "key \"description\" is absent; it reads as empty"},
      {"absent_texts.model.json", Level::Warning, "key \"shortVideoURL\" is absent; it reads as empty"},
      {"control_character.model.json", Level::Error,
       "is not valid JSON at line 2, column 17: a control character (\\x01) inside a text; it must be written as an escape"},
      {"huge_number.model.json", Level::Error, "is not valid JSON at line 3, column 11: the number \"1e999\" is out of range"},
      {"not_utf8.model.json", Level::Error,
       "is not valid JSON at line 2, column 19: a byte that is not UTF-8 (\\xFF) inside a text"},
      {"nul_in_path.model.json", Level::Error,
       "key \"icon\": sprite \"Icons/globe\\x00.png\" refused: it contains a NUL character"},
      {"trailing_comma.language.json", Level::Error, "is not valid JSON at line 4, column 1: a comma before '}'"},
  };
  for (const char* name : {"absent_texts.model.json", "control_character.model.json", "huge_number.model.json",
                           "not_utf8.model.json", "nul_in_path.model.json", "trailing_comma.language.json"})
    Write(std::string("Fixtures/") + name, ReadFile(fixtures / name));
  // Both record types load from the one folder, and each load takes the files with its own ending,
  // so the broken language file is reported by the second call. Of the five model files just
  // absent_texts survives, since its faults are mere remarks.
  auto models = assets_->LoadAll<Model>("Fixtures");
  auto languages = assets_->LoadAll<LanguageInfo>("Fixtures");
  ASSERT_EQ(models.size(), 1u);
  EXPECT_EQ(models[0]->name, "Lamp");
  EXPECT_EQ(models[0]->descriptionVideoURL, "lamp");
  EXPECT_TRUE(languages.empty());
  std::vector<AssetProblem> want;
  // The doubled backslashes in the table stand for a visible "\x00" in the message. A real NUL
  // would end the C string early and cut the expected text short.
  for (const Expected& e : expected) want.push_back({e.level, std::string("Fixtures/") + e.file, e.what});
  std::vector<AssetProblem> got = assets_->Problems();
  // Orders the problems by file, as the table is, so the test does not depend on the order in
  // which files were read. The sort must be stable: absent_texts has two entries, and description
  // has to stay ahead of shortVideoURL.
  std::stable_sort(got.begin(), got.end(), [](const auto& a, const auto& b) { return a.file < b.file; });
  EXPECT_EQ(got, want);
}

// Each bad record fails in its own way: no title, an icon that does not exist, a prefab path that
// climbs out of the data folder, and JSON that breaks off. One failure must not stop the rest, so
// the good record is still returned.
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
  // The new file would be a fourth language, but it lacks englishName and is skipped, which leaves
  // the three from Stage.
  EXPECT_EQ(assets_->LoadAll<LanguageInfo>("Languages").size(), 3u);
  EXPECT_TRUE(logs_.Contains(Level::Error, "englishName"));
}

}  // namespace
}  // namespace vitrine::testing
