// Fitting the portrait layout to other windows: the centred column, readable labels (measured
// by the estimate: 0.5 em a character, lines 1.2 em), a line kept under a growing text.
#include <functional>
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

}  // namespace
}  // namespace vitrine::app
