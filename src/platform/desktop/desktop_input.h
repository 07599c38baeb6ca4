#pragma once
// Desktop input: SDL's events folded into one frame's InputFrame (through FrameBuilder, as the
// browser's input does), the same structure the tests fill, so nothing above the engine can
// tell a person from a test. Needs no window: a test feeds it synthetic events.
//
//   DesktopInput input;
//   input.SetSurface({540, 960}, {1080, 1920});    // window points, drawable pixels
//   SDL_Event e;
//   while (SDL_PollEvent(&e)) input.Feed(e);
//   for (QuitReason why : input.TakeQuitRequests()) ...     // the caller decides
//   engine.GetInput().Apply(input.TakeFrame(frameTime));
//
// What it maps:
// - the left mouse button is touch 0 (Began on the press, Moved while it moves, Ended on the
//   release) and the primary button; a press and release inside one frame still give both
//   edges;
// - the right and middle buttons are held buttons; mouse motion is the frame's mouseDelta
//   (the axes "Mouse X"/"Mouse Y"); the wheel is the frame's scroll ("Mouse ScrollWheel"),
//   forward positive;
// - touch-screen fingers are touches with the lowest free ids, in id order; the mouse events
//   SDL makes up from fingers are ignored, so a finger is never counted twice;
// - keys: Escape, Return (and keypad Enter), Backspace, Delete, Tab, Space, arrows, Home, End,
//   W A S D Q E R F and the digits; held editing keys repeat; every key held is reported as
//   held until it goes up; typed text arrives as UTF-8 (SDL text input);
// - quit requests, each with its reason: Ctrl+Q, Ctrl+Alt+Shift+Q (the staff's chord), the
//   window's close button (or the window manager's close, e.g. Alt+F4) and SDL_QUIT (a signal,
//   SIGINT or SIGTERM, or the session ending); whether one ends the app is the caller's choice
//   (a kiosk ignores some). Escape is the back key, never a quit;
// - a size change is reported once; losing the focus cancels the touches and lets go of the
//   buttons; motion of a real mouse (not one SDL makes up from a finger) is reported once.
// Positions are drawable pixels with y up (window points times the drawable scale), so a
// high-DPI window hits what it draws; a finger outside the window is clamped to its edge, and
// a wheel or finger value that is not finite is dropped, and a frame's wheel is bounded to
// 1000 notches either way.
// Not handled: gamepads, a pen's pressure, a second mouse.
#include <SDL.h>

#include <vector>

#include "platform/desktop/quit_reason.h"
#include "platform/input/frame_builder.h"
#include "platform/input/input.h"
#include "platform/math/math.h"

namespace vitrine::desktop {

class DesktopInput {
 public:
  // The window's size in points and its drawable size in pixels (they differ on high-DPI
  // screens). Until set both are 1:1 at 540 x 960.
  void SetSurface(Vector2 windowPoints, Vector2 drawablePixels);

  // Folds one event into the frame being gathered.
  void Feed(const SDL_Event& event);
  // Events fed since the last TakeFrame (input or window events; others do not count).
  bool HadEvents() const { return events_ > 0; }

  // Whether a quit request is waiting to be taken.
  bool QuitRequested() const { return !quits_.empty(); }
  // The quit requests fed since the last take, in order.
  std::vector<QuitReason> TakeQuitRequests();
  // True once after the window's size changed.
  bool TakeResized();
  // True once after a real mouse moved.
  bool TakeMouseMoved();

  // The frame gathered so far; starts the next one. `frameTime` is the frame's length in
  // seconds (each touch's deltaTime).
  InputFrame TakeFrame(float frameTime);

 private:
  Vector2 ToPixels(float x, float y) const;  // window points, y down

  Vector2 points_{540, 960}, pixels_{540, 960};
  FrameBuilder frame_;
  std::vector<QuitReason> quits_;
  bool resized_ = false, mouseMoved_ = false;
  int events_ = 0;
};

}  // namespace vitrine::desktop
