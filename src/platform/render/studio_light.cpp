#include "platform/render/studio_light.h"

#include <algorithm>
#include <cmath>

namespace vitrine::render {

namespace {

constexpr float kPi = 3.14159265358979f;

Vector3 Normalize(Vector3 v) {
  float length = std::sqrt(Vector3::Dot(v, v));
  return length > 0 ? v * (1 / length) : Vector3{0, 1, 0};
}

float SmoothStep(float edge0, float edge1, float x) {
  float t = std::clamp((x - edge0) / (edge1 - edge0), 0.0f, 1.0f);
  return t * t * (3 - 2 * t);
}

// A round soft box: full strength within `radius` degrees of its centre, fading to nothing
// over `soft` degrees more.
struct SoftBox {
  Vector3 centre;
  float radius, soft;
  Vector3 color;
};

const SoftBox kLights[] = {
    {Normalize({-0.55f, 0.65f, 0.55f}), 18, 14, {2.5f, 2.42f, 2.3f}},  // key: high, in front, left
    {Normalize({0.85f, 0.25f, 0.45f}), 22, 18, {0.55f, 0.57f, 0.62f}},  // fill: low, right
    {Normalize({0.15f, 0.55f, -0.82f}), 14, 12, {1.4f, 1.4f, 1.4f}},  // rim: behind, above
};

// A texel's share of the sphere: (2 pi / width) (pi / height) sin(theta).
float SolidAngle(int y, int width, int height) {
  float theta = (float(y) + 0.5f) / float(height) * kPi;
  return (2 * kPi / float(width)) * (kPi / float(height)) * std::sin(theta);
}

// The studio sampled at 2 x 2 points a texel (`fine`), so that the lights' edges are not
// stair-stepped, or at each texel's centre.
StudioLight::Level Sample(int width, int height, bool fine) {
  StudioLight::Level level{width, height, 0, std::vector<float>(std::size_t(width) * std::size_t(height) * 4)};
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      Vector3 sum{};
      const int samples = fine ? 4 : 1;
      for (int s = 0; s < samples; ++s) {
        Vector2 uv = fine ? Vector2{(float(x) + 0.25f + 0.5f * float(s & 1)) / float(width),
                                    (float(y) + 0.25f + 0.5f * float(s >> 1)) / float(height)}
                          : Vector2{(float(x) + 0.5f) / float(width), (float(y) + 0.5f) / float(height)};
        sum += StudioRadiance(LatLongToDirection(uv));
      }
      float* p = &level.rgba[(std::size_t(y) * std::size_t(width) + std::size_t(x)) * 4];
      p[0] = sum.x / float(samples), p[1] = sum.y / float(samples), p[2] = sum.z / float(samples), p[3] = 1;
    }
  return level;
}

// A texel of `source` per direction, with its radiance times solid angle.
struct Texel {
  Vector3 direction;
  Vector3 radiance;
  float solidAngle;
};

std::vector<Texel> Texels(const StudioLight::Level& source) {
  std::vector<Texel> out;
  out.reserve(std::size_t(source.width) * std::size_t(source.height));
  for (int y = 0; y < source.height; ++y)
    for (int x = 0; x < source.width; ++x) {
      const float* p = &source.rgba[(std::size_t(y) * std::size_t(source.width) + std::size_t(x)) * 4];
      Vector2 uv{(float(x) + 0.5f) / float(source.width), (float(y) + 0.5f) / float(source.height)};
      out.push_back({LatLongToDirection(uv), {p[0], p[1], p[2]}, SolidAngle(y, source.width, source.height)});
    }
  return out;
}

// What a mirror of this roughness reflects along each texel's direction (taking the viewer to
// look straight along the reflection, as the split sum does): the source weighted by the GGX
// lobe and the cosine around the direction. Only the source rows within the lobe's reach are
// visited: beyond an angle of asin(3.5 a) the lobe is under 1% of its peak.
StudioLight::Level Blurred(const std::vector<Texel>& source, int sourceWidth, int sourceHeight, int width, int height,
                           float roughness) {
  StudioLight::Level level{width, height, roughness, std::vector<float>(std::size_t(width) * std::size_t(height) * 4)};
  const float a = roughness * roughness, a2 = a * a;
  const float reach = (3.5f * a < 1 ? std::asin(3.5f * a) : kPi) + kPi / float(sourceHeight);
  for (int y = 0; y < height; ++y) {
    const float theta = (float(y) + 0.5f) / float(height) * kPi;
    const int first = std::max(0, int(std::floor((theta - reach) / kPi * float(sourceHeight))));
    const int last = std::min(sourceHeight - 1, int(std::ceil((theta + reach) / kPi * float(sourceHeight))));
    for (int x = 0; x < width; ++x) {
      Vector3 n = LatLongToDirection({(float(x) + 0.5f) / float(width), (float(y) + 0.5f) / float(height)});
      Vector3 sum{};
      float weights = 0;
      for (int row = first; row <= last; ++row)
        for (int column = 0; column < sourceWidth; ++column) {
          const Texel& t = source[std::size_t(row) * std::size_t(sourceWidth) + std::size_t(column)];
          float nl = Vector3::Dot(n, t.direction);
          if (nl <= 0) continue;
          float d = nl * nl * (a2 - 1) + 1;
          float w = a2 / (d * d) * nl * t.solidAngle;
          sum += t.radiance * w;
          weights += w;
        }
      float* p = &level.rgba[(std::size_t(y) * std::size_t(width) + std::size_t(x)) * 4];
      float s = weights > 0 ? 1 / weights : 0;
      p[0] = sum.x * s, p[1] = sum.y * s, p[2] = sum.z * s, p[3] = 1;
    }
  }
  return level;
}

// The nine real spherical harmonics of bands 0..2 at a unit direction.
std::array<float, 9> Harmonics(Vector3 d) {
  return {0.282095f,
          0.488603f * d.y,
          0.488603f * d.z,
          0.488603f * d.x,
          1.092548f * d.x * d.y,
          1.092548f * d.y * d.z,
          0.315392f * (3 * d.z * d.z - 1),
          1.092548f * d.x * d.z,
          0.546274f * (d.x * d.x - d.y * d.y)};
}

float RadicalInverse(unsigned bits) {
  bits = (bits << 16u) | (bits >> 16u);
  bits = ((bits & 0x55555555u) << 1u) | ((bits & 0xAAAAAAAAu) >> 1u);
  bits = ((bits & 0x33333333u) << 2u) | ((bits & 0xCCCCCCCCu) >> 2u);
  bits = ((bits & 0x0F0F0F0Fu) << 4u) | ((bits & 0xF0F0F0F0u) >> 4u);
  bits = ((bits & 0x00FF00FFu) << 8u) | ((bits & 0xFF00FF00u) >> 8u);
  return float(bits) * 2.3283064365386963e-10f;
}

// The split sum's second half: the GGX specular reflectance of a surface for a white and a
// black f0 (as scale and bias of f0), by importance-sampling the lobe's half vectors.
void SplitSum(float nv, float roughness, float& scale, float& bias) {
  constexpr unsigned kSamples = 64;
  const float a = roughness * roughness;
  const Vector3 v{std::sqrt(std::max(0.0f, 1 - nv * nv)), 0, nv};
  const float k = a / 2;
  scale = bias = 0;
  for (unsigned i = 0; i < kSamples; ++i) {
    float u1 = (float(i) + 0.5f) / float(kSamples), u2 = RadicalInverse(i);
    float phi = 2 * kPi * u2;
    float cosTheta = std::sqrt((1 - u1) / (1 + (a * a - 1) * u1));
    float sinTheta = std::sqrt(std::max(0.0f, 1 - cosTheta * cosTheta));
    Vector3 h{sinTheta * std::cos(phi), sinTheta * std::sin(phi), cosTheta};
    float vh = Vector3::Dot(v, h);
    Vector3 l = h * (2 * vh) - v;
    float nl = std::max(l.z, 0.0f), nh = std::max(h.z, 0.0f);
    vh = std::max(vh, 0.0f);
    if (nl <= 0) continue;
    float g = (nv / (nv * (1 - k) + k)) * (nl / (nl * (1 - k) + k));
    float visible = g * vh / (nh * nv);
    float fc = std::pow(1 - vh, 5.0f);
    scale += (1 - fc) * visible;
    bias += fc * visible;
  }
  scale /= float(kSamples);
  bias /= float(kSamples);
}

}  // namespace

