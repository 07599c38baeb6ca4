#include "platform/ar/room_view.h"

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/scene/graphics.h"
#include "platform/scene/render_components.h"

namespace vitrine::ar {

namespace {

struct MeshBuilder {
  Mesh mesh;
  // A rectangle from corner p along edges u and v; it faces u x v. The texture repeats
  // every `tile` metres along each edge.
  void Quad(Vector3 p, Vector3 u, Vector3 v, Vector2 tile) {
    Vector3 n = Vector3::Cross(u, v).Normalized();
    auto base = std::uint32_t(mesh.positions.size());
    Vector3 corners[4] = {p, p + u, p + u + v, p + v};
    float lu = u.Length() / tile.x, lv = v.Length() / tile.y;
    Vector2 uvs[4] = {{0, 0}, {lu, 0}, {lu, lv}, {0, lv}};
    for (int i = 0; i < 4; ++i) {
      mesh.positions.push_back(corners[i]);
      mesh.normals.push_back(n);
      mesh.uvs.push_back(uvs[i]);
    }
    for (std::uint32_t i : {0u, 1u, 2u, 0u, 2u, 3u}) mesh.indices.push_back(base + i);
  }
  std::shared_ptr<const Mesh> Finish(const char* name) {
    mesh.name = name;
    mesh.subMeshes = {{0, std::uint32_t(mesh.indices.size())}};
    Vector3 lo = mesh.positions.front(), hi = lo;
    for (Vector3 q : mesh.positions) {
      lo = {std::min(lo.x, q.x), std::min(lo.y, q.y), std::min(lo.z, q.z)};
      hi = {std::max(hi.x, q.x), std::max(hi.y, q.y), std::max(hi.z, q.z)};
    }
    mesh.bounds = Bounds::FromMinMax(lo, hi);
    return std::make_shared<const Mesh>(std::move(mesh));
  }
};

// A small deterministic hash for texture grain.
float Noise(int x, int y, int seed) {
  std::uint32_t h = std::uint32_t(x) * 374761393u + std::uint32_t(y) * 668265263u + std::uint32_t(seed) * 2246822519u;
  h = (h ^ (h >> 13)) * 1274126177u;
  return float((h ^ (h >> 16)) & 0xFFFF) / 65535.0f;
}

template <class F>
std::shared_ptr<const Texture> MakeTexture(const char* name, int size, F&& pixel) {
  std::vector<std::uint8_t> rgba(std::size_t(size) * std::size_t(size) * 4);
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      Color c = pixel(x, y);
      std::uint8_t* p = &rgba[(std::size_t(y) * std::size_t(size) + std::size_t(x)) * 4];
      p[0] = std::uint8_t(Clamp01(c.r) * 255 + 0.5f);
      p[1] = std::uint8_t(Clamp01(c.g) * 255 + 0.5f);
      p[2] = std::uint8_t(Clamp01(c.b) * 255 + 0.5f);
      p[3] = 255;
    }
  auto t = std::make_shared<Texture>();
  t->name = name;
  t->SetPixels(size, size, std::move(rgba));
  return t;
}

// Planks 0.2 m wide and 1.2 m long (one tile is 1.2 m square: six planks, staggered ends),
// the grain running along each plank.
std::shared_ptr<const Texture> FloorTexture() {
  return MakeTexture("ar/floor", 256, [](int x, int y) {
    const int width = 256 / 6 + 1;
    int plank = std::min(x / width, 5);
    int offset = (plank * 97) % 256;
    int along = (y + offset) % 256;
    int board = (y + offset) / 256;
    float tone = 0.82f + 0.3f * Noise(plank, board, 1);
    float across = float(x - plank * width);
    float grain = 0.93f + 0.07f * std::sin(across * 0.9f + std::sin(float(along) * 0.05f + float(plank)) * 2.5f) +
                  0.02f * Noise(x / 4, y / 16, 3);
    bool seam = x % width == 0 || along < 2;
    float k = seam ? 0.45f : tone * grain;
    return Color{0.62f * k, 0.43f * k, 0.27f * k, 1};
  });
}

// Noise that varies smoothly: the lattice values of Noise blended across cells of `cell`
// pixels, wrapping every `period` cells so that the texture tiles without a seam. The lattice
// and the blend weights along each axis are worked out once, so a pixel costs a few
// multiplications (the room is built with every scene, on the start's path).
class SmoothNoise {
 public:
  SmoothNoise(int size, int cell, int period, int seed) : period_(period), lattice_(std::size_t(period) * period) {
    for (int j = 0; j < period; ++j)
      for (int i = 0; i < period; ++i) lattice_[std::size_t(j) * period + i] = Noise(i, j, seed);
    cells_.resize(std::size_t(size));
    for (int x = 0; x < size; ++x) {
      const float f = float(x) / float(cell);
      const int c = int(std::floor(f));
      float t = f - float(c);
      cells_[std::size_t(x)] = {Wrap(c), Wrap(c + 1), t * t * (3 - 2 * t)};
    }
  }
  float operator()(int x, int y) const {
    const Cell& cx = cells_[std::size_t(x)];
    const Cell& cy = cells_[std::size_t(y)];
    const float* row0 = &lattice_[std::size_t(cy.i0) * period_];
    const float* row1 = &lattice_[std::size_t(cy.i1) * period_];
    const float a = row0[cx.i0] + (row0[cx.i1] - row0[cx.i0]) * cx.t;
    const float b = row1[cx.i0] + (row1[cx.i1] - row1[cx.i0]) * cx.t;
    return a + (b - a) * cy.t;
  }

