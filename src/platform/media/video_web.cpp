// Video in the browser build: the page's own <video> element plays the address, and each new
// picture is drawn from it straight into the player's changeable texture by WebGL
// (Texture::SetGpuPicture), with no copy through our memory.
//
// One hidden element per load: a new address, or a stop, tears the old one down, so nothing an
// older load reports can be taken for the new one. The element is muted and plays inline, as
// the browsers' autoplay rules require of a video that starts without a tap. What it reports
// (events) is queued on the JavaScript side and read here, in order, on the main thread: from
// Present each frame, and at once when an event wakes the player.
//
// What counts as the start, the end and a failure is what the desktop's backend reports: the
// start is the first moment the new address plays (or could, when paused before it began);
// a failure says why ("the address answers 404 (Not Found)", "the file is not a video the
// browser can decode") after a one-byte request that tells the two apart; a start that does
// not come within the start limit is given up with an error.
#include "platform/media/video_web.h"

#include <emscripten/em_js.h>
#include <emscripten/emscripten.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <map>

#include "platform/base/redact.h"
#include "platform/log/log.h"
#include "platform/scene/main_thread_queue.h"

namespace vitrine::media {

namespace {

// Seconds from a request to playback before the start is given up (as on the desktop).
constexpr double kDefaultStartLimit = 10.0;

// The kinds of what the page's side reports (the numbers its queue carries).
enum class PageEvent { None = 0, Playing = 1, Ready = 2, Ended = 3, Failed = 4 };

}  // namespace
}  // namespace vitrine::media

extern "C" void vitrine_video_wake(int id);

// The page's side. Each backend has a state under an id in Module.vitrineVideos:
// { video, generation, events: [[generation, kind, text]...], canvas }.
EM_JS(int, vitrine_video_create, (), {
  var all = Module.vitrineVideos || (Module.vitrineVideos = { next: 1 });
  var id = all.next++;
  all[id] = { video: null, generation: 0, events: [], canvas: null, context: null };
  return id;
});

// Loads `url` in a new element (vitrine_video_start plays it); the old one goes.
EM_JS(void, vitrine_video_load, (int id, const char* urlText), {
  var s = Module.vitrineVideos[id];
  var url = UTF8ToString(urlText);
  var drop = function(v) {
    if (!v) return;
    v.pause();
    v.removeAttribute("src");
    v.load();
    v.remove();
  };
  drop(s.video);
  var generation = ++s.generation;
  var v = document.createElement("video");
  v.muted = true;
  v.defaultMuted = true;
  v.setAttribute("muted", "");
  v.playsInline = true;
  v.setAttribute("playsinline", "");
  v.preload = "auto";
  // Kept on the page, not seen: some browsers decode no pictures for a detached element.
  v.style.cssText = "position:fixed;left:0;top:0;width:1px;height:1px;opacity:0;pointer-events:none";
  var target = new URL(url, document.baseURI);
  // Another origin's pictures may be drawn only when its server allows it (CORS).
  if (target.origin !== location.origin) v.crossOrigin = "anonymous";
  var say = function(kind, text) {
    if (s.generation !== generation) return;
    s.events.push([generation, kind, text || ""]);
    _vitrine_video_wake(id);
  };
  v.addEventListener("playing", function() { say(1); });
  v.addEventListener("loadeddata", function() { say(2); });
  v.addEventListener("ended", function() { say(3); });
  v.addEventListener("error", function() {
    var e = v.error;
    var code = e ? e.code : 0;
    var detail = e && e.message ? " (" + e.message + ")" : "";
    var why = code === 2 ? "the network failed while it loaded" + detail
            : code === 3 ? "the file could not be decoded" + detail
            : "the browser cannot play it" + detail;
    // The element does not tell a missing file from one it cannot decode: one byte of the
    // address does.
    fetch(target.href, { headers: { Range: "bytes=0-0" }, cache: "no-store", credentials: "omit",
                         mode: v.crossOrigin ? "cors" : "same-origin" })
      .then(function(r) {
        if (r.body) r.body.cancel().catch(function() {});
        if (!r.ok) return "the address answers " + r.status + (r.statusText ? " (" + r.statusText + ")" : "");
        return code === 4 ? "the file is not a video the browser can decode" + detail : why;
      }, function() { return "nothing could be loaded from the address" + detail; })
      .then(function(text) { say(4, text); });
  });
  s.video = v;
  document.body.appendChild(v);
  v.src = target.href;
});

// play(), whose refusal (not an interruption by a pause or a new load) is a failure.
EM_JS(void, vitrine_video_start, (int id), {
  var s = Module.vitrineVideos[id];
  var v = s.video;
  if (!v) return;
  var generation = s.generation;
  var p = v.play();
  if (p && p.catch) p.catch(function(e) {
    // Interrupted by a pause or a new load, or a source that fails: its error event says why.
    if (!e || e.name === "AbortError" || e.name === "NotSupportedError" || s.generation !== generation) return;
    s.events.push([generation, 4, e.name === "NotAllowedError"
      ? "the browser did not allow it to start without a tap (" + e.message + ")"
      : "the browser refused to play it (" + e.name + ": " + e.message + ")"]);
    _vitrine_video_wake(id);
  });
});

