// Text drawn with the system's fonts (DejaVu Sans) on the offscreen surface: the painter's
// glyph quads and atlas, colours, alignment, clipping, the text field, and the kept picture of
// a rich label using every tag.
//
// Regenerate the rich label's picture after an intended change, then look at it:
//   VITRINE_UPDATE_REFERENCES=1 build/tests/platform/render/render_text_tests
#include <gtest/gtest.h>

#include <cmath>

#include "platform/font/layout.h"
#include "platform/render/font_text_painter.h"
#include "platform/render/offscreen.h"
#include "platform/scene/engine.h"
#include "platform/ui/font_measure.h"
#include "platform/ui/ui.h"
#include "support/mouse.h"
#include "support/pictures.h"
#include "support/testing.h"

namespace vitrine::render {
namespace {

namespace fs = std::filesystem;

class TextTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    fonts_ = new std::shared_ptr<font::FontSet>(font::DiscoverFonts());
    std::string error;
    if (*fonts_) {
      if (auto made = OffscreenRenderer::Create(*fonts_)) offscreen_ = std::move(*made).release();
      else error = made.Error();
    }
    setupError_ = *fonts_ ? error : "no system font (is fonts-dejavu-core installed?)";
  }
  static void TearDownTestSuite() {
    delete offscreen_;
    offscreen_ = nullptr;
    delete fonts_;
  }
  void SetUp() override {
    if (!offscreen_) GTEST_FAIL() << setupError_;
    engine.SetService<ui::TextMeasure>(measure_.get());
    engine.SetScreenSize({float(width), float(height)});
  }

  // A canvas whose units are pixels of the screen, unless `scale` says otherwise.
  SceneObject& AddCanvas(Scene& s, float scale = 1) {
    SceneObject& root = s.CreateObject("Canvas");
    root.AddComponent<ui::Canvas>().referenceResolution = {float(width) / scale, float(height) / scale};
    return root;
  }
  template <class L = ui::Label>
  static L& AddLabel(Scene& s, SceneObject& parent, const std::string& name, Rect r, const std::string& text,
                     float size = 16) {
    SceneObject& o = s.CreateObject(name, &parent.GetTransform());
    ui::Layout(o).Place({0, 0}, {0, 0}, {0, 0}, {r.x, r.y}, {r.width, r.height});
    L& label = o.AddComponent<L>();
    label.fontSize = size;
    label.SetText(text);
    return label;
  }
  Scene& Build(const std::function<void(Scene&)>& build) { return engine.LoadScene(build); }
  Picture Shoot() { return offscreen_->Capture(*engine.ActiveScene(), width, height); }
  FontTextPainter& Painter() { return *painter_; }

  struct Rgb {
    int r, g, b;
  };
  static Rgb At(const Picture& p, int x, int y) {
    const std::uint8_t* q = &p.rgba[(std::size_t(y) * std::size_t(p.width) + std::size_t(x)) * 4];
    return {q[0], q[1], q[2]};
  }
  // The columns [first, last] holding any pixel brighter than `level` in rows [top, bottom]; -1 when none.
  static std::pair<int, int> InkColumns(const Picture& p, int top, int bottom, int level = 60) {
    int first = -1, last = -1;
    for (int x = 0; x < p.width; ++x)
      for (int y = top; y <= bottom; ++y) {
        Rgb c = At(p, x, y);
        if (std::max({c.r, c.g, c.b}) > level) {
          if (first < 0) first = x;
          last = x;
          break;
        }
      }
    return {first, last};
  }
  static int InkPixels(const Picture& p, int level = 60) {
    int n = 0;
    for (int y = 0; y < p.height; ++y)
      for (int x = 0; x < p.width; ++x) n += At(p, x, y).r > level;
    return n;
  }

