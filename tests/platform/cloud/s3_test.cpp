// The s3:// backend against a real S3 store on loopback that checks signatures (started and
// stopped by the test, tests/support/s3_store.sh), its presigned addresses played by libmpv.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "platform/cloud/cloud_support.h"
#include "platform/cloud/storage.h"
#include "platform/log/log.h"
#include "platform/media/video_player.h"
#include "platform/scene/engine.h"
#include "platform/scene/scene.h"
#include "support/http_server.h"
#include "support/testing.h"

namespace vitrine::cloud {
namespace {
namespace fs = std::filesystem;
using vitrine::testing::StepUntil;

const char* kAccess = "AKIDVITRINETEST00001";
const char* kSecret = "vitrine/test/secret/0123456789abcdefghij";

std::string Script() { return std::string(VITRINE_SOURCE_DIR) + "/tests/support/s3_store.sh"; }

class S3StoreTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (std::system("command -v radosgw >/dev/null && command -v ceph-mon >/dev/null") != 0) {
      skip_ = true;
      return;
    }
    dir_ = new vitrine::testing::TempDir();
    gateway_ = vitrine::testing::RefusedPort();
    const std::string env = "S3_OWNER_PID=" + std::to_string(::getpid()) +
                            " S3_MON_PORT=" + std::to_string(vitrine::testing::RefusedPort()) +
                            " S3_MON_V1_PORT=" + std::to_string(vitrine::testing::RefusedPort()) +
                            " S3_GATEWAY_PORT=" + std::to_string(gateway_) + " S3_BUCKET=videos ";
    store_ = (dir_->Path() / "store").string();
    std::string start = env + "bash " + Script() + " start " + store_ + " >/dev/null";
    ASSERT_EQ(std::system(start.c_str()), 0) << "the S3 store did not start; see " << store_ << "/log";
    fs::path clip = dir_->Path() / "clip.mp4";
    std::string make = "ffmpeg -loglevel error -y -f lavfi -i testsrc=size=160x90:rate=25:duration=1 "
                       "-c:v libx264 -pix_fmt yuv420p -movflags +faststart " + clip.string();
    ASSERT_EQ(std::system(make.c_str()), 0);
    for (const char* key : {"catalogue/English/clip.mp4", "catalogue/English-Short/steam%20engine%2Bshort.mp4",
                            "catalogue/T%C3%BCrk%C3%A7e/saat%20kulesi.mp4"}) {
      std::string put = env + "bash " + Script() + " put " + store_ + " " + clip.string() + " " + key;
      ASSERT_EQ(std::system(put.c_str()), 0) << key;
    }
  }
  static void TearDownTestSuite() {
    if (dir_) {
      std::string stop = "bash " + Script() + " stop " + store_;
      std::system(stop.c_str());
    }
    delete dir_;
    dir_ = nullptr;
  }

  void SetUp() override {
    if (skip_) GTEST_SKIP() << "no S3 store here (radosgw, ceph-mon and ceph-osd are not installed)";
    ::setenv("AWS_ENDPOINT_URL", ("http://127.0.0.1:" + std::to_string(gateway_)).c_str(), 1);
    ::setenv("AWS_REGION", "us-east-1", 1);
    ::setenv("AWS_ACCESS_KEY_ID", kAccess, 1);
    ::setenv("AWS_SECRET_ACCESS_KEY", kSecret, 1);
    ::unsetenv("AWS_SESSION_TOKEN");
    media::VideoPlayer::SetBackendFactory(nullptr);
    media::VideoPlayer::SetDefaultAudioOutput("null");
  }

  PendingResult<std::string> Resolve(StorageClient& client, const std::string& path) {
    auto r = client.GetReferenceFromUrl("s3://videos/catalogue").Child(path).GetDownloadUrlAsync();
    EXPECT_TRUE(StepUntil(engine, [&] { return r.IsCompleted(); }, 20));
    return r;
  }

