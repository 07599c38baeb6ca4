#include "platform/render/renderer.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <unordered_map>

#include "platform/font/layout.h"
#include "platform/log/log.h"
#include "platform/render/font_text_painter.h"
#include "platform/scene/render_components.h"
#include "platform/scene/scene.h"
#include "platform/ui/text.h"
#include "platform/ui/text_field.h"

namespace vitrine::render {

namespace {

unsigned CompileStage(GLenum stage, const std::string& source, const std::string& name) {
  GLuint s = glCreateShader(stage);
  const char* text = source.c_str();
  glShaderSource(s, 1, &text, nullptr);
  glCompileShader(s);
  GLint ok = 0;
  glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    char log[2048] = {};
    glGetShaderInfoLog(s, sizeof log - 1, nullptr, log);
    glDeleteShader(s);
    throw std::runtime_error("renderer: the " + name + (stage == GL_VERTEX_SHADER ? " vertex" : " fragment") +
                             " shader does not compile: " + log);
  }
  return s;
}

unsigned Link(const ShaderSource& source) {
  GLuint vs = CompileStage(GL_VERTEX_SHADER, source.vertex, source.name);
  GLuint fs = CompileStage(GL_FRAGMENT_SHADER, source.fragment, source.name);
  GLuint p = glCreateProgram();
  glAttachShader(p, vs);
  glAttachShader(p, fs);
  glLinkProgram(p);
  glDeleteShader(vs);
  glDeleteShader(fs);
  GLint ok = 0;
  glGetProgramiv(p, GL_LINK_STATUS, &ok);
  if (!ok) {
    char log[2048] = {};
    glGetProgramInfoLog(p, sizeof log - 1, nullptr, log);
    glDeleteProgram(p);
    throw std::runtime_error("renderer: the " + source.name + " program does not link: " + log);
  }
  return p;
}

float ToLinear(float c) { return c <= 0.04045f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f); }

const Material& DefaultMaterial() {
  static const Material m = [] {
    Material d;
    d.name = "default";
    d.metallic = 0;
    d.roughness = 0.8f;
    return d;
  }();
  return m;
}

// What one sub-mesh needs to be drawn.
struct MeshDraw {
  const MeshRenderer* renderer;
  const SubMesh* sub;
  const Material* material;
  Matrix4x4 model;
  float depth;  // view-space z of the bounds' centre, for back-to-front order
};

}  // namespace

int Renderer::Program::Uniform(const char* name) {
  auto it = uniforms.find(name);
  if (it != uniforms.end()) return it->second;
  int location = glGetUniformLocation(id, name);
  uniforms.emplace(name, location);
  return location;
}

// Text in the fonts handed in (the ones the UI measures with); bars without any.
Renderer::Renderer(GlslFlavor flavor, std::shared_ptr<font::FontSet> fonts)
    : flavor_(flavor), text_(MakeTextPainter(std::move(fonts))) {
  mesh_.id = Link(Shader(flavor, "mesh"));
  ui_.id = Link(Shader(flavor, "ui"));
  glUseProgram(mesh_.id);
  const char* samplers[] = {"uBaseTexture", "uMetalRoughTexture", "uNormalTexture", "uOcclusionTexture",
                            "uEmissiveTexture"};
  for (int i = 0; i < 5; ++i) glUniform1i(mesh_.Uniform(samplers[i]), i);
  glUseProgram(ui_.id);
  glUniform1i(ui_.Uniform("uTexture"), 0);
  glUseProgram(0);

  glGenVertexArrays(1, &uiVao_);
  glGenBuffers(1, &uiBuffer_);
  glBindVertexArray(uiVao_);
  glBindBuffer(GL_ARRAY_BUFFER, uiBuffer_);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(UiVertex), reinterpret_cast<void*>(0));
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(UiVertex), reinterpret_cast<void*>(2 * sizeof(float)));
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, sizeof(UiVertex), reinterpret_cast<void*>(4 * sizeof(float)));
  glBindVertexArray(0);

  // The largest picture this GL draws: its viewport, renderbuffer and texture limits.
  GLint viewport[2] = {0, 0}, renderbuffer = 0, texture = 0;
  glGetIntegerv(GL_MAX_VIEWPORT_DIMS, viewport);
  glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &renderbuffer);
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &texture);
  maxWidth_ = std::max(1, std::min({int(viewport[0]), int(renderbuffer), int(texture)}));
  maxHeight_ = std::max(1, std::min({int(viewport[1]), int(renderbuffer), int(texture)}));

  glGenTextures(1, &white_);
  glBindTexture(GL_TEXTURE_2D, white_);
  const std::uint8_t white[4] = {255, 255, 255, 255};
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
}

