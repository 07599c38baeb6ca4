// The storage client's backends for real: a local folder and a loopback HTTP server the test
// starts; and the dependency check.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>

#include "platform/cloud/storage.h"
#include "platform/cloud/cloud_support.h"
#include "platform/scene/engine.h"
#include "support/http_server.h"
#include "support/testing.h"

namespace vitrine::cloud {
namespace {
namespace fs = std::filesystem;
using vitrine::testing::StepUntil;
using vitrine::testing::TempDir;

// Resolves `path` below `root` through the engine's frame loop, as the app does.
PendingResult<std::string> ResolveInFrames(Engine& engine, StorageClient& client, const std::string& root,
                                           const std::string& path, int* frames = nullptr) {
  PendingResult<std::string> r = client.GetReferenceFromUrl(root).Child(path).GetDownloadUrlAsync();
  bool arrived = false;
  r.ContinueOnMainThread(engine.MainQueue(), [&](const PendingResult<std::string>&) { arrived = true; });
  std::int64_t before = engine.FrameNumber();
  EXPECT_TRUE(StepUntil(engine, [&] { return arrived; }, 20));
  if (frames) *frames = int(engine.FrameNumber() - before);
  return r;
}

std::string FileUrl(const fs::path& p) { return "file://" + EncodePath(p.string()); }

class FileBucketTest : public ::testing::Test {
 protected:
  FileBucketTest() {
    dir.Write("bucket/English-Short/steam engine.mp4", "clip");
    dir.Write("bucket/Türkçe/saat+kule.mp4", "clip");
    dir.Write("outside/secret.mp4", "secret");
    fs::create_directories(dir / "bucket/English");
    fs::create_symlink(dir / "outside/secret.mp4", dir / "bucket/English/link_out.mp4");
    fs::create_symlink(dir / "outside", dir / "bucket/Out");
    fs::create_symlink(dir / "bucket/English-Short/steam engine.mp4", dir / "bucket/English/link_in.mp4");
    fs::create_directories(dir / "bucket-other");
    dir.Write("bucket-other/x.mp4", "x");
    root = FileUrl(dir / "bucket");
  }
  TempDir dir;
  std::string root;
  Engine engine;
  StorageClient client;
};

TEST_F(FileBucketTest, ResolvesObjectsToTheirFileAddressEncodedOnce) {
  auto r = ResolveInFrames(engine, client, root, "English-Short/steam engine.mp4");
  ASSERT_TRUE(r.Succeeded()) << r.Error();
  EXPECT_EQ(r.Value(), FileUrl(fs::canonical(dir / "bucket/English-Short/steam engine.mp4")));
  EXPECT_NE(r.Value().find("steam%20engine.mp4"), std::string::npos);

  auto utf8 = ResolveInFrames(engine, client, root, "Türkçe/saat+kule.mp4");
  ASSERT_TRUE(utf8.Succeeded()) << utf8.Error();
  EXPECT_NE(utf8.Value().find("T%C3%BCrk%C3%A7e/saat%2Bkule.mp4"), std::string::npos);

  auto inside = ResolveInFrames(engine, client, root, "English/link_in.mp4");
  EXPECT_TRUE(inside.Succeeded()) << inside.Error();  // a link that stays inside is fine
}

TEST_F(FileBucketTest, RefusesEveryWayOutOfTheFolder) {
  struct Case {
    const char* path;
    const char* why;
  } cases[] = {
      {"../outside/secret.mp4", "leaves the bucket folder"},
      {"English/../../outside/secret.mp4", "leaves the bucket folder"},
      {"English/link_out.mp4", "outside the bucket folder"},
      {"Out/secret.mp4", "outside the bucket folder"},
      {"../bucket-other/x.mp4", "leaves the bucket folder"},
  };
  for (const Case& c : cases) {
    auto r = ResolveInFrames(engine, client, root, c.path);
    ASSERT_TRUE(r.IsFaulted()) << c.path;
    EXPECT_NE(r.Error().find(c.why), std::string::npos) << c.path << ": " << r.Error();
  }
}

TEST_F(FileBucketTest, MissingObjectsAndFoldersFaultNamingTheObject) {
  auto missing = ResolveInFrames(engine, client, root, "English/.mp4");
  ASSERT_TRUE(missing.IsFaulted());
  EXPECT_NE(missing.Error().find("English/.mp4: no such object"), std::string::npos) << missing.Error();
  auto folder = ResolveInFrames(engine, client, root, "English");
  ASSERT_TRUE(folder.IsFaulted());
  EXPECT_NE(folder.Error().find("not a regular file"), std::string::npos);
  auto bad = client.GetReferenceFromUrl("gopher://x").Child("a.mp4").GetDownloadUrlAsync();
  ASSERT_TRUE(bad.IsFaulted());
  EXPECT_NE(bad.Error().find("not supported"), std::string::npos);
}

class HttpBucketTest : public ::testing::Test {
 protected:
  HttpBucketTest() : client(Options()) {
    server.Put("/videos/English/steam%20engine.mp4", "clip");
    server.Put("/videos/T%C3%BCrk%C3%A7e/a%2Bb.mp4", "clip");
    server.Answer("/videos/English/private.mp4", 403);
    server.Answer("/videos/English/broken.mp4", 500);
  }
  static StorageOptions Options() {
    StorageOptions o;
    o.connectTimeoutMs = 500;
    o.totalTimeoutMs = 700;
    return o;
  }
  vitrine::testing::LoopbackHttpServer server;
  Engine engine;
  StorageClient client;
};

TEST_F(HttpBucketTest, TwoHundredResolvesToTheObjectAddressAfterAHead) {
  auto r = ResolveInFrames(engine, client, server.Url() + "/videos", "English/steam engine.mp4");
  ASSERT_TRUE(r.Succeeded()) << r.Error();
  EXPECT_EQ(r.Value(), server.Url() + "/videos/English/steam%20engine.mp4");
  auto utf8 = ResolveInFrames(engine, client, server.Url() + "/videos/", "Türkçe/a+b.mp4");
  ASSERT_TRUE(utf8.Succeeded()) << utf8.Error();
  auto requests = server.Requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0], "HEAD /videos/English/steam%20engine.mp4");
  EXPECT_EQ(requests[1], "HEAD /videos/T%C3%BCrk%C3%A7e/a%2Bb.mp4");
}

