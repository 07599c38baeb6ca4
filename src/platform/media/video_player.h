#pragma once
// The video player component: a source address, play, pause and stop, and the playback
// events, delivered on the main thread (through the engine's main-thread queue).
//
//   auto& player = object.AddComponent<media::VideoPlayer>();
//   player.targetTexture = frame;                 // optional: the picture, as a changeable texture
//   player.started.Subscribe([](media::VideoPlayer& p) { ... p.Length() ... });
//   player.errorReceived.Subscribe([](media::VideoPlayer&, const std::string& why) { ... });
//   player.ended.Subscribe([](media::VideoPlayer& p) { ... });   // it ran to its end
//   player.SetUrl("file:///.../steam_engine.mp4");
//   player.Play();                                // starts from the address, or resumes
//
// The backend is made on the first Play, by the factory (the real one loads libmpv then, so
// a run that never plays a video never loads it). Tests install a scripted backend instead.
// Preload() loads libmpv ahead on a thread of its own when a video is likely; a Play that
// comes while it loads waits for it over the next frames, never inside one.
#include <functional>
#include <memory>
#include <string>

#include "platform/log/result.h"
#include "platform/scene/component.h"
#include "platform/scene/event.h"
#include "platform/scene/graphics.h"

namespace vitrine {
class MainThreadQueue;
}

namespace vitrine::media {

// What a backend reports; it may call it on any thread.
struct BackendNotice {
  enum Kind { Started, Failed, Ended, Log } kind = Started;
  std::string text;  // Failed: the reason; Log: a line, with addresses redacted already
};

// One playback engine behind the component.
class VideoBackend {
 public:
  using Notify = std::function<void(BackendNotice)>;
  virtual ~VideoBackend() = default;
  // Starts `url` from its beginning when nothing of it is loaded (or it has ended), resumes it
  // when paused.
  virtual void Play(const std::string& url) = 0;
  virtual void Pause() = 0;
  virtual void Stop() = 0;
  virtual bool IsPlaying() const = 0;
  virtual double Time() const = 0;    // seconds
  virtual double Length() const = 0;  // seconds; 0 while unknown
  // Main thread, once a frame while the component is active: new pictures into the texture.
  virtual void Present(Texture*) {}
};

struct BackendConfig {
  VideoBackend::Notify notify;        // any thread
  std::shared_ptr<MainThreadQueue> queue;  // where a backend may post its own main-thread work
  bool renderFrames = true;           // decode pictures for targetTexture
  std::string audioOutput;            // "" for the default output, "null" for none
  // The trusted certificates for https (a PEM file), asked for when one is played; none or
  // empty: the system's default.
  std::function<std::string()> certificates;
  double startLimit = 0;              // seconds from a request to playback; 0: the default (10 s)
};

using BackendFactory = std::function<std::unique_ptr<VideoBackend>(const BackendConfig&)>;

class VideoPlayer : public Component {
  VITRINE_COMPONENT(VideoPlayer)
 public:
  VideoPlayer() = default;
  VideoPlayer(const VideoPlayer& o);  // a copy plays nothing: it makes its own backend

  // The factory every player uses from now on (nullptr: the real backend).
  static void SetBackendFactory(BackendFactory factory);
  // The audio output of players made from now on ("" default, "null" none).
  static void SetDefaultAudioOutput(std::string output);
  // Where the players made from now on find the trusted certificates for https.
  static void SetTrustedCertificates(std::function<std::string()> source);
  // Seconds the players made from now on wait for a start before they report an error.
  static void SetStartLimit(double seconds);
  // Loads the real backend's library ahead, off the frame (nothing when a factory is set).
  static void Preload();

  void SetUrl(std::string url) { url_ = std::move(url); }
  const std::string& Url() const { return url_; }
  void Play();
  void Pause();
  void Stop();
  bool IsPlaying() const;
  double Time() const;
  double Length() const;

  // Where the pictures go; none: the video is decoded without pictures.
  std::shared_ptr<Texture> targetTexture;

  Event<VideoPlayer&> started;
  Event<VideoPlayer&, const std::string&> errorReceived;
  Event<VideoPlayer&> ended;  // playback reached the end of the video

  bool HasBackend() const { return backend_ != nullptr; }

 protected:
  void OnUpdate() override;
  void OnDestroy() override;

 private:
  bool EnsureBackend();
  void Deliver(const BackendNotice& notice);

  std::string url_;
  bool playWhenLoaded_ = false;  // a Play that waits for the library to finish loading
  std::shared_ptr<VideoBackend> backend_;
};

// The real backend (libmpv through dlopen), or a failure saying why it cannot load.
Result<std::unique_ptr<VideoBackend>> MakeMpvBackend(const BackendConfig& config);
// Whether libmpv has been loaded into this process.
bool MpvLoaded();
// Starts loading libmpv on a thread (once); whether the load has finished (or failed);
// waits for the loading thread.
void PreloadVideoLibrary();
bool VideoLibraryReady();
void FinishVideoPreload();

// Why the real backend refuses to open `url` ("" when it would): only file://, http:// and
// https:// addresses of .mp4 objects, a local one naming a regular file.
std::string CheckVideoAddress(const std::string& url);

// The size a picture of a display size is drawn at: the same shape, within 960 pixels a side
// and 960x540 pixels in all, each side at least 1; {0, 0} for a size that is not positive.
struct PictureSize {
  int width = 0;
  int height = 0;
};
PictureSize BoundPicture(double width, double height);


}  // namespace vitrine::media
