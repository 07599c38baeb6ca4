// SDL's events turned into one frame's input, fed as synthetic events (no window, no SDL_Init),
// and read back both as the InputFrame and through Input, as the engine's components read it.
#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "platform/input/input.h"
#include "platform/desktop/desktop_input.h"
#include "support/sdl_events.h"

namespace vitrine::desktop {
namespace {

using namespace vitrine::testing::sdl;

// Passed to each TakeFrame; a touch's deltaTime is compared with it for exact equality, so the
// value must come through unchanged.
constexpr float kDt = 1 / 60.0f;

// A high-DPI window: 540 x 960 points drawn at 1080 x 1920 pixels.
class Desktop : public ::testing::Test {
 protected:
  // Pixels are twice the points on both axes and y is turned over, so a mouse event at (x, y) is
  // expected at (2x, 1920 - 2y).
  void SetUp() override { in.SetSurface({540, 960}, {1080, 1920}); }
  // Closes the frame and applies it to input, so a test can check the raw frame and the component
  // view of the same events. It does not call input.EndFrame(); a test that goes on to another
  // frame does that itself.
  InputFrame Take() {
    InputFrame f = in.TakeFrame(kDt);
    input.Apply(f);
    return f;
  }
  DesktopInput in;
  Input input;  // what the components read
};

TEST_F(Desktop, TheLeftButtonIsTouchZeroInDrawablePixelsWithYUp) {
  in.Feed(Button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 100, 200));
  InputFrame f = Take();
  ASSERT_EQ(f.touches.size(), 1u);
  EXPECT_EQ(f.touches[0].fingerId, 0);
  EXPECT_EQ(f.touches[0].phase, TouchPhase::Began);
  // The event is 200 points below the top, which is 400 pixels, so it lies 1920 - 400 = 1520
  // pixels above the bottom.
  EXPECT_EQ(f.touches[0].position, (Vector2{200, 1920 - 400}));
  EXPECT_TRUE(input.WasButtonPressed(MouseButton::Left));
  input.EndFrame();

  // Two motions in one frame add up; the drag is in pixels, y up.
  in.Feed(Motion(105, 195, 5, -5));
  in.Feed(Motion(110, 190, 5, -5));
  f = Take();
  ASSERT_EQ(f.touches.size(), 1u);
  EXPECT_EQ(f.touches[0].phase, TouchPhase::Moved);
  // The two steps of (5, -5) points sum to (10, -10); doubled and with y turned over that is (20,
  // 20).
  EXPECT_EQ(f.touches[0].deltaPosition, (Vector2{20, 20}));
  EXPECT_EQ(f.touches[0].deltaTime, kDt);
  EXPECT_EQ(input.TouchCount(), 1);
  EXPECT_TRUE(input.IsButtonHeld(MouseButton::Left));
  // The axis is the pixel delta times the scale read from input, so the check holds for whatever
  // scale is set.
  EXPECT_FLOAT_EQ(input.Axis("Mouse X"), 20 * input.axisScale);
  EXPECT_FLOAT_EQ(input.Axis("Mouse Y"), 20 * input.axisScale);
  input.EndFrame();

  // A frame without events: still down, not moving.
  f = Take();
  ASSERT_EQ(f.touches.size(), 1u);
  EXPECT_EQ(f.touches[0].phase, TouchPhase::Stationary);
  // The delta belongs to one frame: the 20 pixels of the frame before must not be carried over.
  EXPECT_EQ(f.touches[0].deltaPosition, (Vector2{0, 0}));
  input.EndFrame();

