// The real video backend: libmpv, loaded with dlopen on the first playback so that a run
// that never plays a video never pays for its libraries. Pictures come through libmpv's
// software render API into the player's changeable texture; events come from libmpv's own
// thread through its wake-up callback and are read on the main thread.
//
// The player opens exactly the one address it is given and nothing it finds inside: only
// file://, http:// and https:// addresses of .mp4 objects; the mp4 demuxer is forced (no
// playlist, edit list, manifest or chapter file is ever parsed), data references and files
// found beside the video are never opened, the demuxer may open no protocol at all, the
// stream only the address's own, a redirect is never followed, and certificates are
// verified. A local address must name a regular file. Every start ends in playback or an
// error within a bounded time, and the picture is bounded in both sides and in bytes, both
// where it is decoded and where it is drawn.
//
// Does not support: seeking, subtitles, hardware decoding, containers other than mp4.
#include <dlfcn.h>
#include <mpv/client.h>
#include <mpv/render.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <optional>
#include <initializer_list>
#include <thread>
#include <vector>

#include "platform/base/redact.h"
#include "platform/media/video_player.h"
#include "platform/scene/engine.h"

namespace vitrine::media {
namespace {

// The libmpv entry points we use, resolved once per process.
struct Mpv {
  decltype(&mpv_create) create = nullptr;
  decltype(&mpv_initialize) initialize = nullptr;
  decltype(&mpv_set_option_string) setOptionString = nullptr;
  decltype(&mpv_command_async) commandAsync = nullptr;
  decltype(&mpv_observe_property) observeProperty = nullptr;
  decltype(&mpv_wait_event) waitEvent = nullptr;
  decltype(&mpv_set_wakeup_callback) setWakeupCallback = nullptr;
  decltype(&mpv_terminate_destroy) terminateDestroy = nullptr;
  decltype(&mpv_request_log_messages) requestLogMessages = nullptr;
  decltype(&mpv_error_string) errorString = nullptr;
  decltype(&mpv_render_context_create) renderCreate = nullptr;
  decltype(&mpv_render_context_set_update_callback) renderSetUpdate = nullptr;
  decltype(&mpv_render_context_update) renderUpdate = nullptr;
  decltype(&mpv_render_context_render) render = nullptr;
  decltype(&mpv_render_context_free) renderFree = nullptr;
  std::string error;
};

std::atomic<bool> gLoaded{false};
std::atomic<bool> gLoadFinished{false};  // loaded or failed: Library() returns at once

// libasound prints its own lines straight to stderr when it finds no sound card (a headless
// machine, a container); what matters of them reaches our log through libmpv's own line
// ("ao/alsa: Playback open error ..."), so its printer is replaced by one that drops them.
void QuietAlsa(const char*, int, const char*, int, const char*, ...) {}

void SilenceAlsaPrinter() {
  void* alsa = dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL | RTLD_NOLOAD);  // only if libmpv loaded it
  if (!alsa) return;
  using Printer = void (*)(const char*, int, const char*, int, const char*, ...);
  if (auto set = reinterpret_cast<int (*)(Printer)>(dlsym(alsa, "snd_lib_error_set_handler"))) set(&QuietAlsa);
  dlclose(alsa);  // drops only the reference taken here; libmpv's own stays
}

const Mpv& Library() {
  static Mpv mpv = [] {
    Mpv m;
    void* lib = dlopen("libmpv.so.2", RTLD_NOW | RTLD_LOCAL);
    if (!lib) lib = dlopen("libmpv.so.1", RTLD_NOW | RTLD_LOCAL);
    if (!lib) {
      m.error = "the video library (libmpv) could not be loaded";
      gLoadFinished = true;
      return m;
    }
    bool ok = true;
    auto get = [&](auto& fn, const char* name) {
      fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(dlsym(lib, name));
      if (!fn) ok = false;
    };
    get(m.create, "mpv_create");
    get(m.initialize, "mpv_initialize");
    get(m.setOptionString, "mpv_set_option_string");
    get(m.commandAsync, "mpv_command_async");
    get(m.observeProperty, "mpv_observe_property");
    get(m.waitEvent, "mpv_wait_event");
    get(m.setWakeupCallback, "mpv_set_wakeup_callback");
    get(m.terminateDestroy, "mpv_terminate_destroy");
    get(m.requestLogMessages, "mpv_request_log_messages");
    get(m.errorString, "mpv_error_string");
    get(m.renderCreate, "mpv_render_context_create");
    get(m.renderSetUpdate, "mpv_render_context_set_update_callback");
    get(m.renderUpdate, "mpv_render_context_update");
    get(m.render, "mpv_render_context_render");
    get(m.renderFree, "mpv_render_context_free");
    if (!ok) m.error = "the video library (libmpv) lacks a function this app needs";
    else gLoaded = true;
    SilenceAlsaPrinter();
    // Never dlclose: libmpv's threads and atexit handlers must stay mapped.
    gLoadFinished = true;
    return m;
  }();
  return mpv;
}

// Loads the library on a thread of its own, so that the frame that first plays does not
// wait for it. Joined before the library is used, when a player goes, and at the latest when
// the process ends.
struct Preloader {
  std::mutex mutex;
  std::thread thread;
  void Start() {
    std::lock_guard<std::mutex> lock(mutex);
    if (thread.joinable() || gLoadFinished) return;
    thread = std::thread([] { Library(); });
  }
  void Join() {
    std::lock_guard<std::mutex> lock(mutex);
    if (thread.joinable()) thread.join();
  }
  ~Preloader() { Join(); }
};
Preloader& ThePreloader() {
  static Preloader preloader;
  return preloader;
}

// The largest picture the decoder makes (3840 x 2160: 12 MB a frame in 4:2:0).
constexpr long kMaxDecodedPixels = 3840L * 2160L;

// Seconds from a request to playback before the start is given up.
constexpr double kDefaultStartLimit = 10.0;

std::string Lower(std::string s) {
  for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// The path of a file:// address, percent-decoded; nullopt when it is malformed, carries a NUL
// or names a host.
std::optional<std::string> LocalPath(const std::string& url) {
  std::string rest = url.substr(7);
  if (rest.empty() || rest[0] != '/') return std::nullopt;  // file://host/... is not ours
  rest = rest.substr(0, rest.find_first_of("?#"));
  std::string out;
  for (std::size_t i = 0; i < rest.size(); ++i) {
    if (rest[i] != '%') {
      out += rest[i];
      continue;
    }
    if (i + 2 >= rest.size() || !std::isxdigit(static_cast<unsigned char>(rest[i + 1])) ||
        !std::isxdigit(static_cast<unsigned char>(rest[i + 2])))
      return std::nullopt;
    char c = char(std::stoi(rest.substr(i + 1, 2), nullptr, 16));
    if (c == '\0') return std::nullopt;
    out += c;
    i += 2;
  }
  return out;
}

}  // namespace

std::string CheckVideoAddress(const std::string& url) {
  const std::size_t mark = url.find("://");
  const std::string scheme = mark == std::string::npos ? std::string() : Lower(url.substr(0, mark + 3));
  if (scheme != "file://" && scheme != "http://" && scheme != "https://")
    return "only file://, http:// and https:// addresses are played";
  const std::string path = Lower(url.substr(0, url.find_first_of("?#")));
  if (path.size() < mark + 3 + 4 || path.compare(path.size() - 4, 4, ".mp4") != 0) return "only .mp4 objects are played";
  if (scheme == "file://") {
    std::optional<std::string> local = LocalPath(url);
    if (!local) return "the file address is malformed";
    struct stat st {};
    if (::stat(local->c_str(), &st) != 0) return "there is no such file";
    if (!S_ISREG(st.st_mode)) return "it is not a regular file";
  }
  return {};
}

namespace {


// Shared with libmpv's callbacks, which may fire on its threads until the handle is gone.
struct Relay {
  std::weak_ptr<Relay> self;
  std::weak_ptr<MainThreadQueue> queue;
  std::function<void()> drain;  // set once, before the callbacks are installed
  std::atomic<bool> drainPosted{false};
  std::atomic<bool> framePending{false};
};

using Clock = std::chrono::steady_clock;

class MpvBackend : public VideoBackend {
 public:
  MpvBackend(const Mpv& mpv, const BackendConfig& config)
      : mpv_(mpv), notify_(config.notify), certificates_(config.certificates),
        startLimit_(config.startLimit > 0 ? config.startLimit : kDefaultStartLimit) {
    relay_ = std::make_shared<Relay>();
    relay_->self = relay_;
    relay_->queue = config.queue;
    handle_ = mpv_.create();
    if (!handle_) throw std::runtime_error("libmpv could not make a player");
    auto opt = [&](const char* name, const std::string& value) {
      return mpv_.setOptionString(handle_, name, value.c_str()) >= 0;
    };
    // What keeps the player to the one address: none of these may be missing.
    bool held = opt("demuxer", "lavf") && opt("demuxer-lavf-format", "mp4") &&
                opt("demuxer-lavf-o", "enable_drefs=0,protocol_whitelist=none") &&
                opt("access-references", "no") && opt("load-unsafe-playlists", "no") &&
                opt("ordered-chapters", "no") && opt("sub-auto", "no") && opt("audio-file-auto", "no") &&
                opt("tls-verify", "yes") && opt("stream-lavf-o", "max_redirects=0,protocol_whitelist=none");
    if (!held) {
      mpv_.terminateDestroy(handle_);
      handle_ = nullptr;
      throw std::runtime_error("the video library (libmpv) lacks an option that keeps the player to its address");
    }
    opt("cover-art-auto", "no");
    // The decoder refuses pictures of more than 3840 x 2160 pixels (a few bytes of header can
    // ask for any size); such a video ends in an error.
    opt("vd-lavc-o", "max_pixels=" + std::to_string(kMaxDecodedPixels));
    opt("vo", config.renderFrames ? "libmpv" : "null");
    opt("ao", config.audioOutput.empty() ? "pulse,alsa,null" : config.audioOutput);
    opt("idle", "yes");
    opt("terminal", "no");
    opt("config", "no");
    opt("ytdl", "no");
    opt("load-scripts", "no");
    opt("osc", "no");
    opt("input-default-bindings", "no");
    opt("network-timeout", "8");
    opt("gpu-hwdec-interop", "no");
    opt("hwdec", "no");
    opt("keep-open", "no");
    opt("audio-display", "no");
    opt("sw-fast", "yes");
    if (mpv_.initialize(handle_) < 0) {
      mpv_.terminateDestroy(handle_);
      handle_ = nullptr;
      throw std::runtime_error("libmpv could not start");
    }
    mpv_.requestLogMessages(handle_, "warn");
    // Read through observation, never with a blocking get: while the video output waits for
    // a frame to be rendered, a get on the core would wait too, and the render with it.
    const char* observed[] = {"time-pos", "duration", "dwidth", "dheight"};
    for (std::uint64_t i = 0; i < 4; ++i) mpv_.observeProperty(handle_, i, observed[i], MPV_FORMAT_DOUBLE);
    if (config.renderFrames) {
      mpv_render_param params[] = {{MPV_RENDER_PARAM_API_TYPE, const_cast<char*>(MPV_RENDER_API_TYPE_SW)},
                                   {MPV_RENDER_PARAM_INVALID, nullptr}};
      if (mpv_.renderCreate(&render_, handle_, params) < 0) render_ = nullptr;
    }
    Relay* relay = relay_.get();
    relay_->drain = [this] { Drain(); };
    mpv_.setWakeupCallback(handle_, &MpvBackend::Wakeup, relay);
    if (render_) mpv_.renderSetUpdate(render_, &MpvBackend::FrameReady, relay);
  }

