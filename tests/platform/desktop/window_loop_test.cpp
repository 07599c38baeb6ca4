// The window and its frame loop on SDL's offscreen video driver (a real GL context, nothing
// shown): quitting, drawing only while something changes, and refusing to open without a
// display. The real binary under a real X server is tested in tests/app/window_test.sh.
#include <gtest/gtest.h>

#include <SDL.h>
#include <epoxy/gl.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/desktop/desktop_input.h"
#include "platform/desktop/window.h"
#include "platform/desktop/window_loop.h"
#include "platform/log/log.h"
#include "platform/render/renderer.h"
#include "platform/scene/engine.h"
#include "platform/ui/ui.h"

namespace vitrine::desktop {
namespace {

// Sets an environment variable (or removes it) for one test, then puts the old value back.
class EnvVar {
 public:
  EnvVar(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value) setenv(name, value, 1);
    else unsetenv(name);
  }
  ~EnvVar() {
    if (old_) setenv(name_, old_->c_str(), 1);
    else unsetenv(name_);
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

// Turns its object a little every frame: a picture that never settles.
class Spinner : public Component {
  VITRINE_COMPONENT(Spinner)
 protected:
  void OnUpdate() override {
    angle_ += 1;
    GetTransform().SetLocalEulerAngles({0, 0, angle_});
  }

 private:
  float angle_ = 0;
};

// Counts the frames in which Space went down.
class KeyProbe : public Component {
  VITRINE_COMPONENT(KeyProbe)
 public:
  int* count = nullptr;

 protected:
  void OnUpdate() override {
    if (count && GetEngine()->GetInput().WasKeyPressed(Key::Space)) ++*count;
  }
};

void BuildPanel(Scene& s, bool spinning) {
  SceneObject& canvas = s.CreateObject("Canvas");
  canvas.AddComponent<ui::Canvas>();
  SceneObject& box = s.CreateObject("Box", &canvas.GetTransform());
  ui::Layout(box).Place({0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {300, 300});
  box.AddComponent<ui::Image>().color = {0.2f, 0.4f, 0.8f, 1};
  if (spinning) box.AddComponent<Spinner>();
}

class OffscreenWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    auto opened = Window::Open({"test", 270, 480});
    ASSERT_TRUE(opened) << opened.Error();
    window = std::move(*opened);
  }
  void Load(bool spinning) {
    engine.LoadScene([&](Scene& s) { BuildPanel(s, spinning); });
  }
  EnvVar driver{"SDL_VIDEODRIVER", "offscreen"};
  std::unique_ptr<Window> window;
  Engine engine;
};

TEST_F(OffscreenWindow, QuittingEndsTheLoopAndTheEngineTakesTheDrawableSize) {
  Load(false);
  WindowLoopOptions options;
  int turns = 0;
  options.beforeFrame = [&] {
    if (++turns == 3) {
      SDL_Event quit{};
      quit.type = SDL_QUIT;
      SDL_PushEvent(&quit);
    }
  };
  WindowLoopResult r = RunWindowLoop(engine, *window, options);
  EXPECT_TRUE(r.quit);
  EXPECT_EQ(r.frames, 2) << "the frame in which the quit came is not stepped";
  EXPECT_GE(r.drawn, 1);
  EXPECT_EQ(engine.ScreenSize(), window->DrawableSize());
  EXPECT_FALSE(engine.drawHook) << "the loop's draw step is taken out again";
  EXPECT_EQ(engine.Service<ui::FrameDrawList>(), nullptr);
}

// The caller weighs each request: refused ones change nothing, the first allowed one ends the
// loop; the pointer follows what the caller says, told of a real mouse's motion.
TEST_F(OffscreenWindow, TheCallerDecidesWhichQuitRequestsEndTheLoop) {
  Load(true);
  WindowLoopOptions options;
  options.paced = false;
  std::vector<QuitReason> asked;
  std::vector<bool> moved;
  int turns = 0;
  options.beforeFrame = [&] {
    ++turns;
    SDL_Event e{};
    if (turns == 2 || turns == 5) {
      e.type = SDL_WINDOWEVENT;
      e.window.event = SDL_WINDOWEVENT_CLOSE;
      e.window.windowID = 1;
    } else if (turns == 3) {
      e.type = SDL_MOUSEMOTION;
      e.motion.xrel = 3;
    } else if (turns == 6) {
      e.type = SDL_QUIT;
    } else {
      return;
    }
    SDL_PushEvent(&e);
  };
  options.allowQuit = [&](QuitReason why) {
    asked.push_back(why);
    return why == QuitReason::Signal;
  };
  options.showPointer = [&](bool m) {
    moved.push_back(m);
    return !m;
  };
  WindowLoopResult r = RunWindowLoop(engine, *window, options);
  EXPECT_TRUE(r.quit);
  EXPECT_EQ(asked, (std::vector<QuitReason>{QuitReason::CloseButton, QuitReason::CloseButton, QuitReason::Signal}));
  EXPECT_EQ(r.frames, 5) << "the refused requests' frames are stepped, the allowed one's is not";
  ASSERT_EQ(moved.size(), 5u);
  EXPECT_EQ(std::count(moved.begin(), moved.end(), true), 1);
  EXPECT_TRUE(moved[2]);
}

// The picture reaches the window's own framebuffer in the colours it was drawn in, whether
// that framebuffer stores sRGB (encoding the resolved picture itself) or takes bytes as they
// come (the resolve pass encodes them).
TEST_F(OffscreenWindow, ThePresentedPictureHasItsColoursInTheWindowsFramebuffer) {
  const Vector2 size = window->DrawableSize();
  engine.SetScreenSize(size);
  Load(false);
  engine.Step();
  render::Renderer renderer(window->Flavor(), nullptr);
  ui::FrameDrawList drawList;
  drawList.Build(*engine.ActiveScene());
  renderer.Draw(drawList.Frame(), int(size.x), int(size.y));
  renderer.Present(0);
  std::uint8_t centre[4] = {0, 0, 0, 0};
  glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
  glReadBuffer(GL_BACK);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(int(size.x) / 2, int(size.y) / 2, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, centre);
  // The box's colour, (0.2, 0.4, 0.8) as authored: the bytes 51, 102, 204.
  EXPECT_NEAR(centre[0], 51, 2);
  EXPECT_NEAR(centre[1], 102, 2);
  EXPECT_NEAR(centre[2], 204, 2);
}

TEST_F(OffscreenWindow, AStillPictureIsDrawnOnceAndAMovingOneEveryFrame) {
  WindowLoopOptions options;
  options.maxFrames = 6;
  Load(false);
  WindowLoopResult still = RunWindowLoop(engine, *window, options);
  EXPECT_EQ(still.frames, 6);
  EXPECT_LE(still.drawn, 2) << "the window drew an unchanged picture again and again";

  Load(true);
  options.paced = false;
  WindowLoopResult moving = RunWindowLoop(engine, *window, options);
  EXPECT_EQ(moving.drawn, 6);
}

TEST_F(OffscreenWindow, InputAfterIdleReachesTheSceneAndIsDrawn) {
  Load(false);
  int spaces = 0;
  engine.ActiveScene()->CreateObject("Probe").AddComponent<KeyProbe>().count = &spaces;
  WindowLoopOptions options;
  options.maxFrames = 5;
  int turns = 0;
  options.beforeFrame = [&] {
    if (++turns == 4) {  // by now the loop is idle, waiting in the event queue
      SDL_Event e{};
      e.type = SDL_KEYDOWN;
      e.key.keysym.sym = SDLK_SPACE;
      SDL_PushEvent(&e);
    }
  };
  WindowLoopResult r = RunWindowLoop(engine, *window, options);
  EXPECT_EQ(r.frames, 5);
  EXPECT_EQ(spaces, 1);
  EXPECT_GE(r.drawn, 2) << "a frame with input is drawn even when the picture stays the same";
}

TEST_F(OffscreenWindow, AResizeRescalesTheCanvasAndKeepsTheLayoutAnchored) {
  engine.LoadScene([&](Scene& s) {
    SceneObject& canvas = s.CreateObject("Canvas");
    canvas.AddComponent<ui::Canvas>();
    // 100 x 100 canvas units, 20 in from the top-right corner.
    SceneObject& corner = s.CreateObject("Corner", &canvas.GetTransform());
    ui::Layout(corner).Place({1, 1}, {1, 1}, {1, 1}, {-20, -20}, {100, 100});
    corner.AddComponent<ui::Image>();
  });
  WindowLoopOptions options;
  options.maxFrames = 6;
  int turns = 0;
  options.beforeFrame = [&] {
    if (++turns == 3) SDL_SetWindowSize(SDL_GL_GetCurrentWindow(), 480, 360);  // now landscape
  };
  RunWindowLoop(engine, *window, options);
  Vector2 screen = window->DrawableSize();
  ASSERT_EQ(screen, (Vector2{480, 360}));
  EXPECT_EQ(engine.ScreenSize(), screen);
  // The canvas is 1920 units tall whatever the window: the scale follows its height.
  float scale = screen.y / 1920;
  EXPECT_FLOAT_EQ(engine.ActiveScene()->Find("Canvas")->GetComponent<ui::Canvas>()->ScaleFactor(), scale);
  Rect r = ui::ScreenRectOf(*engine.ActiveScene()->Find("Canvas/Corner"));
  EXPECT_NEAR(r.x + r.width, screen.x - 20 * scale, 1e-3);
  EXPECT_NEAR(r.y + r.height, screen.y - 20 * scale, 1e-3);
  EXPECT_NEAR(r.width, 100 * scale, 1e-3);
}

TEST_F(OffscreenWindow, WorkPostedFromAnotherThreadWhileIdleEndsTheWaitAtOnce) {
  Load(false);
  WindowLoopOptions options;
  options.maxFrames = 6;
  int turns = 0;
  std::thread worker;
  std::atomic<bool> posted{false};
  std::chrono::steady_clock::time_point postedAt, ranAt;
  std::int64_t ranInFrame = -1, postedBefore = -1;
  options.beforeFrame = [&] {
    if (++turns != 4) return;  // by now the loop is idle
    postedBefore = engine.FrameNumber();
    // Posted while the loop sleeps in the event queue (the worker gives it time to get there).
    worker = std::thread([&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      postedAt = std::chrono::steady_clock::now();
      posted = true;
      engine.Post([&] {
        ranAt = std::chrono::steady_clock::now();
        ranInFrame = engine.FrameNumber();
      });
    });
  };
  WindowLoopResult r = RunWindowLoop(engine, *window, options);
  worker.join();
  ASSERT_TRUE(posted);
  EXPECT_EQ(ranInFrame, postedBefore + 1) << "the post did not run in the frame after the wait";
  EXPECT_GE(r.idleWaits, 1);
  EXPECT_EQ(r.queueWakes, 1) << "the wait ended by its timeout, not by the post";
  RecordProperty("post_to_run_ms",
                 std::to_string(std::chrono::duration<double, std::milli>(ranAt - postedAt).count()));
  // Taken out with the loop: a later post wakes nobody and leaves no event behind.
  engine.Post([] {});
  DesktopInput input;
  EXPECT_FALSE(window->WaitEvents(0, input));
}

// Records the longest frame time the engine stepped.
class FrameTimes : public Component {
  VITRINE_COMPONENT(FrameTimes)
 public:
  float* longest = nullptr;
  float* shortest = nullptr;

