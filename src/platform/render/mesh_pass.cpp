#include "platform/render/mesh_pass.h"

#include "platform/render/gl.h"

#include <algorithm>
#include <cmath>

#include "platform/render/studio_light.h"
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

bool OverlapFromAbove(const Bounds& a, const Bounds& b) {
  // A hair of slack, so that parts that only touch count as one object.
  float slackX = (a.extents.x + b.extents.x) * 0.01f, slackZ = (a.extents.z + b.extents.z) * 0.01f;
  return std::fabs(a.center.x - b.center.x) <= a.extents.x + b.extents.x + slackX &&
         std::fabs(a.center.z - b.center.z) <= a.extents.z + b.extents.z + slackZ;
}

bool Finite(const Bounds& b) {
  return std::isfinite(b.center.x) && std::isfinite(b.center.y) && std::isfinite(b.center.z) &&
         std::isfinite(b.extents.x) && std::isfinite(b.extents.y) && std::isfinite(b.extents.z);
}

}  // namespace

std::vector<Bounds> GroundShadowGroups(const std::vector<Bounds>& boxes) {
  std::vector<Bounds> groups;
  for (const Bounds& box : boxes) {
    if (!Finite(box)) continue;
    Bounds merged = box;
    // Whatever the new box joins is taken out and merged in, until it joins nothing more (a
    // merged box can reach groups neither part reached alone).
    for (bool joined = true; joined;) {
      joined = false;
      for (std::size_t i = 0; i < groups.size(); ++i)
        if (OverlapFromAbove(groups[i], merged)) {
          merged.Encapsulate(groups[i]);
          groups.erase(groups.begin() + std::ptrdiff_t(i));
          joined = true;
          break;
        }
    }
    groups.push_back(merged);
  }
  return groups;
}

MeshPass::MeshPass(GlslFlavor flavor) : flavor_(flavor), program_(flavor) {}

void MeshPass::BindStudio() {
  if (!studio_) {
    const StudioLight& light = StudioLight::Get();
    studio_ = GlTexture::Make();
    glBindTexture(GL_TEXTURE_2D, studio_.Id());
    for (std::size_t i = 0; i < light.levels.size(); ++i) {
      const StudioLight::Level& l = light.levels[i];
      glTexImage2D(GL_TEXTURE_2D, GLint(i), GL_RGBA16F, l.width, l.height, 0, GL_RGBA, GL_FLOAT, l.rgba.data());
    }
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, 0);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, GLint(light.levels.size()) - 1);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    brdfTable_ = GlTexture::Make();
    glBindTexture(GL_TEXTURE_2D, brdfTable_.Id());
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RG16F, light.tableSize, light.tableSize, 0, GL_RG, GL_FLOAT,
                 light.brdfTable.data());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glUseProgram(program_.program.Id());
    float irradiance[27];
    for (int i = 0; i < 9; ++i) {
      Vector3 c = light.irradiance[std::size_t(i)];
      irradiance[i * 3] = c.x, irradiance[i * 3 + 1] = c.y, irradiance[i * 3 + 2] = c.z;
    }
    glUniform3fv(program_.irradiance, 9, irradiance);
    glUniform1f(program_.studioLevels, float(light.levels.size() - 1));
  }
  glActiveTexture(GL_TEXTURE5);
  glBindTexture(GL_TEXTURE_2D, studio_.Id());
  glActiveTexture(GL_TEXTURE6);
  glBindTexture(GL_TEXTURE_2D, brdfTable_.Id());
  glActiveTexture(GL_TEXTURE0);
}

void MeshPass::DrawBackdrop(const Camera& camera) {
  if (!stage_) stage_ = std::make_unique<StageProgram>(flavor_);
  if (!empty_) empty_ = GlVertexArray::Make();
  const Color top = camera.background, bottom = camera.backgroundBelow;
  glUseProgram(stage_->program.Id());
  glUniform1i(stage_->mode, 0);
  glUniform3f(stage_->top, ToLinear(top.r), ToLinear(top.g), ToLinear(top.b));
  glUniform3f(stage_->bottom, ToLinear(bottom.r), ToLinear(bottom.g), ToLinear(bottom.b));
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_BLEND);
  glDisable(GL_CULL_FACE);
  glDepthMask(GL_FALSE);
  glBindVertexArray(empty_.Id());
  glDrawArrays(GL_TRIANGLES, 0, 3);
  glBindVertexArray(0);
  glDepthMask(GL_TRUE);
}

