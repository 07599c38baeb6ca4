/*
 * Drives the model page inside a full scene and checks what its calls leave behind: the model's
 * copy, the camera's target, the tab, the AR control and the full-screen view. Most tests call the
 * page directly and step frames where a result needs one, such as a destroyed copy or a finished
 * read. Touch tests send fingers through the engine's input, so the dispatcher decides what lies
 * under the pointer. The loading tests extend the fixture with files large enough to arrive some
 * frames after ShowPage.
 */
#include "viewer/model_page.h"

#include <gtest/gtest.h>

#include "viewer/model_page_fixture.h"

#include <chrono>
#include <thread>

#include "platform/assets/assets.h"
#include "platform/assets/gltf_test_doc.h"

namespace vitrine {
namespace {
using namespace testing_model_page;

TEST_F(ModelPageTest, ShowingMakesACopyAtTheOriginAimsTheCameraAndMarksTheTab) {
  page->ShowPage(model);
  ASSERT_NE(Copy(), nullptr);
  EXPECT_EQ(Copy()->Parent(), nullptr);
  // The template stands at (5, 0, 5) and is turned 30 degrees about Y, so these two checks show
  // that the copy drops the template's position but keeps its rotation.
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
  // A handle rather than a pointer, since it can still be asked about the copy once that has been
  // destroyed.
  Handle<SceneObject> first = Copy()->GetHandle();
  look->MoveToInitialPosition();
  Vector3 start = look->GetTransform().Position();
  // Turn the camera away first; otherwise the distance check after the second showing would pass
  // even with no reset.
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
  // Each pass turns the camera before switching, and the check that it really moved keeps the
  // reset check from passing on an untouched camera.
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
  // The handle proves that the page's object lived through the AR session; equal pointers alone
  // could also come from a new object at a reused address.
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
  // Five moves of 20 pixels take the finger from (100, 700) to (200, 700); the view fills the top
  // half, y from 480 to 960, so it stays inside.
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
  // The finger drops from y 700 to y 300 and lands on the plain panel, which spans y 96 to 480.
  // The turning must stop in that frame, before the lift.
  Vector2 below{at.x, 300};  // over the other panel, still pressed
  Frame(Finger(below, below - at, TouchPhase::Moved));
  EXPECT_FALSE(look->isPointerEnter);
  EXPECT_EQ(look->XVelocity(), 0);
  float yaw = look->XRotationAxis();
  Frame(Finger(below, {}, TouchPhase::Ended));
  for (int i = 0; i < 10; ++i) Frame();
  EXPECT_FLOAT_EQ(look->XRotationAxis(), yaw);
}

// A 3D object from files, big enough to be read on the loading thread.
class ModelPageLoadingTest : public ModelPageTest {
 protected:
  struct Holder {
    AssetRef<SceneObject> object;
  };
  // The base SetUp runs first, because the loading panel is hung on its page. Each file gets one
  // triangle on a node called Body plus 5 MiB of padding (5 << 20 is 5,242,880 bytes). A fatal
  // failure in here makes gtest skip the test body.
  void SetUp() override {
    ModelPageTest::SetUp();
    for (const char* name : {"big.gltf", "other.gltf"}) {
      gltf_testing::Doc doc;
      int p = doc.Positions({0, 0, 0, 1, 0, 0, 0, 1, 0});
      doc.Node({{"mesh", doc.Mesh({{{"attributes", {{"POSITION", p}}}}})}, {"name", "Body"}});
      doc.bin.append(5 << 20, '\0');  // past what is read at once
      dir.Write(name, doc.Text());
    }
    dir.Write("big.holder.json", R"({"object": "big.gltf"})");
    assets.RegisterRecordType<Holder>("holder", [](RecordReader& r) { return Holder{r.Template("object")}; });
    holder = assets.LoadRecord<Holder>("big.holder.json");
    ASSERT_NE(holder, nullptr);
    big = std::make_shared<Model>();
    big->title = "Big";
    // The model takes a copy of the record's reference, which lets the tests watch holder->object
    // to learn when the page's object has been read.
    big->prefab = holder->object;
    loading = &page->Object().CreateChild("Loading");
    loading->SetActive(false);
    page->loadingPanel = loading->GetHandle();
  }
  // Frames until the object has been read (a guard against a hang, not a measure of speed).
  void FramesUntilRead() {
    // Looks between frames, up to 20000 times with a pause of 1 ms, so a read that never ends
    // fails after 20 seconds or more instead of hanging.
    for (int i = 0; i < 20000 && !holder->object.Peek(); ++i) {
      Frame();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_NE(holder->object.Peek(), nullptr);
    // The read may finish after the loop's last frame, so one more gives the page an update in
    // which to see it.
    Frame();
  }
  ::vitrine::testing::TempDir dir;
  // Declared after dir, since its initializer needs dir.Path(); members are built in that order
  // and destroyed in reverse, so the assets go before the directory does.
  Assets assets{dir.Path()};
  std::shared_ptr<const Holder> holder;
  std::shared_ptr<Model> big;
  SceneObject* loading = nullptr;
};

TEST_F(ModelPageLoadingTest, ABigObjectShowsTheLoadingStateUntilItArrivesThenItsCopy) {
  page->ShowPage(big);
  EXPECT_TRUE(page->IsLoading());
  EXPECT_TRUE(loading->ActiveSelf());
  EXPECT_EQ(Copy(), nullptr);
  EXPECT_FALSE(arButton->Interactable()) << "nothing to place yet";
  Frame();
  FramesUntilRead();
  EXPECT_FALSE(page->IsLoading());
  EXPECT_FALSE(loading->ActiveSelf());
  ASSERT_NE(Copy(), nullptr);
  EXPECT_NE(Copy()->Find("Body"), nullptr);
  EXPECT_EQ(look->target.Get(), &Copy()->GetTransform());
  EXPECT_TRUE(arButton->Interactable());
}

TEST_F(ModelPageLoadingTest, AnObjectArrivingAfterThePageMovedOnIsNotPlaced) {
  page->ShowPage(big);
  page->HidePage();
  EXPECT_FALSE(loading->ActiveSelf());
  FramesUntilRead();
  EXPECT_EQ(Copy(), nullptr);
  EXPECT_EQ(engine.ActiveScene()->Find("big"), nullptr);

  page->ShowPage(big);
  page->ShowPage(model);  // another model before the first arrives
  EXPECT_FALSE(page->IsLoading()) << "in memory: placed at once";
  ASSERT_NE(Copy(), nullptr);
  EXPECT_EQ(Copy()->Name(), lamp->Name());
}

TEST_F(ModelPageLoadingTest, AnObjectLetGoWhileHiddenLoadsAgainWhenShownAgain) {
  page->ShowPage(big);
  FramesUntilRead();
  // A weak pointer watches the object without keeping it alive. The record and the model still
  // have their references, so its expiry below shows that these alone do not hold it in memory.
  std::weak_ptr<const SceneObject> first = holder->object.Peek();
  page->HidePage();
  Frame();
  SetAssetMemoryLimit(1);  // nothing unheld may stay
  assets.LoadTemplate("other.gltf");
  // The limit is set by a free function and not on this Assets object, so it is put back before
  // anything is checked; otherwise it could carry over to later tests.
  SetAssetMemoryLimit(kDefaultAssetMemoryLimit);
  EXPECT_TRUE(first.expired()) << "hidden: the cache let it go";

  page->ShowPage(big);
  EXPECT_TRUE(page->IsLoading());
  FramesUntilRead();
  ASSERT_NE(Copy(), nullptr);
  EXPECT_NE(Copy()->Find("Body"), nullptr);
}

}  // namespace
}  // namespace vitrine
