#include "platform/scene/detail_levels.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <utility>
#include <vector>

namespace vitrine {

namespace {

// An open-addressed table from 63-bit keys to dense indices 0, 1, 2 ... in the order the keys
// were first seen.
class DenseIndex {
 public:
  explicit DenseIndex(std::size_t expected) { Reserve(expected); }

  // The key's index; a new key gets the next one.
  std::uint32_t Find(std::uint64_t key) {
    for (std::size_t i = Slot(key);; i = (i + 1) & mask_) {
      if (keys_[i] == key) return values_[i];
      if (keys_[i] == kEmpty) {
        keys_[i] = key;
        values_[i] = count_++;
        if (count_ * 2 > keys_.size()) Reserve(count_);
        return count_ - 1;
      }
    }
  }
  // The key's index, or `fresh` for a key not seen before (which then gets `fresh`).
  std::uint32_t FindOr(std::uint64_t key, std::uint32_t fresh) {
    for (std::size_t i = Slot(key);; i = (i + 1) & mask_) {
      if (keys_[i] == key) return values_[i];
      if (keys_[i] == kEmpty) {
        keys_[i] = key;
        values_[i] = fresh;
        if (++count_ * 2 > keys_.size()) Reserve(count_);
        return fresh;
      }
    }
  }

 private:
  static constexpr std::uint64_t kEmpty = std::numeric_limits<std::uint64_t>::max();
  std::size_t Slot(std::uint64_t key) const {
    key ^= key >> 33;
    key *= 0xff51afd7ed558ccdull;
    key ^= key >> 33;
    return std::size_t(key) & mask_;
  }
  void Reserve(std::size_t entries) {
    std::size_t capacity = 16;
    while (capacity < entries * 2 + 2) capacity <<= 1;
    if (capacity <= keys_.size()) return;
    std::vector<std::uint64_t> oldKeys(capacity, kEmpty);
    std::vector<std::uint32_t> oldValues(capacity);
    oldKeys.swap(keys_);
    oldValues.swap(values_);
    mask_ = capacity - 1;
    for (std::size_t i = 0; i < oldKeys.size(); ++i)
      if (oldKeys[i] != kEmpty) {
        std::size_t j = Slot(oldKeys[i]);
        while (keys_[j] != kEmpty) j = (j + 1) & mask_;
        keys_[j] = oldKeys[i];
        values_[j] = oldValues[i];
      }
  }

