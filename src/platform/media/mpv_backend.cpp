// The real video backend: libmpv, loaded with dlopen on the first playback so that a run
// that never plays a video never pays for its libraries. Pictures come through libmpv's
// software render API into the player's changeable texture; events come from libmpv's own
// thread through its wake-up callback and are read on the main thread.
//
// Supports: any address libmpv opens (file://, http(s):// with a query). Does not support:
// seeking, subtitles, hardware decoding.
#include <dlfcn.h>
#include <mpv/client.h>
#include <mpv/render.h>

#include <atomic>
#include <cstring>
#include <mutex>
#include <initializer_list>
#include <vector>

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
    return m;
  }();
  return mpv;
}

// Shared with libmpv's callbacks, which may fire on its threads until the handle is gone.
struct Relay {
  std::weak_ptr<Relay> self;
  std::weak_ptr<MainThreadQueue> queue;
  std::function<void()> drain;  // set once, before the callbacks are installed
  std::atomic<bool> drainPosted{false};
  std::atomic<bool> framePending{false};
};

class MpvBackend : public VideoBackend {
 public:
  MpvBackend(const Mpv& mpv, const BackendConfig& config) : mpv_(mpv), notify_(config.notify) {
    relay_ = std::make_shared<Relay>();
    relay_->self = relay_;
    relay_->queue = config.queue;
    handle_ = mpv_.create();
    if (!handle_) throw std::runtime_error("libmpv could not make a player");
    auto opt = [&](const char* name, const std::string& value) { mpv_.setOptionString(handle_, name, value.c_str()); };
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
    Command({"set", "pause", "no"});
    Command({"loadfile", url.c_str(), "replace"});
    loadedUrl_ = url;
    loaded_ = true;
    ended_ = false;
    started_ = false;
    paused_ = false;
    playing_ = false;
    awaitingEntry_ = true;
  }

  void Pause() override {
    if (!handle_) return;
    Command({"set", "pause", "yes"});
    paused_ = true;
    playing_ = false;
  }

  void Stop() override {
    Command({"stop"});
    loaded_ = false;
    playing_ = false;
    started_ = false;
  }

  bool IsPlaying() const override { return playing_; }
  double Time() const override { return values_[0]; }
  double Length() const override { return values_[1]; }

  void Present(Texture* texture) override {
    Drain();  // also on frames the wake-up's own post has not reached yet
    if (!texture || !render_) return;
    relay_->framePending = false;  // the update below is cheap: ask every frame
    if (!(mpv_.renderUpdate(render_) & MPV_RENDER_UPDATE_FRAME)) return;
    // A frame the render context announces must be rendered, or libmpv holds playback back
    // waiting for it: when the display size is not known yet, render at the last one.
    int w = int(values_[2]), h = int(values_[3]);
    if (w <= 0 || h <= 0) {
      w = texture->width > 1 ? texture->width : 320;
      h = texture->height > 1 ? texture->height : 180;
    }
    // Keep the picture small: the texture is uploaded whole every frame.
    while (w > 960) {
      w /= 2;
      h /= 2;
    }
    int size[2] = {w, h};
    std::size_t stride = std::size_t(w) * 4;
    std::vector<std::uint8_t> pixels(stride * std::size_t(h));
    char format[] = "rgb0";
    mpv_render_param params[] = {{MPV_RENDER_PARAM_SW_SIZE, size},
                                 {MPV_RENDER_PARAM_SW_FORMAT, format},
                                 {MPV_RENDER_PARAM_SW_STRIDE, &stride},
                                 {MPV_RENDER_PARAM_SW_POINTER, pixels.data()},
                                 {MPV_RENDER_PARAM_INVALID, nullptr}};
    if (mpv_.render(render_, params) < 0) return;
    for (std::size_t i = 3; i < pixels.size(); i += 4) pixels[i] = 255;
    texture->SetPixels(w, h, std::move(pixels));
  }

 private:
  // Every command is asynchronous: a synchronous one waits for the core, which may itself be
  // waiting for the next frame to be rendered here on the main thread.
  void Command(std::initializer_list<const char*> words) {
    std::vector<const char*> args(words);
    args.push_back(nullptr);
    mpv_.commandAsync(handle_, 0, args.data());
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


  void Drain() {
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
          if (loaded_ && !started_) {
            started_ = true;
            playing_ = !paused_;
            notify_({BackendNotice::Started, {}});
          }
          break;
        case MPV_EVENT_END_FILE: {
          auto* end = static_cast<mpv_event_end_file*>(e->data);
          if (awaitingEntry_ || end->playlist_entry_id != entry_) break;  // an older file
          playing_ = false;
          ended_ = true;
          started_ = false;
          if (end->reason == MPV_END_FILE_REASON_ERROR)
            notify_({BackendNotice::Failed, std::string("the video could not be played: ") + mpv_.errorString(end->error)});
          else if (end->reason == MPV_END_FILE_REASON_EOF)
            notify_({BackendNotice::Ended, {}});
          break;
        }
        case MPV_EVENT_PROPERTY_CHANGE: {
          auto* p = static_cast<mpv_event_property*>(e->data);
          if (e->reply_userdata < 4)
            values_[e->reply_userdata] =
                p->format == MPV_FORMAT_DOUBLE && p->data ? *static_cast<double*>(p->data) : 0.0;
          break;
        }
        case MPV_EVENT_LOG_MESSAGE: {
          auto* m = static_cast<mpv_event_log_message*>(e->data);
          std::string line = std::string(m->prefix) + ": " + m->text;
          while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
          notify_({BackendNotice::Log, RedactAddresses(line)});
          break;
        }
        default: break;
      }
    }
  }

  const Mpv& mpv_;
  VideoBackend::Notify notify_;
  std::shared_ptr<Relay> relay_;
  mpv_handle* handle_ = nullptr;
  mpv_render_context* render_ = nullptr;
  std::string loadedUrl_;
  std::int64_t entry_ = -1;
  bool awaitingEntry_ = false;
  bool loaded_ = false;
  bool ended_ = false;
  bool started_ = false;
  bool paused_ = false;
  bool playing_ = false;
  double values_[4] = {0, 0, 0, 0};  // time-pos, duration, dwidth, dheight
};

}  // namespace

std::unique_ptr<VideoBackend> MakeMpvBackend(const BackendConfig& config, std::string* error) {
  const Mpv& mpv = Library();
  if (!mpv.error.empty()) {
    if (error) *error = mpv.error;
    return nullptr;
  }
  try {
    return std::make_unique<MpvBackend>(mpv, config);
  } catch (const std::exception& e) {
    if (error) *error = e.what();
    return nullptr;
  }
}

bool MpvLoaded() { return gLoaded; }

}  // namespace vitrine::media
