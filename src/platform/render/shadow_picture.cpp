#include "platform/render/shadow_picture.h"

#include <algorithm>
#include <cmath>

#include "platform/scene/graphics.h"

namespace vitrine::render {

namespace {

// How dark a surface at this nearness to the ground (1 on it, 0 at the frame's height) makes
// the shadow under it.
float Darkness(float nearness) { return 0.35f + 0.65f * nearness * nearness; }

// One pass of a bell-shaped blur along rows (`step` 1) or columns (`step` n) of an n x n
// picture, reaching `radius` texels each way; texels past the edge count as empty.
void Blur(std::vector<float>& picture, int n, bool alongRows, float radius) {
  const int r = std::max(1, int(std::ceil(radius)));
  const float sigma = std::max(0.5f, radius / 2);
  std::vector<float> weights(static_cast<std::size_t>(2 * r + 1));
  float total = 0;
  for (int k = -r; k <= r; ++k) total += weights[std::size_t(k + r)] = std::exp(-0.5f * float(k * k) / (sigma * sigma));
  for (float& w : weights) w /= total;
  std::vector<float> line(static_cast<std::size_t>(n));
  for (int a = 0; a < n; ++a) {
    auto at = [&](int b) -> float& {
      return alongRows ? picture[std::size_t(a) * std::size_t(n) + std::size_t(b)]
                       : picture[std::size_t(b) * std::size_t(n) + std::size_t(a)];
    };
    for (int b = 0; b < n; ++b) {
      float sum = 0;
      for (int k = std::max(-r, -b); k <= std::min(r, n - 1 - b); ++k) sum += at(b + k) * weights[std::size_t(k + r)];
      line[std::size_t(b)] = sum;
    }
    for (int b = 0; b < n; ++b) at(b) = line[std::size_t(b)];
  }
}

// A run of the index list drawn with one material.
struct Surface {
  std::size_t first, end;
  const Material* material;
};

// Whether a material's opacity changes over its surface with its base texture's alpha.
bool AlphaFromTexture(const Material* m) {
  return m && m->alphaMode != AlphaMode::Opaque && m->baseColorTexture && !m->baseColorTexture->rgba.empty();
}

}  // namespace

float SurfaceOpacity(const Material* m, Vector2 uv) {
  if (!m || m->alphaMode == AlphaMode::Opaque) return 1;
  float alpha = m->baseColor.a;
  if (AlphaFromTexture(m)) {
    const Texture& t = *m->baseColorTexture;
    const float u = std::isfinite(uv.x) ? uv.x - std::floor(uv.x) : 0, v = std::isfinite(uv.y) ? uv.y - std::floor(uv.y) : 0;
    const int i = std::clamp(int(u * float(t.width)), 0, t.width - 1), j = std::clamp(int(v * float(t.height)), 0, t.height - 1);
    alpha *= float(t.rgba[(std::size_t(j) * std::size_t(t.width) + std::size_t(i)) * 4 + 3]) / 255.0f;
  }
  if (m->alphaMode == AlphaMode::Mask) return alpha >= m->alphaCutoff ? 1.0f : 0.0f;
  return std::clamp(alpha, 0.0f, 1.0f);
}

std::vector<std::uint8_t> MakeShadowPicture(const std::vector<ShadowCaster>& casters, const ShadowFrame& frame,
                                            int pictureSize) {
  const int n = std::max(1, pictureSize);
  std::vector<float> cover(std::size_t(n) * std::size_t(n), 0.0f);
  const float sx = std::max(frame.size.x, 1e-6f), sz = std::max(frame.size.y, 1e-6f);
  const float height = std::max(frame.height, 1e-6f);
  // World x, z to texel coordinates (texel i's centre at i + 0.5).
  const float scaleX = float(n) / (2 * sx), scaleZ = float(n) / (2 * sz);
  const float originX = frame.ground.x - sx, originZ = frame.ground.z - sz;
  struct Point {
    float x, z, darkness;
  };
  std::vector<Point> points;
  auto mark = [&](int i, int j, float d) {
    if (i < 0 || j < 0 || i >= n || j >= n) return;
    float& c = cover[std::size_t(j) * std::size_t(n) + std::size_t(i)];
    c = std::max(c, d);
  };
  for (const ShadowCaster& caster : casters) {
    if (!caster.mesh) continue;
    const Mesh& mesh = *caster.mesh;
    points.resize(mesh.positions.size());
    for (std::size_t k = 0; k < mesh.positions.size(); ++k) {
      Vector3 w = caster.model.MultiplyPoint3x4(mesh.positions[k]);
      float nearness = 1 - std::clamp((w.y - frame.ground.y) / height, 0.0f, 1.0f);
      points[k] = {(w.x - originX) * scaleX, (w.z - originZ) * scaleZ, Darkness(nearness)};
    }
    const bool haveUvs = mesh.uvs.size() == mesh.positions.size();
    auto uvOf = [&](std::uint32_t k) { return haveUvs ? mesh.uvs[k] : Vector2{0, 0}; };
    std::vector<Surface> surfaces;
    if (mesh.subMeshes.empty()) surfaces.push_back({0, mesh.indices.size(), nullptr});
    for (std::size_t s = 0; s < mesh.subMeshes.size(); ++s) {
      const std::size_t first = std::min<std::size_t>(mesh.subMeshes[s].firstIndex, mesh.indices.size());
      const std::size_t end = std::min<std::size_t>(first + mesh.subMeshes[s].indexCount, mesh.indices.size());
      surfaces.push_back({first, end, s < caster.materials.size() ? caster.materials[s] : nullptr});
    }
    for (const Surface& surface : surfaces) {
      // A surface whose opacity is the same all over is weighed once; one whose texture's
      // alpha counts is weighed where each corner and each texel's centre fall on it.
      const bool textured = AlphaFromTexture(surface.material);
      const float uniform = SurfaceOpacity(surface.material, {0, 0});
      if (!textured && uniform <= 0) continue;
      for (std::size_t t = surface.first; t + 2 < surface.end; t += 3) {
        const std::uint32_t ia = mesh.indices[t], ib = mesh.indices[t + 1], ic = mesh.indices[t + 2];
        if (ia >= points.size() || ib >= points.size() || ic >= points.size()) continue;
        const Point &a = points[ia], &b = points[ib], &c = points[ic];
        // Every corner marks its own texel: parts thinner than a texel still cast a shadow.
        for (std::uint32_t k : {ia, ib, ic}) {
          const float opacity = textured ? SurfaceOpacity(surface.material, uvOf(k)) : uniform;
          mark(int(std::floor(points[k].x)), int(std::floor(points[k].z)), points[k].darkness * opacity);
        }
        const float area = (b.x - a.x) * (c.z - a.z) - (c.x - a.x) * (b.z - a.z);
        if (std::fabs(area) < 1e-12f || !std::isfinite(area)) continue;  // edge-on from above
        const int x0 = std::max(0, int(std::floor(std::min({a.x, b.x, c.x}))));
        const int x1 = std::min(n - 1, int(std::ceil(std::max({a.x, b.x, c.x}))));
        const int z0 = std::max(0, int(std::floor(std::min({a.z, b.z, c.z}))));
        const int z1 = std::min(n - 1, int(std::ceil(std::max({a.z, b.z, c.z}))));
        for (int j = z0; j <= z1; ++j)
          for (int i = x0; i <= x1; ++i) {
            const float px = float(i) + 0.5f, pz = float(j) + 0.5f;
            // Barycentric weights of the texel's centre; inside when all three share the sign.
            float wa = ((b.x - px) * (c.z - pz) - (c.x - px) * (b.z - pz)) / area;
            float wb = ((c.x - px) * (a.z - pz) - (a.x - px) * (c.z - pz)) / area;
            float wc = 1 - wa - wb;
            if (wa < 0 || wb < 0 || wc < 0) continue;
            float opacity = uniform;
            if (textured) {
              const Vector2 ua = uvOf(ia), ub = uvOf(ib), uc = uvOf(ic);
              opacity = SurfaceOpacity(surface.material, {wa * ua.x + wb * ub.x + wc * uc.x, wa * ua.y + wb * ub.y + wc * uc.y});
            }
            mark(i, j, (wa * a.darkness + wb * b.darkness + wc * c.darkness) * opacity);
          }
      }
    }
  }
  const float reachTexels = frame.reach * scaleX;
  Blur(cover, n, true, reachTexels);
  Blur(cover, n, false, frame.reach * scaleZ);
  std::vector<std::uint8_t> out(cover.size());
  for (std::size_t k = 0; k < cover.size(); ++k) out[k] = std::uint8_t(std::lround(std::clamp(cover[k], 0.0f, 1.0f) * 255));
  return out;
}

}  // namespace vitrine::render