  int width = 128, height = 64;
  // The UI measures with the fonts the renderer draws in (declared before the engine, which it
  // outlives).
  std::unique_ptr<ui::TextMeasure> measure_ = ui::MakeFontMeasure(*fonts_);
  Engine engine;
  static inline std::shared_ptr<font::FontSet>* fonts_ = nullptr;
  static inline OffscreenRenderer* offscreen_ = nullptr;
  static inline std::string setupError_;
  std::unique_ptr<FontTextPainter> painter_ = *fonts_ ? std::make_unique<FontTextPainter>(*fonts_) : nullptr;
};

TEST_F(TextTest, GlyphsAreRasterizedForTheCanvasScaleAndDrawnTexelForPixel) {
  // The same label on a canvas drawn at 1 and at 3 screen pixels per unit.
  for (float scale : {1.0f, 3.0f}) {
    ui::Label* label = nullptr;
    Build([&](Scene& s) { label = &AddLabel(s, AddCanvas(s, scale), "L", {0, 0, 40, 20}, "H", 12); });
    Rect rect = label->ScreenRect();
    TextPicture t = Painter().Paint(*label, rect, scale, label->DrawColor());
    ASSERT_EQ(t.quads.size(), 1u);
    ASSERT_TRUE(t.atlas);
    const TextQuad& q = t.quads[0];
    // DejaVu's capital H is 0.73 em tall: the bitmap is made at 12 x scale pixels to the em.
    EXPECT_NEAR(q.screen.height, 12 * scale * 0.73f, 1.5f) << scale;
    // One texel per pixel, and the corner on a whole pixel: nothing is resampled.
    EXPECT_FLOAT_EQ(q.uv.width * float(t.atlas->width), q.screen.width) << scale;
    EXPECT_FLOAT_EQ(q.uv.height * float(t.atlas->height), q.screen.height) << scale;
    EXPECT_EQ(q.screen.x, std::round(q.screen.x));
    EXPECT_EQ(q.screen.y, std::round(q.screen.y));
  }
}

TEST_F(TextTest, TheAtlasIsUploadedOnlyWhenItsGlyphsChanged) {
  ui::Label* label = nullptr;
  Build([&](Scene& s) {
    SceneObject& canvas = AddCanvas(s);
    label = &AddLabel(s, canvas, "L", {0, 0, 128, 64}, "Straße");
    // Letters no other test draws, in labels of their own: still one upload for the frame.
    AddLabel(s, canvas, "M", {0, 0, 128, 64}, "ǄЖ", 12);
    AddLabel(s, canvas, "N", {0, 0, 128, 64}, "ΩЩ", 14);
  });
  Renderer& r = offscreen_->GetRenderer();
  std::size_t before = r.GetStats().uploads;
  Shoot();
  std::size_t uploads = r.GetStats().uploads;
  EXPECT_EQ(uploads, before + 1) << "three labels with new glyphs in one frame";
  Shoot();
  EXPECT_EQ(r.GetStats().uploads, uploads) << "the same glyphs again";
  label->SetText("aßerSt");
  Shoot();
  EXPECT_EQ(r.GetStats().uploads, uploads) << "new text, glyphs already held";
  label->SetText("İğış");
  Shoot();
  EXPECT_EQ(r.GetStats().uploads, uploads + 1) << "new glyphs";
}

