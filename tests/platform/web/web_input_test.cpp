// The page's DOM events folded into one frame's input: the same frames the desktop's SDL input
// makes, read back both as the InputFrame and through Input, as the components read them.
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "platform/input/input.h"
#include "platform/web/web_input.h"

namespace vitrine::web {
namespace {

constexpr float kDt = 1 / 60.0f;

// A phone's canvas: 360 x 640 CSS pixels drawn at a pixel ratio of 3.
class Page : public ::testing::Test {
 protected:
  // The first size is in CSS pixels, the second in buffer pixels. A point is scaled by 3 on each
  // axis and its y is counted from the bottom, so the tests write expected heights as 1920 minus
  // three times the page's y.
  void SetUp() override { in.SetSurface({360, 640}, {1080, 1920}); }
  // Hands the same frame to Input and to the test, so both views come from the same events. A test
  // that goes on to read edges or deltas through Input calls EndFrame before the next Take.
  InputFrame Take() {
    InputFrame f = in.TakeFrame(kDt);
    input.Apply(f);
    return f;
  }
  WebInput in;
  Input input;
};

TEST_F(Page, TheLeftButtonIsTouchZeroInBufferPixelsWithYUp) {
  in.MouseDown(0, {100, 200});
  InputFrame f = Take();
  ASSERT_EQ(f.touches.size(), 1u);
  EXPECT_EQ(f.touches[0].phase, TouchPhase::Began);
  EXPECT_EQ(f.touches[0].position, (Vector2{300, 1920 - 600}));
  EXPECT_TRUE(input.WasButtonPressed(MouseButton::Left));
  input.EndFrame();

  // Two moves before one frame add up: (10, -10) CSS pixels become 30 to the right and, since the
  // page counts y downwards, 30 up.
  in.MouseMove({105, 195}, {5, -5});
  in.MouseMove({110, 190}, {5, -5});
  f = Take();
  ASSERT_EQ(f.touches.size(), 1u);
  EXPECT_EQ(f.touches[0].phase, TouchPhase::Moved);
  EXPECT_EQ(f.touches[0].deltaPosition, (Vector2{30, 30}));
  EXPECT_FLOAT_EQ(input.Axis("Mouse X"), 30 * input.axisScale);
  input.EndFrame();

  // The lift still yields one last touch, marked Ended, and only the frame after it has no
  // touches.
  in.MouseUp(0, {110, 190});
  f = Take();
  ASSERT_EQ(f.touches.size(), 1u);
  EXPECT_EQ(f.touches[0].phase, TouchPhase::Ended);
  EXPECT_TRUE(input.WasButtonReleased(MouseButton::Left));
  input.EndFrame();
  EXPECT_TRUE(Take().touches.empty());
}

// A touch shows one phase per frame, so a click that fits into one frame shows Ended and its Began
// is not seen. The button edges are kept separately, so both the press and the release survive.
TEST_F(Page, APressAndReleaseInOneFrameStillGiveBothEdges) {
  in.MouseDown(0, {10, 10});
  in.MouseUp(0, {10, 10});
  InputFrame f = Take();
  EXPECT_TRUE(f.mouseWentDown[0]);
  EXPECT_TRUE(f.mouseWentUp[0]);
  ASSERT_EQ(f.touches.size(), 1u);
  EXPECT_EQ(f.touches[0].phase, TouchPhase::Ended);
}

TEST_F(Page, RightAndMiddleButtonsAreHeldButtonsNotTouches) {
  in.MouseDown(2, {10, 10});
  in.MouseDown(1, {10, 10});
  InputFrame f = Take();
  EXPECT_TRUE(f.touches.empty());
  EXPECT_TRUE(f.mouseHeld[1]) << "DOM button 2 is the right one";
  EXPECT_TRUE(f.mouseHeld[2]) << "DOM button 1 is the middle one";
  EXPECT_FALSE(f.mouseHeld[0]);
}

TEST_F(Page, TwoFingersTakeTheLowestFreeIdsAndAPinchMovesBoth) {
  // The browser's identifiers may be any numbers; the finger ids are given out from 0 in order of
  // arrival, so 17 becomes 0 and 4 becomes 1.
  in.TouchStart(17, {100, 100});
  in.TouchStart(4, {200, 300});
  InputFrame f = Take();
  ASSERT_EQ(f.touches.size(), 2u);
  EXPECT_EQ(f.touches[0].fingerId, 0);
  EXPECT_EQ(f.touches[1].fingerId, 1);
  input.EndFrame();

  in.TouchMove(17, {90, 90});
  in.TouchMove(4, {210, 310});
  f = Take();
  ASSERT_EQ(f.touches.size(), 2u);
  EXPECT_EQ(f.touches[0].deltaPosition, (Vector2{-30, 30}));
  EXPECT_EQ(f.touches[1].deltaPosition, (Vector2{30, -30}));
  input.EndFrame();

  // The first finger lifts: the second keeps id 1, and a new one takes the freed id 0.
  in.TouchEnd(17, {90, 90}, false);
  // This frame carries the end of the first finger, so id 0 is free again before the next finger
  // comes down.
  Take();
  input.EndFrame();
  in.TouchStart(99, {50, 50});
  f = Take();
  ASSERT_EQ(f.touches.size(), 2u);
  // The newcomer is listed first although the other finger is older: the order follows the finger
  // id, not the arrival.
  EXPECT_EQ(f.touches[0].fingerId, 0);
  EXPECT_EQ(f.touches[0].phase, TouchPhase::Began);
  EXPECT_EQ(f.touches[1].fingerId, 1);
  EXPECT_EQ(f.touches[1].phase, TouchPhase::Stationary);
}

TEST_F(Page, ACancelledTouchAndALostFocusEndAsCanceled) {
  in.TouchStart(1, {10, 10});
  Take();
  in.TouchEnd(1, {10, 10}, true);
  InputFrame f = Take();
  ASSERT_EQ(f.touches.size(), 1u);
  EXPECT_EQ(f.touches[0].phase, TouchPhase::Canceled);

  in.MouseDown(0, {5, 5});
  in.KeyDown("w", false);
  Take();
  // Losing the focus lets go of everything at once, since the page may not get the matching up
  // events. The button still reports its release, but the touch is Canceled rather than Ended.
  in.Blur();
  f = Take();
  ASSERT_EQ(f.touches.size(), 1u);
  EXPECT_EQ(f.touches[0].phase, TouchPhase::Canceled);
  EXPECT_FALSE(f.mouseHeld[0]);
  EXPECT_TRUE(f.mouseWentUp[0]);
  EXPECT_TRUE(f.keysHeld.empty());
}

TEST_F(Page, PointsOutsideTheCanvasAreClampedAndBrokenOnesDropped) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // Each axis is clamped on its own: x -50 becomes 0, and y 700 becomes 640, the canvas's bottom
  // edge, which is 0 when counted upwards.
  in.TouchStart(1, {-50, 700});
  InputFrame f = Take();
  ASSERT_EQ(f.touches.size(), 1u);
  EXPECT_EQ(f.touches[0].position, (Vector2{0, 0}));
  // Only two contacts come out of these events. Touch 2 never begins, touch 1 ignores its broken
  // move and stays Stationary, and touch 3 begins and ends within the frame.
  in.TouchStart(2, {nan, 10});
  in.TouchMove(1, {nan, nan});
  in.TouchStart(3, {100, 100});
  in.TouchEnd(3, {nan, 5}, false);  // ends where it was last seen
  in.Wheel(std::numeric_limits<double>::infinity(), WebInput::WheelUnit::Pixel);
  f = Take();
  ASSERT_EQ(f.touches.size(), 2u);
  EXPECT_EQ(f.touches[0].phase, TouchPhase::Stationary);
  EXPECT_EQ(f.touches[1].phase, TouchPhase::Ended);
  EXPECT_EQ(f.touches[1].position, (Vector2{300, 1920 - 300}));
  EXPECT_EQ(f.scroll, 0);
  in.TouchStart(4, {nan, 10});
  in.Wheel(std::numeric_limits<double>::quiet_NaN(), WebInput::WheelUnit::Line);
  EXPECT_FALSE(in.HadEvents()) << "what is dropped is no event";
}

// An XR session's selects: contacts already in buffer pixels, kept apart from the fingers even
// where the numbers are the same, clamped to the buffer like a touch.
TEST_F(Page, SelectsOfAnXrSessionAreContactsInBufferPixelsBesideTheFingers) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  in.TouchStart(0, {10, 10});
  // The ray's id equals the finger's on purpose; they must stay two contacts. Its point is already
  // in buffer pixels with y up, so (540, 960) is neither scaled nor flipped.
  in.RayPress(0, {540, 960});
  InputFrame f = Take();
  ASSERT_EQ(f.touches.size(), 2u);
  EXPECT_EQ(f.touches[0].position, (Vector2{30, 1920 - 30}));
  EXPECT_EQ(f.touches[1].position, (Vector2{540, 960}));
  EXPECT_EQ(f.touches[1].phase, TouchPhase::Began);
  input.EndFrame();

