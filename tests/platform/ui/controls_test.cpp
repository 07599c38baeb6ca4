/*
 * Drives buttons, sliders, scroll views, text fields and the back key through a running engine and
 * checks what the user would see. A table test runs each kind of control through the same
 * conditions; the fixtures after it build a small canvas, feed in touches, wheel turns or keys,
 * and read back the layout and state. Subscribed callbacks append to vectors or counters in the
 * fixture, so a test can also check how often and in what order events were raised. Coordinates
 * are canvas units with y growing upwards.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "ui_fixture.h"

namespace vitrine::ui {
namespace {

using testing::AddBox;
using testing::AddButton;
using testing::AddCanvas;
using testing::AddObject;
using testing::UiTest;

// --- what every control shares ------------------------------------------------------------

TEST(Control, EveryControlIsUsableNowByTheSameRule) {
  // One way to change a control's surroundings, and whether the control should still be usable
  // afterwards. The lambdas in the table capture nothing, which is what lets them convert to the
  // plain function pointer.
  struct Condition {
    const char* name;
    void (*apply)(SceneObject& parent, SceneObject& object, Control& control);
    bool usable;
  };
  const Condition conditions[] = {
      {"as made", [](SceneObject&, SceneObject&, Control&) {}, true},
      {"its own flag off", [](SceneObject&, SceneObject&, Control& c) { c.SetInteractable(false); }, false},
      {"the component disabled", [](SceneObject&, SceneObject&, Control& c) { c.SetEnabled(false); }, false},
      {"its object inactive", [](SceneObject&, SceneObject& o, Control&) { o.SetActive(false); }, false},
      {"its parent inactive", [](SceneObject& p, SceneObject&, Control&) { p.SetActive(false); }, false},
      {"a group above not interactable",
       [](SceneObject& p, SceneObject&, Control&) { p.AddComponent<Group>().interactable = false; }, false},
      {"a group on its object not interactable",
       [](SceneObject&, SceneObject& o, Control&) { o.AddComponent<Group>().interactable = false; }, false},
      {"a disabled group does not count",
       [](SceneObject& p, SceneObject&, Control&) {
         // The group would block the control if it counted, so only its being disabled can make
         // the result true.
         auto& g = p.AddComponent<Group>();
         g.interactable = false;
         g.SetEnabled(false);
       },
       true},
      {"a group that only lets hits through",
       [](SceneObject& p, SceneObject&, Control&) { p.AddComponent<Group>().blocksPointer = false; }, true},
  };
  using Make = Control& (*)(SceneObject&);
  // One factory for each kind of control. The explicit Control& return type is needed: a deduced
  // one would be the concrete control by value and would not convert to Make.
  const std::pair<const char*, Make> controls[] = {
      {"button", [](SceneObject& o) -> Control& { return o.AddComponent<Button>(); }},
      {"slider", [](SceneObject& o) -> Control& { return o.AddComponent<Slider>(); }},
      {"scroll view", [](SceneObject& o) -> Control& { return o.AddComponent<ScrollView>(); }},
      {"text field", [](SceneObject& o) -> Control& { return o.AddComponent<TextField>(); }},
  };
  Engine engine;
  // Filled in the order of the nested loops below, which the checking loops must repeat. The
  // pointers own nothing.
  std::vector<std::pair<std::string, Control*>> made;
  engine.LoadScene([&](Scene& s) {
    SceneObject& canvas = AddCanvas(s);
    for (const auto& [kind, make] : controls) {
      for (const Condition& c : conditions) {
        std::string name = std::string(kind) + ", " + c.name;
        // Each pairing gets a parent of its own, so switching off a parent or adding a group to it
        // touches one control and not its neighbours.
        SceneObject& parent = AddObject(s, canvas, name, {0, 0, 100, 100});
        SceneObject& object = AddBox(s, parent, "Control", {0, 0, 100, 100});
        Control& control = make(object);
        // Applied once the control exists, because some conditions change the control itself and
        // others the objects around it.
        c.apply(parent, object, control);
        made.push_back({name, &control});
      }
    }
  });
  // Runs in step with the building loops: kind index times 9 conditions, plus the condition's
  // index. The slider under an inactive parent, for example, is 1 * 9 + 4 = 13.
  std::size_t i = 0;
  for (const auto& control : controls) {
    (void)control;
    for (const Condition& c : conditions) {
      EXPECT_EQ(made[i].second->IsInteractableNow(), c.usable) << made[i].first;
      ++i;
    }
  }
}

// --- scroll view ---------------------------------------------------------------------------

// A 400-unit viewport at (100, 100)..(500, 500) over a list of 100-unit entries.
class Scrolling : public UiTest {
 protected:
  // Builds view, clipping viewport and list, one inside the other, then runs Idle before a test
  // reads any position. The other helpers look objects up by path and dereference the result, so a
  // test has to call this first.
  void Make(int entries) {
    Build([this, entries](Scene& s) {
      SceneObject& canvas = AddCanvas(s);
      SceneObject& view = AddBox(s, canvas, "View", {100, 100, 400, 400});
      SceneObject& viewport = s.CreateObject("Viewport", &view.GetTransform());
      Layout(viewport).clipsChildren = true;
      SceneObject& content = s.CreateObject("Content", &viewport.GetTransform());
      // The content hangs from the top edge of the viewport. Its height starts at 0 and the list
      // makes it 100 units for each entry, growing downwards, so entry 0 stays at the top.
      Layout(content).Place({0, 1}, {1, 1}, {0.5f, 1}, {0, 0}, {400, 0});
      content.AddComponent<VerticalList>();
      for (int i = 0; i < entries; ++i) {
        SceneObject& entry = AddButton(s, content, "Entry" + std::to_string(i), {0, 0, 400, 100}, &clicks);
        // Each click is noted twice: the shared counter says how many there were, this list says
        // on which entries. The index is captured by value because the loop variable is gone by
        // the time of a click.
        entry.GetComponent<Button>()->onClick.Subscribe([this, i] { clicked.push_back(i); });
      }
      auto& sv = view.AddComponent<ScrollView>();
      sv.viewport = viewport.GetComponent<RectLayout>()->GetHandle<RectLayout>();
      sv.content = content.GetComponent<RectLayout>()->GetHandle<RectLayout>();
      sv.onPositionChanged.Subscribe([this](float p) { positions.push_back(p); });
    });
    Idle();
  }
  ScrollView& View() { return *Obj("Canvas/View").GetComponent<ScrollView>(); }
  // With y growing upwards the top edge is y plus height, and scrolling towards the end of the
  // list raises it. For ten entries it is 500 + (1 - position) * 600.
  float ContentTop() {
    Rect r = Obj("Canvas/View/Viewport/Content").GetComponent<RectLayout>()->WorldRect();
    return r.y + r.height;
  }
  int clicks = 0;
  std::vector<int> clicked;
  std::vector<float> positions;
};

TEST_F(Scrolling, PositionOneIsTheTopAndZeroTheBottom) {
  Make(10);  // 1000 units of content, 600 to scroll
  EXPECT_FLOAT_EQ(View().ScrollRange(), 600);
  // The list already starts at the top, so this call raises no event; the recorded positions below
  // begin with the 0 set next.
  View().SetVerticalPosition(1);
  EXPECT_FLOAT_EQ(ContentTop(), 500);  // the content's top at the viewport's top
  View().SetVerticalPosition(0);
  EXPECT_FLOAT_EQ(ContentTop(), 1100);  // its bottom at the viewport's bottom
  EXPECT_FLOAT_EQ(View().VerticalPosition(), 0);
  View().SetVerticalPosition(0.5f);
  EXPECT_FLOAT_EQ(ContentTop(), 800);
  for (float outside : {-3.0f, 7.0f, std::nanf("")}) View().SetVerticalPosition(outside);
  EXPECT_FLOAT_EQ(View().VerticalPosition(), 1);  // 7 clamps to the top; NaN changes nothing
  // One event for each real change: 0, 0.5, then -3 clamped to 0 and 7 clamped to 1. NaN adds
  // none.
  EXPECT_EQ(positions, (std::vector<float>{0, 0.5f, 0, 1}));
}

TEST_F(Scrolling, ContentShorterThanTheViewportStaysAtTheTop) {
  Make(2);
  // Two entries make 200 units in a 400-unit viewport, so there is nothing to scroll and the
  // position reads 1 whatever is asked for.
  View().SetVerticalPosition(0);
  EXPECT_FLOAT_EQ(View().VerticalPosition(), 1);
  EXPECT_FLOAT_EQ(ContentTop(), 500);
  Swipe({300, 450}, {300, 150});  // dragging changes nothing either
  EXPECT_FLOAT_EQ(ContentTop(), 500);
}

TEST_F(Scrolling, ShrinkingContentIsBroughtBackWithinRange) {
  Make(10);
  View().SetVerticalPosition(0);
  // Three entries stay active, 300 units in all, which fits the viewport. The old top at 1100 is
  // then out of range, and after a frame the list has to be back at the top.
  for (int i = 3; i < 10; ++i) Obj("Canvas/View/Viewport/Content/Entry" + std::to_string(i)).SetActive(false);
  Idle();
  EXPECT_FLOAT_EQ(View().VerticalPosition(), 1);
  EXPECT_FLOAT_EQ(ContentTop(), 500);
}

TEST_F(Scrolling, DraggingMovesTheContentWithTheFingerAndDoesNotClick) {
  Make(10);
  Swipe({300, 200}, {300, 400});  // up by 200
  EXPECT_FLOAT_EQ(ContentTop(), 700);
  EXPECT_EQ(clicks, 0);
  // The finger travels 1700 units but only 400 are left to scroll, from a top of 700 to 1100.
  Swipe({300, 200}, {300, 1900}, 10);  // far past the end: stops at the bottom
  EXPECT_FLOAT_EQ(View().VerticalPosition(), 0);
  // Back down by 100 moves the content the full 100, from 1100 to 1000: the surplus of the long
  // drag before it was not stored up.
  Swipe({300, 400}, {300, 300});
  EXPECT_FLOAT_EQ(ContentTop(), 1000);
}

TEST_F(Scrolling, ASmallWobbleIsStillAClickOnTheEntry) {
  Make(10);
  // The finger moves 5 units in all, 4 across and 3 down, and stays within entry 0, which lies at
  // 400..500.
  Swipe({300, 450}, {304, 447});  // less than the drag threshold
  EXPECT_EQ(clicked, (std::vector<int>{0}));
  EXPECT_FLOAT_EQ(ContentTop(), 500);
}

TEST_F(Scrolling, TheWheelScrollsTowardsTheTopWhenTurnedForward) {
  Make(10);
  View().wheelStep = 50;
  // Two notches back at 50 units each raise the top from 500 to 600. One forward takes it to 550,
  // and 30 forward would be 1500 units, so the list stops at the top.
  Wheel({300, 300}, -2);
  EXPECT_FLOAT_EQ(ContentTop(), 600);
  Wheel({300, 300}, 1);
  EXPECT_FLOAT_EQ(ContentTop(), 550);
  Wheel({300, 300}, 30);
  EXPECT_FLOAT_EQ(View().VerticalPosition(), 1);
  Wheel({800, 800}, -2);  // outside the view
  EXPECT_FLOAT_EQ(View().VerticalPosition(), 1);
}

TEST_F(Scrolling, AWheelStepThatIsNoNumberMovesNothingAndBreaksNothing) {
  Make(10);
  // Infinity times -2 is still infinite, and -3e38 times -2 is beyond the range of a float. Each
  // round ends by going back to the top, so that the next step starts from the same place.
  for (float step : {std::nanf(""), std::numeric_limits<float>::infinity(), -3e38f}) {
    View().wheelStep = step;
    Wheel({300, 300}, -2);
    float top = ContentTop();
    // A NaN that got into the layout would fail here, since it compares equal to neither number.
    // Both ends are accepted because the test asks only for a finite, valid position.
    EXPECT_TRUE(top == 500 || top == 1100) << step;  // at the top, or clamped to the bottom
    View().SetVerticalPosition(1);
    Idle();
  }
  // Still a working list: it scrolls by the wheel and its entries take clicks.
  View().wheelStep = 50;
  Wheel({300, 300}, -2);
  EXPECT_FLOAT_EQ(ContentTop(), 600);
  // With the content 100 units up, entry 0 has left the viewport and entry 1 lies at 400..500,
  // under this tap.
  Tap({300, 450});
  EXPECT_EQ(clicked, (std::vector<int>{1}));
}

TEST_F(Scrolling, EntriesScrolledOutOfTheViewportCatchNothing) {
  Make(10);
  // Entry 4 lies at 0..100 in canvas units, below the viewport and clipped away.
  EXPECT_EQ(Dispatcher().ElementAt({300, 50}), nullptr);
  Tap({300, 50});
  EXPECT_EQ(clicks, 0);
  // With the content's bottom at 100, entry 9 fills 100..200, so the tap at 150 must land on it.
  View().SetVerticalPosition(0);  // now the last four entries are in view
  Tap({300, 150});
  EXPECT_EQ(clicked, (std::vector<int>{9}));
}

TEST_F(Scrolling, AViewUnderANonInteractableGroupDoesNotScroll) {
  Make(10);
  // The group sits on the view's own object and the view's own flag stays on, so only the group
  // can stop the drag and the wheel here.
  Obj("Canvas/View").AddComponent<Group>().interactable = false;
  Swipe({300, 200}, {300, 400});
  Wheel({300, 300}, -2);
  EXPECT_FLOAT_EQ(ContentTop(), 500);
}

TEST_F(Scrolling, AViewSwitchedOffDoesNotScrollForTheUserButStillByCode) {
  Make(10);
  View().SetInteractable(false);
  Swipe({300, 200}, {300, 400});
  Wheel({300, 300}, -2);
  EXPECT_FLOAT_EQ(ContentTop(), 500);
  // The flag stops input only. This call takes the top to 1100, which is why the swipe down by 100
  // at the end leaves it at 1000.
  View().SetVerticalPosition(0);
  EXPECT_FLOAT_EQ(View().VerticalPosition(), 0);
  View().SetInteractable(true);
  Swipe({300, 400}, {300, 300});
  EXPECT_FLOAT_EQ(ContentTop(), 1000);
}

// --- slider --------------------------------------------------------------------------------

class Sliding : public UiTest {
 protected:
  // The slider is on the track and the fill is its child. Events are subscribed to after the scene
  // is built, so changes holds only what the test itself causes.
  void SetUp() override {
    Build([](Scene& s) {
      SceneObject& canvas = AddCanvas(s);
      SceneObject& track = AddBox(s, canvas, "Track", {100, 100, 800, 50});  // x 100..900
      SceneObject& fill = s.CreateObject("Fill", &track.GetTransform());
      Layout(fill);
      // Keeps the fill from being hit, so a press on the filled part lands on the track that
      // carries the slider.
      fill.AddComponent<Image>().raycastTarget = false;
      auto& slider = track.AddComponent<Slider>();
      // The slider shows its value by moving the fill's right anchor: at half the range
      // anchorMax.x is 0.5.
      slider.fill = fill.GetComponent<RectLayout>()->GetHandle<RectLayout>();
    });
    slider().onValueChanged.Subscribe([this](float v) { changes.push_back(v); });
  }
  Slider& slider() { return *Obj("Canvas/Track").GetComponent<Slider>(); }
  std::vector<float> changes;
};

TEST_F(Sliding, TheValueStaysInsideTheRange) {
  slider().SetMaximum(120);
  slider().SetValue(200);
  EXPECT_FLOAT_EQ(slider().Value(), 120);
  slider().SetValue(-5);
  EXPECT_FLOAT_EQ(slider().Value(), 0);
  slider().SetValue(60);
  EXPECT_FLOAT_EQ(slider().NormalizedValue(), 0.5f);
  EXPECT_FLOAT_EQ(Obj("Canvas/Track/Fill").GetComponent<RectLayout>()->anchorMax.x, 0.5f);
  slider().SetMaximum(30);  // a shorter range clamps the value and says so
  EXPECT_FLOAT_EQ(slider().Value(), 30);
  // Neither NaN nor an infinite maximum is taken over: value and maximum both stay at 30.
  slider().SetValue(std::nanf(""));
  slider().SetMaximum(std::numeric_limits<float>::infinity());
  EXPECT_FLOAT_EQ(slider().Value(), 30);
  EXPECT_FLOAT_EQ(slider().Maximum(), 30);
  slider().SetValueWithoutNotify(10);
  // Raising the maximum to 120 left the value at 0 and so raised nothing. The rejected inputs and
  // the quiet setter add no entry either.
  EXPECT_EQ(changes, (std::vector<float>{120, 0, 60, 30}));
  slider().SetRange(5, 5);  // an empty range
  EXPECT_FLOAT_EQ(slider().Value(), 5);
  // Minimum and maximum are equal, so dividing by the range would give 0 / 0; the normalized value
  // is defined as 0 instead.
  EXPECT_FLOAT_EQ(slider().NormalizedValue(), 0);
}

TEST_F(Sliding, PressingAndDraggingMoveTheValueToThePointer) {
  slider().SetRange(0, 10);
  // The track runs from x = 100 over 800 units, so 300 is (300 - 100) / 800 = 0.25 of the way, or
  // 2.5 in a range of 10. In the same way 700 gives 7.5.
  Touch({300, 125}, TouchPhase::Began);  // a quarter along
  EXPECT_FLOAT_EQ(slider().Value(), 2.5f);
  Touch({700, 125}, TouchPhase::Moved);
  EXPECT_FLOAT_EQ(slider().Value(), 7.5f);
  Touch({2000, 400}, TouchPhase::Moved);  // past the end, off the track: held at the maximum
  EXPECT_FLOAT_EQ(slider().Value(), 10);
  Touch({2000, 400}, TouchPhase::Ended);
  // Lifting the finger where it last was changes no value, so it adds no fourth event.
  EXPECT_EQ(changes, (std::vector<float>{2.5f, 7.5f, 10}));
}

TEST_F(Sliding, ANonInteractableSliderIgnoresThePointer) {
  slider().SetInteractable(false);
  Swipe({300, 125}, {800, 125});
  EXPECT_FLOAT_EQ(slider().Value(), 0);
  // The slider's own flag goes back on first, so the second swipe is stopped by the group on the
  // canvas alone.
  slider().SetInteractable(true);
  Obj("Canvas").AddComponent<Group>().interactable = false;
  Swipe({300, 125}, {800, 125});
  EXPECT_FLOAT_EQ(slider().Value(), 0);
  EXPECT_TRUE(changes.empty());
}

// --- text field ----------------------------------------------------------------------------

class Typing : public UiTest {
 protected:
  // Builds a field with a label for its text and another for the hint, and links both through
  // handles to their common base type. The box called Elsewhere gives tests something to press
  // that is not the field.
  void SetUp() override {
    Build([](Scene& s) {
      SceneObject& canvas = AddCanvas(s);
      SceneObject& field = AddBox(s, canvas, "Field", {100, 1000, 800, 100});
      SceneObject& text = AddObject(s, field, "Text", {0, 0, 800, 100});
      auto& label = text.AddComponent<Label>();
      label.raycastTarget = true;  // a press on the text reaches the field above it
      SceneObject& hint = AddObject(s, field, "Placeholder", {0, 0, 800, 100});
      hint.AddComponent<Label>().SetText("Search...");
      auto& f = field.AddComponent<TextField>();
      f.textLabel = label.GetHandle<TextGraphic>();
      f.placeholder = hint.GetComponent<Label>()->GetHandle<TextGraphic>();
      AddBox(s, canvas, "Elsewhere", {100, 100, 100, 100});
    });
    field().onSubmit.Subscribe([this](std::string t) { submitted.push_back(t); });
    field().onChanged.Subscribe([this](std::string t) { changed.push_back(t); });
  }
  TextField& field() { return *Obj("Canvas/Field").GetComponent<TextField>(); }
  Label& shown() { return *Obj("Canvas/Field/Text").GetComponent<Label>(); }
  Label& hint() { return *Obj("Canvas/Field/Placeholder").GetComponent<Label>(); }
  std::vector<std::string> submitted, changed;
};

TEST_F(Typing, SubmitsOnlyWhenTheUserConfirms) {
  Type("steam");  // not focused yet: ignored
  EXPECT_EQ(field().Text(), "");
  Tap({500, 1050});
  EXPECT_TRUE(field().IsFocused());
  Type("ste");
  // Text is entered before the keys of the same call: "steam" loses its last letter. The field
  // reports the outcome once, as "stea", and never the "steam" in between.
  Type("am", {Key::Backspace});
  Type(" e");
  EXPECT_EQ(field().Text(), "stea e");
  EXPECT_EQ(shown().Text(), "stea e");
  EXPECT_FALSE(hint().Enabled());
  EXPECT_EQ(changed, (std::vector<std::string>{"ste", "stea", "stea e"}));
  EXPECT_TRUE(submitted.empty());  // keystrokes never submit

  // Return both submits and gives up the focus, so the text typed in the next call is dropped and
  // no second submit follows.
  Type("", {Key::Return});
  EXPECT_EQ(submitted, (std::vector<std::string>{"stea e"}));
  EXPECT_FALSE(field().IsFocused());
  Type("x", {Key::Return});  // no longer focused
  EXPECT_EQ(submitted.size(), 1u);
}

TEST_F(Typing, LeavingTheFieldDoesNotSubmit) {
  Tap({500, 1050});
  Type("abc");
  // The box Elsewhere is hit and the focus is dropped, not handed on: the dispatcher is left with
  // no focused element. Escape below gives up the focus too, and the text survives both ways.
  Tap({150, 150});
  EXPECT_FALSE(field().IsFocused());
  EXPECT_EQ(Dispatcher().Focused(), nullptr);
  Tap({500, 1050});
  Type("", {Key::Escape});
  EXPECT_FALSE(field().IsFocused());
  EXPECT_TRUE(submitted.empty());
  EXPECT_EQ(field().Text(), "abc");
}

TEST_F(Typing, SetTextRaisesNothingAndAnEmptyFieldCanBeSubmitted) {
  field().SetText("old");
  EXPECT_EQ(shown().Text(), "old");
  EXPECT_FALSE(hint().Enabled());
  EXPECT_TRUE(changed.empty());
  Tap({500, 1050});
  // One Backspace more than there are characters; on an empty field it does nothing. All four
  // arrive in one call, so a single change to the empty text is reported.
  Type("", {Key::Backspace, Key::Backspace, Key::Backspace, Key::Backspace});
  EXPECT_TRUE(hint().Enabled());
  Type("", {Key::Return});
  EXPECT_EQ(submitted, (std::vector<std::string>{""}));
  EXPECT_TRUE(submitted.size() == 1 && changed == (std::vector<std::string>{""}));
}

TEST_F(Typing, EditsWholeCharactersAtTheCaret) {
  Tap({500, 1050});
  Type("çay");  // ç is two bytes
  // Right steps over both bytes of ç, so Delete takes the a and not half a character.
  Type("", {Key::Home, Key::Right, Key::Delete});
  EXPECT_EQ(field().Text(), "çy");
  // ü goes in after ç, giving "çüy". Left puts the caret between the two, and Backspace removes ç
  // whole, which leaves the caret at byte 0.
  Type("\tü\n", {Key::Left, Key::Backspace});  // control characters are dropped
  EXPECT_EQ(field().Text(), "üy");
  EXPECT_EQ(field().Caret(), 0u);
  // The limit counts characters, not bytes: "üy" is three bytes but two characters, so there is
  // room for one more. Only the a of the typed text gets in, at the caret.
  field().characterLimit = 3;
  Type("abcdef", {Key::End});
  EXPECT_EQ(field().Text(), "aüy");
}

// Bytes that are not UTF-8 are edited as the characters they are drawn as: one U+FFFD for each
// maximal invalid subsequence (a stray continuation byte alone, a cut sequence whole).
TEST_F(Typing, BytesThatAreNotUtf8AreEditedAsTheReplacementsDrawn) {
  // A text, the keys pressed on it, and the text and caret expected afterwards. The caret is a
  // byte offset: after one Backspace on an a with two stray bytes it is 2.
  struct Case {
    const char* what;
    std::string text;
    std::vector<Key> keys;
    std::string left;
    std::size_t caret;
  };
  const Case cases[] = {
      {"two stray continuation bytes: one each", "a\x80\x80", {Key::Backspace}, "a\x80", 2},
      {"a cut three-byte sequence: whole", "a\xE2\x82", {Key::Backspace}, "a", 1},
      {"a cut sequence before a letter", "\xE2\x82z", {Key::Home, Key::Delete}, "z", 0},
      {"stepping right over a cut sequence", "\xF0\x9F\x98\x80\x80", {Key::Home, Key::Right, Key::Right}, "\xF0\x9F\x98\x80\x80", 5},
  };
  Tap({500, 1050});
  for (const Case& c : cases) {
    // Setting the text keeps the focus and puts the caret at the end, which the Backspace cases
    // rely on. One tap before the loop therefore serves all the cases.
    field().SetText(c.text);
    Type("", c.keys);
    EXPECT_EQ(field().Text(), c.left) << c.what;
    EXPECT_EQ(field().Caret(), c.caret) << c.what;
  }
}

TEST_F(Typing, ALongTextScrollsSoTheCaretStaysInView) {
  // The estimate measures 16 units a character at size 32: 50 fill the 800-unit field.
  const Rect view = Obj("Canvas/Field").GetComponent<RectLayout>()->WorldRect();
  // Checks the rules that hold after any edit: the caret, 2 units wide, lies inside the field, the
  // label is shifted left by exactly the scroll, and a scrolled text reaches the right edge. The
  // 0.01 allows for rounding.
  auto check = [&](const char* step) {
    Rect shownRect = shown().WorldRect();
    float caret = shownRect.x + TextMeasureOf(shown()).Caret(shown().Runs(), field().Caret());
    EXPECT_GE(caret, view.x) << step;
    EXPECT_LE(caret + 2, view.x + view.width) << step << ": the caret and its width are inside";
    // Never empty room at the end while the start is hidden.
    float end = shownRect.x + TextMeasureOf(shown()).Size(shown().Runs(), 0).x + 2;
    if (field().Scroll() > 0) {
      EXPECT_GE(end, view.x + view.width - 0.01f) << step;
    }
    EXPECT_FLOAT_EQ(shownRect.x, view.x - field().Scroll()) << step;
  };
  Tap({500, 1050});
  // 60 characters take 960 units; with the caret's 2 that is 162 more than the field shows, and
  // this is the scroll expected.
  Type(std::string(60, 'x'));
  check("typed past the end");
  EXPECT_FLOAT_EQ(field().Scroll(), 60 * 16 + 2 - 800);
  Type("", {Key::Home});
  check("home");
  EXPECT_FLOAT_EQ(field().Scroll(), 0);
  // From the start the view moves only as far as the caret needs: 55 * 16 + 2 - 800 = 82, with the
  // caret at the right edge and five characters still hidden.
  Type("", std::vector<Key>(55, Key::Right));
  check("right, past the edge");
  EXPECT_FLOAT_EQ(field().Scroll(), 55 * 16 + 2 - 800);
  Type("", {Key::End});
  check("end");
  // The caret is now at 40 * 16 = 640, which with a scroll of 162 is 478 units into the field, so
  // the view has no reason to move.
  Type("", std::vector<Key>(20, Key::Left));
  check("left, still in view");
  EXPECT_FLOAT_EQ(field().Scroll(), 60 * 16 + 2 - 800) << "nothing moves while the caret is in view";
  // The 40 characters left take 642 units and fit the field, so the scroll must drop from 162 to 0
  // although the caret itself has not moved.
  Type("", std::vector<Key>(20, Key::Delete));
  check("the text after the caret deleted: pulled back");
  EXPECT_FLOAT_EQ(field().Scroll(), 40 * 16 + 2 - 800 < 0 ? 0 : 40 * 16 + 2 - 800);
  Type(std::string(30, 'y'));
  Type("", std::vector<Key>(70, Key::Backspace));
  check("all erased");
  EXPECT_FLOAT_EQ(field().Scroll(), 0);
  EXPECT_FLOAT_EQ(shown().WorldRect().width, view.width);
  field().SetText(std::string(100, 'z'));
  // Runs a frame between setting the text by code and checking where the label and its caret are.
  engine_.Step();
  check("set by code: the caret at its end");
}

TEST_F(Typing, APressOnTheFocusedFieldPutsTheCaretAtTheNearestCharacter) {
  // The estimate: 16 units a character; the field's text starts at x = 100.
  field().SetText("çay ist heiß");
  Tap({100 + 5.4f * 16, 1050});
  EXPECT_EQ(field().Caret(), field().Text().size()) << "the press that focuses: at the end";
  struct Case {
    float x;
    std::size_t caret;
  };
  // ç and ß are two bytes each: the caret lands on character boundaries only.
  const Case cases[] = {{5.4f * 16, 6}, {0.4f * 16, 0}, {0.6f * 16, 2}, {11.6f * 16, 14}, {0, 0}, {700, 14}};
  for (const Case& c : cases) {
    Tap({100 + c.x, 1050});
    EXPECT_EQ(field().Caret(), c.caret) << c.x;
  }
  // The last case left the caret at the end, so the mark is added after the text.
  Type("!");
  EXPECT_EQ(field().Text(), "çay ist heiß!");
}

TEST_F(Typing, ANonInteractableFieldTakesNoFocus) {
  field().SetInteractable(false);
  Tap({500, 1050});
  EXPECT_FALSE(field().IsFocused());
  field().SetInteractable(true);
  field().Focus();
  EXPECT_TRUE(field().IsFocused());
  // The field stops reporting the focus at once; the dispatcher is asked only after a frame has
  // run.
  Obj("Canvas/Field").SetActive(false);  // a field that goes away lets go
  EXPECT_FALSE(field().IsFocused());
  Idle();
  EXPECT_EQ(Dispatcher().Focused(), nullptr);
}

// --- the back key --------------------------------------------------------------------------

// A screen with a back button, and a page over it (a group covering the whole screen) with its
// own back button and a text field, as a page opened from a screen is built.
class BackKey : public UiTest {
 protected:
  // The page is made after the screen and so lies on top, with its back button at the same place.
  // Separate counters tell which of the two buttons the key clicked.
  void SetUp() override {
    Build([this](Scene& s) {
      SceneObject& canvas = AddCanvas(s);
      SceneObject& screen = AddBox(s, canvas, "Screen", {0, 0, 1080, 1920});
      AddButton(s, screen, "Back", {40, 1800, 200, 80}, &screenBacks).GetComponent<Button>()->isBackControl = true;
      SceneObject& page = AddBox(s, canvas, "Page", {0, 0, 1080, 1920});
      page.AddComponent<Group>();
      AddButton(s, page, "Back", {40, 1800, 200, 80}, &pageBacks).GetComponent<Button>()->isBackControl = true;
      AddButton(s, page, "Ok", {400, 400, 200, 80}, &oks);  // not a back control
      SceneObject& field = AddBox(s, page, "Field", {100, 1000, 800, 100});
      field.AddComponent<TextField>();
    });
    Idle();
  }
  Group& page() { return *Obj("Canvas/Page").GetComponent<Group>(); }
  // Sends the key with no text.
  void Escape() { Type("", {Key::Escape}); }
  int screenBacks = 0, pageBacks = 0, oks = 0;
};

TEST_F(BackKey, ClicksOnlyTheTopmostBackControlThatATapWouldReach) {
  Escape();
  EXPECT_EQ(pageBacks, 1);
  EXPECT_EQ(screenBacks, 0) << "the page covers the screen's back button";
  EXPECT_EQ(oks, 0);

  // A page that cannot be left (its back button gone) leaves nothing, not the screen below.
  Obj("Canvas/Page/Back").SetActive(false);
  // The sum is still the 1 from the first press, so neither button was clicked this time.
  Escape();
  EXPECT_EQ(pageBacks + screenBacks, 1);
  Obj("Canvas/Page/Back").SetActive(true);

  // A back button that is not interactable is skipped the same way.
  Obj("Canvas/Page/Back").GetComponent<Button>()->SetInteractable(false);
  Escape();
  EXPECT_EQ(pageBacks + screenBacks, 1);
  Obj("Canvas/Page/Back").GetComponent<Button>()->SetInteractable(true);

  // A hidden page (transparent, letting the pointer through) keeps its buttons interactable;
  // the key then reaches the screen below.
  page().alpha = 0;
  page().blocksPointer = false;
  Idle();
  Escape();
  EXPECT_EQ(pageBacks, 1);
  EXPECT_EQ(screenBacks, 1);
}

TEST_F(BackKey, WhileATextFieldHasTheFocusItOnlyLetsGoOfIt) {
  TextField& field = *Obj("Canvas/Page/Field").GetComponent<TextField>();
  Tap({500, 1050});
  // Without the focus the next Escape would already be a back press, and the checks after it would
  // say nothing about the field.
  ASSERT_TRUE(field.IsFocused());
  Escape();
  EXPECT_FALSE(field.IsFocused());
  EXPECT_EQ(pageBacks, 0);
  Escape();  // now nothing holds the focus: the page goes back
  EXPECT_EQ(pageBacks, 1);
}

}  // namespace
}  // namespace vitrine::ui
