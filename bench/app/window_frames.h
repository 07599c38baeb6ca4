#pragma once
// What the window benchmarks share: whether there is a display, a temporary folder, a 540x960
// bench window, and frames per second of the real window loop while the pointer moves.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>

#include "platform/desktop/window.h"

namespace vitrine {
class Engine;
}

namespace vitrine::bench {

// DISPLAY or WAYLAND_DISPLAY is set.
bool HaveDisplay();

// A fresh folder under the system's temporary folder, removed with everything in it.
struct TempDir {
  explicit TempDir(const std::string& prefix);
  ~TempDir();
  std::filesystem::path path;
};

// A 540x960 window, or nullptr with the benchmark skipped (no display, or no window).
std::unique_ptr<desktop::Window> OpenBenchWindow(benchmark::State& state);

// How the pointer moves while frames are counted: over the screen with no button held; a
// horizontal drag (turns a 3D view); a vertical drag up and down (scrolls a list).
enum class Motion { Hover, DragAcross, DragUpAndDown };

// Frames per second of the real loop, unpaced, 120 frames an iteration, with the pointer's
// input pushed before every frame at height `y` (window pixels from the top). Sets the
// iteration time and the "frames_per_second" counter.
void CountWindowFrames(benchmark::State& state, Engine& engine, desktop::Window& window, Motion motion,
                       int y = 480);

}  // namespace vitrine::bench