Renderer::~Renderer() {
  for (auto& [key, t] : textures_) glDeleteTextures(1, &t.id);
  for (auto& [key, m] : meshes_) {
    glDeleteVertexArrays(1, &m.vao);
    glDeleteBuffers(1, &m.vertices);
    glDeleteBuffers(1, &m.indices);
  }
  FreeTarget();
  glDeleteTextures(1, &white_);
  glDeleteBuffers(1, &uiBuffer_);
  glDeleteVertexArrays(1, &uiVao_);
  glDeleteProgram(mesh_.id);
  glDeleteProgram(ui_.id);
}

void Renderer::FreeTarget() {
  glDeleteFramebuffers(1, &msaaFbo_);
  glDeleteFramebuffers(1, &resolveFbo_);
  GLuint buffers[] = {msaaColor_, msaaDepth_, resolveColor_};
  glDeleteRenderbuffers(3, buffers);
  msaaFbo_ = resolveFbo_ = msaaColor_ = msaaDepth_ = resolveColor_ = 0;
  width_ = height_ = 0;
}

void Renderer::Target(int width, int height) {
  if (width == width_ && height == height_ && msaaFbo_) return;
  FreeTarget();
  GLint maxSamples = 0;
  glGetIntegerv(GL_MAX_SAMPLES, &maxSamples);
  samples_ = std::min(4, int(maxSamples));
  glGenRenderbuffers(1, &msaaColor_);
  glBindRenderbuffer(GL_RENDERBUFFER, msaaColor_);
  glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples_, GL_SRGB8_ALPHA8, width, height);
  glGenRenderbuffers(1, &msaaDepth_);
  glBindRenderbuffer(GL_RENDERBUFFER, msaaDepth_);
  glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples_, GL_DEPTH_COMPONENT24, width, height);
  glGenFramebuffers(1, &msaaFbo_);
  glBindFramebuffer(GL_FRAMEBUFFER, msaaFbo_);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, msaaColor_);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, msaaDepth_);
  if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
    throw std::runtime_error("renderer: the multisampled framebuffer of " + std::to_string(width) + " x " +
                             std::to_string(height) + " pixels is not complete");
  glGenRenderbuffers(1, &resolveColor_);
  glBindRenderbuffer(GL_RENDERBUFFER, resolveColor_);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_SRGB8_ALPHA8, width, height);
  glGenFramebuffers(1, &resolveFbo_);
  glBindFramebuffer(GL_FRAMEBUFFER, resolveFbo_);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, resolveColor_);
  if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
    throw std::runtime_error("renderer: the resolve framebuffer is not complete");
  width_ = width;
  height_ = height;
}

void Renderer::Sweep() {
  for (auto it = textures_.begin(); it != textures_.end();) {
    if (it->second.owner.expired()) {
      glDeleteTextures(1, &it->second.id);
      it = textures_.erase(it);
    } else {
      ++it;
    }
  }
  for (auto it = meshes_.begin(); it != meshes_.end();) {
    if (it->second.owner.expired()) {
      glDeleteVertexArrays(1, &it->second.vao);
      glDeleteBuffers(1, &it->second.vertices);
      glDeleteBuffers(1, &it->second.indices);
      it = meshes_.erase(it);
    } else {
      ++it;
    }
  }
}

