// A script run a slice at a time, as a page's loop drives it: a clock given by the test, so a
// wait's timeout passes without real seconds, and a screenshot function that records.
#include "app/script_run.h"

#include <gtest/gtest.h>

#include <sstream>

#include "app/runner.h"
#include "platform/log/log.h"
#include "platform/scene/scene.h"
#include "platform/ui/canvas.h"
#include "platform/ui/graphic.h"
#include "platform/ui/rect_layout.h"
#include "support/testing.h"

namespace vitrine::app {
namespace {

// A scene with a "Done" object that starts inactive: what a download or a video finishing
// outside the frame loop would switch on.
class ScriptRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    runner.GetEngine().LoadScene([](Scene& s) {
      SceneObject& canvas = s.CreateObject("Canvas");
      canvas.AddComponent<ui::Canvas>();
      SceneObject& done = s.CreateObject("Done", &canvas.GetTransform());
      ui::Layout(done);
      done.SetActive(false);
      SceneObject& also = s.CreateObject("Also", &canvas.GetTransform());
      ui::Layout(also);
      also.SetActive(false);
    });
    runner.Step();
  }

  ScriptRun Run(std::string_view text, ScreenshotFunction screenshot = nullptr) {
    if (!screenshot)
      screenshot = [](const Scene&, Vector2, std::string_view name) -> Result<void> {
        return Fail("no screenshots in this test: " + std::string(name));
      };
    return ScriptRun(runner, ParseScript(text), "w.vtscript", out, err, std::move(screenshot));
  }
  void SwitchOn(const char* path) { runner.Find(path)->SetActive(true); }
  std::int64_t Frame() { return runner.GetEngine().FrameNumber(); }

  testing::TempDir dir;
  log::Capture logs;
  HeadlessRunner runner{{dir.Path(), nullptr}};  // preferences in memory
  std::ostringstream out, err;
};

TEST_F(ScriptRunTest, AWaitStaysPendingAFrameACallUntilItsFieldIsSo) {
  ScriptRun run = Run("frames 2\n"
                      "wait Canvas/Done active true\n"
                      "dump Canvas/Done\n");
  const std::int64_t start = Frame();
  EXPECT_EQ(run.Advance(0), std::nullopt);
  EXPECT_EQ(Frame(), start + 2) << "the commands before the wait run in the first call";
  EXPECT_EQ(out.str(), "");
  EXPECT_EQ(run.Advance(0.005), std::nullopt);
  EXPECT_EQ(run.Advance(0.010), std::nullopt);
  EXPECT_EQ(Frame(), start + 4) << "each call after a pending one steps one frame";
  EXPECT_FALSE(run.Ended());

  SwitchOn("Canvas/Done");  // between two turns of the caller's loop
  EXPECT_EQ(run.Advance(0.015), 0) << err.str();
  EXPECT_EQ(Frame(), start + 5);
  EXPECT_EQ(out.str().rfind("Canvas/Done active=true", 0), 0u) << out.str();
  EXPECT_EQ(err.str(), "");

  // An ended run stays ended and runs nothing more.
  EXPECT_EQ(run.Advance(1), 0);
  EXPECT_EQ(Frame(), start + 5);
  EXPECT_TRUE(run.Ended());
}

TEST_F(ScriptRunTest, AWaitAlreadySoDoesNotPend) {
  SwitchOn("Canvas/Done");
  ScriptRun run = Run("wait Canvas/Done active true\n");
  const std::int64_t start = Frame();
  EXPECT_EQ(run.Advance(0), 0) << err.str();
  EXPECT_EQ(Frame(), start);
}

// The timeout counts from the clock value of the call that reached the wait, not from the
// run's first call: the second wait, reached at 10 s, still holds at 24.9 s.
TEST_F(ScriptRunTest, AWaitTimesOutKWaitSecondsAfterTheCallThatReachedIt) {
  ScriptRun run = Run("wait Canvas/Done active true\n"
                      "wait Canvas/Also active true\n"
                      "dump Canvas\n");
  EXPECT_EQ(run.Advance(0), std::nullopt);
  SwitchOn("Canvas/Done");
  EXPECT_EQ(run.Advance(10), std::nullopt);
  EXPECT_EQ(run.Advance(10 + kWaitSeconds - 0.1), std::nullopt);
  EXPECT_EQ(run.Advance(10 + kWaitSeconds), 2);
  EXPECT_NE(err.str().find("script w.vtscript:2: wait Canvas/Also active true: still not so after 15 s: "),
            std::string::npos)
      << err.str();
  EXPECT_EQ(out.str(), "") << "nothing after the failed wait ran";
  EXPECT_EQ(run.Advance(100), 2);
}

TEST_F(ScriptRunTest, AScreenshotIsGivenItsNameAndTheScreenSize) {
  runner.GetEngine().SetScreenSize({270, 480});
  struct Shot {
    std::string name;
    Vector2 size;
    bool doneActive;
  };
  std::vector<Shot> shots;
  ScriptRun run = Run("screenshot before.png\n"
                      "wait Canvas/Done active true\n"
                      "screenshot \"after it.png\"\n",
                      [&](const Scene& scene, Vector2 size, std::string_view name) -> Result<void> {
                        shots.push_back({std::string(name), size, scene.Find("Canvas/Done")->ActiveSelf()});
                        return {};
                      });
  EXPECT_EQ(run.Advance(0), std::nullopt);
  SwitchOn("Canvas/Done");
  EXPECT_EQ(run.Advance(1), 0) << err.str();
  ASSERT_EQ(shots.size(), 2u);
  EXPECT_EQ(shots[0].name, "before.png");
  EXPECT_EQ(shots[1].name, "after it.png");
  for (const Shot& s : shots) {
    EXPECT_EQ(s.size.x, 270);
    EXPECT_EQ(s.size.y, 480);
  }
  EXPECT_FALSE(shots[0].doneActive) << "each picture is of the scene as it is at its line";
  EXPECT_TRUE(shots[1].doneActive);
}

// A screenshot function's failure is logged as the line before the script's own error, which
// is the desktop's, and the run stops there.
TEST_F(ScriptRunTest, AFailedScreenshotEndsTheRunWithItsReasonLogged) {
  ScriptRun run = Run("frames 1\n"
                      "screenshot shot.png\n"
                      "dump Canvas\n",
                      [](const Scene&, Vector2, std::string_view name) -> Result<void> {
                        return Fail("screenshot \"" + std::string(name) + "\": the page took no picture");
                      });
  EXPECT_EQ(run.Advance(0), 2);
  EXPECT_TRUE(logs.Contains(log::Level::Error, "screenshot \"shot.png\": the page took no picture"));
  EXPECT_NE(err.str().find("script w.vtscript:2: screenshot shot.png was not written (the line before says why)"),
            std::string::npos)
      << err.str();
  EXPECT_EQ(out.str(), "");
}

}  // namespace
}  // namespace vitrine::app
