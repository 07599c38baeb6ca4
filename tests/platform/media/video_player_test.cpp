// The video player on the real libmpv, playing clips the test makes with ffmpeg, from a file
// and from a loopback HTTP server; and the scripted backend the page tests use.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <chrono>
#include <cmath>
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
#include "support/own_process.h"
#include "support/testing.h"

namespace vitrine::media {
namespace {
namespace fs = std::filesystem;
using vitrine::testing::StepUntil;


// A loopback server that answers every connection with the same raw bytes, `pause` apart
// from one another when asked (a server that dribbles its answer).
class CannedServer {
 public:
  // Sets up the socket before the thread starts, since the thread uses fd_ from its first poll.
  // Port 0 lets the system pick a free port, which getsockname then reads back for Url. The
  // request is never read: whatever a client asks, it gets the same answer. Connections are served
  // one after another, so a slow answer holds up the next client.
  explicit CannedServer(std::string answer, std::chrono::milliseconds pause = {})
      : answer_(std::move(answer)), pause_(pause) {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
    ::listen(fd_, 16);
    socklen_t len = sizeof a;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
    port_ = ntohs(a.sin_port);
    thread_ = std::thread([this] {
      while (!stop_) {
        // Waits at most 20 ms at a time, because a blocking accept would never notice stop_ and
        // the destructor's join would hang.
        pollfd p{fd_, POLLIN, 0};
        if (::poll(&p, 1, 20) <= 0) continue;
        int c = ::accept(fd_, nullptr, nullptr);
        if (c < 0) continue;
        ++connections_;
        // Without a pause the whole answer goes out in one step; with one, a single byte at a
        // time.
        std::size_t step = pause_.count() > 0 ? 1 : answer_.size();
        for (std::size_t i = 0; i < answer_.size() && !stop_; i += step) {
          // MSG_NOSIGNAL turns a client that hung up into an error return; otherwise SIGPIPE would
          // end the test process. The loop also watches stop_, so a long answer doesn't delay the
          // destructor.
          if (::send(c, answer_.data() + i, std::min(step, answer_.size() - i), MSG_NOSIGNAL) <= 0) break;
          std::this_thread::sleep_for(pause_);
        }
        ::close(c);
      }
    });
  }
  ~CannedServer() {
    // The order matters: the flag ends the loop, join waits for it, and only then is the socket
    // closed, so the thread never polls a closed descriptor.
    stop_ = true;
    thread_.join();
    ::close(fd_);
  }
  std::string Url() const { return "http://127.0.0.1:" + std::to_string(port_); }
  int Connections() const { return connections_; }

