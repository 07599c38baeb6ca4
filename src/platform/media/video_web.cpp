#include "platform/media/video_web.h"

#include "platform/log/log.h"

namespace vitrine::media {

namespace {

constexpr const char* kNotYet = "video playback is not available in the browser build yet";

class UnavailableBackend : public VideoBackend {
 public:
  explicit UnavailableBackend(Notify notify) : notify_(std::move(notify)) {}
  void Play(const std::string&) override {
    if (!warned_) log::Warning(std::string("video: ") + kNotYet);
    warned_ = true;
    if (notify_) notify_({BackendNotice::Failed, kNotYet});
  }
  void Pause() override {}
  void Stop() override {}
  bool IsPlaying() const override { return false; }
  double Time() const override { return 0; }
  double Length() const override { return 0; }

 private:
  Notify notify_;
  bool warned_ = false;
};

}  // namespace

BackendFactory WebVideoBackends() {
  return [](const BackendConfig& config) -> std::unique_ptr<VideoBackend> {
    return std::make_unique<UnavailableBackend>(config.notify);
  };
}

// The desktop's library loader (mpv_backend.cpp) has no counterpart here: nothing to load.
Result<std::unique_ptr<VideoBackend>> MakeMpvBackend(const BackendConfig&) {
  return Fail(kNotYet);
}
bool MpvLoaded() { return false; }
void PreloadVideoLibrary() {}
bool VideoLibraryReady() { return true; }
void FinishVideoPreload() {}

}  // namespace vitrine::media
