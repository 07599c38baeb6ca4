#pragma once
// Turning tinygltf's model into our shared meshes, materials and textures, each made once
// and shared by every node that names it. Used by the glTF loader's files only; its parts:
//   gltf_meshes.cpp     primitives (mirroring x, winding, flat normals), merging by material
//   gltf_materials.cpp  materials
//   gltf_images.cpp     textures from the decoded images (and the decoding callback)
//
//   Builder builder(model, fix, budget, "chair.glb", warnings);
//   const Builder::MeshEntry& e = builder.GetMesh(node.mesh);  // throws GltfRefused
//   if (e.mesh) renderer.mesh = e.mesh, renderer.materials = e.materials;
//   builder.Finish();  // "N more warnings not shown"
#include <cstddef>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/assets/detail/gltf_budget.h"
#include "platform/assets/detail/gltf_prepare.h"
#include "platform/math/math.h"
#include "platform/scene/graphics.h"

namespace tinygltf {
class Model;
}

namespace vitrine::assets_detail::gltf {

// Warnings kept per file; the rest are counted in one last line.
constexpr std::size_t kMaxWarnings = 100;

// glTF's space to ours: x is mirrored (see gltf_loader.h).
inline Vector3 Mirror(Vector3 v) { return {-v.x, v.y, v.z}; }

class Builder {
 public:
  Builder(tinygltf::Model& model, const Corrections& fix, MemoryBudget& budget, std::string fileName,
          std::vector<std::string>& warnings)
      : m_(model), fix_(fix), budget_(budget), file_(std::move(fileName)), warnings_(warnings) {
    meshes_.resize(m_.meshes.size());
    meshDone_.resize(m_.meshes.size());
    materials_.resize(m_.materials.size());
    images_.resize(m_.images.size());
    imageDone_.resize(m_.images.size());
  }

  // Keeps the first kMaxWarnings; Finish says how many more there were.
  void Warn(std::string text) {
    if (warnings_.size() < kMaxWarnings) warnings_.push_back(std::move(text));
    else ++moreWarnings_;
  }
  void Finish() {
    if (moreWarnings_) warnings_.push_back(std::to_string(moreWarnings_) + " more warnings not shown");
  }
  MemoryBudget& Budget() { return budget_; }

  struct MeshEntry {
    std::shared_ptr<const Mesh> mesh;
    std::vector<std::shared_ptr<const Material>> materials;
  };

  // The shared mesh for a glTF mesh index; null when none of its primitives is usable.
  const MeshEntry& GetMesh(int index);
  // Makes the coarser copies of the dense meshes GetMesh made (detail_levels.h), several at
  // once where threads may run. Before the tree is copied out.
  void MakeLevels();

 private:
  // The primitives (by position) that become one sub-mesh each: those of one material are
  // drawn together, in the order the material first appears. Blended ones are drawn in the
  // order they come, one over the other, so only neighbours of one blended material join.
  // Every index that names no material means the one default material.
  std::vector<std::vector<std::size_t>> GroupByMaterial(const std::vector<int>& materials) const;
  std::shared_ptr<const Material> GetMaterial(int index);
  // The decoded image behind a glTF texture index; null when absent or undecodable.
  std::shared_ptr<const Texture> GetTexture(int textureIndex);

  tinygltf::Model& m_;
  const Corrections& fix_;
  MemoryBudget& budget_;
  std::size_t moreWarnings_ = 0;
  std::string file_;
  std::vector<std::string>& warnings_;
  std::vector<MeshEntry> meshes_;
  std::vector<std::shared_ptr<Mesh>> dense_;  // waiting for their coarser copies
  std::vector<bool> meshDone_;
  std::vector<std::shared_ptr<const Material>> materials_;
  std::shared_ptr<const Material> defaultMaterial_;
  std::vector<std::shared_ptr<const Texture>> images_;
  std::vector<bool> imageDone_;
};

}  // namespace vitrine::assets_detail::gltf
