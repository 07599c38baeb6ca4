/*
 * Gives the video tests one fixture with fakes in place of cloud storage and video playback. The
 * constructor resets the shared singletons and installs the fakes, SetUp loads the scene through
 * the virtual Build and steps one frame, and the destructor takes the fakes out again. A test then
 * answers a kept storage request through Resolve or Refuse, which also step the engine, and reads
 * the outcome from scene objects found by path, so those paths must match the names Build gives.
 */
#pragma once
// A small scene for the video components: a detail menu with the description-video and
// short-video tabs, the video page with its player, panels, slider and play control; a
// current language; a storage backend the test answers by hand; and the scripted video.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "catalogue/main_menu.h"
#include "catalogue/model_context.h"
#include "localization/localization_manager.h"
#include "platform/cloud/storage.h"
#include "platform/media/scripted_backend.h"
#include "platform/scene/engine.h"
#include "platform/scene/scene.h"
#include "platform/ui/ui.h"
#include "video/video_page.h"

namespace vitrine::testing {

// Keeps every resolution asked for; the test ends them.
class HandStorage : public cloud::StorageBackend {
 public:
  struct Request {
    std::string object;  // path below the bucket root
    cloud::Promise<std::string> promise;
  };
  // The bucket address is dropped, so a request is known by its object path and by its place in
  // arrival order, which is the index the fixture's Resolve and Refuse take.
  void Resolve(const cloud::BucketAddress&, const std::string& objectPath,
               cloud::Promise<std::string> promise) override {
    requests.push_back({objectPath, promise});
  }
  std::vector<Request> requests;
};

// Only the name is filled in, since PlayIcon and TabIcon tell sprites apart by it.
inline std::shared_ptr<const Sprite> NamedSprite(const std::string& name) {
  auto s = std::make_shared<Sprite>();
  s->name = name;
  return s;
}

// Both parameters are strings, the short video first, so swapped arguments still compile.
inline std::shared_ptr<const Model> VideoModel(const std::string& shortName, const std::string& descriptionName) {
  auto m = std::make_shared<Model>();
  m->name = m->title = "Steam engine";
  m->shortVideoURL = shortName;
  m->descriptionVideoURL = descriptionName;
  return m;
}

class VideoStage : public ::testing::Test {
 protected:
  static constexpr Color kSelected{1, 0.8f, 0.2f, 1};

  VideoStage() {
    // These are static and outlive a test, so whatever an earlier test left is cleared before
    // SetUp builds a new scene.
    MainMenu::Instance = {};
    LocalizationManager::Instance = {};
    ModelContext::Instance = std::make_shared<ModelContext>();
    storage = std::make_shared<HandStorage>();
    // The client is shared by the process; the fixture keeps its own reference to the backend so
    // that a test can reach the requests.
    cloud::StorageClient::DefaultInstance().SetBackend(storage);
    cloud::StorageClient::DefaultInstance().SetBucketRoot("file:///bucket");
    video = media::ScriptedVideo::Install();
  }
  // The scene is built here, where a fixture's own Build is reached.
  void SetUp() override {
    engine.LoadScene([this](Scene& s) { Build(s); });
    engine.Step();
  }
  // This body runs while the engine and its scene still exist, because members are destroyed after
  // it. A backend or fake left installed would carry over into later tests in the same process.
  ~VideoStage() override {
    cloud::StorageClient::DefaultInstance().SetBackend(nullptr);
    media::ScriptedVideo::Uninstall();
  }

  // Swaps in a whole new LanguageInfo with just the English name set. It goes through
  // LocalizationManager::Instance, so that must be set first, as Build does.
  void SetLanguage(const std::string& englishName) {
    auto l = std::make_shared<LanguageInfo>();
    l->englishName = englishName;
    LocalizationManager::Instance->currentLanguage = l;
  }

