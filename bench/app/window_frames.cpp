/*
 * Drives an engine in a real 540x960 window with synthetic SDL mouse input and reports its frame
 * rate. A caller opens the window first, which marks the benchmark skipped and yields null on
 * failure, then passes it with an engine to the counting loop. That loop queues its input before
 * each frame, so drawing always has motion to respond to.
 */
#include "window_frames.h"

#include <SDL.h>

#include <chrono>
#include <cstdlib>
#include <random>

#include "platform/desktop/window_loop.h"

namespace vitrine::bench {

namespace fs = std::filesystem;

bool HaveDisplay() {
  // A variable that is set but empty counts as no display.
  const char* d = std::getenv("DISPLAY");
  const char* w = std::getenv("WAYLAND_DISPLAY");
  return (d && *d) || (w && *w);
}

TempDir::TempDir(const std::string& prefix) {
  std::random_device rd;
  path = fs::temp_directory_path() / (prefix + "-" + std::to_string(rd()));
  fs::create_directories(path);
}

TempDir::~TempDir() {
  // The error_code overload keeps a failed removal from throwing out of the destructor.
  std::error_code ec;
  fs::remove_all(path, ec);
}

std::unique_ptr<desktop::Window> OpenBenchWindow(benchmark::State& state) {
  if (!HaveDisplay()) {
    state.SkipWithError("no display: run under xvfb-run -a");
    return nullptr;
  }
  auto window = desktop::Window::Open({"bench", 540, 960});
  if (!window) {
    state.SkipWithError(window.Error().c_str());
    return nullptr;
  }
  return std::move(*window);
}

void CountWindowFrames(benchmark::State& state, Engine& engine, desktop::Window& window, Motion motion, int y) {
  using Clock = std::chrono::steady_clock;
  const bool drag = motion != Motion::Hover;
  const int x = motion == Motion::DragUpAndDown ? 270 : 100;
  double fps = 0;
  for (auto _ : state) {
    int turn = 0;
    desktop::WindowLoopOptions options;
    options.maxFrames = 120;
    // Unpaced, so the figure reflects drawing speed rather than a frame timer.
    options.paced = false;
    options.beforeFrame = [&] {
      SDL_Event e{};
      if (drag && turn == 0) {
        e.type = SDL_MOUSEBUTTONDOWN;
        e.button.button = SDL_BUTTON_LEFT;
        e.button.x = x;
        e.button.y = y;
        SDL_PushEvent(&e);
        // SDL_Event is a union: without clearing, the button fields would leak into the motion
        // event.
        e = SDL_Event{};
      }
      e.type = SDL_MOUSEMOTION;
      if (motion == Motion::DragUpAndDown) {
        // With y = 600, turn 0 moves to 594, turn 39 reaches 360, turn 40 gives 366 and turn 79 is
        // back at 600.
        const bool up = turn % 80 < 40;  // 240 pixels up, then back down, and again
        const int k = turn % 40 + 1;
        e.motion.x = x;
        e.motion.y = up ? y - 6 * k : y - 240 + 6 * k;
        e.motion.yrel = up ? -6 : 6;
      } else {
        e.motion.x = x + (turn % 300);
        e.motion.y = y;
        e.motion.xrel = 3;
      }
      SDL_PushEvent(&e);
      ++turn;
    };
    auto start = Clock::now();
    desktop::WindowLoopResult r = desktop::RunWindowLoop(engine, window, options);
    double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    state.SetIterationTime(seconds);
    // Overwritten per iteration, so the counter reports the last one: 120 frames drawn in 0.5 s
    // give 240.
    fps = double(r.drawn) / seconds;
  }
  state.counters["frames_per_second"] = fps;
}

}  // namespace vitrine::bench
