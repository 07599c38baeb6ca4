// The detail menu and its page contract, and the about page.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "catalogue/about_page.h"
#include "catalogue/main_menu.h"
#include "catalogue/model_context.h"
#include "platform/log/log.h"
#include "platform/scene/engine.h"
#include "platform/ui/ui.h"

namespace vitrine::testing {
namespace {

// What the fake pages were told, in order: "Model:init", "Video:show(flag=1)", ...
std::vector<std::string> calls;

// Records each page call in the shared list in the order the menu makes it. The base method runs
// first, so by the time the line is noted the page's group has already been changed. Self is not
// used in the body; it gives every fake page a base class of its own.
template <class Self>
class Recording : public BasePage {
 public:
  void Init() override {
    BasePage::Init();
    Note("init");
  }
  void ShowPage(const std::shared_ptr<const Model>& model) override {
    BasePage::ShowPage(model);
    shownWith = model;
    Note("show");
  }
  void HidePage() override {
    BasePage::HidePage();
    Note("hide");
  }
  std::shared_ptr<const Model> shownWith;

 private:
  // Reads the flag at the moment of the call, so a line shows what the page itself would see then.
  // A page shown while the flag is set gives "VideoPage:show(flag=1)"; with no published menu the
  // flag reads "-", which is how the tests tell that Init ran before publication.
  void Note(const char* what) {
    const MainMenu* menu = MainMenu::Instance.Get();
    calls.push_back(std::string(TypeName()) + ":" + what + "(flag=" +
                    (menu ? std::to_string(int(menu->IsDescriptionVideo)) : std::string("-")) + ")");
  }
};

// Named like the real pages: the menu keys its table by the class name.
class ModelPage : public Recording<ModelPage> {
  VITRINE_COMPONENT(ModelPage)
};
class VideoPage : public Recording<VideoPage> {
  VITRINE_COMPONENT(VideoPage)
};
class DescriptionPage : public Recording<DescriptionPage> {
  VITRINE_COMPONENT(DescriptionPage)
};

std::shared_ptr<const Model> MakeModel(const std::string& title) {
  auto m = std::make_shared<Model>();
  m->name = title;
  m->title = title;
  return m;
}

// The call list and both Instance values outlive a single test, so they are reset on the way in
// and again on the way out. A fresh, empty ModelContext is put in place because opening a model
// records it there.
class MenuTest : public ::testing::Test {
 protected:
  MenuTest() {
    calls.clear();
    MainMenu::Instance = {};
    ModelContext::Instance = std::make_shared<ModelContext>();
  }
  ~MenuTest() override {
    // The engine goes first, while the globals its components may reach are still in place. The
    // log capture is a member, so it is still listening during this teardown.
    engine.reset();
    MainMenu::Instance = {};
    ModelContext::Instance = nullptr;
  }

  // The menu object: Title, Back, Tabs, Pages/Root; `pages` builds below the root.
  void Load(const std::function<void(SceneObject& root)>& pages, bool withRoot = true) {
    // The order of the children is part of the contract: Title, Back and Tabs take indices 0 to 2,
    // so Pages is child three, and Root is its child zero. Adding or reordering a child here would
    // move the page root. The menu component is added before its children exist, so its search for
    // pages has to wait until this builder has returned.
    engine->LoadScene([&](Scene& s) {
      SceneObject& menuObject = s.CreateObject("Menu");
      auto& group = menuObject.AddComponent<ui::Group>();
      // Starts hidden, so that an alpha of 1 later can be put down to the opening of the menu.
      group.alpha = 0;
      group.blocksPointer = false;
      auto& menu = menuObject.AddComponent<MainMenu>();
      SceneObject& title = menuObject.CreateChild("Title");
      menu.titleText = title.AddComponent<ui::RichLabel>().GetHandle<ui::RichLabel>();
      menuObject.CreateChild("Back");
      menuObject.CreateChild("Tabs");
      SceneObject& holder = menuObject.CreateChild("Pages");
      if (withRoot) pages(holder.CreateChild("Root"));
    });
    // Read after the load, when the menu has published itself. The pointer is raw and is valid as
    // long as this scene's menu lives.
    menu = MainMenu::Instance.Get();
  }
  void LoadAll() {
    Load([](SceneObject& root) {
      root.CreateChild("Model").AddComponent<ModelPage>();
      SceneObject& nested = root.CreateChild("Media");
      nested.SetActive(false);  // inactive pages are found too
      nested.CreateChild("Video").AddComponent<VideoPage>();
      root.CreateChild("Description").AddComponent<DescriptionPage>();
    });
  }
  template <class T>
  T& Page() {
    // Asks for inactive objects too, since the video page sits below an inactive parent. There is
    // no check for an empty result, so the page class must be in the loaded scene.
    return *engine->ActiveScene()->FindAll<T>(true).front();
  }
  ui::GroupState Group(const char* path) { return ui::EffectiveGroup(*engine->ActiveScene()->Find(path)); }

