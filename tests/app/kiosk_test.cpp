// Kiosk mode through the headless runner on the sample catalogue, whose frames carry time
// (1/60 s each): the idle return from every page and from a playing video, input starting the
// count again, the stored language kept; and who may quit.
#include <chrono>
#include <cmath>
#include <functional>
#include <optional>
#include <thread>

#include "app/kiosk.h"
#include "app_fixture.h"
#include "platform/cloud/address.h"
#include "platform/cloud/storage.h"
#include "platform/media/scripted_backend.h"
#include "platform/ui/ui.h"

namespace vitrine::app::test {
namespace {

// Turns seconds into frames at 60 a second, so 1.5 gives 90. Rounding keeps a product that lands
// just under a whole number from losing a frame.
int Frames(double seconds) { return int(std::lround(seconds * 60)); }

// Drives the app frame by frame with a chosen idle time. Idle time is counted in frames stepped,
// not on the wall clock, so minutes of quiet pass quickly. The language has to be stored before a
// runner is built, as the tests do, because the runner takes its preferences from that file.
class KioskTest : public AppTest {
 protected:
  // `screen`: the engine's screen in pixels; none: its default (a portrait phone's).
  HeadlessRunner& RunKiosk(int idleSeconds, std::optional<Vector2> screen = std::nullopt) {
    // Destroys the previous runner before the next is built; assigning directly would keep both
    // alive while the new one is constructed.
    runner.reset();
    RunnerOptions options{resources, PrefsInFile(prefsFile)};
    options.kiosk = {.on = true, .idleSeconds = idleSeconds};
    runner = std::make_unique<HeadlessRunner>(std::move(options), fonts);
    // Set before Start, so that the first layout already uses this size.
    if (screen) runner->GetEngine().SetScreenSize(*screen);
    // ASSERT cannot be used here, as it returns without a value and this function returns a
    // reference.
    EXPECT_TRUE(runner->Start());
    runner->Step();
    return *runner;
  }
  // Returns -1 when there is no idle tracking, which keeps that case apart from a kiosk that has
  // not gone back yet.
  int Returns() const { return runner->Idle() ? runner->Idle()->Returns() : -1; }
  // Pages are shown and hidden through their group's alpha, so 1 means open and 0 closed, whatever
  // the object's active flag says.
  float Alpha(const std::string& path) { return ui::EffectiveGroup(At(path)).alpha; }
  std::string Text(const std::string& path) {
    auto* label = At(path).GetComponent<ui::TextGraphic>();
    return label ? label->Text() : "<no label>";
  }
  int ShownEntries() {
    int n = 0;
    for (const auto& child : At("Canvas/StartScreen/List/Entries").Children()) n += child->ActiveSelf();
    return n;
  }
  ui::ScrollView& List() { return *At("Canvas/StartScreen/List").GetComponent<ui::ScrollView>(); }
  // Hands a hand-made input straight to the engine. Apply has to come first, or the frame would
  // run without seeing it.
  void Frame(const InputFrame& input) {
    runner->GetEngine().GetInput().Apply(input);
    runner->GetEngine().Step();
  }
  // Steps until `done`, sleeping a little of real time before each frame; false after 15 s.
  bool StepUntil(const std::function<bool()>& done) {
    // The limit is real time, but every round also steps a frame and so uses up idle time. A
    // caller needs an idle time with room for that: 30 s allows about 1800 rounds.
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    while (!done()) {
      if (std::chrono::steady_clock::now() > until) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
      runner->Step();
    }
    return true;
  }
};

TEST_F(KioskTest, FromTheDetailMenuTheStartScreenComesBackAsAFreshStartShowsIt) {
  // A catalogue longer than the screen, so that the list scrolls.
  resources = CopyOfSampleResources(dir);
  // The copies differ from this record only in the first occurrence of each name, both of which
  // are 10 characters long. If either word were gone from the file, find would return npos and
  // replace would throw.
  const std::string record = testing::ReadFile(resources / "ModelData/German/05_lighthouse.model.json");
  for (int i = 0; i < 12; ++i) {
    std::string copy = record;
    copy.replace(copy.find("Lighthouse"), 10, "Tower" + std::to_string(i));
    copy.replace(copy.find("Leuchtturm"), 10, "Turm " + std::to_string(i));
    dir.Write("resources/ModelData/German/2" + std::to_string(i) + "_tower.model.json", copy);
  }
  StoreLanguage("German");
  RunKiosk(2);
  // Taken before anything is touched, as the measure of a fresh start for the comparison after the
  // return.
  const int all = ShownEntries();
  const std::string title = Text("Canvas/StartScreen/Title");
  // Scrolled down, searched, a model opened.
  Vector2 over = ui::ScreenRectOf(At("Canvas/StartScreen/List")).Center();
  InputFrame wheel;
  // The pointer has to be over the list for the wheel to scroll it.
  wheel.mousePosition = over;
  wheel.scroll = -3;
  Frame(wheel);
  // Position 1 is the top, so a smaller value proves that the list moved and that the later check
  // for 1 means something.
  ASSERT_LT(List().VerticalPosition(), 1) << "the list should scroll: range " << List().ScrollRange();
  ASSERT_EQ(runner->Type("Canvas/StartScreen/Search", "Leucht"), "");
  ASSERT_EQ(runner->Submit("Canvas/StartScreen/Search"), "");
  ASSERT_LT(ShownEntries(), all);
  Click("Canvas/StartScreen/List/Entries/0");
  ASSERT_EQ(Alpha("Canvas/DetailMenu"), 1);

  // Two seconds are 120 frames. This stops at 117, and the next 6 go to 123, so the return must
  // fall within that narrow window.
  runner->Step(Frames(2) - 3);
  EXPECT_EQ(Returns(), 0) << "back before the idle time ran out";
  EXPECT_EQ(Alpha("Canvas/DetailMenu"), 1);
  runner->Step(6);
  EXPECT_EQ(Returns(), 1);
  // One load from Start and one from the return.
  EXPECT_EQ(runner->LoadCount(), 2) << "the start scene loaded afresh";
  EXPECT_EQ(Alpha("Canvas/DetailMenu"), 0);
  EXPECT_EQ(Alpha("Canvas/LanguagePage"), 0);
  EXPECT_EQ(At("Canvas/StartScreen/Search").GetComponent<ui::TextField>()->Text(), "");
  EXPECT_EQ(ShownEntries(), all);
  EXPECT_EQ(List().VerticalPosition(), 1) << "the list at its top";
  EXPECT_EQ(Text("Canvas/StartScreen/Title"), title) << "still in German";
  EXPECT_EQ(StoredLanguage(), "German");

  // Once per quiet spell: a screen left alone stays as it is.
  runner->Step(Frames(5));
  // Five seconds are two and a half idle times, so a count that restarted by itself would have
  // returned again by now.
  EXPECT_EQ(Returns(), 1);
  EXPECT_EQ(runner->LoadCount(), 2);
}

TEST_F(KioskTest, EveryPageGoesBackToTheStartScreen) {
  StoreLanguage("English");
  struct Case {
    const char* name;
    std::vector<std::string> clicks;
    std::string page;  // what must be gone after the return
  } cases[] = {
      {"about", {"Canvas/StartScreen/About"}, "Canvas/AboutPage"},
      {"language page", {"Canvas/StartScreen/Language"}, "Canvas/LanguagePage"},
      {"full-screen model", {"Canvas/StartScreen/List/Entries/0", "Canvas/DetailMenu/Pages/Root/Model/FullScreen"},
       "Canvas/DetailMenu"},
      {"AR", {"Canvas/StartScreen/List/Entries/0", "Canvas/DetailMenu/Pages/Root/Model/ShowAR"}, "ARPanel"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new runner for each case starts both the return count and the open pages from scratch.
    RunKiosk(2);
    for (const std::string& path : c.clicks) Click(path);
    SceneObject* page = runner->Find(c.page);
    ASSERT_NE(page, nullptr);
    // The AR panel is switched by its active flag, while the other pages are faded through alpha,
    // so each kind needs its own test.
    if (c.page == "ARPanel") ASSERT_TRUE(page->ActiveSelf());
    else ASSERT_EQ(Alpha(c.page), 1);
    // The return loads the start scene anew, so the page is looked up again below instead of
    // through the pointer taken before.
    runner->Step(Frames(2) + 3);
    EXPECT_EQ(Returns(), 1);
    if (c.page == "ARPanel") EXPECT_FALSE(At(c.page).ActiveSelf());
    else EXPECT_EQ(Alpha(c.page), 0);
    EXPECT_EQ(Alpha("Canvas/StartScreen"), 1);
    EXPECT_EQ(StoredLanguage(), "English") << "the language page left as it was opened";
  }
}

TEST_F(KioskTest, AnyInputStartsTheCountAgain) {
  StoreLanguage("English");
  // A point well inside the default screen for the touch.
  Vector2 middle = Engine::kDefaultScreenSize * 0.5f;
  struct Case {
    const char* name;
    InputFrame input;
  };
  std::vector<Case> cases(6);
  cases[0] = {"a touch held still", {}};
  // The finger neither moves nor lifts, so only its presence can count as input.
  cases[0].input.touches.push_back(Touch{3, middle, {0, 0}, 1 / 60.f, TouchPhase::Stationary});
  cases[1].name = "the mouse moving";
  cases[1].input.mouseDelta = {4, 0};
  cases[2].name = "the wheel";
  cases[2].input.scroll = 1;
  cases[3].name = "a key";
  cases[3].input.keysPressed = {Key::Space};
  cases[4].name = "typed text";
  cases[4].input.text = "a";
  cases[5].name = "a right button held";
  cases[5].input.mouseHeld[1] = true;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RunKiosk(2);
    // 90 quiet frames, one frame with input and 90 more make 181, past the limit of 120, so a
    // return here would mean the input was ignored. The last 36 bring the count since the input to
    // 126, and the return must then come.
    runner->Step(Frames(1.5));
    Frame(c.input);
    runner->Step(Frames(1.5));
    EXPECT_EQ(Returns(), 0);
    runner->Step(Frames(0.6));
    EXPECT_EQ(Returns(), 1);
  }
}

TEST_F(KioskTest, APlayingVideoIsStoppedAndItsPlayerReleased) {
  cloud::StorageClient::DefaultInstance().SetBucketRoot(
      "file://" + cloud::EncodePath((std::filesystem::path(VITRINE_SOURCE_DIR) / "bucket").string()));
  // Installed before the runner exists, so that the app's player gets the scripted backend.
  auto video = media::ScriptedVideo::Install();
  StoreLanguage("English");
  RunKiosk(30);
  Click("Canvas/StartScreen/List/Entries/0");
  Click("Canvas/DetailMenu/Tabs/ShortVideo");
  // The click only starts the request; the address arrives some frames later, and the script can
  // start playback only after that.
  ASSERT_TRUE(StepUntil([&] { return !video->url.empty(); })) << "the video never asked to play";
  video->Start(120);
  runner->Step();
  ASSERT_TRUE(video->playing);
  ASSERT_EQ(video->backends, 1);

  // The video keeps playing through these frames, which shows that playback does not count as
  // input.
  runner->Step(Frames(30) + 3);
  EXPECT_EQ(Returns(), 1);
  // Calling back() on an empty list is undefined, hence the ASSERT before it.
  ASSERT_FALSE(video->calls.empty());
  EXPECT_EQ(video->calls.back(), "stop");
  EXPECT_FALSE(video->playing);
  EXPECT_EQ(video->backends, 0) << "the player still holds its backend";
  EXPECT_EQ(Alpha("Canvas/DetailMenu"), 0);
  media::ScriptedVideo::Uninstall();
}

TEST_F(KioskTest, WithoutKioskModeNothingGoesBack) {
  StoreLanguage("English");
  Run();
  Click("Canvas/StartScreen/About");
  // One second more than the default idle time, so a return would have happened had any been due.
  runner->Step(Frames(kDefaultIdleSeconds) + 60);
  EXPECT_EQ(runner->Idle(), nullptr);
  EXPECT_EQ(runner->LoadCount(), 1);
  EXPECT_EQ(Alpha("Canvas/AboutPage"), 1);
}

// A passer-by has no way out; the staff's chord and a signal quit, and say so.
TEST_F(KioskTest, OnlyTheStaffQuitAKiosk) {
  struct Case {
    QuitRequest request;
    bool inKiosk;
  } cases[] = {
      {QuitRequest::CloseButton, false},
      {QuitRequest::QuitKey, false},
      {QuitRequest::StaffChord, true},
      {QuitRequest::Signal, true},
  };
  StoreLanguage("English");
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(Describe(c.request)));
    Run();
    EXPECT_TRUE(runner->AskToQuit(c.request)) << "outside kiosk mode every request quits";
    RunKiosk(180);
    // Drops what starting the runner logged, leaving just the lines about quitting.
    logs.Clear();
    // Asked twice because the two answers are logged differently: an accepted request writes a
    // line each time, two in all, while a refused one writes a single line.
    EXPECT_EQ(runner->AskToQuit(c.request), c.inKiosk);
    EXPECT_EQ(runner->AskToQuit(c.request), c.inKiosk) << "asked again";
    int quits = 0, refusals = 0;
    for (const std::string& line : logs.Texts(log::Level::Info)) {
      quits += line == "kiosk: quitting on " + std::string(Describe(c.request));
      refusals += line.find("is ignored") != std::string::npos;
    }
    EXPECT_EQ(quits, c.inKiosk ? 2 : 0) << "every quit is said";
    EXPECT_EQ(refusals, c.inKiosk ? 0 : 1) << "a refusal is said once";
  }
  // Escape is the back key: it closes a page and never ends the app.
  RunKiosk(180);
  Click("Canvas/StartScreen/About");
  runner->Back();
  EXPECT_EQ(Alpha("Canvas/AboutPage"), 0);
  EXPECT_NE(runner->ActiveScene(), nullptr);
}