EM_JS(void, vitrine_video_pause, (int id), {
  var v = Module.vitrineVideos[id].video;
  if (v) v.pause();
});

// Tears the element down; with `forget`, the state goes too (the backend is gone).
EM_JS(void, vitrine_video_drop, (int id, int forget), {
  var s = Module.vitrineVideos[id];
  if (!s) return;
  ++s.generation;
  s.events = [];
  if (s.video) {
    s.video.pause();
    s.video.removeAttribute("src");
    s.video.load();
    s.video.remove();
    s.video = null;
  }
  if (forget) delete Module.vitrineVideos[id];
});

// The oldest event of the current load: its kind (0: none left), its text into `buffer`.
EM_JS(int, vitrine_video_next_event, (int id, char* buffer, int size), {
  var s = Module.vitrineVideos[id];
  while (s && s.events.length) {
    var e = s.events.shift();
    if (e[0] !== s.generation) continue;
    stringToUTF8(e[2], buffer, size);
    return e[1];
  }
  return 0;
});

// 0: position, 1: length (0 while unknown), 2: picture width, 3: height (0 until one is there).
EM_JS(double, vitrine_video_value, (int id, int which), {
  var v = Module.vitrineVideos[id].video;
  if (!v) return 0;
  if (which === 0) return v.currentTime || 0;
  if (which === 1) return isFinite(v.duration) ? v.duration : 0;
  if (v.readyState < 2) return 0;
  return which === 2 ? v.videoWidth : v.videoHeight;
});

// The current picture into the bound texture, whose storage is width x height: straight from
// the element at its own size, else scaled on a canvas of that size first.
EM_JS(void, vitrine_video_draw, (int id, int width, int height), {
  var s = Module.vitrineVideos && Module.vitrineVideos[id];
  var v = s && s.video;
  if (!v || v.readyState < 2) return;
  var source = v;
  if (v.videoWidth !== width || v.videoHeight !== height) {
    if (!s.canvas) {
      s.canvas = document.createElement("canvas");
      s.context = s.canvas.getContext("2d");
    }
    if (s.canvas.width !== width) s.canvas.width = width;
    if (s.canvas.height !== height) s.canvas.height = height;
    s.context.drawImage(v, 0, 0, width, height);
    source = s.canvas;
  }
  try {
    GLctx.texSubImage2D(GLctx.TEXTURE_2D, 0, 0, 0, GLctx.RGBA, GLctx.UNSIGNED_BYTE, source);
  } catch (e) {
    if (s.drawRefused) return;
    s.drawRefused = true;
    s.events.push([s.generation, 4, "its pictures cannot be drawn (" + e.name + ": " + e.message + ")"]);
    _vitrine_video_wake(id);
  }
});