TEST_F(TextTest, AFullAtlasIsClearedAndTheLabelStillDrawnWhole) {
  FontTextPainter small(*fonts_, 32, 64);
  ui::Label* a = nullptr;
  ui::Label* b = nullptr;
  ui::Label* huge = nullptr;
  Build([&](Scene& s) {
    SceneObject& canvas = AddCanvas(s);
    a = &AddLabel(s, canvas, "A", {0, 0, 128, 64}, "abcdefghij", 20);
    b = &AddLabel(s, canvas, "B", {0, 0, 128, 64}, "klmnopqrst", 20);
    huge = &AddLabel(s, canvas, "Huge", {0, 0, 128, 64}, "WMWM", 60);
    huge->wrap = false;
  });
  auto paint = [&](ui::Label* l) { return small.Paint(*l, l->ScreenRect(), 1, l->DrawColor()); };
  small.BeginFrame({});
  EXPECT_EQ(paint(a).quads.size(), 10u);
  EXPECT_EQ(small.Refills(), 0u);
  // Ten more letters do not fit beside the first ten in 64 x 64: cleared, then all of them drawn.
  EXPECT_EQ(paint(b).quads.size(), 10u);
  EXPECT_EQ(small.Refills(), 1u);
  // Four 60-pixel letters cannot fit even an empty atlas: what fits is drawn, the rest waits.
  EXPECT_LT(paint(huge).quads.size(), 4u);
  EXPECT_TRUE(small.Atlas().Full());
  // The next frame starts with an empty atlas and draws the first label whole again.
  small.BeginFrame({});
  EXPECT_FALSE(small.Atlas().Full());
  EXPECT_EQ(small.Atlas().GlyphCount(), 0u);
  EXPECT_EQ(paint(a).quads.size(), 10u);
}

TEST_F(TextTest, RunColoursTheControlsTintAndTheGroupsAlphaColourTheLetters) {
  // Full blocks (U+2588) cover their cell: the middle of each shows its colour exactly.
  struct Case {
    const char* what;
    Color tint;
    float groupAlpha;
    Rgb first, second;  // "<color=#FF0000>█</color>█" on black, white label
  };
  for (const Case& c : {Case{"as set", {1, 1, 1, 1}, 1, {255, 0, 0}, {255, 255, 255}},
                        Case{"tinted yellow", {1, 1, 0, 1}, 1, {255, 0, 0}, {255, 255, 0}},
                        // Half alpha over black in linear light: 0.5 -> sRGB 188.
                        Case{"half alpha", {1, 1, 1, 1}, 0.5f, {188, 0, 0}, {188, 188, 188}}}) {
    Build([&](Scene& s) {
      SceneObject& canvas = AddCanvas(s);
      canvas.AddComponent<ui::Group>().alpha = c.groupAlpha;
      auto& l = AddLabel<ui::RichLabel>(s, canvas, "L", {0, 0, 128, 64}, "<color=#FF0000>\u2588</color>\u2588", 40);
      l.SetTint(c.tint);
    });
    Picture p = Shoot();
    auto [first, last] = InkColumns(p, 10, 30, 20);
    ASSERT_GT(last - first, 30) << c.what;
    int quarter = (last - first) / 4;
    for (auto [x, want] : {std::pair{first + quarter, c.first}, std::pair{last - quarter, c.second}}) {
      Rgb got = At(p, x, 20);
      EXPECT_NEAR(got.r, want.r, 4) << c.what << " at " << x;
      EXPECT_NEAR(got.g, want.g, 4) << c.what << " at " << x;
      EXPECT_NEAR(got.b, want.b, 4) << c.what << " at " << x;
    }
  }
}

TEST_F(TextTest, LinesAreAlignedAndWrappedInTheLabelsRect) {
  struct Case {
    ui::HorizontalAlign align;
    const char* text;
    int lines;
  };
  for (const Case& c : {Case{ui::HorizontalAlign::Left, "Ağaç", 1}, Case{ui::HorizontalAlign::Center, "Ağaç", 1},
                        Case{ui::HorizontalAlign::Right, "Ağaç", 1}, Case{ui::HorizontalAlign::Left, "Ağaç şişe ılık", 2}}) {
    Build([&](Scene& s) {
      auto& l = AddLabel(s, AddCanvas(s), "L", {8, 0, 112, 64}, c.text, 20);
      l.horizontalAlign = c.align;
      l.verticalAlign = ui::VerticalAlign::Top;
    });
    Picture p = Shoot();
    auto [first, last] = InkColumns(p, 0, 63);
    ASSERT_GE(first, 0) << c.text;
    if (c.align == ui::HorizontalAlign::Left) {
      EXPECT_NEAR(first, 9, 2) << c.text;
    } else if (c.align == ui::HorizontalAlign::Right) {
      EXPECT_NEAR(last, 119, 2) << c.text;
    } else {
      EXPECT_NEAR(first - 8, 120 - last, 2) << c.text;
    }
    // Bands of rows with ink: one per line.
    int bands = 0;
    bool inBand = false;
    for (int y = 0; y < 64; ++y) {
      bool ink = false;
      for (int x = 0; x < 128 && !ink; ++x) ink = At(p, x, y).r > 60;
      bands += ink && !inBand;
      inBand = ink;
    }
    EXPECT_EQ(bands, c.lines) << c.text;
  }
}

