#pragma once
// The detail menu's video page: one page for the short-video and the description-video tabs
// (MainMenu::IsDescriptionVideo tells which opened it). It resolves the model's video in the
// storage bucket, caches the address by object name and plays it, with a loading panel until
// playback starts, an error panel when resolution or playback fails, a progress slider and a
// play/pause control (hidden, with the slider, while the error panel offers a retry). At a video's end the slider shows its whole length and the control
// offers play again.
//
//   auto& page = pageObject.AddComponent<VideoPage>();      // a ui::Group comes with it
//   page.button = shortTab;  page.descriptionButton = descriptionTab;   // sprites, colour too
//   page.videoPlayer = player.GetHandle<media::VideoPlayer>();
//   page.errorPanel = error.GetHandle();  page.loadingPanel = loading.GetHandle();
//   page.progressSlider = slider;  page.playButton = play;  // sprites for both states
//   playButton.onClick.Subscribe(&page, &VideoPage::SetVideoState);
//
// Objects, below the bucket root: "<englishName>-Short/<shortVideoURL>.mp4" for the short video,
// "<englishName>/<descriptionVideoURL>.mp4" for the description video. The cache is keyed by
// that whole path (the two videos of a model may have the same name), and an address that
// stops being valid (a presigned one) is resolved again a margin before it does. A resolution
// that ends after the page was hidden, or after a newer request, only caches its address: it
// never starts a video nobody sees.
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "catalogue/page.h"
#include "platform/cloud/storage.h"
#include "platform/math/math.h"
#include "platform/media/video_player.h"
#include "platform/scene/graphics.h"
#include "platform/ui/button.h"
#include "platform/ui/slider.h"
#include "video/video_addresses.h"

namespace vitrine {

class VideoPage : public BasePage {
  VITRINE_COMPONENT(VideoPage)
 public:
  // Video Button References
  Handle<ui::Button> button;
  std::shared_ptr<const Sprite> defaultSprite;
  std::shared_ptr<const Sprite> selectedSprite;
  Color selectedColor = Color::White();
  // Description Button References
  Handle<ui::Button> descriptionButton;
  std::shared_ptr<const Sprite> descriptionDefaultSprite;
  std::shared_ptr<const Sprite> descriptionSelectedSprite;

  Handle<media::VideoPlayer> videoPlayer;
  Handle<SceneObject> errorPanel;
  Handle<SceneObject> loadingPanel;
  // Hidden while the error panel shows (the play control and the progress of no video).
  Handle<SceneObject> controlsPanel;
  // Progress Bar References
  Handle<ui::Slider> progressSlider;
  Handle<ui::Button> playButton;
  std::shared_ptr<const Sprite> stopIconSprite;
  std::shared_ptr<const Sprite> playIconSprite;

  void Init() override;
  void ShowPage(const std::shared_ptr<const Model>& currentModel) override;
  void HidePage() override;

  // The play/pause control.
  void SetVideoState();
  // The error panel's retry: asks for the shown model's video again, as opening the tab does.
  void Retry();

  // Resolved addresses by object path below the bucket root ("English-Short/globe_short.mp4").
  // Entries set from outside are taken as valid for ever.
  std::map<std::string, std::string>& VideoUrlCache() { return _addresses.Cache(); }
  void SetVideoUrlCache(std::map<std::string, std::string> cache) { _addresses.Replace(std::move(cache)); }

 protected:
  void OnUpdate() override;

 private:
  void SetButton(bool isActive);
  void DownloadVideo(const std::string& videoTitle);
  void ShowVideo(const std::string& videoTitle, const std::string& url);
  void VideoStarted(media::VideoPlayer& player);
  void VideoFailed(media::VideoPlayer& player, const std::string& message);
  void VideoEnded(media::VideoPlayer& player);
  // Black until the requested video's first picture: never one of another video.
  void ClearPicture();
  void SetActive(const Handle<SceneObject>& object, bool active);
  void SetPlayIcon(const std::shared_ptr<const Sprite>& sprite);
  void ShowError(bool shown);

  cloud::StorageClient* _storage = nullptr;
  cloud::StorageReference _storageReference;
  // Resolved addresses, and the token of requests and hidings: a resolution begun before the
  // latest of them is late.
  VideoAddresses _addresses;
  bool _shown = false;
  std::string _title;  // the video the page shows (or tried to)
};

}  // namespace vitrine
