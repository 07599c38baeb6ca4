/*
 * Turns a camera's fields and transform into pixel rectangles, matrices and a visibility test, and
 * gives mesh renderers their world boxes. The viewport clamped by PixelRect feeds the aspect
 * ratio, which shapes the projection that Sees combines with the view matrix. CamerasInDrawOrder
 * filters by the same clamped viewport, then sorts. Results are computed afresh on each call.
 */
#include "platform/scene/render_components.h"

#include <algorithm>

#include "platform/scene/engine.h"
#include "platform/scene/scene.h"
#include "platform/scene/scene_object.h"

namespace vitrine {

Vector2 Camera::ScreenSize() const {
  Engine* engine = GetEngine();
  return engine ? engine->ScreenSize() : Engine::kDefaultScreenSize;
}

Rect Camera::PixelRect(Vector2 screen) const {
  auto finite = [](float v, float fallback) { return std::isfinite(v) ? v : fallback; };
  float x0 = Clamp(finite(viewport.x, 0), 0, 1), y0 = Clamp(finite(viewport.y, 0), 0, 1);
  // Clamps the edges, not the width: x = -0.5 with width 1 leaves 0 to 0.5, half the screen.
  float x1 = Clamp(finite(viewport.x + viewport.width, 1), 0, 1);
  float y1 = Clamp(finite(viewport.y + viewport.height, 1), 0, 1);
  return {x0 * screen.x, y0 * screen.y, std::max(0.0f, x1 - x0) * screen.x, std::max(0.0f, y1 - y0) * screen.y};
}

float Camera::Aspect(Vector2 screen) const {
  Rect r = PixelRect(screen);
  // An empty rectangle gives 1, which avoids a division by zero.
  return r.width > 0 && r.height > 0 ? r.width / r.height : 1;
}

Matrix4x4 Camera::ViewMatrix() const {
  const Transform& t = GetTransform();
  return Matrix4x4::TRS(t.Position(), t.Rotation(), Vector3::One()).Inverse();
}

Matrix4x4 Camera::ProjectionMatrix(float aspect) const {
  return Matrix4x4::Perspective(fieldOfView, aspect, nearClip, farClip);
}

bool Camera::Sees(const Bounds& b) const { return Sees(b, Aspect()); }

bool Camera::Sees(const Bounds& b, float aspect) const {
  // Each corner in clip space; the box is out when all eight lie beyond one plane.
  Matrix4x4 m = ProjectionMatrix(aspect) * ViewMatrix();
  Vector3 mn = b.Min(), mx = b.Max();
  int outside[6] = {};
  for (int i = 0; i < 8; ++i) {
    // The bits of i pick the corner: i = 5 takes max x, min y, max z.
    Vector3 p{(i & 1) ? mx.x : mn.x, (i & 2) ? mx.y : mn.y, (i & 4) ? mx.z : mn.z};
    float x = m.At(0, 0) * p.x + m.At(0, 1) * p.y + m.At(0, 2) * p.z + m.At(0, 3);
    float y = m.At(1, 0) * p.x + m.At(1, 1) * p.y + m.At(1, 2) * p.z + m.At(1, 3);
    float z = m.At(2, 0) * p.x + m.At(2, 1) * p.y + m.At(2, 2) * p.z + m.At(2, 3);
    float w = m.At(3, 0) * p.x + m.At(3, 1) * p.y + m.At(3, 2) * p.z + m.At(3, 3);
    // Comparing with w undivided keeps corners behind the camera on the correct side. A NaN corner
    // counts as outside nothing, so its box is seen.
    outside[0] += x < -w;
    outside[1] += x > w;
    outside[2] += y < -w;
    outside[3] += y > w;
    outside[4] += z < -w;
    outside[5] += z > w;
  }
  for (int n : outside)
    if (n == 8) return false;
  return true;
}

std::vector<Camera*> CamerasInDrawOrder(const Scene& scene) { return CamerasInDrawOrder(scene.FindAll<Camera>()); }

std::vector<Camera*> CamerasInDrawOrder(std::vector<Camera*> found) {
  std::vector<Camera*> out;
  for (Camera* c : found) {
    if (!c->IsActiveAndEnabled()) continue;
    // Written as a negated positive test so that NaN is rejected too.
    if (!(c->nearClip > 0 && c->farClip > c->nearClip && std::isfinite(c->farClip))) continue;
    if (!(c->fieldOfView > 0 && c->fieldOfView < 180)) continue;
    // A unit screen suffices, since only emptiness matters here.
    Rect r = c->PixelRect(Vector2{1, 1});
    if (!(r.width > 0 && r.height > 0)) continue;
    out.push_back(c);
  }
  std::stable_sort(out.begin(), out.end(), [](Camera* a, Camera* b) { return a->depth < b->depth; });
  return out;
}

Bounds MeshRenderer::WorldBounds() const {
  const Transform& t = GetTransform();
  if (!mesh) return {t.Position(), {}};
  Vector3 mn = mesh->bounds.Min(), mx = mesh->bounds.Max();
  // Starts from corner 0, so the box never takes in an unrelated point. A unit cube turned 45
  // degrees about y becomes about 1.41 wide in x and z.
  Bounds out{t.TransformPoint(mn), {}};
  for (int i = 1; i < 8; ++i) {
    Vector3 corner{(i & 1) ? mx.x : mn.x, (i & 2) ? mx.y : mn.y, (i & 4) ? mx.z : mn.z};
    out.Encapsulate(t.TransformPoint(corner));
  }
  return out;
}

}  // namespace vitrine
