// The storage client's backends for real: a local folder and a loopback HTTP server the test
// starts; and the dependency check.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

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
      {"../outside/secret.mp4", "holds a \"..\" segment"},
      {"English/../../outside/secret.mp4", "holds a \"..\" segment"},
      {"English/link_out.mp4", "outside the bucket folder"},
      {"Out/secret.mp4", "outside the bucket folder"},
      {"../bucket-other/x.mp4", "holds a \"..\" segment"},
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

// What the HEAD checks is what the player fetches: paths a server or an HTTP stack would
// resolve differently, and addresses too long for the player, never reach a request.
TEST_F(HttpBucketTest, NamesThatCannotBeFetchedAsCheckedFaultBeforeAnyRequest) {
  using namespace std::string_literals;
  struct Case {
    std::string root;
    std::string object;
    const char* problem;
  } cases[] = {
      {server.Url() + "/videos", "English/../../private.mp4", "holds a \"..\" segment"},
      {server.Url() + "/videos", "English/./steam engine.mp4", "holds a \".\" segment"},
      {server.Url() + "/videos/../other", "English/x.mp4", "holds a \"..\" segment"},
      {server.Url() + "/videos", "English/clip\0.txt.mp4"s, "holds a control character"},
      {server.Url() + "/videos", "English/clip\r\nX: 1.mp4", "holds a control character"},
      {"s3://videos/catalogue", "English/../clip.mp4", "holds a \"..\" segment"},
      {"file:///bucket", "English/a\0b.mp4"s, "holds a control character"},
  };
  for (const Case& c : cases) {
    auto r = ResolveInFrames(engine, client, c.root, c.object);
    ASSERT_TRUE(r.IsFaulted()) << c.object;
    EXPECT_NE(r.Error().find(c.problem), std::string::npos) << r.Error();
    // The object is named, its control characters escaped.
    EXPECT_NE(r.Error().find("English/"), std::string::npos) << r.Error();
    EXPECT_EQ(r.Error().find('\0'), std::string::npos);
    EXPECT_EQ(r.Error().find('\r'), std::string::npos);
  }
  EXPECT_TRUE(server.Requests().empty());
  EXPECT_EQ(client.ResolutionCount(), 0u);
}

TEST_F(HttpBucketTest, AnAddressLongerThanTheBoundFaultsBeforeItsHead) {
  const std::string base = server.Url() + "/videos/English/";
  const std::string fits(kMaxAddressBytes - base.size() - 4, 'a');
  auto near = ResolveInFrames(engine, client, server.Url() + "/videos", "English/" + fits + ".mp4");
  ASSERT_TRUE(near.IsFaulted());
  EXPECT_NE(near.Error().find("no such object (HTTP 404)"), std::string::npos);  // asked for
  EXPECT_EQ(server.Requests().size(), 1u);

  auto over = ResolveInFrames(engine, client, server.Url() + "/videos", "English/" + fits + "a.mp4");
  ASSERT_TRUE(over.IsFaulted());
  EXPECT_NE(over.Error().find("3073 bytes long, more than the 3072 allowed"), std::string::npos) << over.Error();
  EXPECT_LT(over.Error().size(), 1000u);
  // Encoding counts: 1,100 spaces are 3,300 bytes of address.
  auto spaces = ResolveInFrames(engine, client, server.Url() + "/videos", "English/" + std::string(1100, ' ') + ".mp4");
  ASSERT_TRUE(spaces.IsFaulted());
  EXPECT_NE(spaces.Error().find("allowed"), std::string::npos) << spaces.Error();
  EXPECT_EQ(server.Requests().size(), 1u);
}

