// The runner's typing actions on a small scene with a text field (the start scene has none).
#include "app/runner.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <sstream>

#include "platform/log/log.h"
#include "platform/prefs/desktop_file.h"
#include "platform/prefs/memory_storage.h"
#include "platform/render/offscreen.h"
#include "platform/scene/scene.h"
#include "platform/ui/canvas.h"
#include "platform/ui/graphic.h"
#include "platform/ui/pointer_dispatcher.h"
#include "platform/ui/rect_layout.h"
#include "platform/ui/text.h"
#include "platform/ui/text_field.h"
#include "support/testing.h"

namespace vitrine::app {
namespace {

// Drives a headless runner through typing, clicking, submitting and short scripts against a scene
// built afresh for each test. The scene has one text field with its label and a separate object to
// click on. Text passed to the field's submit event is collected in a list, which the tests
// compare with what was typed. Direct runner calls report failure by the text they return, while a
// script gives an exit status and writes its failing line to an error stream. A last test, outside
// the fixture, covers the asset limits, which are global settings that it puts back at its end.
class RunnerTypingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    runner.GetEngine().LoadScene([this](Scene& s) {
      s.CreateObject("Pointer").AddComponent<ui::PointerDispatcher>();
      SceneObject& canvas = s.CreateObject("Canvas");
      canvas.AddComponent<ui::Canvas>();
      SceneObject& field = s.CreateObject("Field", &canvas.GetTransform());
      ui::Layout(field).Place({0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {600, 100});
      field.AddComponent<ui::Image>();
      auto& f = field.AddComponent<ui::TextField>();
      SceneObject& text = s.CreateObject("Text", &field.GetTransform());
      ui::Layout(text);
      f.textLabel = text.AddComponent<ui::Label>().GetHandle<ui::TextGraphic>();
      f.onSubmit.Subscribe([this](std::string t) { submitted.push_back(t); });
      SceneObject& other = s.CreateObject("Elsewhere", &canvas.GetTransform());
      // A small square in the corner, clear of the centred field, so a click on it does not land
      // on the field.
      ui::Layout(other).Place({0, 0}, {0, 0}, {0, 0}, {0, 0}, {100, 100});
      other.AddComponent<ui::Image>();
    });
    runner.Step();
  }

  // Looks the field up again on each call and dereferences it without a check, so it suits only a
  // scene that has Canvas/Field.
  ui::TextField& Field() { return *runner.Find("Canvas/Field")->GetComponent<ui::TextField>(); }