unsigned Renderer::TextureFor(const std::shared_ptr<const Texture>& texture, bool srgb) {
  if (!texture || texture->width <= 0 || texture->height <= 0 ||
      texture->rgba.size() < std::size_t(texture->width) * std::size_t(texture->height) * 4)
    return 0;
  auto key = std::make_pair(texture.get(), srgb);
  auto it = textures_.find(key);
  if (it != textures_.end() && it->second.owner.lock() != texture) {
    // Another texture at the address of one that is gone.
    glDeleteTextures(1, &it->second.id);
    textures_.erase(it);
    it = textures_.end();
  }
  bool upload = it == textures_.end() || it->second.version != texture->version;
  if (it == textures_.end()) {
    GpuTexture t;
    t.owner = texture;
    glGenTextures(1, &t.id);
    it = textures_.emplace(key, t).first;
  }
  glBindTexture(GL_TEXTURE_2D, it->second.id);
  if (upload) {
    GpuTexture& t = it->second;
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    if (t.changes && t.width == texture->width && t.height == texture->height) {
      // A new picture of the same size: written in place, no storage made, no mipmaps.
      glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, texture->width, texture->height, GL_RGBA, GL_UNSIGNED_BYTE,
                      texture->rgba.data());
      ++stats_.inPlaceUploads;
    } else {
      glTexImage2D(GL_TEXTURE_2D, 0, srgb ? GL_SRGB8_ALPHA8 : GL_RGBA8, texture->width, texture->height, 0, GL_RGBA,
                   GL_UNSIGNED_BYTE, texture->rgba.data());
      if (t.width == 0) {
        // The first upload: a texture that never changes gets its mipmaps once.
        glGenerateMipmap(GL_TEXTURE_2D);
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
    ++stats_.uploads;
  }
  return it->second.id;
}

const Renderer::GpuMesh* Renderer::MeshFor(const std::shared_ptr<const Mesh>& mesh) {
  if (!mesh || mesh->positions.empty() || mesh->indices.empty()) return nullptr;
  auto it = meshes_.find(mesh.get());
  if (it != meshes_.end() && it->second.owner.lock() == mesh) return &it->second;
  if (it != meshes_.end()) {
    glDeleteVertexArrays(1, &it->second.vao);
    glDeleteBuffers(1, &it->second.vertices);
    glDeleteBuffers(1, &it->second.indices);
    meshes_.erase(it);
  }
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
  glGenVertexArrays(1, &g.vao);
  glBindVertexArray(g.vao);
  glGenBuffers(1, &g.vertices);
  glBindBuffer(GL_ARRAY_BUFFER, g.vertices);
  glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(data.size() * sizeof(float)), data.data(), GL_STATIC_DRAW);
  glGenBuffers(1, &g.indices);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.indices);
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
  ++stats_.uploads;
  return &meshes_.emplace(mesh.get(), g).first->second;
}

void Renderer::Draw(const Scene& scene, const std::vector<ui::DrawItem>& ui, int width, int height) {
  if (width <= 0 || height <= 0) return;
  Sweep();
  // A screen larger than GL can draw is drawn smaller, in the same proportions, and stretched
  // back over the screen by Present.
  double fit = std::min({1.0, double(maxWidth_) / width, double(maxHeight_) / height});
  int w = std::clamp(int(std::floor(width * fit)), 1, maxWidth_), h = std::clamp(int(std::floor(height * fit)), 1, maxHeight_);
  const bool clamped = w != width || h != height;
  if (clamped && !clamped_)
    log::Warning("renderer: the screen of " + std::to_string(width) + " x " + std::to_string(height) +
                 " pixels is drawn at " + std::to_string(w) + " x " + std::to_string(h) + ": this GL draws at most " +
                 std::to_string(maxWidth_) + " x " + std::to_string(maxHeight_));
  clamped_ = clamped;
  screenWidth_ = width;
  screenHeight_ = height;
  Target(w, h);
  stats_.meshDraws = stats_.uiQuads = 0;
  glBindFramebuffer(GL_FRAMEBUFFER, msaaFbo_);
  if (flavor_ == GlslFlavor::Desktop330) glEnable(GL_FRAMEBUFFER_SRGB);
  glDisable(GL_SCISSOR_TEST);
  glViewport(0, 0, width, height);
  glClearColor(0, 0, 0, 1);
  glDepthMask(GL_TRUE);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  DrawCameras(scene);
  DrawUi(scene, ui);
}

