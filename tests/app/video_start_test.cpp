// The start scene's cloud parts on the bundled bucket: the start-up check passes, libmpv is
// loaded only when a video tab first plays, and every model of every language has its two
// clips in the bucket; and the real executable's short runs with a network bucket exit
// cleanly, with a bad setting said at start.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include "app/runner.h"
#include "catalogue/records.h"
#include "platform/cloud/address.h"
#include "platform/cloud/storage.h"
#include "platform/log/log.h"
#include "platform/prefs/desktop_file.h"
#include "platform/media/video_player.h"
#include "platform/scene/scene_object.h"
#include "support/http_server.h"
#include "support/own_process.h"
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

// libmpv stays loaded once any test of this process has played: when it is loaded is seen in a
// process of its own.
TEST(VideoStart, TheCheckPassesAndLibmpvWaitsForTheFirstVideoTab) {
  vitrine::testing::ExpectInOwnProcess([]() -> std::string {
    vitrine::testing::TempDir dir;
    cloud::StorageClient::DefaultInstance().SetBucketRoot("file://" + cloud::EncodePath((kSource / "bucket").string()));
    media::VideoPlayer::SetDefaultAudioOutput("null");
    {
      log::Capture quiet;
      Prefs(PrefsInFile(dir / "prefs.json")).SetString("CurrentLanguage", "English");
    }
    HeadlessRunner runner({kSource / "resources", PrefsInFile(dir / "prefs.json")});
    if (!runner.Start()) return "the runner did not start";
    runner.Step();
    auto* cloud = runner.Find("Cloud")->GetComponent<CloudServiceManager>();
    if (!StepUntil(runner, [&] { return cloud->isCloudServiceInitialized; })) return "the cloud check never ended";
    if (cloud->DependencyStatus() != 0) return "the cloud check failed: " + std::to_string(cloud->DependencyStatus());

    for (const char* path : {"Canvas/StartScreen/List/Entries/1", "Canvas/DetailMenu/Tabs/Description"})
      if (std::string why = runner.Click(path); !why.empty()) return why;
    // The start screen, a model and its description: no video yet.
    if (media::MpvLoaded()) return "libmpv was loaded before the video tab";
    if (std::string why = runner.Click("Canvas/DetailMenu/Tabs/DescriptionVideo"); !why.empty()) return why;
    SceneObject* loading = runner.Find("Canvas/DetailMenu/Pages/Root/Video/Loading");
    if (!StepUntil(runner, [&] { return !loading->ActiveSelf(); })) return "the video never stopped loading";
    if (!media::MpvLoaded()) return "the video tab played without libmpv loaded";
    if (runner.Find("Canvas/DetailMenu/Pages/Root/Video/Error")->ActiveSelf()) return "the video tab shows its error";
    return "";
  });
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

// Runs the executable headless with `arguments` (shell words) and `environment` before it;
// the exit status, or -1 when it did not exit normally (a signal). Its stderr goes to `err`.
int RunApp(const std::string& environment, const std::string& arguments, const fs::path& err) {
  const std::string command = environment + " " + VITRINE_APP_BINARY + " --headless " + arguments + " >/dev/null 2>" +
                              err.string();
  int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string ReadAll(const fs::path& p) {
  std::ifstream in(p);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The start-up check and the storage client's workers end before main returns: no worker is
// left inside the HTTP library while exit() tears it down.
TEST(VideoStartRuns, ShortRunsWithANetworkBucketExitCleanlyEveryTime) {
  vitrine::testing::TempDir dir;
  const std::string refused = "127.0.0.1:" + std::to_string(vitrine::testing::RefusedPort());
  const std::string keys = "AWS_ACCESS_KEY_ID=AKID AWS_SECRET_ACCESS_KEY=secret ";
  struct Case {
    std::string environment;
    std::string bucket;
  } cases[] = {
      {"", "http://" + refused + "/"},
      {"", "https://" + refused + "/videos"},
      {keys + "AWS_ENDPOINT_URL=http://" + refused, "s3://videos"},
      {keys, "s3://videos"},  // the provider's own https addresses: never reached here
  };
  for (const Case& c : cases)
    for (int run = 0; run < 10; ++run) {
      const fs::path err = dir / "err.txt";
      int status = RunApp(c.environment, "--frames 1 --prefs " + (dir / "prefs.json").string() + " --bucket " + c.bucket,
                          err);
      ASSERT_EQ(status, 0) << c.bucket << " run " << run << ": " << ReadAll(err);
    }
}

TEST(VideoStartRuns, ARunEndingWhileALookUpWaitsForAnAnswerExitsCleanly) {
  vitrine::testing::TempDir dir;
  vitrine::testing::LoopbackHttpServer server;
  server.Hang(true);  // takes the HEAD and never answers (8 s before it would time out)
  dir.Write("video.vtscript",
            "click Canvas/LanguagePage/Buttons/English\n"
            "click Canvas/StartScreen/List/Entries/0\n"
            "click Canvas/DetailMenu/Tabs/ShortVideo\n"
            "frames 20\n");
  const fs::path err = dir / "err.txt";
  int status = RunApp("", "--prefs " + (dir / "prefs.json").string() + " --bucket " + server.Url() + " --script " +
                              (dir / "video.vtscript").string(),
                      err);
  EXPECT_EQ(status, 0) << ReadAll(err);
  EXPECT_NE(ReadAll(err).find("storage: looking up"), std::string::npos) << ReadAll(err);
}

TEST(VideoStartRuns, ABucketThatCannotServeIsSaidAtStartInOneLine) {
  vitrine::testing::TempDir dir;
  struct Case {
    std::string environment;
    std::string bucket;
    std::string line;
  } cases[] = {
      {"", (dir / "nonexistent/dir").string(), "the folder does not exist"},
      {"", "ftp://x/y", "\"ftp://x/y\" cannot serve videos: it names a scheme that is not supported"},
      {"env -u AWS_ACCESS_KEY_ID -u AWS_SECRET_ACCESS_KEY", "s3://videos", "\"s3://videos\" cannot serve videos: no credentials"},
      {"AWS_ACCESS_KEY_ID=AKID AWS_SECRET_ACCESS_KEY=hunter2 AWS_SESSION_TOKEN=\"$(printf 'a\\r\\nX-Injected: 1')\"",
       "s3://videos", "\"s3://videos\" cannot serve videos: AWS_SESSION_TOKEN holds a control character"},
  };
  for (const Case& c : cases) {
    const fs::path err = dir / "err.txt";
    int status = RunApp(c.environment, "--frames 1 --prefs " + (dir / "prefs.json").string() + " --bucket '" + c.bucket + "'", err);
    EXPECT_EQ(status, 0) << c.bucket;
    const std::string text = ReadAll(err);
    std::size_t lines = 0;
    for (std::size_t at = text.find("cannot serve videos"); at != std::string::npos; at = text.find("cannot serve videos", at + 1))
      ++lines;
    EXPECT_EQ(lines, 1u) << c.bucket << ": " << text;
    EXPECT_NE(text.find(c.line), std::string::npos) << c.bucket << ": " << text;
    EXPECT_EQ(text.find("hunter2"), std::string::npos) << text;
  }
}

}  // namespace
}  // namespace vitrine::app