  // Declared before the runner, which takes its path: members are built in this order and
  // destroyed in reverse, so the folder outlives the runner.
  testing::TempDir dir;
  log::Capture logs;
  HeadlessRunner runner{{dir.Path(), PrefsInFile(dir / "prefs.json")}};
  std::vector<std::string> submitted;
};

TEST_F(RunnerTypingTest, TypeFocusesTheFieldByAClickThenSubmitConfirmsIt) {
  EXPECT_EQ(runner.Type("Canvas/Field", "steam engine"), "");
  EXPECT_TRUE(Field().IsFocused());
  EXPECT_EQ(Field().Text(), "steam engine");
  // Typing alone must not raise the submit event; only the Submit call below does.
  EXPECT_TRUE(submitted.empty());
  EXPECT_EQ(runner.Submit("Canvas/Field"), "");
  EXPECT_EQ(submitted, std::vector<std::string>{"steam engine"});
  EXPECT_FALSE(Field().IsFocused());
  // The label under the field shows the text too.
  EXPECT_EQ(runner.Find("Canvas/Field/Text")->GetComponent<ui::Label>()->Text(), "steam engine");
}

TEST_F(RunnerTypingTest, SubmitNeedsTheFocus) {
  std::string error = runner.Submit("Canvas/Field");
  EXPECT_NE(error.find("does not have the focus"), std::string::npos) << error;
  // Asserted, as is the click: if either failed, the refusal below would not show that the focus
  // was lost.
  ASSERT_EQ(runner.Type("Canvas/Field", "a"), "");
  ASSERT_EQ(runner.Click("Canvas/Elsewhere"), "");  // a press elsewhere takes the focus away
  EXPECT_NE(runner.Submit("Canvas/Field").find("does not have the focus"), std::string::npos);
  EXPECT_TRUE(submitted.empty());
}

TEST_F(RunnerTypingTest, TypingIntoWhatIsNotAFieldFails) {
  // An object that exists but has no text field gets a different message from a path that leads
  // nowhere.
  EXPECT_NE(runner.Type("Canvas/Elsewhere", "x").find("is not a text field"), std::string::npos);
  EXPECT_NE(runner.Type("Canvas/Nope", "x").find("no object at Canvas/Nope"), std::string::npos);
  EXPECT_NE(runner.Submit("Canvas").find("is not a text field"), std::string::npos);
}

TEST_F(RunnerTypingTest, ScriptsTypeAndSubmitQuotedText) {
  std::ostringstream out, err;
  // The leading, doubled and trailing spaces must survive the script's parsing, in the `expect`
  // comparison as well as in the submitted text.
  int status = RunScript(runner,
                         "type Canvas/Field \"  two  spaces \"\n"
                         "expect Canvas/Field text \"  two  spaces \"\n"
                         "submit Canvas/Field\n",
                         "t.vtscript", out, err);
  EXPECT_EQ(status, 0) << err.str();
  EXPECT_EQ(submitted, std::vector<std::string>{"  two  spaces "});
}

// `screenshot` draws the frame as it is at that line, at the engine's screen size: the field
// typed into after the first picture changes the second. A file that cannot be written fails
// the script at its line.
TEST_F(RunnerTypingTest, ScreenshotsShowTheFrameAtTheirLineAtTheScreenSize) {
  runner.GetEngine().SetScreenSize({270, 480});
  runner.Find("Canvas/Field")->GetComponent<ui::Image>()->color = {0.2f, 0.2f, 0.3f, 1};  // under white text
  std::ostringstream out, err;
  const std::string before = (dir / "before.png").string(), after = (dir / "after.png").string();
  int status = RunScript(runner,
                         "screenshot " + before + "\n"
                         "type Canvas/Field WWWWWWWW\n"
                         "screenshot " + after + "\n",
                         "s.vtscript", out, err);
  ASSERT_EQ(status, 0) << err.str();
  auto a = render::ReadPicture(before);
  ASSERT_TRUE(a) << a.Error();
  auto b = render::ReadPicture(after);
  ASSERT_TRUE(b) << b.Error();
  EXPECT_EQ(a->width, 270);
  EXPECT_EQ(a->height, 480);
  EXPECT_NE(a->rgba, b->rgba) << "the typed text is not in the second picture";

  std::ostringstream out2, err2;
  status = RunScript(runner, "frames 1\nscreenshot " + (dir / "no/such/folder/x.png").string() + "\n",
                     "bad.vtscript", out2, err2);
  EXPECT_EQ(status, 2);
  EXPECT_NE(err2.str().find("bad.vtscript:2: screenshot "), std::string::npos) << err2.str();
  EXPECT_TRUE(logs.Contains(log::Level::Error, "x.png")) << "the reason names the file";

  // A FIFO at the path is neither opened (which would wait for a reader) nor replaced.
  ASSERT_EQ(::mkfifo((dir / "fifo.png").c_str(), 0600), 0);
  std::ostringstream out3, err3;
  status = RunScript(runner, "screenshot " + (dir / "fifo.png").string() + "\n", "fifo.vtscript", out3, err3);
  EXPECT_EQ(status, 2);
  EXPECT_NE(err3.str().find("fifo.vtscript:1: screenshot "), std::string::npos) << err3.str();
  EXPECT_TRUE(logs.Contains(log::Level::Error, "is a FIFO, not a regular file"));
  // Still a FIFO afterwards, so the failed screenshot put no regular file in its place.
  EXPECT_TRUE(std::filesystem::is_fifo(dir / "fifo.png"));
}

}  // namespace
TEST(AssetLimits, ComeFromThePreferencesOrTheScreenAndABadValueIsSaidAndIgnored) {
  struct Case {
    const char* memory;  // "" when absent
    const char* side;
    // Written as the preference's text in units of 2^20 bytes: "256" must become 256 << 20 =
    // 268435456 bytes.
    std::uint64_t wantMemory;
    // With no preference, a 960 high screen gives 2 * 960 = 1920, which goes up to 2048. A stored
    // "0" is a valid value and is kept as 0, without a warning.
    int wantSide;
    bool warned;
  } cases[] = {
      {"", "", kDefaultAssetMemoryLimit, 2048, false},  // 540x960: twice its height, rounded up
      {"256", "0", 256ull << 20, 0, false},
      {"512", "1000", 512ull << 20, 1000, false},
      {"lots", "-5", kDefaultAssetMemoryLimit, 2048, true},
      {"12abc", "99999", kDefaultAssetMemoryLimit, 2048, true},
  };
  for (const Case& c : cases) {
    // New storage for each case, so a value set by one row cannot reach the next.
    Prefs prefs(std::make_unique<MemoryPrefsStorage>(std::make_shared<TextShelf>(), "prefs"));
    // Tests the first character, so an empty string leaves the key unset instead of storing an
    // empty value.
    if (*c.memory) prefs.SetString(kAssetMemoryKey, c.memory);
    if (*c.side) prefs.SetString(kTextureSideKey, c.side);
    log::Capture capture;
    ApplyAssetLimits(prefs, {540, 960});
    EXPECT_EQ(AssetMemoryLimit(), c.wantMemory) << c.memory;
    EXPECT_EQ(TextureSideLimit(), c.wantSide) << c.side;
    // Asks only whether there was a warning, not how many: the last two rows each hold two bad
    // values.
    EXPECT_EQ(capture.Count(log::Level::Warning) > 0, c.warned) << c.memory << " " << c.side;
  }
  // The limits outlive this test's objects, so they go back to their defaults for whatever runs
  // next in the process.
  SetAssetMemoryLimit(kDefaultAssetMemoryLimit);
  SetTextureSideLimit(kDefaultTextureSideLimit);
}

}  // namespace vitrine::app