TEST_F(TextTest, TextIsClippedLikeEveryOtherItem) {
  Build([&](Scene& s) {
    SceneObject& canvas = AddCanvas(s);
    SceneObject& viewport = s.CreateObject("Viewport", &canvas.GetTransform());
    ui::Layout(viewport).Place({0, 0}, {0, 0}, {0, 0}, {0, 0}, {40, 64});
    ui::Layout(viewport).clipsChildren = true;
    AddLabel(s, viewport, "L", {0, 0, 128, 64}, "\u2588\u2588\u2588\u2588\u2588\u2588", 30).wrap = false;
  });
  auto [first, last] = InkColumns(Shoot(), 0, 63);
  EXPECT_GE(first, 0);
  EXPECT_EQ(last, 39);
}

TEST_F(TextTest, ALabelIsLaidOutAgainOnlyWhenItChanges) {
  ui::Label* label = nullptr;
  Build([&](Scene& s) { label = &AddLabel(s, AddCanvas(s), "L", {0, 0, 128, 64}, "Straße", 20); });
  auto frame = [&] {
    Painter().BeginFrame(ui::BuildDrawList(*engine.ActiveScene()));
    return Painter().Paint(*label, label->ScreenRect(), 1, label->DrawColor()).quads.size();
  };
  EXPECT_EQ(frame(), 6u);
  for (int i = 0; i < 5; ++i) frame();
  EXPECT_EQ(Painter().Layouts(), 1u) << "six frames of the same label";
  label->SetText("Straße");
  frame();
  EXPECT_EQ(Painter().Layouts(), 1u) << "the same text set again";
  label->SetText("Weg");
  EXPECT_EQ(frame(), 3u);
  EXPECT_EQ(Painter().Layouts(), 2u);
  ui::Layout(label->Object()).SetWidth(100);
  frame();
  label->horizontalAlign = ui::HorizontalAlign::Center;
  frame();
  EXPECT_EQ(Painter().Layouts(), 4u) << "a new width, then a new alignment";
}

TEST_F(TextTest, AHugeClippedTextDrawsOnlyTheLinesInView) {
  // Two thousand lines in a 40-pixel viewport show what ten lines drawn without a clip show
  // inside it, and nothing outside it.
  auto lines = [](int n) {
    std::string text;
    for (int i = 0; i < n; ++i) text += "Zeile " + std::to_string(i) + "\n";
    return text;
  };
  ui::Label* label = nullptr;
  auto build = [&](const std::string& text, bool clip) {
    Build([&](Scene& s) {
      SceneObject& canvas = AddCanvas(s);
      SceneObject& viewport = s.CreateObject("Viewport", &canvas.GetTransform());
      ui::Layout(viewport).Place({0, 0}, {0, 0}, {0, 0}, {0, 12}, {128, 40});
      ui::Layout(viewport).clipsChildren = clip;
      label = &AddLabel(s, viewport, "L", {0, -2000, 128, 2040}, text, 12);
    });
    engine.Step();
  };
  build(lines(10), false);
  Picture few = Shoot();
  build(lines(2000), true);
  Picture many = Shoot();
  const int top = height - 52, bottom = height - 12;  // the viewport's rows, top row first
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      Rgb m = At(many, x, y);
      if (y >= top && y < bottom) {
        Rgb f = At(few, x, y);
        ASSERT_TRUE(m.r == f.r && m.g == f.g && m.b == f.b) << x << "," << y;
      } else {
        ASSERT_EQ(m.r, 0) << x << "," << y;
      }
    }
  EXPECT_GT(InkPixels(many), 50);
  std::vector<ui::DrawItem> items = ui::BuildDrawList(*engine.ActiveScene());
  Painter().BeginFrame(items);
  const ui::DrawItem* item = nullptr;
  for (const ui::DrawItem& i : items)
    if (i.graphic == label) item = &i;
  ASSERT_TRUE(item);
  std::size_t quads = Painter().Paint(*label, item->screenRect, item->scale, item->color).quads.size();
  EXPECT_GT(quads, 10u);
  EXPECT_LT(quads, 80u) << "only the lines that reach into the viewport";
}