  // Plays `url` in a real player; "" when it started, else the player's error.
  std::string Play(const std::string& url) {
    media::VideoPlayer* player = nullptr;
    bool started = false;
    std::string error;
    engine.LoadScene([&](Scene& s) {
      player = &s.CreateObject("Player").AddComponent<media::VideoPlayer>();
      player->started.Subscribe([&](media::VideoPlayer&) { started = true; });
      player->errorReceived.Subscribe([&](media::VideoPlayer&, const std::string& why) { error = why; });
    });
    player->SetUrl(url);
    player->Play();
    EXPECT_TRUE(StepUntil(engine, [&] { return started || !error.empty(); }, 20));
    return started ? "" : (error.empty() ? "never started" : error);
  }

  static inline bool skip_ = false;
  static inline vitrine::testing::TempDir* dir_ = nullptr;
  static inline std::string store_;
  static inline int gateway_ = 0;
  Engine engine;
};

TEST_F(S3StoreTest, ASignedHeadResolvesToAPresignedGetThatPlays) {
  StorageClient client;
  log::Capture capture;
  auto r = Resolve(client, "English/clip.mp4");
  ASSERT_TRUE(r.Succeeded()) << r.Error();
  const std::string url = r.Value();
  EXPECT_EQ(url.rfind("http://127.0.0.1:" + std::to_string(gateway_) + "/videos/catalogue/English/clip.mp4?", 0), 0u) << url;
  EXPECT_NE(url.find("X-Amz-Expires=3600"), std::string::npos);
  EXPECT_EQ(Play(url), "");
  for (const auto& line : capture.Lines()) {
    EXPECT_EQ(line.text.find("X-Amz-Signature"), std::string::npos) << line.text;
    EXPECT_EQ(line.text.find(kSecret), std::string::npos) << line.text;
  }
}

TEST_F(S3StoreTest, NamesWithSpacesPlusAndUtf8AreEncodedOnceAndPlay) {
  StorageClient client;
  for (const char* path : {"English-Short/steam engine+short.mp4", "Türkçe/saat kulesi.mp4"}) {
    auto r = Resolve(client, path);
    ASSERT_TRUE(r.Succeeded()) << path << ": " << r.Error();
    EXPECT_EQ(Play(r.Value()), "") << path;
  }
}

TEST_F(S3StoreTest, AWrongSecretAndAMissingObjectFaultWithAClearMessage) {
  StorageClient client;
  auto missing = Resolve(client, "English/nothing.mp4");
  ASSERT_TRUE(missing.IsFaulted());
  EXPECT_EQ(missing.Error(), "s3://videos/catalogue/English/nothing.mp4: no such object (HTTP 404)");

  ::setenv("AWS_SECRET_ACCESS_KEY", "not/the/secret/0123456789abcdefghijklm", 1);
  auto refused = Resolve(client, "English/clip.mp4");
  ASSERT_TRUE(refused.IsFaulted());
  EXPECT_EQ(refused.Error(), "s3://videos/catalogue/English/clip.mp4: access refused (HTTP 403)");

  ::unsetenv("AWS_SECRET_ACCESS_KEY");
  auto none = Resolve(client, "English/clip.mp4");
  ASSERT_TRUE(none.IsFaulted());
  EXPECT_NE(none.Error().find("no credentials"), std::string::npos);
}

TEST_F(S3StoreTest, AnExpiredPresignedAddressIsRefused) {
  StorageOptions options;
  options.presignedLifetimeSeconds = 1;
  StorageClient client(options);
  auto r = Resolve(client, "English/clip.mp4");
  ASSERT_TRUE(r.Succeeded()) << r.Error();
  EXPECT_NE(r.Value().find("X-Amz-Expires=1&"), std::string::npos);
  std::this_thread::sleep_for(std::chrono::milliseconds(2200));
  std::string error = Play(r.Value());
  EXPECT_NE(error.find("could not be played"), std::string::npos) << error;
  EXPECT_EQ(error.find("X-Amz"), std::string::npos) << error;

  // A signature made an hour ago for a lifetime of one second: refused at the HEAD already.
  StorageOptions past;
  past.clock = [] { return std::int64_t(std::time(nullptr)) - 3600; };
  StorageClient old(past);
  auto stale = Resolve(old, "English/clip.mp4");
  ASSERT_TRUE(stale.IsFaulted());
  EXPECT_NE(stale.Error().find("HTTP 403"), std::string::npos) << stale.Error();
}

}  // namespace
}  // namespace vitrine::cloud
