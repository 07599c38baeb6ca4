#include "app/check.h"

#include <fstream>
#include <sstream>

#include "app_fixture.h"

namespace vitrine::app::test {
namespace {

std::vector<std::string> Lines(const CheckReport& r, Finding::Severity s) {
  std::vector<std::string> out;
  for (const Finding& f : r.findings)
    if (f.severity == s) out.push_back(f.text);
  return out;
}

bool AnyContains(const std::vector<std::string>& lines, const std::string& a, const std::string& b = "") {
  for (const auto& l : lines)
    if (l.find(a) != std::string::npos && l.find(b) != std::string::npos) return true;
  return false;
}

std::string Dump(const CheckReport& r) {
  std::string s;
  for (const Finding& f : r.findings) s += FormatFinding(f) + "\n";
  return s;
}

void Overwrite(const std::filesystem::path& p, const std::string& text) {
  std::ofstream(p, std::ios::binary | std::ios::trunc) << text;
}

using CheckTest = AppTest;

TEST_F(CheckTest, TheSampleCataloguePassesWithGermansMissingModelAsAWarning) {
  std::ostringstream out;
  EXPECT_EQ(RunCheck(resources, out), 0) << out.str();
  CheckReport r = CheckResources(resources);
  EXPECT_EQ(r.Errors(), 0) << Dump(r);
  EXPECT_TRUE(AnyContains(Lines(r, Finding::Severity::Warning), "ModelData/German", "\"telescope\""))
      << Dump(r);
  // The last line sums up.
  std::string text = out.str();
  EXPECT_NE(text.find("check: 0 errors, " + std::to_string(r.Warnings()) +
                      (r.Warnings() == 1 ? " warning\n" : " warnings\n")),
            std::string::npos)
      << text;
}

TEST_F(CheckTest, ABrokenCopyFailsNamingEveryBrokenFile) {
  resources = CopyOfSampleResources(dir);
  Overwrite(resources / "Turkish_Locales.xml", "<Language>\n<LocaleResource Name=\"A\">\n</Language>\n");
  Overwrite(resources / "ModelData/English/02_globe.model.json", "{\"title\": ");
  Overwrite(resources / "Objects/windmill.glb", "glTF but not really");
  Overwrite(resources / "Icons/rocket.png", "not a picture");
  std::string clock = testing::ReadFile(resources / "ModelData/German/08_clock_tower.model.json");
  auto at = clock.find("Icons/clock_tower.png");
  ASSERT_NE(at, std::string::npos);
  Overwrite(resources / "ModelData/German/08_clock_tower.model.json",
            clock.replace(at, std::string("Icons/clock_tower.png").size(), "../../outside.png"));

  std::ostringstream out;
  EXPECT_EQ(RunCheck(resources, out), 1);
  CheckReport r = CheckResources(resources);
  auto errors = Lines(r, Finding::Severity::Error);
  EXPECT_TRUE(AnyContains(errors, "Turkish_Locales.xml", "line 3")) << Dump(r);
  EXPECT_TRUE(AnyContains(errors, "ModelData/English/02_globe.model.json")) << Dump(r);
  EXPECT_TRUE(AnyContains(errors, "Objects/windmill.glb")) << Dump(r);
  EXPECT_TRUE(AnyContains(errors, "Icons/rocket.png")) << Dump(r);
  EXPECT_TRUE(AnyContains(errors, "ModelData/German/08_clock_tower.model.json", "outside.png")) << Dump(r);
  // Each shared file is reported once, however many records name it.
  int windmill = 0;
  for (const auto& e : errors) windmill += e.find("windmill.glb") != std::string::npos;
  EXPECT_EQ(windmill, 1) << Dump(r);
  EXPECT_NE(out.str().find("check: " + std::to_string(r.Errors()) + " errors"), std::string::npos);
}

// 3D objects that once crashed the checker or took gigabytes: each is one error naming it.
TEST_F(CheckTest, HostileObjectsAreErrorsNotCrashes) {
  resources = CopyOfSampleResources(dir);
  auto glb = [](std::string json) {  // one JSON chunk, padded with spaces
    while (json.size() % 4) json += ' ';
    auto le32 = [](std::uint32_t v) { return std::string(reinterpret_cast<const char*>(&v), 4); };
    return "glTF" + le32(2) + le32(std::uint32_t(20 + json.size())) + le32(std::uint32_t(json.size())) + "JSON" +
           json;
  };
  std::string deep = "{\"asset\":{\"version\":\"2.0\"},\"extras\":" + std::string(30000, '[') +
                     std::string(30000, ']') + "}";
  Overwrite(resources / "Objects/windmill.glb", glb(deep));
  std::string zeros = "{\"asset\":{\"version\":\"2.0\"},\"buffers\":[";
  for (int i = 0; i < 40; ++i) zeros += std::string(i ? "," : "") + "{\"byteLength\":60000000}";
  Overwrite(resources / "Objects/globe.glb", glb(zeros + "]}"));
  CheckReport r = CheckResources(resources);
  auto errors = Lines(r, Finding::Severity::Error);
  EXPECT_TRUE(AnyContains(errors, "Objects/windmill.glb", "levels deep")) << Dump(r);
  EXPECT_TRUE(AnyContains(errors, "Objects/globe.glb", "one 3D object may use")) << Dump(r);
  EXPECT_EQ(r.Errors(), 2) << Dump(r);
}

TEST_F(CheckTest, MissingKeysAndAMissingTableAreNamedByFile) {
  resources = CopyOfSampleResources(dir);
  std::string german = testing::ReadFile(resources / "German_Locales.xml");
  auto at = german.find("Name=\"Back\"");
  ASSERT_NE(at, std::string::npos);
  german.replace(at, 11, "Name=\"Zurueck\"");
  Overwrite(resources / "German_Locales.xml", german);
  std::filesystem::remove(resources / "Turkish_Locales.xml");

  CheckReport r = CheckResources(resources);
  auto warnings = Lines(r, Finding::Severity::Warning);
  EXPECT_TRUE(AnyContains(warnings, "German_Locales.xml: key \"Back\" is missing", "English_Locales.xml"))
      << Dump(r);
  EXPECT_TRUE(AnyContains(warnings, "English_Locales.xml: key \"Zurueck\" is missing")) << Dump(r);
  EXPECT_TRUE(AnyContains(Lines(r, Finding::Severity::Error), "Turkish_Locales.xml: missing")) << Dump(r);
}

TEST_F(CheckTest, AKeyTheStartSceneUsesThatEveryTableLacksIsAWarningForEachTable) {
  resources = CopyOfSampleResources(dir);
  for (const char* language : {"English", "German", "Turkish"}) {
    const auto file = resources / (std::string(language) + "_Locales.xml");
    std::string xml = testing::ReadFile(file);
    auto at = xml.find("Name=\"NoResults\"");
    ASSERT_NE(at, std::string::npos) << language;
    xml.replace(at, 16, "Name=\"NothingFound\"");
    Overwrite(file, xml);
  }
  CheckReport r = CheckResources(resources);
  auto warnings = Lines(r, Finding::Severity::Warning);
  for (const char* table : {"English_Locales.xml", "German_Locales.xml", "Turkish_Locales.xml"})
    EXPECT_TRUE(AnyContains(warnings, std::string(table) + ": key \"NoResults\" is missing", "start scene"))
        << table << "\n" << Dump(r);
  EXPECT_EQ(r.Errors(), 0) << Dump(r);
  // The sample itself has every key: no such warning.
  CheckReport sample = CheckResources(SampleResources());
  EXPECT_FALSE(AnyContains(Lines(sample, Finding::Severity::Warning), "start scene")) << Dump(sample);
}

TEST_F(CheckTest, AFolderThatIsNotThereIsAnError) {
  std::ostringstream out;
  EXPECT_EQ(RunCheck(dir / "nothing-here", out), 1);
  EXPECT_NE(out.str().find("nothing-here: not a folder"), std::string::npos) << out.str();
}

}  // namespace
}  // namespace vitrine::app::test