TEST_F(TextTest, TheFieldShowsItsPlaceholderThenItsTextAndTheCaretAfterIt) {
  ui::TextField* field = nullptr;
  Build([&](Scene& s) {
    SceneObject& canvas = AddCanvas(s);
    SceneObject& o = s.CreateObject("Field", &canvas.GetTransform());
    ui::Layout(o).Place({0, 0}, {0, 0}, {0, 0}, {0, 0}, {128, 64});
    auto& hint = AddLabel(s, o, "Hint", {0, 0, 128, 64}, "Suche", 20);
    hint.color = {0, 1, 0, 1};
    auto& text = AddLabel(s, o, "Text", {0, 0, 128, 64}, "", 20);
    text.color = {1, 0, 0, 1};
    field = &o.AddComponent<ui::TextField>();
    field->textLabel = text.GetHandle<ui::TextGraphic>();
    field->placeholder = hint.GetHandle<ui::TextGraphic>();
  });
  engine.Step();
  auto channelInk = [](const Picture& p, int channel) {
    int n = 0;
    for (std::size_t i = 0; i < p.rgba.size(); i += 4) n += p.rgba[i + std::size_t(channel)] > 60;
    return n;
  };
  Picture empty = Shoot();
  EXPECT_GT(channelInk(empty, 1), 40) << "the placeholder, in green";
  EXPECT_EQ(channelInk(empty, 0), 0) << "no text yet";
  field->SetText("Öl");
  engine.Step();
  Picture typed = Shoot();
  EXPECT_EQ(channelInk(typed, 1), 0) << "the placeholder is gone";
  EXPECT_GT(channelInk(typed, 0), 40) << "the text, in red";
  auto [first, last] = InkColumns(typed, 0, 63);
  field->Focus();
  ASSERT_TRUE(field->IsFocused());
  auto [caretFirst, caretLast] = InkColumns(Shoot(), 0, 63);
  EXPECT_EQ(caretFirst, first);
  EXPECT_GT(caretLast, last) << "the caret stands after the last letter";
  EXPECT_LT(caretLast, last + 6);
}

