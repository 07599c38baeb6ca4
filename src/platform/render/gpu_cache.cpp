#include "platform/render/gpu_cache.h"

#include "platform/render/gl.h"
#include "platform/render/mip_chain.h"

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

const GpuMesh* GpuCache::MeshFor(const std::shared_ptr<const Mesh>& mesh) {
  if (!mesh || mesh->positions.empty() || mesh->indices.empty()) return nullptr;
  auto it = meshes_.find(mesh.get());
  if (it != meshes_.end() && it->second.owner.lock() == mesh) return &it->second;
  if (it != meshes_.end()) meshes_.erase(it);  // another mesh at the address of one that is gone
  std::size_t n = mesh->positions.size();
  std::vector<float> data;
  data.reserve(n * 8);
  for (std::size_t i = 0; i < n; ++i) {
    Vector3 p = mesh->positions[i];
    Vector3 nm = i < mesh->normals.size() ? mesh->normals[i] : Vector3::Up();
    Vector2 uv = i < mesh->uvs.size() ? mesh->uvs[i] : Vector2{};
    data.insert(data.end(), {p.x, p.y, p.z, nm.x, nm.y, nm.z, uv.x, uv.y});
  }
  GpuMesh g;
  g.owner = mesh;
  g.vao = GlVertexArray::Make();
  glBindVertexArray(g.vao.Id());
  g.vertices = GlBuffer::Make();
  glBindBuffer(GL_ARRAY_BUFFER, g.vertices.Id());
  glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(data.size() * sizeof(float)), data.data(), GL_STATIC_DRAW);
  g.indices = GlBuffer::Make();
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.indices.Id());
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(mesh->indices.size() * sizeof(std::uint32_t)),
               mesh->indices.data(), GL_STATIC_DRAW);
  const GLsizei stride = 8 * sizeof(float);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(0));
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(3 * sizeof(float)));
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(6 * sizeof(float)));
  glBindVertexArray(0);
  ++uploads_;
  return &meshes_.emplace(mesh.get(), std::move(g)).first->second;
}

}  // namespace vitrine::render
