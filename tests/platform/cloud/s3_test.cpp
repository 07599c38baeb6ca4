// The s3:// backend against a real S3 store on loopback that checks signatures (one for the
// whole run, tests/support/s3_store_fixture.sh), its presigned addresses played by libmpv.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <vector>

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

// Passes every connection on 127.0.0.1:`from` through to 127.0.0.1:`to`, bytes unchanged: the
// store heard on another port. Listening() is false when `from` cannot be bound.
class Forwarder {
 public:
  Forwarder(int from, int to) : to_(to) {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    int on = 1;
    ::setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in a = Loopback(from);
    listening_ = ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 && ::listen(fd_, 16) == 0;
    if (listening_) thread_ = std::thread([this] { Serve(); });
  }
  ~Forwarder() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    for (auto& t : pipes_) t.join();
    ::close(fd_);
  }
  bool Listening() const { return listening_; }

 private:
  static sockaddr_in Loopback(int port) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(std::uint16_t(port));
    return a;
  }
  void Serve() {
    while (!stop_) {
      pollfd p{fd_, POLLIN, 0};
      if (::poll(&p, 1, 20) <= 0) continue;
      int c = ::accept(fd_, nullptr, nullptr);
      if (c < 0) continue;
      pipes_.emplace_back([this, c] { Pipe(c); });
    }
  }
  void Pipe(int client) {
    int server = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a = Loopback(to_);
    if (::connect(server, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) {
      char buffer[16384];
      pollfd p[2] = {{client, POLLIN, 0}, {server, POLLIN, 0}};
      bool open = true;
      while (open && !stop_) {
        if (::poll(p, 2, 20) <= 0) continue;
        for (int i = 0; i < 2 && open; ++i) {
          if (!(p[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
          ssize_t n = ::recv(p[i].fd, buffer, sizeof buffer, 0);
          if (n <= 0 || ::send(p[1 - i].fd, buffer, std::size_t(n), MSG_NOSIGNAL) != n) open = false;
        }
      }
    }
    ::close(server);
    ::close(client);
  }
  int fd_ = -1;
  int to_;
  bool listening_ = false;
  std::atomic<bool> stop_{false};
  std::thread thread_;
  std::vector<std::thread> pipes_;
};

std::string Fixture() { return std::string(VITRINE_SOURCE_DIR) + "/tests/support/s3_store_fixture.sh"; }

// One store serves every case of a run: ctest starts it first (its fixture s3_store) and names
// the folder of its state in VITRINE_S3_STORE. Started by hand, the executable starts its own,
// stopped when the suite ends or, should the process crash, by the store's watchdog.
class S3StoreTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    fs::path state;
    if (const char* shared = std::getenv("VITRINE_S3_STORE"); shared && *shared) {
      state = shared;
    } else {
      own_ = new vitrine::testing::TempDir();
      state = own_->Path() / "s3";
      const std::string up = "S3_OWNER_PID=" + std::to_string(::getpid()) + " bash " + Fixture() + " up " +
                             state.string() + " >/dev/null";
      std::system(up.c_str());  // what became of it is in the state file
    }
    const fs::path file = state / "store.env";
    const std::string line = vitrine::testing::ReadFile(file);
    auto value = [&](const std::string& key) -> std::string {
      if (line.rfind(key + "=", 0) != 0) return "";
      std::string v = line.substr(key.size() + 1);
      while (!v.empty() && (v.back() == '\n' || v.back() == '\r')) v.pop_back();
      return v;
    };
    endpoint_ = value("endpoint");
    if (endpoint_.empty()) {
      skip_ = value("missing");
      if (!skip_.empty()) return;
      if (!value("failed").empty())
        failure_ = "the S3 store of this run failed: " + value("failed");
      else if (line.empty())
        failure_ = "no S3 store: " + file.string() + " is missing or empty (did the fixture s3_store_up run?)";
      else
        failure_ = file.string() + " holds no endpoint: " + line;
      return;
    }
    const std::size_t colon = endpoint_.rfind(':');
    gateway_ = colon == std::string::npos ? 0 : std::atoi(endpoint_.c_str() + colon + 1);
    if (gateway_ <= 0) failure_ = file.string() + " holds no port: " + endpoint_;
  }
  static void TearDownTestSuite() {
    if (own_) {
      std::string down = "bash " + Fixture() + " down " + (own_->Path() / "s3").string();
      std::system(down.c_str());
    }
    delete own_;
    own_ = nullptr;
  }

  void SetUp() override {
    if (!skip_.empty()) GTEST_SKIP() << skip_;
    ASSERT_TRUE(failure_.empty()) << failure_;
    ::setenv("AWS_ENDPOINT_URL", endpoint_.c_str(), 1);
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

  static inline vitrine::testing::TempDir* own_ = nullptr;  // the store started by this process
  static inline std::string skip_, failure_, endpoint_;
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

// An endpoint written with its scheme's default port: the Host that is signed is the one that
// goes out (without the port), so the store accepts the HEAD and the presigned GET alike.
TEST_F(S3StoreTest, AnEndpointWithTheDefaultPortWrittenOutSignsTheHostAsSent) {
  Forwarder port80(80, gateway_);
  if (!port80.Listening()) GTEST_SKIP() << "port 80 cannot be bound here (not root, or taken)";
  StorageClient client;
  for (const char* endpoint : {"http://127.0.0.1:80", "http://127.0.0.1:80/", "http://127.0.0.1"}) {
    ::setenv("AWS_ENDPOINT_URL", endpoint, 1);
    auto r = Resolve(client, "English/clip.mp4");
    ASSERT_TRUE(r.Succeeded()) << endpoint << ": " << r.Error();
    EXPECT_EQ(r.Value().rfind("http://127.0.0.1/videos/catalogue/English/clip.mp4?", 0), 0u) << r.Value();
    EXPECT_EQ(Play(r.Value()), "") << endpoint;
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
