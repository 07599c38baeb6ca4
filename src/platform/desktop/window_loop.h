#pragma once
// The frame loop of a window: events in, one engine frame at real time, the picture out, and
// no busy waiting while nothing changes.
//
//   auto window = Window::Open({"Vitrine", 540, 960});   // a Result: see window.h
//   engine.LoadScene(kStartScene);
//   WindowLoopResult r = RunWindowLoop(engine, **window, {});   // until closed, Ctrl+Q or a signal
//
// Each turn: wait for events (see below), fold them into the frame's input, follow a resize
// (the engine's screen size becomes the drawable size, so canvases rescale and a reload keeps
// it), step the engine by the real time since the last frame (at most kLongestFrame, so a
// frame after a stall or a drag of the window does not jump), build the frame's draw list and
// draw it when the picture may have changed.
//
// Waiting: while something moves (input came, frame tasks are running, or the picture differs
// from the last one) frames come at most every kFramePeriod. When a frame had no input, no
// task and the same picture as the one before, the window is idle: nothing is drawn and the
// loop sleeps in the event queue until an event comes or kIdleWait passes, then steps one
// frame to let timers and animations show whether they move. A post to the engine's
// main-thread queue (a look-up or a video that finished on another thread) ends that sleep at
// once: the loop installs the window's wake-up on the queue for as long as it runs, and does
// not go to sleep while work is waiting there.
#include <cstdint>
#include <functional>
#include <memory>

#include "platform/desktop/quit_reason.h"

namespace vitrine {
class Engine;
}

namespace vitrine::font {
class FontSet;
}

namespace vitrine::desktop {

class Window;

inline constexpr double kFramePeriod = 1.0 / 60.0;
inline constexpr double kLongestFrame = 0.1;
inline constexpr double kIdleWait = 0.25;

struct WindowLoopOptions {
  // Stops after this many frames (0: until the window is closed); for benchmarks and tests.
  std::int64_t maxFrames = 0;
  // False draws every frame as fast as it can (a benchmark of the drawing itself).
  bool paced = true;
  // Runs before each frame's events are read (a benchmark pushes its input here).
  std::function<void()> beforeFrame;
  // Runs once, right after the first picture is shown.
  std::function<void()> firstFrameShown;
  // The fonts text is drawn in (the ones the engine's text measure uses); none: bars.
  std::shared_ptr<font::FontSet> fonts;
  // Asked for each quit request the window's input reports, in order: true ends the loop
  // (before that turn's frame is stepped), false ignores the request. None: every request
  // ends it.
  std::function<bool(QuitReason)> allowQuit;
  // Asked once a turn, after the events, whether the mouse pointer is shown, told whether a
  // real mouse moved since the last turn. None: it is left as it is.
  std::function<bool(bool mouseMoved)> showPointer;
};

struct WindowLoopResult {
  std::int64_t frames = 0;  // engine frames stepped
  std::int64_t drawn = 0;   // pictures presented
  std::int64_t idleWaits = 0;    // sleeps while idle
  std::int64_t queueWakes = 0;   // of those, the ones a main-thread post ended
  bool quit = false;        // a quit request (closed, Ctrl+Q, a signal) that was allowed ended it
};

// Runs the engine's active scene until a quit request is allowed (or maxFrames). Installs the renderer as
// the engine's draw step, the frame's draw list as its service and the window's wake-up on its
// main-thread queue for as long as it runs.
// Throws std::runtime_error when the renderer cannot be made in the window's context.
WindowLoopResult RunWindowLoop(Engine& engine, Window& window, const WindowLoopOptions& options);

}  // namespace vitrine::desktop
