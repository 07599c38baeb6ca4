// The draw list as the renderer and the pointer dispatch read it: turned and scaled graphics,
// the frame's shared list, pictures fitted to their rects, what each item asks to be drawn and
// the cameras and meshes found with it.
#include <gtest/gtest.h>

#include "platform/scene/render_components.h"
#include "platform/ui/camera_view.h"
#include "ui_fixture.h"
#include "support/near.h"

namespace vitrine::ui::testing {
namespace {

using ::vitrine::testing::ExpectNear;

// Finds an object's item by the object's address. The result points into the list, so the list
// must outlive it; a temporary list is good only to the end of the full expression.
const DrawItem& ItemOf(const std::vector<DrawItem>& list, const SceneObject& o) {
  for (const DrawItem& item : list)
    if (&item.graphic->Object() == &o) return item;
  // Ends the test with a failure that names the object, where a null result would have to be
  // checked by each caller.
  throw std::runtime_error("not in the draw list: " + o.Name());
}

TEST_F(UiTest, RotationAndScaleTurnAGraphicAboutItsPivotAndItsChildrenWithIt) {
  Build([](Scene& s) {
    SceneObject& canvas = AddCanvas(s);
    SceneObject& spinner = AddBox(s, canvas, "Spinner", {100, 100, 200, 100});  // pivot (0, 0)
    // Placed relative to the spinner, so on the canvas the dot starts at (250, 100).
    AddBox(s, spinner, "Dot", {150, 0, 50, 50});
    AddBox(s, canvas, "Plain", {500, 500, 10, 10}).GetTransform().SetLocalPosition({300, 300, 0});
  });
  SceneObject& spinner = Obj("Canvas/Spinner");
  spinner.GetTransform().SetLocalEulerAngles({0, 0, 90});
  auto list = BuildDrawList(GetScene());
  // An item's transform takes points of the unturned layout to where they are drawn, so the checks
  // feed in canvas coordinates of the original rect.
  const DrawItem& s = ItemOf(list, spinner);
  // A quarter turn about the lower-left pivot (100, 100): the far corner (300, 100) goes up.
  ExpectNear(s.transform.MultiplyPoint3x4({300, 100, 0}), {100, 300, 0}, 1e-3f);
  ExpectNear(s.transform.MultiplyPoint3x4({100, 100, 0}), {100, 100, 0}, 1e-3f);
  // The child turns with it about the parent's pivot.
  const DrawItem& dot = ItemOf(list, Obj("Canvas/Spinner/Dot"));
  // The dot's corner lies 150 to the right of the pivot (100, 100), so a quarter turn puts it 150
  // above.
  ExpectNear(dot.transform.MultiplyPoint3x4({250, 100, 0}), {100, 250, 0}, 1e-3f);
  // A transform's position moves no graphic.
  EXPECT_TRUE(ItemOf(list, Obj("Canvas/Plain")).transform.IsIdentity());

  spinner.GetTransform().SetLocalEulerAngles({0, 0, 0});
  spinner.GetTransform().SetLocalScale({2, 0.5f, 1});
  // Assigning a new list ends the life of the items that the references above point to, so the
  // spinner is looked up again. Its far corner is (200, 100) from the pivot, scaled to (400, 50),
  // which gives (500, 150).
  list = BuildDrawList(GetScene());
  ExpectNear(ItemOf(list, spinner).transform.MultiplyPoint3x4({300, 200, 0}), {500, 150, 0}, 1e-3f);
}

TEST_F(UiTest, HitsFollowTheTurnedShapeAndAGraphicScaledToNothingIsNeverHit) {
  int clicks = 0;
  Build([&](Scene& s) {
    SceneObject& canvas = AddCanvas(s);
    SceneObject& bar = AddButton(s, canvas, "Bar", {400, 900, 400, 40}, &clicks);
    // With the pivot in the middle the bar turns in place and covers about 580..620 across and
    // 720..1120 up.
    Layout(bar).pivot = {0.5f, 0.5f};
  });
  Transform& t = Obj("Canvas/Bar").GetTransform();
  t.SetLocalEulerAngles({0, 0, 90});  // now a tall thin bar about (600, 920)
  EXPECT_EQ(Dispatcher().ElementAt({780, 920}), nullptr);  // inside the unturned rect only
  EXPECT_EQ(Dispatcher().ElementAt({600, 1100}), &Obj("Canvas/Bar"));
  Click({600, 1100});
  EXPECT_EQ(clicks, 1);
  // A width of zero leaves no area, so not even the pivot, which stays where it was, can be hit.
  t.SetLocalScale({0, 1, 1});
  EXPECT_EQ(Dispatcher().ElementAt({600, 920}), nullptr);
}

// A button fully covered by a box, and a draw list that the test can share between drawing and
// pointer dispatch. Whether the button or the cover is hit shows which list the dispatch used.
class SharedList : public UiTest {
 protected:
  void SetUp() override {
    Build([this](Scene& s) {
      SceneObject& canvas = AddCanvas(s);
      AddButton(s, canvas, "Button", {100, 100, 200, 200}, &clicks);
      AddBox(s, canvas, "Cover", {0, 0, 1080, 1920});
    });
  }
  // Only installs the list and the hook that fills it. Nothing is built until the engine next
  // calls the hook, so tests run a frame afterwards.
  void Draw() {
    engine_.SetService<FrameDrawList>(&shown);
    engine_.drawHook = [this](Scene& s) { shown.Build(s); };
  }
  FrameDrawList shown;
  int clicks = 0;
};

TEST_F(SharedList, ThePointerHitsWhatWasDrawnUntilTheNextPictureShowsTheChange) {
  Draw();
  Idle();  // the cover is on screen
  Obj("Canvas/Cover").SetActive(false);
  // This frame's pointer dispatch still reads the list drawn before, with the cover in it. The
  // frame then draws without the cover, and the second move finds the button.
  MouseTo({150, 150});
  EXPECT_EQ(Dispatcher().Hovered(), &Obj("Canvas/Cover"));  // the picture the user saw
  MouseTo({150, 150});
  EXPECT_EQ(Dispatcher().Hovered(), &Obj("Canvas/Button"));  // the frame after it was drawn
}

// Draw is not called here, so no list is shared, and the change to the cover shows in the very
// first move.
TEST_F(SharedList, WithoutADrawnListTheDispatchBuildsItsOwn) {
  Obj("Canvas/Cover").SetActive(false);
  MouseTo({150, 150});
  EXPECT_EQ(Dispatcher().Hovered(), &Obj("Canvas/Button"));
}

TEST_F(SharedList, AGraphicDestroyedAfterItWasDrawnIsSkippedNotTouched) {
  Draw();
  // The object lives on until the end of the frame, so the next picture still includes it.
  GetScene().Destroy(Obj("Canvas/Cover"));
  Idle();  // drawn with the cover, then the cover is freed at the end of the frame
  ASSERT_EQ(GetScene().Find("Canvas/Cover"), nullptr);
  ASSERT_NE(shown.Latest(GetScene()), nullptr);
  // The freed cover keeps its entry, so the list still counts two. Whoever reads it must check
  // that a graphic is alive before using it, and the click below then reaches the button.
  EXPECT_EQ(shown.Latest(GetScene())->size(), 2u);
  Click({150, 150});
  EXPECT_EQ(clicks, 1);
}

TEST_F(SharedList, AListIsForItsOwnSceneAndOnlyUntilTheFrameAfterIt) {
  Draw();
  Idle();
  EXPECT_NE(shown.Latest(GetScene()), nullptr);
  // From here on no new list is built. The last one still counts in the first frame after it and
  // is refused in the second.
  engine_.drawHook = nullptr;
  Idle();
  EXPECT_NE(shown.Latest(GetScene()), nullptr);  // drawn in the frame before this one
  Idle();
  EXPECT_EQ(shown.Latest(GetScene()), nullptr);  // stale
  // A fresh list again, so that the null result for the other scene comes from the scene and not
  // from the list's age.
  Draw();
  Idle();
  Scene& other = engine_.LoadScene([](Scene& s) { AddCanvas(s); });
  EXPECT_EQ(shown.Latest(other), nullptr);
}

// Makes a texture of w by h pixels at four bytes each, all set to 255. The tests need it for its
// shape and identity only.
std::shared_ptr<Texture> Pixels(int w, int h) {
  auto t = std::make_shared<Texture>();
  t->SetPixels(w, h, std::vector<std::uint8_t>(std::size_t(w * h * 4), 255));
  return t;
}

TEST_F(UiTest, EachItemSaysWhatItDrawsWithWhatItNeeds) {
  auto wide = Pixels(4, 2);
  Camera* camera = nullptr;
  Build([&](Scene& s) {
    camera = &s.CreateObject("Camera").AddComponent<Camera>();
    camera->shownInView = true;
    SceneObject& canvas = AddCanvas(s);
    AddBox(s, canvas, "Solid", {0, 0, 100, 100});
    Image& icon = AddObject(s, canvas, "Icon", {0, 0, 100, 100}).AddComponent<Image>();
    auto sprite = std::make_shared<Sprite>();
    sprite->texture = wide;
    icon.sprite = sprite;
    icon.preserveAspect = true;
    AddObject(s, canvas, "Title", {0, 200, 300, 50}).AddComponent<Label>().SetText("Hello");
    AddObject(s, canvas, "View", {0, 300, 300, 300}).AddComponent<CameraView>().camera = camera->GetHandle<Camera>();
    // A view without a camera still gets its item, with a null camera in it.
    AddObject(s, canvas, "Empty", {0, 300, 300, 300}).AddComponent<CameraView>();
  });
  auto list = BuildDrawList(GetScene());
  const DrawItem& solid = ItemOf(list, Obj("Canvas/Solid"));
  EXPECT_EQ(solid.kind, DrawKind::Quad);
  EXPECT_EQ(solid.texture, nullptr);
  EXPECT_EQ(solid.picture, solid.screenRect);
  const DrawItem& icon = ItemOf(list, Obj("Canvas/Icon"));
  EXPECT_EQ(icon.kind, DrawKind::Quad);
  EXPECT_EQ(icon.texture, wide);  // the sprite's, when the image has none of its own
  // The 4 by 2 texture is fitted to the width of 100, so it is 50 high, with 25 units free below
  // and above.
  EXPECT_EQ(icon.picture, (Rect{0, 25, 100, 50}));
  const DrawItem& title = ItemOf(list, Obj("Canvas/Title"));
  EXPECT_EQ(title.kind, DrawKind::Text);
  EXPECT_EQ(title.text, Obj("Canvas/Title").GetComponent<Label>());
  EXPECT_FALSE(title.caret);
  EXPECT_EQ(ItemOf(list, Obj("Canvas/View")).kind, DrawKind::CameraView);
  EXPECT_EQ(ItemOf(list, Obj("Canvas/View")).camera, camera);
  EXPECT_EQ(ItemOf(list, Obj("Canvas/Empty")).camera, nullptr);
  // A disabled camera, or one on an inactive object, shows nothing in its view.
  camera->SetEnabled(false);
  // A list is a snapshot, so each change to the camera needs a new one. The view's item stays in
  // it and only its camera becomes null.
  EXPECT_EQ(ItemOf(BuildDrawList(GetScene()), Obj("Canvas/View")).camera, nullptr);
  camera->SetEnabled(true);
  // The camera component is enabled again first, so that its inactive object is the only reason
  // for the null.
  camera->Object().SetActive(false);
  EXPECT_EQ(ItemOf(BuildDrawList(GetScene()), Obj("Canvas/View")).camera, nullptr);
}

TEST_F(UiTest, TheCaretGoesWithTheLabelOfTheFocusedEnabledFieldOnly) {
  TextField* field = nullptr;
  Label* label = nullptr;
  Build([&](Scene& s) {
    SceneObject& canvas = AddCanvas(s);
    SceneObject& box = AddBox(s, canvas, "Field", {0, 0, 400, 60});
    label = &AddObject(s, box, "Text", {0, 0, 400, 60}).AddComponent<Label>();
    label->color = {0.2f, 0.3f, 0.4f, 0.5f};
    field = &box.AddComponent<TextField>();
    field->textLabel = label->GetHandle<TextGraphic>();
    AddObject(s, canvas, "Other", {0, 100, 400, 60}).AddComponent<Label>();
  });
  EXPECT_FALSE(ItemOf(BuildDrawFrame(GetScene()).items, label->Object()).caret);  // not focused
  field->Focus();
  field->SetText("abc");
  // The items are moved out of the temporary frame into a list of their own, which keeps the
  // reference below valid.
  auto list = BuildDrawFrame(GetScene()).items;
  const DrawItem& shown = ItemOf(list, label->Object());
  EXPECT_FALSE(ItemOf(BuildDrawList(GetScene()), label->Object()).caret);  // a list for hits has none
  ASSERT_TRUE(shown.caret);
  EXPECT_EQ(*shown.caret, field->Caret());
  // Red, green and blue come from the label, but the alpha is 0.9 and not the label's 0.5.
  EXPECT_EQ(shown.caretColor, (Color{0.2f, 0.3f, 0.4f, 0.9f}));  // the label's, kept visible
  EXPECT_FALSE(ItemOf(list, Obj("Canvas/Other")).caret);
  // The field is not told to give up the focus; being disabled is enough to take the caret out of
  // the frame.
  field->SetEnabled(false);
  EXPECT_FALSE(ItemOf(BuildDrawFrame(GetScene()).items, label->Object()).caret);
}

TEST_F(UiTest, AFrameFindsTheDrawingCamerasAndMeshesInTheSameWalk) {
  auto mesh = std::make_shared<Mesh>();
  std::vector<MeshRenderer*> expected;
  Camera *late = nullptr, *early = nullptr;
  Build([&](Scene& s) {
    late = &s.CreateObject("Late").AddComponent<Camera>();
    // Lower depths draw first: Early at -1 comes before Late at 5 although it was made after it.
    // The disabled camera and the one with a near clip of 0 are left out.
    late->depth = 5;
    early = &s.CreateObject("Early").AddComponent<Camera>();
    early->depth = -1;
    s.CreateObject("Off").AddComponent<Camera>().SetEnabled(false);
    s.CreateObject("Broken").AddComponent<Camera>().nearClip = 0;
    SceneObject& model = s.CreateObject("Model");
    expected.push_back(&model.AddComponent<MeshRenderer>());
    expected.back()->mesh = mesh;
    model.AddComponent<MeshRenderer>();  // nothing to draw
    SceneObject& hidden = s.CreateObject("Hidden", &model.GetTransform());
    // Has a mesh like its parent, so only its inactive object keeps it out of the frame.
    hidden.AddComponent<MeshRenderer>().mesh = mesh;
    hidden.SetActive(false);
    SceneObject& canvas = AddCanvas(s);
    canvas.GetComponent<Canvas>()->SetEnabled(false);  // hides its graphics, not the 3D below it
    SceneObject& under = s.CreateObject("Under", &canvas.GetTransform());
    // The expected renderers are listed in the order the scene is walked, since the vectors are
    // compared element by element.
    expected.push_back(&under.AddComponent<MeshRenderer>());
    expected.back()->mesh = mesh;
    AddBox(s, canvas, "Box", {0, 0, 10, 10});
    s.CreateObject("Off renderer").AddComponent<MeshRenderer>().SetEnabled(false);
  });
  DrawFrame frame = BuildDrawFrame(GetScene());
  EXPECT_EQ(frame.cameras, (std::vector<Camera*>{early, late}));
  EXPECT_EQ(frame.cameras, CamerasInDrawOrder(GetScene()));
  EXPECT_EQ(frame.meshRenderers, expected);
  EXPECT_TRUE(frame.items.empty());
  // Both ways of building must agree on the items, here that a disabled canvas gives none, not
  // even its box.
  EXPECT_EQ(frame.items.size(), BuildDrawList(GetScene()).size());
}

TEST(ImagePicture, PreserveAspectFitsThePictureCentredInsideTheRect) {
  auto wide = std::make_shared<Texture>();
  wide->SetPixels(4, 2, std::vector<std::uint8_t>(32, 255));
  Image image;
  image.texture = wide;
  Rect box{10, 20, 100, 100};
  EXPECT_EQ(image.PictureRect(box), box);  // stretched when the shape need not be kept
  image.preserveAspect = true;
  // The width is the limit: 100 / 4 = 25 a pixel makes the picture 50 high, and half of the 50
  // left over moves it up from 20 to 45.
  EXPECT_EQ(image.PictureRect(box), (Rect{10, 45, 100, 50}));
  EXPECT_EQ(image.PictureRect({0, 0, 40, 100}), (Rect{0, 40, 40, 20}));
  // Here the height is the limit: 100 / 2 = 50 a pixel gives a width of 200, with 100 free on each
  // side.
  EXPECT_EQ(image.PictureRect({0, 0, 400, 100}), (Rect{100, 0, 200, 100}));
  // The texture wins over the sprite; without either there is nothing to fit.
  auto sprite = std::make_shared<Sprite>();
  auto tall = std::make_shared<Texture>();
  tall->SetPixels(1, 2, std::vector<std::uint8_t>(8, 0));
  sprite->texture = tall;
  image.sprite = sprite;
  EXPECT_EQ(image.ShownTexture(), wide.get());
  image.texture = nullptr;
  // Now the sprite's 1 by 2 texture counts: 100 high and 50 wide, moved right by 25 from x = 10.
  EXPECT_EQ(image.PictureRect(box), (Rect{35, 20, 50, 100}));
  image.sprite = nullptr;
  // Keeping the aspect is still on, but with no texture there is no shape to keep, so the whole
  // rect comes back.
  EXPECT_EQ(image.PictureRect(box), box);
}

}  // namespace
}  // namespace vitrine::ui::testing
