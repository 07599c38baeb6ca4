// The overlay video manager, on a storage the test answers and the scripted video.
#include <gtest/gtest.h>

#include <stdexcept>

#include "platform/log/log.h"
#include "video/video_manager.h"
#include "video_stage.h"

namespace vitrine::testing {
namespace {

class VideoManagerTest : public VideoStage {
 protected:
  void Build(Scene& s) override {
    VideoStage::Build(s);
    VideoManager::Instance = {};
    SceneObject& overlay = s.CreateObject("Overlay");
    auto& m = overlay.AddComponent<VideoManager>();
    auto& player = overlay.CreateChild("Player").AddComponent<media::VideoPlayer>();
    m._videoPlayer = player.GetHandle<media::VideoPlayer>();
    m._loadingCirclePrefab = MakeTemplate("Spinner");
    m._loadingCirclePrefab->AddComponent<ui::Image>();
    m._internetPanel = overlay.CreateChild("NoInternet").GetHandle();
  }
  VideoManager& M() { return *VideoManager::Instance.Get(); }
  bool Spinning() { return M().LoadingCircle()->ActiveSelf(); }
  bool NoInternet() { return Find("Overlay/NoInternet").ActiveSelf(); }
  bool Shown() { return Find("Overlay").ActiveSelf(); }
};

TEST_F(VideoManagerTest, CreationMakesItsSpinnerAChildAndHidesThePanels) {
  ASSERT_TRUE(VideoManager::Instance);
  ASSERT_NE(M().LoadingCircle(), nullptr);
  EXPECT_EQ(M().LoadingCircle()->Parent(), &Find("Overlay"));
  EXPECT_FALSE(Spinning());
  EXPECT_FALSE(NoInternet());
  EXPECT_TRUE(Shown());  // as placed in the scene
}

TEST_F(VideoManagerTest, ResolvesTheNameAsPassedInTheLanguageFolderAndHidesTheSpinnerBeforeTheStart) {
  M().HideVideoPlayer();
  M().ShowVideoPlayer("intro.mp4");
  EXPECT_TRUE(Shown());
  EXPECT_TRUE(Spinning());
  ASSERT_EQ(storage->requests.size(), 1u);
  EXPECT_EQ(storage->requests[0].object, "English/intro.mp4");  // no -Short, no suffix
  log::Capture capture;
  Resolve(0, "file:///intro");
  EXPECT_FALSE(Spinning());  // at once, not at the start event
  EXPECT_EQ(video->url, "file:///intro");
  video->Start(3);
  engine.Step();
  EXPECT_TRUE(capture.Contains(log::Level::Warning, "Start"));

  // Cached: no look-up, and the name with and without ".mp4" are different keys.
  M().ShowVideoPlayer("intro.mp4");
  EXPECT_FALSE(Spinning());
  EXPECT_EQ(storage->requests.size(), 1u);
  M().ShowVideoPlayer("intro");
  EXPECT_EQ(storage->requests.size(), 2u);
  EXPECT_EQ(storage->requests[1].object, "English/intro");
}

TEST_F(VideoManagerTest, FailuresShowTheNoInternetPanelAndAPlayerErrorKeepsTheCache) {
  M().ShowVideoPlayer("a.mp4");
  Refuse(0, "no such object");
  EXPECT_TRUE(NoInternet());
  EXPECT_FALSE(Spinning());
  EXPECT_TRUE(M().VideoUrlCache().empty());

  M().ShowVideoPlayer("a.mp4");
  EXPECT_FALSE(NoInternet());
  Resolve(1, "file:///a");
  log::Capture capture;
  video->Fail("loading failed: file:///a");
  engine.Step();
  EXPECT_TRUE(NoInternet());
  EXPECT_EQ(capture.Texts(log::Level::Warning), std::vector<std::string>{"VideoFailed"});
  M().ShowVideoPlayer("a.mp4");
  EXPECT_EQ(storage->requests.size(), 2u);  // the cached address again
}

TEST_F(VideoManagerTest, TwoRequestsForOneNameFillTheCacheOnceAndHidingStopsAndLeavesLateAnswersCachedOnly) {
  M().ShowVideoPlayer("a.mp4");
  M().ShowVideoPlayer("a.mp4");
  ASSERT_EQ(storage->requests.size(), 2u);  // two resolutions
  Resolve(0, "file:///one");
  EXPECT_EQ(M().VideoUrlCache().at("English/a.mp4"), "file:///one");
  Resolve(1, "file:///two");
  EXPECT_EQ(M().VideoUrlCache().at("English/a.mp4"), "file:///one");  // unchanged
  EXPECT_EQ(video->url, "file:///two");                      // the newer request plays its own

  M().ShowVideoPlayer("b.mp4");
  M().HideVideoPlayer();
  EXPECT_FALSE(Shown());
  EXPECT_FALSE(NoInternet());
  EXPECT_EQ(video->calls.back(), "stop");
  Resolve(2, "file:///b");
  EXPECT_EQ(video->calls.back(), "stop");  // nothing plays behind the hidden overlay
  EXPECT_EQ(M().VideoUrlCache().at("English/b.mp4"), "file:///b");
}

// The same name below another language folder is another object.
TEST_F(VideoManagerTest, TheCacheIsKeyedByTheWholeObjectPath) {
  M().ShowVideoPlayer("intro.mp4");
  Resolve(0, "file:///english");
  SetLanguage("German");
  M().ShowVideoPlayer("intro.mp4");
  ASSERT_EQ(storage->requests.size(), 2u);
  EXPECT_EQ(storage->requests[1].object, "German/intro.mp4");
  Resolve(1, "file:///german");
  EXPECT_EQ(video->url, "file:///german");
  EXPECT_EQ(M().VideoUrlCache(), (std::map<std::string, std::string>{{"English/intro.mp4", "file:///english"},
                                                                      {"German/intro.mp4", "file:///german"}}));
}

class VideoManagerExpiryTest : public VideoManagerTest {
 protected:
  VideoManagerExpiryTest() {
    cloud::StorageClient::DefaultInstance().SetBucketRoot("s3://videos");
    cloud::StorageClient::DefaultInstance().SetClock([this] { return now; });
  }
  ~VideoManagerExpiryTest() override { cloud::StorageClient::DefaultInstance().SetClock(nullptr); }
  std::int64_t now = 5'000;
};

TEST_F(VideoManagerExpiryTest, APresignedAddressIsResolvedAgainFiveMinutesBeforeTheHourEnds) {
  M().ShowVideoPlayer("intro.mp4");
  Resolve(0, "https://store/intro?sig=1");
  now = 5'000 + 3600 - 301;
  M().ShowVideoPlayer("intro.mp4");
  EXPECT_EQ(storage->requests.size(), 1u);
  EXPECT_EQ(video->url, "https://store/intro?sig=1");
  now += 1;
  M().ShowVideoPlayer("intro.mp4");
  ASSERT_EQ(storage->requests.size(), 2u);
  EXPECT_TRUE(Spinning());
  Resolve(1, "https://store/intro?sig=2");
  EXPECT_EQ(video->url, "https://store/intro?sig=2");
  EXPECT_EQ(M().VideoUrlCache().at("English/intro.mp4"), "https://store/intro?sig=2");
}

// What the continuation of a look-up throws is logged naming the manager and the object, and
// the frame goes on.
TEST_F(VideoManagerTest, AThrowingContinuationIsLoggedNamingWhatItWasFor) {
  M().ShowVideoPlayer("a.mp4");
  media::VideoPlayer::SetBackendFactory(
      [](const media::BackendConfig&) -> std::unique_ptr<media::VideoBackend> { throw std::runtime_error("no decoder"); });
  log::Capture capture;
  Resolve(0, "file:///a");
  EXPECT_EQ(capture.Texts(log::Level::Error),
            std::vector<std::string>{"exception in VideoManager showing file:///bucket/English/a.mp4: no decoder"});
  engine.Step();
  EXPECT_EQ(capture.Count(log::Level::Error), 1u);
}

}  // namespace
}  // namespace vitrine::testing