TEST_F(TextTest, ALongFieldTextIsClippedAndItsCaretStaysVisibleAtEveryScale) {
  for (float scale : {0.25f, 0.5f, 1.0f, 2.0f}) {
    ui::TextField* field = nullptr;
    Build([&](Scene& s) {
      SceneObject& canvas = AddCanvas(s, scale);
      SceneObject& o = s.CreateObject("Field", &canvas.GetTransform());
      ui::Layout(o).Place({0, 0}, {0, 0}, {0, 0}, {0, 0}, {128 / scale, 64 / scale});
      SceneObject& area = s.CreateObject("Area", &o.GetTransform());
      ui::Layout(area).Place({0, 0}, {0, 0}, {0, 0}, {16 / scale, 0}, {96 / scale, 64 / scale});
      ui::Layout(area).clipsChildren = true;
      auto& text = AddLabel(s, area, "Text", {0, 0, 96 / scale, 64 / scale}, "", 20 / scale);
      text.wrap = false;
      field = &o.AddComponent<ui::TextField>();
      field->textLabel = text.GetHandle<ui::TextGraphic>();
    });
    field->SetText("Dampfmaschine und Windmühle im Museum");
    engine.Step();
    Picture without = Shoot();
    auto [first, last] = InkColumns(without, 0, 63);
    // The area spans columns 16 to 111 (the renderer places a clip's edges to within a pixel).
    EXPECT_GE(first, 15) << scale << ": clipped to the area";
    EXPECT_LE(last, 111) << scale;
    field->Focus();
    engine.Step();
    Picture with = Shoot();
    // The caret is what the focus adds: inside the area, at its right end.
    int caretFirst = width, caretLast = -1;
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x)
        if (At(with, x, y).r != At(without, x, y).r) caretFirst = std::min(caretFirst, x), caretLast = std::max(caretLast, x);
    EXPECT_LE(caretFirst, caretLast) << scale << ": the caret is drawn";
    EXPECT_GE(caretFirst, 100) << scale;
    EXPECT_LE(caretLast, 111) << scale;
  }
}

TEST_F(TextTest, ThePressAndTheCaretAgreeInMixedLeftToRightAndRightToLeftText) {
  // "ab " then a Hebrew word: on screen "ab " and the word's letters from right to left.
  const std::string text = "ab שלום";
  ui::TextField* field = nullptr;
  ui::Label* shown = nullptr;
  width = 256;
  engine.SetScreenSize({float(width), float(height)});
  Build([&](Scene& s) {
    s.CreateObject("EventSystem").AddComponent<ui::PointerDispatcher>();
    SceneObject& canvas = AddCanvas(s);
    SceneObject& o = s.CreateObject("Field", &canvas.GetTransform());
    ui::Layout(o).Place({0, 0}, {0, 0}, {0, 0}, {0, 0}, {256, 64});
    o.AddComponent<ui::Image>().color = {0, 0, 0, 1};
    shown = &AddLabel(s, o, "Text", {0, 0, 256, 64}, "", 20);
    field = &o.AddComponent<ui::TextField>();
    field->textLabel = shown->GetHandle<ui::TextGraphic>();
  });
  field->SetText(text);
  auto tap = [&](float x) {
    for (TouchPhase phase : {TouchPhase::Began, TouchPhase::Ended}) {
      InputFrame f;
      f.touches.push_back({0, {x, 32}, {0, 0}, 1 / 60.0f, phase});
      vitrine::testing::StepWith(engine, f);
    }
  };
  tap(250);
  ASSERT_TRUE(field->IsFocused());
  EXPECT_EQ(field->Caret(), text.size()) << "the focusing press puts the caret at the end";
  // The Hebrew word's edges on screen, as the caret stops give them.
  auto stops = [&](std::size_t offset) { return ui::TextMeasureOf(*shown).Caret(shown->Runs(), offset); };
  float wordRight = stops(3), wordLeft = stops(text.size());
  ASSERT_GT(wordRight, wordLeft + 20) << "the word's start is its right end";
  struct Case {
    float x;
    std::size_t caret;
    const char* what;
  };
  const Case cases[] = {
      {0, 0, "left of everything: the start"},
      {wordRight - 1, 3, "the word's right end: before its first letter"},
      {wordLeft + 1, text.size(), "the word's left end: the end of the text"},
      {stops(5) + 0.5f, 5, "between its first and second letters"},
  };
  for (const Case& c : cases) {
    tap(c.x);
    EXPECT_EQ(field->Caret(), c.caret) << c.what;
  }
  // The caret is drawn where the press put it: before the first Hebrew letter, at its right.
  tap(wordRight - 1);
  Picture p = Shoot();
  Rect caret = Painter().Caret(*shown, shown->ScreenRect(), 1, field->Caret());
  EXPECT_NEAR(caret.x, std::round(wordRight), 1);
  EXPECT_GT(InkPixels(p), 50);
}

