#include "platform/render/gpu_cache.h"

#include "platform/render/gl.h"
#include "platform/render/mip_chain.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace vitrine::render {

GpuCache::GpuCache() : white_(GlTexture::Make()) {
  glBindTexture(GL_TEXTURE_2D, white_.Id());
  const std::uint8_t white[4] = {255, 255, 255, 255};
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
}

void GpuCache::Sweep() {
  std::erase_if(textures_, [](const auto& entry) { return entry.second.owner.expired(); });
  std::erase_if(meshes_, [](const auto& entry) { return entry.second.owner.expired(); });
}

unsigned GpuCache::TextureFor(const std::shared_ptr<const Texture>& texture, bool srgb) {
  if (!texture || texture->width <= 0 || texture->height <= 0 ||
      (!texture->writeOnGpu &&
       texture->rgba.size() < std::size_t(texture->width) * std::size_t(texture->height) * 4))
    return 0;
  auto key = std::make_pair(texture.get(), srgb);
  auto it = textures_.find(key);
  if (it != textures_.end() && it->second.owner.lock() != texture) {
    // Another texture at the address of one that is gone.
    textures_.erase(it);
    it = textures_.end();
  }
  bool upload = it == textures_.end() || it->second.version != texture->version;
  if (it == textures_.end()) {
    Entry e;
    e.owner = texture;
    e.texture = GlTexture::Make();
    it = textures_.emplace(key, std::move(e)).first;
  }
  Entry& t = it->second;
  glBindTexture(GL_TEXTURE_2D, t.texture.Id());
  if (upload && texture->writeOnGpu) {
    // Its source writes the pixels itself; the storage is made when the size is new, and a
    // picture that changes gets no mipmaps.
    if (!t.changes || t.width != texture->width || t.height != texture->height) {
      glTexImage2D(GL_TEXTURE_2D, 0, srgb ? GL_SRGB8_ALPHA8 : GL_RGBA8, texture->width, texture->height, 0, GL_RGBA,
                   GL_UNSIGNED_BYTE, nullptr);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
      t.changes = true;
      t.width = texture->width;
      t.height = texture->height;
    } else {
      ++inPlaceUploads_;
    }
    texture->writeOnGpu();
    t.version = texture->version;
    ++uploads_;
  } else if (upload) {
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    if (t.changes && t.width == texture->width && t.height == texture->height) {
      // A new picture of the same size: written in place, no storage made, no mipmaps.
      glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, texture->width, texture->height, GL_RGBA, GL_UNSIGNED_BYTE,
                      texture->rgba.data());
      ++inPlaceUploads_;
    } else {
      glTexImage2D(GL_TEXTURE_2D, 0, srgb ? GL_SRGB8_ALPHA8 : GL_RGBA8, texture->width, texture->height, 0, GL_RGBA,
                   GL_UNSIGNED_BYTE, texture->rgba.data());
      if (t.width == 0) {
        // The first upload: a texture that never changes gets its mipmaps once, made here
        // (the driver's own way compiles a shader per format on a CPU rasteriser: about
        // 0.15 s for the first texture of each).
        MipChain chain(texture->width, texture->height, texture->rgba.data(), srgb);
        for (int level = 1; chain.Next(); ++level)
          glTexImage2D(GL_TEXTURE_2D, level, srgb ? GL_SRGB8_ALPHA8 : GL_RGBA8, chain.Width(), chain.Height(), 0,
                       GL_RGBA, GL_UNSIGNED_BYTE, chain.Pixels());
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
      } else {
        // Its pixels change: mipmaps would be made again for every picture.
        t.changes = true;
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
      }
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
      t.width = texture->width;
      t.height = texture->height;
    }
    t.version = texture->version;
    ++uploads_;
  }
  return t.texture.Id();
}

std::uint32_t PackNormal(Vector3 n) {
  auto part = [](float v) -> std::uint32_t {
    // NaN fails both tests and becomes 0.
    const float c = v > -1 ? (v < 1 ? v : 1.0f) : (v <= -1 ? -1.0f : 0.0f);
    const float scaled = c * 511;  // rounded half away from zero, without a library call
    return std::uint32_t(std::int32_t(scaled + (scaled < 0 ? -0.5f : 0.5f))) & 0x3FF;
  };
  return part(n.x) | part(n.y) << 10 | part(n.z) << 20;
}

