// Coarser copies of dense meshes: what merging vertices per cube keeps (place, shape, normals,
// texture coordinates, sub-meshes) and which copy a view draws.
#include "platform/scene/detail_levels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <set>
#include <tuple>

namespace vitrine {
namespace {

// A sheet of n x n quads over [x0, x0 + w] x [0, h] at z, facing -z, uvs from u0 to u1 across
// and 0 to 1 up, appended to `m` as a sub-mesh of its own.
void AddSheet(Mesh& m, int n, float x0, float w, float h, float z, float u0 = 0, float u1 = 1,
              Vector3 normal = {0, 0, -1}) {
  const auto base = std::uint32_t(m.positions.size());
  for (int j = 0; j <= n; ++j)
    for (int i = 0; i <= n; ++i) {
      const float s = float(i) / float(n), t = float(j) / float(n);
      m.positions.push_back({x0 + s * w, t * h, z});
      m.normals.push_back(normal);
      m.uvs.push_back({u0 + s * (u1 - u0), t});
    }
  SubMesh sub{std::uint32_t(m.indices.size()), 0};
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < n; ++i) {
      const std::uint32_t a = base + std::uint32_t(j * (n + 1) + i), b = a + 1, c = a + std::uint32_t(n + 1),
                          d = c + 1;
      m.indices.insert(m.indices.end(), {a, d, b, a, c, d});
    }
  sub.indexCount = std::uint32_t(m.indices.size()) - sub.firstIndex;
  m.subMeshes.push_back(sub);
}

void FitBounds(Mesh& m) {
  if (m.positions.empty()) return;
  Vector3 lo = m.positions[0], hi = lo;
  for (Vector3 p : m.positions) {
    lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
    hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
  }
  m.bounds = Bounds::FromMinMax(lo, hi);
}

// A closed box of side 1 at the origin, each face a grid of its own vertices with that face's
// normal (hard edges all round).
Mesh HardBox(int n) {
  Mesh m;
  const Vector3 normals[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
  for (const Vector3 nrm : normals) {
    // Two axes along the face.
    const Vector3 u = std::abs(nrm.x) > 0 ? Vector3{0, 1, 0} : Vector3{1, 0, 0};
    const Vector3 v = Vector3::Cross(nrm, u);
    const auto base = std::uint32_t(m.positions.size());
    for (int j = 0; j <= n; ++j)
      for (int i = 0; i <= n; ++i) {
        const float s = float(i) / float(n) - 0.5f, t = float(j) / float(n) - 0.5f;
        m.positions.push_back(nrm * 0.5f + u * s + v * t);
        m.normals.push_back(nrm);
      }
    for (int j = 0; j < n; ++j)
      for (int i = 0; i < n; ++i) {
        const std::uint32_t a = base + std::uint32_t(j * (n + 1) + i), b = a + 1, c = a + std::uint32_t(n + 1),
                            d = c + 1;
        m.indices.insert(m.indices.end(), {a, b, d, a, d, c});
      }
  }
  m.subMeshes = {{0, std::uint32_t(m.indices.size())}};
  FitBounds(m);
  return m;
}

// What every coarser copy must hold to: indices in range, no vertex left unused, triangles of
// three distinct corners in three distinct places and none repeated in its sub-mesh, sub-meshes
// in place one after the other, positions within a cube of the mesh's box, unit normals, uvs in
// the range of the mesh's.
void ExpectSound(const Mesh& full, const Mesh& coarse, float cell, const std::string& what) {
  SCOPED_TRACE(what);
  ASSERT_EQ(coarse.subMeshes.size(), full.subMeshes.size());
  std::uint32_t next = 0;
  for (const SubMesh& s : coarse.subMeshes) {
    EXPECT_EQ(s.firstIndex, next);
    EXPECT_EQ(s.indexCount % 3, 0u);
    next += s.indexCount;
    std::set<std::tuple<std::uint32_t, std::uint32_t, std::uint32_t>> seen;
    for (std::uint32_t t = s.firstIndex; t < s.firstIndex + s.indexCount; t += 3) {
      std::uint32_t k[3] = {coarse.indices[t], coarse.indices[t + 1], coarse.indices[t + 2]};
      for (std::uint32_t i : k) ASSERT_LT(i, coarse.positions.size());
      EXPECT_FALSE(coarse.positions[k[0]] == coarse.positions[k[1]] || coarse.positions[k[1]] == coarse.positions[k[2]] ||
                   coarse.positions[k[0]] == coarse.positions[k[2]])
          << "a triangle with two corners in one place";
      std::rotate(k, std::min_element(k, k + 3), k + 3);
      EXPECT_TRUE(seen.insert({k[0], k[1], k[2]}).second) << "a repeated triangle";
    }
  }
  EXPECT_EQ(next, coarse.indices.size());
  std::vector<bool> used(coarse.positions.size());
  for (std::uint32_t i : coarse.indices) used[i] = true;
  EXPECT_TRUE(std::all_of(used.begin(), used.end(), [](bool u) { return u; })) << "an unused vertex";
  const Vector3 lo = full.bounds.Min(), hi = full.bounds.Max();
  const float slack = 1e-4f;
  for (const Vector3 p : coarse.positions) {
    EXPECT_GE(p.x, lo.x - slack);
    EXPECT_GE(p.y, lo.y - slack);
    EXPECT_GE(p.z, lo.z - slack);
    EXPECT_LE(p.x, hi.x + slack);
    EXPECT_LE(p.y, hi.y + slack);
    EXPECT_LE(p.z, hi.z + slack);
  }
  if (!coarse.positions.empty()) {
    // The copy's box reaches to within a cube of each side of the mesh's.
    const Vector3 clo = coarse.bounds.Min(), chi = coarse.bounds.Max();
    EXPECT_LE(clo.x - lo.x, cell + slack);
    EXPECT_LE(clo.y - lo.y, cell + slack);
    EXPECT_LE(clo.z - lo.z, cell + slack);
    EXPECT_LE(hi.x - chi.x, cell + slack);
    EXPECT_LE(hi.y - chi.y, cell + slack);
    EXPECT_LE(hi.z - chi.z, cell + slack);
  }
  ASSERT_EQ(coarse.normals.size(), full.normals.empty() ? 0 : coarse.positions.size());
  for (const Vector3 n : coarse.normals) EXPECT_NEAR(n.Length(), 1, 1e-4f);
  ASSERT_EQ(coarse.uvs.size(), full.uvs.empty() ? 0 : coarse.positions.size());
  if (!full.uvs.empty()) {
    Vector2 ulo = full.uvs[0], uhi = ulo;
    for (Vector2 uv : full.uvs)
      ulo = {std::min(ulo.x, uv.x), std::min(ulo.y, uv.y)}, uhi = {std::max(uhi.x, uv.x), std::max(uhi.y, uv.y)};
    for (Vector2 uv : coarse.uvs) {
      EXPECT_GE(uv.x, ulo.x - slack);
      EXPECT_GE(uv.y, ulo.y - slack);
      EXPECT_LE(uv.x, uhi.x + slack);
      EXPECT_LE(uv.y, uhi.y + slack);
    }
  }
}

TEST(MergeVertices, CopiesStaySoundAndShrinkWithTheCube) {
  struct Case {
    std::string what;
    Mesh mesh;
    float cell;
    std::size_t mostTriangles;  // the copy has at most this many
  };
  Mesh sheet;
  AddSheet(sheet, 64, 0, 1, 1, 0);  // 8192 triangles, quads of 1/64
  FitBounds(sheet);
  Mesh twoMaterials;  // side by side, touching along x = 1
  AddSheet(twoMaterials, 32, 0, 1, 1, 0);
  AddSheet(twoMaterials, 32, 1, 1, 1, 0);
  FitBounds(twoMaterials);
  Mesh bare = sheet;  // no normals, no uvs
  bare.normals.clear();
  bare.uvs.clear();
  std::vector<Case> cases;
  cases.push_back({"sheet, cube of 4 quads", sheet, 4.0f / 64, 2 * 16 * 16 + 64});
  cases.push_back({"sheet, cube of 16 quads", sheet, 16.0f / 64, 2 * 4 * 4 + 16});
  cases.push_back({"sheet, cube of the whole", sheet, 2, 0});
  cases.push_back({"two materials", twoMaterials, 0.125f, 2 * 2 * 8 * 8 + 64});
  cases.push_back({"no normals or uvs", bare, 0.125f, 2 * 8 * 8 + 32});
  cases.push_back({"hard-edged box", HardBox(16), 0.125f, 6 * (2 * 8 * 8 + 32)});
  for (const Case& c : cases) {
    std::shared_ptr<Mesh> coarse = MergeVertices(c.mesh, c.mesh.bounds.Min(), c.cell);
    ExpectSound(c.mesh, *coarse, c.cell, c.what);
    EXPECT_LE(coarse->indices.size() / 3, c.mostTriangles) << c.what;
    EXPECT_TRUE(coarse->levels.empty());
    if (c.mostTriangles > 0) {
      EXPECT_GT(coarse->indices.size(), 0u) << c.what;
      for (const SubMesh& s : coarse->subMeshes) EXPECT_GT(s.indexCount, 0u) << c.what << ": a sub-mesh lost";
    }
  }
}

TEST(MergeVertices, SmallMeshesAndOddInputKeepWhatTheyShould) {
  Mesh one;  // one triangle larger than a cube: kept where it was
  one.positions = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
  one.indices = {0, 1, 2};
  one.subMeshes = {{0, 3}};
  FitBounds(one);
  auto kept = MergeVertices(one, one.bounds.Min(), 0.25f);
  EXPECT_EQ(kept->positions, one.positions);
  EXPECT_EQ(kept->indices, one.indices);
  // Smaller than a cube: it goes, and its sub-mesh stays, empty.
  auto gone = MergeVertices(one, one.bounds.Min(), 4);
  EXPECT_TRUE(gone->indices.empty());
  EXPECT_TRUE(gone->positions.empty());
  ASSERT_EQ(gone->subMeshes.size(), 1u);
  EXPECT_EQ(gone->subMeshes[0].indexCount, 0u);

  Mesh empty;
  empty.subMeshes = {{0, 0}};
  auto none = MergeVertices(empty, {}, 1);
  EXPECT_TRUE(none->positions.empty());
  EXPECT_EQ(none->subMeshes.size(), 1u);

  // An index past the vertices and a triangle repeated: left out. No usable cube: the
  // triangles as they are.
  Mesh odd = one;
  odd.positions.push_back({1, 1, 0});
  odd.indices = {0, 1, 2, 1, 3, 9, 1, 2, 0, 2, 1, 3, 0, 1, 2};
  odd.subMeshes = {{0, 15}};
  FitBounds(odd);
  for (float cell : {0.0f, -1.0f, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()}) {
    auto same = MergeVertices(odd, odd.bounds.Min(), cell);
    EXPECT_EQ(same->indices.size(), 6u) << cell;  // (0 1 2) and (2 1 3); (1 2 0) repeats the first
    ExpectSound(odd, *same, 0, "no cube");
  }
}

TEST(MergeVertices, HardEdgesAndSeamsStayApartWhileTheirPlacesJoin) {
  // A box's faces keep their own normals: no corner normal is averaged across an edge.
  Mesh box = HardBox(16);
  auto coarse = MergeVertices(box, box.bounds.Min(), 0.125f);
  for (const Vector3 n : coarse->normals)
    EXPECT_NEAR(std::max({std::abs(n.x), std::abs(n.y), std::abs(n.z)}), 1, 1e-5f) << n.x << "," << n.y << "," << n.z;

  // A sheet cut by a seam at x = 1: the left half's uvs run 0 to 0.4, the right half's 0.6 to
  // 1, each with its own vertices along the seam. No merged uv falls in the gap, and the two
  // sides' corners on the seam meet in the same places (no crack).
  Mesh seam;
  AddSheet(seam, 32, 0, 1, 1, 0, 0, 0.4f);
  AddSheet(seam, 32, 1, 1, 1, 0, 0.6f, 1);
  seam.subMeshes = {{0, std::uint32_t(seam.indices.size())}};  // one material
  FitBounds(seam);
  auto joined = MergeVertices(seam, seam.bounds.Min(), 0.1f);
  ExpectSound(seam, *joined, 0.1f, "seam");
  std::map<std::tuple<float, float, float>, std::set<bool>> sides;  // place -> sides seen there
  for (std::size_t i = 0; i < joined->positions.size(); ++i) {
    const float u = joined->uvs[i].x;
    EXPECT_FALSE(u > 0.41f && u < 0.59f) << "a uv from across the seam: " << u;
    const Vector3 p = joined->positions[i];
    sides[{p.x, p.y, p.z}].insert(u > 0.5f);
  }
  int shared = 0;
  for (const auto& [place, seen] : sides) shared += seen.size() == 2;
  EXPECT_GE(shared, 10);  // every cube along the seam (1 / 0.1 of them)
}

TEST(MergeVertices, OpenBordersStaySoThatMeshesThatMeetStillMeet) {
  // Two sheets side by side as meshes of their own, meeting along x = 1; cubes that do not
  // line up with their quads. Each keeps its edges where they were: its box is the same, and
  // every vertex of the full sheet on the shared edge has a merged vertex on it near by.
  for (float x0 : {0.0f, 1.0f}) {
    Mesh sheet;
    AddSheet(sheet, 60, x0, 1, 1, 0);
    FitBounds(sheet);
    auto coarse = MergeVertices(sheet, sheet.bounds.Min(), 0.07f);
    SCOPED_TRACE(x0);
    EXPECT_NEAR(coarse->bounds.Min().x, sheet.bounds.Min().x, 1e-6f);
    EXPECT_NEAR(coarse->bounds.Max().x, sheet.bounds.Max().x, 1e-6f);
    EXPECT_NEAR(coarse->bounds.Min().y, sheet.bounds.Min().y, 1e-6f);
    EXPECT_NEAR(coarse->bounds.Max().y, sheet.bounds.Max().y, 1e-6f);
    int onEdge = 0;
    for (const Vector3 p : coarse->positions) onEdge += std::abs(p.x - 1) < 1e-6f;
    EXPECT_GE(onEdge, 14);  // one in each cube along it (1 / 0.07)
  }
  // The hard-edged box keeps its corners.
  Mesh box = HardBox(12);
  auto coarse = MergeVertices(box, box.bounds.Min(), 0.3f);
  EXPECT_NEAR(coarse->bounds.Min().x, -0.5f, 1e-6f);
  EXPECT_NEAR(coarse->bounds.Max().z, 0.5f, 1e-6f);
}

TEST(MakeDetailLevels, OnlyDenseMeshesGetCopiesEachClearlySmallerAndCoarser) {
  Mesh small;
  AddSheet(small, 300, 0, 1, 1, 0);  // 180,000 triangles: under the threshold
  FitBounds(small);
  MakeDetailLevels(small);
  EXPECT_TRUE(small.levels.empty());

  Mesh dense;
  AddSheet(dense, 250, 0, 1, 1, 0);  // two materials, 125,000 triangles each
  AddSheet(dense, 250, 1, 1, 1, 0.5f);
  FitBounds(dense);
  MakeDetailLevels(dense);
  ASSERT_FALSE(dense.levels.empty());
  std::size_t before = dense.indices.size() / 3;
  float cell = 0;
  for (const MeshLevel& level : dense.levels) {
    ASSERT_TRUE(level.mesh);
    EXPECT_GT(level.cell, cell);
    cell = level.cell;
    ExpectSound(dense, *level.mesh, level.cell * 2, "level");  // nested cubes: at most twice as far
    const std::size_t triangles = level.mesh->indices.size() / 3;
    EXPECT_LE(triangles * 10, before * 7);
    before = triangles;
    for (const SubMesh& s : level.mesh->subMeshes) EXPECT_GT(s.indexCount, 0u);
  }
  // The finest is still about as fine as the mesh (its cube a small multiple of a quad), and
  // the coarsest is down to a few tens of thousands of triangles.
  EXPECT_LE(dense.levels.front().cell, 4.0f / 250);
  EXPECT_LT(dense.levels.back().mesh->indices.size() / 3, kDetailLevelsFrom / 4);
}

TEST(LevelToDraw, TheCoarsestLevelWhoseCubeStaysUnderAPixel) {
  // Levels with cubes of 0.01, 0.02 and 0.04; a camera at the origin looking along +z.
  auto levelled = std::make_shared<Mesh>();
  for (float cell : {0.01f, 0.02f, 0.04f}) {
    auto level = std::make_shared<Mesh>();
    level->name = std::to_string(cell);
    levelled->levels.push_back({cell, level});
  }
  const std::shared_ptr<const Mesh> mesh = levelled;  // what a renderer holds
  // 64 pixels high at 60 degrees: 55.4 pixels per unit at depth 1.
  const float perUnitAtOne = PixelsPerUnit(1, 60, 64);
  EXPECT_NEAR(perUnitAtOne, 64 / (2 * std::tan(30 * kDegToRad)), 1e-3f);
  struct Case {
    float depth;    // of the box's nearest side
    float scale;    // the model's largest
    int level;      // -1: the mesh itself
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  for (const Case& c : {Case{0.5f, 1, -1}, Case{0.6f, 1, 0}, Case{1.2f, 1, 1}, Case{2.3f, 1, 2}, Case{100, 1, 2},
                        Case{2.3f, 2, 1}, Case{2.3f, 0.5f, 2}, Case{-1, 1, -1}, Case{nan, 1, -1},
                        Case{2.3f, nan, -1}}) {
    LevelView at;
    at.model = Matrix4x4::TRS({}, Quaternion::Identity(), {c.scale, 1, 1});
    at.world = Bounds::FromMinMax({-1, -1, c.depth}, {1, 1, c.depth + 3});
    at.view = Matrix4x4{};
    at.fieldOfView = 60;
    at.viewportHeight = 64;
    const auto& drawn = LevelToDraw(mesh, at);
    const auto& want = c.level < 0 ? mesh : mesh->levels[std::size_t(c.level)].mesh;
    EXPECT_EQ(drawn, want) << "depth " << c.depth << " scale " << c.scale;
  }
  // A box that reaches behind the camera: the full mesh.
  LevelView around;
  around.world = Bounds::FromMinMax({-1, -1, -1}, {1, 1, 50});
  around.viewportHeight = 64;
  EXPECT_EQ(LevelToDraw(mesh, around), mesh);
  // No levels, or no mesh: itself.
  auto plain = std::make_shared<const Mesh>();
  LevelView far;
  far.world = Bounds::FromMinMax({0, 0, 100}, {1, 1, 101});
  far.viewportHeight = 64;
  EXPECT_EQ(LevelToDraw(plain, far), plain);
  const std::shared_ptr<const Mesh> none;
  EXPECT_EQ(LevelToDraw(none, far), nullptr);
  // A picture of texels of a given size: the coarsest level within it.
  EXPECT_EQ(&LevelWithin(*mesh, Matrix4x4{}, 0.03f), mesh->levels[1].mesh.get());
  EXPECT_EQ(&LevelWithin(*mesh, Matrix4x4{}, 0.001f), mesh.get());
}

}  // namespace
}  // namespace vitrine