 private:
  struct Cell {
    int i0, i1;
    float t;
  };
  int Wrap(int i) const { return ((i % period_) + period_) % period_; }
  int period_;
  std::vector<float> lattice_;
  std::vector<Cell> cells_;
};

// Plaster: soft clouds over a metre and a fine grain, with no edge to see from up close.
std::shared_ptr<const Texture> PlasterTexture(const char* name, Color tint) {
  constexpr int kSize = 512;
  const SmoothNoise clouds(kSize, 64, kSize / 64, 4), grain(kSize, 8, kSize / 8, 6);
  return MakeTexture(name, kSize, [&](int x, int y) {
    float k = 0.95f + 0.035f * clouds(x, y) + 0.015f * grain(x, y);
    return Color{tint.r * k, tint.g * k, tint.b * k, 1};
  });
}

std::shared_ptr<const Texture> RugTexture() {
  return MakeTexture("ar/rug", 256, [](int x, int y) {
    int dx = std::abs(x - 128), dy = std::abs(y - 128);
    int d = std::max(dx, dy);
    bool border = d > 110 || (d > 92 && d < 100);
    bool diamond = (dx + dy) % 40 < 6;
    float k = 0.97f + 0.03f * Noise(x / 8, y / 8, 5);
    if (border) return Color{0.75f * k, 0.62f * k, 0.30f * k, 1};
    if (diamond) return Color{0.85f * k, 0.80f * k, 0.70f * k, 1};
    return Color{0.55f * k, 0.12f * k, 0.12f * k, 1};
  });
}

std::shared_ptr<const Material> MakeMaterial(const char* name, Color base, std::shared_ptr<const Texture> texture,
                                             Vector3 emissive = {}) {
  auto m = std::make_shared<Material>();
  m->name = name;
  m->baseColor = base;
  m->baseColorTexture = std::move(texture);
  m->metallic = 0;
  m->roughness = 0.85f;
  m->emissive = emissive;
  return m;
}

void AddPart(SceneObject& parent, const char* name, std::shared_ptr<const Mesh> mesh,
             std::shared_ptr<const Material> material) {
  SceneObject& o = parent.CreateChild(name);
  auto& r = o.AddComponent<MeshRenderer>();
  r.mesh = std::move(mesh);
  r.materials = {std::move(material)};
  r.castsGroundShadow = false;  // the room is what shadows fall on
}

}  // namespace

