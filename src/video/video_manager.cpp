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
  const std::uint64_t request = ++_request;
  SetActive(_loadingCircle, true);
  Object().SetActive(true);
  SetActive(_internetPanel, false);
  media::VideoPlayer* player = _videoPlayer.Get();
  LocalizationManager* l = LocalizationManager::Instance.Get();
  const std::string english = l && l->currentLanguage ? l->currentLanguage->englishName : std::string();
  cloud::StorageReference reference = _storageReference.Child(english).Child(videoTitle);
  // The whole object path is the key: the same name below two languages is two objects.
  const std::string key = reference.Path();
  if (HasFreshAddress(key)) {
    if (player) player->SetUrl(_videoUrlCache.at(key));
    SetActive(_loadingCircle, false);
    if (player) player->Play();
    return;
  }
  Engine* engine = GetEngine();
  if (!engine) return;
  Handle<VideoManager> self = GetHandle<VideoManager>();
  const std::optional<std::int64_t> refreshAt =
      _storage ? _storage->RefreshTime(reference, _storage->Now()) : std::nullopt;
  reference.GetDownloadUrlAsync().ContinueOnMainThread(
      engine->MainQueue(), [self, key, request, refreshAt](const cloud::PendingResult<std::string>& r) {
        VideoManager* m = self.Get();
        if (!m) return;
        const bool current = request == m->_request && m->Object().ActiveSelf();
        if (!r.Succeeded()) {
          if (!current) return;
          m->SetActive(m->_internetPanel, true);
          m->SetActive(m->_loadingCircle, false);
          return;
        }
        const std::string url = r.Value();
        m->Remember(key, url, refreshAt);  // an entry still valid stays
        if (!current) return;  // late: cached, the player left alone
        media::VideoPlayer* p = m->_videoPlayer.Get();
        if (p) p->SetUrl(url);
        m->SetActive(m->_loadingCircle, false);
        if (p) p->Play();
      },
      "VideoManager showing " + reference.Describe());
}

bool VideoManager::HasFreshAddress(const std::string& key) const {
  if (!_videoUrlCache.count(key)) return false;
  auto refresh = _videoUrlRefresh.find(key);
  return refresh == _videoUrlRefresh.end() || !_storage || _storage->Now() < refresh->second;
}

void VideoManager::Remember(const std::string& key, const std::string& url, std::optional<std::int64_t> refreshAt) {
  if (HasFreshAddress(key)) return;
  _videoUrlCache[key] = url;
  if (refreshAt) _videoUrlRefresh[key] = *refreshAt;
  else _videoUrlRefresh.erase(key);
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
  ++_request;
  Object().SetActive(false);
  if (media::VideoPlayer* p = _videoPlayer.Get()) p->Stop();
  SetActive(_internetPanel, false);
}

void VideoManager::SetActive(const Handle<SceneObject>& object, bool active) {
  if (SceneObject* o = object.Get()) o->SetActive(active);
}

}  // namespace vitrine
