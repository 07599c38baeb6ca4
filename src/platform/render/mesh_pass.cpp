#include "platform/render/mesh_pass.h"

#include "platform/render/gl.h"

#include <algorithm>
#include <cmath>

#include "platform/scene/render_components.h"
#include "platform/scene/scene_object.h"
#include "platform/scene/transform.h"

namespace vitrine::render {

namespace {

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

MeshPass::MeshPass(GlslFlavor flavor) : program_(flavor) {}

void MeshPass::Draw(const Camera& camera, PixelBox viewport, PixelBox scissor,
                    const std::vector<MeshRenderer*>& renderers, const Lighting& lighting, GpuCache& cache) {
  if (viewport.width <= 0 || viewport.height <= 0 || scissor.width <= 0 || scissor.height <= 0) return;
  const MeshProgram& p = program_;
  glUseProgram(p.program.Id());
  glUniform3f(p.lightDirection, lighting.direction.x, lighting.direction.y, lighting.direction.z);
  glUniform3f(p.lightColor, lighting.color.x, lighting.color.y, lighting.color.z);
  glUniform3f(p.skyColor, lighting.sky.x, lighting.sky.y, lighting.sky.z);
  glUniform3f(p.groundColor, lighting.ground.x, lighting.ground.y, lighting.ground.z);
  glViewport(viewport.x, viewport.y, viewport.width, viewport.height);
  glEnable(GL_SCISSOR_TEST);
  glScissor(scissor.x, scissor.y, scissor.width, scissor.height);
  if (camera.clear != CameraClear::Nothing) {
    GLbitfield bits = GL_DEPTH_BUFFER_BIT;
    if (camera.clear == CameraClear::ColorAndDepth) {
      Color bg = camera.background;
      glClearColor(ToLinear(bg.r), ToLinear(bg.g), ToLinear(bg.b), bg.a);
      bits |= GL_COLOR_BUFFER_BIT;
    }
    glDepthMask(GL_TRUE);
    glClear(bits);
  }
  float aspect = float(viewport.width) / float(viewport.height);
  Matrix4x4 view = camera.ViewMatrix();
  Matrix4x4 viewProjection = camera.ProjectionMatrix(aspect) * view;
  Vector3 eye = camera.GetTransform().Position();
  glUniformMatrix4fv(p.viewProjection, 1, GL_FALSE, viewProjection.m);
  glUniform3f(p.cameraPos, eye.x, eye.y, eye.z);

  std::vector<MeshDraw> opaque, blended;
  for (MeshRenderer* r : renderers) {
    Bounds world = r->WorldBounds();
    if (!camera.Sees(world, aspect)) continue;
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
      const GpuMesh* gpu = cache.MeshFor(d.renderer->mesh);
      if (!gpu) continue;
      const Mesh& mesh = *d.renderer->mesh;
      if (std::size_t(d.sub->firstIndex) + d.sub->indexCount > mesh.indices.size()) continue;
      const Material& m = *d.material;
      glUniformMatrix4fv(p.model, 1, GL_FALSE, d.model.m);
      Matrix4x4 normal = d.model.Inverse().Transpose();
      float n3[9] = {normal.m[0], normal.m[1], normal.m[2], normal.m[4], normal.m[5], normal.m[6],
                     normal.m[8], normal.m[9], normal.m[10]};
      glUniformMatrix3fv(p.normalMatrix, 1, GL_FALSE, n3);
      // Colour factors are linear already (glTF stores them so).
      glUniform4f(p.baseColor, m.baseColor.r, m.baseColor.g, m.baseColor.b, m.baseColor.a);
      glUniform1f(p.metallic, m.metallic);
      glUniform1f(p.roughness, m.roughness);
      glUniform3f(p.emissive, m.emissive.x, m.emissive.y, m.emissive.z);
      glUniform1f(p.normalScale, m.normalScale);
      glUniform1f(p.occlusionStrength, m.occlusionStrength);
      glUniform1i(p.alphaMode, int(m.alphaMode));
      glUniform1f(p.alphaCutoff, m.alphaCutoff);
      const std::shared_ptr<const Texture>* slots[] = {&m.baseColorTexture, &m.metallicRoughnessTexture,
                                                       &m.normalTexture, &m.occlusionTexture, &m.emissiveTexture};
      const bool srgb[] = {true, false, false, false, true};
      int flags = 0;
      for (int i = 0; i < 5; ++i) {
        glActiveTexture(GLenum(GL_TEXTURE0 + i));
        unsigned id = cache.TextureFor(*slots[i], srgb[i]);
        if (id) {
          flags |= 1 << i;
          glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
          glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
        } else {
          glBindTexture(GL_TEXTURE_2D, cache.White());
        }
      }
      glActiveTexture(GL_TEXTURE0);
      glUniform1i(p.textures, flags);
      if (m.doubleSided) {
        glDisable(GL_CULL_FACE);
      } else {
        glEnable(GL_CULL_FACE);
        glCullFace(GL_BACK);
      }
      // Front faces: (b - a) x (c - a) points out of them, which in our left-handed space is
      // clockwise on screen; a mirroring transform turns the winding over.
      glFrontFace(d.model.Determinant() < 0 ? GL_CCW : GL_CW);
      glBindVertexArray(gpu->vao.Id());
      glDrawElements(GL_TRIANGLES, GLsizei(d.sub->indexCount), GL_UNSIGNED_INT,
                     reinterpret_cast<void*>(std::uintptr_t(d.sub->firstIndex) * sizeof(std::uint32_t)));
      ++draws;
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

}  // namespace vitrine::render
