// The video player on the real libmpv, playing clips the test makes with ffmpeg, from a file
// and from a loopback HTTP server; and the scripted backend the page tests use.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "platform/cloud/address.h"
#include "platform/log/log.h"
#include "platform/media/scripted_backend.h"
#include "platform/media/video_player.h"
#include "platform/scene/engine.h"
#include "platform/scene/scene.h"
#include "platform/cloud/cloud_support.h"
#include "support/http_server.h"
#include "support/testing.h"

namespace vitrine::media {
namespace {
namespace fs = std::filesystem;
using vitrine::testing::StepUntil;

class RealPlayerTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = new vitrine::testing::TempDir();
    clip_ = *dir_ / "clip with space.mp4";
    std::string cmd = "ffmpeg -loglevel error -y -f lavfi -i testsrc=size=160x90:rate=25:duration=2 "
                      "-c:v libx264 -pix_fmt yuv420p -movflags +faststart '" + clip_.string() + "'";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << "ffmpeg could not make the clip";
    corrupt_ = dir_->Write("corrupt.mp4", std::string(4096, '\x5a'));
  }
  static void TearDownTestSuite() {
    delete dir_;
    dir_ = nullptr;
  }

  RealPlayerTest() {
    VideoPlayer::SetBackendFactory(nullptr);
    VideoPlayer::SetDefaultAudioOutput("null");
    engine.LoadScene([this](Scene& s) {
      auto& p = s.CreateObject("Player").AddComponent<VideoPlayer>();
      p.targetTexture = frame;
      p.started.Subscribe([this](VideoPlayer&) { ++started; });
      p.errorReceived.Subscribe([this](VideoPlayer&, const std::string& why) { errors.push_back(why); });
      player = &p;
    });
  }

  static std::string FileUrl(const fs::path& p) { return "file://" + cloud::EncodePath(p.string()); }

  static vitrine::testing::TempDir* dir_;
  static fs::path clip_, corrupt_;
  Engine engine;
  std::shared_ptr<Texture> frame = std::make_shared<Texture>();
  VideoPlayer* player = nullptr;
  int started = 0;
  std::vector<std::string> errors;
};
vitrine::testing::TempDir* RealPlayerTest::dir_ = nullptr;
fs::path RealPlayerTest::clip_, RealPlayerTest::corrupt_;

TEST_F(RealPlayerTest, LoadsLibmpvOffTheFrameOnlyWhenAskedToPlayThenStartsWithItsLengthAndPictures) {
  engine.Step();
  EXPECT_FALSE(MpvLoaded());
  EXPECT_FALSE(player->IsPlaying());
  player->SetUrl(FileUrl(clip_));
  player->Play();
  // The library loads on its own thread: the call returns without a backend, which comes
  // on a later frame.
  EXPECT_FALSE(player->HasBackend());
  ASSERT_TRUE(StepUntil(engine, [&] { return started > 0 || !errors.empty(); }));
  EXPECT_TRUE(MpvLoaded());
  ASSERT_TRUE(errors.empty()) << errors[0];
  EXPECT_EQ(started, 1);
  EXPECT_TRUE(player->IsPlaying());
  EXPECT_NEAR(player->Length(), 2.0, 0.05);
  ASSERT_TRUE(StepUntil(engine, [&] { return frame->width > 0; }));
  EXPECT_EQ(frame->width, 160);
  EXPECT_EQ(frame->height, 90);
  EXPECT_EQ(frame->rgba[3], 255);
}

// A clip with sound through the real audio outputs: where there is no sound card, what the
// sound library prints of it must not reach stderr (libmpv's own line says it in our log).
TEST_F(RealPlayerTest, WithoutASoundCardTheSoundLibraryPrintsNothingToStderr) {
  const fs::path clip = *dir_ / "with_sound.mp4";
  std::string cmd = "ffmpeg -loglevel error -y -f lavfi -i testsrc=size=64x36:rate=25:duration=1 "
                    "-f lavfi -i sine=frequency=440:duration=1 -c:v libx264 -pix_fmt yuv420p -c:a aac "
                    "-shortest '" + clip.string() + "'";
  ASSERT_EQ(std::system(cmd.c_str()), 0) << "ffmpeg could not make the clip";
  VideoPlayer::SetDefaultAudioOutput("alsa,null");
  ::testing::internal::CaptureStderr();
  player->SetUrl(FileUrl(clip));
  player->Play();
  const bool done = StepUntil(engine, [&] { return started > 0 || !errors.empty(); });
  player->Stop();
  for (int i = 0; i < 10; ++i) engine.Step();
  const std::string printed = ::testing::internal::GetCapturedStderr();
  VideoPlayer::SetDefaultAudioOutput("null");
  ASSERT_TRUE(done);
  EXPECT_EQ(printed.find("ALSA lib"), std::string::npos) << printed;
}