  in.Feed(Button(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, 110, 190));
  f = Take();
  ASSERT_EQ(f.touches.size(), 1u);
  EXPECT_EQ(f.touches[0].phase, TouchPhase::Ended);
  EXPECT_TRUE(input.WasButtonReleased(MouseButton::Left));
  input.EndFrame();
  // An ended touch is listed in the frame of its release and is gone from the next one.
  EXPECT_TRUE(Take().touches.empty());
  EXPECT_FALSE(input.IsButtonHeld(MouseButton::Left));
}

// Both events fall between two TakeFrame calls, so there is a single touch and its phase is
// already Ended; Began is never seen. Code that waits for Began would miss such a click, while the
// pressed and released edges in Input both survive although the button does not count as held.
TEST_F(Desktop, APressAndReleaseInsideOneFrameGivesBothEdges) {
  in.Feed(Button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 10, 10));
  in.Feed(Button(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, 10, 10));
  InputFrame f = Take();
  ASSERT_EQ(f.touches.size(), 1u);
  EXPECT_EQ(f.touches[0].phase, TouchPhase::Ended);
  EXPECT_TRUE(input.WasButtonPressed(MouseButton::Left));
  EXPECT_TRUE(input.WasButtonReleased(MouseButton::Left));
  EXPECT_FALSE(input.IsButtonHeld(MouseButton::Left));
}

TEST_F(Desktop, TheRightButtonAndMotionDriveTheMouseAxesWithoutATouch) {
  in.Feed(Button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_RIGHT, 50, 50));
  in.Feed(Motion(53, 48, 3, -2));
  InputFrame f = Take();
  EXPECT_TRUE(f.touches.empty());
  EXPECT_TRUE(input.IsButtonHeld(MouseButton::Right));
  EXPECT_FALSE(input.IsButtonHeld(MouseButton::Left));
  // Three points right are 6 pixels, and two points up (-2 in SDL's y) are +4.
  EXPECT_FLOAT_EQ(input.Axis("Mouse X"), 6 * input.axisScale);
  EXPECT_FLOAT_EQ(input.Axis("Mouse Y"), 4 * input.axisScale);
  // The motion ended at (53, 48) points, which is 106 pixels across and 96 down from the top.
  EXPECT_EQ(input.PointerPosition(), (Vector2{106, 1920 - 96}));
  input.EndFrame();

  in.Feed(Button(SDL_MOUSEBUTTONUP, SDL_BUTTON_RIGHT, 53, 48));
  Take();
  EXPECT_TRUE(input.WasButtonReleased(MouseButton::Right));
  // The release comes without a motion, so the axis falls back to zero instead of keeping the last
  // delta.
  EXPECT_FLOAT_EQ(input.Axis("Mouse X"), 0);
}

TEST_F(Desktop, TheWheelDrivesTheScrollAxisForwardPositive) {
  // All notches of a case are fed before one frame is taken, so expected is what they add up to
  // after the flip and the bound.
  struct Case {
    std::vector<float> notches;
    bool flipped;
    float expected;
  };
  const float huge = std::numeric_limits<float>::max(), nan = std::numeric_limits<float>::quiet_NaN();
  // The last case shows that the bound is applied as each event arrives, not to the finished sum:
  // -huge is held at -1000 and then 5 is added, giving -995. Summed first, the 5 would be lost in
  // float precision and the result would be -1000.
  for (const Case& c : std::vector<Case>{{{1}, false, 1},
                                         {{1, 1.5f}, false, 2.5f},
                                         {{-2}, false, -2},
                                         {{1}, true, -1},
                                         {{nan, 2}, false, 2},               // not finite: dropped
                                         {{huge, huge}, false, 1000},        // bounded, never inf
                                         {{-huge, 5}, false, -995}}) {
    for (float n : c.notches) in.Feed(Wheel(n, c.flipped));
    // The cases share one DesktopInput, so scroll left over from one would spoil the next.
    EXPECT_FLOAT_EQ(Take().scroll, c.expected);
    EXPECT_FLOAT_EQ(input.Axis("Mouse ScrollWheel"), c.expected * input.scrollScale);
    input.EndFrame();
  }
  EXPECT_FLOAT_EQ(Take().scroll, 0) << "the wheel is reported once";
}

