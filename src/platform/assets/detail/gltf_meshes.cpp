// Meshes of a glTF file (detail/gltf_builder.h).
//   1. Primitives  (one triangle list in our space: mirrored x, turned winding, flat normals)
//   2. Meshes      (repeats read once, primitives merged by material into sub-meshes)
#include <tiny_gltf.h>

#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>
#include <thread>
#include <cmath>
#include <limits>
#include <map>
#include <set>
#include <tuple>
#include <utility>

#include "platform/assets/detail/gltf_accessors.h"
#include "platform/assets/detail/gltf_builder.h"
#include "platform/base/threads.h"
#include "platform/scene/detail_levels.h"

namespace vitrine::assets_detail::gltf {
namespace {

// ---------------------------------------------------------------------------------------
// 1. Primitives

struct Primitive {
  std::vector<Vector3> positions, normals;
  std::vector<Vector2> uvs;
  std::vector<std::uint32_t> indices;
};


// The unit normal of a triangle (b - a) x (c - a), computed in double so that millimetre-sized
// triangles keep theirs; +y for a triangle with no area.
Vector3 FaceNormal(Vector3 a, Vector3 b, Vector3 c) {
  double ux = b.x - a.x, uy = b.y - a.y, uz = b.z - a.z, vx = c.x - a.x, vy = c.y - a.y, vz = c.z - a.z;
  double nx = uy * vz - uz * vy, ny = uz * vx - ux * vz, nz = ux * vy - uy * vx;
  double length = std::sqrt(nx * nx + ny * ny + nz * nz);
  if (!(length > 0) || !std::isfinite(length)) return Vector3::Up();
  return {float(nx / length), float(ny / length), float(nz / length)};
}

// Bytes of one vertex as we keep it: position, normal and texture coordinate.
constexpr std::uint64_t kVertexBytes = 12 + 12 + 8;

// One triangle-list primitive, converted to our space. Throws Skipped.
Primitive ReadPrimitive(const tinygltf::Model& m, const Corrections& fix, MemoryBudget& budget, int meshIndex,
                        int primIndex, const tinygltf::Primitive& p) {
  if (p.mode != TINYGLTF_MODE_TRIANGLES && p.mode != -1)
    throw Skipped{"mode " + std::to_string(p.mode) + " is not a triangle list"};
  auto attribute = [&](const char* name) {
    auto it = p.attributes.find(name);
    return it == p.attributes.end() ? -1 : it->second;
  };
  int positionIndex = attribute("POSITION");
  if (positionIndex < 0) throw Skipped{"no POSITION attribute"};
  Primitive out;
  // Read straight into the arrays kept, then mirrored there.
  out.positions = ReadVector3s(m, fix, budget, positionIndex, "POSITION");
  std::size_t n = out.positions.size();
  if (n > std::numeric_limits<std::uint32_t>::max()) throw Skipped{"too many vertices"};
  std::string name = "mesh " + std::to_string(meshIndex) + " primitive " + std::to_string(primIndex);
  budget.Charge(Times(n, kVertexBytes), "the vertices of " + name);
  for (Vector3& v : out.positions) v = Mirror(v);
  if (int ni = attribute("NORMAL"); ni >= 0) {
    out.normals = ReadVector3s(m, fix, budget, ni, "NORMAL");
    if (out.normals.size() != n) throw Skipped{"NORMAL and POSITION counts differ"};
    for (Vector3& v : out.normals) v = Mirror(v);
  }
  if (int ti = attribute("TEXCOORD_0"); ti >= 0) {
    out.uvs = ReadVector2s(m, fix, budget, ti, "TEXCOORD_0");
    if (out.uvs.size() != n) throw Skipped{"TEXCOORD_0 and POSITION counts differ"};
  }
  int indexAccessor = p.indices;
  if (auto d = fix.detachedIndices.find({meshIndex, primIndex}); d != fix.detachedIndices.end()) indexAccessor = d->second;
  if (indexAccessor >= 0) {
    out.indices = ReadIndices(m, fix, budget, indexAccessor, n);
  } else {
    budget.Charge(Times(n, 4), "the indices of " + name);
    out.indices.resize(n);
    for (std::size_t i = 0; i < n; ++i) out.indices[i] = std::uint32_t(i);
  }
  out.indices.resize(out.indices.size() / 3 * 3);  // a trailing partial triangle is dropped
  // Mirroring turned every triangle inside out; swapping two corners turns it back.
  for (std::size_t t = 0; t < out.indices.size(); t += 3) std::swap(out.indices[t + 1], out.indices[t + 2]);

  if (out.normals.empty()) {
    // glTF asks for flat shading when normals are absent: one vertex per triangle corner.
    budget.Charge(Times(out.indices.size(), kVertexBytes + 4), "the flat-shaded vertices of " + name);
    Primitive flat;
    flat.positions.reserve(out.indices.size());
    flat.normals.reserve(out.indices.size());
    if (!out.uvs.empty()) flat.uvs.reserve(out.indices.size());
    for (std::size_t t = 0; t < out.indices.size(); t += 3) {
      Vector3 a = out.positions[out.indices[t]], b = out.positions[out.indices[t + 1]],
              c = out.positions[out.indices[t + 2]];
      // The file's face normal is (b - a) x (c - a) on its own corners; mirrored, and with
      // the corners as stored after the swap above, that is again (b - a) x (c - a).
      Vector3 normal = FaceNormal(a, b, c);
      for (int k = 0; k < 3; ++k) {
        std::uint32_t src = out.indices[t + std::size_t(k)];
        flat.positions.push_back(out.positions[src]);
        flat.normals.push_back(normal);
        if (!out.uvs.empty()) flat.uvs.push_back(out.uvs[src]);
        flat.indices.push_back(std::uint32_t(flat.indices.size()));
      }
    }
    out = std::move(flat);
  }
  return out;
}

}  // namespace

// ---------------------------------------------------------------------------------------
// 2. Meshes

const Builder::MeshEntry& Builder::GetMesh(int index) {
  auto i = std::size_t(index);
  if (meshDone_[i]) return meshes_[i];
  meshDone_[i] = true;
  const auto& gm = m_.meshes[i];
  auto mesh = std::make_shared<Mesh>();
  mesh->name = gm.name.empty() ? "mesh " + std::to_string(index) : gm.name;
  MeshEntry entry;
  bool anyUvs = false;
  std::vector<Primitive> prims;
  std::vector<int> materialIndices;
  // A primitive that names the very accessors, mode and material of an earlier one draws the
  // same triangles again over themselves: the picture is the same with it drawn once, and a
  // file that repeats one primitive many times costs one. (Not for blended ones: each layer
  // shows through the next.)
  using PrimitiveKey = std::tuple<std::map<std::string, int>, int, int, int>;
  std::set<PrimitiveKey> seen;
  std::size_t repeats = 0;
  for (std::size_t k = 0; k < gm.primitives.size(); ++k) {
    const tinygltf::Primitive& gp = gm.primitives[k];
    const bool blended = gp.material >= 0 && std::size_t(gp.material) < m_.materials.size() &&
                         m_.materials[std::size_t(gp.material)].alphaMode == "BLEND";
    if (!blended) {
      int indexAccessor = gp.indices;
      if (auto d = fix_.detachedIndices.find({index, int(k)}); d != fix_.detachedIndices.end())
        indexAccessor = d->second;
      budget_.Charge(64 + Times(gp.attributes.size(), 64), "mesh " + std::to_string(index) + " primitive " +
                                                               std::to_string(k));
      if (!seen.emplace(gp.attributes, indexAccessor, gp.mode, gp.material).second) {
        ++repeats;
        continue;
      }
    }
    try {
      Primitive p = ReadPrimitive(m_, fix_, budget_, index, int(k), gp);
      if (p.indices.empty()) continue;
      anyUvs = anyUvs || !p.uvs.empty();
      materialIndices.push_back(gm.primitives[k].material);
      prims.push_back(std::move(p));
    } catch (const Skipped& s) {
      Warn("mesh " + std::to_string(index) + " primitive " + std::to_string(k) + " skipped: " + s.why);
    }
  }
  if (repeats)
    Warn("mesh " + std::to_string(index) + ": " + std::to_string(repeats) +
         (repeats == 1 ? " primitive repeats" : " primitives repeat") + " an earlier one exactly; drawn once");
  std::size_t vertices = 0, indices = 0;
  for (auto& p : prims) vertices += p.positions.size(), indices += p.indices.size();
  if (vertices > std::numeric_limits<std::uint32_t>::max() || indices > std::numeric_limits<std::uint32_t>::max()) {
    Warn("mesh " + std::to_string(index) + " skipped: more than 2^32 vertices or indices");
    prims.clear();
  }
  budget_.Charge(Times(vertices, kVertexBytes) + Times(indices, 4) + Times(prims.size(), 64),
                 "mesh " + std::to_string(index));
  Vector3 lo{}, hi{};
  bool first = true;
  for (const Primitive& p : prims)
    for (const Vector3& v : p.positions) {
      if (first) lo = hi = v, first = false;
      lo = {std::min(lo.x, v.x), std::min(lo.y, v.y), std::min(lo.z, v.z)};
      hi = {std::max(hi.x, v.x), std::max(hi.y, v.y), std::max(hi.z, v.z)};
    }
  // One primitive (the usual case for a big object) hands its arrays over whole; several are
  // copied one after the other into arrays made to size.
  const bool whole = prims.size() == 1;
  if (!whole) {
    mesh->positions.reserve(vertices);
    mesh->normals.reserve(vertices);
    if (anyUvs) mesh->uvs.reserve(vertices);
    mesh->indices.reserve(indices);
  }
  for (const std::vector<std::size_t>& group : GroupByMaterial(materialIndices)) {
    SubMesh sub{std::uint32_t(mesh->indices.size()), 0};
    for (std::size_t k : group) {
      auto& p = prims[k];
      sub.indexCount += std::uint32_t(p.indices.size());
      if (anyUvs && p.uvs.empty()) p.uvs.resize(p.positions.size());
      if (whole) {
        mesh->positions = std::move(p.positions);
        mesh->normals = std::move(p.normals);
        mesh->uvs = std::move(p.uvs);
        mesh->indices = std::move(p.indices);
        continue;
      }
      auto base = std::uint32_t(mesh->positions.size());
      for (auto idx : p.indices) mesh->indices.push_back(base + idx);
      mesh->positions.insert(mesh->positions.end(), p.positions.begin(), p.positions.end());
      mesh->normals.insert(mesh->normals.end(), p.normals.begin(), p.normals.end());
      if (anyUvs) mesh->uvs.insert(mesh->uvs.end(), p.uvs.begin(), p.uvs.end());
      p = Primitive{};  // copied: its memory can go
    }
    mesh->subMeshes.push_back(sub);
    entry.materials.push_back(GetMaterial(materialIndices[group.front()]));
  }
  mesh->bounds = Bounds::FromMinMax(lo, hi);
  if (mesh->indices.size() / 3 > kDetailLevelsFrom) {
    // Its coarser copies hold fewer vertices and indices than the mesh itself (each has at
    // most 70% of the triangles of the one before it).
    budget_.Charge(Times(vertices, kVertexBytes) + Times(indices, 4), "the coarser copies of mesh " +
                                                                         std::to_string(index));
    dense_.push_back(mesh);
  }
  if (!mesh->subMeshes.empty()) entry.mesh = std::move(mesh);
  meshes_[i] = std::move(entry);
  return meshes_[i];
}

void Builder::MakeLevels() {
  std::vector<std::shared_ptr<Mesh>> dense = std::move(dense_);
  dense_.clear();
  const std::size_t helpers =
      base::ThreadsAvailable() ? std::min<std::size_t>({dense.size(), std::max(1u, std::thread::hardware_concurrency()), 4})
                               : 1;
  std::atomic<std::size_t> next{0};
  std::exception_ptr failed;
  std::mutex failedLock;
  auto work = [&] {
    for (std::size_t i; (i = next++) < dense.size();) {
      try {
        MakeDetailLevels(*dense[i]);
      } catch (...) {
        std::lock_guard<std::mutex> hold(failedLock);
        if (!failed) failed = std::current_exception();
      }
    }
  };
  std::vector<std::thread> threads;
  for (std::size_t i = 1; i < helpers; ++i) threads.emplace_back(work);
  work();
  for (std::thread& t : threads) t.join();
  if (failed) std::rethrow_exception(failed);
}

std::vector<std::vector<std::size_t>> Builder::GroupByMaterial(const std::vector<int>& materials) const {
  std::vector<std::vector<std::size_t>> groups;
  std::vector<int> groupMaterial;
  std::map<int, std::size_t> open;  // material -> its group, for the ones not blended
  for (std::size_t k = 0; k < materials.size(); ++k) {
    const int index = materials[k];
    const int material = index >= 0 && std::size_t(index) < m_.materials.size() ? index : -1;
    const bool blended = material >= 0 && m_.materials[std::size_t(material)].alphaMode == "BLEND";
    if (blended) {
      if (!groups.empty() && groupMaterial.back() == material) {
        groups.back().push_back(k);
      } else {
        groups.push_back({k});
        groupMaterial.push_back(material);
      }
      continue;
    }
    auto [it, added] = open.emplace(material, groups.size());
    if (added) {
      groups.push_back({});
      groupMaterial.push_back(material);
    }
    groups[it->second].push_back(k);
  }
  return groups;
}

}  // namespace vitrine::assets_detail::gltf