  ~MpvBackend() override {
    if (render_) mpv_.renderFree(render_);
    if (handle_) {
      mpv_.setWakeupCallback(handle_, nullptr, nullptr);
      mpv_.terminateDestroy(handle_);
    }
    relay_->drain = nullptr;
  }

  void Play(const std::string& url) override {
    if (loaded_ && !ended_ && url == loadedUrl_) {
      Command({"set", "pause", "no"});
      paused_ = false;
      playing_ = started_;
      return;
    }
    if (std::string why = CheckVideoAddress(url); !why.empty()) {
      Command({"stop"});
      Forget();
      notify_({BackendNotice::Log, RedactAddresses(url) + " is not played: " + why});
      notify_({BackendNotice::Failed, "the video could not be played: " + why});
      return;
    }
    // The stream may speak the address's own protocol and the transport under it, no other.
    const bool secure = Lower(url.substr(0, url.find(':'))) == "https";
    Command({"set", "stream-lavf-o",
             secure ? "max_redirects=0,protocol_whitelist=[https,tls,tcp]" : "max_redirects=0,protocol_whitelist=[http,tcp]"});
    if (secure) {
      struct stat st {};
      std::string file = certificates_ ? certificates_() : std::string();
      // A folder of certificates cannot be named to the stream: the system's default then.
      Command({"set", "tls-ca-file", ::stat(file.c_str(), &st) == 0 && S_ISREG(st.st_mode) ? file.c_str() : ""});
    }
    Command({"set", "pause", "no"});
    Command({"loadfile", url.c_str(), "replace"});
    Forget();
    loadedUrl_ = url;
    loaded_ = true;
    awaitingEntry_ = true;
    requested_ = Clock::now();
  }

