#pragma once
// WebXR's space and the engine's: the conversions the browser's AR device (xr_device_web.h)
// makes for every pose, ray and hit. Plain values only, so they build (and are tested) on the
// desktop too.
//
// WebXR's space is right-handed with -z forward; the engine's is left-handed with +z forward,
// x right and y up in both: a point is mirrored in z, and a rotation keeps its turn about the
// mirrored axis, so its x and y parts change sign. The mirror is its own inverse.
//
//   Vector3 p = web::xr::ToEngine(xrPosition);          // and ToXr back
//   Vector3 far = web::xr::AlongRay(origin, rotation, 10);     // a ray's point, WebXR's space
//   std::optional<Vector2> px = web::xr::PixelOf(far, 60, {1080, 1920});
#include <optional>

#include "platform/math/math.h"

namespace vitrine::web::xr {

inline Vector3 ToEngine(Vector3 p) { return {p.x, p.y, -p.z}; }
inline Quaternion ToEngine(Quaternion q) { return {-q.x, -q.y, q.z, q.w}; }
inline Vector3 ToXr(Vector3 p) { return ToEngine(p); }
inline Quaternion ToXr(Quaternion q) { return ToEngine(q); }

// The point `distance` along a ray that starts at `origin` and runs along -z turned by
// `rotation` (a WebXR target ray's pose), in the same space.
Vector3 AlongRay(Vector3 origin, Quaternion rotation, float distance);

// The picture's pixel (y up from the bottom left) at which a point in the viewer's WebXR space
// is seen, by the engine's camera model: `verticalFieldOfView` degrees over the picture's
// height, the picture's aspect across. None for a point behind (or at) the eye, outside the
// picture, not finite, or for an empty picture.
std::optional<Vector2> PixelOf(Vector3 pointInView, float verticalFieldOfView, Vector2 picture);

}  // namespace vitrine::web::xr
