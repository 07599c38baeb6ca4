// The description page inside a detail menu, its tab pressed with the mouse.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "catalogue/description_page.h"
#include "catalogue/main_menu.h"
#include "catalogue/model_context.h"
#include "platform/log/log.h"
#include "platform/scene/engine.h"
#include "platform/ui/ui.h"
#include "support/mouse.h"

namespace vitrine::testing {
namespace {

std::shared_ptr<const Model> MakeModel(const std::string& title, const std::string& description) {
  auto m = std::make_shared<Model>();
  m->name = title;
  m->title = title;
  m->description = description;
  return m;
}

// The sprites carry nothing but a name, which is how the tests tell which one a tab shows.
std::shared_ptr<const Sprite> MakeSprite(const std::string& name) {
  auto s = std::make_shared<Sprite>();
  s->name = name;
  return s;
}

// The breaks make every paragraph at least one line of its own, so the count sets a lower bound on
// the text's height.
std::string LongText(int paragraphs) {
  std::string text;
  for (int i = 0; i < paragraphs; ++i) text += "<b>Paragraph " + std::to_string(i) + "</b> of a long story.<br>";
  return text;
}

// Differs from both the scene's grey and white, so the label's colour tells a selected tab from an
// untouched one and from one that was deselected.
constexpr Color kSelected{1, 0.8f, 0.2f, 1};
constexpr Color kSceneColor{0.3f, 0.3f, 0.3f, 1};
const Vector2 kDescriptionTab{100, 50};  // the tabs along the bottom, 200 x 100 each
const Vector2 kOtherTab{300, 50};
// The middle of the page, which covers x 0 to 1080 and y 200 to 1800; drags start here.
const Vector2 kText{540, 1000};

class DescriptionPageTest : public ::testing::Test {
 protected:
  // Builds the menu with two tabs and a single page, wired by handles as a scene would be. The
  // singletons are renewed before loading, because loading creates the MainMenu that the tests
  // then fetch through Instance.
  DescriptionPageTest() {
    MainMenu::Instance = {};
    ModelContext::Instance = std::make_shared<ModelContext>();
    engine.LoadScene([this](Scene& s) {
      s.CreateObject("Pointer").AddComponent<ui::PointerDispatcher>();
      SceneObject& canvas = s.CreateObject("Canvas");
      canvas.AddComponent<ui::Canvas>();  // 1080 x 1920, a unit a pixel
      SceneObject& menuObject = canvas.CreateChild("Menu");
      ui::Layout(menuObject);
      menuObject.AddComponent<ui::Group>();
      // This local hides the fixture's member of the same name, which is filled after the scene
      // has loaded.
      auto& menu = menuObject.AddComponent<MainMenu>();
      menu.titleText = menuObject.CreateChild("Title").AddComponent<ui::RichLabel>().GetHandle<ui::RichLabel>();
      menuObject.CreateChild("Back");
      SceneObject& tabs = menuObject.CreateChild("Tabs");
      // Makes a tab whose click passes its selection number to the menu. Its icon and label are
      // children, the parts whose sprite and colour the page changes.
      auto tab = [&](const char* name, Vector2 at, int selection) -> ui::Button& {
        SceneObject& t = tabs.CreateChild(name);
        ui::Layout(t).Place({0, 0}, {0, 0}, {0.5f, 0.5f}, at, {200, 100});
        t.AddComponent<ui::Image>();
        auto& b = t.AddComponent<ui::Button>();
        SceneObject& icon = t.CreateChild("Icon");  // pressing the icon presses the tab
        icon.AddComponent<ui::Image>().sprite = MakeSprite("scene");
        SceneObject& label = t.CreateChild("Label");
        label.AddComponent<ui::RichLabel>().color = kSceneColor;
        // The subscription outlives this lambda, so it captures a handle and the number by value
        // and no reference to a local.
        Handle<MainMenu> h = menu.GetHandle<MainMenu>();
        b.onClick.Subscribe([h, selection] { h->ButtonClick(selection); });
        return b;
      };
      // Selection 1 belongs to the page below. Selection 4 has no page in this scene, so pressing
      // that tab leaves just the hiding of the description to be seen.
      auto& descriptionTab = tab("Description", kDescriptionTab, 1);
      tab("Model", kOtherTab, 4);
      SceneObject& root = menuObject.CreateChild("Pages").CreateChild("Root");
      SceneObject& pageObject = root.CreateChild("Description");
      ui::Layout(pageObject).Place({0, 0}, {0, 0}, {0, 0}, {0, 200}, {1080, 1600});
      pageObject.AddComponent<ui::Image>();
      auto& page = pageObject.AddComponent<DescriptionPage>();
      SceneObject& scroll = pageObject.CreateChild("Scroll");
      ui::Layout(scroll).clipsChildren = true;
      scroll.AddComponent<ui::Image>();
      auto& view = scroll.AddComponent<ui::ScrollView>();
      SceneObject& text = scroll.CreateChild("Text");
      auto& content = ui::Layout(text);
      // Anchored and pivoted at the top, the text grows downwards as fitHeight adapts its height,
      // and the start of the story remains the reference for scrolling.
      content.anchorMin = {0, 1};
      content.pivot = {0.5f, 1};
      auto& body = text.AddComponent<ui::RichLabel>();
      body.fontSize = 40;
      body.fitHeight = true;
      // The text itself takes no pointer hits, which leaves drags to the scroll area and its
      // image.
      body.raycastTarget = false;
      view.content = content.GetHandle<ui::RectLayout>();
      page.button = descriptionTab.GetHandle<ui::Button>();
      page.defaultSprite = MakeSprite("default");
      page.selectedSprite = MakeSprite("selected");
      page.selectedColor = kSelected;
      page.textArea = body.GetHandle<ui::RichLabel>();
      page.scrollRect = view.GetHandle<ui::ScrollView>();
    });
    // The frame after fetching the menu lets the components start and the layout settle before a
    // test presses anything.
    menu = MainMenu::Instance.Get();
    engine.Step();
  }
  // The singletons are static and would reach into the next test. This body runs before the
  // members are destroyed, so they are released while the engine still exists.
  ~DescriptionPageTest() override {
    MainMenu::Instance = {};
    ModelContext::Instance = nullptr;
  }

