// The search menu and its entries, typed into and pressed with the mouse and keyboard.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "catalogue/main_menu.h"
#include "catalogue/model_context.h"
#include "catalogue/search_menu.h"
#include "platform/log/log.h"
#include "platform/scene/engine.h"
#include "platform/text/text.h"
#include "platform/ui/ui.h"
#include "support/mouse.h"

namespace vitrine::testing {
namespace {

// Serves both as the field's position in the layout and as the point clicked, so the two cannot
// drift apart.
const Vector2 kField{540, 1850};

// The titles differ in case on purpose: "Steam", "steam" and "STEAM" each occur, so a search that
// ignored case would return too many. The dotted capital is there for the Turkish test.
std::vector<std::string> kCatalogue = {"Old Steam Engine", "steamship", "Steam Boat", "STEAM DRILL",
                                       "O'neil's Mill", "Lighthouse", "İstanbul Clock"};

// Drives the menu through real input frames instead of calling its search directly. The catalogue
// has to be in place before Load, because the menu fills its list from it as the scene starts; a
// test that wants other titles calls SetCatalogue first.
class SearchMenuTest : public ::testing::Test {
 protected:
  SearchMenuTest() { SetCatalogue(kCatalogue); }
  ~SearchMenuTest() override {
    // The scene goes before the globals, so its components are destroyed while the context they
    // used is still there.
    engine.reset();
    ModelContext::Instance = nullptr;
    MainMenu::Instance = {};
    text::SetCultureOverride("");
  }

  void SetCatalogue(const std::vector<std::string>& titles) {
    auto context = std::make_shared<ModelContext>();
    // Creates the list even when there are no titles. An empty catalogue is thus different from
    // none at all: the first just shows the hint, the second also logs a warning.
    context->Models.emplace();
    for (const auto& t : titles) {
      auto m = std::make_shared<Model>();
      m->name = t;
      m->title = t;
      context->Models->push_back(m);
    }
    ModelContext::Instance = context;
  }

  // The menu component is added first and its references are filled in afterwards, which works
  // because it does not use them until the builder has returned. The entry template is built
  // outside the scene and handed over to the menu, so it is not among the container's children.
  void Load() {
    engine->LoadScene([](Scene& s) {
      s.CreateObject("Pointer").AddComponent<ui::PointerDispatcher>();
      SceneObject& canvas = s.CreateObject("Canvas");
      canvas.AddComponent<ui::Canvas>();
      SceneObject& screen = canvas.CreateChild("Screen");
      auto& menu = screen.AddComponent<SearchMenu>();

      SceneObject& field = screen.CreateChild("Field");
      ui::Layout(field).Place({0, 0}, {0, 0}, {0.5f, 0.5f}, kField, {1000, 100});
      field.AddComponent<ui::Image>();
      auto& input = field.AddComponent<ui::TextField>();
      input.textLabel = field.CreateChild("Text").AddComponent<ui::Label>().GetHandle<ui::TextGraphic>();
      menu.inputField = input.GetHandle<ui::TextField>();

      SceneObject& entries = screen.CreateChild("Entries");
      ui::Layout(entries).Place({0, 1}, {1, 1}, {0.5f, 1}, {0, -200}, {0, 0});
      entries.AddComponent<ui::VerticalList>();
      menu._container = entries.GetTransform().GetHandle();

      auto entry = MakeTemplate("Entry");
      ui::Layout(*entry).Place({0, 1}, {1, 1}, {0.5f, 1}, {0, 0}, {0, 100});
      entry->AddComponent<ui::Image>();
      auto& widget = entry->AddComponent<ModelItemWidget>();
      // Subscribes the template's own widget. Every entry is a copy, so the subscription has to
      // end up on the copy's widget; the click test further down depends on that.
      entry->AddComponent<ui::Button>().onClick.Subscribe(&widget, &ModelItemWidget::ButtonClicked);
      SceneObject& title = entry->CreateChild("Title");
      widget._titleText = title.AddComponent<ui::RichLabel>().GetHandle<ui::RichLabel>();
      // Lets a click on the text pass through to the entry behind it, which carries the button.
      title.GetComponent<ui::RichLabel>()->raycastTarget = false;
      widget._iconImage = entry->CreateChild("Icon").AddComponent<ui::Image>().GetHandle<ui::Image>();
      menu._prefab = std::move(entry);

      SceneObject& hint = screen.CreateChild("Empty");
      menu.emptyHint = hint.AddComponent<ui::Group>().GetHandle<ui::Group>();
    });
    engine->Step();
  }

