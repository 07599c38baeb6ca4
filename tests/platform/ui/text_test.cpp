#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

#include "ui_fixture.h"

namespace vitrine::ui {
namespace {

// A compact picture of runs: text with its style marks, "|" for a line break.
//   b: bold, i: italic, u: underline, cRRGGBBAA: a colour other than white, sN: a size other than 32
std::string Describe(const std::vector<TextRun>& runs) {
  std::string out;
  for (const TextRun& r : runs) {
    if (!out.empty()) out += ' ';
    if (r.lineBreak) {
      out += '|';
      continue;
    }
    out += '[' + r.text + ']';
    if (r.bold) out += 'b';
    if (r.italic) out += 'i';
    if (r.underline) out += 'u';
    if (!(r.color == Color::White())) {
      char buf[16];
      auto byte = [](float v) { return int(std::lround(v * 255)); };
      std::snprintf(buf, sizeof buf, "c%02X%02X%02X%02X", byte(r.color.r), byte(r.color.g), byte(r.color.b),
                    byte(r.color.a));
      out += buf;
    }
    if (r.size != 32) out += "s" + FormatFloat(r.size);
  }
  return out;
}

struct MarkupCase {
  const char* markup;
  const char* runs;
};

TEST(Markup, ParsesStylesIntoRuns) {
  const MarkupCase cases[] = {
      {"", ""},
      {"plain text", "[plain text]"},
      {"<b>bold</b> rest", "[bold]b [ rest]"},
      {"<B>upper</B>", "[upper]b"},
      {"<b>a<i>b</i></b><u>c</u>", "[a]b [b]bi [c]u"},
      {"<color=#FF0000>red</color>", "[red]cFF0000FF"},
      {"<color=#00ff0080>half</color>", "[half]c00FF0080"},
      {"<color=#F00>short</color>", "[short]cFF0000FF"},
      {"<color=blue>b</color><colour=\"Orange\">o</colour>", "[b]c0000FFFF [o]cFF8000FF"},
      {"<color=red>r<color=green>g</color>r</color>w", "[r]cFF0000FF [g]c00FF00FF [r]cFF0000FF [w]"},
      {"<size=20>s</size>", "[s]s20"},
      {"<size=50%>half</size>", "[half]s16"},
      {"<size=+8>up<size=-10>down</size></size>", "[up]s40 [down]s30"},
      {"a<br>b<br/>c\nd\r\ne", "[a] | [b] | [c] | [d] | [e]"},
      {"<b></b>merged", "[merged]"},
      {"<b>x</b><b>y</b>", "[xy]b"},
  };
  for (const MarkupCase& c : cases) EXPECT_EQ(Describe(ParseMarkup(c.markup)), c.runs) << c.markup;
}

TEST(Markup, ToleratesMalformedMarkup) {
  const MarkupCase cases[] = {
      {"<b>never closed", "[never closed]b"},
      {"</b>stray close", "[stray close]"},
      {"</color></size>x", "[x]"},
      {"<b><i>x</b>y</i>z", "[x]bi [y]i [z]"},
      {"<blink>x</blink>", "[<blink>x</blink>]"},
      {"a < b and c > d", "[a < b and c > d]"},
      {"ends with <", "[ends with <]"},
      {"<<b>c", "[<] [c]b"},
      {"<>", "[<>]"},
      {"<color=#GG0000>x", "[<color=#GG0000>x]"},
      {"<color=#12345>x", "[<color=#12345>x]"},
      {"<color=nosuch>x", "[<color=nosuch>x]"},
      {"<color>x", "[<color>x]"},
      {"<size=abc>x", "[<size=abc>x]"},
      {"<size=-40>x", "[<size=-40>x]"},
      {"<size=>x", "[<size=>x]"},
      {"<size=1e999>x", "[<size=1e999>x]"},
      {"<b=1>x", "[<b=1>x]"},
      {"<br=2>x", "[<br=2>x]"},
      {"<b/>x", "[<b/>x]"},
  };
  for (const MarkupCase& c : cases) EXPECT_EQ(Describe(ParseMarkup(c.markup)), c.runs) << c.markup;
}

TEST(Markup, SizesAreClampedToTheTextSizeRange) {
  // Base size 32; the range is [1, 2048].
  const MarkupCase cases[] = {
      {"<size=3e38>w", "[w]s2048"},
      {"<size=1e300>w", "[w]s2048"},
      {"<size=+1e30>w", "[w]s2048"},
      {"<size=1e30%>w", "[w]s2048"},
      {"<size=1e-40>w", "[w]s1"},
      {"<size=0.25>w", "[w]s1"},
      {"<size=-31.5>w", "[w]s1"},  // relative, just above zero
      // Relative sizes compound from the clamped enclosing size, not from 32 × 10 × 10 × 10.
      {"<size=1000%><size=1000%><size=1000%>w", "[w]s2048"},
      {"<size=1000%><size=1000%><size=1000%><size=50%>w", "[w]s1024"},
      // Values that are no finite number, or that come out at zero or below, are bad values.
      {"<size=nan>w", "[<size=nan>w]"},
      {"<size=+nan>w", "[<size=+nan>w]"},
      {"<size=inf>w", "[<size=inf>w]"},
      {"<size=-inf>w", "[<size=-inf>w]"},
      {"<size=infinity%>w", "[<size=infinity%>w]"},
      {"<size=0>w", "[<size=0>w]"},
      {"<size=-32>w", "[<size=-32>w]"},
  };
  for (const MarkupCase& c : cases) EXPECT_EQ(Describe(ParseMarkup(c.markup)), c.runs) << c.markup;
}

TEST(Markup, ALabelsOwnFontSizeIsClampedToo) {
  const float inf = std::numeric_limits<float>::infinity();
  const struct {
    float fontSize;
    float size;
  } cases[] = {
      {std::nanf(""), 1}, {inf, 2048}, {-inf, 1}, {-5, 1}, {0, 1}, {1e-30f, 1}, {1e30f, 2048}, {20, 20},
  };
  for (const auto& c : cases) {
    Label plain;
    plain.fontSize = c.fontSize;
    plain.SetText("a\nb");
    RichLabel rich;
    rich.fontSize = c.fontSize;
    rich.SetText("a<br><size=50%>b</size>");
    for (const TextRun& r : plain.Runs()) EXPECT_EQ(r.size, c.size) << c.fontSize;
    auto runs = rich.Runs();
    ASSERT_EQ(runs.size(), 3u);
    EXPECT_EQ(runs[0].size, c.size) << c.fontSize;
    EXPECT_EQ(runs[2].size, ClampTextSize(c.size / 2)) << c.fontSize;
  }
}

TEST(Markup, NeverFailsOnRandomInput) {
  const std::string alphabet = "<>/=#%+-bicolrsze0F9 \n\"";
  std::mt19937 rng(7);
  for (int n = 0; n < 3000; ++n) {
    std::string s;
    int len = int(rng() % 40);
    for (int i = 0; i < len; ++i) s += alphabet[rng() % alphabet.size()];
    auto runs = ParseMarkup(s);
    for (const TextRun& r : runs) {
      EXPECT_TRUE(r.lineBreak ? r.text.empty() : !r.text.empty()) << s;
      EXPECT_EQ(r.text.find('\n'), std::string::npos) << s;
      EXPECT_GT(r.size, 0) << s;
    }
  }
  std::string manyOpen(200000, '<');
  EXPECT_EQ(JoinRuns(ParseMarkup(manyOpen)), manyOpen);  // linear, and all literal
}

TEST(RichLabel, StartsInTheLabelsColourAndSizeAndReadsAsPlainText) {
  RichLabel label;
  label.color = {0, 0, 1, 1};
  label.fontSize = 40;
  label.SetText("<b>Steam</b> engine, <color=#FF8000>1880</color><br><size=50%>restored</size>");
  EXPECT_EQ(label.PlainText(), "Steam engine, 1880\nrestored");
  EXPECT_EQ(Describe(label.Runs()), "[Steam]bc0000FFFFs40 [ engine, ]c0000FFFFs40 [1880]cFF8000FFs40 | [restored]c0000FFFFs20");

  Label plain;
  plain.SetText("<b>not markup</b>\nsecond");
  EXPECT_EQ(plain.PlainText(), "<b>not markup</b>\nsecond");
  EXPECT_EQ(Describe(plain.Runs()), "[<b>not markup</b>] | [second]");
}

struct MeasureCase {
  const char* markup;
  float maxWidth;
  Vector2 size;
};

TEST(TextMeasure, TheEstimateWrapsBetweenWords) {
  // At size 20 a character is 10 units wide and a line 24 high.
  const MeasureCase cases[] = {
      {"abcd", 0, {40, 24}},
      {"", 0, {0, 0}},                  // no text, no lines
      {"aaaa bbbb", 0, {90, 24}},
      {"aaaa bbbb", 50, {40, 48}},
      {"aaaaaaaaaa", 50, {50, 48}},     // a long word is broken
      {"ab<br><br>cd", 0, {20, 72}},    // an empty line still takes its height
      {"ab <size=40>cd</size>", 0, {70, 48}},
      {"çaçb", 0, {40, 24}},            // characters, not bytes
      // Spaces never break a line: at its end they hang up to its width, and they never make
      // a line with words on it higher (a 120-high space here once gave a third line).
      {"ab<size=100> </size><br>cd", 0, {70, 48}},
      {"ab<size=100> </size><br>cd", 50, {50, 48}},
      {"      aaaa", 50, {40, 24}},      // spaces that push the first word out vanish
      {"   ", 0, {30, 24}},               // a line of spaces alone is as high as they are
  };
  for (const MeasureCase& c : cases) {
    Vector2 got = TextMeasure::Estimate().Size(ParseMarkup(c.markup, {Color::White(), 20}), c.maxWidth);
    EXPECT_NEAR(got.x, c.size.x, 1e-3) << c.markup;
    EXPECT_NEAR(got.y, c.size.y, 1e-3) << c.markup;
  }
}

TEST(TextMeasure, WordsWiderThanTheLineAtHugeSizesEnd) {
  // A character (1024 units at the largest size) wider than the line: one character a line.
  // This once looped for ever, the word's width being infinite.
  Vector2 got = TextMeasure::Estimate().Size(ParseMarkup("<size=3e38>abc</size>"), 500);
  EXPECT_NEAR(got.x, 1024, 1e-3);
  EXPECT_NEAR(got.y, 3 * 2048 * 1.2f, 1e-2);
}

TEST(TextMeasure, EndsAndStaysFiniteWhateverTheSizesAndWidths) {
  const float inf = std::numeric_limits<float>::infinity(), nan = std::nanf("");
  const float widths[] = {0, -1, nan, inf, -inf, 1e-30f, 0.5f, 300, 3e38f};
  const char* texts[] = {
      "<size=3e38>abc def</size>", "<size=1e-40>abc def</size>", "<size=+1e30>x</size> <size=1e-40>y</size>",
      "<size=1000%><size=1000%><size=1000%>deep</size></size></size>", "   leading spaces", "a<br><br>",
  };
  for (float base : {32.0f, nan, inf, -inf, 0.0f, -3.0f, 3e38f}) {
    for (const char* text : texts) {
      auto runs = ParseMarkup(text, {Color::White(), base});
      Vector2 unwrapped = TextMeasure::Estimate().Size(runs, 0);
      for (float width : widths) {
        Vector2 got = TextMeasure::Estimate().Size(runs, width);
        EXPECT_TRUE(std::isfinite(got.x) && std::isfinite(got.y) && got.x >= 0 && got.y > 0)
            << text << " base " << base << " width " << width;
        if (!(width > 0) || width == inf) {
          EXPECT_EQ(got, unwrapped) << text << " width " << width;  // no wrapping
        }
      }
    }
  }
  // Runs made by hand, sizes unchecked: measured at the clamped sizes.
  std::vector<TextRun> runs(3);
  runs[0].text = "ab";
  runs[0].size = nan;
  runs[1].text = "cd";
  runs[1].size = inf;
  runs[2].lineBreak = true;
  runs[2].size = -1;
  Vector2 got = TextMeasure::Estimate().Size(runs, 100);
  // "ab" at size 1 on the first line; "cd" at 2048 wraps, a character a line; the break at
  // size 1 ends an empty line.
  EXPECT_NEAR(got.x, 1024, 1e-3);
  EXPECT_NEAR(got.y, 1.2f + 2 * 2048 * 1.2f + 1.2f, 1e-2);
}

TEST(TextMeasure, AHugeWordTakesTimeInProportionToItsLength) {
  // 2^25 characters half a unit wide, one a line: counting the width in floats, taking half a
  // unit at a time off 2^24 units changed nothing, and the measure never ended.
  const std::size_t n = std::size_t(1) << 25;
  std::vector<TextRun> runs(1);
  runs[0].text.assign(n, 'a');
  runs[0].size = 1;
  Vector2 got = TextMeasure::Estimate().Size(runs, 0.75f);
  EXPECT_NEAR(got.x, 0.5f, 1e-6);
  EXPECT_NEAR(got.y, double(n) * 1.2, double(n) * 1e-6);
}

TEST(TextMeasure, AMeasureOfItsOwnCannotHandTheLayoutNaN) {
  TextMeasure bad([](const std::vector<TextRun>&, float) {
    return Vector2{std::nanf(""), -std::numeric_limits<float>::infinity()};
  });
  EXPECT_EQ(bad.Size(ParseMarkup("a"), 100), (Vector2{0, 0}));
}

// Each engine's labels ask that engine's measure; a label outside any engine, and one in an
// engine without the service, get the estimate.
TEST(TextMeasure, EachEngineMeasuresWithItsOwn) {
  auto fixed = [](float height) {
    return [height](const std::vector<TextRun>&, float maxWidth) { return Vector2{maxWidth, height}; };
  };
  TextMeasure tall(fixed(300)), short_(fixed(20));
  Engine a, b, none;
  a.SetService<TextMeasure>(&tall);
  b.SetService<TextMeasure>(&short_);
  auto fittedLabel = [](Engine& engine) {
    RichLabel* label = nullptr;
    engine.LoadScene([&](Scene& s) {
      SceneObject& box = testing::AddObject(s, testing::AddCanvas(s), "Box", {0, 0, 400, 10});
      label = &box.AddComponent<RichLabel>();
      label->fitHeight = true;
      label->SetText("ab");
    });
    engine.Step();
    return label;
  };
  RichLabel* inA = fittedLabel(a);
  RichLabel* inB = fittedLabel(b);
  RichLabel* inNone = fittedLabel(none);
  EXPECT_FLOAT_EQ(Layout(inA->Object()).Size().y, 300);
  EXPECT_FLOAT_EQ(Layout(inB->Object()).Size().y, 20);
  EXPECT_FLOAT_EQ(Layout(inNone->Object()).Size().y, 32 * 1.2f) << "the estimate";
  SceneObject outside("Template");
  EXPECT_EQ(&TextMeasureOf(outside.AddComponent<RichLabel>()), &TextMeasure::Estimate());
}

TEST(TextMeasure, AMeasureOfItsOwnAnswersForItselfOnly) {
  TextMeasure metrics([](const std::vector<TextRun>& runs, float maxWidth) {
    return Vector2{maxWidth, float(runs.size()) * 100};
  });
  EXPECT_EQ(metrics.Size(ParseMarkup("a<br>b"), 300), (Vector2{300, 300}));
  EXPECT_NEAR(TextMeasure::Estimate().Size(ParseMarkup("ab"), 0).x, 32, 1e-3);
  EXPECT_NE(metrics.Id(), TextMeasure::Estimate().Id());
}

}  // namespace
}  // namespace vitrine::ui

