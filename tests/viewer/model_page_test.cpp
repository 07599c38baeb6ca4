#include "viewer/model_page.h"

#include <gtest/gtest.h>

#include <SDL.h>

#include <memory>

#include "ar/ar_manager.h"
#include "platform/ar/placement.h"
#include "platform/ar/session.h"
#include "platform/log/log.h"
#include "platform/render/desktop_input.h"
#include "platform/scene/engine.h"
#include "platform/scene/render_components.h"
#include "platform/scene/scene.h"
#include "platform/ui/button.h"
#include "platform/ui/canvas.h"
#include "platform/ui/graphic.h"
#include "platform/ui/pointer_dispatcher.h"
#include "platform/ui/rect_layout.h"
#include "platform/ui/text.h"
#include "support/sdl_events.h"
#include "viewer/free_look_camera.h"

namespace vitrine {
namespace {
using vitrine::testing::sdl::Motion;

using viewer::FreeLookCamera;

std::shared_ptr<const Sprite> NamedSprite(const char* name) {
  auto s = std::make_shared<Sprite>();
  s->name = name;
  return s;
}

ui::RectLayout& Place(SceneObject& o, Vector2 min, Vector2 max) {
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

TEST_F(ModelPageTest, ShowingMakesACopyAtTheOriginAimsTheCameraAndMarksTheTab) {
  page->ShowPage(model);
  ASSERT_NE(Copy(), nullptr);
  EXPECT_EQ(Copy()->Parent(), nullptr);
  EXPECT_LT(Copy()->GetTransform().Position().Length(), 1e-5f);
  EXPECT_TRUE(Quaternion::Same(Copy()->GetTransform().Rotation(), lamp->GetTransform().Rotation()));
  EXPECT_TRUE(camera->Enabled());
  EXPECT_EQ(look->target.Get(), &Copy()->GetTransform());
  EXPECT_FALSE(tab->Interactable());
  EXPECT_EQ(label->color, (Color{1, 0.5f, 0, 1}));
  EXPECT_EQ(icon->sprite->name, "selected");
  EXPECT_TRUE(arButton->Interactable());
  EXPECT_FLOAT_EQ(page->Object().GetComponent<ui::Group>()->alpha, 1);

  page->HidePage();
  EXPECT_TRUE(tab->Interactable());
  EXPECT_EQ(label->color, Color::White());
  EXPECT_EQ(icon->sprite->name, "default");
  EXPECT_FALSE(camera->Enabled());
  EXPECT_FALSE(look->target.IsSet());
  EXPECT_FLOAT_EQ(page->Object().GetComponent<ui::Group>()->alpha, 0);
}

TEST_F(ModelPageTest, SwitchingAwayAndBackDestroysTheCopyAndMakesAFreshOne) {
  page->ShowPage(model);
  Handle<SceneObject> first = Copy()->GetHandle();
  look->MoveToInitialPosition();
  Vector3 start = look->GetTransform().Position();
  look->RotateTarget(2);
  page->HidePage();
  Frame();
  EXPECT_FALSE(first.Get());
  page->ShowPage(model);
  ASSERT_NE(Copy(), nullptr);
  EXPECT_NE(Copy()->GetHandle(), first);
  EXPECT_LT(Vector3::Distance(look->GetTransform().Position(), start), 1e-4f);  // from its initial pose again
  EXPECT_EQ(engine.ActiveScene()->FindAll<MeshRenderer>().size(), 1u);  // one copy at a time
}

TEST_F(ModelPageTest, FullScreenResetsTheViewBothWaysAndStartsOffAtEveryShowing) {
  page->ShowPage(model);
  Vector3 start = look->GetTransform().Position();
  for (bool on : {true, false}) {
    look->RotateTarget(2);
    EXPECT_GT(Vector3::Distance(look->GetTransform().Position(), start), 1e-3f);
    page->SetFullScreen(on);
    EXPECT_EQ(full->ActiveSelf(), on);
    EXPECT_LT(Vector3::Distance(look->GetTransform().Position(), start), 1e-4f);
  }
  page->SetFullScreen(true);
  page->HidePage();
  EXPECT_TRUE(full->ActiveSelf());  // hiding leaves it as it is
  page->ShowPage(model);
  EXPECT_FALSE(full->ActiveSelf());
}

TEST_F(ModelPageTest, ARHidesThePagesCopyAndClosingBringsBackTheSameObject) {
  page->ShowPage(model);
  SceneObject* own = Copy();
  Handle<SceneObject> ownHandle = own->GetHandle();
  capture.Clear();
  page->ShowAR();
  EXPECT_EQ(capture.Texts(log::Level::Warning), std::vector<std::string>{"(0, 30, 0)"});  // its rotation, in degrees
  EXPECT_FALSE(own->ActiveSelf());
  ASSERT_NE(manager->PlaneAugmentation(), nullptr);
  EXPECT_NE(manager->PlaneAugmentation(), own);
  EXPECT_LT(Vector3::Distance(manager->PlaneAugmentation()->GetTransform().LocalScale(), {0.1f, 0.1f, 0.1f}), 1e-5f);
  Frame();
  manager->ShowMainMenu();
  Frame();
  EXPECT_TRUE(ownHandle.Get());
  EXPECT_EQ(Copy(), own);
  EXPECT_TRUE(own->ActiveSelf());
  EXPECT_EQ(content->Children().size(), 0u);
  EXPECT_EQ(look->target.Get(), &own->GetTransform());
}

TEST_F(ModelPageTest, AModelWithoutAnObjectShowsNothingAndNeverAimsAtTheOldCopy) {
  page->ShowPage(model);
  page->HidePage();
  Frame();
  capture.Clear();
  page->ShowPage(bare);
  EXPECT_EQ(Copy(), nullptr);
  EXPECT_FALSE(camera->Enabled());
  EXPECT_FALSE(look->target.IsSet());
  EXPECT_FALSE(arButton->Interactable());
  EXPECT_TRUE(capture.Contains(log::Level::Warning, "\"Nothing\""));
  EXPECT_FLOAT_EQ(page->Object().GetComponent<ui::Group>()->alpha, 1);  // the page still shows
  page->ShowAR();  // reached anyway (a script, a stale control): nothing opens
  EXPECT_EQ(manager->PlaneAugmentation(), nullptr);
  EXPECT_FALSE(manager->Object().ActiveSelf());
  page->SetFullScreen(true);
  EXPECT_EQ(capture.Count(log::Level::Error), 0u);
  // A model naming an object that does not load says so.
  auto broken = std::make_shared<Model>();
  broken->title = "Broken";
  broken->prefab = AssetRef<SceneObject>::Loaded(nullptr, "Objects/broken.glb");
  page->HidePage();
  page->ShowPage(broken);
  EXPECT_TRUE(capture.Contains(log::Level::Warning, "Objects/broken.glb"));
  // The next model with an object gets its copy and the AR control back.
  page->HidePage();
  page->ShowPage(model);
  EXPECT_NE(Copy(), nullptr);
  EXPECT_TRUE(arButton->Interactable());
}

// --- the pointer gate through the real dispatch

TEST_F(ModelPageTest, ATouchDragReleasedOverTheViewCoasts) {
  page->ShowPage(model);
  Vector2 at = DragOverTheView(5);
  ASSERT_TRUE(look->isPointerEnter);
  Frame(Finger(at, {}, TouchPhase::Ended));
  EXPECT_TRUE(controller->IsCoasting());
  float yaw = look->XRotationAxis();
  ASSERT_GT(look->XVelocity(), 0);
  for (int i = 0; i < 10; ++i) Frame();
  EXPECT_GT(look->XRotationAxis(), yaw + 1e-3f);  // still turning after the lift
  // The next touch elsewhere ends the coast at once.
  Frame(Finger({270, 300}, {}, TouchPhase::Began));
  EXPECT_EQ(look->XVelocity(), 0);
  EXPECT_FALSE(look->isPointerEnter);
}

TEST_F(ModelPageTest, ATouchThatLeavesTheViewDuringADragStopsAtOnce) {
  page->ShowPage(model);
  Vector2 at = DragOverTheView(5);
  ASSERT_GT(look->XVelocity(), 0);
  Vector2 below{at.x, 300};  // over the other panel, still pressed
  Frame(Finger(below, below - at, TouchPhase::Moved));
  EXPECT_FALSE(look->isPointerEnter);
  EXPECT_EQ(look->XVelocity(), 0);
  float yaw = look->XRotationAxis();
  Frame(Finger(below, {}, TouchPhase::Ended));
  for (int i = 0; i < 10; ++i) Frame();
  EXPECT_FLOAT_EQ(look->XRotationAxis(), yaw);
}

// The mouse through the desktop backend: its left button is the window's touch.
class MouseOnTheView : public ModelPageTest {
 protected:
  // The left button, the one that touches.
  static SDL_Event Button(Uint32 type, int x, int y) {
    return vitrine::testing::sdl::Button(type, SDL_BUTTON_LEFT, x, y);
  }
  void Feed(std::initializer_list<SDL_Event> events) {
    for (const SDL_Event& e : events) desktop.Feed(e);
    Frame(desktop.TakeFrame(1 / 60.f));
  }
  // Window points have y down: the view is the top half.
  void Drag(int y0, int y1) {
    Feed({Motion(100, y0, 0, 0)});
    Feed({Button(SDL_MOUSEBUTTONDOWN, 100, y0)});
    for (int i = 1; i <= 5; ++i) Feed({Motion(100 + 20 * i, y0, 20, 0)});
    if (y1 != y0) Feed({Motion(200, y1, 0, y1 - y0)});
  }
  render::DesktopInput desktop;
};

TEST_F(MouseOnTheView, AMouseDragReleasedOverTheViewCoastsAndMovingOffStopsIt) {
  page->ShowPage(model);
  Drag(200, 200);
  Feed({Button(SDL_MOUSEBUTTONUP, 200, 200)});
  float yaw = look->XRotationAxis();
  ASSERT_GT(look->XVelocity(), 0);
  for (int i = 0; i < 5; ++i) Feed({});
  EXPECT_GT(look->XRotationAxis(), yaw + 1e-3f);
  // The mouse, moved after the release, hovers again: off the view it stops the camera.
  Feed({Motion(200, 800, 0, 600)});
  EXPECT_EQ(look->XVelocity(), 0);
  EXPECT_FALSE(look->isPointerEnter);
}

TEST_F(MouseOnTheView, AMouseDragThatLeavesTheViewStopsAtOnce) {
  page->ShowPage(model);
  Drag(200, 800);
  EXPECT_EQ(look->XVelocity(), 0);
  float yaw = look->XRotationAxis();
  Feed({Button(SDL_MOUSEBUTTONUP, 200, 800)});
  for (int i = 0; i < 5; ++i) Feed({});
  EXPECT_FLOAT_EQ(look->XRotationAxis(), yaw);
}

}  // namespace
}  // namespace vitrine