TEST_F(Desktop, FingersAreTouchesWithTheLowestFreeIdsAndPinch) {
  // SDL's finger ids are arbitrary numbers; the touches get small ids in the order the fingers
  // went down, so 9001 becomes 0 and 42 becomes 1.
  in.Feed(Finger(SDL_FINGERDOWN, 9001, 0.25f, 0.5f));
  in.Feed(Finger(SDL_FINGERDOWN, 42, 0.75f, 0.5f));
  // SDL's made-up mouse events for the first finger must not add a touch of their own.
  in.Feed(Button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 135, 480, SDL_TOUCH_MOUSEID));
  in.Feed(Motion(136, 480, 1, 0, SDL_TOUCH_MOUSEID));
  InputFrame f = Take();
  ASSERT_EQ(f.touches.size(), 2u);
  EXPECT_EQ(f.touches[0].fingerId, 0);
  EXPECT_EQ(f.touches[1].fingerId, 1);
  // Finger events carry fractions of the window, not points: 0.25 of 1080 is 270, and half of 1920
  // is 960 from either edge.
  EXPECT_EQ(f.touches[0].position, (Vector2{270, 960}));
  EXPECT_EQ(f.touches[1].position, (Vector2{810, 960}));
  EXPECT_FALSE(f.mouseHeld[0]);
  EXPECT_EQ(f.mouseDelta, (Vector2{0, 0}));
  EXPECT_FALSE(input.IsButtonHeld(MouseButton::Left)) << "two fingers are not the primary button";
  input.EndFrame();

  // Pinch apart: each finger moves outwards by a tenth of the width.
  in.Feed(Finger(SDL_FINGERMOTION, 9001, 0.15f, 0.5f));
  in.Feed(Finger(SDL_FINGERMOTION, 42, 0.85f, 0.5f));
  f = Take();
  ASSERT_EQ(f.touches.size(), 2u);
  EXPECT_EQ(f.touches[0].phase, TouchPhase::Moved);
  // From 0.25 to 0.15 is a tenth of 1080 pixels to the left. The fractions are not exact in float,
  // hence the tolerance.
  EXPECT_NEAR(f.touches[0].deltaPosition.x, -108, 1e-3);
  EXPECT_NEAR(f.touches[1].deltaPosition.x, 108, 1e-3);
  input.EndFrame();

  // The first finger lifts; a new one takes its id, the other keeps its own.
  in.Feed(Finger(SDL_FINGERUP, 9001, 0.15f, 0.5f));
  f = Take();
  ASSERT_EQ(f.touches.size(), 2u);
  // The lifted finger still fills its place in this frame, so id 0 becomes free only for a finger
  // that goes down afterwards.
  EXPECT_EQ(f.touches[0].phase, TouchPhase::Ended);
  EXPECT_EQ(f.touches[1].phase, TouchPhase::Stationary);
  input.EndFrame();
  in.Feed(Finger(SDL_FINGERDOWN, 7, 0.5f, 0.1f));
  f = Take();
  ASSERT_EQ(f.touches.size(), 2u);
  // The new finger takes id 0 and is listed ahead of id 1, although it went down later.
  EXPECT_EQ(f.touches[0].fingerId, 0);
  EXPECT_EQ(f.touches[0].phase, TouchPhase::Began);
  EXPECT_EQ(f.touches[1].fingerId, 1);
}

TEST_F(Desktop, AFingerOutsideTheWindowIsClampedToItsEdge) {
  // x is held at 0, and y = 1.5 is held at the bottom edge, which is 0 once y points up. The
  // infinite coordinate below has no edge to be held at, so that finger gives no touch at all.
  in.Feed(Finger(SDL_FINGERDOWN, 1, -0.5f, 1.5f));
  in.Feed(Finger(SDL_FINGERDOWN, 2, std::numeric_limits<float>::infinity(), 0.5f));  // dropped
  InputFrame f = Take();
  ASSERT_EQ(f.touches.size(), 1u);
  EXPECT_EQ(f.touches[0].position, (Vector2{0, 0}));
}