  void Pause() override {
    if (!handle_) return;
    Command({"set", "pause", "yes"});
    paused_ = true;
    playing_ = false;
  }

  void Stop() override {
    Command({"stop"});
    Forget();
  }

  bool IsPlaying() const override { return playing_; }
  double Time() const override { return values_[0]; }
  double Length() const override { return values_[1]; }

  void Present(Texture* texture) override {
    Drain();  // also on frames the wake-up's own post has not reached yet
    CheckStartLimit();
    if (!texture || !render_) return;
    relay_->framePending = false;  // the update below is cheap: ask every frame
    if (!(mpv_.renderUpdate(render_) & MPV_RENDER_UPDATE_FRAME)) return;
    // A frame the render context announces must be rendered, or libmpv holds playback back
    // waiting for it: when the display size is not known yet, render at the last one.
    PictureSize size = BoundPicture(values_[2], values_[3]);
    if (size.width <= 0) size = BoundPicture(texture->width > 1 ? texture->width : 320, texture->height > 1 ? texture->height : 180);
    int dims[2] = {size.width, size.height};
    std::size_t stride = std::size_t(size.width) * 4;
    const std::size_t bytes = stride * std::size_t(size.height);
    // Two buffers take turns: the one drawn into here and the texture's, which comes back
    // for the next picture; neither is made again while the size holds.
    if (pixels_.size() != bytes) pixels_.assign(bytes, 0);
    char format[] = "rgb0";
    mpv_render_param params[] = {{MPV_RENDER_PARAM_SW_SIZE, dims},
                                 {MPV_RENDER_PARAM_SW_FORMAT, format},
                                 {MPV_RENDER_PARAM_SW_STRIDE, &stride},
                                 {MPV_RENDER_PARAM_SW_POINTER, pixels_.data()},
                                 {MPV_RENDER_PARAM_INVALID, nullptr}};
    if (mpv_.render(render_, params) < 0) return;
    // Only a picture of the address now asked for, once it plays: never the last one of
    // another video while this one loads.
    if (!started_) return;
    for (std::size_t i = 3; i < pixels_.size(); i += 4) pixels_[i] = 255;
    std::vector<std::uint8_t> previous = std::move(texture->rgba);
    texture->SetPixels(size.width, size.height, std::move(pixels_));
    pixels_ = std::move(previous);
  }

