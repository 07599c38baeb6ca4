// The ends of what scrolls: a list or a text scrolled as far as the wheel takes it keeps the gap
// its layout gives it between its last entry (or line) and the frame it scrolls in, on every
// screen and in every language; measured in screen pixels, as a visitor sees it.
#include <gtest/gtest.h>

#include <fstream>
#include <iostream>
#include <limits>
#include <string>
#include <vector>

#include "app_fixture.h"
#include "platform/scene/scene_object.h"
#include "platform/ui/rect_layout.h"
#include "platform/ui/scroll_view.h"

namespace vitrine::app::test {
namespace {

const Vector2 kScreens[] = {{270, 480}, {540, 960}, {1080, 1920}, {1280, 720}, {360, 640}, {1920, 1080}};
const char* const kLanguages[] = {"English", "German", "Turkish"};

std::string Name(Vector2 s) { return std::to_string(int(s.x)) + "x" + std::to_string(int(s.y)); }

class ListEnd : public AppTest {
 protected:
  // Opens the app at `screen` in `language`.
  void Open(Vector2 screen, const std::string& language) {
    StoreLanguage(language);
    Run();
    runner->GetEngine().SetScreenSize(screen);
    runner->Step(2);
  }
  // Turns the wheel far down over `path`, then lets the frame settle.
  void ScrollToEnd(const std::string& path) {
    EXPECT_EQ(runner->Scroll(path, -100000), "") << path;
    runner->Step(2);
  }
  float Scale(const std::string& path) { return ui::ScaleOf(At(path)); }
};

// What a visitor sees at one edge of the list's frame (`bottom`: its bottom edge, else its
// top): "" when the entry the edge meets is plainly cut (at most three quarters of it show)
// or the nearest entry keeps at least the padding from the edge; else what is wrong.
std::string EdgeFault(const Rect& frame, const std::vector<Rect>& entries, bool bottom, float padding) {
  const float edge = bottom ? frame.y : frame.y + frame.height;
  float nearest = std::numeric_limits<float>::max();
  for (const Rect& e : entries) {
    const float low = e.y, high = e.y + e.height;
    if (low < edge - 0.5f && high > edge + 0.5f) {
      const float shown = bottom ? high - edge : edge - low;
      if (shown > 0.76f * e.height)
        return "an entry shows " + std::to_string(int(shown / e.height * 100)) + " % of itself: it looks whole but meets the edge";
      return "";
    }
    const float gap = bottom ? low - edge : edge - high;
    if (gap > -0.5f) nearest = std::min(nearest, gap);
  }
  if (nearest < padding - 0.5f)
    return "the nearest entry stands " + std::to_string(nearest) + " px from the edge, under the padding";
  return "";
}

TEST_F(ListEnd, TheStartScreensListMeetsItsEdgesWithItsPaddingOrPlainlyCut) {
  // The sample catalogue and a copy with a hundred more entries in each language.
  testing::TempDir big;
  const std::filesystem::path many = CopyOfSampleResources(big);
  for (const char* language : kLanguages)
    for (int i = 0; i < 100; ++i)
      std::ofstream(many / "ModelData" / language / ("zz" + std::to_string(i) + ".model.json"))
          << R"({"name": "Extra)" << i << R"(", "languageInfo": "Languages/)" << language
          << R"(.language.json", "title": "Extra model )" << i
          << R"(", "prefab": "Objects/windmill.glb", "description": "A few words.", "icon": "Icons/windmill.png"})";

  const std::string kList = "Canvas/StartScreen/List";
  for (const std::filesystem::path& catalogue : {SampleResources(), many}) {
    resources = catalogue;
    for (Vector2 screen : kScreens) {
      for (const char* language : kLanguages) {
        SCOPED_TRACE(Name(screen) + " " + language + (catalogue == many ? " with 100 entries more" : ""));
        Open(screen, language);
        auto shown = [&] {
          std::vector<Rect> rects;
          for (auto& child : At(kList + "/Entries").Children())
            if (child->ActiveSelf()) rects.push_back(ui::ScreenRectOf(*child));
          return rects;
        };
        const float padding = 12 * Scale(kList);
        auto* view = At(kList).GetComponent<ui::ScrollView>();
        ASSERT_TRUE(view);
        const bool scrolls = view->ScrollRange() > 0;

        // At the top: the first entry under the padding, the bottom edge as the rule says.
        std::vector<Rect> entries = shown();
        ASSERT_FALSE(entries.empty());
        Rect frame = ui::ScreenRectOf(At(kList));
        EXPECT_NEAR(frame.y + frame.height - (entries.front().y + entries.front().height), padding, 0.5f);
        EXPECT_EQ(EdgeFault(frame, entries, true, padding), "") << "at the top, the bottom edge";

        // At the end: the last entry over the padding, the top edge as the rule says.
        ScrollToEnd(kList);
        entries = shown();
        frame = ui::ScreenRectOf(At(kList));
        const float gap = entries.back().y - frame.y;
        std::cout << "list end at " << Name(screen) << " " << language << ": " << entries.size() << " entries, "
                  << gap << " px under the last (" << padding << " px of padding), the frame "
                  << frame.height << " px high\n";
        EXPECT_GE(gap, padding - 0.5f) << "the last entry comes closer to the list's bottom edge than its padding";
        if (scrolls) {
          EXPECT_LE(gap, padding + 0.5f) << "the list stops short of its end";
        }
        EXPECT_EQ(EdgeFault(frame, entries, false, padding), "") << "at the end, the top edge";
      }
    }
  }
}

}  // namespace
}  // namespace vitrine::app::test
