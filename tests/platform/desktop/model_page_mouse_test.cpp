// A mouse on the model page's view through the desktop input: its left button is the
// window's touch.
#include <gtest/gtest.h>

#include <SDL.h>

#include "platform/desktop/desktop_input.h"
#include "support/sdl_events.h"
#include "viewer/model_page_fixture.h"

namespace vitrine {
namespace {

using namespace testing_model_page;
using vitrine::testing::sdl::Motion;

class MouseOnTheView : public ModelPageTest {
 protected:
  // The left button, the one that touches.
  static SDL_Event Button(Uint32 type, int x, int y) {
    return vitrine::testing::sdl::Button(type, SDL_BUTTON_LEFT, x, y);
  }
  void Feed(std::initializer_list<SDL_Event> events) {
    for (const SDL_Event& e : events) desktop.Feed(e);
    Frame(desktop.TakeFrame(1 / 60.f));
  }
  // Window points have y down: the view is the top half.
  void Drag(int y0, int y1) {
    Feed({Motion(100, y0, 0, 0)});
    Feed({Button(SDL_MOUSEBUTTONDOWN, 100, y0)});
    for (int i = 1; i <= 5; ++i) Feed({Motion(100 + 20 * i, y0, 20, 0)});
    if (y1 != y0) Feed({Motion(200, y1, 0, y1 - y0)});
  }
  desktop::DesktopInput desktop;
};

TEST_F(MouseOnTheView, AMouseDragReleasedOverTheViewCoastsAndMovingOffStopsIt) {
  page->ShowPage(model);
  Drag(200, 200);
  Feed({Button(SDL_MOUSEBUTTONUP, 200, 200)});
  float yaw = look->XRotationAxis();
  ASSERT_GT(look->XVelocity(), 0);
  for (int i = 0; i < 5; ++i) Feed({});
  EXPECT_GT(look->XRotationAxis(), yaw + 1e-3f);
  // The mouse, moved after the release, hovers again: off the view it stops the camera.
  Feed({Motion(200, 800, 0, 600)});
  EXPECT_EQ(look->XVelocity(), 0);
  EXPECT_FALSE(look->isPointerEnter);
}

TEST_F(MouseOnTheView, AMouseDragThatLeavesTheViewStopsAtOnce) {
  page->ShowPage(model);
  Drag(200, 800);
  EXPECT_EQ(look->XVelocity(), 0);
  float yaw = look->XRotationAxis();
  Feed({Button(SDL_MOUSEBUTTONUP, 200, 800)});
  for (int i = 0; i < 5; ++i) Feed({});
  EXPECT_FLOAT_EQ(look->XRotationAxis(), yaw);
}

}  // namespace
}  // namespace vitrine
