#pragma once
// Browser input: the page's DOM events folded into one frame's InputFrame through FrameBuilder,
// by the same rules as the desktop's SDL input, into the structure the tests fill too. It takes plain values (what the events carry),
// so it builds and is tested on the desktop too; web_window.cpp feeds it from the page.
//
//   WebInput input;
//   input.SetSurface({360, 640}, {1080, 1920});      // the canvas in CSS pixels, its drawing buffer
//   input.MouseDown(0, {120, 300});                  // from a mousedown's offset in the canvas
//   engine.GetInput().Apply(input.TakeFrame(frameTime));
//
// What it maps, as the desktop does:
// - the left mouse button is touch 0 and the primary button, right and middle are held
//   buttons; movement is the frame's mouseDelta; the wheel is the frame's scroll, a notch per
//   100 CSS pixels (or 3 lines, or a page), forward (up) positive, bounded to 1000 notches;
// - touch points are touches with the lowest free ids (the page stops the mouse events a
//   browser makes up from them, so a finger is not counted twice);
// - keys by the DOM's `key`: Escape, Enter, Backspace, Delete, Tab, " ", the arrows, Home,
//   End, the letters W A S D Q E R F and the digits; held editing keys repeat; typed text comes
//   from the page's text input (Text), not from the keys;
// - the browser's back (Back) is the back key, Escape;
// - losing the focus (Blur) cancels the touches and lets go of the buttons and keys;
// - an XR session's selects (RayPress / RayRelease) are contacts like a finger's.
// Positions are drawing-buffer pixels with y up (CSS pixels times the device pixel ratio);
// a point outside the canvas is clamped to its edge and one that is not finite is dropped.
#include <string_view>

#include "platform/input/frame_builder.h"
#include "platform/input/input.h"
#include "platform/math/math.h"

namespace vitrine::web {

class WebInput {
 public:
  // How a wheel event counts its delta (the DOM's deltaMode).
  enum class WheelUnit { Pixel = 0, Line = 1, Page = 2 };

  // The canvas's size in CSS pixels and its drawing buffer's in pixels. Until set, both are
  // 540 x 960.
  void SetSurface(Vector2 cssPixels, Vector2 bufferPixels);

  // Positions are CSS pixels from the canvas's top-left. Buttons as the DOM numbers them:
  // 0 left, 1 middle, 2 right.
  void MouseDown(int button, Vector2 at);
  void MouseUp(int button, Vector2 at);
  void MouseMove(Vector2 at, Vector2 movement);
  void Wheel(double deltaY, WheelUnit unit);
  void TouchStart(long id, Vector2 at);
  void TouchMove(long id, Vector2 at);
  void TouchEnd(long id, Vector2 at, bool cancelled);
  // A contact from an XR session's input (a phone's screen touch, a controller's select),
  // already at drawing-buffer pixels with y up (where its ray meets the picture); `source` is
  // the session's input number, kept apart from the page's touches.
  void RayPress(int source, Vector2 pixels);
  void RayRelease(int source, Vector2 pixels, bool cancelled);
  void KeyDown(std::string_view key, bool repeat);
  void KeyUp(std::string_view key);
  void Text(std::string_view utf8);
  void Back();
  void Blur();
  void Resized();

  // Events fed since the last TakeFrame that the app looks at.
  bool HadEvents() const { return events_ > 0; }
  // True once after a resize.
  bool TakeResized();
  // The frame gathered so far; starts the next one (`frameTime`: each touch's deltaTime).
  InputFrame TakeFrame(float frameTime);

  // The key a DOM `key` value names, if it is one the app uses.
  static bool KeyFor(std::string_view key, Key& out);

 private:
  bool ToPixels(Vector2 css, Vector2& out) const;

  Vector2 css_{540, 960}, pixels_{540, 960};
  FrameBuilder frame_;
  bool resized_ = false;
  int events_ = 0;
};

}  // namespace vitrine::web