  // The path must name an object in the scene built above, since the result is dereferenced at
  // once.
  SceneObject& At(const char* path) { return *engine.ActiveScene()->Find(path); }
  ui::Button& Tab() { return *At("Canvas/Menu/Tabs/Description").GetComponent<ui::Button>(); }
  ui::RichLabel& TabLabel() { return *At("Canvas/Menu/Tabs/Description/Label").GetComponent<ui::RichLabel>(); }
  std::string TabSprite() { return At("Canvas/Menu/Tabs/Description/Icon").GetComponent<ui::Image>()->sprite->name; }
  ui::RichLabel& Text() { return *At("Canvas/Menu/Pages/Root/Description/Scroll/Text").GetComponent<ui::RichLabel>(); }
  ui::ScrollView& View() { return *At("Canvas/Menu/Pages/Root/Description/Scroll").GetComponent<ui::ScrollView>(); }
  // Pages show and hide by the alpha of their groups, so visibility is read from the effective
  // value rather than from an active flag.
  float PageAlpha() { return ui::EffectiveGroup(At("Canvas/Menu/Pages/Root/Description")).alpha; }
  void Press(Vector2 at) { mouse.Click(engine, at); }
  // Drags the text up by `distance` pixels: towards its end.
  void DragUp(float distance) {
    // The pointer first arrives with the button up, then presses on the spot, moves in ten equal
    // parts and releases where it ended. A distance of 600 gives ten moves of 60 pixels, seen as a
    // drag rather than a jump.
    mouse.MoveTo(engine, kText);
    mouse.MoveTo(engine, kText, true);
    for (int i = 1; i <= 10; ++i) mouse.MoveTo(engine, kText + Vector2{0, distance * i / 10}, true);
    mouse.MoveTo(engine, mouse.at, false);
  }