  in.TouchEnd(0, {10, 10}, false);
  // The point is clamped to the buffer: 2000 becomes 1080 and -5 becomes 0.
  in.RayRelease(0, {2000, -5}, false);
  in.RayRelease(7, {1, 1}, false);  // never pressed: nothing
  f = Take();
  ASSERT_EQ(f.touches.size(), 2u);
  EXPECT_EQ(f.touches[1].phase, TouchPhase::Ended);
  EXPECT_EQ(f.touches[1].position, (Vector2{1080, 0}));
  input.EndFrame();

  // A press with no point is dropped; a cancel where the point is gone ends where it was.
  in.RayPress(1, {nan, 5});
  in.RayPress(-1, {5, 5});
  EXPECT_FALSE(in.HadEvents());
  in.RayPress(2, {100, 200});
  Take();
  input.EndFrame();
  // Unlike a press, a release without a usable point may not be dropped, or the contact would stay
  // down.
  in.RayRelease(2, {nan, nan}, true);
  f = Take();
  ASSERT_EQ(f.touches.size(), 1u);
  EXPECT_EQ(f.touches[0].phase, TouchPhase::Canceled);
  EXPECT_EQ(f.touches[0].position, (Vector2{100, 200}));
}

TEST_F(Page, TheWheelCountsNotchesForwardPositiveInEveryUnitAndIsBounded) {
  struct Case {
    double deltaY;
    WebInput::WheelUnit unit;
    float notches;
  };
  // One notch is 100 pixels, 3 lines or one page, and the sign turns round because the DOM counts
  // scrolling down as positive: 250 pixels give -2.5. The last row would be ten billion notches
  // and stops at 1000.
  for (const Case& c : {Case{-100, WebInput::WheelUnit::Pixel, 1}, Case{250, WebInput::WheelUnit::Pixel, -2.5f},
                        Case{-3, WebInput::WheelUnit::Line, 1}, Case{2, WebInput::WheelUnit::Page, -2},
                        Case{-1e12, WebInput::WheelUnit::Pixel, 1000}}) {
    in.Wheel(c.deltaY, c.unit);
    EXPECT_FLOAT_EQ(Take().scroll, c.notches) << c.deltaY << " in unit " << int(c.unit);
  }
}