void MeshPass::DrawGroundShadows(const std::vector<Bounds>& casters, const Matrix4x4& viewProjection) {
  const std::vector<Bounds> groups = GroundShadowGroups(casters);
  if (groups.empty()) return;
  if (!stage_) stage_ = std::make_unique<StageProgram>(flavor_);
  if (!empty_) empty_ = GlVertexArray::Make();
  glUseProgram(stage_->program.Id());
  glUniform1i(stage_->mode, 1);
  glUniformMatrix4fv(stage_->viewProjection, 1, GL_FALSE, viewProjection.m);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  glDepthMask(GL_FALSE);
  glDisable(GL_CULL_FACE);
  glEnable(GL_BLEND);
  glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ZERO, GL_ONE);
  // Drawn onto a floor at the same height, the shadow wins the depth test.
  glEnable(GL_POLYGON_OFFSET_FILL);
  glPolygonOffset(-1, -4);
  glBindVertexArray(empty_.Id());
  for (const Bounds& g : groups) {
    const float ex = std::max(g.extents.x, 1e-4f), ez = std::max(g.extents.z, 1e-4f);
    // The shadow reaches past the footprint by a share of its size and of the object's height.
    const float fade = 0.25f * std::max(ex, ez) + 0.15f * g.extents.y;
    glUniform4f(stage_->footprint, g.center.x, g.center.z, ex + fade, ez + fade);
    glUniform2f(stage_->inner, ex / (ex + fade), ez / (ez + fade));
    glUniform1f(stage_->ground, g.Min().y);
    glUniform1f(stage_->darkness, 0.6f);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
  }
  glBindVertexArray(0);
  glDisable(GL_POLYGON_OFFSET_FILL);
}

void MeshPass::Draw(const Camera& camera, PixelBox viewport, PixelBox scissor,
                    const std::vector<MeshRenderer*>& renderers, const Lighting& lighting, GpuCache& cache) {
  if (viewport.width <= 0 || viewport.height <= 0 || scissor.width <= 0 || scissor.height <= 0) return;
  const MeshProgram& p = program_;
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
    if (camera.clear == CameraClear::ColorAndDepth && camera.backgroundBelow.a > 0) DrawBackdrop(camera);
  }
  BindStudio();
  glUseProgram(p.program.Id());
  glUniform3f(p.lightDirection, lighting.direction.x, lighting.direction.y, lighting.direction.z);
  glUniform3f(p.lightColor, lighting.color.x, lighting.color.y, lighting.color.z);
  glUniform1f(p.studioStrength, lighting.studio);
  glUniform1f(p.exposure, lighting.exposure);
  glUniform1i(p.toneMapped, lighting.toneMapped ? 1 : 0);
  float aspect = float(viewport.width) / float(viewport.height);
  Matrix4x4 view = camera.ViewMatrix();
  Matrix4x4 viewProjection = camera.ProjectionMatrix(aspect) * view;
  Vector3 eye = camera.GetTransform().Position();
  glUniformMatrix4fv(p.viewProjection, 1, GL_FALSE, viewProjection.m);
  glUniform3f(p.cameraPos, eye.x, eye.y, eye.z);

  std::vector<MeshDraw> opaque, blended;
  std::vector<Bounds> casters;
  for (MeshRenderer* r : renderers) {
    Bounds world = r->WorldBounds();
    if (camera.groundShadows && r->castsGroundShadow && r->mesh && !r->mesh->subMeshes.empty()) casters.push_back(world);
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
  if (!casters.empty()) {
    DrawGroundShadows(casters, viewProjection);
    glUseProgram(p.program.Id());
  }
  drawAll(blended, true);
  glBindVertexArray(0);
  glDisable(GL_CULL_FACE);
  glFrontFace(GL_CCW);
  glDepthMask(GL_TRUE);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_SCISSOR_TEST);
}

}  // namespace vitrine::render
