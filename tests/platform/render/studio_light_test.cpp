#include "platform/render/studio_light.h"

#include <gtest/gtest.h>

#include <cmath>

namespace vitrine::render {
namespace {

constexpr float kPi = 3.14159265358979f;

Vector3 Unit(Vector3 v) { return v * (1 / std::sqrt(Vector3::Dot(v, v))); }

float Luminance(Vector3 c) { return 0.2126f * c.x + 0.7152f * c.y + 0.0722f * c.z; }

// The light a matte surface facing `n` receives from the studio itself, over pi: the cosine-
// weighted integral, summed over a fine grid of directions.
Vector3 IrradianceByBruteForce(Vector3 n) {
  const int rows = 256, columns = 512;
  Vector3 sum{};
  for (int y = 0; y < rows; ++y)
    for (int x = 0; x < columns; ++x) {
      Vector2 uv{(float(x) + 0.5f) / columns, (float(y) + 0.5f) / rows};
      Vector3 d = LatLongToDirection(uv);
      float cosine = Vector3::Dot(n, d);
      if (cosine <= 0) continue;
      float solidAngle = (2 * kPi / columns) * (kPi / rows) * std::sin(uv.y * kPi);
      sum += StudioRadiance(d) * (cosine * solidAngle);
    }
  return sum * (1 / kPi);
}

// A level's radiance averaged over the sphere.
Vector3 MeanRadiance(const StudioLight::Level& l) {
  Vector3 sum{};
  float weights = 0;
  for (int y = 0; y < l.height; ++y) {
    float w = std::sin((float(y) + 0.5f) / float(l.height) * kPi);
    for (int x = 0; x < l.width; ++x) {
      const float* p = &l.rgba[(std::size_t(y) * std::size_t(l.width) + std::size_t(x)) * 4];
      sum += Vector3{p[0], p[1], p[2]} * w;
      weights += w;
    }
  }
  return sum * (1 / weights);
}

TEST(StudioLight, DirectionsMapToTheirTexelAndBack) {
  const struct {
    Vector3 direction;
    Vector2 uv;
  } cases[] = {
      {{0, 0, 1}, {0.5f, 0.5f}},  {{1, 0, 0}, {0.75f, 0.5f}}, {{-1, 0, 0}, {0.25f, 0.5f}},
      {{0, 1, 0}, {0.5f, 0.0f}},  {{0, -1, 0}, {0.5f, 1.0f}}, {{0, 0.70710678f, 0.70710678f}, {0.5f, 0.25f}},
  };
  for (const auto& c : cases) {
    Vector2 uv = DirectionToLatLong(c.direction);
    EXPECT_NEAR(uv.x, c.uv.x, 1e-5f) << c.direction.x << "," << c.direction.y << "," << c.direction.z;
    EXPECT_NEAR(uv.y, c.uv.y, 1e-5f);
    Vector3 back = LatLongToDirection(c.uv);
    EXPECT_NEAR(Vector3::Dot(back, c.direction), 1, 1e-5f);
  }
}

TEST(StudioLight, TheHarmonicsGiveTheIrradianceOfTheStudioItself) {
  const StudioLight& studio = StudioLight::Get();
  // Up, down, towards the key light, away from it, sideways: nine coefficients keep the
  // broad shape of the light within a few percent of its brightest.
  const Vector3 normals[] = {{0, 1, 0}, {0, -1, 0}, Unit({-0.55f, 0.65f, 0.55f}), Unit({0.55f, -0.65f, -0.55f}),
                             {1, 0, 0}, {0, 0, 1}, {0, 0, -1}};
  const float brightest = Luminance(IrradianceByBruteForce(Unit({-0.55f, 0.65f, 0.55f})));
  for (Vector3 n : normals) {
    Vector3 want = IrradianceByBruteForce(n), got = studio.Irradiance(n);
    EXPECT_NEAR(Luminance(got), Luminance(want), 0.06f * brightest) << n.x << "," << n.y << "," << n.z;
  }
  // Brighter from above than from the floor, and brightest towards the key light.
  EXPECT_GT(Luminance(studio.Irradiance({0, 1, 0})), 2 * Luminance(studio.Irradiance({0, -1, 0})));
  EXPECT_GT(Luminance(studio.Irradiance(Unit({-0.55f, 0.65f, 0.55f}))), Luminance(studio.Irradiance({0, 1, 0})));
}

TEST(StudioLight, BlurredLevelsKeepTheLightAndSpreadIt) {
  const StudioLight& studio = StudioLight::Get();
  ASSERT_EQ(studio.levels.size(), 5u);
  const float mean = Luminance(MeanRadiance(studio.levels[0]));
  const Vector3 key = Unit({-0.55f, 0.65f, 0.55f}), floor{0, -1, 0};
  float lastPeak = 1e9f;
  for (std::size_t i = 0; i < studio.levels.size(); ++i) {
    const StudioLight::Level& l = studio.levels[i];
    EXPECT_EQ(l.width, 64 >> i);
    EXPECT_EQ(l.height, 32 >> i);
    EXPECT_NEAR(l.roughness, float(i) / 4, 1e-6f);
    // No level makes or loses much light overall ...
    EXPECT_NEAR(Luminance(MeanRadiance(l)), mean, 0.12f * mean) << "level " << i;
    // ... but each spreads the key light wider and dimmer than the one before.
    float peak = Luminance(studio.Radiance(int(i), key));
    EXPECT_LE(peak, lastPeak * 1.001f) << "level " << i;
    lastPeak = peak;
    EXPECT_GT(peak, Luminance(studio.Radiance(int(i), floor))) << "level " << i;
  }
  EXPECT_LT(lastPeak, 0.5f * Luminance(studio.Radiance(0, key)));
}

TEST(StudioLight, TheSplitSumTableReflectsNoMoreThanComesIn) {
  const StudioLight& studio = StudioLight::Get();
  const int n = studio.tableSize;
  ASSERT_EQ(studio.brdfTable.size(), std::size_t(n) * std::size_t(n) * 2);
  auto at = [&](int x, int y) {
    const float* p = &studio.brdfTable[(std::size_t(y) * std::size_t(n) + std::size_t(x)) * 2];
    return std::pair{p[0], p[1]};
  };
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) {
      auto [scale, bias] = at(x, y);
      EXPECT_GE(scale, 0);
      EXPECT_GE(bias, 0);
      EXPECT_LE(scale + bias, 1.02f) << x << "," << y;
    }
  // A smooth surface seen head-on reflects nearly all of a white f0 and barely any Fresnel
  // gain; seen edge-on the Fresnel part grows; a rough one loses light to its shadowing.
  auto [smoothScale, smoothBias] = at(n - 1, 0);
  EXPECT_GT(smoothScale + smoothBias, 0.9f);
  EXPECT_LT(smoothBias, 0.05f);
  EXPECT_GT(at(0, 0).second, smoothBias);
  auto [roughScale, roughBias] = at(n / 2, n - 1);
  EXPECT_LT(roughScale + roughBias, smoothScale + smoothBias);
}

}  // namespace
}  // namespace vitrine::render
