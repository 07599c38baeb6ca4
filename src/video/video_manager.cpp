#include "video/video_manager.h"

#include "localization/localization_manager.h"
#include "platform/log/log.h"
#include "platform/scene/engine.h"
#include "platform/scene/scene.h"
#include "platform/scene/scene_object.h"

namespace vitrine {

Handle<VideoManager> VideoManager::Instance;

void VideoManager::OnCreate() {
  Instance = GetHandle<VideoManager>();
  _storage = &cloud::StorageClient::DefaultInstance();
  _storageReference = _storage->GetReferenceFromUrl(_storage->BucketRoot());
  _addresses.SetStorage(_storage);
  if (_loadingCirclePrefab && GetScene())
    _loadingCircle = GetScene()->Instantiate(*_loadingCirclePrefab, &GetTransform()).GetHandle();
  if (media::VideoPlayer* p = _videoPlayer.Get()) {
    p->started.Subscribe(this, &VideoManager::VideoStarted);
    p->errorReceived.Subscribe(this, &VideoManager::VideoFailed);
  } else {
    log::Warning("VideoManager on " + log::Quote(Object().Path()) + ": no video player is set");
  }
  SetActive(_loadingCircle, false);
  SetActive(_internetPanel, false);
}

void VideoManager::ShowVideoPlayer(const std::string& videoTitle) { DownloadVideo(videoTitle); }

void VideoManager::DownloadVideo(const std::string& videoTitle) {
  SetActive(_loadingCircle, true);
  Object().SetActive(true);
  SetActive(_internetPanel, false);
  media::VideoPlayer* player = _videoPlayer.Get();
  LocalizationManager* l = LocalizationManager::Instance.Get();
  const std::string english = l && l->currentLanguage ? l->currentLanguage->englishName : std::string();
  cloud::StorageReference reference = _storageReference.Child(english).Child(videoTitle);
  // The whole object path is the key: the same name below two languages is two objects.
  const VideoLookUp lookUp = _addresses.Begin(reference);
  if (const std::string* url = _addresses.Fresh(lookUp.key)) {
    if (player) player->SetUrl(*url);
    SetActive(_loadingCircle, false);
    if (player) player->Play();
    return;
  }
  Engine* engine = GetEngine();
  if (!engine) return;
  Handle<VideoManager> self = GetHandle<VideoManager>();
  _addresses.Resolve(*engine, reference, lookUp, [self](const VideoLookUp& l, const cloud::PendingResult<std::string>& r) {
    VideoManager* m = self.Get();
    if (!m) return;
    const bool current = m->_addresses.IsCurrent(l) && m->Object().ActiveSelf();
    if (!r.Succeeded()) {
      if (!current) return;
      m->SetActive(m->_internetPanel, true);
      m->SetActive(m->_loadingCircle, false);
      return;
    }
    const std::string url = r.Value();
    m->_addresses.Remember(l, url);  // an entry still valid stays
    if (!current) return;            // late: cached, the player left alone
    media::VideoPlayer* p = m->_videoPlayer.Get();
    if (p) p->SetUrl(url);
    m->SetActive(m->_loadingCircle, false);
    if (p) p->Play();
  }, "VideoManager showing " + reference.Describe());
}

void VideoManager::VideoStarted(media::VideoPlayer&) {
  log::Warning("Start");
  SetActive(_loadingCircle, false);
}

void VideoManager::VideoFailed(media::VideoPlayer&, const std::string&) {
  log::Warning("VideoFailed");
  SetActive(_internetPanel, true);
  SetActive(_loadingCircle, false);
}

void VideoManager::HideVideoPlayer() {
  _addresses.Supersede();
  Object().SetActive(false);
  if (media::VideoPlayer* p = _videoPlayer.Get()) p->Stop();
  SetActive(_internetPanel, false);
}

void VideoManager::SetActive(const Handle<SceneObject>& object, bool active) {
  if (SceneObject* o = object.Get()) o->SetActive(active);
}

}  // namespace vitrine