TEST_F(Page, KeysByTheirDomNamesWithEditingKeysRepeatingAndTextFromTheInput) {
  // For a name that is not known, the expected key is only a filler and is not compared.
  struct Case {
    const char* key;
    bool known;
    Key expected;
  };
  for (const Case& c : {Case{"Escape", true, Key::Escape}, Case{"Enter", true, Key::Return},
                        Case{"Backspace", true, Key::Backspace}, Case{"ArrowLeft", true, Key::Left},
                        Case{" ", true, Key::Space}, Case{"W", true, Key::W}, Case{"d", true, Key::D},
                        Case{"7", true, Key::Digit7}, Case{"x", false, Key::Space}, Case{"Shift", false, Key::Space}}) {
    Key k = Key::Space;
    EXPECT_EQ(WebInput::KeyFor(c.key, k), c.known) << c.key;
    if (c.known) {
      EXPECT_EQ(k, c.expected) << c.key;
    }
  }
  // The second argument marks the browser's auto-repeat. A repeated Backspace counts as another
  // press, a repeated Enter does not, and a key appears once among the held ones either way.
  in.KeyDown("Backspace", false);
  in.KeyDown("Backspace", true);
  in.KeyDown("Enter", false);
  in.KeyDown("Enter", true);  // a held Enter must not submit twice
  in.Text("Stra");
  in.Text("ße");
  InputFrame f = Take();
  EXPECT_EQ(f.keysPressed, (std::vector<Key>{Key::Backspace, Key::Backspace, Key::Return}));
  EXPECT_EQ(f.text, "Straße");
  EXPECT_EQ(f.keysHeld, (std::vector<Key>{Key::Backspace, Key::Return}));
  in.KeyUp("Enter");
  EXPECT_EQ(Take().keysHeld, (std::vector<Key>{Key::Backspace}));
}

TEST_F(Page, TheBrowsersBackIsTheBackKeyAndAResizeIsReportedOnce) {
  in.Back();
  in.Resized();
  EXPECT_TRUE(in.HadEvents());
  InputFrame f = Take();
  EXPECT_EQ(f.keysPressed, (std::vector<Key>{Key::Escape}));
  // The resize is not part of the frame, so it outlasts TakeFrame; asking for it clears it.
  EXPECT_TRUE(in.TakeResized());
  EXPECT_FALSE(in.TakeResized());
}

}  // namespace
}  // namespace vitrine::web