TEST_F(Desktop, StrayFingerEventsChangeNothing) {
  in.Feed(Finger(SDL_FINGERMOTION, 5, 0.5f, 0.5f));  // went down before the window saw it
  in.Feed(Finger(SDL_FINGERUP, 5, 0.5f, 0.5f));
  // The mouse already makes its own touch with the left button, so counting this copy would give
  // two touches for one press.
  in.Feed(Finger(SDL_FINGERDOWN, 6, 0.5f, 0.5f, SDL_MOUSE_TOUCHID));  // made up from the mouse
  EXPECT_TRUE(Take().touches.empty());
  in.Feed(Finger(SDL_FINGERDOWN, 8, 0.5f, 0.5f));
  // The id is already down, so the second event must not open another touch.
  in.Feed(Finger(SDL_FINGERDOWN, 8, 0.5f, 0.5f));  // repeated
  EXPECT_EQ(Take().touches.size(), 1u);
}

TEST_F(Desktop, KeysEditingKeysRepeatAndTypedTextIsUtf8) {
  struct Case {
    SDL_Keycode sym;
    bool repeat;
    std::vector<Key> expected;
  };
  // Repeats get through for the keys that edit text, such as Backspace, Delete and Left, so
  // holding one goes on editing. For Escape, Return, Space and letters a repeat gives nothing.
  // Keypad Enter is folded into Return, and F5 has no Key to map to.
  const std::vector<Case> cases = {
      {SDLK_ESCAPE, false, {Key::Escape}},       {SDLK_ESCAPE, true, {}},
      {SDLK_RETURN, false, {Key::Return}},       {SDLK_KP_ENTER, false, {Key::Return}},
      {SDLK_RETURN, true, {}},                   {SDLK_BACKSPACE, true, {Key::Backspace}},
      {SDLK_DELETE, true, {Key::Delete}},        {SDLK_LEFT, true, {Key::Left}},
      {SDLK_RIGHT, false, {Key::Right}},         {SDLK_HOME, false, {Key::Home}},
      {SDLK_END, false, {Key::End}},             {SDLK_SPACE, false, {Key::Space}},
      {SDLK_SPACE, true, {}},                    {SDLK_TAB, false, {Key::Tab}},
      {SDLK_UP, false, {Key::Up}},               {SDLK_DOWN, false, {Key::Down}},
      {SDLK_a, false, {Key::A}},                 {SDLK_a, true, {}},
      {SDLK_7, false, {Key::Digit7}},            {SDLK_F5, false, {}},
  };
  // No key is let go between the cases, yet keypad Enter is still a press right after Return: a
  // down event that is not a repeat counts even when the same Key went down before.
  for (const Case& c : cases) {
    in.Feed(KeyDown(c.sym, KMOD_NONE, c.repeat));
    EXPECT_EQ(Take().keysPressed, c.expected) << SDL_GetKeyName(c.sym) << (c.repeat ? " (repeat)" : "");
  }

  in.Feed(KeyDown(SDLK_LEFT));
  in.Feed(KeyDown(SDLK_BACKSPACE));
  // Each event holds whole UTF-8 characters of more than one byte; the frame joins them in the
  // order they came.
  in.Feed(Text("ğ"));
  in.Feed(Text("ış"));
  InputFrame f = Take();
  EXPECT_EQ(f.keysPressed, (std::vector<Key>{Key::Left, Key::Backspace})) << "in the order pressed";
  EXPECT_EQ(f.text, "ğış");
  EXPECT_EQ(input.TypedText(), "ğış");
  EXPECT_TRUE(Take().text.empty()) << "text is reported once";
  EXPECT_FALSE(in.QuitRequested());
}