  Engine engine;
  MainMenu* menu = nullptr;
  Mouse mouse;
  log::Capture logs;
};

// The look from the scene differs from both looks the page applies, so it shows that starting and
// hiding initially touch neither sprite nor colour.
TEST_F(DescriptionPageTest, BeforeTheFirstShowingTheTabKeepsTheLookSetInTheScene) {
  EXPECT_EQ(PageAlpha(), 0);
  EXPECT_TRUE(Tab().Interactable());
  EXPECT_EQ(TabSprite(), "scene");
  EXPECT_EQ(TabLabel().color, kSceneColor);
}

TEST_F(DescriptionPageTest, PressingTheTabShowsTheTextAndMarksTheTabWhichCannotBePressedAgain) {
  menu->SetModel(MakeModel("Loom", "<b>A loom</b> weaves."));
  Press(kDescriptionTab + Vector2{0, 30});  // on the icon
  EXPECT_EQ(PageAlpha(), 1);
  EXPECT_EQ(Text().Text(), "<b>A loom</b> weaves.");
  EXPECT_FALSE(Tab().Interactable());
  EXPECT_EQ(TabLabel().color, kSelected);
  EXPECT_EQ(TabSprite(), "selected");

  Press(kOtherTab);  // to the model tab, which has no page here: the description hides
  EXPECT_EQ(PageAlpha(), 0);
  EXPECT_EQ(Text().Text(), "");
  EXPECT_TRUE(Tab().Interactable());
  // A deselected tab goes to white and the default sprite; it does not return to the colour and
  // sprite set in the scene.
  EXPECT_EQ(TabLabel().color, Color::White());
  EXPECT_EQ(TabSprite(), "default");
}

TEST_F(DescriptionPageTest, AnEmptyDescriptionShowsAnEmptyTextAndStillSelectsTheTab) {
  menu->SetModel(MakeModel("Loom", ""));
  Press(kDescriptionTab);
  EXPECT_EQ(PageAlpha(), 1);
  EXPECT_EQ(Text().Text(), "");
  // The tab follows the page being shown, not whether there is any text.
  EXPECT_FALSE(Tab().Interactable());
}

TEST_F(DescriptionPageTest, EachShowingIsBackAtTheTopOneFrameLaterNotWithinTheCall) {
  menu->SetModel(MakeModel("Loom", LongText(80)));
  Press(kDescriptionTab);
  // 80 paragraphs at font size 40 are far taller than the view; without overflow there would be
  // nothing to scroll and the checks below would mean nothing.
  ASSERT_GT(View().ScrollRange(), 1000);
  // Position 1 is the top and the value falls towards the end: with a range of 3000, dragging by
  // 600 leaves about 1 - 600 / 3000 = 0.8.
  EXPECT_EQ(View().VerticalPosition(), 1);
  DragUp(600);
  const float scrolled = View().VerticalPosition();
  ASSERT_LT(scrolled, 0.9f);

  // Shown again at once (the same selection hides and shows): the text stays where it was
  // until the next frame has run.
  menu->ButtonClick(1);
  // The menu was called directly because a selected tab cannot be pressed, and because no frame
  // may run between the showing and this check.
  EXPECT_FLOAT_EQ(View().VerticalPosition(), scrolled);
  engine.Step();
  EXPECT_EQ(View().VerticalPosition(), 1);

  // Scrolled down, away to another tab and back: at the top once a frame has run.
  DragUp(600);
  ASSERT_LT(View().VerticalPosition(), 0.9f);
  Press(kOtherTab);
  Press(kDescriptionTab);
  // The reset is due one frame after the showing, so this step makes sure it has run before the
  // position is read.
  engine.Step();
  EXPECT_EQ(View().VerticalPosition(), 1);
  EXPECT_EQ(Text().Text(), LongText(80));
}

TEST_F(DescriptionPageTest, AfterHidingAnotherModelShowsItsOwnText) {
  menu->SetModel(MakeModel("Loom", "loom text"));
  Press(kDescriptionTab);
  menu->Back();
  // Going back hides the page and empties its text, so nothing of the first model is left for the
  // second to show.
  EXPECT_EQ(Text().Text(), "");
  menu->SetModel(MakeModel("Mill", "mill text"));
  menu->ButtonClick(1);
  EXPECT_EQ(Text().Text(), "mill text");
}

TEST_F(DescriptionPageTest, AResetStillDueWhenThePageIsDestroyedDoesNothing) {
  menu->SetModel(MakeModel("Loom", LongText(40)));
  menu->ButtonClick(1);  // the reset waits for the next frame
  // The page goes away while its reset is still waiting, so the waiting task must cope with a
  // scroll view that no longer exists. The steps that follow give it the chance to run, and
  // afterwards no task may remain.
  engine.ActiveScene()->Destroy(At("Canvas/Menu/Pages/Root/Description"));
  engine.Step();
  engine.Step();
  EXPECT_EQ(engine.TaskCount(), 0u);
  EXPECT_EQ(logs.Count(log::Level::Error), 0u);
}

}  // namespace
}  // namespace vitrine::testing

namespace vitrine {
namespace {

TEST(HeadingGaps, SetAHeadingLineApartFromTheTextUnderIt) {
  // The gap is a line holding one space at 40% size, which gives a low blank line.
  const std::string gap = "<br><size=40%> </size>";
  // A heading is a whole line wrapped in a size tag, followed by one break and then more text. The
  // gap goes between the closing tag and that break, so "Steam" is followed by the low line and
  // then by "Body."; tags keep the case they were written in.
  const struct {
    const char* markup;
    std::string want;
  } cases[] = {
      {"<size=120%><b>Steam</b></size><br>Body.", "<size=120%><b>Steam</b></size>" + gap + "<br>Body."},
      {"<SIZE=60><b>Steam</b></Size><BR>Body.", "<SIZE=60><b>Steam</b></Size>" + gap + "<BR>Body."},  // any case
      {"Intro.<br><br><size=120%>Part two</size><br>More.",
       "Intro.<br><br><size=120%>Part two</size>" + gap + "<br>More."},
      // Not headings: size inside a line, a heading with nothing after it, or a blank line after it.
      {"A <size=120%>big</size> word.<br>Next.", "A <size=120%>big</size> word.<br>Next."},
      {"<size=120%>Alone</size>", "<size=120%>Alone</size>"},
      {"<size=120%>Title</size><br><br>Body.", "<size=120%>Title</size><br><br>Body."},
      {"<size=120%>Title</size><br>", "<size=120%>Title</size><br>"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(WithHeadingGaps(c.markup), c.want) << c.markup;
}

}  // namespace
}  // namespace vitrine
