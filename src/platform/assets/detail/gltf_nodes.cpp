// The node tree of a glTF file (detail/gltf_nodes.h).
//   1. Poses      (TRS or matrix, mirrored)
//   2. Placement  (every transform, box and the box around them finite in float)
//   3. The tree   (roots, each node placed once, renderers and colliders, the draw limit)
#include "platform/assets/detail/gltf_nodes.h"

#include <tiny_gltf.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>

#include "platform/assets/detail/gltf_builder.h"
#include "platform/log/log.h"
#include "platform/scene/render_components.h"
#include "platform/scene/scene.h"

namespace vitrine::assets_detail::gltf {
namespace {

using Refused = GltfRefused;

// Node hierarchies deeper than this are refused: the template's tree is copied and destroyed
// recursively, and real objects (skeletons included) stay far below it.
constexpr int kMaxNodeDepth = 128;
// What one object of the template costs (the object, its transform, a renderer and a
// collider), counted twice: the tree is built in a scratch scene and then copied.
constexpr std::uint64_t kObjectBytes = 2 * 1024;
// Draws one copy of the object may cost a frame: one per sub-mesh of every mesh node, after
// the primitives of one material are merged. A frame pays for each draw with its uniforms and
// textures (a few microseconds on a software GL for a small one) and for every pixel it
// covers (tens of milliseconds for one over the whole view), so a file of many parts over one
// another could hold a frame for minutes; real objects make tens to a few hundred draws.
constexpr std::size_t kMaxDraws = 4096;

// ---------------------------------------------------------------------------------------
// 1. Poses

struct Pose {
  Vector3 position;
  Quaternion rotation;
  Vector3 scale{1, 1, 1};
};

bool AllFinite(const std::vector<double>& v) {
  return std::all_of(v.begin(), v.end(), [](double d) { return std::isfinite(d); });
}

// The node's local pose in our space.
Pose NodePose(const tinygltf::Node& n, int index, Builder& b) {
  Pose pose;
  std::string name = "node " + std::to_string(index);
  if (!n.matrix.empty()) {
    if (n.matrix.size() != 16 || !AllFinite(n.matrix)) {
      b.Warn(name + ": matrix ignored (not 16 finite numbers)");
      return pose;
    }
    // Column-major M; mirrored M' = F M F negates the entries where exactly one of row and
    // column is x (row 0 or column 0, but not both).
    double m[4][4];
    for (int c = 0; c < 4; ++c)
      for (int r = 0; r < 4; ++r) m[r][c] = n.matrix[std::size_t(c * 4 + r)] * (((r == 0) != (c == 0)) ? -1 : 1);
    pose.position = {float(m[0][3]), float(m[1][3]), float(m[2][3])};
    double col[3][3], len[3];
    for (int c = 0; c < 3; ++c) {
      for (int r = 0; r < 3; ++r) col[c][r] = m[r][c];
      len[c] = std::sqrt(col[c][0] * col[c][0] + col[c][1] * col[c][1] + col[c][2] * col[c][2]);
    }
    double det = col[0][0] * (col[1][1] * col[2][2] - col[1][2] * col[2][1]) -
                 col[1][0] * (col[0][1] * col[2][2] - col[0][2] * col[2][1]) +
                 col[2][0] * (col[0][1] * col[1][2] - col[0][2] * col[1][1]);
    if (det < 0) len[0] = -len[0];  // a reflection is carried by a negative x scale
    pose.scale = {float(len[0]), float(len[1]), float(len[2])};
    if (std::fabs(len[0]) > 1e-12 && std::fabs(len[1]) > 1e-12 && std::fabs(len[2]) > 1e-12) {
      double rot[3][3];
      for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 3; ++r) rot[r][c] = col[c][r] / len[c];
      pose.rotation = Quaternion::FromRotationMatrix(rot);
    }
    return pose;
  }
  if (n.translation.size() == 3 && AllFinite(n.translation))
    pose.position = Mirror({float(n.translation[0]), float(n.translation[1]), float(n.translation[2])});
  else if (!n.translation.empty())
    b.Warn(name + ": translation ignored (not 3 finite numbers)");
  if (n.rotation.size() == 4 && AllFinite(n.rotation)) {
    Quaternion q(float(n.rotation[0]), -float(n.rotation[1]), -float(n.rotation[2]), float(n.rotation[3]));
    float length = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
    if (length > 1e-6f && std::isfinite(length)) pose.rotation = q.Normalized();
    else b.Warn(name + ": zero rotation ignored");
  } else if (!n.rotation.empty()) {
    b.Warn(name + ": rotation ignored (not 4 finite numbers)");
  }
  if (n.scale.size() == 3 && AllFinite(n.scale))
    pose.scale = {float(n.scale[0]), float(n.scale[1]), float(n.scale[2])};
  else if (!n.scale.empty())
    b.Warn(name + ": scale ignored (not 3 finite numbers)");
  return pose;
}

// ---------------------------------------------------------------------------------------
// 2. Placement

bool Finite(const Bounds& b) {
  // The size too: a box whose corners are finite can still be wider than a float holds.
  return b.center.IsFinite() && b.extents.IsFinite() && b.Min().IsFinite() && b.Max().IsFinite() &&
         b.Size().IsFinite();
}

std::string NodeName(int index, const tinygltf::Node& n) {
  std::string out = "node " + std::to_string(index);
  if (!n.name.empty()) out += " (" + log::Quote(n.name, 80) + ")";
  return out;
}

// Every node's pose composed with its parents', every mesh's box where it ends up, and the box
// around all of them must be finite numbers: positions, scales and matrices that are each
// finite can still overflow together, and a part that is nowhere cannot be drawn or framed.
void CheckFinitePlacement(const tinygltf::Model& m, const std::vector<std::pair<const SceneObject*, int>>& nodes) {
  std::optional<Bounds> all;
  for (auto [object, index] : nodes) {
    const tinygltf::Node& n = m.nodes[std::size_t(index)];
    if (!object->GetTransform().LocalToWorldMatrix().IsFinite())
      throw Refused{NodeName(index, n) + ": its transform combined with its parents' is not finite "
                    "(translations, scales or matrices too large for a float)"};
    auto* renderer = object->GetComponent<MeshRenderer>();
    if (!renderer || !renderer->mesh) continue;
    if (!Finite(renderer->mesh->bounds))
      throw Refused{NodeName(index, n) + ": the positions of " + log::Quote(renderer->mesh->name, 80) +
                    " span more than a float can hold"};
    Bounds world = renderer->WorldBounds();
    if (!Finite(world))
      throw Refused{NodeName(index, n) + ": its mesh placed in the object has bounds that are not finite "
                    "(positions and transforms together too large for a float)"};
    if (!all) all = world;
    else all->Encapsulate(world);
    if (!Finite(*all))
      throw Refused{"the bounds around all its meshes are not finite: " + NodeName(index, n) +
                    " lies further from the others than a float can hold"};
  }
}

}  // namespace