// The s3:// backend against the loopback server (it checks no signature): the endpoint's own
// path stays in what is sent and signed; settings that would inject into a request are refused.
TEST_F(HttpBucketTest, AnS3EndpointKeepsItsPathAndBadSettingsSendNothing) {
  server.Put("/gw/videos/catalogue/English/clip.mp4", "clip");
  ::setenv("AWS_ACCESS_KEY_ID", "AKID", 1);
  ::setenv("AWS_SECRET_ACCESS_KEY", "secret", 1);
  ::unsetenv("AWS_SESSION_TOKEN");
  ::unsetenv("AWS_REGION");
  ::setenv("AWS_ENDPOINT_URL", (server.Url() + "/gw/").c_str(), 1);
  auto r = ResolveInFrames(engine, client, "s3://videos/catalogue", "English/clip.mp4");
  ASSERT_TRUE(r.Succeeded()) << r.Error();
  EXPECT_EQ(r.Value().rfind(server.Url() + "/gw/videos/catalogue/English/clip.mp4?X-Amz-", 0), 0u) << r.Value();
  ASSERT_EQ(server.Requests().size(), 1u);
  EXPECT_EQ(server.Requests()[0], "HEAD /gw/videos/catalogue/English/clip.mp4");

  struct Case {
    const char* variable;
    std::string value;
    const char* problem;
  } cases[] = {
      {"AWS_SESSION_TOKEN", "token\r\nX-Injected: 1", "AWS_SESSION_TOKEN holds a control character"},
      {"AWS_ACCESS_KEY_ID", "AKID\n", "AWS_ACCESS_KEY_ID holds a control character"},
      {"AWS_SECRET_ACCESS_KEY", "sec\x7fret", "AWS_SECRET_ACCESS_KEY holds a control character"},
      {"AWS_REGION", "us-east-1/../x", "AWS_REGION"},
      {"AWS_ENDPOINT_URL", server.Url() + "/gw/../other", "AWS_ENDPOINT_URL has a path"},
      {"AWS_ENDPOINT_URL", "ftp://127.0.0.1", "AWS_ENDPOINT_URL is not an http:// or https:// address"},
  };
  const std::string endpoint = server.Url() + "/gw/";
  for (const Case& c : cases) {
    ::setenv(c.variable, c.value.c_str(), 1);
    auto bad = ResolveInFrames(engine, client, "s3://videos/catalogue", "English/clip.mp4");
    ASSERT_TRUE(bad.IsFaulted()) << c.variable;
    EXPECT_NE(bad.Error().find(c.problem), std::string::npos) << bad.Error();
    EXPECT_EQ(bad.Error().find(c.value), std::string::npos) << bad.Error();  // never the value
    EXPECT_EQ(CheckDependencies("s3://videos/catalogue"), kDependencyOther) << c.variable;
    EXPECT_NE(DependencyProblem(kDependencyOther, "s3://videos/catalogue").find(c.problem), std::string::npos)
        << c.variable;
    ::setenv("AWS_ACCESS_KEY_ID", "AKID", 1);
    ::setenv("AWS_SECRET_ACCESS_KEY", "secret", 1);
    ::unsetenv("AWS_SESSION_TOKEN");
    ::unsetenv("AWS_REGION");
    ::setenv("AWS_ENDPOINT_URL", endpoint.c_str(), 1);
  }
  EXPECT_EQ(server.Requests().size(), 1u);
  ::unsetenv("AWS_ACCESS_KEY_ID");
  ::unsetenv("AWS_SECRET_ACCESS_KEY");
  ::unsetenv("AWS_ENDPOINT_URL");
}

// Shutdown ends every look-up at once, without waiting for a timeout: the one in flight is
// aborted, the queued one and any asked for afterwards are cancelled, and the workers are
// joined.
TEST(StorageShutdownTest, AbortsTheRequestInFlightAndCancelsTheRest) {
  vitrine::testing::LoopbackHttpServer server;
  server.Hang(true);
  StorageOptions options;
  options.workers = 1;
  options.connectTimeoutMs = 60000;
  options.totalTimeoutMs = 120000;  // far longer than any test runs: only the abort can end it
  StorageClient client(options);
  auto inFlight = client.GetReferenceFromUrl(server.Url()).Child("a.mp4").GetDownloadUrlAsync();
  auto queued = client.GetReferenceFromUrl(server.Url()).Child("b.mp4").GetDownloadUrlAsync();
  std::this_thread::sleep_for(std::chrono::milliseconds(100));  // the first one is inside its HEAD
  client.Shutdown();
  EXPECT_TRUE(inFlight.IsCancelled()) << inFlight.Error();
  EXPECT_TRUE(queued.IsCancelled()) << queued.Error();
  auto after = client.GetReferenceFromUrl(server.Url()).Child("c.mp4").GetDownloadUrlAsync();
  EXPECT_TRUE(after.IsCancelled());
  client.Shutdown();  // twice is fine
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
  // Each non-zero status in words, naming no secret.
  struct Words {
    std::string address;
    std::int32_t status;
    const char* words;
  } words[] = {
      {"not an address", kDependencyBadAddress, "it is not an address (file://"},
      {"ftp://x/y", kDependencyUnsupportedScheme, "it names a scheme that is not supported"},
      {"s3://", kDependencyBadAddress, "it names no bucket"},
      {FileUrl(dir / "nowhere"), kDependencyFolderMissing, "the folder does not exist"},
      {FileUrl(dir / "locked"), kDependencyFolderUnreadable, "the folder cannot be read"},
      {"s3://videos/prefix", kDependencyOther, "no credentials (AWS_ACCESS_KEY_ID and AWS_SECRET_ACCESS_KEY"},
  };
  for (const Words& w : words)
    EXPECT_NE(DependencyProblem(w.status, w.address).find(w.words), std::string::npos)
        << w.address << ": " << DependencyProblem(w.status, w.address);
  EXPECT_EQ(DependencyProblem(kDependencyAvailable, FileUrl(dir / "bucket")), "");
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