TEST_F(Desktop, AKeyIsHeldFromItsDownToItsUpAndLetGoWhenTheFocusIsLost) {
  in.Feed(KeyDown(SDLK_w));
  EXPECT_EQ(Take().keysHeld, std::vector<Key>{Key::W});
  EXPECT_TRUE(input.IsKeyHeld(Key::W));
  in.Feed(KeyDown(SDLK_w, KMOD_NONE, true));  // a repeat neither presses again nor adds one
  in.Feed(KeyDown(SDLK_LEFT));
  InputFrame f = Take();
  // Held keys are listed in the order they went down, while keysPressed below has only the new
  // one.
  EXPECT_EQ(f.keysHeld, (std::vector<Key>{Key::W, Key::Left}));
  EXPECT_EQ(f.keysPressed, std::vector<Key>{Key::Left});
  EXPECT_EQ(Take().keysHeld.size(), 2u) << "held across frames without events";
  SDL_Event up{};
  up.type = SDL_KEYUP;
  up.key.keysym.sym = SDLK_w;
  in.Feed(up);
  EXPECT_EQ(Take().keysHeld, std::vector<Key>{Key::Left});
  // The key's up event may go to another window once the focus is gone, so without this Left would
  // stay held for good.
  in.Feed(WindowEvent(SDL_WINDOWEVENT_FOCUS_LOST));
  EXPECT_TRUE(Take().keysHeld.empty());
  EXPECT_FALSE(input.IsKeyHeld(Key::Left));
}

TEST_F(Desktop, QuittingAndResizing) {
  // One event, the quit requests it must raise and the key presses it must leave; name only labels
  // a failure.
  struct Case {
    const char* name;
    SDL_Event event;
    std::vector<QuitReason> quits;
    std::vector<Key> keys;
  };
  SDL_Event quit{};
  quit.type = SDL_QUIT;
  const Uint16 chord = KMOD_LCTRL | KMOD_LALT | KMOD_LSHIFT;
  // Ctrl turns Q into a quit, and Alt and Shift together with it turn that into the staff chord.
  // Without Ctrl, Q stays a plain key whatever else is down.
  const std::vector<Case> cases = {
      {"Ctrl+Q", KeyDown(SDLK_q, KMOD_LCTRL), {QuitReason::QuitKey}, {}},
      {"right Ctrl+Q", KeyDown(SDLK_q, KMOD_RCTRL), {QuitReason::QuitKey}, {}},
      {"Ctrl+Shift+Q", KeyDown(SDLK_q, KMOD_LCTRL | KMOD_LSHIFT), {QuitReason::QuitKey}, {}},
      {"Ctrl+Q held (a repeat)", KeyDown(SDLK_q, KMOD_LCTRL, true), {}, {}},
      {"Ctrl+Alt+Shift+Q", KeyDown(SDLK_q, chord), {QuitReason::StaffChord}, {}},
      {"right-hand Ctrl+Alt+Shift+Q", KeyDown(SDLK_q, KMOD_RCTRL | KMOD_RALT | KMOD_RSHIFT), {QuitReason::StaffChord}, {}},
      {"Alt+Shift+Q", KeyDown(SDLK_q, KMOD_LALT | KMOD_LSHIFT), {}, {Key::Q}},
      {"Q alone", KeyDown(SDLK_q), {}, {Key::Q}},  // a key for the AR device, not a quit
      {"Escape", KeyDown(SDLK_ESCAPE), {}, {Key::Escape}},  // the back key, never a quit
      {"the close button", WindowEvent(SDL_WINDOWEVENT_CLOSE), {QuitReason::CloseButton}, {}},
      {"SDL_QUIT", quit, {QuitReason::Signal}, {}},
      {"a resize", WindowEvent(SDL_WINDOWEVENT_SIZE_CHANGED), {}, {}},
  };
  for (const Case& c : cases) {
    // A new object for each case keeps held keys and pending requests from leaking into the next.
    // It needs no SetSurface, since none of these events carries a position.
    DesktopInput fresh;
    fresh.Feed(c.event);
    EXPECT_EQ(fresh.QuitRequested(), !c.quits.empty()) << c.name;
    // QuitRequested only looks, so it can be asked first; taking the requests is what empties
    // them.
    EXPECT_EQ(fresh.TakeQuitRequests(), c.quits) << c.name;
    EXPECT_FALSE(fresh.QuitRequested()) << c.name << ": taken";
    // A Q that asked to quit must not also reach the scene as a key press.
    EXPECT_EQ(fresh.TakeFrame(kDt).keysPressed, c.keys) << c.name;
  }
  // Every request of a turn is kept, in order, for the caller to weigh.
  in.Feed(WindowEvent(SDL_WINDOWEVENT_CLOSE));
  in.Feed(KeyDown(SDLK_q, chord));
  EXPECT_EQ(in.TakeQuitRequests(), (std::vector<QuitReason>{QuitReason::CloseButton, QuitReason::StaffChord}));

  // SDL can send both events for a single resize; they set one flag, so the caller handles it
  // once.
  in.Feed(WindowEvent(SDL_WINDOWEVENT_SIZE_CHANGED));
  in.Feed(WindowEvent(SDL_WINDOWEVENT_RESIZED));
  EXPECT_TRUE(in.TakeResized());
  EXPECT_FALSE(in.TakeResized()) << "reported once";
}

