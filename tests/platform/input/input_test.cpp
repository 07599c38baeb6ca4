/*
 * Feeds hand-made frames to Input and checks what it then answers about buttons, axes, touches and
 * keys. A frame goes in through Apply, is queried, and EndFrame closes it. Axis movement and key
 * presses last until EndFrame, while a held button stays held until a later Apply says otherwise.
 * Each test starts from a fresh Input, so no state passes between tests.
 */
#include <gtest/gtest.h>

#include "platform/input/input.h"

namespace vitrine {
namespace {

Touch MakeTouch(TouchPhase phase, Vector2 pos, Vector2 delta = {}) { return {0, pos, delta, 1 / 60.0f, phase}; }

TEST(Input, ASingleTouchIsAlsoThePrimaryButtonWithItsMovementOnTheMouseAxes) {
  Input in;
  InputFrame f;
  f.touches = {MakeTouch(TouchPhase::Began, {10, 10})};
  in.Apply(f);
  EXPECT_TRUE(in.WasButtonPressed(MouseButton::Left));
  EXPECT_TRUE(in.IsButtonHeld(MouseButton::Left));
  in.EndFrame();

  f.touches = {MakeTouch(TouchPhase::Moved, {30, 5}, {20, -5})};
  in.Apply(f);
  EXPECT_FALSE(in.WasButtonPressed(MouseButton::Left));
  EXPECT_TRUE(in.IsButtonHeld(MouseButton::Left));
  EXPECT_FLOAT_EQ(in.Axis("Mouse X"), 20 * in.axisScale);
  EXPECT_FLOAT_EQ(in.Axis("Mouse Y"), -5 * in.axisScale);
  EXPECT_EQ(in.PointerPosition(), (Vector2{30, 5}));
  in.EndFrame();
  // EndFrame zeroes the movement but keeps the finger: it stays in the list as Stationary until
  // its Ended frame has been closed too.
  EXPECT_EQ(in.Axis("Mouse X"), 0);
  EXPECT_EQ(in.TouchCount(), 1);
  EXPECT_EQ(in.GetTouch(0).phase, TouchPhase::Stationary);

  f.touches = {MakeTouch(TouchPhase::Ended, {30, 5})};
  in.Apply(f);
  EXPECT_TRUE(in.WasButtonReleased(MouseButton::Left));
  EXPECT_FALSE(in.IsButtonHeld(MouseButton::Left));
  in.EndFrame();
  EXPECT_EQ(in.TouchCount(), 0);
}

TEST(Input, TwoTouchesAreNotAMouseButton) {
  Input in;
  InputFrame f;
  f.touches = {MakeTouch(TouchPhase::Began, {0, 0}), MakeTouch(TouchPhase::Began, {50, 0})};
  // Both touches come from the helper alike but for their position, so the second needs an id of
  // its own.
  f.touches[1].fingerId = 1;
  in.Apply(f);
  EXPECT_EQ(in.TouchCount(), 2);
  EXPECT_FALSE(in.IsButtonHeld(MouseButton::Left));
}

TEST(Input, MouseButtonsWheelAndKeysForOneFrame) {
  Input in;
  InputFrame f;
  f.mouseHeld[1] = true;
  f.scroll = 2;
  f.keysPressed = {Key::Space};
  in.Apply(f);
  EXPECT_TRUE(in.WasButtonPressed(MouseButton::Right));
  EXPECT_FLOAT_EQ(in.Axis("Mouse ScrollWheel"), 2 * in.scrollScale);
  EXPECT_TRUE(in.WasKeyPressed(Key::Space));
  EXPECT_FALSE(in.WasKeyPressed(Key::Escape));
  EXPECT_EQ(in.Axis("Horizontal"), 0);
  in.EndFrame();
  EXPECT_FALSE(in.WasKeyPressed(Key::Space));
  EXPECT_TRUE(in.IsButtonHeld(MouseButton::Right));
  // The empty frame no longer holds button 1, and that change alone counts as the release.
  in.Apply(InputFrame{});
  EXPECT_TRUE(in.WasButtonReleased(MouseButton::Right));
}

TEST(Input, APressAndReleaseInsideOneFrameShowBothEdges) {
  Input in;
  InputFrame f;
  // The held flag stays false, so comparing it between frames would miss this click; the two edge
  // flags carry it.
  f.mouseWentDown[1] = true;
  f.mouseWentUp[1] = true;
  in.Apply(f);
  EXPECT_TRUE(in.WasButtonPressed(MouseButton::Right));
  EXPECT_TRUE(in.WasButtonReleased(MouseButton::Right));
  EXPECT_FALSE(in.IsButtonHeld(MouseButton::Right));
}

}  // namespace
}  // namespace vitrine
