/*
 * Puts a player component in front of a backend that is made on the first play able to go ahead.
 * Requests go straight to the backend; its notices come back through the main-thread queue and are
 * raised as events, while OnUpdate starts a play that waited for the library and lets the backend
 * draw. The settings are shared by the process and read when a backend is made, so a later change
 * misses players that already have one.
 */
#include "platform/media/video_player.h"

#include <algorithm>
#include <cmath>

#include "platform/log/log.h"
#include "platform/scene/engine.h"
#include "platform/scene/scene_object.h"

namespace vitrine::media {
namespace {

BackendFactory& Factory() {
  static BackendFactory factory;
  return factory;
}
std::string& DefaultAudio() {
  static std::string audio;
  return audio;
}
std::function<std::string()>& Certificates() {
  static std::function<std::string()> source;
  return source;
}
// Zero or less leaves the limit to the backend; the mpv one then takes 10 seconds.
double& StartLimit() {
  static double seconds = 0;
  return seconds;
}

// The limits of one picture: no side longer than kMaxSide, no more than kMaxPixels in all
// (960x540, 2 MB). A display size past them (a huge or extreme pixel aspect) is scaled down
// with its shape kept, each side at least one pixel.
constexpr int kMaxSide = 960;
constexpr double kMaxPixels = 960.0 * 540.0;

}  // namespace

// The tightest limit sets one scale for both sides: 1920x1920 gives 0.5 by side but 0.375 by
// pixels, so 720x720. Zero, negative, NaN or infinite input gives 0x0, which Present takes as size
// unknown.
PictureSize BoundPicture(double width, double height) {
  if (!(width > 0) || !(height > 0) || !std::isfinite(width) || !std::isfinite(height)) return {0, 0};
  double scale = std::min({1.0, kMaxSide / width, kMaxSide / height, std::sqrt(kMaxPixels / (width * height))});
  auto side = [&](double v) { return std::clamp(int(std::floor(v * scale)), 1, kMaxSide); };
  return {side(width), side(height)};
}

// The backend stays with the original; the copy makes its own when it plays.
VideoPlayer::VideoPlayer(const VideoPlayer& o)
    : Component(o), targetTexture(o.targetTexture), started(o.started), errorReceived(o.errorReceived), ended(o.ended) {
  url_ = o.url_;
}

void VideoPlayer::SetBackendFactory(BackendFactory factory) { Factory() = std::move(factory); }
void VideoPlayer::SetDefaultAudioOutput(std::string output) { DefaultAudio() = std::move(output); }
void VideoPlayer::SetTrustedCertificates(std::function<std::string()> source) { Certificates() = std::move(source); }
void VideoPlayer::SetStartLimit(double seconds) { StartLimit() = seconds; }
void VideoPlayer::Preload() {
  if (!Factory()) PreloadVideoLibrary();
}

bool VideoPlayer::EnsureBackend() {
  if (backend_) return true;
  Engine* engine = GetEngine();
  BackendConfig config;
  config.queue = engine ? engine->MainQueue() : nullptr;
  // Settled once per backend: the mpv one makes its render context only in its constructor, so the
  // texture must be set before the first play.
  config.renderFrames = targetTexture != nullptr;
  config.audioOutput = DefaultAudio();
  config.certificates = Certificates();
  config.startLimit = StartLimit();
  Handle<VideoPlayer> self = GetHandle<VideoPlayer>();
  std::weak_ptr<MainThreadQueue> queue = config.queue;
  // Posting keeps event handlers from running inside a backend call, and a notice whose player is
  // gone by then is dropped.
  config.notify = [self, queue](BackendNotice notice) {
    if (auto q = queue.lock())
      q->Post([self, notice] {
        if (VideoPlayer* p = self.Get()) p->Deliver(notice);
      });
  };
  std::string error;
  std::unique_ptr<VideoBackend> made;
  if (Factory()) {
    made = Factory()(config);
    if (!made) error = "no video backend";
  } else if (Result<std::unique_ptr<VideoBackend>> mpv = MakeMpvBackend(config)) {
    made = std::move(*mpv);
  } else {
    error = mpv.Error();
  }
  if (!made) {
    config.notify({BackendNotice::Failed, error});
    return false;
  }
  backend_ = std::move(made);
  return true;
}

void VideoPlayer::Deliver(const BackendNotice& notice) {
  switch (notice.kind) {
    case BackendNotice::Started: started.Raise(*this); break;
    case BackendNotice::Failed: errorReceived.Raise(*this, notice.text); break;
    case BackendNotice::Ended: ended.Raise(*this); break;
    case BackendNotice::Log: log::Info("video: " + notice.text); break;
  }
}

void VideoPlayer::Play() {
  if (!backend_ && !Factory() && !VideoLibraryReady()) {
    // The library is still loading (or not yet asked for): start it on its thread and play
    // once it is there, from OnUpdate.
    PreloadVideoLibrary();
    playWhenLoaded_ = true;
    return;
  }
  // Cleared before the attempt, so OnUpdate does not repeat a failed one every frame.
  playWhenLoaded_ = false;
  if (!EnsureBackend()) return;
  backend_->Play(url_);
}
void VideoPlayer::Pause() {
  playWhenLoaded_ = false;
  if (backend_) backend_->Pause();
}
void VideoPlayer::Stop() {
  playWhenLoaded_ = false;
  if (backend_) backend_->Stop();
}
bool VideoPlayer::IsPlaying() const { return backend_ && backend_->IsPlaying(); }
double VideoPlayer::Time() const { return backend_ ? backend_->Time() : 0; }
double VideoPlayer::Length() const { return backend_ ? backend_->Length() : 0; }

void VideoPlayer::OnUpdate() {
  if (playWhenLoaded_ && VideoLibraryReady()) Play();
  // Called even without a texture, since the mpv backend also reads its events and checks the
  // start limit here.
  if (backend_) backend_->Present(targetTexture.get());
}

void VideoPlayer::OnDestroy() {
  backend_.reset();
  FinishVideoPreload();  // no loading thread outlives the players
}

}  // namespace vitrine::media