void BuildRoomView(SceneObject& parent, const Room& room) {
  const float w = room.floorSize.x / 2, d = room.floorSize.y / 2, h = room.wallHeight;

  MeshBuilder floor;
  floor.Quad({-w, 0, -d}, {0, 0, 2 * d}, {2 * w, 0, 0}, {1.2f, 1.2f});
  AddPart(parent, "Floor", floor.Finish("ar/floor"), MakeMaterial("ar/floor", Color::White(), FloorTexture()));

  MeshBuilder rug;
  rug.Quad({-1.1f, 0.004f, -0.2f}, {0, 0, 2.4f}, {2.2f, 0, 0}, {2.2f, 2.4f});
  AddPart(parent, "Rug", rug.Finish("ar/rug"), MakeMaterial("ar/rug", Color::White(), RugTexture()));

  SceneObject& walls = parent.CreateChild("Walls");
  MeshBuilder plaster;
  plaster.Quad({-w, 0, d}, {0, h, 0}, {2 * w, 0, 0}, {1, 1});    // far (north), facing -z
  plaster.Quad({-w, 0, -d}, {2 * w, 0, 0}, {0, h, 0}, {1, 1});   // near (south), facing +z
  plaster.Quad({w, 0, -d}, {0, 0, 2 * d}, {0, h, 0}, {1, 1});    // east, facing -x
  plaster.Quad({-w, 0, -d}, {0, h, 0}, {0, 0, 2 * d}, {1, 1});   // west, facing +x
  AddPart(walls, "Plaster", plaster.Finish("ar/walls"),
          MakeMaterial("ar/wall", Color::White(), PlasterTexture("ar/wall", {0.86f, 0.84f, 0.78f, 1})));

  // The ceiling closes the room: looking up shows plaster, not the empty dark beyond.
  MeshBuilder ceiling;
  ceiling.Quad({-w, h, -d}, {2 * w, 0, 0}, {0, 0, 2 * d}, {1, 1});  // facing down
  AddPart(walls, "Ceiling", ceiling.Finish("ar/ceiling"),
          MakeMaterial("ar/ceiling", Color::White(), PlasterTexture("ar/ceiling", {0.90f, 0.90f, 0.88f, 1})));

  MeshBuilder skirting;
  const float s = 0.1f, e = 0.01f;
  skirting.Quad({-w, 0, d - e}, {0, s, 0}, {2 * w, 0, 0}, {1, 1});
  skirting.Quad({-w, 0, -d + e}, {2 * w, 0, 0}, {0, s, 0}, {1, 1});
  skirting.Quad({w - e, 0, -d}, {0, 0, 2 * d}, {0, s, 0}, {1, 1});
  skirting.Quad({-w + e, 0, -d}, {0, s, 0}, {0, 0, 2 * d}, {1, 1});
  AddPart(walls, "Skirting", skirting.Finish("ar/skirting"), MakeMaterial("ar/skirting", {0.95f, 0.95f, 0.93f, 1}, nullptr));

  // A bright window on the far wall and a door on the east wall: things to aim at.
  MeshBuilder window;
  window.Quad({-0.9f, 0.9f, d - 0.02f}, {0, 1.2f, 0}, {1.8f, 0, 0}, {1, 1});
  AddPart(walls, "Window", window.Finish("ar/window"),
          MakeMaterial("ar/window", {0.55f, 0.75f, 0.95f, 1}, nullptr, {0.35f, 0.5f, 0.7f}));
  MeshBuilder door;
  door.Quad({w - 0.02f, 0, 0.6f}, {0, 0, 0.9f}, {0, 2.05f, 0}, {1, 1});
  AddPart(walls, "Door", door.Finish("ar/door"), MakeMaterial("ar/door", {0.45f, 0.30f, 0.20f, 1}, nullptr));
}

void BuildSurfaceIndicator(SceneObject& object, float radius) {
  MeshBuilder ring;
  const int segments = 48;
  const float inner = radius * 0.78f;
  for (int i = 0; i < segments; ++i) {
    float a0 = float(i) / segments * 2 * kPi, a1 = float(i + 1) / segments * 2 * kPi;
    Vector3 o0{std::cos(a0) * inner, 0.006f, std::sin(a0) * inner}, o1{std::cos(a1) * inner, 0.006f, std::sin(a1) * inner};
    Vector3 p0{std::cos(a0) * radius, 0.006f, std::sin(a0) * radius}, p1{std::cos(a1) * radius, 0.006f, std::sin(a1) * radius};
    auto base = std::uint32_t(ring.mesh.positions.size());
    for (Vector3 q : {o0, p0, p1, o1}) {
      ring.mesh.positions.push_back(q);
      ring.mesh.normals.push_back(Vector3::Up());
      ring.mesh.uvs.push_back({0, 0});
    }
    // Facing up: (b - a) x (c - a) along +y for the order o0, o1, p1 (angles run x toward z).
    for (std::uint32_t k : {0u, 3u, 2u, 0u, 2u, 1u}) ring.mesh.indices.push_back(base + k);
  }
  auto& r = object.AddComponent<MeshRenderer>();
  r.mesh = ring.Finish("ar/indicator");
  r.castsGroundShadow = false;
  auto m = std::make_shared<Material>();
  m->name = "ar/indicator";
  m->baseColor = {1, 1, 1, 1};
  m->metallic = 0;
  m->emissive = {0.9f, 0.9f, 0.9f};
  m->doubleSided = true;
  r.materials = {m};
}

}  // namespace vitrine::ar