Vector2 DirectionToLatLong(Vector3 d) {
  return {std::atan2(d.x, d.z) / (2 * kPi) + 0.5f, std::acos(std::clamp(d.y, -1.0f, 1.0f)) / kPi};
}

Vector3 LatLongToDirection(Vector2 uv) {
  float phi = (uv.x - 0.5f) * 2 * kPi, theta = uv.y * kPi;
  return {std::sin(theta) * std::sin(phi), std::cos(theta), std::sin(theta) * std::cos(phi)};
}

Vector3 StudioRadiance(Vector3 d) {
  // Ceiling to walls: pale and even; the floor darker and a touch warm, meeting the walls in a
  // soft band so that no hard horizon shows in a polished surface.
  const Vector3 ceiling{0.36f, 0.36f, 0.38f}, wall{0.2f, 0.2f, 0.21f}, floor{0.07f, 0.065f, 0.06f};
  Vector3 c = d.y >= 0 ? wall + (ceiling - wall) * SmoothStep(0, 1, d.y) : wall + (floor - wall) * SmoothStep(0, 0.35f, -d.y);
  // Each box's edge fades between the cosines of its two angles (no arc cosine per texel).
  static const auto edges = [] {
    std::array<std::pair<float, float>, std::size(kLights)> e{};
    for (std::size_t i = 0; i < e.size(); ++i)
      e[i] = {std::cos((kLights[i].radius + kLights[i].soft) * kPi / 180), std::cos(kLights[i].radius * kPi / 180)};
    return e;
  }();
  for (std::size_t i = 0; i < std::size(kLights); ++i)
    c += kLights[i].color * SmoothStep(edges[i].first, edges[i].second, Vector3::Dot(d, kLights[i].centre));
  return c;
}