TEST(KioskTimers, IdleTimerRunsOutOncePerQuietSpell) {
  // The times below are absolute. Starting at 100 shows that the count runs from the first frame
  // seen and not from zero. The limit is inclusive: 110 runs out, being exactly 10 later. The
  // timer reports this for one frame only, so 111 and 500 give false until the input at 501 begins
  // a count that ends at 511.
  IdleTimer timer(10);
  struct Step {
    double now;
    bool input;
    bool runsOut;
  } steps[] = {
      {100, false, false},  // the first frame starts the count
      {109.9, false, false}, {110, false, true}, {111, false, false}, {500, false, false},
      {501, true, false},   // input: a new count
      {510.5, false, false}, {511, false, true},
  };
  for (const Step& s : steps) EXPECT_EQ(timer.Frame(s.now, s.input), s.runsOut) << "at " << s.now;
}

TEST(KioskTimers, ThePointerHidesWhileTheMouseIsStill) {
  // Unlike the idle timer, this one reports a lasting state: from second 3 on the pointer stays
  // hidden on every frame until the mouse moves. The move at 61 shows it at once and restarts the
  // count, so it is still visible at 63.5 and hidden at 64.
  PointerTimer pointer(3);
  struct Step {
    double now;
    bool moved;
    bool shown;
  } steps[] = {
      {0, false, true}, {2.9, false, true}, {3, false, false}, {60, false, false},
      {61, true, true}, {63.5, false, true}, {64, false, false},
  };
  for (const Step& s : steps) EXPECT_EQ(pointer.Frame(s.now, s.moved), s.shown) << "at " << s.now;
}

}  // namespace
}  // namespace vitrine::app::test