 private:
  std::string answer_;
  std::chrono::milliseconds pause_;
  int fd_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::atomic<int> connections_{0};
  std::thread thread_;
};

// `openssl s_server` serving the files of `dir` over https on loopback with a self-signed
// certificate for 127.0.0.1 (`cert`); stopped (by its own id) when this goes.
class TlsServer {
 public:
  // Starts the server in a child process and waits until it accepts connections. The constructor
  // reports no failure, so a test must check Listening itself.
  TlsServer(const fs::path& dir, const fs::path& cert, const fs::path& key) {
    port_ = vitrine::testing::RefusedPort();
    pid_ = ::fork();
    if (pid_ == 0) {
      // With -WWW the server looks files up relative to its working directory, hence the chdir.
      // The child leaves by _exit so that it runs none of the exit handlers and flushes none of
      // the buffers copied from the test process.
      if (::chdir(dir.c_str()) != 0) ::_exit(127);
      std::freopen("/dev/null", "w", stdout);
      std::freopen("/dev/null", "w", stderr);
      std::string port = std::to_string(port_);
      ::execlp("openssl", "openssl", "s_server", "-quiet", "-WWW", "-accept", port.c_str(), "-cert", cert.c_str(),
               "-key", key.c_str(), static_cast<char*>(nullptr));
      ::_exit(127);
    }
    // Tries up to 200 times, 10 ms apart, so a server that never comes up costs about 2 seconds.
    for (int i = 0; i < 200 && !Listening(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ~TlsServer() {
    // A failed fork leaves -1 here, and kill with -1 would signal every process the user may
    // signal. The waitpid reaps the child so that no zombie stays behind.
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  // Makes a real connection and drops it at once, so true means the port accepts clients at this
  // moment.
  bool Listening() const {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(std::uint16_t(port_));
    bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    ::close(fd);
    return ok;
  }
  std::string Url() const { return "https://127.0.0.1:" + std::to_string(port_); }

 private:
  int port_ = 0;
  // Stays -1 until fork has given a child, so the destructor can tell whether there is one to
  // stop.
  pid_t pid_ = -1;
};

// Gives each test an engine with one player whose events are counted in `started` and gathered in
// `errors`. The folder and the clips are made once and shared by the suite, so a file one test
// writes is still there for the next. Events and pictures arrive while the engine steps, so tests
// wait with StepUntil instead of reading state straight after Play.
class RealPlayerTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = new vitrine::testing::TempDir();
    // The space in the name makes every use of this clip also exercise the encoding in FileUrl; in
    // the shell command the path is quoted for the same reason.
    clip_ = *dir_ / "clip with space.mp4";
    std::string cmd = "ffmpeg -loglevel error -y -f lavfi -i testsrc=size=160x90:rate=25:duration=2 "
                      "-c:v libx264 -pix_fmt yuv420p -movflags +faststart '" + clip_.string() + "'";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << "ffmpeg could not make the clip";
    // 4096 equal bytes carry the .mp4 name but no MP4 structure, so the name passes and the
    // content fails.
    corrupt_ = dir_->Write("corrupt.mp4", std::string(4096, '\x5a'));
  }
  static void TearDownTestSuite() {
    delete dir_;
    dir_ = nullptr;
  }

  ~RealPlayerTest() override {
    // These settings are static and outlive the player, so a test that changed them would
    // otherwise affect the next.
    VideoPlayer::SetTrustedCertificates(nullptr);
    VideoPlayer::SetStartLimit(0);
  }
  // The backend and the audio output are set before the scene is loaded, so they are in place when
  // the player is made. The "null" output needs no sound card.
  RealPlayerTest() {
    VideoPlayer::SetBackendFactory(nullptr);
    VideoPlayer::SetDefaultAudioOutput("null");
    engine.LoadScene([this](Scene& s) {
      auto& p = s.CreateObject("Player").AddComponent<VideoPlayer>();
      p.targetTexture = frame;
      p.started.Subscribe([this](VideoPlayer&) { ++started; });
      p.errorReceived.Subscribe([this](VideoPlayer&, const std::string& why) { errors.push_back(why); });
      // The scene owns the component; this pointer is only good until another scene is loaded.
      player = &p;
    });
  }

  static std::string FileUrl(const fs::path& p) { return "file://" + cloud::EncodePath(p.string()); }

  // Plays `url` until it starts or fails; true when it failed without ever starting.
  bool FailsWithoutStarting(const std::string& url, double seconds = 10) {
    // Clears what an earlier call left behind, so the method can be used repeatedly in one test.
    errors.clear();
    started = 0;
    player->SetUrl(url);
    player->Play();
    // Running out of time returns false: a player that neither starts nor fails doesn't count as
    // having failed.
    if (!StepUntil(engine, [&] { return started > 0 || !errors.empty(); }, seconds)) return false;
    for (int i = 0; i < 5; ++i) engine.Step();  // a start or an opening that follows would show here
    return started == 0 && !errors.empty() && !player->IsPlaying();
  }

  // A pointer, so that the folder is made in SetUpTestSuite and removed in TearDownTestSuite and
  // not during static initialisation.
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
  // The library stays loaded once any test of this process has played: when it is loaded is
  // seen in a process of its own.
  vitrine::testing::ExpectInOwnProcess([this]() -> std::string {
    // A frame without a play request must not load the library either.
    engine.Step();
    if (MpvLoaded()) return "libmpv was loaded before anything played";
    player->SetUrl(FileUrl(clip_));
    player->Play();
    // The library loads on its own thread: the call returns without a backend, which comes
    // on a later frame.
    if (player->HasBackend()) return "Play returned with a backend: the library was loaded on the frame";
    if (!StepUntil(engine, [&] { return started > 0 || !errors.empty(); })) return "the clip neither started nor failed";
    if (!MpvLoaded()) return "the clip played without libmpv loaded";
    return "";
  });
  engine.Step();
  EXPECT_FALSE(player->IsPlaying());
  player->SetUrl(FileUrl(clip_));
  player->Play();
  ASSERT_TRUE(StepUntil(engine, [&] { return started > 0 || !errors.empty(); }));
  ASSERT_TRUE(errors.empty()) << errors[0];
  EXPECT_EQ(started, 1);
  EXPECT_TRUE(player->IsPlaying());
  EXPECT_NEAR(player->Length(), 2.0, 0.05);
  // The start event may come before the first picture, so the texture is waited for separately.
  ASSERT_TRUE(StepUntil(engine, [&] { return frame->width > 0; }));
  EXPECT_EQ(frame->width, 160);
  EXPECT_EQ(frame->height, 90);
  // The fourth byte is the alpha of the first pixel: the picture is opaque.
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
  // The outputs are tried in order: ALSA first, then the silent one where there is no card.
  VideoPlayer::SetDefaultAudioOutput("alsa,null");
  ::testing::internal::CaptureStderr();
  player->SetUrl(FileUrl(clip));
  player->Play();
  // The result is kept and asserted only after the capture has ended and the output is set back;
  // an ASSERT here would return with stderr still captured.
  const bool done = StepUntil(engine, [&] { return started > 0 || !errors.empty(); });
  player->Stop();
  // A few more frames give late messages the chance to be printed while stderr is still captured.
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
  // Playing past 0.3 s first makes a resume distinguishable from a restart at zero.
  ASSERT_TRUE(StepUntil(engine, [&] { return player->Time() > 0.3; }));
  player->Pause();
  EXPECT_FALSE(player->IsPlaying());
  // A condition that is never true turns StepUntil into a plain run of the given time.
  StepUntil(engine, [] { return false; }, 0.1);  // let the pause take hold
  const double paused = player->Time();
  StepUntil(engine, [] { return false; }, 0.3);
  EXPECT_NEAR(player->Time(), paused, 0.02);
  player->Play();
  EXPECT_TRUE(player->IsPlaying());
  // The time has to pass the paused position by 0.2 s, which shows that the clip really runs
  // again.
  ASSERT_TRUE(StepUntil(engine, [&] { return player->Time() > paused + 0.2; }));
  EXPECT_EQ(started, 1);  // resuming is not a new start
  player->Stop();
  EXPECT_FALSE(player->IsPlaying());
}

TEST_F(RealPlayerTest, ACorruptOrMissingFileRaisesTheErrorEventAndNeverStarts) {
  // The first file exists but can't be decoded, the second doesn't exist; both must end in the
  // same kind of message. `started` is never reset in the loop, so a start in either round would
  // show.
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
  // `errors` was just asserted empty, so what ends this wait comes from the second address.
  ASSERT_TRUE(StepUntil(engine, [&] { return !errors.empty(); }));
  for (const auto& line : capture.Lines()) {
    EXPECT_EQ(line.text.find("0123secret"), std::string::npos) << line.text;
    EXPECT_EQ(line.text.find("AKIDSECRET"), std::string::npos) << line.text;
  }
  for (const auto& e : errors) EXPECT_EQ(e.find("secret"), std::string::npos) << e;
}


// Objects named .mp4 that are something else: each names a resource outside the bucket (a
// local file beside it, one further up, and one on a loopback server). None is opened.
TEST_F(RealPlayerTest, AnObjectThatReferencesOtherResourcesFailsAndNothingElseIsOpened) {
  vitrine::testing::LoopbackHttpServer outside;
  outside.Put("/secret.mp4", vitrine::testing::ReadFile(clip_));
  const std::string far = outside.Url() + "/secret.mp4";
  // The targets are good copies of the clip: if a reference were followed, the player could start
  // and the test would see it.
  fs::copy_file(clip_, *dir_ / "secret.mp4", fs::copy_options::overwrite_existing);
  const std::string near = (*dir_ / "secret.mp4").string();
  struct Case {
    const char* name;
    std::string content;
  };
  const Case cases[] = {
      {"m3u", "#EXTM3U\n../../secret.mp4\n" + near + "\n" + far + "\n"},
      {"pls", "[playlist]\nFile1=" + far + "\nFile2=" + near + "\nNumberOfEntries=2\n"},
      {"edl", "# mpv EDL v0\n" + near + "\n" + far + "\n"},
      {"hls", "#EXTM3U\n#EXT-X-TARGETDURATION:2\n#EXTINF:2,\n" + far + "\n#EXTINF:2,\nfile://" + near +
                  "\n#EXT-X-ENDLIST\n"},
      {"cue", "FILE \"" + near + "\" MP4\nTRACK 01 AUDIO\nINDEX 01 00:00:00\n"},
  };
  vitrine::testing::LoopbackHttpServer bucket;
  log::Capture capture;
  for (const Case& c : cases) {
    // Objects lie two folders below dir_, so ../../secret.mp4 in the m3u case resolves to the copy
    // made above.
    const fs::path object = dir_->Write(std::string("bucket/English/") + c.name + ".mp4", c.content);
    EXPECT_TRUE(FailsWithoutStarting(FileUrl(object))) << c.name << " from a folder";
    bucket.Put(std::string("/English/") + c.name + ".mp4", c.content);
    EXPECT_TRUE(FailsWithoutStarting(bucket.Url() + "/English/" + c.name + ".mp4")) << c.name << " over http";
  }
  // The message with Requests()[0] is evaluated only when the check fails, that is when there is
  // an entry to show.
  EXPECT_TRUE(outside.Requests().empty()) << outside.Requests()[0];
  // A relative reference resolved against the bucket would show here as a request outside
  // /English/.
  for (const auto& request : bucket.Requests()) EXPECT_EQ(request.rfind("GET /English/", 0), 0u) << request;
  EXPECT_TRUE(capture.Contains(log::Level::Info, "could not be played"));
}

TEST_F(RealPlayerTest, OnlyARegularMp4FileOrAnHttpAddressIsOpened) {
  const fs::path fifo = *dir_ / "fifo.mp4";
  // A pipe left under this name would make mkfifo fail.
  fs::remove(fifo);
  // Opening a pipe that has no writer blocks, so it has to be refused by its file type, before any
  // read.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  fs::create_directories(*dir_ / "folder.mp4");
  fs::copy_file(clip_, *dir_ / "clip.m3u8", fs::copy_options::overwrite_existing);
  struct Case {
    std::string url;
    const char* why;
  };
  const Case cases[] = {
      {FileUrl(fifo), "not a regular file"},
      {"file:///dev/zero", "only .mp4"},
      {FileUrl(*dir_ / "folder.mp4"), "not a regular file"},
      {FileUrl(*dir_ / "clip.m3u8"), "only .mp4"},
      {FileUrl(*dir_ / "missing.mp4"), "no such file"},
      {"file://" + cloud::EncodePath(dir_->Path().string()) + "/x%00.mp4", "malformed"},
      {"file://" + cloud::EncodePath(dir_->Path().string()) + "/x%zz.mp4", "malformed"},
      {"file://elsewhere/tmp/x.mp4", "malformed"},
      {"edl://" + clip_.string(), "only file://"},
      {"memory://#EXTM3U.mp4", "only file://"},
      {"av://lavfi:testsrc.mp4", "only file://"},
      {"ftp://127.0.0.1/x.mp4", "only file://"},
      {"/tmp/x.mp4", "only file://"},
  };
  for (const Case& c : cases) {
    // Each address is tested twice: the check alone must give the expected reason, and the player
    // must then fail on the same address. %zz is refused because it is no hex pair, %00 because it
    // would put a NUL into the path.
    EXPECT_NE(CheckVideoAddress(c.url).find(c.why), std::string::npos) << c.url << ": " << CheckVideoAddress(c.url);
    EXPECT_TRUE(FailsWithoutStarting(c.url)) << c.url;
  }
  // A /dev path with an .mp4 name is not a regular file either.
  EXPECT_NE(CheckVideoAddress("file:///dev/null.mp4"), "");
  // Scheme and extension count in either case, and the extension is judged without the query that
  // follows it.
  for (const std::string& ok : {FileUrl(clip_), std::string("http://h/a.mp4?X-Amz-Signature=1"), std::string("HTTPS://h/A.MP4")})
    EXPECT_EQ(CheckVideoAddress(ok), "") << ok;
  fs::remove(fifo);
}

TEST_F(RealPlayerTest, ARedirectIsNeverFollowed) {
  vitrine::testing::LoopbackHttpServer other;
  // The target is playable, so following the redirect would give a start and a request in this
  // server's list.
  other.Put("/clip.mp4", vitrine::testing::ReadFile(clip_));
  CannedServer redirect("HTTP/1.1 302 Found\r\nLocation: " + other.Url() +
                        "/clip.mp4\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
  log::Capture capture;
  EXPECT_TRUE(FailsWithoutStarting(redirect.Url() + "/English/clip.mp4"));
  // Shows that the player did reach the redirecting server, so the failure isn't merely a refused
  // connection.
  EXPECT_GE(redirect.Connections(), 1);
  EXPECT_TRUE(other.Requests().empty());
  EXPECT_TRUE(capture.Contains(log::Level::Info, "redirects and other protocols are refused"));
}

TEST_F(RealPlayerTest, AStartThatTakesTooLongEndsInAnError) {
  // A status line, then one header byte every 100 ms: each read is quick, the whole never ends.
  CannedServer slow("HTTP/1.1 200 OK\r\nX-Slow: " + std::string(400, 'a') + "\r\n\r\n", std::chrono::milliseconds(100));
  // The answer has over 400 bytes, so at one per 100 ms it takes more than 40 s. The limit of 1 s
  // must end it well within the 5 s the test waits.
  VideoPlayer::SetStartLimit(1);
  player->SetUrl(slow.Url() + "/clip.mp4");
  player->Play();
  ASSERT_TRUE(StepUntil(engine, [&] { return !errors.empty(); }, 5));
  EXPECT_NE(errors[0].find("did not start within 1 s"), std::string::npos) << errors[0];
  EXPECT_EQ(started, 0);
  // The next request plays as usual.
  errors.clear();
  // The limit of 1 s still holds here, so this clip also has to start within it.
  player->SetUrl(FileUrl(clip_));
  player->Play();
  ASSERT_TRUE(StepUntil(engine, [&] { return started > 0 || !errors.empty(); }));
  EXPECT_TRUE(errors.empty()) << errors[0];
}

TEST_F(RealPlayerTest, CertificatesAreVerifiedAgainstTheTrustedStore) {
  const fs::path cert = *dir_ / "cert.pem", key = *dir_ / "key.pem";
  // The certificate names the address as an IP entry in subjectAltName, which is what the https
  // address is matched against. With the name in order, trust is what remains to decide between
  // the two attempts.
  std::string cmd = "openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=127.0.0.1 "
                    "-addext subjectAltName=IP:127.0.0.1 -keyout '" + key.string() + "' -out '" + cert.string() +
                    "' >/dev/null 2>&1";
  ASSERT_EQ(std::system(cmd.c_str()), 0) << "openssl could not make the certificate";
  fs::create_directories(*dir_ / "tls");
  fs::copy_file(clip_, *dir_ / "tls/clip.mp4", fs::copy_options::overwrite_existing);
  TlsServer server(*dir_ / "tls", cert, key);
  ASSERT_TRUE(server.Listening());

  // The system's store does not know this certificate.
  log::Capture capture;
  EXPECT_TRUE(FailsWithoutStarting(server.Url() + "/clip.mp4"));
  EXPECT_TRUE(capture.Contains(log::Level::Info, "certificate is not trusted"));

  // Trusted once it is the store: a new player asks for it.
  VideoPlayer::SetTrustedCertificates([cert] { return cert.string(); });
  // Loading this scene replaces the first player, so `player` must point to the new one before it
  // is used again. The lambdas feed the same counters; `started` is still 0 because the first
  // attempt never started.
  engine.LoadScene([this](Scene& s) {
    auto& p = s.CreateObject("Player").AddComponent<VideoPlayer>();
    p.started.Subscribe([this](VideoPlayer&) { ++started; });
    p.errorReceived.Subscribe([this](VideoPlayer&, const std::string& why) { errors.push_back(why); });
    player = &p;
  });
  errors.clear();
  player->SetUrl(server.Url() + "/clip.mp4");
  player->Play();
  ASSERT_TRUE(StepUntil(engine, [&] { return started > 0 || !errors.empty(); }));
  EXPECT_TRUE(errors.empty()) << errors[0];
}

TEST_F(RealPlayerTest, AnExtremePixelAspectGivesABoundedPicture) {
  // 256 x 256 pixels shown 4000 times as tall as wide: the container's pixel aspect box
  // (written for 1:2 by ffmpeg) says 1:4000.
  const fs::path tall = *dir_ / "tall.mp4";
  std::string cmd = "ffmpeg -loglevel error -y -f lavfi -i testsrc=size=256x256:rate=25:duration=1 "
                    "-vf setsar=1/2 -c:v libx264 -pix_fmt yuv420p '" + tall.string() + "'";
  ASSERT_EQ(std::system(cmd.c_str()), 0) << "ffmpeg could not make the clip";
  std::string bytes = vitrine::testing::ReadFile(tall);
  // The setsar filter makes ffmpeg write this box. Its four-letter type is followed by two 32-bit
  // big-endian numbers, the horizontal and the vertical spacing.
  const std::size_t box = bytes.find("pasp");
  ASSERT_NE(box, std::string::npos);
  // Writes 1 and 0x0FA0, which is 4000. Eight bytes replace eight, so the sizes and offsets stored
  // elsewhere in the file stay right. The explicit length keeps the zeros in the string.
  bytes.replace(box + 4, 8, std::string("\0\0\0\x01\0\0\x0f\xa0", 8));
  dir_->Write("tall.mp4", bytes);
  player->SetUrl(FileUrl(tall));
  player->Play();
  ASSERT_TRUE(StepUntil(engine, [&] { return frame->version >= 3 || !errors.empty(); }));  // a few pictures
  ASSERT_TRUE(errors.empty()) << errors[0];
  // The picture is shown as 256 x 1024000. Brought down to a height of 960 its width would be
  // 0.24, which is raised to 1 so that the picture never has an empty side.
  EXPECT_EQ(frame->height, 960);
  EXPECT_EQ(frame->width, 1);
}

TEST_F(RealPlayerTest, APictureLargerThanTheDecoderTakesEndsInAnError) {
  const fs::path big = *dir_ / "big.mp4";
  // 0.04 s at 25 frames a second is a single picture, enough to be refused and quick to make.
  std::string cmd = "ffmpeg -loglevel error -y -f lavfi -i testsrc=size=4096x2304:rate=25:duration=0.04 "
                    "-c:v libx264 -preset ultrafast -pix_fmt yuv420p '" + big.string() + "'";
  ASSERT_EQ(std::system(cmd.c_str()), 0) << "ffmpeg could not make the clip";
  EXPECT_TRUE(FailsWithoutStarting(FileUrl(big)));
  EXPECT_LE(frame->width * frame->height, 960 * 540);
}

TEST(BoundPictureTest, KeepsTheShapeWithinTheSidesAndTheBytes) {
  struct Case {
    double w, h;
    int ew, eh;
  };
  // 1920 x 1080 is halved to fit 960 x 540. 960 x 960 already fits the longest side but has 921600
  // pixels against 518400 allowed; the root of that ratio is 0.75, giving 720 x 720. Sides that
  // are zero, negative, infinite or not a number give 0 x 0, while a tiny positive side gives 1.
  const Case cases[] = {
      {160, 90, 160, 90},     {1920, 1080, 960, 540},  {960, 960, 720, 720},    {256, 1024000, 1, 960},
      {1024000, 256, 960, 1}, {0, 90, 0, 0},           {-5, 9, 0, 0},           {NAN, 9, 0, 0},
      {INFINITY, 9, 0, 0},    {0.4, 0.4, 1, 1},
  };
  for (const Case& c : cases) {
    PictureSize s = BoundPicture(c.w, c.h);
    EXPECT_EQ(s.width, c.ew) << c.w << "x" << c.h;
    EXPECT_EQ(s.height, c.eh) << c.w << "x" << c.h;
    EXPECT_LE(double(s.width) * s.height, 960.0 * 540.0);
  }
}

TEST_F(RealPlayerTest, AtItsEndTheClipReportsEndedAtItsFullLengthAndPlaysAgainFromTheStart) {
  int ended = 0;
  player->ended.Subscribe([&](VideoPlayer&) { ++ended; });
  player->SetUrl(FileUrl(clip_));
  player->Play();
  ASSERT_TRUE(StepUntil(engine, [&] { return ended > 0 || !errors.empty(); }));
  ASSERT_TRUE(errors.empty()) << errors[0];
  EXPECT_FALSE(player->IsPlaying());
  // Exact equality is meant: at the end the time is the length itself, not the position of the
  // last picture.
  EXPECT_DOUBLE_EQ(player->Time(), player->Length());
  EXPECT_NEAR(player->Length(), 2.0, 0.05);
  player->Play();
  // Unlike resuming from a pause, playing after the end is a new start and raises the event a
  // second time.
  ASSERT_TRUE(StepUntil(engine, [&] { return started == 2; }));
  // A time below half the length shows that the clip began again and didn't stay at its end.
  EXPECT_LT(player->Time(), 1.0);
}

TEST(ScriptedVideoTest, DeliversItsEventsOnTheNextFrame) {
  // Installed before the scene makes its player, so that the player works with the script and not
  // with libmpv.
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
  // The play request reaches the script within the call itself; only what the script reports back
  // waits for a frame.
  EXPECT_EQ(script->calls, std::vector<std::string>{"play file:///a.mp4"});
  script->Start(3);
  // Start has been called but no frame has run, so the event must still be pending; the next Step
  // delivers it.
  EXPECT_EQ(started, 0);
  engine.Step();
  EXPECT_EQ(started, 1);
  EXPECT_EQ(player->Length(), 3);
  script->Fail("gone");
  engine.Step();
  EXPECT_EQ(error, "gone");
  int ended = 0;
  player->ended.Subscribe([&](VideoPlayer&) { ++ended; });
  script->End();
  engine.Step();
  EXPECT_EQ(ended, 1);
  // The installation is shared beyond this test. The checks above are EXPECTs, which carry on
  // after a failure, so this line is still reached.
  ScriptedVideo::Uninstall();
}

}  // namespace
}  // namespace vitrine::media
