/*
 * Checks how rects are placed from anchors, pivots and offsets, how a canvas scales to its screen,
 * and how a vertical list stacks its children. Each test builds a small scene, changes properties
 * and compares the resulting rects, with y growing upwards from the bottom-left corner. Rects of
 * plain layouts can be read straight after a change, while the list tests first run a frame with
 * Idle or call RefreshLayout, because stacking and text fitting happen there. Values that are NaN,
 * infinite or huge are fed in throughout and must leave finite results that recover once proper
 * values are set.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

#include "ui_fixture.h"

namespace vitrine::ui {
namespace {

using testing::AddCanvas;
using testing::AddObject;
using testing::UiTest;

// Compares each component within a thousandth of a unit, which leaves room for float rounding; the
// text names the table row that failed.
void ExpectRect(const Rect& actual, const Rect& expected, const std::string& what) {
  EXPECT_NEAR(actual.x, expected.x, 1e-3) << what;
  EXPECT_NEAR(actual.y, expected.y, 1e-3) << what;
  EXPECT_NEAR(actual.width, expected.width, 1e-3) << what;
  EXPECT_NEAR(actual.height, expected.height, 1e-3) << what;
}

// Each corner of the rect is the parent's corner plus anchor times parent size plus offset. For
// the row with margins the lower corner is (100 + 10, 200 + 20) = (110, 220) and the upper one
// (500 - 30, 500 - 40) = (470, 460), which gives 360 x 240.
struct AnchorCase {
  const char* name;
  Vector2 anchorMin, anchorMax, pivot, offsetMin, offsetMax;
  Rect expected;  // inside a parent at (100, 200) sized 400 x 300
};

TEST(RectLayout, AnchorsPivotAndOffsetsPlaceTheRectInItsParent) {
  const AnchorCase cases[] = {
      {"stretched over the parent", {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0}, {100, 200, 400, 300}},
      {"stretched with margins", {0, 0}, {1, 1}, {0.5f, 0.5f}, {10, 20}, {-30, -40}, {110, 220, 360, 240}},
      {"centred point, 100 x 50", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {-50, -25}, {50, 25}, {250, 325, 100, 50}},
      {"top-right corner, inset", {1, 1}, {1, 1}, {1, 1}, {-90, -50}, {-10, -10}, {410, 450, 80, 40}},
      {"band along the top", {0, 1}, {1, 1}, {0.5f, 1}, {0, -60}, {0, 0}, {100, 440, 400, 60}},
      {"left half, bottom quarter", {0, 0}, {0.5f, 0.25f}, {0, 0}, {0, 0}, {0, 0}, {100, 200, 200, 75}},
  };
  Engine engine;
  engine.LoadScene([&](Scene& s) {
    SceneObject& canvas = AddCanvas(s);
    SceneObject& parent = AddObject(s, canvas, "Parent", {100, 200, 400, 300});
    for (const AnchorCase& c : cases) {
      auto& r = Layout(s.CreateObject(c.name, &parent.GetTransform()));
      r.anchorMin = c.anchorMin;
      r.anchorMax = c.anchorMax;
      // The pivots differ between the rows, but the expected rects follow from anchors and offsets
      // alone.
      r.pivot = c.pivot;
      r.offsetMin = c.offsetMin;
      r.offsetMax = c.offsetMax;
    }
  });
  SceneObject& parent = *engine.ActiveScene()->Find("Canvas/Parent");
  // Rows are looked up again by name, so names must be unique and hold no slash, which Find reads
  // as a path separator.
  for (const AnchorCase& c : cases) ExpectRect(parent.Find(c.name)->GetComponent<RectLayout>()->WorldRect(), c.expected, c.name);
}

// The position runs from the anchor point to the pivot, and the size is the full size even between
// stretched anchors. In the last row the anchor point is (300, 500), so the pivot sits at (300,
// 490); a 400 x 50 rect hanging from its top middle then starts at (100, 440).
struct PlaceCase {
  const char* name;
  Vector2 anchorMin, anchorMax, pivot, position, size;
  Rect expected;
};

TEST(RectLayout, PositionIsThePivotsOffsetFromItsAnchorPoint) {
  const PlaceCase cases[] = {
      {"bottom-left pivot at the bottom-left anchor", {0, 0}, {0, 0}, {0, 0}, {5, 6}, {7, 8}, {105, 206, 7, 8}},
      {"right pivot at the bottom middle", {0.5f, 0}, {0.5f, 0}, {1, 0}, {0, 0}, {100, 100}, {200, 200, 100, 100}},
      {"centre pivot above the centre", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 40}, {60, 20}, {270, 380, 60, 20}},
      {"top pivot hanging from the top", {0, 1}, {1, 1}, {0.5f, 1}, {0, -10}, {400, 50}, {100, 440, 400, 50}},
  };
  Engine engine;
  engine.LoadScene([&](Scene& s) {
    SceneObject& canvas = AddCanvas(s);
    SceneObject& parent = AddObject(s, canvas, "Parent", {100, 200, 400, 300});
    for (const PlaceCase& c : cases)
      Layout(s.CreateObject(c.name, &parent.GetTransform())).Place(c.anchorMin, c.anchorMax, c.pivot, c.position, c.size);
  });
  SceneObject& parent = *engine.ActiveScene()->Find("Canvas/Parent");
  for (const PlaceCase& c : cases) {
    auto& r = *parent.Find(c.name)->GetComponent<RectLayout>();
    ExpectRect(r.WorldRect(), c.expected, c.name);
    // Position is worked back from the stored rect and has to return what Place was given.
    EXPECT_NEAR(r.Position().x, c.position.x, 1e-3) << c.name;
    EXPECT_NEAR(r.Position().y, c.position.y, 1e-3) << c.name;
  }
}

TEST(RectLayout, ResizingKeepsThePivotInPlace) {
  Engine engine;
  engine.LoadScene([&](Scene& s) {
    SceneObject& canvas = AddCanvas(s);
    auto& r = Layout(s.CreateObject("Box", &canvas.GetTransform()));
    r.Place({0, 0}, {0, 0}, {1, 1}, {500, 400}, {100, 100});  // top-right corner at (500, 400)
    // The pivot stays at (500, 400), so the new lower corner is (500 - 300, 400 - 50) = (200,
    // 350).
    r.SetSize({300, 50});
  });
  auto& r = *engine.ActiveScene()->Find("Canvas/Box")->GetComponent<RectLayout>();
  ExpectRect(r.WorldRect(), {200, 350, 300, 50}, "resized about its top-right corner");
  r.SetPosition({600, 600});
  ExpectRect(r.WorldRect(), {300, 550, 300, 50}, "moved, same size");
}

// The far edges are checked as well, since two finite floats can add up to infinity: 3e38 + 3e38
// is beyond the largest float, about 3.4e38.
bool Finite(const Rect& r) {
  return std::isfinite(r.x) && std::isfinite(r.y) && std::isfinite(r.width) && std::isfinite(r.height) &&
         std::isfinite(r.x + r.width) && std::isfinite(r.y + r.height);
}

TEST(RectLayout, ValuesThatAreNoNumberReadAsZeroAndDoNotStickOnceSetRight) {
  const float inf = std::numeric_limits<float>::infinity(), nan = std::nanf("");
  struct Spoil {
    const char* name;
    // A plain function pointer is enough because the lambdas in the table capture nothing.
    void (*apply)(RectLayout&);
  };
  // The huge rows hold finite numbers whose difference overflows: from -3e38 to 3e38 is 6e38.
  // Checking only the inputs for finiteness would let them through.
  const Spoil spoils[] = {
      {"NaN offset", [](RectLayout& r) { r.offsetMin.x = std::nanf(""); }},
      {"infinite offsets", [](RectLayout& r) { r.offsetMin = {-1 / 0.0f, -1 / 0.0f}; r.offsetMax = {1 / 0.0f, 1 / 0.0f}; }},
      {"huge offsets", [](RectLayout& r) { r.offsetMin = {-3e38f, -3e38f}; r.offsetMax = {3e38f, 3e38f}; }},
      {"NaN anchor", [](RectLayout& r) { r.anchorMax.y = std::nanf(""); }},
      {"huge anchors", [](RectLayout& r) { r.anchorMin = {-3e38f, 0}; r.anchorMax = {3e38f, 3e38f}; }},
      {"NaN pivot", [](RectLayout& r) { r.pivot = {std::nanf(""), std::nanf("")}; }},
      {"NaN size", [](RectLayout& r) { r.SetSize({std::nanf(""), 1 / 0.0f}); }},
      {"NaN position", [](RectLayout& r) { r.SetPosition({std::nanf(""), -1 / 0.0f}); }},
      {"huge size", [](RectLayout& r) { r.SetSize({3e38f, 3e38f}); }},
  };
  Engine engine;
  engine.LoadScene([&](Scene& s) {
    SceneObject& canvas = AddCanvas(s);
    // Each row gets a box of its own, so one spoiled rect cannot affect another row. The child
    // shows whether bad values spread down to descendants.
    for (const Spoil& spoil : spoils) {
      SceneObject& box = AddObject(s, canvas, spoil.name, {100, 200, 300, 400});
      AddObject(s, box, "Child", {10, 10, 20, 20});
    }
  });
  SceneObject& canvas = *engine.ActiveScene()->Find("Canvas");
  for (const Spoil& spoil : spoils) {
    SceneObject& box = *canvas.Find(spoil.name);
    auto& r = *box.GetComponent<RectLayout>();
    spoil.apply(r);
    // No frame runs between the change and the reads, so the rect itself has to cope with the
    // value, without a layout pass to repair it.
    EXPECT_TRUE(Finite(r.WorldRect())) << spoil.name;
    EXPECT_TRUE(Finite(ScreenRectOf(*box.Find("Child")))) << spoil.name;
    EXPECT_TRUE(std::isfinite(r.Position().x) && std::isfinite(r.Position().y)) << spoil.name;
    // Setting the rect right brings it back exactly, as if nothing had happened.
    r.Place({0, 0}, {0, 0}, {0, 0}, {100, 200}, {300, 400});
    ExpectRect(r.WorldRect(), {100, 200, 300, 400}, spoil.name);
    // The child was not touched, so it is back at (100 + 10, 200 + 10) as soon as its parent is
    // right.
    ExpectRect(WorldRectOf(*box.Find("Child")), {110, 210, 20, 20}, spoil.name);
  }
  // A setter given no number on one axis leaves that axis alone.
  auto& r = *canvas.Find(spoils[0].name)->GetComponent<RectLayout>();
  // The loop left this box at (100, 200) with size 300 x 400. Only the height becomes 50 and only
  // y becomes 20; x and width keep their values.
  r.SetSize({nan, 50});
  r.SetPosition({inf, 20});
  ExpectRect(r.WorldRect(), {100, 20, 300, 50}, "one axis set");
}

TEST(RectLayout, AnObjectWithoutALayoutPassesItsParentsRectOn) {
  Engine engine;
  engine.LoadScene([&](Scene& s) {
    SceneObject& canvas = AddCanvas(s);
    SceneObject& plain = s.CreateObject("Plain", &canvas.GetTransform());  // no RectLayout
    // A new layout is stretched over its parent, so moving the lower corner by 10 leaves 1080 - 10
    // by 1920 - 10 of the canvas.
    Layout(s.CreateObject("Child", &plain.GetTransform())).offsetMin = {10, 10};
  });
  ExpectRect(WorldRectOf(*engine.ActiveScene()->Find("Canvas/Plain/Child")), {10, 10, 1070, 1910}, "child of a plain object");
}

// The canvas size is the screen size divided by the scale, so the two expected values of a row
// have to agree.
struct ScaleCase {
  Vector2 screen;
  float matchHeight;
  float scale;
  Vector2 canvasSize;
};

TEST(Canvas, ALandscapeReferenceAppliesOnlyToScreensWiderThanTall) {
  // {2560, 1440} for landscape screens: the same pixels per unit as a portrait 1080 x 1920
  // screen of the same short side, where the portrait reference alone would shrink everything.
  const struct {
    // For the wide row the height decides: 1080 / 1440 = 0.75, and the canvas becomes 2560 / 0.75,
    // about 3413 units wide. The square row uses 960 / 1920 = 0.5, where the landscape reference
    // would give 960 / 1440.
    Vector2 screen;
    float scale;
    Vector2 canvasSize;
  } cases[] = {
      {{1280, 720}, 0.5f, {2560, 1440}},
      {{540, 960}, 0.5f, {1080, 1920}},    // portrait: the portrait reference
      {{960, 960}, 0.5f, {1920, 1920}},    // square counts as portrait
      {{2560, 1080}, 0.75f, {2560 / 0.75f, 1440}},  // wider than 16:9: the height matches
  };
  for (const auto& c : cases) {
    Canvas canvas;
    canvas.landscapeResolution = {2560, 1440};
    canvas.SetScreenSize(c.screen);
    EXPECT_NEAR(canvas.ScaleFactor(), c.scale, 1e-4) << c.screen.x << "x" << c.screen.y;
    EXPECT_NEAR(canvas.CanvasRect().width, c.canvasSize.x, 1e-2) << c.screen.x << "x" << c.screen.y;
    EXPECT_NEAR(canvas.CanvasRect().height, c.canvasSize.y, 1e-2) << c.screen.x << "x" << c.screen.y;
  }
  Canvas unset;  // without a landscape reference a landscape screen keeps the portrait one
  unset.SetScreenSize({1280, 720});
  EXPECT_NEAR(unset.ScaleFactor(), 720.0f / 1920, 1e-4);
}

TEST(Canvas, ScaleFactorMatchesTheReferenceAndScreenRectsAreInPixels) {
  // The scale blends the width and height ratios by their powers, not by their sum. At 2160 x 1920
  // with matchHeight 0.5 the ratios are 2 and 1, so the scale is the square root of 2 and not 1.5.
  const ScaleCase cases[] = {
      {{1080, 1920}, 1, 1, {1080, 1920}},
      {{540, 960}, 1, 0.5f, {1080, 1920}},
      {{1080, 2400}, 1, 1.25f, {864, 1920}},  // a taller phone: same height in canvas units
      {{1080, 2400}, 0, 1, {1080, 2400}},     // matching the width instead
      {{2160, 1920}, 0.5f, std::sqrt(2.0f), {2160 / std::sqrt(2.0f), 1920 / std::sqrt(2.0f)}},
      {{0, 0}, 1, 1, {0, 0}},                 // a degenerate window does not divide by zero
  };
  for (const ScaleCase& c : cases) {
    Canvas canvas;
    canvas.SetScreenSize(c.screen);
    // Set after the screen size on purpose of the check below: the scale has to follow the value
    // held when it is asked for.
    canvas.matchHeight = c.matchHeight;
    EXPECT_NEAR(canvas.ScaleFactor(), c.scale, 1e-4) << c.screen.x << "x" << c.screen.y;
    EXPECT_NEAR(canvas.CanvasRect().width, c.canvasSize.x, 1e-2);
    EXPECT_NEAR(canvas.CanvasRect().height, c.canvasSize.y, 1e-2);
  }

  Engine engine;
  engine.LoadScene([&](Scene& s) {
    SceneObject& canvas = AddCanvas(s);
    AddObject(s, canvas, "Box", {100, 200, 300, 400});
  });
  // The screen changes after the scene is loaded. At 960 / 1920 = 0.5 the box keeps its canvas
  // rect, and only its pixel rect is halved.
  SetScreenSize(*engine.ActiveScene(), {540, 960});
  SceneObject& box = *engine.ActiveScene()->Find("Canvas/Box");
  ExpectRect(WorldRectOf(box), {100, 200, 300, 400}, "canvas units do not change");
  ExpectRect(ScreenRectOf(box), {50, 100, 150, 200}, "pixels at half scale");
}

TEST(Canvas, ScreenSizesThatAreNoNumberGiveAFiniteCanvas) {
  const float inf = std::numeric_limits<float>::infinity(), nan = std::nanf("");
  const Vector2 screens[] = {{inf, inf}, {nan, nan}, {-1, -1}, {1e30f, 1e30f}, {1e-30f, 1e30f}, {3e38f, 1}};
  for (Vector2 screen : screens) {
    // Combined with the screens above, ratios can overflow too: 1e30 / 1e-30 is 1e60, far beyond a
    // float.
    for (Vector2 reference : {Vector2{1080, 1920}, Vector2{1e-30f, 1e-30f}, Vector2{nan, 1}}) {
      Canvas canvas;
      canvas.SetScreenSize(screen);
      canvas.referenceResolution = reference;
      float s = canvas.ScaleFactor();
      // Both comparisons are false for NaN, so this also proves that the scale is a number.
      EXPECT_TRUE(s >= Canvas::kMinScaleFactor && s <= Canvas::kMaxScaleFactor) << screen.x << " " << reference.x;
      Rect r = canvas.CanvasRect();
      // The rect must stay finite in canvas units and again in pixels, after multiplying by the
      // scale.
      EXPECT_TRUE(Finite(r) && Finite({r.x * s, r.y * s, r.width * s, r.height * s})) << screen.x << " " << reference.x;
    }
  }
}

// Holds a list of three items, 100, 50 and 80 units high, with the last one inactive. The
// accessors look their objects up by path on each call, so they keep working after a test builds
// the scene anew; a reference kept from before would not.
class VerticalListTest : public UiTest {
 protected:
  void SetUp() override {
    Build(BuildThreeItems);
  }
  // Static, so that it can be handed to Build as a plain function, both in SetUp and again in the
  // middle of a test.
  static void BuildThreeItems(Scene& s) {
    SceneObject& canvas = AddCanvas(s);
    SceneObject& content = s.CreateObject("Content", &canvas.GetTransform());
    // The pivot at the top-left corner lets the list grow downwards. The height of 10 is only a
    // start and is replaced by the first stacking.
    Layout(content).Place({0, 1}, {0, 1}, {0, 1}, {100, -100}, {500, 10});  // top-left at (100, 1820)
    auto& list = content.AddComponent<VerticalList>();
    list.spacing = 10;
    // The order is left, right, top, bottom: items start at x = 100 + 5 and are 500 - 5 - 15 = 480
    // wide.
    list.padding = {5, 15, 20, 30};
    const float heights[] = {100, 50, 80};
    for (int i = 0; i < 3; ++i)
      Layout(s.CreateObject("Item" + std::to_string(i), &content.GetTransform())).SetSize({40, heights[i]});
    content.Find("Item2")->SetActive(false);
  }
  RectLayout& Item(int i) { return *Obj("Canvas/Content/Item" + std::to_string(i)).GetComponent<RectLayout>(); }
  RectLayout& Content() { return *Obj("Canvas/Content").GetComponent<RectLayout>(); }
  VerticalList& List() { return *Obj("Canvas/Content").GetComponent<VerticalList>(); }
};

TEST_F(VerticalListTest, StacksActiveChildrenFromTheTopAndSizesTheContainerToFit) {
  Idle();
  // 20 padding + 100 + 10 spacing + 50 + 30 padding; the inactive item takes no room.
  ExpectRect(Content().WorldRect(), {100, 1610, 500, 210}, "container, its top kept");
  // The stack runs down from the list's top at 1820: less 20 padding and 100 height the first item
  // starts at 1700, and less 10 and 50 the second at 1640.
  ExpectRect(Item(0).WorldRect(), {105, 1700, 480, 100}, "first item, stretched inside the padding");
  ExpectRect(Item(1).WorldRect(), {105, 1640, 480, 50}, "second item, below the spacing");
}

TEST_F(VerticalListTest, GrowsWhenAnEntryIsActivatedOrAdded) {
  Idle();
  Obj("Canvas/Content/Item2").SetActive(true);
  Layout(GetScene().CreateObject("Item3", &Obj("Canvas/Content").GetTransform())).SetSize({40, 40});
  Idle();
  // Item2 now counts and the new item comes last, as the youngest child: 350 units in all.
  EXPECT_NEAR(Content().Size().y, 20 + 100 + 10 + 50 + 10 + 80 + 10 + 40 + 30, 1e-3);
  ExpectRect(Item(2).WorldRect(), {105, 1550, 480, 80}, "third item, below the second");
}

TEST_F(VerticalListTest, ALabelThatFitsItsTextGivesTheListItsHeight) {
  SceneObject& content = Obj("Canvas/Content");
  SceneObject& text = GetScene().CreateObject("Text", &content.GetTransform());
  // The height of 1 has to give way to the fitted one before the list adds up its children;
  // otherwise the total would be 95 too small.
  Layout(text).SetSize({40, 1});
  auto& label = text.AddComponent<RichLabel>();
  label.fontSize = 20;
  label.fitHeight = true;
  label.SetText("one<br>two<br><size=200%>three</size>");  // lines of 24, 24 and 48 units
  // Lays out the list and its label at once, without a frame.
  RefreshLayout(content);
  EXPECT_NEAR(text.GetComponent<RectLayout>()->Size().y, 96, 1e-3);
  EXPECT_NEAR(Content().Size().y, 20 + 100 + 10 + 50 + 10 + 96 + 30, 1e-3);
}

TEST_F(VerticalListTest, ALabelAtAHugeSizeOrWithAFontSizeThatIsNoNumberFitsAFiniteHeight) {
  // At the largest size a character (1024 units) is wider than the 480-unit item: three lines
  // of 2457.6 units. This once never came back from the measure.
  SceneObject& content = Obj("Canvas/Content");
  SceneObject& text = GetScene().CreateObject("Text", &content.GetTransform());
  Layout(text).SetSize({40, 1});
  auto& label = text.AddComponent<RichLabel>();
  label.fitHeight = true;
  // The size is held to 2048 units, and half of that is one character's estimated width. None fits
  // into 480, so each takes a line of its own.
  label.SetText("<size=3e38>abc</size>");
  Idle();
  EXPECT_NEAR(text.GetComponent<RectLayout>()->Size().y, 3 * 2048 * 1.2f, 1e-2);
  label.fontSize = std::nanf("");  // the smallest size: one line 1.2 units high
  label.SetText("abc");
  Idle();
  EXPECT_NEAR(text.GetComponent<RectLayout>()->Size().y, 1.2f, 1e-3);
  // Stacking starts at the top, so a label at the end cannot move the items before it, whatever
  // its height.
  ExpectRect(Item(0).WorldRect(), {105, 1700, 480, 100}, "the items above keep their places");
}

// A settled list stacks again only after a change; each kind of change must still reach it.
TEST_F(VerticalListTest, EveryKindOfChangeAfterItSettledIsStackedOnTheNextFrame) {
  struct Change {
    const char* name;
    // A std::function, because these lambdas capture the fixture. They call the accessors only
    // when applied, so they reach the scene built for their own row.
    std::function<void()> apply;
    float item1Top, contentHeight;  // item 1's top edge (canvas units) and the list's height after it
  };
  // Settled: item 0 spans 1700..1800, item 1 1640..1690, the list is 210 high.
  const Change changes[] = {
      {"the first item's offset written directly", [this] { Item(0).offsetMin.y -= 30; },
       1660, 240},
      {"the first item resized", [this] { Item(0).SetSize({40, 40}); }, 1750, 150},
      {"the first item stretched over the list again",
       [this] {
         // Stretched over the 210-unit list, the item reads as 210 high. The next stacking takes
         // that as its height: the second item's top falls to 1820 - 20 - 210 - 10 = 1580 and the
         // list grows to 320.
         Item(0).anchorMin = Vector2{0, 0};
         Item(0).offsetMin.y = 0;
         Item(0).offsetMax.y = 0;
       },
       1820 - 20 - 210 - 10, 20 + 210 + 10 + 50 + 30},  // hung again, as high as the list was
      {"the spacing", [this] { List().spacing = 40; }, 1660, 240},
      {"the padding", [this] { List().padding.top = 50; }, 1660, 240},
      {"the list's own height overwritten", [this] { Content().SetHeight(5); }, 1690, 210},
      {"the second item's object deactivated", [this] { Item(1).Object().SetActive(false); },
       1690, 150},
      {"the second item's layout disabled", [this] { Item(1).SetEnabled(false); }, 1690, 150},
      {"the second item moved first", [this] { Item(1).GetTransform().SetSiblingIndex(0); }, 1800, 210},
  };
  for (const Change& c : changes) {
    // A fresh scene for each row keeps the changes from adding up.
    Build(BuildThreeItems);
    Idle();
    // The first frame stacks the list; the second finds nothing changed, so the change below meets
    // a settled list.
    Idle();
    ASSERT_NEAR(Item(1).WorldRect().y + 50, 1690, 1e-3) << c.name;
    c.apply();
    Idle();
    Rect item1 = Item(1).WorldRect();
    // An item that is inactive or has its layout disabled is no longer placed by the list, so its
    // top is not compared; for those rows only the list's height and top count.
    if (Item(1).Enabled() && Item(1).Object().ActiveSelf()) {
      EXPECT_NEAR(item1.y + item1.height, c.item1Top, 1e-3) << c.name;
    }
    EXPECT_NEAR(Content().Size().y, c.contentHeight, 1e-3) << c.name;
    // The list's height changes about its top pivot, so y plus height stays at 1820.
    EXPECT_NEAR(Content().WorldRect().y + Content().Size().y, 1820, 1e-3) << c.name << ": the list's top stays";
  }
}

TEST_F(VerticalListTest, SpacingPaddingAndHeightsThatAreNoNumberKeepEveryItemFiniteAndHittable) {
  const float inf = std::numeric_limits<float>::infinity(), nan = std::nanf("");
  int clicks = 0;
  // A fourth entry at the end of the list: a wrong place or height anywhere above would show in
  // its position.
  SceneObject& last = testing::AddButton(GetScene(), Obj("Canvas/Content"), "Last", {0, 0, 40, 60}, &clicks);
  VerticalList& list = *Obj("Canvas/Content").GetComponent<VerticalList>();
  // Each row spoils one value; spacing 10, the padding 5, 15, 20, 30 and height 50 are the
  // fixture's own. The scene is not rebuilt between rows, so each one also starts from what the
  // previous one left behind.
  struct Spoil {
    const char* name;
    float spacing;
    Padding padding;
    float itemHeight;  // set on Item1
  };
  const Spoil spoils[] = {
      {"NaN spacing", nan, {5, 15, 20, 30}, 50},
      {"infinite spacing", inf, {5, 15, 20, 30}, 50},
      {"huge spacing", 3e38f, {5, 15, 20, 30}, 50},
      {"huge negative spacing", -3e38f, {5, 15, 20, 30}, 50},
      {"NaN padding", 10, {nan, nan, nan, nan}, 50},
      {"infinite padding", 10, {-inf, inf, inf, -inf}, 50},
      {"NaN height", 10, {5, 15, 20, 30}, nan},
      {"huge height", 10, {5, 15, 20, 30}, 3e38f},
  };
  for (const Spoil& spoil : spoils) {
    list.spacing = spoil.spacing;
    list.padding = spoil.padding;
    // A stacked item has both vertical anchors at the same height, so the difference of the two
    // offsets is its height.
    Item(1).offsetMin.y = Item(1).offsetMax.y - spoil.itemHeight;
    Idle();
    // Includes Item2, which is inactive and not stacked but must still have a finite rect.
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(Finite(Item(i).WorldRect())) << spoil.name << " item " << i;
    EXPECT_TRUE(Finite(Content().WorldRect())) << spoil.name;
    EXPECT_TRUE(std::isfinite(list.ContentHeight())) << spoil.name;
  }
  // Set right again, the list is as it was and the entry at its end takes clicks.
  list.spacing = 10;
  list.padding = {5, 15, 20, 30};
  Item(1).offsetMin.y = Item(1).offsetMax.y - 50;
  Idle();
  ExpectRect(Item(1).WorldRect(), {105, 1640, 480, 50}, "second item");
  // Item2 is inactive and takes no room, so the last entry follows the second item directly: 1640
  // - 10 - 60 = 1570.
  Rect r = last.GetComponent<RectLayout>()->WorldRect();
  ExpectRect(r, {105, 1570, 480, 60}, "the last entry");
  Click(r.Center());
  // The counter covers the whole test, so exactly one means that the click arrived once and that
  // nothing was clicked earlier.
  EXPECT_EQ(clicks, 1);
}

}  // namespace
}  // namespace vitrine::ui
