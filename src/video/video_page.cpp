#include "video/video_page.h"

#include "catalogue/main_menu.h"
#include "localization/localization_manager.h"
#include "platform/log/log.h"
#include "platform/scene/engine.h"
#include "platform/scene/scene_object.h"
#include "platform/ui/graphic.h"
#include "platform/ui/text.h"

namespace vitrine {

namespace {
std::string CurrentEnglishName() {
  LocalizationManager* l = LocalizationManager::Instance.Get();
  return l && l->currentLanguage ? l->currentLanguage->englishName : std::string();
}
bool DescriptionVideo() {
  MainMenu* menu = MainMenu::Instance.Get();
  return menu && menu->IsDescriptionVideo;
}
}  // namespace

void VideoPage::Init() {
  _storage = &cloud::StorageClient::DefaultInstance();
  _storageReference = _storage->GetReferenceFromUrl(_storage->BucketRoot());
  if (media::VideoPlayer* p = videoPlayer.Get()) {
    p->started.Subscribe(this, &VideoPage::VideoStarted);
    p->errorReceived.Subscribe(this, &VideoPage::VideoFailed);
    p->ended.Subscribe(this, &VideoPage::VideoEnded);
  } else {
    log::Warning("VideoPage on " + log::Quote(Object().Path()) + ": no video player is set");
  }
  SetActive(loadingPanel, false);
  ShowError(false);
  _addresses.SetStorage(_storage);
  _addresses.Clear();
  BasePage::Init();
}

void VideoPage::SetButton(bool isActive) {
  if (DescriptionVideo())
    SetTabLook(descriptionButton.Get(), isActive, descriptionDefaultSprite, descriptionSelectedSprite, selectedColor);
  else
    SetTabLook(button.Get(), isActive, defaultSprite, selectedSprite, selectedColor);
}

void VideoPage::ShowPage(const std::shared_ptr<const Model>& currentModel) {
  BasePage::ShowPage(currentModel);
  _shown = true;
  SetButton(true);
  if (media::VideoPlayer* player = videoPlayer.Get()) player->Preload();  // a video is coming
  std::string title;
  if (currentModel) title = DescriptionVideo() ? currentModel->descriptionVideoURL : currentModel->shortVideoURL;
  _title = title;
  DownloadVideo(title);
}

void VideoPage::Retry() {
  if (!_shown) return;
  if (media::VideoPlayer* player = videoPlayer.Get()) {
    player->Stop();
    player->Preload();
  }
  DownloadVideo(_title);
}

void VideoPage::ShowError(bool shown) {
  SetActive(errorPanel, shown);
  SetActive(controlsPanel, !shown);
}

void VideoPage::DownloadVideo(const std::string& videoTitle) {
  const std::string name = videoTitle + ".mp4";
  SetActive(loadingPanel, true);
  ShowError(false);
  ClearPicture();
  const std::string english = CurrentEnglishName();
  const std::string folder = DescriptionVideo() ? english : english + "-Short";
  cloud::StorageReference reference = _storageReference.Child(folder).Child(name);
  // The whole object path is the key: the two videos of a model may share a name.
  const VideoLookUp lookUp = _addresses.Begin(reference);
  media::VideoPlayer* player = videoPlayer.Get();
  if (const std::string* url = _addresses.Fresh(lookUp.key)) {
    if (player) {
      player->SetUrl(*url);
      player->Play();
    }
    return;
  }
  Engine* engine = GetEngine();
  if (!engine) return;
  Handle<VideoPage> self = GetHandle<VideoPage>();
  const std::string where = reference.Describe();
  _addresses.Resolve(
      *engine, reference, lookUp, [self, where](const VideoLookUp& l, const cloud::PendingResult<std::string>& r) {
        VideoPage* page = self.Get();
        if (!page) return;
        const bool current = page->_shown && page->_addresses.IsCurrent(l);
        if (!r.Succeeded()) {
          if (r.IsFaulted()) log::Warning("VideoPage: " + r.Error());
          else log::Warning("VideoPage: the look-up of " + where + " was cancelled");
          if (!current) return;  // a late failure: the panels belong to a newer request
          page->ShowError(true);
          page->SetActive(page->loadingPanel, false);
          return;
        }
        const std::string url = r.Value();
        // Late or not, the address is kept for the next showing; a late one leaves the player alone.
        page->_addresses.Remember(l, url);
        if (!current) return;
        page->ShowVideo(l.key, url);
      },
      // An error inside the continuation ends the routine and the page handles nothing of it:
      // the log line names what it was.
      "VideoPage showing " + where);
}

void VideoPage::ShowVideo(const std::string& videoTitle, const std::string& url) {
  _addresses.Cache().emplace(videoTitle, url);  // an entry already there stays unchanged
  if (media::VideoPlayer* player = videoPlayer.Get()) {
    player->SetUrl(url);
    player->Play();
  }
}

void VideoPage::VideoStarted(media::VideoPlayer& player) {
  SetActive(loadingPanel, false);
  ShowError(false);
  if (ui::Slider* s = progressSlider.Get()) s->SetMaximum(float(player.Length()));
  SetPlayIcon(stopIconSprite);
}

void VideoPage::VideoFailed(media::VideoPlayer&, const std::string&) {
  // The player's message is neither shown nor logged (it may hold the address).
  ShowError(true);
  SetActive(loadingPanel, false);
}

void VideoPage::VideoEnded(media::VideoPlayer&) {
  // At its end the clip shows its whole length, and the control offers to play it again.
  if (ui::Slider* s = progressSlider.Get()) s->SetValue(s->Maximum());
  SetPlayIcon(playIconSprite);
}

void VideoPage::ClearPicture() {
  media::VideoPlayer* player = videoPlayer.Get();
  if (player && player->targetTexture) player->targetTexture->SetPixels(1, 1, {0, 0, 0, 255});
}

void VideoPage::OnUpdate() {
  media::VideoPlayer* player = videoPlayer.Get();
  if (!player || !player->IsPlaying()) return;
  ui::Slider* s = progressSlider.Get();
  if (!s) return;
  s->SetValue(player->Length() > 0 ? float(player->Time()) : 0.0f);
}

void VideoPage::SetVideoState() {
  media::VideoPlayer* player = videoPlayer.Get();
  if (!player) return;
  if (player->IsPlaying()) {
    player->Pause();
    SetPlayIcon(playIconSprite);
  } else {
    player->Play();
    SetPlayIcon(stopIconSprite);
  }
}

void VideoPage::HidePage() {
  SetButton(false);
  _addresses.Supersede();  // whatever is still being resolved is late from now on
  _shown = false;
  if (media::VideoPlayer* player = videoPlayer.Get()) player->Stop();
  BasePage::HidePage();
}

void VideoPage::SetActive(const Handle<SceneObject>& object, bool active) {
  if (SceneObject* o = object.Get()) o->SetActive(active);
}

void VideoPage::SetPlayIcon(const std::shared_ptr<const Sprite>& sprite) {
  ui::Button* b = playButton.Get();
  if (!b) return;
  if (auto* image = b->Object().GetComponent<ui::Image>()) image->sprite = sprite;
}

}  // namespace vitrine