TEST_F(TextTest, GermanAndTurkishLettersAndAMissingGlyphAllShow) {
  // Each letter alone: it has a glyph of its own (not the box) and ink on screen. A letter
  // the font lacks shows as the box, never as nothing.
  auto& fonts = **fonts_;
  std::uint32_t box = 0;
  for (const char* letter : {"ä", "ö", "ü", "ß", "ğ", "ı", "İ", "ş", "ç", "\U000F0000"}) {
    font::ShapedText shaped = fonts.Shape(letter, font::FaceStyle::Regular, 20);
    ASSERT_EQ(shaped.glyphs.size(), 1u) << letter;
    bool missing = std::string(letter) == "\U000F0000";
    EXPECT_EQ(shaped.glyphs[0].glyph == box, missing) << letter;
    Build([&](Scene& s) { AddLabel(s, AddCanvas(s), "L", {0, 0, 128, 64}, letter, 30); });
    EXPECT_GT(InkPixels(Shoot()), 20) << letter;
  }
  // The dotless ı and the dotted i differ on screen.
  Build([&](Scene& s) { AddLabel(s, AddCanvas(s), "L", {0, 0, 128, 64}, "i", 30); });
  Picture dotted = Shoot();
  Build([&](Scene& s) { AddLabel(s, AddCanvas(s), "L", {0, 0, 128, 64}, "ı", 30); });
  EXPECT_GT(InkPixels(dotted), InkPixels(Shoot()) + 10);
}

// Every tag of the markup in one label, kept as a picture: bold, italic, both, underline,
// colours by value and by name, absolute, relative and percent sizes, line breaks both ways.
TEST_F(TextTest, ARichLabelWithEveryTagMatchesTheKeptPicture) {
  width = 360;
  height = 200;
  engine.SetScreenSize({float(width), float(height)});
  Build([&](Scene& s) {
    SceneObject& canvas = AddCanvas(s);
    auto& back = s.CreateObject("Back", &canvas.GetTransform());
    ui::Layout(back).Place({0, 0}, {0, 0}, {0, 0}, {0, 0}, {360, 200});
    back.AddComponent<ui::Image>().color = {0.12f, 0.13f, 0.16f, 1};
    auto& l = AddLabel<ui::RichLabel>(
        s, canvas, "Rich", {10, 10, 340, 180},
        "Plain <b>bold</b> <i>italic</i> <b><i>both</i></b> <u>underlined</u><br>"
        "<color=#FF8000>orange</color> <color=#4CF>sky</color> <color=\"#80FF0080\">faint</color> "
        "<color=magenta>magenta</color><br/>"
        "<size=28>big</size> <size=+6>plus</size> <size=-6>minus</size> <size=150%>half again</size>\n"
        "<u><color=yellow>Straße Ağaç İğdır ılık şüphe çöl</color></u> \U000F0000",
        18);
    l.color = {0.95f, 0.95f, 0.95f, 1};
  });
  Picture now = Shoot();
  fs::path kept = fs::path(VITRINE_SOURCE_DIR) / "tests/render/reference/text/rich_label.png";
  if (vitrine::testing::UpdatingReferences()) {
    fs::create_directories(kept.parent_path());
    Result<void> written = WritePng(kept, now);
    ASSERT_TRUE(written) << written.Error();
    GTEST_SKIP() << "wrote " << kept;
  }
  auto want = ReadPicture(kept);
  ASSERT_TRUE(want) << want.Error() << " (see the top of this file to regenerate)";
  auto d = vitrine::testing::ComparePictures(now, *want);
  EXPECT_TRUE(vitrine::testing::SameScreen(d))
      << d.share * 100 << "% of the pixels and " << d.worstTile * 100 << "% of one tile's differ from " << kept
      << "; the new picture is " << vitrine::testing::KeepForInspection(now, "rich_label");
}

}  // namespace
}  // namespace vitrine::render
