#pragma once
// The drawable data that scene components refer to: textures, sprites, meshes, materials.
// These are shared, immutable assets: the asset cache owns them (through shared_ptr) and
// every renderer, image and clone holds a reference to the same one.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/math/math.h"

namespace vitrine {

// Decoded pixels, always 8-bit RGBA, rows top to bottom.
//
// Most textures never change once loaded. One whose pixels do change (a video frame, the AR
// camera view) is held as shared_ptr<Texture> by whatever produces the pixels, which calls
// SetPixels for each new picture; everyone else holds it as const. The renderer keeps the
// version it last uploaded and uploads again when the version differs.
//
//   auto frame = std::make_shared<Texture>();
//   image.texture = frame;                          // shown by an image
//   frame->SetPixels(1280, 720, std::move(rgba));   // each new frame: the version goes up
//   frame->SetGpuPicture(960, 540, [] { ... });    // or the source writes the GPU copy itself
struct Texture {
  std::string name;  // the path it was loaded from
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgba;
  std::uint64_t version = 0;  // bumped by every SetPixels

  // New pixels (width * height * 4 bytes expected; a mismatch leaves the texture empty, at
  // the next version, so a renderer never reads past the data).
  void SetPixels(int newWidth, int newHeight, std::vector<std::uint8_t> pixels) {
    bool fits = newWidth > 0 && newHeight > 0 &&
                pixels.size() == std::size_t(newWidth) * std::size_t(newHeight) * 4;
    width = fits ? newWidth : 0;
    height = fits ? newHeight : 0;
    rgba = fits ? std::move(pixels) : std::vector<std::uint8_t>{};
    writeOnGpu = nullptr;
    ++version;
  }

  // A picture that never passes through `rgba`: its source writes it straight into the GPU
  // copy (the browser's video element, drawn by the page's WebGL). The renderer calls `write`
  // once per new version, with the copy's storage of width x height (RGBA) bound to the 2D
  // target of the active texture unit; `write` fills all of it, or leaves what was there. A
  // size that is not positive leaves the texture empty. SetPixels drops the source.
  void SetGpuPicture(int newWidth, int newHeight, std::function<void()> write) {
    bool fits = newWidth > 0 && newHeight > 0 && write;
    width = fits ? newWidth : 0;
    height = fits ? newHeight : 0;
    rgba.clear();
    writeOnGpu = fits ? std::move(write) : nullptr;
    ++version;
  }
  std::function<void()> writeOnGpu;  // set by SetGpuPicture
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

struct Mesh;

// A coarser copy of a mesh for drawing it small (detail_levels.h): its vertices merged per cube
// of side `cell` (the object's own units), its sub-meshes those of the full mesh in order.
struct MeshLevel {
  float cell = 0;
  std::shared_ptr<const Mesh> mesh;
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
  std::vector<MeshLevel> levels;    // coarser copies, finest first; most meshes have none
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
  float normalScale = 1;            // scales the normal map's x and y
  std::shared_ptr<const Texture> occlusionTexture;  // red channel: 0 fully occluded
  float occlusionStrength = 1;
  std::shared_ptr<const Texture> emissiveTexture;
  Vector3 emissive;                 // emissive factor, linear
  AlphaMode alphaMode = AlphaMode::Opaque;
  float alphaCutoff = 0.5f;
  bool doubleSided = false;
};

}  // namespace vitrine
