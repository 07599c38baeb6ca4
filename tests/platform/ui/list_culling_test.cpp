// A long stacked list inside a clipping viewport: only the entries that meet the viewport are
// walked for drawing, hits and layout, and whatever could show outside its own entry keeps
// the whole list walked.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ui_fixture.h"

namespace vitrine::ui::testing {
namespace {

enum class Twist { None, EntryDoesNotClip, EntryScaled, CanvasInside };

// A 300-unit viewport at y 1000..1300 over a list of 200 entries of 100 units, each with a
// solid image and a child box; entry 0 at the top.
void BuildList(Scene& s, Twist twist = Twist::None) {
  SceneObject& canvas = AddCanvas(s);
  SceneObject& view = AddBox(s, canvas, "View", {100, 1000, 600, 300});
  Layout(view).clipsChildren = true;
  auto& scroll = view.AddComponent<ScrollView>();
  SceneObject& content = s.CreateObject("Content", &view.GetTransform());
  Layout(content).Place({0, 1}, {1, 1}, {0.5f, 1}, {0, 0}, {600, 0});
  content.AddComponent<VerticalList>();
  scroll.content = Layout(content).GetHandle<RectLayout>();
  for (int i = 0; i < 200; ++i) {
    SceneObject& entry = s.CreateObject(std::to_string(i), &content.GetTransform());
    Layout(entry).Place({0, 1}, {1, 1}, {0.5f, 1}, {0, 0}, {0, 100});
    Layout(entry).clipsChildren = !(twist == Twist::EntryDoesNotClip && i == 150);
    entry.AddComponent<Image>();
    SceneObject& inner = AddBox(s, entry, "Inner", {10, 10, 50, 50});
    if (twist == Twist::EntryDoesNotClip && i == 150)  // moved far up, into the viewport
      Layout(inner).SetPosition({10, 15000 + 150});
    if (twist == Twist::EntryScaled && i == 150) entry.GetTransform().SetLocalScale({1, 400, 1});
    if (twist == Twist::CanvasInside && i == 150) inner.AddComponent<Canvas>();
  }
}

std::vector<std::string> DrawnEntries(const Scene& s) {
  std::vector<std::string> names;
  for (const DrawItem& item : BuildDrawList(s)) {
    const SceneObject& o = item.graphic->Object();
    if (o.Parent() && o.Parent()->Name() == "Content") names.push_back(o.Name());
  }
  return names;
}

TEST_F(UiTest, OnlyTheEntriesMeetingTheViewportAreDrawnAndHitWhereverItIsScrolled) {
  Build([](Scene& s) { BuildList(s); });
  Idle();
  Idle();
  // The viewport shows 0 to 2; the top of 3 touches its bottom edge and counts.
  EXPECT_EQ(DrawnEntries(GetScene()), (std::vector<std::string>{"0", "1", "2", "3"}));
  auto& scroll = *Obj("Canvas/View").GetComponent<ScrollView>();
  scroll.SetVerticalPosition(0);  // the bottom: 197 to 199
  Idle();
  std::vector<std::string> bottom = DrawnEntries(GetScene());
  EXPECT_EQ(bottom, (std::vector<std::string>{"196", "197", "198", "199"}));
  EXPECT_EQ(Dispatcher().ElementAt({400, 1150}), &Obj("Canvas/View/Content/198"));
  EXPECT_EQ(Dispatcher().ElementAt({130, 1035}), &Obj("Canvas/View/Content/199/Inner"));
  // Outside the viewport nothing of the list is hit, however far the list reaches.
  EXPECT_EQ(Dispatcher().ElementAt({400, 900}), nullptr);
  // The list's height still counts every entry.
  EXPECT_FLOAT_EQ(scroll.ScrollRange(), 200 * 100 - 300);
}

TEST_F(UiTest, WhatCouldShowOutsideItsOwnEntryKeepsEveryEntryWalked) {
  const Twist twists[] = {Twist::EntryDoesNotClip, Twist::EntryScaled, Twist::CanvasInside};
  for (Twist twist : twists) {
    Build([twist](Scene& s) { BuildList(s, twist); });
    Idle();
  Idle();
    std::vector<std::string> drawn = DrawnEntries(GetScene());
    EXPECT_NE(std::find(drawn.begin(), drawn.end(), "150"), drawn.end()) << int(twist);
    EXPECT_EQ(drawn.size(), 200u) << int(twist);
  }
}

// The same twists made once the list has settled (and stopped stacking every frame).
TEST_F(UiTest, WhatCouldShowOutsideItsOwnEntryKeepsEveryEntryWalkedWhenItComesLater) {
  const Twist twists[] = {Twist::EntryDoesNotClip, Twist::EntryScaled, Twist::CanvasInside};
  for (Twist twist : twists) {
    Build([](Scene& s) { BuildList(s); });
    Idle();
    Idle();
    ASSERT_EQ(DrawnEntries(GetScene()).size(), 4u);
    SceneObject& entry = Obj("Canvas/View/Content/150");
    SceneObject& inner = Obj("Canvas/View/Content/150/Inner");
    if (twist == Twist::EntryDoesNotClip) {
      Layout(entry).clipsChildren = false;
      Layout(inner).SetPosition({10, 15000 + 150});
    }
    if (twist == Twist::EntryScaled) entry.GetTransform().SetLocalScale({1, 400, 1});
    if (twist == Twist::CanvasInside) inner.AddComponent<Canvas>();
    Idle();
    std::vector<std::string> drawn = DrawnEntries(GetScene());
    EXPECT_NE(std::find(drawn.begin(), drawn.end(), "150"), drawn.end()) << int(twist);
    EXPECT_EQ(drawn.size(), 200u) << int(twist);
  }
}

// A visible entry that grows moves the ones below it at once, and a turn of an entry far out
// of view is noticed too.
TEST_F(UiTest, ASettledListFollowsAVisibleEntryThatGrowsAndAnEntryThatTurns) {
  Build([](Scene& s) { BuildList(s); });
  Idle();
  Idle();
  Layout(Obj("Canvas/View/Content/0")).offsetMin.y -= 150;  // 250 high: 2 and 3 pushed out of view
  Idle();
  EXPECT_EQ(DrawnEntries(GetScene()), (std::vector<std::string>{"0", "1"}));
  EXPECT_FLOAT_EQ(Obj("Canvas/View").GetComponent<ScrollView>()->ScrollRange(), 200 * 100 + 150 - 300);
  Obj("Canvas/View/Content/150").GetTransform().SetLocalRotation(Quaternion::Euler({0, 0, 90}));
  Idle();
  EXPECT_EQ(DrawnEntries(GetScene()).size(), 200u);
}

TEST_F(UiTest, AnEntryScrolledIntoViewFitsItsTextBeforeItIsDrawn) {
  Build([](Scene& s) { BuildList(s); });
  Idle();
  Idle();
  // A label far down the list starts fitting its height while out of view.
  SceneObject& inner = Obj("Canvas/View/Content/120/Inner");
  auto& label = inner.AddComponent<Label>();
  label.SetText("one line");
  label.fitHeight = true;
  Idle();
  auto& scroll = *Obj("Canvas/View").GetComponent<ScrollView>();
  scroll.SetVerticalPosition(1 - 120.0f * 100 / (200 * 100 - 300));  // entry 120 at the top
  Idle();
  EXPECT_NEAR(Layout(inner).Size().y, label.PreferredSize().y, 1e-3);
  std::vector<std::string> drawn = DrawnEntries(GetScene());
  EXPECT_NE(std::find(drawn.begin(), drawn.end(), "120"), drawn.end());
  EXPECT_EQ(std::find(drawn.begin(), drawn.end(), "100"), drawn.end());
}

// Lists far taller than a float holds to the unit: scrolled to the end, the last entries sit
// exactly where they belong, one after another, and take their own hits; a wheel notch there
// moves them by exactly its step.
TEST_F(UiTest, AVeryLongListScrollsToItsLastEntryWithEveryPlaceExact) {
  // A first entry `filler` units tall, then `entries` entries of one height.
  struct Case {
    double filler;
    int entries;
    float height, spacing, padding;
  };
  const Case cases[] = {
      {0, 173001, 96, 1, 5},           // 16,781,102 units: just past 2^24, where floats skip odd units
      {100000007, 20, 33.5f, 0.25f, 0},  // about 10^8, places on a quarter unit
      {3e9 + 1, 20, 97, 7, 13},         // about 3 * 10^9
  };
  for (const Case& c : cases) {
    int clicks = 0;
    Build([&](Scene& s) {
      SceneObject& canvas = AddCanvas(s);
      SceneObject& view = AddBox(s, canvas, "View", {100, 1000, 600, 300});
      Layout(view).clipsChildren = true;
      auto& scroll = view.AddComponent<ScrollView>();
      SceneObject& content = s.CreateObject("Content", &view.GetTransform());
      Layout(content).Place({0, 1}, {1, 1}, {0.5f, 1}, {0, 0}, {600, 0});
      auto& list = content.AddComponent<VerticalList>();
      list.spacing = c.spacing;
      list.padding = {0, 0, c.padding, c.padding};
      scroll.content = Layout(content).GetHandle<RectLayout>();
      SceneObject& filler = AddObject(s, content, "Filler", {0, 0, 0, 0});
      Layout(filler).SetHeight(c.filler);
      Layout(filler).clipsChildren = true;
      for (int i = 0; i < c.entries; ++i) {
        SceneObject& entry = AddButton(s, content, std::to_string(i), {0, 0, 0, c.height}, &clicks);
        Layout(entry).clipsChildren = true;
      }
    });
    Idle();
    auto& scroll = *Obj("Canvas/View").GetComponent<ScrollView>();
    const double total = c.filler + double(c.entries) * c.height + double(c.entries) * c.spacing + 2.0 * c.padding;
    EXPECT_DOUBLE_EQ(double(scroll.ScrollRange()), double(float(total - 300))) << c.filler;
    scroll.SetVerticalPosition(0);
    Idle();
    EXPECT_EQ(scroll.VerticalPosition(), 0) << c.filler;
    const std::string last = std::to_string(c.entries - 1), before = std::to_string(c.entries - 2);
    SceneObject& lastEntry = Obj("Canvas/View/Content/" + last);
    SceneObject& beforeEntry = Obj("Canvas/View/Content/" + before);
    const float bottom = 1000 + c.padding;
    EXPECT_EQ(WorldRectOf(lastEntry), (Rect{100, bottom, 600, c.height})) << c.filler;
    EXPECT_EQ(WorldRectOf(beforeEntry).y, bottom + c.height + c.spacing) << c.filler;
    EXPECT_EQ(WorldRectOf(beforeEntry).height, c.height) << c.filler;
    // Drawn and hit as themselves, at their own places.
    std::vector<std::string> drawn = DrawnEntries(GetScene());
    ASSERT_FALSE(drawn.empty()) << c.filler;
    EXPECT_EQ(drawn.back(), last) << c.filler;
    EXPECT_LE(drawn.size(), std::size_t(300 / (c.height + c.spacing)) + 2) << c.filler;  // no more than the view meets
    EXPECT_EQ(Dispatcher().ElementAt({400, bottom + 1}), &lastEntry) << c.filler;
    EXPECT_EQ(Dispatcher().ElementAt({400, bottom + c.height + c.spacing + 1}), &beforeEntry) << c.filler;
    Click({400, bottom + 2});
    EXPECT_EQ(clicks, 1) << c.filler;
    // One notch back up moves the end down by exactly the step.
    Wheel({400, 1150}, 1);
    Idle();
    EXPECT_EQ(WorldRectOf(lastEntry).y, bottom - scroll.wheelStep) << c.filler;
  }
}

}  // namespace
}  // namespace vitrine::ui::testing
