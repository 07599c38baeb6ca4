// Fitting the portrait layout to other windows: the centred column, readable labels (measured
// by the estimate: 0.5 em a character, lines 1.2 em), a line kept under a growing text.
#include <functional>
#include <string>
#include <tuple>
#include <gtest/gtest.h>

#include "app/scene_parts.h"
#include "app/screen_fit.h"
#include "platform/scene/engine.h"
#include "platform/ui/canvas.h"
#include "platform/ui/text.h"

namespace vitrine::app {
namespace {

class ScreenFitTest : public ::testing::Test {
 protected:
  Engine engine;
  SceneObject* canvas = nullptr;

  void Build(const std::function<void(SceneObject&)>& build) {
    engine.LoadScene([&](Scene& s) {
      canvas = &s.CreateObject("Canvas");
      SetAppReference(canvas->AddComponent<ui::Canvas>());
      build(*canvas);
    });
  }
  void Screen(Vector2 pixels) {
    engine.SetScreenSize(pixels);
    engine.Step();
    engine.Step();
  }
  Rect RectOf(const char* path) { return ui::WorldRectOf(*canvas->Find(path)); }
};

TEST_F(ScreenFitTest, AColumnCentresStretchedAndHalfWidthPartsOnAWideScreenOnly) {
  Build([](SceneObject& c) {
    for (auto [name, from, to, left, right] : {std::tuple{"Wide", 0.0f, 1.0f, 40.0f, -40.0f},
                                               std::tuple{"LeftHalf", 0.0f, 0.5f, 40.0f, -20.0f},
                                               std::tuple{"RightHalf", 0.5f, 1.0f, 20.0f, -40.0f}}) {
      SceneObject& o = c.CreateChild(name);
      Place(o, {from, 0}, {to, 1}, {left, 100}, {right, -100});
      o.AddComponent<Column>().maxWidth = 1500;
    }
  });
  Screen({540, 960});  // portrait: 1080 units wide, narrower than the column: as built
  EXPECT_FLOAT_EQ(RectOf("Wide").x, 40);
  EXPECT_FLOAT_EQ(RectOf("Wide").width, 1000);
  EXPECT_FLOAT_EQ(RectOf("LeftHalf").width, 480);

  Screen({1280, 720});  // landscape: 2560 units wide; the column is 1500 of them, centred
  EXPECT_FLOAT_EQ(RectOf("Wide").x, 530 + 40);
  EXPECT_FLOAT_EQ(RectOf("Wide").width, 1500 - 80);
  EXPECT_FLOAT_EQ(RectOf("LeftHalf").x, 530 + 40);
  EXPECT_FLOAT_EQ(RectOf("LeftHalf").x + RectOf("LeftHalf").width, 1280 - 20);
  EXPECT_FLOAT_EQ(RectOf("RightHalf").x, 1280 + 20);
  EXPECT_FLOAT_EQ(RectOf("RightHalf").x + RectOf("RightHalf").width, 2030 - 40);
  EXPECT_FLOAT_EQ(RectOf("Wide").height, 1440 - 200);  // vertical edges untouched

  Screen({540, 960});  // and back, as the window turns again
  EXPECT_FLOAT_EQ(RectOf("Wide").width, 1000);
}

TEST_F(ScreenFitTest, LabelsGrowToTheReadableSizeAndARowHidesTogetherWhereAWordCannotFit) {
  // Three tabs 250 units wide: at a quarter scale 28 units would be 7 pixels.
  ui::Label* labels[3] = {};
  Build([&](SceneObject& c) {
    const char* words[] = {"Video", "Model", "Beschreibung"};
    std::vector<Handle<LabelFit>> row;
    for (int i = 0; i < 3; ++i) {
      SceneObject& o = c.CreateChild(words[i]);
      Place(o, {0, 1}, {0, 1}, {float(i) * 260, -80}, {float(i) * 260 + 250, 0});
      labels[i] = &AddText(o, 28, ui::HorizontalAlign::Center);
      labels[i]->SetText(words[i]);
      row.push_back(KeepReadable(o, 28).GetHandle<LabelFit>());
    }
    for (auto& fit : row) fit.Get()->row = row;
  });
  Screen({1080, 1920});  // full scale: 28 units, "Beschreibung" is 168 wide: all show
  for (ui::Label* l : labels) {
    EXPECT_FLOAT_EQ(l->fontSize, 28);
    EXPECT_TRUE(l->Enabled()) << l->Text();
  }
  Screen({270, 480});  // 11 px = 44 units: "Beschreibung" is 264 wide, over its 250
  for (ui::Label* l : labels) {
    EXPECT_FLOAT_EQ(l->fontSize, 44);
    EXPECT_FALSE(l->Enabled()) << l->Text() << ": shown beside a row of icons";
  }
  EXPECT_TRUE(labels[0]->Object().GetComponent<LabelFit>()->Fits());  // its own word fits
  EXPECT_FALSE(labels[2]->Object().GetComponent<LabelFit>()->Fits());

  labels[2]->SetText("Text");  // a shorter word: the whole row shows again
  Screen({270, 480});
  for (ui::Label* l : labels) EXPECT_TRUE(l->Enabled()) << l->Text();

  labels[2]->SetText("Abcd Efgh Ijkl");  // every word fits, but the words take two lines
  Screen({270, 480});
  EXPECT_FALSE(labels[2]->Enabled());
}

TEST_F(ScreenFitTest, ALineFollowsTheBottomOfAGrowingText) {
  ui::RichLabel* body = nullptr;
  Build([&](SceneObject& c) {
    SceneObject& text = c.CreateChild("Text");
    Place(text, {0, 1}, {1, 1}, {80, -300}, {-80, -300}, {0.5f, 1});
    body = &AddText<ui::RichLabel>(text, 40, ui::HorizontalAlign::Left);
    body->verticalAlign = ui::VerticalAlign::Top;
    body->fitHeight = true;
    body->SetText("One");
    SceneObject& line = c.CreateChild("Line");
    Place(line, {0, 1}, {1, 1}, {80, -2000}, {-80, -1940});
    auto& follow = line.AddComponent<FollowBelow>();
    follow.above = text.GetHandle();
    follow.gap = 50;
  });
  Screen({1080, 1920});
  auto lineTop = [&] { return RectOf("Line").y + RectOf("Line").height; };
  EXPECT_NEAR(lineTop(), 1920 - 300 - 48 - 50, 0.01);  // one line of 1.2 em
  EXPECT_FLOAT_EQ(RectOf("Line").height, 60);

  body->SetText("One\n\nTwo");  // a language change: three lines
  Screen({1080, 1920});
  EXPECT_NEAR(lineTop(), 1920 - 300 - 3 * 48 - 50, 0.01);
}

TEST_F(ScreenFitTest, AControlJoinsTheRowWhereTheSpaceBetweenItsGroupsHoldsIt) {
  // A row along the bottom as on the model tab: four buttons at the left, two at the right,
  // and a wide control built above the row's middle.
  SceneObject* rightGroup[2] = {};
  JoinRow* join = nullptr;
  Build([&](SceneObject& c) {
    SceneObject& row = c.CreateChild("Row");
    Place(row, {0, 0}, {1, 0}, {24, 24}, {-24, 144});
    for (int i = 0; i < 4; ++i) {
      const float x = float(i) * 132;
      Place(row.CreateChild("L" + std::to_string(i)), {0, 0}, {0, 1}, {x, 0}, {x + 120, 0});
    }
    for (int i = 0; i < 2; ++i) {
      const float x = -252 + float(i) * 132;
      rightGroup[i] = &row.CreateChild("R" + std::to_string(i));
      Place(*rightGroup[i], {1, 0}, {1, 1}, {x, 0}, {x + 120, 0});
    }
    SceneObject& control = c.CreateChild("Control");
    Place(control, {0.5f, 0}, {0.5f, 0}, {-230, 168}, {230, 288});
    join = &control.AddComponent<JoinRow>();
    join->row = row.GetHandle();
    join->margin = 24;
  });
  const Rect built{0, 168, 460, 120};  // x: the canvas's middle less 230
  struct Case {
    const char* what;
    Vector2 pixels;  // portrait screens at full scale: 1920 units tall, as wide as the pixels
    bool rightShown;
    bool joins;
    float x;  // the control's left edge
  };
  // The space: from the left group's end at 540 to the right group's start at width - 276;
  // the control keeps 24 units from both and stands at the row's middle where it can.
  const Case cases[] = {
      {"a phone: 264 units between the groups", {1080, 1920}, true, false, 540 - 230},
      {"just wide enough: 460 and the margins", {1324, 1920}, true, true, 540 + 24},
      {"two units short", {1322, 1920}, true, false, 661 - 230},
      {"a tablet: the middle is too near the left group", {1440, 1920}, true, true, 540 + 24},
      {"a landscape window, 2560 units wide: at the middle", {1280, 720}, true, true, 1280 - 230},
      {"the phone again: back where it was built", {1080, 1920}, true, false, 540 - 230},
      {"the right group hidden: the row's end bounds the space", {1080, 1920}, false, true, 540 + 24},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (SceneObject* o : rightGroup) o->SetActive(c.rightShown);
    Screen(c.pixels);
    const Rect r = RectOf("Control");
    EXPECT_EQ(join->Joined(), c.joins);
    EXPECT_NEAR(r.x, c.x, 0.01);
    EXPECT_NEAR(r.width, built.width, 0.01);
    EXPECT_NEAR(r.y, c.joins ? 24 : built.y, 0.01);
    EXPECT_NEAR(r.height, 120, 0.01);
  }
  // A row that is not shown offers no place.
  canvas->Find("Row")->SetActive(false);
  Screen({1280, 720});
  EXPECT_FALSE(join->Joined());
  EXPECT_NEAR(RectOf("Control").y, built.y, 0.01);
}

}  // namespace
}  // namespace vitrine::app
