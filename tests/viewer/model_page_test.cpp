#include "viewer/model_page.h"

#include <gtest/gtest.h>

#include "viewer/model_page_fixture.h"

namespace vitrine {
namespace {
using namespace testing_model_page;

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

}  // namespace
}  // namespace vitrine