 private:
  // Every command is asynchronous: a synchronous one waits for the core, which may itself be
  // waiting for the next frame to be rendered here on the main thread.
  void Command(std::initializer_list<const char*> words) {
    std::vector<const char*> args(words);
    args.push_back(nullptr);
    mpv_.commandAsync(handle_, 0, args.data());
  }

  // Nothing loaded: what a new address or a stop starts from.
  void Forget() {
    loadedUrl_.clear();
    entry_ = -1;
    awaitingEntry_ = false;
    loaded_ = false;
    ended_ = false;
    started_ = false;
    paused_ = false;
    playing_ = false;
    certificateRefused_ = false;
    failure_.reset();
    values_[0] = values_[1] = 0;
  }

  void CheckStartLimit() {
    if (!loaded_ || started_ || ended_) return;
    if (std::chrono::duration<double>(Clock::now() - requested_).count() < startLimit_) return;
    const std::string where = RedactAddresses(loadedUrl_);
    Command({"stop"});
    Forget();
    ended_ = true;  // until the next Play
    char limit[32];
    std::snprintf(limit, sizeof limit, "%g", startLimit_);
    notify_({BackendNotice::Log, where + " did not start within " + limit + " s: given up"});
    notify_({BackendNotice::Failed, std::string("the video did not start within ") + limit + " s"});
  }

