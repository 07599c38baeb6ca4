#pragma once
// The light around every object: a neutral photo studio (a soft gradient from a pale ceiling
// to a grey floor, a large key light high in front on the left, a dimmer fill on the right and
// a rim light behind), made on the CPU in high dynamic range and boiled down to what a surface
// needs to be lit by it cheaply:
//
//   - `levels`: the studio as a latitude-longitude picture (u around the vertical axis, v from
//     straight up to straight down), each level half the size of the one above and blurred for
//     a rougher surface: level i is what a mirror of roughness i / (levels - 1) reflects;
//   - `irradiance`: the light reaching a matte surface, as nine spherical-harmonic
//     coefficients, already divided by pi (diffuse = albedo * sum(c_i * Y_i(normal)));
//   - `brdfTable`: the split-sum scale and bias of the specular term, by (n.v, roughness).
//
// It is made once, on first use, and kept for the life of the process (StudioLight::Get);
// MakeStudioLight makes a fresh one (a benchmark times it).
//
//   const StudioLight& studio = StudioLight::Get();
//   Vector3 e = studio.Irradiance({0, 1, 0});            // a face looking up
//   glTexImage2D(..., level, GL_RGBA16F, l.width, l.height, 0, GL_RGBA, GL_FLOAT, l.rgba.data());
#include <array>
#include <vector>

#include "platform/math/math.h"

namespace vitrine::render {

struct StudioLight {
  struct Level {
    int width = 0, height = 0;
    float roughness = 0;
    std::vector<float> rgba;  // width x height x 4, rows from straight up down, linear light
  };
  std::vector<Level> levels;
  std::array<Vector3, 9> irradiance{};
  int tableSize = 0;
  std::vector<float> brdfTable;  // tableSize x tableSize x 2: x n.v, y roughness (rows up)

  // The shared one, made on first call (thread-safe).
  static const StudioLight& Get();

  // The light a matte surface facing `normal` (unit length) receives, over pi.
  Vector3 Irradiance(Vector3 normal) const;
  // The radiance seen along `direction` (unit length) in level `level`, nearest texel.
  Vector3 Radiance(int level, Vector3 direction) const;
};

// The studio's own radiance along a unit direction (y up), before any blurring.
Vector3 StudioRadiance(Vector3 direction);

// Makes the studio: `size` the width of the sharpest level (its height half of it; a power
// of two, at least 16), `levels` of them.
StudioLight MakeStudioLight(int size = 64, int levels = 5, int tableSize = 32);

// Latitude-longitude texture coordinates of a unit direction, and back: u = 0.5 looks along
// +z, u grows towards +x; v = 0 straight up. The mesh shader maps directions the same way.
Vector2 DirectionToLatLong(Vector3 direction);
Vector3 LatLongToDirection(Vector2 uv);

}  // namespace vitrine::render