void Renderer::DrawCameras(const Scene& scene) {
  Vector2 screen{float(screenWidth_), float(screenHeight_)};
  renderers_.clear();
  for (MeshRenderer* r : scene.FindAll<MeshRenderer>())
    if (r->IsActiveAndEnabled() && r->mesh) renderers_.push_back(r);
  for (Camera* camera : CamerasInDrawOrder(scene)) {
    if (camera->shownInView) continue;  // drawn where its view lies in the UI
    Rect px = ToTarget(camera->PixelRect(screen));
    GLint x = GLint(std::lround(px.x)), y = GLint(std::lround(px.y));
    GLsizei w = GLsizei(std::lround(px.x + px.width)) - x, h = GLsizei(std::lround(px.y + px.height)) - y;
    DrawCamera(*camera, x, y, w, h, x, y, w, h);
  }
}

void Renderer::DrawCamera(const Camera& cameraRef, int x, int y, int w, int h, int sx, int sy, int sw, int sh) {
  const Camera* camera = &cameraRef;
  if (w <= 0 || h <= 0 || sw <= 0 || sh <= 0) return;
  glUseProgram(mesh_.id);
  glUniform3f(mesh_.Uniform("uLightDirection"), lighting.direction.x, lighting.direction.y, lighting.direction.z);
  glUniform3f(mesh_.Uniform("uLightColor"), lighting.color.x, lighting.color.y, lighting.color.z);
  glUniform3f(mesh_.Uniform("uSkyColor"), lighting.sky.x, lighting.sky.y, lighting.sky.z);
  glUniform3f(mesh_.Uniform("uGroundColor"), lighting.ground.x, lighting.ground.y, lighting.ground.z);
  glViewport(x, y, w, h);
  glEnable(GL_SCISSOR_TEST);
  glScissor(sx, sy, sw, sh);
  if (camera->clear != CameraClear::Nothing) {
    GLbitfield bits = GL_DEPTH_BUFFER_BIT;
    if (camera->clear == CameraClear::ColorAndDepth) {
      Color bg = camera->background;
      glClearColor(ToLinear(bg.r), ToLinear(bg.g), ToLinear(bg.b), bg.a);
      bits |= GL_COLOR_BUFFER_BIT;
    }
    glDepthMask(GL_TRUE);
    glClear(bits);
  }
  float aspect = float(w) / float(h);
  Matrix4x4 view = camera->ViewMatrix();
  Matrix4x4 viewProjection = camera->ProjectionMatrix(aspect) * view;
  Vector3 eye = camera->GetTransform().Position();
  glUniformMatrix4fv(mesh_.Uniform("uViewProjection"), 1, GL_FALSE, viewProjection.m);
  glUniform3f(mesh_.Uniform("uCameraPos"), eye.x, eye.y, eye.z);

  std::vector<MeshDraw> opaque, blended;
  for (MeshRenderer* r : renderers_) {
    Bounds world = r->WorldBounds();
    if (!camera->Sees(world, aspect)) continue;
    Matrix4x4 model = r->GetTransform().LocalToWorldMatrix();
    if (!model.IsFinite()) continue;
    float depth = view.MultiplyPoint3x4(world.center).z;
    const auto& subs = r->mesh->subMeshes;
    for (std::size_t i = 0; i < subs.size(); ++i) {
      const Material* m = i < r->materials.size() && r->materials[i] ? r->materials[i].get() : &DefaultMaterial();
      MeshDraw d{r, &subs[i], m, model, depth};
      (m->alphaMode == AlphaMode::Blend ? blended : opaque).push_back(d);
    }
  }
  std::stable_sort(blended.begin(), blended.end(), [](const MeshDraw& a, const MeshDraw& b) { return a.depth > b.depth; });

  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  auto drawAll = [&](const std::vector<MeshDraw>& list, bool blend) {
    if (blend) {
      glEnable(GL_BLEND);
      glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
      glDepthMask(GL_FALSE);
    } else {
      glDisable(GL_BLEND);
      glDepthMask(GL_TRUE);
    }
    for (const MeshDraw& d : list) {
      const GpuMesh* gpu = MeshFor(d.renderer->mesh);
      if (!gpu) continue;
      const Mesh& mesh = *d.renderer->mesh;
      if (std::size_t(d.sub->firstIndex) + d.sub->indexCount > mesh.indices.size()) continue;
      const Material& m = *d.material;
      glUniformMatrix4fv(mesh_.Uniform("uModel"), 1, GL_FALSE, d.model.m);
      Matrix4x4 normal = d.model.Inverse().Transpose();
      float n3[9] = {normal.m[0], normal.m[1], normal.m[2], normal.m[4], normal.m[5], normal.m[6],
                     normal.m[8], normal.m[9], normal.m[10]};
      glUniformMatrix3fv(mesh_.Uniform("uNormalMatrix"), 1, GL_FALSE, n3);
      // Colour factors are linear already (glTF stores them so).
      glUniform4f(mesh_.Uniform("uBaseColor"), m.baseColor.r, m.baseColor.g, m.baseColor.b, m.baseColor.a);
      glUniform1f(mesh_.Uniform("uMetallic"), m.metallic);
      glUniform1f(mesh_.Uniform("uRoughness"), m.roughness);
      glUniform3f(mesh_.Uniform("uEmissive"), m.emissive.x, m.emissive.y, m.emissive.z);
      glUniform1f(mesh_.Uniform("uNormalScale"), m.normalScale);
      glUniform1f(mesh_.Uniform("uOcclusionStrength"), m.occlusionStrength);
      glUniform1i(mesh_.Uniform("uAlphaMode"), int(m.alphaMode));
      glUniform1f(mesh_.Uniform("uAlphaCutoff"), m.alphaCutoff);
      const std::shared_ptr<const Texture>* slots[] = {&m.baseColorTexture, &m.metallicRoughnessTexture,
                                                       &m.normalTexture, &m.occlusionTexture, &m.emissiveTexture};
      const bool srgb[] = {true, false, false, false, true};
      int flags = 0;
      for (int i = 0; i < 5; ++i) {
        glActiveTexture(GLenum(GL_TEXTURE0 + i));
        unsigned id = TextureFor(*slots[i], srgb[i]);
        if (id) {
          flags |= 1 << i;
          glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
          glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
        } else {
          glBindTexture(GL_TEXTURE_2D, white_);
        }
      }
      glActiveTexture(GL_TEXTURE0);
      glUniform1i(mesh_.Uniform("uTextures"), flags);
      if (m.doubleSided) {
        glDisable(GL_CULL_FACE);
      } else {
        glEnable(GL_CULL_FACE);
        glCullFace(GL_BACK);
      }
      // Front faces: (b - a) x (c - a) points out of them, which in our left-handed space is
      // clockwise on screen; a mirroring transform turns the winding over.
      glFrontFace(d.model.Determinant() < 0 ? GL_CCW : GL_CW);
      glBindVertexArray(gpu->vao);
      glDrawElements(GL_TRIANGLES, GLsizei(d.sub->indexCount), GL_UNSIGNED_INT,
                     reinterpret_cast<void*>(std::uintptr_t(d.sub->firstIndex) * sizeof(std::uint32_t)));
      ++stats_.meshDraws;
    }
  };
  drawAll(opaque, false);
  drawAll(blended, true);
  glBindVertexArray(0);
  glDisable(GL_CULL_FACE);
  glFrontFace(GL_CCW);
  glDepthMask(GL_TRUE);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_SCISSOR_TEST);
}

