#pragma once
// The model page's test scene (ModelPageTest): the page, its view, tab, AR control and
// free-look camera on a 540 x 960 screen. Shared by the page's own tests and the desktop
// input's tests of a mouse on the page.
#include <gtest/gtest.h>

#include <memory>

#include "ar/ar_manager.h"
#include "platform/ar/placement.h"
#include "platform/ar/session.h"
#include "platform/log/log.h"
#include "platform/scene/engine.h"
#include "platform/scene/render_components.h"
#include "platform/scene/scene.h"
#include "platform/ui/button.h"
#include "platform/ui/canvas.h"
#include "platform/ui/graphic.h"
#include "platform/ui/pointer_dispatcher.h"
#include "platform/ui/rect_layout.h"
#include "platform/ui/text.h"
#include "viewer/free_look_camera.h"
#include "viewer/model_page.h"

namespace vitrine::testing_model_page {

using viewer::FreeLookCamera;

inline std::shared_ptr<const Sprite> NamedSprite(const char* name) {
  auto s = std::make_shared<Sprite>();
  s->name = name;
  return s;
}

inline ui::RectLayout& Place(SceneObject& o, Vector2 min, Vector2 max) {
  auto& r = ui::Layout(o);
  r.anchorMin = min;
  r.anchorMax = max;
  return r;
}

// The model page on a 540 x 960 screen: the view over the top half (with ModelController), a
// plain panel over the bottom half, the tab button (label, icon as first child), the full-screen
// view, the AR control, the free-look camera and an AR panel with a manager.
class ModelPageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto made = MakeTemplate("Lamp");
    made->AddComponent<MeshRenderer>();
    made->GetTransform().SetRotation(Quaternion::Euler(0, 30, 0));
    made->GetTransform().SetPosition({5, 0, 5});  // where the template stands does not matter
    lamp = std::shared_ptr<const SceneObject>(std::move(made));
    model = std::make_shared<Model>();
    model->title = "Lamp";
    model->prefab = AssetRef<SceneObject>::Loaded(lamp, "Objects/lamp.glb");
    bare = std::make_shared<Model>();
    bare->title = "Nothing";

    engine.SetScreenSize({540, 960});
    engine.LoadScene([&](Scene& s) {
      s.CreateObject("Pointer").AddComponent<ui::PointerDispatcher>();
      SceneObject& cameraObject = s.CreateObject("Camera");
      camera = &cameraObject.AddComponent<Camera>();
      camera->SetEnabled(false);
      look = &cameraObject.AddComponent<FreeLookCamera>();
      look->initPos = {0, 0, 6};
      look->cameraZoomRangeZAxis = {1, 50};
      look->rotationSensitivity = 60;

      SceneObject& canvas = s.CreateObject("Canvas");
      canvas.AddComponent<ui::Canvas>().referenceResolution = {1080, 1920};
      SceneObject& tabObject = canvas.CreateChild("Tab");
      Place(tabObject, {0, 0}, {0.1f, 0.1f});
      tabObject.AddComponent<ui::Image>();
      tab = &tabObject.AddComponent<ui::Button>();
      icon = &tabObject.CreateChild("Icon").AddComponent<ui::Image>();
      label = &tabObject.CreateChild("Label").AddComponent<ui::RichLabel>();

      SceneObject& pageObject = canvas.CreateChild("Page");
      ui::Layout(pageObject);
      page = &pageObject.AddComponent<ModelPage>();
      page->button = tab->GetHandle<ui::Button>();
      page->defaultSprite = NamedSprite("default");
      page->selectedSprite = NamedSprite("selected");
      page->selectedColor = {1, 0.5f, 0, 1};
      SceneObject& viewObject = pageObject.CreateChild("View");
      Place(viewObject, {0, 0.5f}, {1, 1});
      viewObject.AddComponent<ui::Image>();
      controller = &viewObject.AddComponent<ModelController>();
      SceneObject& other = pageObject.CreateChild("Other");
      Place(other, {0, 0.1f}, {1, 0.5f});
      other.AddComponent<ui::Image>();
      SceneObject& arObject = pageObject.CreateChild("AR");
      Place(arObject, {0.9f, 0}, {1, 0.1f});
      arObject.AddComponent<ui::Image>();
      arButton = &arObject.AddComponent<ui::Button>();
      page->arButton = arButton->GetHandle<ui::Button>();
      full = &pageObject.CreateChild("Full");
      full->SetActive(false);
      page->fullScreenPage = full->GetHandle();

      SceneObject& panel = s.CreateObject("ARPanel");
      manager = &panel.AddComponent<ARManager>();
      panel.CreateChild("Device").AddComponent<ar::ArSession>();
      content = &panel.CreateChild("Content");
      manager->container = content->GetTransform().GetHandle();
      manager->canvas = canvas.GetHandle();
      panel.SetActive(false);
      page->arManager = manager->GetHandle<ARManager>();
    });
    page->Init();
    engine.Step();
  }

  void Frame(const InputFrame& f = {}) {
    engine.GetInput().Apply(f);
    engine.Step();
  }
  static InputFrame Finger(Vector2 at, Vector2 delta, TouchPhase phase) {
    InputFrame f;
    f.touches.push_back(Touch{0, at, delta, 1 / 60.f, phase});
    return f;
  }
  // A drag that starts over the view and moves right, `frames` frames of 20 pixels.
  Vector2 DragOverTheView(int frames) {
    Vector2 at{100, 700};
    Frame(Finger(at, {}, TouchPhase::Began));
    for (int i = 0; i < frames; ++i) {
      at.x += 20;
      Frame(Finger(at, {20, 0}, TouchPhase::Moved));
    }
    return at;
  }
  SceneObject* Copy() const { return page->CurrentObject(); }

  log::Capture capture;
  Engine engine;
  std::shared_ptr<const SceneObject> lamp;
  std::shared_ptr<Model> model, bare;
  Camera* camera = nullptr;
  FreeLookCamera* look = nullptr;
  ui::Button* tab = nullptr;
  ui::Image* icon = nullptr;
  ui::RichLabel* label = nullptr;
  ModelPage* page = nullptr;
  ModelController* controller = nullptr;
  ui::Button* arButton = nullptr;
  SceneObject* full = nullptr;
  ARManager* manager = nullptr;
  SceneObject* content = nullptr;
};

}  // namespace vitrine::testing_model_page