TEST_F(RealPlayerTest, PauseFreezesTheTimeAndPlayResumesFromIt) {
  player->SetUrl(FileUrl(clip_));
  player->Play();
  ASSERT_TRUE(StepUntil(engine, [&] { return started > 0 || !errors.empty(); }));
  ASSERT_TRUE(StepUntil(engine, [&] { return player->Time() > 0.3; }));
  player->Pause();
  EXPECT_FALSE(player->IsPlaying());
  StepUntil(engine, [] { return false; }, 0.1);  // let the pause take hold
  const double paused = player->Time();
  StepUntil(engine, [] { return false; }, 0.3);
  EXPECT_NEAR(player->Time(), paused, 0.02);
  player->Play();
  EXPECT_TRUE(player->IsPlaying());
  ASSERT_TRUE(StepUntil(engine, [&] { return player->Time() > paused + 0.2; }));
  EXPECT_EQ(started, 1);  // resuming is not a new start
  player->Stop();
  EXPECT_FALSE(player->IsPlaying());
}

TEST_F(RealPlayerTest, ACorruptOrMissingFileRaisesTheErrorEventAndNeverStarts) {
  for (const fs::path& p : {corrupt_, *dir_ / "missing.mp4"}) {
    errors.clear();
    player->SetUrl(FileUrl(p));
    player->Play();
    ASSERT_TRUE(StepUntil(engine, [&] { return !errors.empty(); })) << p;
    EXPECT_EQ(started, 0);
    EXPECT_FALSE(player->IsPlaying());
    EXPECT_NE(errors[0].find("could not be played"), std::string::npos) << errors[0];
  }
}

TEST_F(RealPlayerTest, PlaysOverLoopbackHttpAndKeepsQueriesOutOfTheLog) {
  vitrine::testing::LoopbackHttpServer server;
  server.Put("/English/clip.mp4", vitrine::testing::ReadFile(clip_));
  log::Capture capture;
  player->SetUrl(server.Url() + "/English/clip.mp4?X-Amz-Signature=0123secret");
  player->Play();
  ASSERT_TRUE(StepUntil(engine, [&] { return started > 0 || !errors.empty(); }));
  ASSERT_TRUE(errors.empty()) << errors[0];

  // A failing address: mpv's own lines name it; ours never carry its query.
  player->SetUrl("http://127.0.0.1:" + std::to_string(vitrine::testing::RefusedPort()) +
                 "/x.mp4?X-Amz-Signature=0123secret&X-Amz-Credential=AKIDSECRET");
  player->Play();
  ASSERT_TRUE(StepUntil(engine, [&] { return !errors.empty(); }));
  for (const auto& line : capture.Lines()) {
    EXPECT_EQ(line.text.find("0123secret"), std::string::npos) << line.text;
    EXPECT_EQ(line.text.find("AKIDSECRET"), std::string::npos) << line.text;
  }
  for (const auto& e : errors) EXPECT_EQ(e.find("secret"), std::string::npos) << e;
}

TEST(RedactAddressesTest, CutsEveryAddressToSchemeHostAndPath) {
  EXPECT_EQ(RedactAddresses("Opening failed: http://u:p@127.0.0.1:9/a%20b.mp4?X-Amz-Signature=abc: refused"),
            "Opening failed: http://127.0.0.1:9/a%20b.mp4?... refused");
  EXPECT_EQ(RedactAddresses("'https://h/x#t' and file:///tmp/y.mp4"), "'https://h/x?...' and file:///tmp/y.mp4");
  EXPECT_EQ(RedactAddresses("no address here"), "no address here");
}

TEST(ScriptedVideoTest, DeliversItsEventsOnTheNextFrame) {
  auto script = ScriptedVideo::Install();
  Engine engine;
  VideoPlayer* player = nullptr;
  int started = 0;
  std::string error;
  engine.LoadScene([&](Scene& s) {
    player = &s.CreateObject("Player").AddComponent<VideoPlayer>();
    player->started.Subscribe([&](VideoPlayer&) { ++started; });
    player->errorReceived.Subscribe([&](VideoPlayer&, const std::string& why) { error = why; });
  });
  player->SetUrl("file:///a.mp4");
  player->Play();
  EXPECT_EQ(script->calls, std::vector<std::string>{"play file:///a.mp4"});
  script->Start(3);
  EXPECT_EQ(started, 0);
  engine.Step();
  EXPECT_EQ(started, 1);
  EXPECT_EQ(player->Length(), 3);
  script->Fail("gone");
  engine.Step();
  EXPECT_EQ(error, "gone");
  ScriptedVideo::Uninstall();
}

}  // namespace
}  // namespace vitrine::media
