#pragma once
// A hash of everything that decides a frame's picture but the assets themselves: two frames
// with the same signature draw the same picture, so a window loop skips drawing the second.
//
//   std::uint64_t s = ui::PictureSignature(drawList.Frame(), screenPixels);
//   if (s != last) { renderer.Draw(...); last = s; }
#include <cstdint>

#include "platform/math/math.h"
#include "platform/ui/graphic.h"

namespace vitrine::ui {

std::uint64_t PictureSignature(const DrawFrame& frame, Vector2 screen);

}  // namespace vitrine::ui
