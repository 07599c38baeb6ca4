// The start scene's cloud parts on the bundled bucket: the start-up check passes, libmpv is
// loaded only when a video tab first plays, and every model of every language has its two
// clips in the bucket.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "app/runner.h"
#include "catalogue/records.h"
#include "platform/cloud/address.h"
#include "platform/cloud/storage.h"
#include "platform/log/log.h"
#include "platform/media/video_player.h"
#include "platform/scene/scene_object.h"
#include "support/testing.h"
#include "video/cloud_service_manager.h"

namespace vitrine::app {
namespace {
namespace fs = std::filesystem;
const fs::path kSource = VITRINE_SOURCE_DIR;

bool StepUntil(HeadlessRunner& runner, const std::function<bool()>& done) {
  auto until = std::chrono::steady_clock::now() + std::chrono::seconds(15);
  while (!done()) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    runner.Step();
  }
  return true;
}

TEST(VideoStart, TheCheckPassesAndLibmpvWaitsForTheFirstVideoTab) {
  vitrine::testing::TempDir dir;
  cloud::StorageClient::DefaultInstance().SetBucketRoot("file://" + cloud::EncodePath((kSource / "bucket").string()));
  media::VideoPlayer::SetDefaultAudioOutput("null");
  {
    log::Capture quiet;
    Prefs(dir / "prefs.json").SetString("CurrentLanguage", "English");
  }
  HeadlessRunner runner({kSource / "resources", dir / "prefs.json"});
  ASSERT_TRUE(runner.Start());
  runner.Step();
  auto* cloud = runner.Find("Cloud")->GetComponent<CloudServiceManager>();
  ASSERT_TRUE(StepUntil(runner, [&] { return cloud->isCloudServiceInitialized; }));
  EXPECT_EQ(cloud->DependencyStatus(), 0);

  ASSERT_EQ(runner.Click("Canvas/StartScreen/List/Entries/1"), "");
  ASSERT_EQ(runner.Click("Canvas/DetailMenu/Tabs/Description"), "");
  EXPECT_FALSE(media::MpvLoaded());  // the start screen, a model and its description: no video yet
  ASSERT_EQ(runner.Click("Canvas/DetailMenu/Tabs/DescriptionVideo"), "");
  SceneObject* loading = runner.Find("Canvas/DetailMenu/Pages/Root/Video/Loading");
  ASSERT_TRUE(StepUntil(runner, [&] { return !loading->ActiveSelf(); }));
  EXPECT_TRUE(media::MpvLoaded());
  EXPECT_FALSE(runner.Find("Canvas/DetailMenu/Pages/Root/Video/Error")->ActiveSelf());
}

TEST(VideoStart, TheBundledBucketHoldsBothClipsOfEveryModelInEveryLanguage) {
  Assets assets(kSource / "resources");
  RegisterCatalogueRecords(assets);
  int clips = 0;
  for (const auto& language : assets.LoadAll<LanguageInfo>("Languages/"))
    for (const auto& model : assets.LoadAll<Model>("ModelData/" + language->englishName)) {
      for (const fs::path& p : {kSource / "bucket" / (language->englishName + "-Short") / (model->shortVideoURL + ".mp4"),
                                kSource / "bucket" / language->englishName / (model->descriptionVideoURL + ".mp4")}) {
        EXPECT_TRUE(fs::is_regular_file(p)) << p << " (tools/bucketgen/make_bucket.py makes it)";
        EXPECT_LT(fs::file_size(p), 100u * 1024) << p;
        ++clips;
      }
    }
  EXPECT_GT(clips, 0);
}

}  // namespace
}  // namespace vitrine::app
