/*
 * Checks text measuring through a font set against the text layout itself, first directly and then
 * through labels in a running scene. A measure is made from a shared font set and handed to an
 * engine as its TextMeasure service; a stepped frame then sizes labels that fit their height, and
 * the result is compared with LayoutLabel on the same fonts. The later tests cover a fallback font
 * that turns up after labels were measured, and a null font set, where the measure falls back to
 * the estimate.
 */
#include "platform/ui/font_measure.h"

#include <gtest/gtest.h>

#include <memory>
#include <string_view>
#include <vector>

#include "../font/font_fixture.h"
#include "platform/log/log.h"
#include "platform/scene/engine.h"
#include "platform/ui/ui.h"

namespace vitrine::ui {
namespace {

std::vector<TextRun> Markup(std::string_view markup) { return ParseMarkup(markup, {Color::White(), 32}); }

TEST(FontMeasure, IsTheLayout) {
  log::Capture capture;
  std::shared_ptr<font::FontSet> fonts = font::DiscoverFonts();
  ASSERT_NE(fonts, nullptr);
  EXPECT_TRUE(capture.Lines().empty());
  auto measure = MakeFontMeasure(fonts);
  for (const char* markup : {"AV", "<b>Modelle</b> und <i>Sprachen</i>", "eins zwei drei vier fünf", "a\n\nb"}) {
    auto runs = Markup(markup);
    // A width of 0 sets no limit, so the text breaks only where the markup does; 150 adds
    // wrapping.
    for (float w : {0.0f, 150.0f}) {
      Vector2 measured = measure->Size(runs, w);
      EXPECT_EQ(measured, font::LayoutText(*fonts, runs, {w}).size) << markup << " at " << w;
    }
  }
  // Strictly less, because the pair is kerned: a measure that merely added up single characters
  // would give equal widths and fail here.
  EXPECT_LT(measure->Size(Markup("AV"), 0).x, measure->Size(Markup("A"), 0).x + measure->Size(Markup("V"), 0).x);
}

TEST(FontMeasure, LabelsInTheSceneAreSizedByTheEnginesFonts) {
  std::shared_ptr<font::FontSet> fonts = font::DiscoverFonts();
  ASSERT_NE(fonts, nullptr);
  auto measure = MakeFontMeasure(fonts);
  Engine engine;
  // The engine is given a raw pointer. The measure is declared before the engine, so it is
  // destroyed after it.
  engine.SetService<TextMeasure>(measure.get());
  Engine other;  // no measure: the estimate
  // The inner lambda captures the caller's pointer through the reference parameter, so it still
  // refers to that pointer after build has returned and the scene is made.
  auto build = [](RichLabel*& label) {
    return [&label](Scene& s) {
      SceneObject& root = s.CreateObject("Canvas");
      root.AddComponent<Canvas>();
      SceneObject& o = s.CreateObject("Body", &root.GetTransform());
      Layout(o).Place({0, 1}, {0, 1}, {0, 1}, {0, 0}, {400, 10});
      label = &o.AddComponent<RichLabel>();
      label->fitHeight = true;
      label->horizontalAlign = HorizontalAlign::Center;
      label->SetText("Ein <b>Modell</b> für den Katalog, mit vielen Wörtern, die umbrechen");
    };
  };
  RichLabel* label = nullptr;
  RichLabel* estimated = nullptr;
  engine.LoadScene(build(label));
  other.LoadScene(build(estimated));
  // The label starts 10 units high; its fitted height is there only after a frame has run.
  engine.Step(1 / 60.0f);
  other.Step(1 / 60.0f);
  font::TextLayout t = LayoutLabel(*fonts, *label);
  EXPECT_GT(t.lines.size(), 1u);
  EXPECT_FLOAT_EQ(Layout(label->Object()).Size().y, t.size.y) << "the rect fits the laid-out text";
  for (const font::LineBox& line : t.lines) {
    EXPECT_LE(line.width, 400);
    EXPECT_FLOAT_EQ(line.x, (400 - line.width) / 2);
  }
  EXPECT_NEAR(Layout(estimated->Object()).Size().y, TextMeasure::Estimate().Size(estimated->Runs(), 400).y,
              0.01f)
      << "an engine without the fonts' measure does not see them";
}

TEST(FontMeasure, AFallbackThatArrivesLaterMakesLabelsMeasureAgain) {
  vitrine::testing::TempDir dir;
  font::FontFiles files;
  files.faces[0] = font::testing::Fonts().FacePath(font::FaceStyle::Regular);
  const std::string late = (dir / "late.ttc").string();
  // The path is listed while no file exists there yet, and the set must still load from its
  // regular face.
  files.fallbacks = files.later = {late};
  std::shared_ptr<font::FontSet> fonts = *font::FontSet::FromFiles(files);
  auto measure = MakeFontMeasure(fonts);
  Engine engine;
  engine.SetService<TextMeasure>(measure.get());
  RichLabel* label = nullptr;
  engine.LoadScene([&label](Scene& s) {
    SceneObject& root = s.CreateObject("Canvas");
    root.AddComponent<Canvas>();
    SceneObject& o = s.CreateObject("Body", &root.GetTransform());
    Layout(o).Place({0, 1}, {0, 1}, {0, 1}, {0, 0}, {120, 10});
    label = &o.AddComponent<RichLabel>();
    label->fitHeight = true;
    // Twelve ideographs without a space, in a label 120 units wide, so the line count depends on
    // the width of the glyph used.
    label->SetText("\u6a21\u578b\u6a21\u578b\u6a21\u578b\u6a21\u578b\u6a21\u578b\u6a21\u578b");
  });
  engine.Step(1 / 60.0f);
  const std::uint64_t before = measure->Id();
  const float boxed = LayoutLabel(*fonts, *label).size.y;
  EXPECT_FLOAT_EQ(Layout(label->Object()).Size().y, boxed);

  // The file has to be in place before FallbackArrived is told of it. copy_file throws if the
  // source font is not installed.
  std::filesystem::copy_file("/usr/share/fonts/truetype/wqy/wqy-microhei.ttc", late);
  ASSERT_TRUE(fonts->FallbackArrived(late));
  EXPECT_NE(measure->Id(), before) << "the measure's answers changed";
  // Asking twice gives the same id, so a difference means changed fonts and not just another call.
  EXPECT_EQ(measure->Id(), measure->Id());
  engine.Step(1 / 60.0f);
  const float drawn = LayoutLabel(*fonts, *label).size.y;
  EXPECT_NE(drawn, boxed) << "the ideographs are wider than boxes: more lines";
  EXPECT_FLOAT_EQ(Layout(label->Object()).Size().y, drawn) << "the label was measured again";
}

TEST(FontMeasure, WithoutFontsTheEstimateWithOneWarning) {
  vitrine::testing::TempDir dir;
  log::Capture capture;
  EXPECT_EQ(font::DiscoverFonts({font::testing::WriteFontConfig(dir)}), nullptr);
  // An assertion that stops the test, since the next lines index the first entry.
  ASSERT_EQ(capture.Lines().size(), 1u);
  EXPECT_EQ(capture.Lines()[0].level, log::Level::Warning);
  EXPECT_NE(capture.Lines()[0].text.find("estimate"), std::string::npos) << capture.Lines()[0].text;
  // The estimate: half an em per character, lines 1.2 em high.
  auto measure = MakeFontMeasure(nullptr);
  // Four characters of 16 units make 64, on one line of 32 * 1.2 = 38.4.
  EXPECT_EQ(measure->Size(Markup("abcd"), 0), (Vector2{64, 32 * 1.2f}));
  measure->Size(Markup("more text"), 100);
  EXPECT_EQ(capture.Lines().size(), 1u) << "measuring says nothing more";
}

}  // namespace
}  // namespace vitrine::ui