void Renderer::AddQuad(std::vector<UiVertex>& out, const Rect& r, const Rect& uv, Color c, const Matrix4x4& m) {
  // Corners with y up on screen; v runs down the picture, so the top edge takes uv.y.
  Vector3 p[4] = {{r.x, r.y, 0}, {r.x + r.width, r.y, 0}, {r.x + r.width, r.y + r.height, 0}, {r.x, r.y + r.height, 0}};
  Vector2 t[4] = {{uv.x, uv.y + uv.height}, {uv.x + uv.width, uv.y + uv.height}, {uv.x + uv.width, uv.y}, {uv.x, uv.y}};
  bool identity = m.IsIdentity();
  int order[6] = {0, 1, 2, 0, 2, 3};
  for (int i : order) {
    Vector3 q = identity ? p[i] : m.MultiplyPoint3x4(p[i]);
    out.push_back({q.x, q.y, t[i].x, t[i].y, c.r, c.g, c.b, c.a});
  }
}

void Renderer::DrawQuads(const std::vector<UiVertex>& vertices, unsigned texture, int mode) {
  if (vertices.empty()) return;
  glUniform1i(ui_.Uniform("uTextured"), mode);
  glBindTexture(GL_TEXTURE_2D, texture ? texture : white_);
  glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(vertices.size() * sizeof(UiVertex)), vertices.data(), GL_STREAM_DRAW);
  glDrawArrays(GL_TRIANGLES, 0, GLsizei(vertices.size()));
  stats_.uiQuads += vertices.size() / 6;
}

