/*
 * Keeps to WebXR's own space: AlongRay finds a point on a ray, and PixelOf projects a view-space
 * point onto the picture.
 */
#include "platform/web/xr_space.h"

#include <cmath>

namespace vitrine::web::xr {

Vector3 AlongRay(Vector3 origin, Quaternion rotation, float distance) {
  return origin + rotation * Vector3{0, 0, -distance};
}

std::optional<Vector2> PixelOf(Vector3 p, float verticalFieldOfView, Vector2 picture) {
  const float depth = -p.z;
  if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(depth) || !(depth > 1e-4f)) return std::nullopt;
  // Written as negated comparisons so that NaN is refused too.
  if (!(picture.x > 0) || !(picture.y > 0) || !(verticalFieldOfView > 0 && verticalFieldOfView < 180))
    return std::nullopt;
  const float t = std::tan(verticalFieldOfView * 0.5f * kDegToRad), aspect = picture.x / picture.y;
  const float nx = p.x / depth / (t * aspect), ny = p.y / depth / t;
  if (!(std::fabs(nx) <= 1) || !(std::fabs(ny) <= 1)) return std::nullopt;
  // With 90 degrees over 100 x 200, (0, 1, -2) has ny 0.5 and lands at about (50, 150).
  return Vector2{(nx + 1) * 0.5f * picture.x, (ny + 1) * 0.5f * picture.y};
}

}  // namespace vitrine::web::xr