StudioLight MakeStudioLight(int size, int levels, int tableSize) {
  StudioLight out;
  size = std::max(16, size);
  levels = std::clamp(levels, 1, 8);
  out.levels.push_back(Sample(size, size / 2, true));
  // The blurred levels all read a half-size copy: enough for lobes wider than its texels.
  const StudioLight::Level half = Sample(std::max(8, size / 2), std::max(4, size / 4), false);
  const std::vector<Texel> texels = Texels(half);
  for (int i = 1; i < levels; ++i) {
    int w = std::max(1, size >> i), h = std::max(1, (size / 2) >> i);
    out.levels.push_back(Blurred(texels, half.width, half.height, w, h, float(i) / float(levels - 1)));
  }
  // Irradiance: the radiance projected onto the harmonics, each band convolved with the
  // cosine lobe (pi, 2 pi / 3, pi / 4) and divided by pi.
  const float band[9] = {1, 2.0f / 3, 2.0f / 3, 2.0f / 3, 0.25f, 0.25f, 0.25f, 0.25f, 0.25f};
  for (const Texel& t : texels) {
    std::array<float, 9> y = Harmonics(t.direction);
    for (int i = 0; i < 9; ++i) out.irradiance[std::size_t(i)] += t.radiance * (y[std::size_t(i)] * t.solidAngle);
  }
  for (int i = 0; i < 9; ++i) out.irradiance[std::size_t(i)] = out.irradiance[std::size_t(i)] * band[i];
  out.tableSize = std::max(2, tableSize);
  out.brdfTable.resize(std::size_t(out.tableSize) * std::size_t(out.tableSize) * 2);
  for (int y = 0; y < out.tableSize; ++y)
    for (int x = 0; x < out.tableSize; ++x) {
      float nv = std::max((float(x) + 0.5f) / float(out.tableSize), 1e-3f);
      float roughness = (float(y) + 0.5f) / float(out.tableSize);
      float* p = &out.brdfTable[(std::size_t(y) * std::size_t(out.tableSize) + std::size_t(x)) * 2];
      SplitSum(nv, roughness, p[0], p[1]);
    }
  return out;
}

const StudioLight& StudioLight::Get() {
  static const StudioLight shared = MakeStudioLight();
  return shared;
}

Vector3 StudioLight::Irradiance(Vector3 n) const {
  std::array<float, 9> y = Harmonics(n);
  Vector3 e{};
  for (int i = 0; i < 9; ++i) e += irradiance[std::size_t(i)] * y[std::size_t(i)];
  return e;
}

Vector3 StudioLight::Radiance(int level, Vector3 direction) const {
  const Level& l = levels[std::size_t(std::clamp(level, 0, int(levels.size()) - 1))];
  Vector2 uv = DirectionToLatLong(direction);
  int x = std::clamp(int(uv.x * float(l.width)), 0, l.width - 1), y = std::clamp(int(uv.y * float(l.height)), 0, l.height - 1);
  const float* p = &l.rgba[(std::size_t(y) * std::size_t(l.width) + std::size_t(x)) * 4];
  return {p[0], p[1], p[2]};
}

}  // namespace vitrine::render