// ---------------------------------------------------------------------------------------
// 3. The tree

std::unique_ptr<SceneObject> BuildTree(tinygltf::Model& m, const Corrections& fix, MemoryBudget& budget,
                                       const std::string& name, const std::string& fileName,
                                       std::vector<std::string>& warnings) {
  Builder builder(m, fix, budget, fileName, warnings);
  std::vector<int> roots;
  if (m.defaultScene >= 0 && std::size_t(m.defaultScene) < m.scenes.size()) {
    roots = m.scenes[std::size_t(m.defaultScene)].nodes;
  } else if (!m.scenes.empty()) {
    roots = m.scenes[0].nodes;
  } else {
    std::vector<bool> isChild(m.nodes.size());
    for (const auto& n : m.nodes)
      for (int c : n.children)
        if (c >= 0 && std::size_t(c) < m.nodes.size()) isChild[std::size_t(c)] = true;
    for (std::size_t i = 0; i < m.nodes.size(); ++i)
      if (!isChild[i]) roots.push_back(int(i));
  }

  // Built in a scratch scene (not live: nothing is called), then copied out as a template.
  Scene scratch(nullptr, -1, "gltf");
  SceneObject& top = scratch.CreateObject(name);
  std::vector<bool> placed(m.nodes.size());
  struct Pending {
    int node;
    Transform* parent;
    int depth;  // 1 for a root
  };
  std::vector<Pending> stack;
  std::vector<std::pair<const SceneObject*, int>> built;  // each object made, with its node
  std::size_t draws = 0;
  for (auto it = roots.rbegin(); it != roots.rend(); ++it) stack.push_back({*it, &top.GetTransform(), 1});
  while (!stack.empty()) {
    Pending p = stack.back();
    stack.pop_back();
    if (p.node < 0 || std::size_t(p.node) >= m.nodes.size()) {
      builder.Warn("node " + std::to_string(p.node) + " does not exist");
      continue;
    }
    if (placed[std::size_t(p.node)]) {
      // A loop, a node with two parents, or a scene that lists a child: each node is placed once.
      builder.Warn("node " + std::to_string(p.node) + " appears more than once in the hierarchy; placed once");
      continue;
    }
    placed[std::size_t(p.node)] = true;
    if (p.depth > kMaxNodeDepth)
      throw Refused{"node " + std::to_string(p.node) + " lies more than " + std::to_string(kMaxNodeDepth) +
                    " levels deep in the hierarchy"};
    const auto& n = m.nodes[std::size_t(p.node)];
    builder.Budget().Charge(kObjectBytes + n.name.size() * 2, "node " + std::to_string(p.node));
    SceneObject& o = scratch.CreateObject(n.name.empty() ? "node " + std::to_string(p.node) : n.name, p.parent);
    built.emplace_back(&o, p.node);
    Pose pose = NodePose(n, p.node, builder);
    o.GetTransform().SetLocalPosition(pose.position);
    o.GetTransform().SetLocalRotation(pose.rotation);
    o.GetTransform().SetLocalScale(pose.scale);
    if (n.mesh >= 0) {
      if (std::size_t(n.mesh) >= m.meshes.size()) {
        builder.Warn("node " + std::to_string(p.node) + " names mesh " + std::to_string(n.mesh) + ", which does not exist");
      } else if (const auto& entry = builder.GetMesh(n.mesh); entry.mesh) {
        // Each renderer (and its copy) holds its own list of the mesh's materials.
        builder.Budget().Charge(Times(entry.materials.size(), 2 * sizeof(entry.materials[0])),
                                "the materials of node " + std::to_string(p.node));
        draws += entry.mesh->subMeshes.size();
        if (draws > kMaxDraws)
          throw Refused{"would take more than " + std::to_string(kMaxDraws) +
                        " draws a frame (one per material of each mesh node; node " + std::to_string(p.node) +
                        " passes the limit)"};
        auto& renderer = o.AddComponent<MeshRenderer>();
        renderer.mesh = entry.mesh;
        renderer.materials = entry.materials;
        auto& collider = o.AddComponent<BoxCollider>();
        collider.center = entry.mesh->bounds.center;
        collider.size = entry.mesh->bounds.Size();
      }
    }
    for (auto it = n.children.rbegin(); it != n.children.rend(); ++it)
      stack.push_back({*it, &o.GetTransform(), p.depth + 1});
  }
  CheckFinitePlacement(m, built);
  builder.MakeLevels();
  builder.Finish();
  return CloneAsTemplate(top);
}

}  // namespace vitrine::assets_detail::gltf