  static void Wakeup(void* data) {
    auto* relay = static_cast<Relay*>(data);
    if (relay->drainPosted.exchange(true)) return;
    // The relay is alive here: the backend destroys the handle, which waits for these
    // callbacks, before the relay. The posted work holds it, and finds `drain` empty once
    // the backend is gone.
    std::shared_ptr<Relay> held = relay->self.lock();
    if (!held) return;
    if (auto q = held->queue.lock())
      q->Post([held] {
        held->drainPosted = false;
        if (held->drain) held->drain();
      });
  }
  static void FrameReady(void* data) {
    auto* relay = static_cast<Relay*>(data);
    relay->framePending = true;
    Wakeup(data);
  }

  void Ended(const mpv_event_end_file& end) {
    const std::string where = RedactAddresses(loadedUrl_);
    playing_ = false;
    ended_ = true;
    started_ = false;
    switch (end.reason) {
      case MPV_END_FILE_REASON_EOF:
        values_[0] = values_[1];  // it ran to its end
        notify_({BackendNotice::Ended, {}});
        break;
      case MPV_END_FILE_REASON_ERROR:
        // libmpv's log lines reach us apart from its events and may come after the end: the
        // failure waits a moment for the line that says why (a refused certificate).
        failure_ = FailureToSay{mpv_.errorString(end.error), Clock::now() + std::chrono::milliseconds(300)};
        SayFailure();
        break;
      case MPV_END_FILE_REASON_REDIRECT:  // it named other resources: none of them is opened
        notify_({BackendNotice::Log, where + " refers to other resources, which are never opened"});
        notify_({BackendNotice::Failed, "the video could not be played: it is a reference to other resources"});
        break;
      default: break;  // stopped or replaced: asked for
    }
  }

  // The failure of the file that ended with an error, once its reason is known or the wait
  // for it is over.
  void SayFailure() {
    if (!failure_ || (!certificateRefused_ && Clock::now() < failure_->deadline)) return;
    std::string why = failure_->what;
    failure_.reset();
    if (certificateRefused_) why += ": the server's certificate is not trusted";
    notify_({BackendNotice::Log, RedactAddresses(loadedUrl_) + " could not be played: " + why +
                                     " (redirects and other protocols are refused)"});
    notify_({BackendNotice::Failed, "the video could not be played: " + why});
  }