  bool HintShown() { return engine->ActiveScene()->Find("Canvas/Screen/Empty")->GetComponent<ui::Group>()->alpha == 1; }
  SearchMenu& Menu() { return *engine->ActiveScene()->FindAll<SearchMenu>().front(); }
  SceneObject& Entries() { return *engine->ActiveScene()->Find("Canvas/Screen/Entries"); }
  // Reads the titles from the labels and not from the models, so an entry that was reused but not
  // refreshed shows up as a wrong title.
  std::vector<std::string> Shown() {
    std::vector<std::string> titles;
    for (const auto& w : Menu().Items()) titles.push_back(w->_titleText->Text());
    return titles;
  }
  // Gives the objects' identities for comparison. The pointers are raw and dangle once an entry is
  // destroyed, so use handles to ask whether an entry still lives.
  std::vector<SceneObject*> EntryObjects() {
    std::vector<SceneObject*> out;
    for (const auto& w : Menu().Items()) out.push_back(&w->Object());
    return out;
  }
  // Clicks the field, types, and (unless told otherwise) presses Return: as a person would.
  void Search(const std::string& word, bool submit = true) {
    // The click gives the field the focus; without it the keys that follow would not reach it.
    mouse.Click(*engine, kField);
    InputFrame clear;  // what the last search left in the field
    // Must be at least as many presses as the longest text left by an earlier search. The longest
    // typed here, "steam engine", has 12 characters.
    for (std::size_t i = 0; i < 64; ++i) clear.keysPressed.push_back(Key::Backspace);
    engine->GetInput().Apply(clear);
    engine->Step();
    // Text and Return go in separate frames, each followed by a Step, so the whole word is in the
    // field before it is submitted.
    InputFrame typed;
    typed.text = word;
    engine->GetInput().Apply(typed);
    engine->Step();
    if (!submit) return;
    InputFrame enter;
    enter.keysPressed.push_back(Key::Return);
    engine->GetInput().Apply(enter);
    engine->Step();
  }

