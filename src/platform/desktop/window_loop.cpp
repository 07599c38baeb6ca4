/*
 * Turns queued window events into engine input, steps the engine, and draws through a hook that
 * the engine runs as its draw step. The hook and the loop share local flags: the loop sets
 * mustDraw before a step, and the hook leaves changed behind for the next turn's choice between
 * pacing and sleeping. The hooks refer to locals of the function, so they are removed before those
 * locals die.
 */
#include "platform/desktop/window_loop.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>

#include "platform/desktop/desktop_input.h"
#include "platform/desktop/window.h"
#include "platform/render/renderer.h"
#include "platform/scene/engine.h"
#include "platform/scene/render_components.h"
#include "platform/scene/scene.h"
#include "platform/ui/frame_signature.h"
#include "platform/ui/graphic.h"
#include "platform/ui/text.h"
#include "platform/ui/text_field.h"

namespace vitrine::desktop {

namespace {

using Clock = std::chrono::steady_clock;

}  // namespace

WindowLoopResult RunWindowLoop(Engine& engine, Window& window, const WindowLoopOptions& options) {
  WindowLoopResult result;
  render::Renderer renderer(window.Flavor(), options.fonts);
  ui::FrameDrawList drawList;
  DesktopInput input;

  // Held to at least 1 x 1, so a drawable of zero size never reaches the engine or the renderer.
  auto pixels = [&] {
    Vector2 d = window.DrawableSize();
    return Vector2{std::max(d.x, 1.0f), std::max(d.y, 1.0f)};
  };
  engine.SetScreenSize(pixels());

  std::uint64_t lastSignature = 0;
  bool drawnOnce = false;
  bool mustDraw = true;  // input, a resize or an exposure: draw even an unchanged picture
  bool changed = true;
  engine.SetService<ui::FrameDrawList>(&drawList);
  engine.MainQueue()->SetWakeUp(window.WakeUp());
  engine.drawHook = [&](Scene& scene) {
    Vector2 size = pixels();
    drawList.Build(scene);
    std::uint64_t signature = ui::PictureSignature(drawList.Frame(), size);
    // Kept apart from mustDraw: input can force a redraw of the same picture without marking it as
    // changed.
    changed = !drawnOnce || signature != lastSignature;
    lastSignature = signature;
    if (!changed && !mustDraw) return;
    renderer.Draw(drawList.Frame(), int(size.x), int(size.y));
    window.Present(renderer);
    ++result.drawn;
    if (!drawnOnce && options.firstFrameShown) options.firstFrameShown();
    drawnOnce = true;
  };
  // Whatever happens below, the engine must not keep pointers into this frame.
  struct Restore {
    // Declared after the renderer and draw list, so it is destroyed before them, on an exception
    // too.
    Engine& engine;
    ~Restore() {
      engine.MainQueue()->SetWakeUp(nullptr);
      engine.drawHook = nullptr;
      engine.SetService<ui::FrameDrawList>(nullptr);
    }
  } restore{engine};

  Clock::time_point last = Clock::now();
  Clock::time_point nextFrame = last;
  bool hadInput = true;
  while (options.maxFrames == 0 || result.frames < options.maxFrames) {
    if (options.beforeFrame) options.beforeFrame();
    bool idle = drawnOnce && !hadInput && !changed && engine.TaskCount() == 0 && !engine.MainQueue()->HasWork();
    if (idle) {
      ++result.idleWaits;
      if (window.WaitEvents(kIdleWait, input)) ++result.queueWakes;
    } else {
      if (options.paced) {
        Clock::time_point now = Clock::now();
        // The period runs from the previous frame's start, so a 10 ms step leaves about 6.7 ms to
        // sleep.
        if (nextFrame > now) std::this_thread::sleep_for(nextFrame - now);
      }
      window.WaitEvents(0, input);
    }
    bool quit = false;
    // Once one request is allowed, allowQuit is not called for the rest.
    for (QuitReason why : input.TakeQuitRequests()) quit = quit || !options.allowQuit || options.allowQuit(why);
    if (quit) {
      result.quit = true;
      break;
    }
    const bool mouseMoved = input.TakeMouseMoved();
    if (options.showPointer) window.ShowPointer(options.showPointer(mouseMoved));
    hadInput = input.HadEvents();
    bool resized = input.TakeResized();
    if (resized) engine.SetScreenSize(pixels());
    mustDraw = hadInput || resized;

    Clock::time_point now = Clock::now();
    double dt = std::chrono::duration<double>(now - last).count();
    // Time beyond the limit is dropped, not carried over: a full 0.25 s idle wait advances the
    // engine by 0.1 s.
    dt = std::clamp(dt, 0.0, kLongestFrame);
    last = now;
    nextFrame = now + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(kFramePeriod));

    engine.GetInput().Apply(input.TakeFrame(float(dt)));
    engine.Step(float(dt));
    ++result.frames;
  }
  return result;
}

}  // namespace vitrine::desktop