  std::unique_ptr<Engine> engine = std::make_unique<Engine>();
  MainMenu* menu = nullptr;
  log::Capture logs;
};

// Covers both orders: a page added to a bare object brings its own group, while a group already
// there is kept with its values. The 0.5 also shows that adding the page does not hide it; that
// waits for Init.
TEST_F(MenuTest, APageBroughtToAnObjectWithoutAGroupAddsOneAndNeverASecond) {
  auto object = MakeTemplate("Page");
  object->AddComponent<ModelPage>();
  EXPECT_EQ(object->GetComponents<ui::Group>().size(), 1u);
  auto other = MakeTemplate("Page");
  other->AddComponent<ui::Group>().alpha = 0.5f;
  other->AddComponent<VideoPage>();
  ASSERT_EQ(other->GetComponents<ui::Group>().size(), 1u);
  EXPECT_EQ(other->GetComponent<ui::Group>()->alpha, 0.5f);
}

TEST_F(MenuTest, DiscoveryInitsEveryPageBelowTheRootOnceAndHiddenBeforeTheMenuIsPublished) {
  LoadAll();
  ASSERT_NE(menu, nullptr);
  // Hierarchy order, the inactive subtree included; the menu was not yet Instance (flag "-").
  EXPECT_EQ(calls, (std::vector<std::string>{"ModelPage:init(flag=-)", "VideoPage:init(flag=-)",
                                             "DescriptionPage:init(flag=-)"}));
  EXPECT_EQ(menu->PageCount(), 3u);
  // Looks at each page's own group instead of the effective one, so the hidden menu above cannot
  // make a visible page pass as hidden.
  for (const char* path : {"Menu/Pages/Root/Model", "Menu/Pages/Root/Media/Video", "Menu/Pages/Root/Description"}) {
    auto* group = engine->ActiveScene()->Find(path)->GetComponent<ui::Group>();
    EXPECT_EQ(group->alpha, 0) << path;
    EXPECT_FALSE(group->blocksPointer) << path;
    EXPECT_FALSE(group->interactable) << path;
  }
  EXPECT_EQ(menu->CurrentPage(), nullptr);
  EXPECT_FALSE(menu->IsDescriptionVideo);
}

TEST_F(MenuTest, OnlyPagesBelowChildZeroOfChildThreeCount) {
  Load([](SceneObject& root) {
    root.CreateChild("Model").AddComponent<ModelPage>();
    // A second page root beside the first is not the page root.
    root.Parent()->CreateChild("Other").AddComponent<VideoPage>();
  });
  // The video page lies under child one of Pages, outside the subtree searched, so it is neither
  // counted nor found by name.
  EXPECT_EQ(menu->PageCount(), 1u);
  EXPECT_EQ(menu->FindPage("VideoPage"), nullptr);
}

TEST_F(MenuTest, AMenuWithoutAPageRootIsLoggedAndStillPublished) {
  // Pages is still created here, but has no child, so the lookup fails at its last step.
  Load([](SceneObject&) {}, /*withRoot=*/false);
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(menu->PageCount(), 0u);
  EXPECT_TRUE(logs.Contains(log::Level::Error, "no page root"));
  menu->SetModel(MakeModel("Loom"));  // opens with its title and no page
  EXPECT_EQ(Group("Menu").alpha, 1);
}

// The page table is keyed by class name, so the second ModelPage finds its key taken. It must
// still be initialised, because Init is what hides it: a page left out of the table would
// otherwise stay visible with nothing to hide it.
TEST_F(MenuTest, TwoPagesOfOneClassKeepTheFirstAndBothStartHidden) {
  Load([](SceneObject& root) {
    root.CreateChild("First").AddComponent<ModelPage>();
    root.CreateChild("Second").AddComponent<ModelPage>();
  });
  EXPECT_EQ(menu->PageCount(), 1u);
  EXPECT_TRUE(logs.Contains(log::Level::Warning, "Menu/Pages/Root/Second"));
  EXPECT_EQ(calls.size(), 2u);  // both initialised, so both hidden
  menu->SetModel(MakeModel("Loom"));
  EXPECT_EQ(Group("Menu/Pages/Root/First").alpha, 1);
  EXPECT_EQ(Group("Menu/Pages/Root/Second").alpha, 0);
}

TEST_F(MenuTest, OpeningRecordsTheModelShowsTheMenuAndTitleAndStartsOnTheModelPage) {
  LoadAll();
  auto loom = MakeModel("<b>Loom</b>");
  // Drops the three init lines, so the comparison below sees the opening alone. No hide is
  // expected, as no page has been shown yet.
  calls.clear();
  menu->SetModel(loom);
  EXPECT_EQ(ModelContext::Instance->CurrentModel, loom);
  EXPECT_EQ(menu->GetModel(), loom);
  EXPECT_EQ(Group("Menu").alpha, 1);
  EXPECT_TRUE(Group("Menu").blocksPointer);
  EXPECT_EQ(menu->titleText->Text(), "<b>Loom</b>");
  EXPECT_EQ(calls, std::vector<std::string>{"ModelPage:show(flag=0)"});
  EXPECT_EQ(Page<ModelPage>().shownWith, loom);
  EXPECT_EQ(Group("Menu/Pages/Root/Model").alpha, 1);
  EXPECT_TRUE(Group("Menu/Pages/Root/Model").interactable);
}

// The steps share one menu, so each expected hide names the page left by the step before, and
// reordering them changes the results. The menu hides the old page, then sets the flag, then shows
// the new one. From selection 2 to 3 that gives hide with flag 1 and show with flag 0, on the same
// page.
TEST_F(MenuTest, SelectionsSwitchPagesHidingTheLastWhileTheFlagStillTellsHowItWasOpened) {
  LoadAll();
  menu->SetModel(MakeModel("Loom"));
  struct Step {
    int selection;
    std::vector<std::string> calls;
    bool flag;
  };
  const Step steps[] = {
      {2, {"ModelPage:hide(flag=0)", "VideoPage:show(flag=1)"}, true},
      // Description video to short video: hidden with the flag still set, shown with it clear.
      {3, {"VideoPage:hide(flag=1)", "VideoPage:show(flag=0)"}, false},
      {1, {"VideoPage:hide(flag=0)", "DescriptionPage:show(flag=0)"}, false},
      // The page on show, chosen again, is hidden and shown again.
      {1, {"DescriptionPage:hide(flag=0)", "DescriptionPage:show(flag=0)"}, false},
      {2, {"DescriptionPage:hide(flag=0)", "VideoPage:show(flag=1)"}, true},
      // Not tabs: nothing at all happens.
      {0, {}, true},
      {5, {}, true},
      {-1, {}, true},
  };
  for (const Step& s : steps) {
    calls.clear();
    menu->ButtonClick(s.selection);
    EXPECT_EQ(calls, s.calls) << "selection " << s.selection;
    EXPECT_EQ(menu->IsDescriptionVideo, s.flag) << "selection " << s.selection;
  }
  EXPECT_EQ(Group("Menu/Pages/Root/Media/Video").alpha, 1);
  // Opening again always starts on the model page with the flag clear.
  calls.clear();
  menu->SetModel(MakeModel("Mill"));
  // The last valid selection was 2, and the three refused ones after it left page and flag alone,
  // so the video page is hidden with the flag still at 1.
  EXPECT_EQ(calls, (std::vector<std::string>{"VideoPage:hide(flag=1)", "ModelPage:show(flag=0)"}));
  EXPECT_FALSE(menu->IsDescriptionVideo);
}

// Back leaves CurrentPage set, so the next opening hides the same page again. HidePage must
// therefore stand being called on a page that is already hidden.
TEST_F(MenuTest, BackHidesThePageAndTheMenuAndTheNextOpeningHidesThatPageOnceMore) {
  LoadAll();
  menu->SetModel(MakeModel("Loom"));
  menu->ButtonClick(1);
  calls.clear();
  menu->Back();
  EXPECT_EQ(calls, std::vector<std::string>{"DescriptionPage:hide(flag=0)"});
  EXPECT_EQ(Group("Menu").alpha, 0);
  EXPECT_FALSE(Group("Menu").blocksPointer);
  EXPECT_EQ(menu->CurrentPage(), &Page<DescriptionPage>());  // still the page shown last

  calls.clear();
  auto mill = MakeModel("Mill");
  menu->SetModel(mill);
  EXPECT_EQ(calls, (std::vector<std::string>{"DescriptionPage:hide(flag=0)", "ModelPage:show(flag=0)"}));
  EXPECT_EQ(Page<ModelPage>().shownWith, mill);
  EXPECT_EQ(menu->titleText->Text(), "Mill");
}

TEST_F(MenuTest, ASelectionWithoutItsPageHidesTheLastOneAndShowsNone) {
  Load([](SceneObject& root) { root.CreateChild("Description").AddComponent<DescriptionPage>(); });
  menu->SetModel(MakeModel("Loom"));  // no model page: nothing shown, the flag untouched
  EXPECT_EQ(menu->CurrentPage(), nullptr);
  menu->ButtonClick(1);
  calls.clear();
  // Set by hand so that an untouched flag can be told from a cleared one. With a video page
  // present, selection 3 would clear it; without one, the last page is hidden and both the flag
  // and CurrentPage stay as they were.
  menu->IsDescriptionVideo = true;
  menu->ButtonClick(3);
  EXPECT_EQ(calls, std::vector<std::string>{"DescriptionPage:hide(flag=1)"});
  EXPECT_TRUE(menu->IsDescriptionVideo);
  EXPECT_EQ(menu->CurrentPage(), &Page<DescriptionPage>());
  EXPECT_EQ(Group("Menu/Pages/Root/Description").alpha, 0);
}

TEST_F(MenuTest, OpeningWithoutACatalogueStillOpensAndSaysSo) {
  LoadAll();
  ModelContext::Instance = nullptr;
  menu->SetModel(MakeModel("Loom"));
  EXPECT_EQ(Group("Menu").alpha, 1);
  EXPECT_TRUE(logs.Contains(log::Level::Error, "no catalogue"));
  calls.clear();
  menu->SetModel(nullptr);  // refused: the menu stays on the model it has
  // No call at all, not even a hide, shows that the null model is refused before anything changes.
  // GetModel still answers with no context in place, so the menu holds the model itself.
  EXPECT_TRUE(calls.empty());
  EXPECT_EQ(menu->GetModel()->title, "Loom");
}

// Interactable is tried with the opposite value each way: false must survive the show and true
// must survive the hide. With one value for both, a method that wrote that value would go
// unnoticed.
TEST(AboutPageTest, ShowAndHideMoveAlphaAndPointerButNeverInteractable) {
  Engine engine;
  engine.LoadScene([](Scene& s) {
    SceneObject& o = s.CreateObject("About");
    auto& group = o.AddComponent<ui::Group>();
    group.alpha = 0;
    group.blocksPointer = false;
    group.interactable = false;
    o.AddComponent<AboutPage>();
  });
  AboutPage* page = AboutPage::Instance.Get();
  ASSERT_NE(page, nullptr);
  auto* group = page->Object().GetComponent<ui::Group>();
  page->ShowPage();
  EXPECT_EQ(group->alpha, 1);
  EXPECT_TRUE(group->blocksPointer);
  EXPECT_FALSE(group->interactable);
  group->interactable = true;
  page->HidePage();
  EXPECT_EQ(group->alpha, 0);
  EXPECT_FALSE(group->blocksPointer);
  EXPECT_TRUE(group->interactable);
  // There is no fixture to clear this global, so the test does it before the engine goes out of
  // scope.
  AboutPage::Instance = {};
}

}  // namespace
}  // namespace vitrine::testing
