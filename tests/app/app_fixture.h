#pragma once
// Shared set-up of the whole-app tests: the sample catalogue (or a temporary copy of it to
// damage), a fresh preferences file, and a headless runner on them.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/runner.h"
#include "catalogue/records.h"
#include "platform/log/log.h"
#include "platform/prefs/desktop_file.h"
#include "platform/scene/scene.h"
#include "support/testing.h"

namespace vitrine::app::test {

inline std::filesystem::path SampleResources() {
  return std::filesystem::path(VITRINE_SOURCE_DIR) / "resources";
}

// A copy of the sample catalogue below `dir`, to be damaged by a test.
inline std::filesystem::path CopyOfSampleResources(const testing::TempDir& dir) {
  std::filesystem::path copy = dir / "resources";
  std::filesystem::copy(SampleResources(), copy, std::filesystem::copy_options::recursive);
  return copy;
}

// The titles of a language's catalogue as the loader returns them.
inline std::vector<std::string> CatalogueTitles(const std::filesystem::path& resources,
                                                const std::string& englishName) {
  Assets assets(resources);
  RegisterCatalogueRecords(assets);
  std::vector<std::string> titles;
  for (const auto& m : assets.LoadAll<Model>("ModelData/" + englishName)) titles.push_back(m->title);
  return titles;
}

class AppTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::filesystem::is_directory(SampleResources() / "ModelData"))
      GTEST_SKIP() << "the sample catalogue is not in " << SampleResources();
    resources = SampleResources();
  }

  // A runner on `resources` and the test's preferences file, started and run one frame.
  HeadlessRunner& Run() {
    runner.reset();  // the previous run's scene goes first
    runner = std::make_unique<HeadlessRunner>(RunnerOptions{resources, PrefsInFile(prefsFile)}, fonts);
    EXPECT_TRUE(runner->Start());
    runner->Step();
    return *runner;
  }

  void StoreLanguage(const std::string& name) {
    Prefs(PrefsInFile(prefsFile)).SetString("CurrentLanguage", name);
  }
  std::string StoredLanguage() const { return Prefs(PrefsInFile(prefsFile)).GetString("CurrentLanguage"); }

  SceneObject& At(const std::string& path) {
    SceneObject* o = runner->Find(path);
    if (!o) ADD_FAILURE() << "no object at " << path;
    static SceneObject missing("missing");
    return o ? *o : missing;
  }
  void Click(const std::string& path) {
    std::string error = runner->Click(path);
    EXPECT_EQ(error, "") << "click " << path;
  }

  testing::TempDir dir;
  std::filesystem::path resources;
  std::filesystem::path prefsFile = dir / "prefs.json";
  // The fonts the next Run measures with; none: the estimate.
  std::shared_ptr<font::FontSet> fonts;
  log::Capture logs;  // keeps the test output quiet; read by the tests
  std::unique_ptr<HeadlessRunner> runner;
};

}  // namespace vitrine::app::test
