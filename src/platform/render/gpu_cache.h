#pragma once
// The GPU copies of shared assets: one texture per (Texture, colour encoding) and one vertex
// array with its buffers per Mesh, made on first use and keyed by the asset's identity (clones
// of an object share them). Each entry watches its asset: Sweep frees the ones whose asset is
// gone, and an entry found at the address of a different asset is made again. A texture's
// first upload brings its whole mip chain, made on the CPU (mip_chain.h). A Texture whose
// version changed is uploaded again: into the same storage, without mipmaps, when it changes
// often and keeps its size. A texture whose source writes its GPU copy itself
// (Texture::SetGpuPicture) gets storage of its size and is handed it to write. Main thread
// only, its context current.
//
//   GpuCache cache;
//   cache.Sweep();                                    // once a frame, before drawing
//   glActiveTexture(GL_TEXTURE0);
//   unsigned id = cache.TextureFor(texture, true);    // bound to the active unit; 0: none
//   if (const GpuMesh* m = cache.MeshFor(mesh)) glBindVertexArray(m->vao.Id());
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <utility>

#include "platform/render/gl_objects.h"
#include "platform/scene/graphics.h"

namespace vitrine::render {

// A mesh's vertices and indices, bound in its array. A vertex is 20 bytes: its position
// (3 floats), its normal packed by PackNormal, its uv as two 16-bit fractions of [0, 1]; or 24
// bytes with the uv as two floats when some lie outside [0, 1]. Indices are 16-bit for a mesh
// of at most 65,536 vertices, else 32-bit.
struct GpuMesh {
  std::weak_ptr<const Mesh> owner;
  bool uvFloats = false;
  unsigned indexType = 0;        // GL_UNSIGNED_SHORT or GL_UNSIGNED_INT
  std::size_t indexBytes = 4;    // of one index
  GlVertexArray vao;
  GlBuffer vertices, indices;

  // The byte offset of index `first` in the index buffer, as glDrawElements takes it.
  const void* IndexOffset(std::uint32_t first) const {
    return reinterpret_cast<const void*>(std::uintptr_t(first) * indexBytes);
  }
};

// A unit normal as three signed 10-bit fractions (x in the lowest bits, then y, z; the top two
// bits 0): what GL_INT_2_10_10_10_REV normalized reads back as c / 511. Parts beyond [-1, 1]
// are clamped, NaN is 0.
std::uint32_t PackNormal(Vector3 normal);

class GpuCache {
 public:
  GpuCache();  // makes the white texture

  // The texture's GL name, bound to GL_TEXTURE_2D of the active unit, uploaded when new or of
  // a new version; 0 (and nothing bound) for none, an empty one or one short of its pixels.
  // `srgb`: its pixels are colour, decoded to linear light when sampled.
  unsigned TextureFor(const std::shared_ptr<const Texture>& texture, bool srgb);
  // The mesh's buffers; null for none or an empty one.
  const GpuMesh* MeshFor(const std::shared_ptr<const Mesh>& mesh);
  // One opaque white texel: what an untextured draw samples.
  unsigned White() const { return white_.Id(); }
  // Frees what belongs to assets that are gone.
  void Sweep();

  std::size_t Textures() const { return textures_.size(); }
  std::size_t Meshes() const { return meshes_.size(); }
  std::size_t Uploads() const { return uploads_; }
  std::size_t InPlaceUploads() const { return inPlaceUploads_; }

 private:
  struct Entry {
    std::weak_ptr<const Texture> owner;
    GlTexture texture;
    std::uint64_t version = 0;
    int width = 0, height = 0;  // of the last upload
    bool changes = false;       // uploaded more than once: a changeable texture, no mipmaps
  };

  GlTexture white_;
  std::map<std::pair<const Texture*, bool>, Entry> textures_;
  std::map<const Mesh*, GpuMesh> meshes_;
  std::size_t uploads_ = 0, inPlaceUploads_ = 0;
};

}  // namespace vitrine::render
