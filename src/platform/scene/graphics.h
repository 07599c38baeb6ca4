#pragma once
// The drawable data that scene components refer to: textures, sprites, meshes, materials.
// These are shared, immutable assets: the asset cache owns them (through shared_ptr) and
// every renderer, image and clone holds a reference to the same one.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/math/math.h"

namespace vitrine {

// Decoded pixels, always 8-bit RGBA, rows top to bottom.
struct Texture {
  std::string name;  // the path it was loaded from
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgba;
};

// A picture for the user interface: a whole texture (or a solid colour when it has none).
struct Sprite {
  std::string name;
  std::shared_ptr<const Texture> texture;
};

struct SubMesh {
  std::uint32_t firstIndex = 0;
  std::uint32_t indexCount = 0;
};

// Triangles in the object's own space (left-handed, y up), one sub-mesh per material.
struct Mesh {
  std::string name;
  std::vector<Vector3> positions;
  std::vector<Vector3> normals;     // empty or one per position
  std::vector<Vector2> uvs;         // empty or one per position
  std::vector<std::uint32_t> indices;
  std::vector<SubMesh> subMeshes;
  Bounds bounds;                    // of the positions
};

enum class AlphaMode { Opaque, Mask, Blend };

struct Material {
  std::string name;
  Color baseColor;
  std::shared_ptr<const Texture> baseColorTexture;
  float metallic = 1;
  float roughness = 1;
  std::shared_ptr<const Texture> metallicRoughnessTexture;
  std::shared_ptr<const Texture> normalTexture;
  std::shared_ptr<const Texture> emissiveTexture;
  Vector3 emissive;                 // emissive factor, linear
  AlphaMode alphaMode = AlphaMode::Opaque;
  float alphaCutoff = 0.5f;
  bool doubleSided = false;
};

}  // namespace vitrine
