#pragma once
// Turning a glTF 2.0 file (.glb, or .gltf with its buffers and images) into a 3D object
// template: a detached object tree with a mesh renderer and a box collider on every mesh node.
// Most callers go through Assets::LoadTemplate, which caches the result.
//
//   Result<LoadedGltf> r = LoadGltf(root / "Objects/Chair.glb", root);
//   if (!r) { log::Error(r.Error()); return; }
//   for (auto& w : r->warnings) log::Warning(w);
//   SceneObject& chair = scene.Instantiate(*r->root);   // shares meshes and materials
//
// Space. glTF is right-handed (+y up, +z forward, -x is the model's right); ours is
// left-handed with +x right. The file is mirrored in x once, here: positions, normals and
// translations negate x, a rotation (x, y, z, w) becomes (x, -y, -z, w), a matrix M becomes
// F M F with F = diag(-1, 1, 1), and each triangle's winding is reversed. The model's front
// still faces +z, its right side ends up at +x, and nothing is drawn mirror-imaged.
//
// What is read: the default scene (else scene 0, else every node without a parent) with its
// node hierarchy and transforms (TRS or matrix); one Mesh per glTF mesh (each triangle-list
// primitive a sub-mesh: POSITION, NORMAL, TEXCOORD_0 as stored, so (0, 0) is the texture's
// first row; indices of any integer type or none; sparse accessors; flat normals made for a
// primitive without NORMAL); one shared Material per glTF material (metallic-roughness
// factors and textures, normal (with its scale), occlusion (with its strength) and emissive
// textures, emissive factor, alpha mode and
// cutoff, double-sided) with its textures decoded to RGBA8. Animations, skins, morph targets,
// cameras and extensions are ignored; a file that requires an extension other than
// KHR_mesh_quantization is refused.
//
// Draws. The primitives of one mesh that share a material become one sub-mesh (in the order
// the material first appears; blended ones only with their neighbours, since their order
// shows), and a primitive that repeats an earlier one's accessors, mode and material exactly
// is read once. A copy of the object may then cost at most 4096 draws a frame (sub-meshes of
// all mesh nodes together); a file past that is refused.
//
// Failures. The file is refused (the Result fails saying why, naming the file) when its
// name does not end in .glb or .gltf, it cannot be read, its GLB container or JSON is broken,
// its JSON nests deeper than 64 levels or its nodes deeper than 128, a buffer view or
// accessor reaches past its data, an external buffer lies outside `resourceRoot`, is missing
// or is not a regular file (named relative to the file's folder), it would make us allocate
// more than its memory budget (see GltfLoadOptions), it needs more draws than the limit above,
// or some node's transform composed with its parents', some mesh's box where it is placed, or
// the box around all of them is not finite in float. Smaller
// faults skip only what they touch, with a warning: a primitive that is not a triangle
// list, has mismatched or non-finite attributes or an index past its vertices; an image that
// does not decode; a node that appears twice in the hierarchy.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/log/result.h"
#include "platform/scene/scene_object.h"

namespace vitrine {

// What a load that succeeded gives.
struct LoadedGltf {
  std::unique_ptr<SceneObject> root;  // a template named after the file
  std::vector<std::string> warnings;  // what was skipped
  std::uint64_t memoryCounted = 0;    // charged to the memory budget
};

// One file's allowance for everything it makes us allocate: the file and the external files
// it names, the JSON trees, zero-filled buffers and accessors, sparse bases, decoded images,
// vertex and index data, the objects of the template. Estimates err on the large side (the
// benchmark sphere of 5 MB with its 1024x1024 texture counts 28 MB for a measured peak of
// 19 MB). 1 GB is about twice what a large real object counts: a million vertices, two
// million triangles and four 2048x2048 textures come to about 450 MB.
inline constexpr std::uint64_t kDefaultGltfMemoryBudget = std::uint64_t(1) << 30;

struct GltfLoadOptions {
  std::uint64_t memoryBudget = kDefaultGltfMemoryBudget;
  // Images larger than this on a side are halved as they are decoded until they fit (colour
  // ones in linear light; see detail/image_decode.h). -1: the process's TextureSideLimit()
  // (assets.h); 0: never.
  int maxTextureSide = -1;
};

// True for the names the loader reads: ending in .glb or .gltf, in any case.
bool IsGltfFileName(const std::filesystem::path& file);

// `file` is read as GLB when it ends in .glb or starts with the GLB magic, else as glTF
// JSON. External resources it names must resolve inside `resourceRoot` (symbolic links
// included); nothing is fetched from the network.
Result<LoadedGltf> LoadGltf(const std::filesystem::path& file, const std::filesystem::path& resourceRoot,
                           const GltfLoadOptions& options = {});

}  // namespace vitrine
