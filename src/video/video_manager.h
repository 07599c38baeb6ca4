#pragma once
// A named video of the current language played as an overlay: the manager shows its own
// object with a loading indicator, resolves "<englishName>/<name>" in the storage bucket (or
// takes the address from its cache, keyed by that whole object path, while it is valid: a
// presigned address is resolved again a margin before it expires) and plays it; when the
// video cannot be resolved or played it shows the no-internet panel.
//
//   auto& overlay = object.AddComponent<VideoManager>();
//   overlay._videoPlayer = player.GetHandle<media::VideoPlayer>();
//   overlay._loadingCirclePrefab = spinnerTemplate;       // made a child of the overlay
//   overlay._internetPanel = panel.GetHandle();
//   VideoManager::Instance->ShowVideoPlayer("intro.mp4");   // the full object name
//   VideoManager::Instance->HideVideoPlayer();
//
// Unlike the video page it hides the indicator as soon as it asks the player to play, and
// logs "Start" and "VideoFailed". A resolution that ends while the overlay is hidden, or after
// a newer request, only caches its address.
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "platform/cloud/storage.h"
#include "platform/media/video_player.h"
#include "platform/scene/component.h"
#include "platform/scene/handle.h"
#include "video/video_addresses.h"

namespace vitrine {

class VideoManager : public Component {
  VITRINE_COMPONENT(VideoManager)
 public:
  static Handle<VideoManager> Instance;

  Handle<media::VideoPlayer> _videoPlayer;
  std::shared_ptr<SceneObject> _loadingCirclePrefab;
  Handle<SceneObject> _internetPanel;

  void ShowVideoPlayer(const std::string& videoTitle);
  void HideVideoPlayer();

  // Resolved addresses by object path below the bucket root ("English/intro.mp4"); entries
  // set from outside are taken as valid for ever.
  std::map<std::string, std::string>& VideoUrlCache() { return _addresses.Cache(); }
  void SetVideoUrlCache(std::map<std::string, std::string> cache) { _addresses.Replace(std::move(cache)); }
  SceneObject* LoadingCircle() const { return _loadingCircle.Get(); }

 protected:
  void OnCreate() override;

 private:
  void DownloadVideo(const std::string& videoTitle);
  void VideoStarted(media::VideoPlayer& player);
  void VideoFailed(media::VideoPlayer& player, const std::string& message);
  void SetActive(const Handle<SceneObject>& object, bool active);

  cloud::StorageClient* _storage = nullptr;
  cloud::StorageReference _storageReference;
  Handle<SceneObject> _loadingCircle;
  VideoAddresses _addresses;  // resolved addresses and the request token
};

}  // namespace vitrine