TEST_F(HttpBucketTest, OtherAnswersFaultWithTheStatusAndNoCredentials) {
  struct Case {
    const char* object;
    const char* message;
  } cases[] = {
      {"English/missing.mp4", "English/missing.mp4: no such object (HTTP 404)"},
      {"English/private.mp4", "English/private.mp4: access refused (HTTP 403)"},
      {"English/broken.mp4", "English/broken.mp4: the server answered HTTP 500"},
  };
  const std::string root = "http://viewer:hunter2@127.0.0.1:" + std::to_string(server.Port()) + "/videos";
  for (const Case& c : cases) {
    auto r = ResolveInFrames(engine, client, root, c.object);
    ASSERT_TRUE(r.IsFaulted()) << c.object;
    EXPECT_NE(r.Error().find(c.message), std::string::npos) << r.Error();
    EXPECT_EQ(r.Error().find("hunter2"), std::string::npos) << r.Error();
  }
}

TEST_F(HttpBucketTest, ARefusedConnectionFaults) {
  auto r = ResolveInFrames(engine, client, "http://127.0.0.1:" + std::to_string(vitrine::testing::RefusedPort()),
                           "English/x.mp4");
  ASSERT_TRUE(r.IsFaulted());
  EXPECT_NE(r.Error().find("could not be reached"), std::string::npos) << r.Error();
}

TEST_F(HttpBucketTest, AServerThatNeverAnswersTimesOutWhileFramesGoOn) {
  server.Hang(true);
  int frames = 0;
  auto start = std::chrono::steady_clock::now();
  auto r = ResolveInFrames(engine, client, server.Url(), "English/x.mp4", &frames);
  double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  ASSERT_TRUE(r.IsFaulted());
  EXPECT_NE(r.Error().find("no answer within 700 ms"), std::string::npos) << r.Error();
  EXPECT_GE(ms, 600);
  // The frame loop kept running all along (a frame per millisecond or so).
  EXPECT_GT(frames, 100);
}

TEST(DependencyCheckTest, ReportsWhyTheServicesCannotBeUsed) {
  TempDir dir;
  fs::create_directories(dir / "bucket");
  fs::create_directories(dir / "locked");
  ::chmod((dir / "locked").c_str(), 0);
  const bool root = ::geteuid() == 0;  // root reads any folder
  ::unsetenv("AWS_ACCESS_KEY_ID");
  ::unsetenv("AWS_SECRET_ACCESS_KEY");
  ::unsetenv("AWS_ENDPOINT_URL");
  struct Case {
    std::string address;
    std::int32_t status;
  } cases[] = {
      {FileUrl(dir / "bucket"), kDependencyAvailable},
      {"not an address", kDependencyBadAddress},
      {"gopher://host/x", kDependencyUnsupportedScheme},
      {FileUrl(dir / "nowhere"), kDependencyFolderMissing},
      {FileUrl(dir / "locked"), root ? kDependencyAvailable : kDependencyFolderUnreadable},
      {"http://127.0.0.1:1/x", kDependencyAvailable},
      {"s3://videos/prefix", kDependencyOther},
  };
  for (const Case& c : cases) EXPECT_EQ(CheckDependencies(c.address), c.status) << c.address;
  ::setenv("AWS_ACCESS_KEY_ID", "AKID", 1);
  ::setenv("AWS_SECRET_ACCESS_KEY", "secret", 1);
  ::setenv("AWS_ENDPOINT_URL", "http://127.0.0.1:1", 1);
  EXPECT_EQ(CheckDependencies("s3://videos/prefix"), kDependencyAvailable);
  ::unsetenv("AWS_ACCESS_KEY_ID");
  ::unsetenv("AWS_SECRET_ACCESS_KEY");
  ::unsetenv("AWS_ENDPOINT_URL");

  Engine engine;
  StorageClient::DefaultInstance().SetBucketRoot(FileUrl(dir / "bucket"));
  auto pending = CheckAndFixDependenciesAsync();
  ASSERT_TRUE(StepUntil(engine, [&] { return pending.IsCompleted(); }));
  EXPECT_EQ(pending.Value(), kDependencyAvailable);
}

}  // namespace
}  // namespace vitrine::cloud