  std::unique_ptr<Engine> engine = std::make_unique<Engine>();
  Mouse mouse;
  log::Capture logs;
};

TEST_F(SearchMenuTest, TheFirstFillListsTheWholeCatalogueInOrderBeforeTheFirstFrameEnds) {
  Load();
  EXPECT_EQ(Shown(), kCatalogue);
  // The entries are the container's children in the models' order, named by position.
  const auto& children = Entries().Children();
  // Compares the container's children with the widget list, as the two could disagree in number or
  // order even when the titles are right.
  ASSERT_EQ(children.size(), kCatalogue.size());
  for (std::size_t i = 0; i < children.size(); ++i) {
    EXPECT_EQ(children[i]->Name(), std::to_string(i));
    EXPECT_EQ(children[i].get(), EntryObjects()[i]);
  }
  EXPECT_FALSE(HintShown());
}

TEST_F(SearchMenuTest, ASubmittedKeywordInTitleCaseNarrowsTheList) {
  Load();
  struct Case {
    const char* typed;
    std::vector<std::string> shown;
  };
  const Case cases[] = {
      {"steam engine", {"Old Steam Engine"}},      // 'Steam Engine'
      {"steam", {"Old Steam Engine", "Steam Boat"}},  // 'Steam': not 'steamship'
      {"STEAM", {"STEAM DRILL"}},                  // capitals stay: not 'Steam Engine'
      {"o'neil", {"O'neil's Mill"}},               // 'O'neil'
      {"mill", {"O'neil's Mill"}},
      {"", kCatalogue},                            // an empty keyword restores everything
      {"zeppelin", {}},
      {"house", {}},                               // 'House' is not in 'Lighthouse'
      {"LIGHT", {}},
      {"light", {"Lighthouse"}},
  };
  // The cases run one after another on the same menu, so they also show that each search filters
  // the whole catalogue and not the list on show: "light" finds its title although "LIGHT" just
  // before it left nothing.
  for (const Case& c : cases) {
    Search(c.typed);
    EXPECT_EQ(Shown(), c.shown) << "typed '" << c.typed << "'";
    // The field keeps what was typed; only the keyword is converted.
    EXPECT_EQ(engine->ActiveScene()->Find("Canvas/Screen/Field")->GetComponent<ui::TextField>()->Text(), c.typed);
  }
}

TEST_F(SearchMenuTest, TypingWithoutReturnDoesNotSearch) {
  Load();
  Search("steam", /*submit=*/false);
  // "steam" would leave two titles if it were submitted, so the full list proves that no search
  // ran.
  EXPECT_EQ(Shown(), kCatalogue);
}

// The same typed word becomes "İstanbul" under Turkish rules and "Istanbul" under English ones,
// and just the first is in the title. The culture is changed after Load, so it has to be looked up
// at each search and not kept from the start.
TEST_F(SearchMenuTest, UnderTheTurkishCultureTheDottedCapitalIsUsed) {
  text::SetCultureOverride("tr");
  Load();
  Search("istanbul");
  EXPECT_EQ(Shown(), std::vector<std::string>{"İstanbul Clock"});
  text::SetCultureOverride("en");
  Search("istanbul");
  EXPECT_EQ(Shown(), std::vector<std::string>{});
}

TEST_F(SearchMenuTest, EntriesAreReusedByPositionAndOnlyTheSurplusIsDestroyed) {
  SetCatalogue({"Steam A", "Steam B", "Mill C", "Steam D", "Mill E"});
  Load();
  const std::vector<SceneObject*> before = EntryObjects();
  // Handles turn empty when their object is destroyed, which a raw pointer cannot show. The
  // pointers tell that an object was reused, the handles that it is gone.
  std::vector<Handle<SceneObject>> handles;
  for (SceneObject* o : before) handles.push_back(o->GetHandle());

  Search("mill");  // five to two: the first two objects now show the two matches
  EXPECT_EQ(Shown(), (std::vector<std::string>{"Mill C", "Mill E"}));
  EXPECT_EQ(EntryObjects(), (std::vector<SceneObject*>{before[0], before[1]}));
  // Five entries shrink to two, so indices 2 to 4 are the surplus.
  for (int i = 2; i < 5; ++i) EXPECT_FALSE(handles[i]) << i;
  EXPECT_EQ(Entries().Children().size(), 2u);

  // The same list again creates and destroys nothing, and refreshes every entry.
  before[0]->Find("Title")->GetComponent<ui::RichLabel>()->SetText("scribbled");
  // The result is the same as before, so a menu that skipped unchanged entries would leave
  // "scribbled" in place.
  Search("mill");
  EXPECT_EQ(EntryObjects(), (std::vector<SceneObject*>{before[0], before[1]}));
  EXPECT_EQ(Shown(), (std::vector<std::string>{"Mill C", "Mill E"}));

  // Nothing matches: every entry is destroyed, and the empty hint shows.
  Search("zeppelin");
  EXPECT_TRUE(Menu().Items().empty());
  EXPECT_FALSE(handles[0]);
  EXPECT_FALSE(handles[1]);
  EXPECT_TRUE(Entries().Children().empty());
  EXPECT_TRUE(HintShown());

  // A wider search creates entries again, appended in order.
  Search("steam");
  // The list was empty before this, so all three entries are new, and their names count from 0
  // again.
  EXPECT_EQ(Shown(), (std::vector<std::string>{"Steam A", "Steam B", "Steam D"}));
  ASSERT_EQ(Entries().Children().size(), 3u);
  EXPECT_EQ(Entries().Children()[2]->Name(), "2");
  EXPECT_FALSE(HintShown());
}

TEST_F(SearchMenuTest, SurplusEntriesLeaveTheLayoutAndThePointerAtOnce) {
  SetCatalogue({"Steam A", "Mill B", "Mill C"});
  Load();
  SceneObject* last = EntryObjects()[2];
  // Taken before the search, since the entry no longer exists afterwards. From then on the pointer
  // to it may be compared but not followed.
  Rect lastRect = ui::ScreenRectOf(*last);
  Search("steam");
  // Pressed where the third entry was, in the frame of the search itself, it is gone.
  auto* dispatcher = ui::PointerDispatcher::Find(*engine->ActiveScene());
  EXPECT_NE(dispatcher->ElementAt(lastRect.Center()), last);
}

// The detail menu here has no pages, which is enough, as opening still records the model. The
// click lands on the third title, "Steam Boat"; had the copied button kept calling the template's
// widget, that model would not arrive.
TEST_F(SearchMenuTest, AnEntryCopiedFromTheTemplateOpensTheDetailMenuForItsOwnModel) {
  Load();
  // A menu of its own scene object, standing in for the detail menu.
  SceneObject& menuObject = engine->ActiveScene()->CreateObject("Menu");
  menuObject.AddComponent<ui::Group>();
  menuObject.AddComponent<MainMenu>();
  ASSERT_NE(MainMenu::Instance.Get(), nullptr);
  SceneObject& third = *EntryObjects()[2];
  mouse.Click(*engine, ui::ScreenRectOf(*third.Find("Title")).Center());  // on the title
  ASSERT_NE(MainMenu::Instance->GetModel(), nullptr);
  EXPECT_EQ(MainMenu::Instance->GetModel()->title, kCatalogue[2]);
  EXPECT_EQ(ModelContext::Instance->CurrentModel->title, kCatalogue[2]);
}

TEST_F(SearchMenuTest, AnEmptyCatalogueShowsTheHintAndSearchesStillWork) {
  SetCatalogue({});
  Load();
  EXPECT_TRUE(Menu().Items().empty());
  EXPECT_TRUE(HintShown());
  // Searching with nothing to filter must leave the list empty without logging an error.
  Search("steam");
  EXPECT_TRUE(Menu().Items().empty());
  EXPECT_EQ(logs.Count(log::Level::Error), 0u);
}

TEST_F(SearchMenuTest, WithoutACatalogueTheListStaysEmptyWithAWarning) {
  ModelContext::Instance = nullptr;
  Load();
  EXPECT_TRUE(Menu().Items().empty());
  EXPECT_TRUE(logs.Contains(log::Level::Warning, "no catalogue"));
  // The missing catalogue is met a second time here, now by a submitted search instead of the
  // first fill.
  Search("steam");
  EXPECT_TRUE(Menu().Items().empty());
}

}  // namespace
}  // namespace vitrine::testing