bool Renderer::CoversTheScreen(const ui::DrawItem& item) const {
  const auto* image = dynamic_cast<const ui::Image*>(item.graphic);
  if (!image || image->ShownTexture() || !(item.color.a >= 1) || !item.transform.IsIdentity()) return false;
  if (item.handle.IsSet() && !item.handle.Get()) return false;
  auto covers = [&](const Rect& r) {
    return r.x <= 0 && r.y <= 0 && r.x + r.width >= float(screenWidth_) && r.y + r.height >= float(screenHeight_);
  };
  return covers(image->PictureRect(item.screenRect)) && (!item.clip || covers(*item.clip));
}

void Renderer::DrawUi(const Scene& scene, const std::vector<ui::DrawItem>& items) {
  // An opaque picture over the whole screen hides everything drawn before it (a page over the
  // start screen): drawing, and putting glyphs in the atlas, starts at the last one.
  std::size_t first = 0;
  for (std::size_t i = items.size(); i-- > 0;)
    if (CoversTheScreen(items[i])) {
      first = i;
      break;
    }
  if (first == 0) {
    text_->BeginFrame(items);
  } else {
    text_->BeginFrame(std::vector<ui::DrawItem>(items.begin() + std::ptrdiff_t(first), items.end()));
  }
  if (items.empty()) return;
  // The caret belongs to the label that shows a focused field's text.
  std::unordered_map<const ui::Graphic*, const ui::TextField*> carets;
  for (ui::TextField* f : scene.FindAll<ui::TextField>())
    if (f->IsFocused() && f->IsActiveAndEnabled())
      if (ui::TextGraphic* label = f->textLabel.Get()) carets[label] = f;

  glViewport(0, 0, width_, height_);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  glEnable(GL_BLEND);
  glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  glUseProgram(ui_.id);
  // Screen units onto the whole target, however much smaller it was drawn.
  Matrix4x4 projection = Matrix4x4::Ortho(0, float(screenWidth_), 0, float(screenHeight_), -1, 1);
  glUniformMatrix4fv(ui_.Uniform("uProjection"), 1, GL_FALSE, projection.m);
  glActiveTexture(GL_TEXTURE0);
  glBindVertexArray(uiVao_);
  glBindBuffer(GL_ARRAY_BUFFER, uiBuffer_);

  std::vector<UiVertex> quads;
  for (std::size_t index = first; index < items.size(); ++index) {
    const ui::DrawItem& item = items[index];
    if (item.handle.IsSet() && !item.handle.Get()) continue;
    if (item.color.a <= 0 && !carets.count(item.graphic)) continue;  // invisible: costs nothing
    if (item.clip) {
      const Rect c = ToTarget(*item.clip);
      if (c.width <= 0 || c.height <= 0) continue;
      glEnable(GL_SCISSOR_TEST);
      GLint x = GLint(std::floor(c.x)), y = GLint(std::floor(c.y));
      glScissor(x, y, GLsizei(std::ceil(c.x + c.width)) - x, GLsizei(std::ceil(c.y + c.height)) - y);
    } else {
      glDisable(GL_SCISSOR_TEST);
    }
    quads.clear();
    if (auto* view = dynamic_cast<const ui::CameraView*>(item.graphic)) {
      DrawCameraView(*view, item);
      continue;
    } else if (auto* image = dynamic_cast<const ui::Image*>(item.graphic)) {
      std::shared_ptr<const Texture> picture = image->texture;
      if (!picture && image->sprite) picture = image->sprite->texture;
      unsigned id = TextureFor(picture, true);
      if (id) {
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
      }
      AddQuad(quads, image->PictureRect(item.screenRect), {0, 0, 1, 1}, item.color, item.transform);
      DrawQuads(quads, id, id ? 1 : 0);
    } else if (auto* label = dynamic_cast<const ui::TextGraphic*>(item.graphic)) {
      if (item.color.a > 0) {
        TextPicture text = text_->Paint(*label, item.screenRect, item.scale, item.color);
        for (const TextQuad& q : text.quads) AddQuad(quads, q.screen, q.uv, q.color, item.transform);
        unsigned id = text.atlas ? TextureFor(text.atlas, false) : 0;
        DrawQuads(quads, id, id ? 2 : 0);
      }
      auto caret = carets.find(item.graphic);
      if (caret != carets.end()) {
        quads.clear();
        Color c = label->color;
        c.a = std::max(c.a, 0.9f);
        AddQuad(quads, text_->Caret(*label, item.screenRect, item.scale, caret->second->Caret()), {0, 0, 1, 1}, c,
                item.transform);
        DrawQuads(quads, 0, 0);
      }
    }
  }
  glDisable(GL_SCISSOR_TEST);
  glDisable(GL_BLEND);
  glBindVertexArray(0);
  glUseProgram(0);
}

