/*
 * Assembles the object tree of the video page and wires it to the single VideoPage component that
 * runs it. The component is added first, and each part is then handed to it as the part is
 * created: sprites by assignment, controls and panels as handles. In the other direction, the play
 * and retry buttons call back into the page through their onClick events. The player and the
 * picture's image share one texture, which is how video frames reach the screen.
 */
#include "app/video_pages.h"

#include "app/scene_parts.h"

#include "catalogue/loading_circle.h"
#include "localization/localized_text.h"
#include "platform/assets/assets.h"
#include "platform/media/video_player.h"
#include "platform/scene/scene.h"
#include "platform/scene/scene_object.h"
#include "platform/ui/button.h"
#include "platform/ui/graphic.h"
#include "platform/ui/rect_layout.h"
#include "platform/ui/slider.h"
#include "platform/ui/text.h"
#include "video/cloud_service_manager.h"
#include "video/video_page.h"

namespace vitrine::app {
namespace {

constexpr Color kScreenColor{0, 0, 0, 1};
constexpr Color kTrackColor{0.28f, 0.30f, 0.35f, 1};
constexpr Color kFillColor{1.0f, 0.78f, 0.35f, 1};
constexpr Color kErrorColor{1.0f, 0.55f, 0.50f, 1};

// The key is attached after the text component exists. StartSceneKeys gathers such keys for the
// catalogue check, so a new key here needs an entry in every language's table.
ui::Label& AddLabel(SceneObject& o, float fontSize, Color color, const char* key) {
  auto& label = AddText(o, fontSize, ui::HorizontalAlign::Center, color);
  AddLocalized(o, key);
  return label;
}

}  // namespace

// The tab buttons must exist before this runs, because their handles are copied into the page
// here. With null assets every sprite is null, but the whole tree is still built.
void BuildVideoPage(SceneObject& pageRoot, const VideoTabs& tabs, Assets* assets) {
  auto sprite = [assets](const char* name) {
    return assets ? assets->LoadSprite(std::string("UI/") + name + ".png") : nullptr;
  };
  SceneObject& root = pageRoot.CreateChild("Video");
  ui::Layout(root);
  root.AddComponent<ui::Image>().color = kPanelColor;
  auto& page = root.AddComponent<VideoPage>();
  // One page serves both video tabs, so it takes two sets of button and sprites: the plain fields
  // for the short video, the description fields for the other.
  page.button = tabs.shortVideo;
  page.defaultSprite = sprite("tab_short_video");
  page.selectedSprite = sprite("tab_short_video_selected");
  page.selectedColor = kSelectedTabColor;
  page.descriptionButton = tabs.descriptionVideo;
  page.descriptionDefaultSprite = sprite("tab_description_video");
  page.descriptionSelectedSprite = sprite("tab_description_video_selected");
  page.stopIconSprite = sprite("pause");
  page.playIconSprite = sprite("play");

  // The picture: 16:9 across the top, the video fitted inside it.
  SceneObject& screen = root.CreateChild("Screen");
  // The rect hangs from the top edge, 24 units in and 580 high. On a page 1080 units wide that
  // leaves 1080 - 48 = 1032, and 1032 x 9 / 16 is about 580.
  Place(screen, {0, 1}, {1, 1}, {24, -24 - 580}, {-24, -24});
  screen.AddComponent<ui::Image>().color = kScreenColor;
  SceneObject& picture = screen.CreateChild("Picture");
  ui::Layout(picture);
  // Shared by the image and the player below. Giving either one a different texture would leave
  // the image without the player's pictures.
  auto frame = std::make_shared<Texture>();
  frame->name = "video frame";
  frame->SetPixels(1, 1, {0, 0, 0, 255});  // black until the first picture
  auto& image = picture.AddComponent<ui::Image>();
  image.texture = frame;
  image.preserveAspect = true;
  image.raycastTarget = false;
  auto& player = picture.AddComponent<media::VideoPlayer>();
  player.targetTexture = frame;
  page.videoPlayer = player.GetHandle<media::VideoPlayer>();

  // The controls below it: play/pause at the left, the progress slider beside it.
  SceneObject& controls = root.CreateChild("Controls");
  // Runs from 24 + 580 + 20 = 624 to 24 + 580 + 150 = 754 units below the top: a strip 130 high,
  // 20 under the picture.
  Place(controls, {0, 1}, {1, 1}, {24, -24 - 580 - 150}, {-24, -24 - 580 - 20});
  SceneObject& play = controls.CreateChild("Play");
  // 130 wide in a strip 130 high, so the button is square.
  Place(play, {0, 0}, {0, 1}, {0, 0}, {130, 0});
  auto& playImage = play.AddComponent<ui::Image>();
  // Reads the sprite stored in the page above, so that assignment has to come first.
  playImage.sprite = page.playIconSprite;
  playImage.preserveAspect = true;
  auto& playButton = play.AddComponent<ui::Button>();
  playButton.onClick.Subscribe(&page, &VideoPage::SetVideoState);
  page.playButton = playButton.GetHandle<ui::Button>();

  SceneObject& progress = controls.CreateChild("Progress");
  // The left edge at 160 leaves 30 units after the play button; the bar is 28 high, centred on the
  // strip.
  Place(progress, {0, 0.5f}, {1, 0.5f}, {160, -14}, {-8, 14});
  progress.AddComponent<ui::Image>().color = kTrackColor;
  auto& slider = progress.AddComponent<ui::Slider>();
  slider.SetInteractable(false);  // it shows the position; the page never seeks
  SceneObject& fill = progress.CreateChild("Fill");
  fill.AddComponent<ui::Image>().color = kFillColor;
  slider.fill = ui::Layout(fill).GetHandle<ui::RectLayout>();
  page.progressSlider = slider.GetHandle<ui::Slider>();
  page.controlsPanel = controls.GetHandle();

  // The panels cover the screen while loading or after a failure.
  SceneObject& loading = root.CreateChild("Loading");
  // Same rect as Screen, and created after it so that it draws on top. The controls start 20 units
  // lower and stay uncovered.
  Place(loading, {0, 1}, {1, 1}, {24, -24 - 580}, {-24, -24});
  loading.AddComponent<ui::Image>().color = {0, 0, 0, 0.6f};
  SceneObject& circle = loading.CreateChild("Circle");
  // A 128 x 128 square with its centre 40 above the middle, leaving room for the label, whose top
  // is 16 below the circle.
  Place(circle, {0.5f, 0.5f}, {0.5f, 0.5f}, {-64, -24}, {64, 104});
  auto& circleImage = circle.AddComponent<ui::Image>();
  circleImage.sprite = sprite("loading");
  circleImage.raycastTarget = false;
  circle.AddComponent<LoadingCircle>();
  SceneObject& loadingLabel = loading.CreateChild("Label");
  Place(loadingLabel, {0, 0.5f}, {1, 0.5f}, {20, -130}, {-20, -40});
  AddLabel(loadingLabel, 44, Color::White(), "Loading");
  page.loadingPanel = loading.GetHandle();

  SceneObject& error = root.CreateChild("Error");
  Place(error, {0, 1}, {1, 1}, {24, -24 - 580}, {-24, -24});
  // Opaque, unlike the loading panel's 0.6 alpha, so no picture shows through behind the message.
  error.AddComponent<ui::Image>().color = {0.10f, 0.05f, 0.06f, 1};
  SceneObject& errorLabel = error.CreateChild("Label");
  Place(errorLabel, {0, 0.5f}, {1, 0.5f}, {40, 90}, {-40, 190});
  AddLabel(errorLabel, 48, kErrorColor, "VideoError");
  SceneObject& hint = error.CreateChild("Hint");
  Place(hint, {0, 0.5f}, {1, 0.5f}, {60, -50}, {-60, 80});
  AddLabel(hint, 36, kHintColor, "VideoErrorHint");
  SceneObject& retry = error.CreateChild("Retry");
  // 400 x 120, its top at -80, 30 below the hint's lower edge at -50.
  Place(retry, {0.5f, 0.5f}, {0.5f, 0.5f}, {-200, -200}, {200, -80});
  retry.AddComponent<ui::Image>().color = kButtonColor;
  auto& retryButton = retry.AddComponent<ui::Button>();
  retryButton.onClick.Subscribe(&page, &VideoPage::Retry);
  SceneObject& retryLabel = retry.CreateChild("Label");
  ui::Layout(retryLabel);
  AddLabel(retryLabel, 40, kTextColor, "VideoRetry");
  KeepReadable(retryLabel, 40);
  page.errorPanel = error.GetHandle();

  // On a wide screen the picture and its controls keep to a centred column.
  for (SceneObject* part : {&screen, &controls, &loading, &error}) part->AddComponent<Column>().maxWidth = kTextColumn;
}

void AddCloudServices(Scene& scene) { scene.CreateObject("Cloud").AddComponent<CloudServiceManager>(); }

}  // namespace vitrine::app
