// The video page in a detail menu, on a storage the test answers and the scripted video.
#include <gtest/gtest.h>

#include <stdexcept>

#include "platform/log/log.h"
#include "video/video_page.h"
#include "video_stage.h"

namespace vitrine::testing {
namespace {

using VideoPageTest = VideoStage;

TEST_F(VideoPageTest, StartsHiddenIdleAndEmpty) {
  EXPECT_EQ(PageAlpha(), 0);
  EXPECT_FALSE(Loading());
  EXPECT_FALSE(Failed());
  EXPECT_TRUE(Page().VideoUrlCache().empty());
}

TEST_F(VideoPageTest, EachTabAsksForItsFolderAndObjectAndPlaysTheAnswer) {
  auto model = VideoModel("steam engine short", "steam_engine");
  Menu().SetModel(model);
  Menu().ButtonClick(3);  // the short video
  EXPECT_EQ(PageAlpha(), 1);
  ASSERT_EQ(storage->requests.size(), 1u);
  EXPECT_EQ(storage->requests[0].object, "English-Short/steam engine short.mp4");
  EXPECT_TRUE(Loading());
  EXPECT_FALSE(Tab("ShortVideo").Interactable());
  EXPECT_EQ(TabIcon("ShortVideo"), "short selected");
  EXPECT_EQ(TabColor("ShortVideo"), kSelected);

  Resolve(0, "file:///bucket/English-Short/steam%20engine%20short.mp4");
  EXPECT_EQ(video->url, "file:///bucket/English-Short/steam%20engine%20short.mp4");  // unchanged
  EXPECT_TRUE(Loading());  // until the player says it started
  EXPECT_EQ(Page().VideoUrlCache().at("English-Short/steam engine short.mp4"), video->url);

  video->Start(12.5);
  engine.Step();
  EXPECT_FALSE(Loading());
  EXPECT_FALSE(Failed());
  EXPECT_FLOAT_EQ(Slider().Maximum(), 12.5f);
  EXPECT_EQ(PlayIcon(), "stop");

  // Switching to the other video tab: the old tab reset, the player stopped, a new request.
  Menu().ButtonClick(2);
  EXPECT_TRUE(Tab("ShortVideo").Interactable());
  EXPECT_EQ(TabIcon("ShortVideo"), "short");
  EXPECT_EQ(TabColor("ShortVideo"), Color::White());
  EXPECT_FALSE(Tab("DescriptionVideo").Interactable());
  EXPECT_EQ(TabIcon("DescriptionVideo"), "description selected");
  ASSERT_EQ(storage->requests.size(), 2u);
  EXPECT_EQ(storage->requests[1].object, "English/steam_engine.mp4");
  EXPECT_EQ(video->calls[1], "stop");
}

TEST_F(VideoPageTest, ACachedNameStartsPlaybackWithNoLookUpAndKeepsLoadingUntilStarted) {
  Menu().SetModel(VideoModel("a", "b"));
  Menu().ButtonClick(3);
  Resolve(0, "file:///bucket/English-Short/a.mp4");
  video->Start(2);
  engine.Step();
  Menu().ButtonClick(1);  // no description page here: hides the video page
  video->calls.clear();
  Menu().ButtonClick(3);
  EXPECT_EQ(storage->requests.size(), 1u);  // no second look-up
  EXPECT_EQ(video->calls, (std::vector<std::string>{"stop", "play file:///bucket/English-Short/a.mp4"}));
  EXPECT_TRUE(Loading());
  video->Start(2);
  engine.Step();
  EXPECT_FALSE(Loading());
}

// Keyed by the whole object path: a model whose two videos share a name, or whose names are
// both empty, plays each tab's own video.
TEST_F(VideoPageTest, TheCacheKeyIsTheWholeObjectPathAndAValidEntryIsNeverReplaced) {
  for (const char* name : {"x", ""}) {
    SCOPED_TRACE(name);
    storage->requests.clear();
    Page().SetVideoUrlCache({});
    Menu().SetModel(VideoModel(name, name));
    Menu().ButtonClick(3);
    ASSERT_EQ(storage->requests.size(), 1u);
    Resolve(0, "file:///short");
    EXPECT_EQ(video->url, "file:///short");
    Menu().ButtonClick(2);  // the description folder, the same object name: its own look-up
    ASSERT_EQ(storage->requests.size(), 2u);
    EXPECT_EQ(storage->requests[1].object, "English/" + std::string(name) + ".mp4");
    Resolve(1, "file:///description");
    EXPECT_EQ(video->url, "file:///description");
    EXPECT_EQ(Page().VideoUrlCache(), (std::map<std::string, std::string>{
                                          {"English-Short/" + std::string(name) + ".mp4", "file:///short"},
                                          {"English/" + std::string(name) + ".mp4", "file:///description"}}));
    Menu().ButtonClick(3);  // back to the short video: from the cache
    EXPECT_EQ(storage->requests.size(), 2u);
    EXPECT_EQ(video->url, "file:///short");
  }

  // An entry set by hand is a hit; a late answer for it changes nothing.
  Page().SetVideoUrlCache({{"English/y.mp4", "file:///first"}});
  Menu().SetModel(VideoModel("y", "y"));
  Menu().ButtonClick(2);
  EXPECT_EQ(video->url, "file:///first");
  storage->requests.clear();
  Menu().ButtonClick(3);
  Menu().ButtonClick(2);  // from the cache, while the short look-up is out
  Resolve(0, "file:///short-y");
  EXPECT_EQ(Page().VideoUrlCache().at("English/y.mp4"), "file:///first");
}

TEST_F(VideoPageTest, AnEmptyFieldAsksForDotMp4AndAFailedLookUpShowsTheErrorAndRetriesNextTime) {
  Menu().SetModel(VideoModel("", ""));
  Menu().ButtonClick(3);
  ASSERT_EQ(storage->requests.size(), 1u);
  EXPECT_EQ(storage->requests[0].object, "English-Short/.mp4");
  log::Capture capture;
  Refuse(0, "file:///bucket/English-Short/.mp4: no such object");
  EXPECT_TRUE(Failed());
  EXPECT_FALSE(Loading());
  EXPECT_TRUE(Page().VideoUrlCache().empty());
  EXPECT_TRUE(capture.Contains(log::Level::Warning, "English-Short/.mp4: no such object"));
  Menu().ButtonClick(3);  // already the page shown: hidden, then shown again
  EXPECT_EQ(storage->requests.size(), 2u);
  EXPECT_TRUE(Loading());
  EXPECT_FALSE(Failed());
}

// The error panel hides the play control and progress; its retry asks for the same video
// again, as opening the tab does, and a retry with the page hidden asks for nothing.
TEST_F(VideoPageTest, TheErrorPanelHidesTheControlsAndItsRetryAsksAgainForTheSameVideo) {
  Menu().SetModel(VideoModel("a", "b"));
  Menu().ButtonClick(3);
  EXPECT_TRUE(ControlsShown());
  Refuse(0, "file:///bucket/English-Short/a.mp4: no such object");
  ASSERT_TRUE(Failed());
  EXPECT_FALSE(ControlsShown());

  Page().Retry();
  ASSERT_EQ(storage->requests.size(), 2u);
  EXPECT_EQ(storage->requests[1].object, "English-Short/a.mp4");
  EXPECT_TRUE(Loading());
  EXPECT_FALSE(Failed());
  EXPECT_TRUE(ControlsShown());
  Resolve(1, "file:///bucket/English-Short/a.mp4");
  EXPECT_EQ(video->url, "file:///bucket/English-Short/a.mp4");
  video->Start(3);
  engine.Step();
  EXPECT_FALSE(Loading());
  EXPECT_FALSE(Failed());

  Menu().ButtonClick(0);  // another tab: the video page hidden
  const std::size_t asked = storage->requests.size();
  Page().Retry();
  EXPECT_EQ(storage->requests.size(), asked);
}

TEST_F(VideoPageTest, ACancelledLookUpShowsTheErrorPanelAndCachesNothing) {
  Menu().SetModel(VideoModel("a", "b"));
  Menu().ButtonClick(3);
  storage->requests.at(0).promise.Cancel();
  engine.Step();
  EXPECT_TRUE(Failed());
  EXPECT_FALSE(Loading());
  EXPECT_TRUE(Page().VideoUrlCache().empty());
}

TEST_F(VideoPageTest, APlayerErrorShowsTheErrorPanelAndKeepsTheCachedAddress) {
  Menu().SetModel(VideoModel("a", "b"));
  Menu().ButtonClick(3);
  Resolve(0, "file:///a");
  log::Capture capture;
  video->Fail("loading failed: file:///a");
  engine.Step();
  EXPECT_TRUE(Failed());
  EXPECT_FALSE(Loading());
  EXPECT_TRUE(capture.Lines().empty());  // the message is neither shown nor logged
  EXPECT_EQ(Page().VideoUrlCache().count("English-Short/a.mp4"), 1u);
}

TEST_F(VideoPageTest, TheSliderFollowsTheTimeOnlyWhilePlayingAndTheControlPausesAndResumes) {
  Menu().SetModel(VideoModel("a", "b"));
  Menu().ButtonClick(3);
  Resolve(0, "file:///a");
  video->Start(10);
  engine.Step();
  video->SetTime(4);
  engine.Step();
  EXPECT_FLOAT_EQ(Slider().Value(), 4);

  Page().SetVideoState();  // pause
  EXPECT_EQ(PlayIcon(), "play");
  EXPECT_EQ(video->calls.back(), "pause");
  video->SetTime(7);
  engine.Step();
  EXPECT_FLOAT_EQ(Slider().Value(), 4);  // frozen

  Page().SetVideoState();  // resume
  EXPECT_EQ(PlayIcon(), "stop");
  EXPECT_TRUE(video->playing);
  engine.Step();
  EXPECT_FLOAT_EQ(Slider().Value(), 7);
  EXPECT_FALSE(Loading());  // the control touches no panel
}

TEST_F(VideoPageTest, ALengthOfZeroKeepsTheSliderAtZero) {
  Menu().SetModel(VideoModel("a", "b"));
  Menu().ButtonClick(3);
  Resolve(0, "file:///a");
  video->Start(0);
  video->SetTime(3);
  engine.Step();
  engine.Step();
  EXPECT_FLOAT_EQ(Slider().Value(), 0);
}

TEST_F(VideoPageTest, ThePlayControlWithNothingPlayingPlaysTheCurrentAddress) {
  Page().SetVideoState();  // before any start: the player's (empty) address
  EXPECT_EQ(video->calls, std::vector<std::string>{"play "});
  EXPECT_EQ(PlayIcon(), "stop");
  Menu().SetModel(VideoModel("a", "b"));
  Menu().ButtonClick(3);
  Resolve(0, "file:///a");
  video->Start(1);
  engine.Step();
  video->End();
  engine.Step();
  Page().SetVideoState();  // after the end: again from the address
  EXPECT_EQ(video->calls.back(), "play file:///a");
}

TEST_F(VideoPageTest, AtTheEndTheSliderIsFullAndTheControlOffersPlay) {
  Menu().SetModel(VideoModel("a", "b"));
  Menu().ButtonClick(3);
  Resolve(0, "file:///a");
  video->Start(10);
  engine.Step();
  video->SetTime(8.8);  // the last position seen before the end
  engine.Step();
  video->End();
  engine.Step();
  EXPECT_FLOAT_EQ(Slider().Value(), 10);
  EXPECT_EQ(PlayIcon(), "play");
  Page().SetVideoState();  // plays it again, and says so
  EXPECT_EQ(video->calls.back(), "play file:///a");
  EXPECT_EQ(PlayIcon(), "stop");
}

// The player's picture, made visible to the test.
class VideoPagePictureTest : public VideoStage {
 protected:
  void Build(Scene& s) override {
    VideoStage::Build(s);
    s.Find("Canvas/Menu/Pages/Root/Video/Player")->GetComponent<media::VideoPlayer>()->targetTexture = frame;
  }
  std::shared_ptr<Texture> frame = std::make_shared<Texture>();
};

TEST_F(VideoPagePictureTest, ARequestShowsNoPictureOfAnotherVideoWhileItLoads) {
  Menu().SetModel(VideoModel("a", "b"));
  Menu().ButtonClick(3);
  Resolve(0, "file:///a.mp4");
  video->Start(2);
  engine.Step();
  frame->SetPixels(2, 1, {255, 255, 255, 255, 255, 255, 255, 255});  // the short video's last picture
  for (int tab : {2, 3}) {  // the other tab (a look-up), then this one again (from the cache)
    Menu().ButtonClick(tab);
    EXPECT_TRUE(Loading());
    EXPECT_EQ(frame->width, 1);
    EXPECT_EQ(frame->rgba, (std::vector<std::uint8_t>{0, 0, 0, 255})) << "tab " << tab;
    frame->SetPixels(2, 1, {255, 255, 255, 255, 255, 255, 255, 255});
  }
}

TEST_F(VideoPageTest, ALateAnswerIsCachedButStartsNothing) {
  Menu().SetModel(VideoModel("first", "second"));
  Menu().ButtonClick(3);   // request 0: first.mp4
  Menu().ButtonClick(2);   // request 1: second.mp4, before the first has ended
  ASSERT_EQ(storage->requests.size(), 2u);
  Resolve(0, "file:///first");  // late: a newer request is out
  EXPECT_EQ(Page().VideoUrlCache().at("English-Short/first.mp4"), "file:///first");
  EXPECT_EQ(video->url, "");
  EXPECT_TRUE(Loading());
  Resolve(1, "file:///second");
  EXPECT_EQ(video->url, "file:///second");

  // Hidden while its request is out: nothing plays behind the closed menu.
  Menu().SetModel(VideoModel("third", "fourth"));  // opens selection 4: the video page hides
  Menu().ButtonClick(3);
  Menu().Back();
  video->calls.clear();
  Resolve(2, "file:///third");
  EXPECT_TRUE(video->calls.empty());
  EXPECT_EQ(Page().VideoUrlCache().at("English-Short/third.mp4"), "file:///third");
  // A late failure leaves the panels of whatever came after it alone.
  Menu().SetModel(VideoModel("fifth", "x"));
  Menu().ButtonClick(3);
  Menu().ButtonClick(2);  // "x.mp4" is not cached: request 4
  Refuse(3, "gone");
  EXPECT_FALSE(Failed());
  EXPECT_TRUE(Loading());
}

TEST_F(VideoPageTest, TheFolderFollowsTheLanguageAtTheTimeOfTheRequest) {
  SetLanguage("Türkçe Test");
  Menu().SetModel(VideoModel("a b+c", "d"));
  Menu().ButtonClick(3);
  ASSERT_EQ(storage->requests.size(), 1u);
  EXPECT_EQ(storage->requests[0].object, "Türkçe Test-Short/a b+c.mp4");  // joined as they are
}

// Presigned addresses stop being valid: the page resolves one again a margin before that, by
// the storage client's clock, and replaces the entry; file:// and http(s):// ones never expire.
class VideoPageExpiryTest : public VideoStage {
 protected:
  VideoPageExpiryTest() {
    cloud::StorageClient::DefaultInstance().SetBucketRoot("s3://videos");
    cloud::StorageClient::DefaultInstance().SetClock([this] { return now; });
  }
  ~VideoPageExpiryTest() override { cloud::StorageClient::DefaultInstance().SetClock(nullptr); }
  std::int64_t now = 1'000'000;
};

TEST_F(VideoPageExpiryTest, APresignedAddressIsResolvedAgainBeforeItExpires) {
  const std::int64_t lifetime = cloud::StorageClient::DefaultInstance().Options().presignedLifetimeSeconds;
  ASSERT_EQ(lifetime, 3600);
  Menu().SetModel(VideoModel("a", "b"));
  Menu().ButtonClick(3);
  now += 20;  // the answer comes later than the question: the validity counts from the question
  Resolve(0, "https://store/a?sig=1");
  const std::int64_t asked = 1'000'000;
  auto shortLookUps = [&] {
    std::size_t n = 0;
    for (const auto& r : storage->requests) n += r.object == "English-Short/a.mp4";
    return n;
  };
  auto showAgain = [&] {
    Menu().ButtonClick(2);  // the description tab (its look-up is left open) and back
    Menu().ButtonClick(3);
  };
  struct Step {
    std::int64_t at;
    std::size_t lookUps;  // of the short video, after showing it again at that time
  } steps[] = {
      {asked + 60, 1},
      {asked + lifetime - 301, 1},  // still inside the margin before the end
      {asked + lifetime - 300, 2},  // five minutes before the end: asked again
  };
  for (const Step& s : steps) {
    now = s.at;
    showAgain();
    EXPECT_EQ(shortLookUps(), s.lookUps) << s.at;
  }
  ASSERT_EQ(storage->requests.back().object, "English-Short/a.mp4");
  Resolve(storage->requests.size() - 1, "https://store/a?sig=2");
  EXPECT_EQ(video->url, "https://store/a?sig=2");
  EXPECT_EQ(Page().VideoUrlCache().at("English-Short/a.mp4"), "https://store/a?sig=2");  // replaced
  // The new entry counts from its own question.
  now += lifetime - 301;
  showAgain();
  EXPECT_EQ(shortLookUps(), 2u);
  now += 1;
  showAgain();
  EXPECT_EQ(shortLookUps(), 3u);
}

TEST_F(VideoPageTest, AFileAddressNeverExpires) {
  std::int64_t now = 0;
  cloud::StorageClient::DefaultInstance().SetClock([&] { return now; });
  Menu().SetModel(VideoModel("a", "b"));
  Menu().ButtonClick(3);
  Resolve(0, "file:///bucket/English-Short/a.mp4");
  now = std::int64_t(1) << 40;
  Menu().ButtonClick(1);
  Menu().ButtonClick(3);
  EXPECT_EQ(storage->requests.size(), 1u);
  cloud::StorageClient::DefaultInstance().SetClock(nullptr);
}

// What the continuation of a look-up throws is logged naming the page and the object.
TEST_F(VideoPageTest, AThrowingContinuationIsLoggedNamingWhatItWasFor) {
  Menu().SetModel(VideoModel("a", "b"));
  Menu().ButtonClick(3);
  media::VideoPlayer::SetBackendFactory(
      [](const media::BackendConfig&) -> std::unique_ptr<media::VideoBackend> { throw std::runtime_error("no decoder"); });
  log::Capture capture;
  Resolve(0, "file:///bucket/English-Short/a.mp4");
  EXPECT_EQ(capture.Texts(log::Level::Error),
            std::vector<std::string>{"exception in VideoPage showing file:///bucket/English-Short/a.mp4: no decoder"});
}

}  // namespace
}  // namespace vitrine::testing