namespace {

// Where each attribute sits in one vertex of a mesh's buffer.
struct VertexLayout {
  bool uvFloats;  // two floats; otherwise two unsigned 16-bit fractions of [0, 1]
  std::size_t stride;
};

VertexLayout LayoutFor(const Mesh& mesh) {
  // Texture coordinates in [0, 1] keep 1/65535 steps as 16-bit fractions (an eighth of a
  // texel of an 8192 texture); ones outside (a repeating texture) stay floats.
  const bool inUnit = std::all_of(mesh.uvs.begin(), mesh.uvs.end(),
                                  [](Vector2 uv) { return uv.x >= 0 && uv.x <= 1 && uv.y >= 0 && uv.y <= 1; });
  return {!inUnit, inUnit ? std::size_t(20) : std::size_t(24)};
}

// Writes the mesh's vertices in `layout` into `out` (n * stride bytes).
void WriteVertices(const Mesh& mesh, const VertexLayout& layout, unsigned char* out) {
  const std::size_t n = mesh.positions.size();
  const std::uint32_t up = PackNormal(Vector3::Up());
  for (std::size_t i = 0; i < n; ++i, out += layout.stride) {
    const Vector3 p = mesh.positions[i];
    const float xyz[3] = {p.x, p.y, p.z};
    std::memcpy(out, xyz, 12);
    const std::uint32_t normal = i < mesh.normals.size() ? PackNormal(mesh.normals[i]) : up;
    std::memcpy(out + 12, &normal, 4);
    const Vector2 uv = i < mesh.uvs.size() ? mesh.uvs[i] : Vector2{};
    if (layout.uvFloats) {
      const float st[2] = {uv.x, uv.y};
      std::memcpy(out + 16, st, 8);
    } else {
      const std::uint16_t st[2] = {std::uint16_t(uv.x * 65535 + 0.5f), std::uint16_t(uv.y * 65535 + 0.5f)};
      std::memcpy(out + 16, st, 4);
    }
  }
}

}  // namespace

const GpuMesh* GpuCache::MeshFor(const std::shared_ptr<const Mesh>& mesh) {
  if (!mesh || mesh->positions.empty() || mesh->indices.empty()) return nullptr;
  auto it = meshes_.find(mesh.get());
  if (it != meshes_.end() && it->second.owner.lock() == mesh) return &it->second;
  if (it != meshes_.end()) meshes_.erase(it);  // another mesh at the address of one that is gone
  const VertexLayout layout = LayoutFor(*mesh);
  const std::size_t bytes = mesh->positions.size() * layout.stride;
  GpuMesh g;
  g.owner = mesh;
  g.uvFloats = layout.uvFloats;
  g.vao = GlVertexArray::Make();
  glBindVertexArray(g.vao.Id());
  g.vertices = GlBuffer::Make();
  glBindBuffer(GL_ARRAY_BUFFER, g.vertices.Id());
  glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(bytes), nullptr, GL_STATIC_DRAW);
  // The vertices are written straight into the buffer's storage where the driver lets us map
  // it (on a CPU rasteriser that is its own copy: no second one is made); WebGL 2 has no
  // mapping, so there they pass through one array.
#if defined(__EMSCRIPTEN__)
  void* mapped = nullptr;
#else
  void* mapped = glMapBufferRange(GL_ARRAY_BUFFER, 0, GLsizeiptr(bytes), GL_MAP_WRITE_BIT | GL_MAP_INVALIDATE_BUFFER_BIT);
#endif
  if (mapped) {
    WriteVertices(*mesh, layout, static_cast<unsigned char*>(mapped));
#if !defined(__EMSCRIPTEN__)
    glUnmapBuffer(GL_ARRAY_BUFFER);
#endif
  } else {
    std::vector<unsigned char> data(bytes);
    WriteVertices(*mesh, layout, data.data());
    glBufferSubData(GL_ARRAY_BUFFER, 0, GLsizeiptr(bytes), data.data());
  }
  g.indices = GlBuffer::Make();
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.indices.Id());
  // Half the bytes for the GPU to read where 16 bits number every vertex. An index past the
  // vertices (which no draw reaches: mesh_pass checks the ranges) is stored as the last one.
  if (mesh->positions.size() <= 65536) {
    g.indexType = GL_UNSIGNED_SHORT;
    g.indexBytes = 2;
    const std::uint32_t last = std::uint32_t(mesh->positions.size() - 1);
    std::vector<std::uint16_t> shorts(mesh->indices.size());
    for (std::size_t i = 0; i < shorts.size(); ++i) shorts[i] = std::uint16_t(std::min(mesh->indices[i], last));
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(shorts.size() * 2), shorts.data(), GL_STATIC_DRAW);
  } else {
    g.indexType = GL_UNSIGNED_INT;
    g.indexBytes = 4;
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(mesh->indices.size() * sizeof(std::uint32_t)),
                 mesh->indices.data(), GL_STATIC_DRAW);
  }
  // The shaders read vec3 / vec3 / vec2 whatever the storage: normalized integers arrive as
  // floats in [-1, 1] and [0, 1].
  const auto stride = GLsizei(layout.stride);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(0));
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 4, GL_INT_2_10_10_10_REV, GL_TRUE, stride, reinterpret_cast<void*>(12));
  glEnableVertexAttribArray(2);
  if (layout.uvFloats)
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(16));
  else
    glVertexAttribPointer(2, 2, GL_UNSIGNED_SHORT, GL_TRUE, stride, reinterpret_cast<void*>(16));
  glBindVertexArray(0);
  ++uploads_;
  return &meshes_.emplace(mesh.get(), std::move(g)).first->second;
}

}  // namespace vitrine::render