namespace vitrine::media {
namespace {

using Clock = std::chrono::steady_clock;

std::string Lower(std::string s) {
  for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// Why the page's element is not given `url` ("" when it is): only http:// and https://
// addresses of .mp4 objects.
std::string AddressProblem(const std::string& url) {
  const std::string lower = Lower(url);
  if (lower.rfind("http://", 0) != 0 && lower.rfind("https://", 0) != 0)
    return "only http:// and https:// addresses are played in the browser";
  const std::string path = lower.substr(0, lower.find_first_of("?#"));
  const std::size_t start = path.find("://") + 3;
  if (path.size() < start + 4 || path.compare(path.size() - 4, 4, ".mp4") != 0) return "only .mp4 objects are played";
  return {};
}

class PageVideoBackend;
std::map<int, PageVideoBackend*>& Live() {
  static std::map<int, PageVideoBackend*> live;
  return live;
}

class PageVideoBackend : public VideoBackend {
 public:
  explicit PageVideoBackend(const BackendConfig& config)
      : notify_(config.notify), renderFrames_(config.renderFrames),
        startLimit_(config.startLimit > 0 ? config.startLimit : kDefaultStartLimit), id_(vitrine_video_create()) {
    Live()[id_] = this;
  }
  ~PageVideoBackend() override {
    Live().erase(id_);
    vitrine_video_drop(id_, 1);
  }

  void Play(const std::string& url) override {
    if (loaded_ && !ended_ && url == url_) {
      paused_ = false;
      playing_ = started_;
      vitrine_video_start(id_);
      return;
    }
    if (std::string why = AddressProblem(url); !why.empty()) {
      Stop();
      Say({BackendNotice::Log, RedactAddresses(url) + " is not played: " + why});
      Say({BackendNotice::Failed, "the video could not be played: " + why});
      return;
    }
    static bool told = false;
    if (!told) {
      told = true;
      log::Info("video: videos play muted in the browser: a page may start one without a tap only without sound");
    }
    Forget();
    url_ = url;
    loaded_ = true;
    requested_ = Clock::now();
    vitrine_video_load(id_, url.c_str());
    vitrine_video_start(id_);
  }

  void Pause() override {
    if (!loaded_) return;
    vitrine_video_pause(id_);
    paused_ = true;
    playing_ = false;
  }

  void Stop() override {
    vitrine_video_drop(id_, 0);
    Forget();
  }

  bool IsPlaying() const override { return playing_; }
  double Time() const override { return ended_ && endedAtEnd_ ? Length() : loaded_ ? vitrine_video_value(id_, 0) : 0; }
  double Length() const override { return loaded_ ? vitrine_video_value(id_, 1) : 0; }

  void Present(Texture* texture) override {
    Drain();
    CheckStartLimit();
    if (!texture || !renderFrames_ || !started_) return;
    // A new picture when the position moved or the size changed; a paused one is drawn once.
    const double at = vitrine_video_value(id_, 0);
    const PictureSize size = BoundPicture(vitrine_video_value(id_, 2), vitrine_video_value(id_, 3));
    if (size.width <= 0) return;
    if (at == drawnAt_ && size.width == texture->width && size.height == texture->height && texture->writeOnGpu) return;
    drawnAt_ = at;
    texture->SetGpuPicture(size.width, size.height, [id = id_, size] {
      if (Live().contains(id)) vitrine_video_draw(id, size.width, size.height);
    });
  }

  // What the page reported, in order.
  void Drain() {
    char text[1024];
    while (loaded_) {
      const auto kind = PageEvent(vitrine_video_next_event(id_, text, int(sizeof text)));
      if (kind == PageEvent::None) break;
      switch (kind) {
        case PageEvent::Playing:
        case PageEvent::Ready:
          if (ended_) break;
          if (kind == PageEvent::Playing) playing_ = !paused_;
          if (!started_ && (kind == PageEvent::Playing || paused_)) {
            started_ = true;
            playing_ = !paused_;
            Say({BackendNotice::Started, {}});
          }
          break;
        case PageEvent::Ended:
          if (ended_) break;
          playing_ = false;
          ended_ = true;
          endedAtEnd_ = true;
          started_ = false;
          Say({BackendNotice::Ended, {}});
          break;
        case PageEvent::Failed: {
          const std::string why = RedactAddresses(text);
          Say({BackendNotice::Log, RedactAddresses(url_) + " could not be played: " + why});
          vitrine_video_drop(id_, 0);
          Forget();
          ended_ = true;  // until the next Play
          Say({BackendNotice::Failed, "the video could not be played: " + why});
          return;
        }
        case PageEvent::None: break;
      }
    }
  }

 private:
  void Say(BackendNotice notice) {
    if (notify_) notify_(std::move(notice));
  }

  void Forget() {
    url_.clear();
    loaded_ = ended_ = endedAtEnd_ = started_ = paused_ = playing_ = false;
    drawnAt_ = -1;
  }

  void CheckStartLimit() {
    if (!loaded_ || started_ || ended_) return;
    if (std::chrono::duration<double>(Clock::now() - requested_).count() < startLimit_) return;
    const std::string where = RedactAddresses(url_);
    vitrine_video_drop(id_, 0);
    Forget();
    ended_ = true;
    char limit[32];
    std::snprintf(limit, sizeof limit, "%g", startLimit_);
    Say({BackendNotice::Log, where + " did not start within " + limit + " s: given up"});
    Say({BackendNotice::Failed, std::string("the video did not start within ") + limit + " s"});
  }

  VideoBackend::Notify notify_;
  bool renderFrames_;
  double startLimit_;
  int id_;
  std::string url_;
  Clock::time_point requested_;
  bool loaded_ = false;
  bool ended_ = false;
  bool endedAtEnd_ = false;  // ended by running to its end, not by a failure
  bool started_ = false;
  bool paused_ = false;
  bool playing_ = false;
  double drawnAt_ = -1;  // the position of the last picture handed to the texture
};

}  // namespace

BackendFactory WebVideoBackends() {
  return [](const BackendConfig& config) -> std::unique_ptr<VideoBackend> {
    return std::make_unique<PageVideoBackend>(config);
  };
}

// The desktop's library loader (mpv_backend.cpp) has no counterpart here: nothing to load.
Result<std::unique_ptr<VideoBackend>> MakeMpvBackend(const BackendConfig&) {
  return Fail("the browser build plays videos through the page (WebVideoBackends), not libmpv");
}
bool MpvLoaded() { return false; }
void PreloadVideoLibrary() {}
bool VideoLibraryReady() { return true; }
void FinishVideoPreload() {}

}  // namespace vitrine::media

// An event of the page woke a player: it reads what was reported now, not on the next frame.
extern "C" EMSCRIPTEN_KEEPALIVE void vitrine_video_wake(int id) {
  auto& live = vitrine::media::Live();
  auto it = live.find(id);
  if (it != live.end()) it->second->Drain();
}