void Renderer::DrawCameraView(const ui::CameraView& view, const ui::DrawItem& item) {
  const Camera* camera = view.camera.Get();
  if (!camera || !camera->IsActiveAndEnabled()) return;  // the view shows nothing, not even black
  const Rect r = ToTarget(item.screenRect);
  GLint x = GLint(std::lround(r.x)), y = GLint(std::lround(r.y));
  GLsizei w = GLsizei(std::lround(r.x + r.width)) - x, h = GLsizei(std::lround(r.y + r.height)) - y;
  GLint sx = x, sy = y, sw = w, sh = h;
  if (item.clip) {
    const Rect c = ToTarget(*item.clip);
    GLint cx0 = std::max<GLint>(x, GLint(std::floor(c.x))), cy0 = std::max<GLint>(y, GLint(std::floor(c.y)));
    GLint cx1 = std::min<GLint>(x + w, GLint(std::ceil(c.x + c.width))), cy1 = std::min<GLint>(y + h, GLint(std::ceil(c.y + c.height)));
    sx = cx0, sy = cy0, sw = cx1 - cx0, sh = cy1 - cy0;
  }
  glDisable(GL_BLEND);
  DrawCamera(*camera, x, y, w, h, sx, sy, sw, sh);
  // Back to the UI's state.
  glViewport(0, 0, width_, height_);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  glEnable(GL_BLEND);
  glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  glUseProgram(ui_.id);
  glActiveTexture(GL_TEXTURE0);
  glBindVertexArray(uiVao_);
  glBindBuffer(GL_ARRAY_BUFFER, uiBuffer_);
}

