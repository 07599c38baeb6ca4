#pragma once
// Driving an engine with the mouse as a user would, one engine frame per input.
#include "platform/scene/engine.h"

namespace vitrine::testing {

// Applies one frame of input and steps the engine.
inline void StepWith(Engine& engine, const InputFrame& f) {
  engine.GetInput().Apply(f);
  engine.Step();
}

// The mouse of one test: where it was last, so that each move reports its delta.
struct Mouse {
  Vector2 at;

  void MoveTo(Engine& engine, Vector2 p, bool held = false) {
    InputFrame f;
    f.mousePosition = p;
    f.mouseDelta = p - at;
    f.mouseHeld[0] = held;
    at = p;
    StepWith(engine, f);
  }
  // Moves there, presses and releases the primary button: three frames.
  void Click(Engine& engine, Vector2 p) {
    MoveTo(engine, p);
    MoveTo(engine, p, true);
    MoveTo(engine, p, false);
  }
};

}  // namespace vitrine::testing
