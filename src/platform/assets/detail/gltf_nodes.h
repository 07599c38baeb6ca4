#pragma once
// The node tree of a glTF file as a template: the scene's roots (the default scene, else
// scene 0, else every node without a parent), each node's pose (TRS or matrix, mirrored into
// our space), a mesh renderer and box collider on each mesh node, and the checks that refuse
// the file: nodes deeper than 128 levels, more than 4096 draws a frame, and placements that are
// not finite in float. Used by the glTF loader's files only.
//
//   std::unique_ptr<SceneObject> root = BuildTree(model, fix, budget, "chair", "chair.glb", warnings);
#include <memory>
#include <string>
#include <vector>

#include "platform/assets/detail/gltf_budget.h"
#include "platform/assets/detail/gltf_prepare.h"
#include "platform/scene/scene_object.h"

namespace tinygltf {
class Model;
}

namespace vitrine::assets_detail::gltf {

// The template named `name`; textures are named after `fileName`. Throws GltfRefused.
std::unique_ptr<SceneObject> BuildTree(tinygltf::Model& m, const Corrections& fix, MemoryBudget& budget,
                                       const std::string& name, const std::string& fileName,
                                       std::vector<std::string>& warnings);

}  // namespace vitrine::assets_detail::gltf