void Renderer::Present(unsigned framebuffer) {
  if (!msaaFbo_) return;
  const bool stretched = screenWidth_ != width_ || screenHeight_ != height_;
  if (framebuffer != resolveFbo_ && !stretched && DirectPresent(framebuffer)) return;
  glBindFramebuffer(GL_READ_FRAMEBUFFER, msaaFbo_);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, resolveFbo_);
  glBlitFramebuffer(0, 0, width_, height_, 0, 0, width_, height_, GL_COLOR_BUFFER_BIT, GL_NEAREST);
  if (framebuffer != resolveFbo_) {
    // The stored bytes are sRGB already: copy them as they are (stretched over the screen when
    // it was drawn smaller).
    if (flavor_ == GlslFlavor::Desktop330) glDisable(GL_FRAMEBUFFER_SRGB);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, resolveFbo_);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, framebuffer);
    glBlitFramebuffer(0, 0, width_, height_, 0, 0, screenWidth_, screenHeight_, GL_COLOR_BUFFER_BIT,
                      stretched ? GL_LINEAR : GL_NEAREST);
  }
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

bool Renderer::DirectPresent(unsigned framebuffer) {
  // A target that stores sRGB itself takes the multisampled picture in one blit, resolved in
  // linear light and encoded again; that saves a full-screen copy per frame. Other targets, or
  // a driver that refuses the blit, take the two-step copy (resolve, then the raw bytes).
  if (flavor_ != GlslFlavor::Desktop330 || direct_ == Direct::No) return false;
  glGetError();  // clear what an earlier call left
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, framebuffer);
  if (direct_ == Direct::Unknown) {
    GLint encoding = GL_LINEAR;
    glGetFramebufferAttachmentParameteriv(GL_DRAW_FRAMEBUFFER, framebuffer == 0 ? GL_BACK_LEFT : GL_COLOR_ATTACHMENT0,
                                          GL_FRAMEBUFFER_ATTACHMENT_COLOR_ENCODING, &encoding);
    if (glGetError() != GL_NO_ERROR || encoding != GL_SRGB) {
      direct_ = Direct::No;
      glBindFramebuffer(GL_FRAMEBUFFER, 0);
      return false;
    }
  }
  glEnable(GL_FRAMEBUFFER_SRGB);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, msaaFbo_);
  glBlitFramebuffer(0, 0, width_, height_, 0, 0, width_, height_, GL_COLOR_BUFFER_BIT, GL_NEAREST);
  bool ok = glGetError() == GL_NO_ERROR;
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  direct_ = ok ? Direct::Yes : Direct::No;
  return ok;
}

std::vector<std::uint8_t> Renderer::ReadPixels() {
  if (!msaaFbo_) return {};
  Present(resolveFbo_);
  std::vector<std::uint8_t> rows(std::size_t(width_) * std::size_t(height_) * 4);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, resolveFbo_);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, width_, height_, GL_RGBA, GL_UNSIGNED_BYTE, rows.data());
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  // GL's first row is the bottom one.
  std::vector<std::uint8_t> out(rows.size());
  std::size_t stride = std::size_t(width_) * 4;
  for (int y = 0; y < height_; ++y)
    std::copy_n(rows.data() + std::size_t(height_ - 1 - y) * stride, stride, out.data() + std::size_t(y) * stride);
  return out;
}

Rect Renderer::ToTarget(const Rect& r) const {
  if (width_ == screenWidth_ && height_ == screenHeight_) return r;
  const float sx = float(width_) / float(screenWidth_), sy = float(height_) / float(screenHeight_);
  return {r.x * sx, r.y * sy, r.width * sx, r.height * sy};
}

Renderer::Stats Renderer::GetStats() const {
  Stats s = stats_;
  s.textures = textures_.size();
  s.meshes = meshes_.size();
  return s;
}

}  // namespace vitrine::render