  void Drain() {
    DrainEvents();
    SayFailure();
  }

  void DrainEvents() {
    while (handle_) {
      mpv_event* e = mpv_.waitEvent(handle_, 0);
      if (!e || e->event_id == MPV_EVENT_NONE) break;
      switch (e->event_id) {
        case MPV_EVENT_START_FILE:
          if (awaitingEntry_) {
            entry_ = static_cast<mpv_event_start_file*>(e->data)->playlist_entry_id;
            awaitingEntry_ = false;
          }
          break;
        case MPV_EVENT_PLAYBACK_RESTART:
          if (loaded_ && !started_ && !ended_ && !awaitingEntry_) {
            started_ = true;
            playing_ = !paused_;
            notify_({BackendNotice::Started, {}});
          }
          break;
        case MPV_EVENT_END_FILE: {
          auto* end = static_cast<mpv_event_end_file*>(e->data);
          if (!loaded_ || ended_ || awaitingEntry_ || end->playlist_entry_id != entry_) break;  // an older file
          Ended(*end);
          break;
        }
        case MPV_EVENT_PROPERTY_CHANGE: {
          auto* p = static_cast<mpv_event_property*>(e->data);
          if (e->reply_userdata >= 4) break;
          const bool known = p->format == MPV_FORMAT_DOUBLE && p->data;
          // Position and length go unknown as a file ends: an ended clip keeps them.
          if (e->reply_userdata < 2 && !known && ended_) break;
          values_[e->reply_userdata] = known ? *static_cast<double*>(p->data) : 0.0;
          break;
        }
        case MPV_EVENT_LOG_MESSAGE: {
          auto* m = static_cast<mpv_event_log_message*>(e->data);
          std::string line = std::string(m->prefix) + ": " + m->text;
          while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
          if (Lower(line).find("certificate") != std::string::npos) certificateRefused_ = true;
          notify_({BackendNotice::Log, RedactAddresses(line)});
          break;
        }
        default: break;
      }
    }
  }

  const Mpv& mpv_;
  VideoBackend::Notify notify_;
  std::function<std::string()> certificates_;
  double startLimit_;
  std::shared_ptr<Relay> relay_;
  mpv_handle* handle_ = nullptr;
  mpv_render_context* render_ = nullptr;
  std::vector<std::uint8_t> pixels_;  // the picture buffer, reused while the size holds
  std::string loadedUrl_;
  std::int64_t entry_ = -1;
  Clock::time_point requested_;
  bool awaitingEntry_ = false;
  bool loaded_ = false;
  bool ended_ = false;
  bool started_ = false;
  bool paused_ = false;
  bool playing_ = false;
  bool certificateRefused_ = false;
  struct FailureToSay {
    std::string what;
    Clock::time_point deadline;
  };
  std::optional<FailureToSay> failure_;
  double values_[4] = {0, 0, 0, 0};  // time-pos, duration, dwidth, dheight
};

}  // namespace

Result<std::unique_ptr<VideoBackend>> MakeMpvBackend(const BackendConfig& config) {
  ThePreloader().Join();
  const Mpv& mpv = Library();
  if (!mpv.error.empty()) return Fail(mpv.error);
  try {
    return std::unique_ptr<VideoBackend>(std::make_unique<MpvBackend>(mpv, config));
  } catch (const std::exception& e) {
    return Fail(e.what());
  }
}

bool MpvLoaded() { return gLoaded; }

void PreloadVideoLibrary() { ThePreloader().Start(); }
bool VideoLibraryReady() { return gLoadFinished; }
void FinishVideoPreload() { ThePreloader().Join(); }

}  // namespace vitrine::media