namespace vitrine::ui {
namespace {

using namespace testing;

// A fitted label in a scene, stepped frame by frame with a measure that counts its calls.
class MeasuredOnce : public UiTest {
 public:
  void SetUp() override {
    Install(counting_);
    Build([](Scene& s) {
      SceneObject& canvas = AddCanvas(s);
      SceneObject& box = AddObject(s, canvas, "Box", {0, 0, 600, 100});
      auto& label = box.AddComponent<RichLabel>();
      label.fitHeight = true;
      label.SetText("<b>Steam</b> engine");
    });
  }
  // The measure lives in the fixture, which goes before the engine: the scene goes back to the
  // estimate first.
  void TearDown() override { engine_.SetService<TextMeasure>(nullptr); }
  void Install(TextMeasure& m) { engine_.SetService<TextMeasure>(&m); }
  RichLabel& label() { return *Obj("Canvas/Box").GetComponent<RichLabel>(); }
  RectLayout& box() { return Layout(Obj("Canvas/Box")); }
  int MeasuresOver(int frames) {
    int before = measures;
    for (int i = 0; i < frames; ++i) engine_.Step();
    return measures - before;
  }
  int measures = 0;
  TextMeasure counting_{[this](const std::vector<TextRun>& runs, float maxWidth) {
    ++measures;
    return Vector2{maxWidth, 40.0f * float(runs.size())};
  }};
  std::unique_ptr<TextMeasure> another_;
};

TEST_F(MeasuredOnce, ALabelIsMeasuredOnlyWhenItsTextOrBoxChanges) {
  EXPECT_LE(MeasuresOver(1), 1);
  EXPECT_EQ(MeasuresOver(10), 0) << "nothing changed";
  EXPECT_FLOAT_EQ(Layout(Obj("Canvas/Box")).Size().y, 80);

  struct Change {
    const char* what;
    std::function<void(MeasuredOnce&)> change;
    int measures;
  };
  const Change changes[] = {
      {"the same text again", [](MeasuredOnce& t) { t.label().SetText("<b>Steam</b> engine"); }, 0},
      {"new text", [](MeasuredOnce& t) { t.label().SetText("<b>Steam</b><br>engine<br>1880"); }, 1},
      {"the font size", [](MeasuredOnce& t) { t.label().fontSize = 40; }, 1},
      {"the colour (the runs change)", [](MeasuredOnce& t) { t.label().color = Color{1, 0, 0, 1}; }, 1},
      {"the box's width", [](MeasuredOnce& t) { t.box().SetWidth(300); }, 1},
      {"the box's height (the fitted height is the text's)", [](MeasuredOnce& t) { t.box().SetHeight(10); }, 0},
      {"another measure installed", [](MeasuredOnce& t) {
         t.another_ = std::make_unique<TextMeasure>([&t](const std::vector<TextRun>& runs, float maxWidth) {
           ++t.measures;
           return Vector2{maxWidth, 50.0f * float(runs.size())};
         });
         t.Install(*t.another_);
       }, 1},
  };
  for (const Change& c : changes) {
    c.change(*this);
    EXPECT_EQ(MeasuresOver(5), c.measures) << c.what;
  }
  EXPECT_FLOAT_EQ(Layout(Obj("Canvas/Box")).Size().y, 250) << "the last measure's height for five runs";
}

TEST_F(MeasuredOnce, RunsAreMadeAgainOnlyWhenTheyChangeAndEachVersionIsUnique) {
  std::uint64_t first = label().RunsVersion();
  const std::vector<TextRun>* runs = &label().Runs();
  EXPECT_EQ(label().RunsVersion(), first);
  EXPECT_EQ(&label().Runs(), runs);
  label().SetText("other");
  std::uint64_t second = label().RunsVersion();
  EXPECT_NE(second, first);
  EXPECT_EQ(JoinRuns(label().Runs()), "other");
  // Another label with the same text has a version of its own.
  RichLabel other;
  other.SetText("other");
  EXPECT_NE(other.RunsVersion(), second);
  EXPECT_EQ(other.Runs(), label().Runs());
}

}  // namespace
}  // namespace vitrine::ui