  virtual void Build(Scene& s) {
    SceneObject& lm = s.CreateObject("Localization");
    lm.SetActive(false);  // never created: only its current language is used here
    LocalizationManager::Instance = lm.AddComponent<LocalizationManager>().GetHandle<LocalizationManager>();
    SetLanguage("English");

    s.CreateObject("Pointer").AddComponent<ui::PointerDispatcher>();
    SceneObject& canvas = s.CreateObject("Canvas");
    canvas.AddComponent<ui::Canvas>();
    SceneObject& menuObject = canvas.CreateChild("Menu");
    ui::Layout(menuObject);
    menuObject.AddComponent<ui::Group>();
    auto& menu = menuObject.AddComponent<MainMenu>();
    menu.titleText = menuObject.CreateChild("Title").AddComponent<ui::RichLabel>().GetHandle<ui::RichLabel>();
    menuObject.CreateChild("Back");
    SceneObject& tabs = menuObject.CreateChild("Tabs");
    // The child names Icon and Label are the ones TabIcon and TabColor look up.
    auto tab = [&](const char* name) -> ui::Button& {
      SceneObject& t = tabs.CreateChild(name);
      auto& b = t.AddComponent<ui::Button>();
      t.CreateChild("Icon").AddComponent<ui::Image>();
      t.CreateChild("Label").AddComponent<ui::Label>();
      return b;
    };
    ui::Button& descriptionTab = tab("DescriptionVideo");
    ui::Button& shortTab = tab("ShortVideo");
    SceneObject& root = menuObject.CreateChild("Pages").CreateChild("Root");
    SceneObject& pageObject = root.CreateChild("Video");
    auto& p = pageObject.AddComponent<VideoPage>();
    p.button = shortTab.GetHandle<ui::Button>();
    p.defaultSprite = NamedSprite("short");
    p.selectedSprite = NamedSprite("short selected");
    p.selectedColor = kSelected;
    p.descriptionButton = descriptionTab.GetHandle<ui::Button>();
    p.descriptionDefaultSprite = NamedSprite("description");
    p.descriptionSelectedSprite = NamedSprite("description selected");
    p.stopIconSprite = NamedSprite("stop");
    p.playIconSprite = NamedSprite("play");
    auto& player = pageObject.CreateChild("Player").AddComponent<media::VideoPlayer>();
    p.videoPlayer = player.GetHandle<media::VideoPlayer>();
    p.loadingPanel = pageObject.CreateChild("Loading").GetHandle();
    p.errorPanel = pageObject.CreateChild("Error").GetHandle();
    p.controlsPanel = pageObject.CreateChild("Controls").GetHandle();
    SceneObject& bar = pageObject.CreateChild("Progress");
    auto& slider = bar.AddComponent<ui::Slider>();
    slider.SetRange(0, 1);
    p.progressSlider = slider.GetHandle<ui::Slider>();
    SceneObject& play = pageObject.CreateChild("Play");
    // The image sits on the button object itself, not on an Icon child as for the tabs, and
    // PlayIcon reads it there.
    play.AddComponent<ui::Image>();
    p.playButton = play.AddComponent<ui::Button>().GetHandle<ui::Button>();
  }

  MainMenu& Menu() { return *MainMenu::Instance.Get(); }
  // The cast is unchecked, so the page found under this name must really be a VideoPage.
  VideoPage& Page() { return *static_cast<VideoPage*>(Menu().FindPage("VideoPage")); }
  SceneObject& Find(const std::string& path) { return *engine.ActiveScene()->Find(path); }
  bool Loading() { return Find("Canvas/Menu/Pages/Root/Video/Loading").ActiveSelf(); }
  bool Failed() { return Find("Canvas/Menu/Pages/Root/Video/Error").ActiveSelf(); }
  bool ControlsShown() { return Find("Canvas/Menu/Pages/Root/Video/Controls").ActiveSelf(); }
  ui::Slider& Slider() { return *Find("Canvas/Menu/Pages/Root/Video/Progress").GetComponent<ui::Slider>(); }
  std::string PlayIcon() {
    // An unset sprite reads as "none", so a test can compare it like a name.
    auto& s = Find("Canvas/Menu/Pages/Root/Video/Play").GetComponent<ui::Image>()->sprite;
    return s ? s->name : "none";
  }
  ui::Button& Tab(const std::string& name) { return *Find("Canvas/Menu/Tabs/" + name).GetComponent<ui::Button>(); }
  std::string TabIcon(const std::string& name) {
    auto& s = Find("Canvas/Menu/Tabs/" + name + "/Icon").GetComponent<ui::Image>()->sprite;
    return s ? s->name : "none";
  }
  Color TabColor(const std::string& name) { return Find("Canvas/Menu/Tabs/" + name + "/Label").GetComponent<ui::Label>()->color; }
  float PageAlpha() { return Find("Canvas/Menu/Pages/Root/Video").GetComponent<ui::Group>()->alpha; }

  // Ends request `i` and steps the frame that runs its continuation.
  void Resolve(std::size_t i, const std::string& url) {
    // at() throws on an index with no request, and answered requests stay in the list, so earlier
    // indexes keep their meaning.
    storage->requests.at(i).promise.Complete(url);
    engine.Step();
  }
  // The failing counterpart of Resolve, with the same frame step after it, so both outcomes are
  // read at the same point in time.
  void Refuse(std::size_t i, const std::string& why) {
    storage->requests.at(i).promise.Fault(why);
    engine.Step();
  }

  Engine engine;
  std::shared_ptr<HandStorage> storage;
  std::shared_ptr<media::ScriptedVideo> video;
};

}  // namespace vitrine::testing
