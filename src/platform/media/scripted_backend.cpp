/*
 * Plays no video: it writes down each play, pause and stop a player asks for in a shared
 * ScriptedVideo and answers state and time queries from the same object. A play leaves the player
 * waiting until the test calls Start, which, like Fail and End, sends its notice through the
 * function the factory stored when the latest backend was made.
 */
#include "platform/media/scripted_backend.h"

namespace vitrine::media {
namespace {

class ScriptedBackend : public VideoBackend {
 public:
  explicit ScriptedBackend(std::shared_ptr<ScriptedVideo> s) : s_(std::move(s)) { ++s_->backends; }
  ~ScriptedBackend() override { --s_->backends; }
  void Play(const std::string& url) override {
    s_->calls.push_back("play " + url);
    if (s_->paused && url == s_->url) {
      s_->paused = false;
      s_->playing = true;
      return;
    }
    s_->url = url;
    s_->paused = false;
    s_->playing = false;  // until Start
  }
  void Pause() override {
    s_->calls.push_back("pause");
    // A pause before Start leaves this unset, so the next play of the same address waits for Start
    // again instead of resuming.
    if (s_->playing) s_->paused = true;
    s_->playing = false;
  }
  void Stop() override {
    s_->calls.push_back("stop");
    s_->playing = false;
    s_->paused = false;
  }
  bool IsPlaying() const override { return s_->playing; }
  double Time() const override { return s_->time_; }
  double Length() const override { return s_->length_; }

 private:
  std::shared_ptr<ScriptedVideo> s_;
};

}  // namespace

std::shared_ptr<ScriptedVideo> ScriptedVideo::Install() {
  auto s = std::make_shared<ScriptedVideo>();
  // The installed factory outlives this call, so it holds the script weakly; the backends hold it
  // strongly.
  std::weak_ptr<ScriptedVideo> weak = s;
  VideoPlayer::SetBackendFactory([weak](const BackendConfig& config) -> std::unique_ptr<VideoBackend> {
    auto held = weak.lock();
    if (!held) return nullptr;
    held->notify = config.notify;
    return std::make_unique<ScriptedBackend>(held);
  });
  return s;
}

void ScriptedVideo::Uninstall() { VideoPlayer::SetBackendFactory(nullptr); }

void ScriptedVideo::Start(double length) {
  length_ = length;
  playing = true;
  paused = false;
  if (notify) notify({BackendNotice::Started, {}});
}

void ScriptedVideo::Fail(const std::string& message) {
  playing = false;
  if (notify) notify({BackendNotice::Failed, message});
}

void ScriptedVideo::End() {
  playing = false;
  if (notify) notify({BackendNotice::Ended, {}});
}

}  // namespace vitrine::media