TEST_F(Desktop, LosingTheFocusCancelsTouchesAndLetsGoOfTheButtons) {
  in.Feed(Button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 10, 10));
  in.Feed(Button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_RIGHT, 10, 10));
  Take();
  input.EndFrame();
  in.Feed(WindowEvent(SDL_WINDOWEVENT_FOCUS_LOST));
  InputFrame f = Take();
  ASSERT_EQ(f.touches.size(), 1u);
  // Canceled rather than Ended, so that a reader can tell a lost focus from a real release.
  EXPECT_EQ(f.touches[0].phase, TouchPhase::Canceled);
  EXPECT_FALSE(input.IsButtonHeld(MouseButton::Left));
  EXPECT_FALSE(input.IsButtonHeld(MouseButton::Right));
  // The right button has no touch to cancel, but it still gets its release edge, so whoever saw it
  // pressed also sees it let go.
  EXPECT_TRUE(input.WasButtonReleased(MouseButton::Right));
  input.EndFrame();
  // The release SDL may still send later finds nothing to end.
  in.Feed(Button(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, 10, 10));
  EXPECT_TRUE(Take().touches.empty());
}

TEST_F(Desktop, OnlyEventsTheAppLooksAtCountAsActivity) {
  SDL_Event joystick{};
  joystick.type = SDL_JOYAXISMOTION;
  in.Feed(joystick);
  in.Feed(WindowEvent(SDL_WINDOWEVENT_MOVED));
  // A key without a Key of its own is not activity either.
  in.Feed(KeyDown(SDLK_F5));
  EXPECT_FALSE(in.HadEvents());
  in.Feed(WindowEvent(SDL_WINDOWEVENT_EXPOSED));  // the picture must be drawn again
  EXPECT_TRUE(in.HadEvents());
  // Taking the frame is what clears the flag.
  in.TakeFrame(kDt);
  EXPECT_FALSE(in.HadEvents());
  in.Feed(Motion(1, 1, 1, 1));
  EXPECT_TRUE(in.HadEvents());
}

TEST_F(Desktop, OnlyARealMouseCountsAsTheMouseMoving) {
  EXPECT_FALSE(in.TakeMouseMoved());
  in.Feed(Motion(5, 5, 0, 0, SDL_TOUCH_MOUSEID));  // made up from a finger
  in.Feed(Finger(SDL_FINGERDOWN, 1, 0.5f, 0.5f));
  EXPECT_FALSE(in.TakeMouseMoved());
  // No frame is taken in this test: the flag is cleared by TakeMouseMoved itself, not by
  // TakeFrame.
  in.Feed(Motion(5, 5, 1, 0));
  EXPECT_TRUE(in.TakeMouseMoved());
  EXPECT_FALSE(in.TakeMouseMoved()) << "reported once";
}

}  // namespace
}  // namespace vitrine::desktop
