/*
 * Checks which UI element a pointer position hits, what the touch or mouse events then do to it,
 * and how groups and canvases change both drawing and hits. Most tests derive from UiTest: SetUp
 * builds a small scene, the test changes a component or sends input frames, and then compares
 * click counters, Probe logs, tints or the element the dispatcher reports. The counters and logs
 * are fixture members that the scene's handlers write to, so a test that checks several steps has
 * to reset, drain or add up what came before. The Group and DrawOrder tests use no fixture and
 * load scenes into an Engine of their own. Rectangles are given as x, y, width and height relative
 * to the parent.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "platform/log/log.h"
#include "ui_fixture.h"

namespace vitrine::ui {
namespace {

using testing::AddBox;
using testing::AddButton;
using testing::AddCanvas;
using testing::Probe;
using testing::UiTest;

// --- groups --------------------------------------------------------------------------------

struct GroupCase {
  // Streamed into the expectations, so that a failure inside the loop tells which row it came
  // from.
  const char* name;
  GroupState outer, inner;
  // Switches the Group component itself off, not its object: the leaf below stays active and has
  // to see the outer group's state alone.
  bool innerEnabled;
  GroupState expected;
};

GroupState MakeGroup(float alpha, bool blocks, bool interactable) { return {alpha, blocks, interactable}; }

// Returns the component so that the caller can go on to switch it off, as the inner group of a
// case needs.
Group& AddGroup(SceneObject& o, const GroupState& state) {
  auto& g = o.AddComponent<Group>();
  g.alpha = state.alpha;
  g.blocksPointer = state.blocksPointer;
  g.interactable = state.interactable;
  return g;
}

// The alphas multiply down the tree, 0.5 and 0.4 giving 0.2, while one false flag on an enabled
// group is enough to make the combined flag false.
TEST(Group, CombinesWithAncestors_AlphaMultipliesAndTheFlagsNeedEveryGroup) {
  const GroupCase cases[] = {
      {"both open", MakeGroup(1, true, true), MakeGroup(1, true, true), true, {1, true, true}},
      {"alphas multiply", MakeGroup(0.5f, true, true), MakeGroup(0.4f, true, true), true, {0.2f, true, true}},
      {"an ancestor that does not block", MakeGroup(1, false, true), MakeGroup(1, true, true), true, {1, false, true}},
      {"the inner one does not block", MakeGroup(1, true, true), MakeGroup(1, false, true), true, {1, false, true}},
      {"an ancestor not interactable", MakeGroup(1, true, false), MakeGroup(1, true, true), true, {1, true, false}},
      {"a hidden page", MakeGroup(1, true, true), MakeGroup(0, false, false), true, {0, false, false}},
      {"a disabled group counts for nothing", MakeGroup(0.5f, true, true), MakeGroup(0, false, false), false, {0.5f, true, true}},
  };
  for (const GroupCase& c : cases) {
    // A new engine for each row, so no group state carries over from the row before.
    Engine engine;
    engine.LoadScene([&](Scene& s) {
      SceneObject& canvas = AddCanvas(s);
      SceneObject& outer = AddBox(s, canvas, "Outer", {0, 0, 100, 100});
      AddGroup(outer, c.outer);
      // The walk up from the leaf must pass over an object without a group and still reach Outer.
      SceneObject& middle = s.CreateObject("Middle", &outer.GetTransform());  // no group
      SceneObject& inner = AddBox(s, middle, "Inner", {0, 0, 50, 50});
      AddGroup(inner, c.inner).SetEnabled(c.innerEnabled);
      // The leaf has no group itself, and its own alpha of 0.5 keeps the image's part apart from
      // the groups' part: with a group alpha of 0.2 the drawn alpha must be 0.1.
      AddBox(s, inner, "Leaf", {0, 0, 10, 10}).GetComponent<Image>()->color = {1, 0, 0, 0.5f};
    });
    SceneObject& leaf = *engine.ActiveScene()->Find("Canvas/Outer/Middle/Inner/Leaf");
    GroupState got = EffectiveGroup(leaf);
    EXPECT_NEAR(got.alpha, c.expected.alpha, 1e-6) << c.name;
    EXPECT_EQ(got.blocksPointer, c.expected.blocksPointer) << c.name;
    EXPECT_EQ(got.interactable, c.expected.interactable) << c.name;
    auto& image = *leaf.GetComponent<Image>();
    EXPECT_NEAR(image.EffectiveAlpha(), 0.5f * c.expected.alpha, 1e-6) << c.name;
    EXPECT_NEAR(image.DrawColor().a, 0.5f * c.expected.alpha, 1e-6) << c.name;
  }
}

// A button under a full-screen panel.
class Overlay : public UiTest {
 protected:
  // Panel comes after Button in tree order and covers it, so it takes the hit at (300, 300) unless
  // something makes it let the pointer through. Holder has a group but no image, which lets a test
  // change an ancestor's state apart from the panel's own.
  void SetUp() override {
    Build([this](Scene& s) {
      SceneObject& canvas = AddCanvas(s);
      AddButton(s, canvas, "Button", {100, 100, 400, 400}, &clicks);
      SceneObject& holder = s.CreateObject("Holder", &canvas.GetTransform());
      holder.AddComponent<Group>();
      SceneObject& panel = AddBox(s, holder, "Panel", {0, 0, 1080, 1920});
      panel.AddComponent<Group>();
    });
  }
  Group& PanelGroup() { return *Obj("Canvas/Holder/Panel").GetComponent<Group>(); }
  Group& HolderGroup() { return *Obj("Canvas/Holder").GetComponent<Group>(); }
  int clicks = 0;
};

struct BlockCase {
  const char* name;
  // Alpha is varied apart from blocking because it has no say in hits: a panel at alpha 0 still
  // catches the click while it blocks.
  float alpha;
  bool blocks;
  bool holderBlocks;
  bool raycastTarget;
  // Expected count for one tap, 0 or 1. It also selects the element expected from the hit test:
  // the button for 1, the panel for 0.
  int clicksReachingTheButton;
};

TEST_F(Overlay, APanelCatchesClicksUnlessItOrAnAncestorGroupStopsBlocking) {
  const BlockCase cases[] = {
      {"an opaque blocking panel", 1, true, true, true, 0},
      {"a transparent panel that still blocks", 0, true, true, true, 0},
      {"a panel that does not block", 1, false, true, true, 1},
      {"a hidden page: alpha 0, not blocking", 0, false, true, true, 1},
      {"its parent's group does not block", 1, true, false, true, 1},
      {"an image that is no raycast target", 1, true, true, false, 1},
  };
  for (const BlockCase& c : cases) {
    // The rows share one scene, so every setting is written again each time round; one left out
    // would leak in from the previous row.
    PanelGroup().alpha = c.alpha;
    PanelGroup().blocksPointer = c.blocks;
    HolderGroup().blocksPointer = c.holderBlocks;
    Obj("Canvas/Holder/Panel").GetComponent<Image>()->raycastTarget = c.raycastTarget;
    clicks = 0;
    Tap({300, 300});
    EXPECT_EQ(clicks, c.clicksReachingTheButton) << c.name;
    Click({300, 300});  // the mouse takes the same way
    // The counter is not reset after the tap, so a tap and a mouse click together give 2 when the
    // button is reachable and 0 when it is not.
    EXPECT_EQ(clicks, 2 * c.clicksReachingTheButton) << c.name << " (mouse)";
    SceneObject* hit = Dispatcher().ElementAt({300, 300});
    EXPECT_EQ(hit, c.clicksReachingTheButton ? &Obj("Canvas/Button") : &Obj("Canvas/Holder/Panel")) << c.name;
  }
}

TEST_F(Overlay, AButtonUnderANonInteractableGroupDoesNothingButStillTakesTheHit) {
  // Takes the covering panel out of the way, so that what follows depends on the button's own
  // group.
  PanelGroup().blocksPointer = false;
  SceneObject& button = Obj("Canvas/Button");
  auto& group = button.AddComponent<Group>();
  group.interactable = false;
  Tap({300, 300});
  EXPECT_EQ(clicks, 0);
  // Not interactable differs from not blocking: the button remains the element hit, so the pointer
  // does not fall through to something behind it.
  EXPECT_EQ(Dispatcher().ElementAt({300, 300}), &button);
  EXPECT_EQ(button.GetComponent<Image>()->Tint(), button.GetComponent<Button>()->disabledColor);

  group.interactable = true;
  Tap({300, 300});
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(button.GetComponent<Image>()->Tint(), button.GetComponent<Button>()->normalColor);
}

// Multiplies channel by channel, alpha included, which is how the draw list is expected to combine
// an image's colour with its button's tint.
Color Multiply(Color a, Color b) { return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a}; }

// The tint is read from the button, so a group changed in the middle of a frame shows at once;
// a button switched off while pressed is no longer pressed.
TEST_F(Overlay, AButtonsTintFollowsItsGroupsWithoutAFrameAndDropsThePressWhenSwitchedOff) {
  PanelGroup().blocksPointer = false;
  SceneObject& button = Obj("Canvas/Button");
  Image& image = *button.GetComponent<Image>();
  Button& control = *button.GetComponent<Button>();
  auto& group = button.AddComponent<Group>();
  Idle();
  EXPECT_EQ(image.Tint(), control.normalColor);
  group.interactable = false;
  EXPECT_EQ(image.Tint(), control.disabledColor);
  // The list is built right after the group changed, with no frame between, so the item's colour
  // must come from the present state and not from one stored by an earlier frame.
  for (const DrawItem& item : BuildDrawList(GetScene()))
    if (item.graphic == &image) {
      EXPECT_EQ(item.color, Multiply(image.color, control.disabledColor));
    }
  group.interactable = true;
  // Began without an Ended leaves the button held down, which the next steps rely on.
  Touch({300, 300}, TouchPhase::Began);
  EXPECT_EQ(image.Tint(), control.pressedColor);
  // The finger is still down here, yet the tint goes back to normal.
  control.SetEnabled(false);
  EXPECT_EQ(image.Tint(), control.normalColor);
  // The not interactable state shows in the tint even while the button component is disabled.
  control.SetInteractable(false);
  EXPECT_EQ(image.Tint(), control.disabledColor);
}

// --- clicks ----------------------------------------------------------------------------------

class Clicks : public UiTest {
 protected:
  // Front covers 100 to 400 on both axes and is a child of Back, so both buttons lie under the
  // same point and a click passed on too far would show in backClicks. Label starts at (150, 150)
  // in canvas units. Other stands apart at x 600 to 900.
  void SetUp() override {
    Build([this](Scene& s) {
      SceneObject& canvas = AddCanvas(s);
      SceneObject& back = AddButton(s, canvas, "Back", {0, 0, 1080, 1920}, &backClicks);
      SceneObject& front = AddButton(s, back, "Front", {100, 100, 300, 300}, &frontClicks);
      AddBox(s, front, "Label", {50, 50, 100, 50}).AddComponent<Label>().SetText("OK");
      AddButton(s, canvas, "Other", {600, 100, 300, 300}, &otherClicks);
    });
  }
  int backClicks = 0, frontClicks = 0, otherClicks = 0;
};

TEST_F(Clicks, AClickOnALabelReachesTheButtonAboveIt) {
  Tap({175, 175});  // on the label, a child of Front
  EXPECT_EQ(frontClicks, 1);
  EXPECT_EQ(backClicks, 0);  // the first handler up the tree takes it, no further
  Click({175, 175});
  EXPECT_EQ(frontClicks, 2);
}

// A button that refuses the click still ends the search up the tree; otherwise Back, its parent,
// would count a click the user aimed at Front.
TEST_F(Clicks, ANonInteractableButtonSwallowsTheClickAndRaisesNothing) {
  Obj("Canvas/Back/Front").GetComponent<Button>()->SetInteractable(false);
  Tap({175, 175});
  EXPECT_EQ(frontClicks, 0);
  EXPECT_EQ(backClicks, 0);
  auto* front = Obj("Canvas/Back/Front").GetComponent<Button>();
  EXPECT_EQ(Obj("Canvas/Back/Front").GetComponent<Image>()->Tint(), front->disabledColor);
}

TEST_F(Clicks, PressAndReleaseMustBeOnTheSameButton) {
  std::vector<std::string> log;
  Obj("Canvas/Other").AddComponent<Probe>(&log);
  // Moves there with the button up first, so that the enter is logged before the press.
  MouseTo({700, 200});
  MouseTo({700, 200}, true);
  EXPECT_TRUE(Obj("Canvas/Other").GetComponent<Button>()->IsPressed());
  EXPECT_EQ(Obj("Canvas/Other").GetComponent<Image>()->Tint(), Obj("Canvas/Other").GetComponent<Button>()->pressedColor);
  MouseTo({200, 200}, true);  // slides off onto Front
  // The release happens over Front, but Front saw no press and Other is no longer under the
  // pointer, so neither counts a click and the log has no click entry.
  MouseTo({200, 200}, false);
  EXPECT_EQ(otherClicks, 0);
  EXPECT_EQ(frontClicks, 0);
  EXPECT_FALSE(Obj("Canvas/Other").GetComponent<Button>()->IsPressed());
  // The release still goes to where the press began.
  EXPECT_EQ(log, (std::vector<std::string>{"enter:Other", "down:Other", "exit:Other", "up:Other"}));
}

TEST_F(Clicks, AHandlerThatThrowsIsLoggedAndTheOthersStillRun) {
  // Has to exist before the taps, since the error is logged while the first of them is being
  // handled.
  log::Capture capture;
  Obj("Canvas/Back/Front").GetComponent<Button>()->onClick.Subscribe([] { throw std::runtime_error("boom"); });
  Tap({175, 175});
  // A tap on a different button after the exception shows that the dispatcher goes on working.
  Tap({700, 200});
  EXPECT_EQ(frontClicks, 1);  // subscribed before the one that throws
  EXPECT_EQ(otherClicks, 1);
  EXPECT_TRUE(capture.Contains(log::Level::Error, "exception in Button.OnPointerClick on 'Canvas/Back/Front': boom"));
}

// --- enter and exit ------------------------------------------------------------------------

class Hover : public UiTest {
 protected:
  void SetUp() override {
    Build([this](Scene& s) {
      SceneObject& canvas = AddCanvas(s);
      SceneObject& outer = AddBox(s, canvas, "Outer", {100, 100, 600, 600});
      // The three probes write to one log, so the order of events between elements can be checked
      // as well as the events themselves.
      outer.AddComponent<Probe>(&log);
      AddBox(s, outer, "Inner", {100, 100, 200, 200}).AddComponent<Probe>(&log);  // 200..400
      AddBox(s, outer, "Other", {400, 400, 100, 100}).AddComponent<Probe>(&log);  // 500..600
    });
  }
  // Hands over the log and leaves it empty, so each check sees just the events since the last
  // call.
  std::vector<std::string> Take() { return std::exchange(log, {}); }
  std::vector<std::string> log;
};

// Elements are left from the inside out and entered from the outside in. An ancestor common to the
// old and the new element gets neither event, so going from Inner to Other says nothing to Outer.
TEST_F(Hover, EnterAndExitFollowTheHoveredElementAndItsAncestors) {
  using V = std::vector<std::string>;
  MouseTo({50, 50});
  EXPECT_EQ(Take(), V{});
  MouseTo({150, 150});
  EXPECT_EQ(Take(), V{"enter:Outer"});
  MouseTo({250, 250});
  EXPECT_EQ(Take(), V{"enter:Inner"});  // the parent stays entered
  MouseTo({260, 260});
  EXPECT_EQ(Take(), V{});
  MouseTo({550, 550});
  EXPECT_EQ(Take(), (V{"exit:Inner", "enter:Other"}));
  MouseTo({900, 900});
  EXPECT_EQ(Take(), (V{"exit:Other", "exit:Outer"}));
  MouseTo({250, 250});  // straight into the child
  EXPECT_EQ(Take(), (V{"enter:Outer", "enter:Inner"}));
}

TEST_F(Hover, ATapEntersPressesClicksAndLeaves) {
  using V = std::vector<std::string>;
  Tap({250, 250});
  EXPECT_EQ(Take(), (V{"enter:Outer", "enter:Inner", "down:Inner", "up:Inner", "click:Inner", "exit:Inner",
                       "exit:Outer"}));
  Idle();  // with no touch and no mouse movement nothing is hovered
  Idle();
  EXPECT_EQ(Take(), V{});
  EXPECT_EQ(Dispatcher().Hovered(), nullptr);
}

TEST_F(Hover, AnElementThatStopsCatchingHitsIsLeft) {
  using V = std::vector<std::string>;
  MouseTo({250, 250});
  // Discards the enter events of the first move, which are not what is tested here.
  Take();
  auto& group = Obj("Canvas/Outer").AddComponent<Group>();
  group.blocksPointer = false;  // the page is hidden under the resting pointer
  // The position is the same as before: hover has to be worked out again from what now catches
  // hits, not just when the pointer moves.
  MouseTo({250, 250});
  EXPECT_EQ(Take(), (V{"exit:Inner", "exit:Outer"}));
  group.blocksPointer = true;
  MouseTo({250, 250});
  EXPECT_EQ(Take(), (V{"enter:Outer", "enter:Inner"}));
}

TEST_F(Hover, ASecondFingerKeepsThePointerWhereItWas) {
  using V = std::vector<std::string>;
  InputFrame f;
  f.touches.push_back({0, {250, 250}, {}, 0, TouchPhase::Began});
  Frame(f);
  Take();
  // The second finger lands outside Outer, so following it would log exits. Inner gets its up
  // without a click, because the press is given up when the pinch starts.
  f.touches = {{0, {255, 255}, {5, 5}, 0, TouchPhase::Moved}, {1, {900, 900}, {}, 0, TouchPhase::Began}};
  Frame(f);  // a pinch starts: the view under the first finger stays entered
  EXPECT_EQ(Take(), (V{"up:Inner"}));
  EXPECT_EQ(Dispatcher().Hovered(), &Obj("Canvas/Outer/Inner"));
}

// --- canvases and draw order ---------------------------------------------------------------

TEST(DrawOrder, CanvasSortOrderFirstThenTreeOrder) {
  Engine engine;
  engine.LoadScene([](Scene& s) {
    SceneObject& top = AddCanvas(s, "Top", 5);
    AddBox(s, top, "T1", {0, 0, 10, 10});
    SceneObject& low = AddCanvas(s, "Low", -1);
    SceneObject& l1 = AddBox(s, low, "L1", {0, 0, 10, 10});
    AddBox(s, l1, "L1a", {0, 0, 10, 10});
    AddBox(s, low, "L2", {0, 0, 10, 10});
    SceneObject& nested = s.CreateObject("Nested", &l1.GetTransform());
    // In the tree Nested lies between L1a and L2, but its own canvas takes N1 out of Low's
    // sequence and puts it last.
    nested.AddComponent<Canvas>().sortOrder = 10;  // its own layer, above everything
    AddBox(s, nested, "N1", {0, 0, 10, 10});
    SceneObject& mid = AddCanvas(s, "Mid", 5);      // same order as Top, later in the tree
    AddBox(s, mid, "M1", {0, 0, 10, 10});
    // An inactive object and a disabled image are both left out of the list, and both report a
    // draw order of -1.
    AddBox(s, mid, "Hidden", {0, 0, 10, 10}).SetActive(false);
    AddBox(s, mid, "Off", {0, 0, 10, 10}).GetComponent<Image>()->SetEnabled(false);
  });
  std::vector<std::string> names;
  for (const DrawItem& item : BuildDrawList(*engine.ActiveScene())) names.push_back(item.graphic->Object().Name());
  EXPECT_EQ(names, (std::vector<std::string>{"L1", "L1a", "L2", "T1", "M1", "N1"}));
  auto order = [&](const char* path) { return engine.ActiveScene()->Find(path)->GetComponent<Image>()->DrawOrder(); };
  EXPECT_EQ(order("Low/L1"), 0);
  // Draw order counts across all canvases: L1, L1a and L2 take 0 to 2, T1 takes 3 and M1 takes 4,
  // which leaves 5 for N1.
  EXPECT_EQ(order("Low/L1/Nested/N1"), 5);
  EXPECT_EQ(order("Mid/Hidden"), -1);
  EXPECT_EQ(order("Mid/Off"), -1);
}

class TwoCanvases : public UiTest {
 protected:
  void SetUp() override {
    Build([this](Scene& s) {
      SceneObject& over = AddCanvas(s, "Over", 1);  // first in the tree, drawn last
      AddBox(s, over, "Blocker", {0, 0, 1080, 1920});
      SceneObject& under = AddCanvas(s, "Under", 0);
      AddButton(s, under, "Button", {100, 100, 200, 200}, &clicks);
    });
  }
  int clicks = 0;
};

TEST_F(TwoCanvases, TheHigherSortOrderIsOnTopAndADisabledCanvasHidesAndBlocksNothing) {
  EXPECT_EQ(Dispatcher().ElementAt({150, 150}), &Obj("Over/Blocker"));
  Tap({150, 150});
  EXPECT_EQ(clicks, 0);

  // Disables the canvas component while its object stays active; its images must drop out of
  // drawing and of hit testing together.
  Obj("Over").GetComponent<Canvas>()->SetEnabled(false);
  auto& blocker = *Obj("Over/Blocker").GetComponent<Image>();
  EXPECT_FALSE(blocker.IsDrawn());
  EXPECT_EQ(blocker.DrawOrder(), -1);
  EXPECT_EQ(BuildDrawList(GetScene()).size(), 1u);
  EXPECT_EQ(Dispatcher().ElementAt({150, 150}), &Obj("Under/Button"));
  Tap({150, 150});
  EXPECT_EQ(clicks, 1);
  // With Over off, a point beside the button hits nothing: the canvas itself is not reported as an
  // element.
  EXPECT_EQ(Dispatcher().ElementAt({500, 1000}), nullptr);
}

TEST_F(TwoCanvases, HitsFollowTheScreenScale) {
  // Half of 1080 by 1920 in each direction, so a screen position is doubled to get canvas units.
  // The button spans 100 to 300 there, which is 50 to 150 on this screen.
  SetScreenSize(GetScene(), {540, 960});
  // Without this the full-screen Blocker would take the hits.
  Obj("Over").GetComponent<Canvas>()->SetEnabled(false);
  EXPECT_EQ(Dispatcher().ElementAt({75, 75}), &Obj("Under/Button"));   // (150, 150) in canvas units
  EXPECT_EQ(Dispatcher().ElementAt({160, 160}), nullptr);              // (320, 320): outside
  Tap({75, 75});
  EXPECT_EQ(clicks, 1);
}

}  // namespace
}  // namespace vitrine::ui

namespace vitrine::ui {
namespace {

// List entries are copies of a template: every reference inside a copy must point at the
// copy's own parts.
using Templates = UiTest;

TEST_F(Templates, CopiesOfAButtonTemplateTintAndClickOnTheirOwn) {
  auto entry = MakeTemplate("Entry");
  Layout(*entry).Place({0, 0}, {0, 0}, {0, 0}, {0, 0}, {200, 100});
  auto& image = entry->AddComponent<Image>();
  // The handle refers to the template's own image, so instantiating has to redirect it to the
  // image of the new copy.
  entry->AddComponent<Button>().targetGraphic = image.GetHandle<Graphic>();
  Build([&](Scene& s) { AddCanvas(s); });
  SceneObject& a = GetScene().Instantiate(*entry, &Obj("Canvas").GetTransform());
  SceneObject& b = GetScene().Instantiate(*entry, &Obj("Canvas").GetTransform());
  // Both copies start at the same place; moving b to x 300 puts (350, 50) on b alone and (50, 50)
  // on a alone.
  b.GetComponent<RectLayout>()->SetPosition({300, 0});
  int clicksOnB = 0;
  // Subscribed on copy b after it was made, so the later tap on a must leave the count at 1.
  b.GetComponent<Button>()->onClick.Subscribe([&] { ++clicksOnB; });

  // Held down while the tints are compared: a handle still pointing into the template would colour
  // the template's image instead of b's.
  Touch({350, 50}, TouchPhase::Began);
  EXPECT_EQ(b.GetComponent<Image>()->Tint(), b.GetComponent<Button>()->pressedColor);
  EXPECT_EQ(a.GetComponent<Image>()->Tint(), Color::White());
  EXPECT_EQ(image.Tint(), Color::White());  // the template is left alone
  Touch({350, 50}, TouchPhase::Ended);
  EXPECT_EQ(clicksOnB, 1);
  Tap({50, 50});
  EXPECT_EQ(clicksOnB, 1);
}

}  // namespace
}  // namespace vitrine::ui