  std::vector<std::uint64_t> keys_;
  std::vector<std::uint32_t> values_;
  std::size_t mask_ = 0;
  std::uint32_t count_ = 0;
};

// A grid coordinate in [0, 2^21): NaN and what lies below the origin go to 0.
std::uint64_t GridCoordinate(float offset, float cell) {
  const float f = offset / cell;
  if (!(f >= 0)) return 0;
  return f < float((1 << 21) - 1) ? std::uint64_t(f) : std::uint64_t((1 << 21) - 1);
}

// The angle at corner a of triangle (a, b, c), to a ten-thousandth of a radian; 0 for a corner
// on an edge of no length.
float Angle(Vector3 a, Vector3 b, Vector3 c) {
  const Vector3 u = b - a, v = c - a;
  const float lengths = std::sqrt(u.SquaredLength() * v.SquaredLength());
  if (!(lengths > 0) || !std::isfinite(lengths)) return 0;
  const float x = std::clamp(Vector3::Dot(u, v) / lengths, -1.0f, 1.0f);
  // The arc cosine by a polynomial (error under 7e-5): called for every corner of the mesh.
  const float ax = std::abs(x);
  const float r = std::sqrt(1 - ax) * (1.5707288f + ax * (-0.2121144f + ax * (0.0742610f - ax * 0.0187293f)));
  return x >= 0 ? r : kPi - r;
}

// Normals merge only with ones of the same class: each part rounded to a half (about 30 degrees
// a step), 125 classes in 7 bits.
std::uint64_t NormalClass(Vector3 n) {
  auto part = [](float v) {
    const float c = v > -1 ? (v < 1 ? v : 1.0f) : -1.0f;  // NaN is -1
    return std::uint64_t(std::lround(c * 2) + 2);
  };
  return part(n.x) + 5 * part(n.y) + 25 * part(n.z);
}

// Texture coordinates merge only within the same sixteenth of the texture in each direction:
// continuous ones meet in the cube's mean, the two sides of a seam (far apart in the texture)
// stay apart. 12 bits each.
std::uint64_t UvClass(Vector2 uv) {
  auto part = [](float v) {
    const float c = v > -1e6f ? (v < 1e6f ? v : 1e6f) : -1e6f;  // NaN is -1e6
    return std::uint64_t(std::int64_t(std::floor(c * 16))) & 0xFFF;
  };
  return part(uv.x) | part(uv.y) << 12;
}

std::uint64_t TriangleKey(std::uint32_t a, std::uint32_t b, std::uint32_t c) {
  std::uint64_t h = a * 0x9E3779B97F4A7C15ull;
  h ^= (h >> 29) + b * 0xC2B2AE3D27D4EB4Full;
  h ^= (h >> 31) + c * 0x165667B19E3779F9ull;
  return h & ~(1ull << 63);
}

}  // namespace

std::shared_ptr<Mesh> MergeVertices(const Mesh& mesh, Vector3 origin, float cell) {
  auto out = std::make_shared<Mesh>();
  out->name = mesh.name;
  const std::size_t n = mesh.positions.size();
  const bool hasNormals = mesh.normals.size() == n, hasUvs = mesh.uvs.size() == n;
  // A grid of at most 2^20 cubes a side over the box.
  const Vector3 size = mesh.bounds.Max() - origin;
  const float longest = std::max({size.x, size.y, size.z, 0.0f});
  const bool grid = std::isfinite(cell) && cell > 0 && std::isfinite(longest);
  if (grid) cell = std::max(cell, longest / float(1 << 20));

  // The vertices the triangles use, each in its cube and its cluster (cube and attribute class).
  std::vector<std::uint8_t> used(n, 0);
  for (std::uint32_t i : mesh.indices)
    if (i < n) used[i] = 1;
  // A vertex on an open border (the angles of its triangles add up to clearly less than a
  // full turn: the edge of a sheet, one side of a seam or a hard edge, where the vertices are
  // split) merges only with border vertices of its cube, so that a border stays where it was:
  // two meshes that meet there still meet.
  std::vector<float> turn(grid ? n : 0, 0.0f);
  if (grid)
    for (std::size_t t = 0; t + 3 <= mesh.indices.size(); t += 3) {
      const std::uint32_t k[3] = {mesh.indices[t], mesh.indices[t + 1], mesh.indices[t + 2]};
      if (k[0] >= n || k[1] >= n || k[2] >= n) continue;
      for (int c = 0; c < 3; ++c)
        turn[k[c]] += Angle(mesh.positions[k[c]], mesh.positions[k[(c + 1) % 3]], mesh.positions[k[(c + 2) % 3]]);
    }
  constexpr std::uint32_t kNone = std::numeric_limits<std::uint32_t>::max();
  std::vector<std::uint32_t> cubeOf(n, kNone), clusterOf(n, kNone);
  // Cubes are numbered through a table over the whole grid where that is no larger than a few
  // entries a vertex, else through a hash table.
  std::uint64_t dims[3] = {1, 1, 1};
  if (grid)
    for (int a = 0; a < 3; ++a) {
      const float extent = a == 0 ? size.x : a == 1 ? size.y : size.z;
      dims[a] = std::min<std::uint64_t>(GridCoordinate(extent, cell) + 1, 1u << 21);
    }
  const std::uint64_t gridCubes = dims[0] * dims[1] * dims[2];
  const bool direct = grid && gridCubes <= std::max<std::uint64_t>(4 * n, 1 << 16);
  std::vector<std::uint32_t> cubeAt(direct ? gridCubes * 2 : 0, kNone);
  DenseIndex cubes(direct ? 0 : grid ? n / 4 : n);
  std::vector<Vector3> cubeSum;
  std::vector<std::uint32_t> cubeCount, cubeFirst;
  // The clusters of a cube in a list: its first, then each one's next.
  std::vector<std::uint32_t> clusterCube, clusterCount, clusterNext;
  std::vector<std::uint64_t> clusterKey;
  std::vector<Vector3> normalSum;
  std::vector<Vector2> uvSum;
  const std::size_t expected = grid ? n / 4 : n;
  cubeSum.reserve(expected), cubeCount.reserve(expected), cubeFirst.reserve(expected);
  clusterCube.reserve(expected), clusterCount.reserve(expected), clusterNext.reserve(expected);
  clusterKey.reserve(expected);
  for (std::size_t i = 0; i < n; ++i) {
    if (!used[i]) continue;
    const Vector3 p = mesh.positions[i];
    const std::uint64_t border = grid && turn[i] < 1.5f * kPi;
    std::uint32_t cube;  // the cube's border part or its inner part
    if (!grid) {
      cube = std::uint32_t(cubeSum.size());  // every vertex its own cube
    } else {
      const std::uint64_t x = std::min(GridCoordinate(p.x - origin.x, cell), dims[0] - 1);
      const std::uint64_t y = std::min(GridCoordinate(p.y - origin.y, cell), dims[1] - 1);
      const std::uint64_t z = std::min(GridCoordinate(p.z - origin.z, cell), dims[2] - 1);
      if (direct) {
        std::uint32_t& at = cubeAt[((z * dims[1] + y) * dims[0] + x) * 2 + border];
        if (at == kNone) at = std::uint32_t(cubeSum.size());
        cube = at;
      } else {
        cube = cubes.Find((x | y << 21 | z << 42) * 2 + border);
      }
    }
    if (cube == cubeSum.size()) cubeSum.emplace_back(), cubeCount.push_back(0), cubeFirst.push_back(kNone);
    cubeSum[cube] += p;
    ++cubeCount[cube];
    cubeOf[i] = cube;
    const std::uint64_t key = (hasNormals ? NormalClass(mesh.normals[i]) : 0) << 24 | (hasUvs ? UvClass(mesh.uvs[i]) : 0);
    std::uint32_t cluster = cubeFirst[cube];
    while (cluster != kNone && clusterKey[cluster] != key) cluster = clusterNext[cluster];
    if (cluster == kNone) {
      cluster = std::uint32_t(clusterCube.size());
      clusterCube.push_back(cube);
      clusterCount.push_back(0);
      clusterKey.push_back(key);
      clusterNext.push_back(cubeFirst[cube]);
      cubeFirst[cube] = cluster;
      if (hasNormals) normalSum.emplace_back();
      if (hasUvs) uvSum.emplace_back();
    }
    ++clusterCount[cluster];
    if (hasNormals) normalSum[cluster] += mesh.normals[i];
    if (hasUvs) uvSum[cluster] += mesh.uvs[i];
    clusterOf[i] = cluster;
  }

  // The triangles across three cubes, once each per sub-mesh, in their first order; the
  // clusters they use numbered in the order they are first met.
  std::vector<std::uint32_t> vertexOf(clusterCube.size(), kNone);
  std::vector<std::uint32_t> kept;  // clusters, in vertex order
  DenseIndex seen(clusterCube.size() * 2);
  out->subMeshes.reserve(mesh.subMeshes.size());
  for (std::size_t subIndex = 0; subIndex < mesh.subMeshes.size(); ++subIndex) {
    const SubMesh& sub = mesh.subMeshes[subIndex];
    SubMesh s{std::uint32_t(out->indices.size()), 0};
    const std::size_t first = std::min<std::size_t>(sub.firstIndex, mesh.indices.size());
    const std::size_t end = std::min<std::size_t>(first + sub.indexCount, mesh.indices.size());
    for (std::size_t t = first; t + 3 <= end; t += 3) {
      const std::uint32_t a = mesh.indices[t], b = mesh.indices[t + 1], c = mesh.indices[t + 2];
      if (a >= n || b >= n || c >= n) continue;
      if (cubeOf[a] == cubeOf[b] || cubeOf[b] == cubeOf[c] || cubeOf[a] == cubeOf[c]) continue;
      std::uint32_t k[3] = {clusterOf[a], clusterOf[b], clusterOf[c]};
      // The same triangle whichever corner comes first (its winding kept).
      std::rotate(k, std::min_element(k, k + 3), k + 3);
      const std::uint32_t at = std::uint32_t(out->indices.size());
      // Keyed by sub-mesh too: a triangle found in an earlier sub-mesh is no repeat.
      const std::uint32_t found = seen.FindOr(TriangleKey(k[0], k[1], k[2]) ^ subIndex, at);
      if (found != at && found >= s.firstIndex) {
        const std::uint32_t* f = &out->indices[found];
        // Vertex numbers of the kept one; a hash shared by two different triangles keeps both.
        if (kept[f[0]] == k[0] && kept[f[1]] == k[1] && kept[f[2]] == k[2]) continue;
      }
      for (std::uint32_t cluster : k) {
        if (vertexOf[cluster] == kNone) {
          vertexOf[cluster] = std::uint32_t(kept.size());
          kept.push_back(cluster);
        }
        out->indices.push_back(vertexOf[cluster]);
      }
      s.indexCount += 3;
    }
    out->subMeshes.push_back(s);
  }

  out->positions.reserve(kept.size());
  if (hasNormals) out->normals.reserve(kept.size());
  if (hasUvs) out->uvs.reserve(kept.size());
  for (std::uint32_t cluster : kept) {
    const std::uint32_t cube = clusterCube[cluster];
    const float count = float(cubeCount[cube]);
    out->positions.push_back(cubeSum[cube] / count);
    if (hasNormals) {
      const Vector3 sum = normalSum[cluster];
      const float length = sum.Length();
      out->normals.push_back(length > 1e-20f && std::isfinite(length) ? sum / length : Vector3::Up());
    }
    if (hasUvs) out->uvs.push_back(uvSum[cluster] / float(clusterCount[cluster]));
  }
  if (!out->positions.empty()) {
    Vector3 lo = out->positions.front(), hi = lo;
    for (const Vector3& p : out->positions) {
      lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
      hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
    }
    out->bounds = Bounds::FromMinMax(lo, hi);
  }
  return out;
}

void MakeDetailLevels(Mesh& mesh) {
  mesh.levels.clear();
  std::size_t triangles = mesh.indices.size() / 3;
  if (triangles <= kDetailLevelsFrom) return;
  const Vector3 size = mesh.bounds.Size();
  const float longest = std::max({size.x, size.y, size.z});
  if (!std::isfinite(longest) || !(longest > 0)) return;
  // The finest copy worth making has cubes about twice its triangles' mean edge (a few hundred
  // triangles looked at, spread over the mesh).
  double edges = 0;
  std::size_t looked = 0;
  const std::size_t step = std::max<std::size_t>(1, triangles / 512);
  for (std::size_t t = 0; t < triangles; t += step) {
    const std::uint32_t* k = &mesh.indices[t * 3];
    if (k[0] >= mesh.positions.size() || k[1] >= mesh.positions.size() || k[2] >= mesh.positions.size()) continue;
    const Vector3 a = mesh.positions[k[0]], b = mesh.positions[k[1]], c = mesh.positions[k[2]];
    const double sum = double(Vector3::Distance(a, b)) + Vector3::Distance(b, c) + Vector3::Distance(c, a);
    if (std::isfinite(sum)) edges += sum / 3, ++looked;
  }
  const double meanEdge = looked ? edges / double(looked) : 0;
  int cells = 1024;
  while (cells > 16 && double(longest) / cells < 1.5 * meanEdge) cells /= 2;
  const Vector3 origin = mesh.bounds.Min();
  const Mesh* from = &mesh;
  for (; cells >= 16; cells /= 2) {
    const float cell = longest / float(cells);
    std::shared_ptr<Mesh> level = MergeVertices(*from, origin, cell);
    const std::size_t made = level->indices.size() / 3;
    if (made == 0) break;
    // A copy that saves little is not kept; the next, coarser one is made from the same mesh.
    if (made * 10 > triangles * 7) continue;
    triangles = made;
    from = level.get();
    mesh.levels.push_back({cell, std::move(level)});
    if (made < kDetailLevelsFrom / 4) break;
  }
}

namespace {

// The model's largest stretch: the longest of its axes.
float Stretch(const Matrix4x4& model) {
  float stretch = 0;
  for (int c = 0; c < 3; ++c) {
    const float length = Vector3{model.At(0, c), model.At(1, c), model.At(2, c)}.Length();
    if (!std::isfinite(length)) return length;
    stretch = std::max(stretch, length);
  }
  return stretch;
}

}  // namespace

const Mesh& LevelWithin(const Mesh& mesh, const Matrix4x4& model, float length) {
  const float stretch = Stretch(model);
  if (!std::isfinite(stretch) || !std::isfinite(length)) return mesh;
  for (auto level = mesh.levels.rbegin(); level != mesh.levels.rend(); ++level)
    if (level->mesh && level->cell * stretch <= length) return *level->mesh;
  return mesh;
}

float PixelsPerUnit(float depth, float fieldOfView, float viewportHeight) {
  const float halfHeight = depth * std::tan(fieldOfView * 0.5f * kDegToRad);
  if (!(depth > 0) || !(halfHeight > 0) || !std::isfinite(halfHeight)) return 0;
  return viewportHeight / (2 * halfHeight);
}

const std::shared_ptr<const Mesh>& LevelToDraw(const std::shared_ptr<const Mesh>& mesh, const LevelView& at) {
  if (!mesh || mesh->levels.empty()) return mesh;
  // The box's nearest depth: its corners in camera space.
  const Vector3 lo = at.world.Min(), hi = at.world.Max();
  float nearest = std::numeric_limits<float>::infinity();
  for (int i = 0; i < 8; ++i) {
    const Vector3 corner{(i & 1) ? hi.x : lo.x, (i & 2) ? hi.y : lo.y, (i & 4) ? hi.z : lo.z};
    nearest = std::min(nearest, at.view.MultiplyPoint3x4(corner).z);
  }
  const float perUnit = PixelsPerUnit(nearest, at.fieldOfView, at.viewportHeight);
  if (!(perUnit > 0) || !std::isfinite(perUnit)) return mesh;
  const float stretch = Stretch(at.model);
  if (!std::isfinite(stretch)) return mesh;
  for (auto level = mesh->levels.rbegin(); level != mesh->levels.rend(); ++level)
    if (level->mesh && level->cell * stretch * perUnit <= kLevelCellPixels) return level->mesh;
  return mesh;
}

}  // namespace vitrine