 protected:
  void OnUpdate() override {
    float dt = GetEngine()->DeltaTime();
    *longest = std::max(*longest, dt);
    *shortest = std::min(*shortest, dt);
  }
};

TEST_F(OffscreenWindow, RealTimeDrivesTheFrameAndALongStallCountsAsTheLongestFrame) {
  Load(true);
  float longest = 0, shortest = 1e9f;
  auto& times = engine.ActiveScene()->CreateObject("Times").AddComponent<FrameTimes>();
  times.longest = &longest;
  times.shortest = &shortest;
  WindowLoopOptions options;
  options.maxFrames = 5;
  int turns = 0;
  options.beforeFrame = [&] {
    if (++turns == 3) SDL_Delay(400);  // the app stalls (a drag of the window, a slow load)
  };
  RunWindowLoop(engine, *window, options);
  EXPECT_FLOAT_EQ(longest, float(kLongestFrame));
  EXPECT_NE(shortest, engine.FixedFrameTime()) << "frames took the fixed time, not the real one";
  EXPECT_GT(shortest, 0);
}

// Full screen takes the display's whole size; a display that is not there is said and the
// first one used, so that the screen still shows the app.
TEST(FullScreen, CoversTheDisplayAndAMissingOneFallsBackToTheFirst) {
  EnvVar driver("SDL_VIDEODRIVER", "offscreen");
  for (int display : {0, 5}) {
    SCOPED_TRACE(display);
    log::Capture logs;
    WindowOptions options;
    options.fullScreen = true;
    options.display = display;
    auto opened = Window::Open(options);
    ASSERT_TRUE(opened) << opened.Error();
    SDL_Rect bounds{};
    ASSERT_EQ(SDL_GetDisplayBounds(0, &bounds), 0) << SDL_GetError();
    EXPECT_EQ((*opened)->WindowSize(), (Vector2{float(bounds.w), float(bounds.h)}));
    const bool said = logs.Contains(log::Level::Warning, "there is no display 5");
    EXPECT_EQ(said, display == 5);
  }
}

TEST(NoDisplay, OpeningSaysThereIsNone) {
  EnvVar driver("SDL_VIDEODRIVER", nullptr);
  EnvVar x("DISPLAY", nullptr);
  EnvVar wayland("WAYLAND_DISPLAY", nullptr);
  auto opened = Window::Open({});
  EXPECT_FALSE(opened);
  EXPECT_NE(opened.Error().find("no display"), std::string::npos) << opened.Error();
}

// A display that does not answer is checked on the real binary (window_test.sh): SDL's video,
// once up in this process, stays up and would not try another display.

}  // namespace
}  // namespace vitrine::desktop
