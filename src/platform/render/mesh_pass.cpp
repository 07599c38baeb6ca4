#include "platform/render/mesh_pass.h"

#include "platform/render/gl.h"

#include <algorithm>
#include <cmath>

#include "platform/render/shadow_picture.h"
#include "platform/render/studio_light.h"
#include "platform/scene/detail_levels.h"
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
  const std::shared_ptr<const Mesh>* mesh;  // the renderer's mesh or one of its coarser levels
  const SubMesh* sub;
  const Material* material;
  Matrix4x4 model;
  float depth;  // view-space z of the bounds' centre, for back-to-front order
};

// How dark a ground shadow is at its darkest.
constexpr float kShadowDarkness = 0.75f;
// A ground shadow's picture, square. Up to kShadowPictures groups get one each; more share
// one over all of them, of up to kMaxShadowSize texels a side.
constexpr int kShadowSize = 64;
constexpr int kMaxShadowSize = 256;
constexpr std::size_t kShadowPictures = 8;

bool SameMatrix(const Matrix4x4& a, const Matrix4x4& b) { return std::equal(a.m, a.m + 16, b.m); }

bool OverlapFromAbove(const Bounds& a, const Bounds& b) {
  // A hair of slack, so that parts that only touch count as one object.
  float slackX = (a.extents.x + b.extents.x) * 0.01f, slackZ = (a.extents.z + b.extents.z) * 0.01f;
  return std::fabs(a.center.x - b.center.x) <= a.extents.x + b.extents.x + slackX &&
         std::fabs(a.center.z - b.center.z) <= a.extents.z + b.extents.z + slackZ;
}

// A 3 x 3 matrix, rows first.
struct Matrix3 {
  double m[3][3];
  Matrix3 operator*(const Matrix3& o) const {
    Matrix3 r{};
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j)
        for (int k = 0; k < 3; ++k) r.m[i][j] += m[i][k] * o.m[k][j];
    return r;
  }
};

// The backdrop's uGroundFromScreen: a place in the viewport (0..1 each way, and 1) to where the
// ray through it meets the plane y = `ground.y`, in the coordinates of a shadow picture spread
// over `size` (half sizes) around `ground` (0..1 over it), homogeneous, its third part positive
// in front of the camera. The plane's points map to the screen by a 3 x 3 projective matrix
// (the view-projection with y fixed); this is its inverse. False when the camera sees the
// plane edge-on.
bool GroundFromScreen(const Matrix4x4& viewProjection, Vector3 ground, Vector2 size, float out[9]) {
  auto at = [&](int row, int column) { return double(viewProjection.m[column * 4 + row]); };
  const double y = ground.y;
  // (x, z, 1) on the plane to clip x, y and w.
  const double h[3][3] = {{at(0, 0), at(0, 2), at(0, 1) * y + at(0, 3)},
                          {at(1, 0), at(1, 2), at(1, 1) * y + at(1, 3)},
                          {at(3, 0), at(3, 2), at(3, 1) * y + at(3, 3)}};
  const double det = h[0][0] * (h[1][1] * h[2][2] - h[1][2] * h[2][1]) - h[0][1] * (h[1][0] * h[2][2] - h[1][2] * h[2][0]) +
                     h[0][2] * (h[1][0] * h[2][1] - h[1][1] * h[2][0]);
  if (!std::isfinite(det) || std::fabs(det) < 1e-12) return false;
  Matrix3 inverse{};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      // The cofactor of h[j][i] over the determinant.
      const int r0 = (j + 1) % 3, r1 = (j + 2) % 3, c0 = (i + 1) % 3, c1 = (i + 2) % 3;
      inverse.m[i][j] = (h[r0][c0] * h[r1][c1] - h[r0][c1] * h[r1][c0]) / det;
    }
  const Matrix3 toClip{{{2, 0, -1}, {0, 2, -1}, {0, 0, 1}}};
  const double sx = std::max(double(size.x), 1e-9), sz = std::max(double(size.y), 1e-9);
  const Matrix3 toPicture{{{0.5 / sx, 0, 0.5 - ground.x * 0.5 / sx}, {0, 0.5 / sz, 0.5 - ground.z * 0.5 / sz}, {0, 0, 1}}};
  const Matrix3 g = toPicture * inverse * toClip;
  for (int column = 0; column < 3; ++column)
    for (int row = 0; row < 3; ++row) out[column * 3 + row] = float(g.m[row][column]);
  for (int k = 0; k < 9; ++k)
    if (!std::isfinite(out[k])) return false;
  return true;
}

bool Finite(const Bounds& b) {
  return std::isfinite(b.center.x) && std::isfinite(b.center.y) && std::isfinite(b.center.z) &&
         std::isfinite(b.extents.x) && std::isfinite(b.extents.y) && std::isfinite(b.extents.z);
}

}  // namespace

std::vector<ShadowGroup> GroundShadowGroups(const std::vector<Bounds>& boxes) {
  std::vector<ShadowGroup> groups;
  for (std::size_t k = 0; k < boxes.size(); ++k) {
    if (!Finite(boxes[k])) continue;
    ShadowGroup merged{boxes[k], {k}};
    // Whatever the new box joins is taken out and merged in, until it joins nothing more (a
    // merged box can reach groups neither part reached alone).
    for (bool joined = true; joined;) {
      joined = false;
      for (std::size_t i = 0; i < groups.size(); ++i)
        if (OverlapFromAbove(groups[i].box, merged.box)) {
          merged.box.Encapsulate(groups[i].box);
          std::vector<std::size_t> members = std::move(groups[i].members);
          members.insert(members.end(), merged.members.begin(), merged.members.end());
          merged.members = std::move(members);
          groups.erase(groups.begin() + std::ptrdiff_t(i));
          joined = true;
          break;
        }
    }
    groups.push_back(std::move(merged));
  }
  for (ShadowGroup& g : groups) std::sort(g.members.begin(), g.members.end());
  return groups;
}

MeshPass::MeshPass(GlslFlavor flavor) : flavor_(flavor) { Program(0); }

MeshProgram& MeshPass::Program(int textures) {
  std::unique_ptr<MeshProgram>& p = programs_[textures & kAllMaterialTextures];
  if (!p) p = std::make_unique<MeshProgram>(flavor_, textures & kAllMaterialTextures);
  return *p;
}

const MeshProgram& MeshPass::Use(int textures, const FrameUniforms& frame) {
  const MeshProgram& p = Program(textures);
  glUseProgram(p.program.Id());
  std::uint64_t& set = programFrame_[textures & kAllMaterialTextures];
  if (set == frame_) return p;
  if (set == 0) {
    const StudioLight& light = StudioLight::Get();
    float irradiance[27];
    for (int i = 0; i < 9; ++i) {
      Vector3 c = light.irradiance[std::size_t(i)];
      irradiance[i * 3] = c.x, irradiance[i * 3 + 1] = c.y, irradiance[i * 3 + 2] = c.z;
    }
    glUniform3fv(p.irradiance, 9, irradiance);
    glUniform1f(p.studioLevels, float(light.levels.size() - 1));
  }
  set = frame_;
  const Lighting& lighting = *frame.lighting;
  glUniform3f(p.lightDirection, lighting.direction.x, lighting.direction.y, lighting.direction.z);
  glUniform3f(p.lightColor, lighting.color.x, lighting.color.y, lighting.color.z);
  glUniform1f(p.studioStrength, lighting.studio);
  glUniform1f(p.exposure, frame.exposure);
  glUniform1i(p.toneMapped, lighting.toneMapped ? 1 : 0);
  glUniformMatrix4fv(p.viewProjection, 1, GL_FALSE, frame.viewProjection.m);
  glUniform3f(p.cameraPos, frame.eye.x, frame.eye.y, frame.eye.z);
  return p;
}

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
    // What unit 7 holds while no backdrop shadow is drawn: a picture with no shadow, kept as
    // the shadow pictures are, so that the program is built for one state of that unit.
    noShadow_ = GlTexture::Make();
    const std::uint8_t none[4] = {0, 0, 0, 0};
    glBindTexture(GL_TEXTURE_2D, noShadow_.Id());
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, none);
    SetShadowSampling();
  }
  glActiveTexture(GL_TEXTURE7);
  glBindTexture(GL_TEXTURE_2D, noShadow_.Id());
  glActiveTexture(GL_TEXTURE5);
  glBindTexture(GL_TEXTURE_2D, studio_.Id());
  glActiveTexture(GL_TEXTURE6);
  glBindTexture(GL_TEXTURE_2D, brdfTable_.Id());
  glActiveTexture(GL_TEXTURE0);
}

void MeshPass::DrawBackdrop(const MeshProgram& p, const Camera& camera, PixelBox viewport,
                            const Matrix4x4& viewProjection, const Shadow* shadow, GpuCache& cache) {
  if (!backdrop_) {
    // In clip space (the model and view-projection matrices are the identity for it), just
    // short of the far plane, so that it lies behind everything drawn.
    auto quad = std::make_shared<Mesh>();
    quad->name = "backdrop";
    const float z = 0.99999f;
    quad->positions = {{-1, -1, z}, {1, -1, z}, {1, 1, z}, {-1, 1, z}};
    quad->normals.assign(4, {0, 0, -1});
    quad->uvs = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    quad->indices = {0, 1, 2, 0, 2, 3};
    quad->subMeshes = {{0, 6}};
    quad->bounds = Bounds::FromMinMax({-1, -1, z}, {1, 1, z});
    backdrop_ = std::move(quad);
  }
  const GpuMesh* gpu = cache.MeshFor(backdrop_);
  if (!gpu) return;
  const Color top = camera.background, bottom = camera.backgroundBelow;
  Matrix4x4 identity{};
  identity.m[0] = identity.m[5] = identity.m[10] = identity.m[15] = 1;
  glUniform1i(p.backdrop, 1);
  glUniform3f(p.top, ToLinear(top.r), ToLinear(top.g), ToLinear(top.b));
  glUniform3f(p.bottom, ToLinear(bottom.r), ToLinear(bottom.g), ToLinear(bottom.b));
  glUniform4f(p.viewport, float(viewport.x), float(viewport.y), float(viewport.width), float(viewport.height));
  // The quad reaches from the viewport's foot up to where the gradient ends, or higher where
  // the shadow's ground lies higher on the screen (all of it when the camera looks up at it).
  float reach = kBackdropFade * 2 - 1;
  if (shadow)
    for (int corner = 0; corner < 4; ++corner) {
      Vector3 ground{shadow->ground.x + ((corner & 1) ? shadow->size.x : -shadow->size.x), shadow->ground.y,
                     shadow->ground.z + ((corner & 2) ? shadow->size.y : -shadow->size.y)};
      const float* m = viewProjection.m;
      float y = m[1] * ground.x + m[5] * ground.y + m[9] * ground.z + m[13];
      float w = m[3] * ground.x + m[7] * ground.y + m[11] * ground.z + m[15];
      reach = w > 1e-6f ? std::max(reach, y / w) : 1.0f;
    }
  reach = std::min(reach, 1.0f);
  Matrix4x4 band = identity;
  band.m[5] = (reach + 1) / 2;
  band.m[13] = (reach + 1) / 2 - 1;
  glUniformMatrix4fv(p.model, 1, GL_FALSE, band.m);
  glUniformMatrix4fv(p.viewProjection, 1, GL_FALSE, identity.m);
  float groundFromScreen[9];
  if (shadow && GroundFromScreen(viewProjection, shadow->ground, shadow->size, groundFromScreen)) {
    glUniformMatrix3fv(p.groundFromScreen, 1, GL_FALSE, groundFromScreen);
    glUniform1f(p.shadowDarkness, kShadowDarkness);
    glActiveTexture(GL_TEXTURE7);
    glBindTexture(GL_TEXTURE_2D, shadow->picture->texture.Id());
    glActiveTexture(GL_TEXTURE0);
  } else {
    glUniform1f(p.shadowDarkness, 0);
  }
  glDisable(GL_CULL_FACE);
  glBindVertexArray(gpu->vao.Id());
  glDrawElements(GL_TRIANGLES, 6, gpu->indexType, nullptr);
  glBindVertexArray(0);
  glUniform1i(p.backdrop, 0);
  glUniformMatrix4fv(p.viewProjection, 1, GL_FALSE, viewProjection.m);
}

std::vector<MeshPass::Shadow> MeshPass::PrepareShadows(const std::vector<Caster>& casters,
                                                       const std::vector<Bounds>& boxes) {
  std::vector<Shadow> out;
  std::vector<ShadowGroup> groups = GroundShadowGroups(boxes);
  if (groups.empty()) return out;
  for (auto& p : shadows_) p->used = false;
  // The shadow reaches past the footprint by a share of its size and of the group's height.
  auto reachOf = [](const Bounds& b) {
    return 0.3f * std::max(b.extents.x, b.extents.z) + 0.3f * b.extents.y + 1e-3f;
  };
  struct Frame {
    ShadowGroup group;
    float reach;
    int texels;  // the picture's side
  };
  std::vector<Frame> frames;
  if (groups.size() <= kShadowPictures) {
    for (ShadowGroup& g : groups) {
      const float reach = reachOf(g.box);
      frames.push_back({std::move(g), reach, kShadowSize});
    }
  } else {
    // More groups than pictures: one picture over them all, reaching as far past each as the
    // furthest-reaching one does, with as many texels across a middling group as a picture of
    // its own would have (up to kMaxShadowSize).
    ShadowGroup all{groups.front().box, {}};
    float reach = 0;
    std::vector<float> widths;
    for (const ShadowGroup& g : groups) {
      all.box.Encapsulate(g.box);
      all.members.insert(all.members.end(), g.members.begin(), g.members.end());
      reach = std::max(reach, reachOf(g.box));
      widths.push_back(2 * (std::max(g.box.extents.x, g.box.extents.z) + reachOf(g.box)));
    }
    std::sort(all.members.begin(), all.members.end());
    std::nth_element(widths.begin(), widths.begin() + std::ptrdiff_t(widths.size() / 2), widths.end());
    const float width = 2 * (std::max(all.box.extents.x, all.box.extents.z) + reach);
    const float texels = float(kShadowSize) * width / std::max(widths[widths.size() / 2], 1e-6f);
    frames.push_back({std::move(all), reach,
                      int(std::clamp(std::ceil(texels), float(kShadowSize), float(kMaxShadowSize)))});
  }
  for (const Frame& f : frames) {
    const ShadowGroup& g = f.group;
    const Vector3 ground{g.box.center.x, g.box.Min().y, g.box.center.z};
    const Vector2 size{g.box.extents.x + f.reach, g.box.extents.z + f.reach};
    // The key: each member's mesh, its placement relative to the ground point and what its
    // surfaces let through.
    std::vector<ShadowPicture::Member> key;
    for (std::size_t i : g.members) {
      Matrix4x4 m = casters[i].model;
      m.m[12] -= ground.x, m.m[13] -= ground.y, m.m[14] -= ground.z;
      ShadowPicture::Member member{casters[i].renderer->mesh, m, {}};
      for (const auto& material : casters[i].renderer->materials) {
        ShadowPicture::Surface s;
        if (material) {
          s.mode = material->alphaMode;
          s.alpha = material->baseColor.a;
          s.cutoff = material->alphaCutoff;
          s.texture = material->baseColorTexture;
          s.textureVersion = material->baseColorTexture ? material->baseColorTexture->version : 0;
        }
        member.surfaces.push_back(std::move(s));
      }
      key.push_back(std::move(member));
    }
    auto same = [&](const ShadowPicture& p) {
      if (p.used || p.key.size() != key.size() || !(p.extents == g.box.extents) || p.texels != f.texels) return false;
      for (std::size_t i = 0; i < key.size(); ++i) {
        const ShadowPicture::Member &held = p.key[i], &now = key[i];
        auto mesh = held.mesh.lock();
        if (!mesh || mesh != now.mesh.lock() || !SameMatrix(held.model, now.model) ||
            held.surfaces.size() != now.surfaces.size())
          return false;
        for (std::size_t k = 0; k < now.surfaces.size(); ++k) {
          const ShadowPicture::Surface &a = held.surfaces[k], &b = now.surfaces[k];
          if (a.mode != b.mode || a.alpha != b.alpha || a.cutoff != b.cutoff || a.textureVersion != b.textureVersion ||
              a.texture.lock() != b.texture.lock())
            return false;
        }
      }
      return true;
    };
    ShadowPicture* picture = nullptr;
    for (auto& p : shadows_)
      if (!picture && same(*p)) picture = p.get();
    if (!picture) {
      for (auto& p : shadows_)
        if (!p->used && !picture) picture = p.get();
      if (!picture) {
        shadows_.push_back(std::make_unique<ShadowPicture>());
        picture = shadows_.back().get();
      }
      picture->key = std::move(key);
      picture->extents = g.box.extents;
      picture->texels = f.texels;
      MakeShadowTexture(*picture, g, casters, {ground, size, f.reach, std::max(g.box.extents.y, 1e-4f)});
    }
    picture->used = true;
    out.push_back({picture, ground, size});
  }
  return out;
}

void MeshPass::MakeShadowTexture(ShadowPicture& picture, const ShadowGroup& group, const std::vector<Caster>& casters,
                                 const ShadowFrame& frame) {
  std::vector<ShadowCaster> parts;
  // A dense mesh's coarser copy does, where its cubes are no larger than a texel (its
  // sub-meshes, and so their materials, are the full mesh's).
  const float texel = 2 * std::max(frame.size.x, frame.size.y) / float(picture.texels);
  for (std::size_t i : group.members) {
    ShadowCaster part{&LevelWithin(*casters[i].renderer->mesh, casters[i].model, texel), casters[i].model, {}};
    for (const auto& material : casters[i].renderer->materials) part.materials.push_back(material.get());
    parts.push_back(std::move(part));
  }
  const int n = picture.texels;
  const std::vector<std::uint8_t> texels = MakeShadowPicture(parts, frame, n);
  std::vector<std::uint8_t> rgba(texels.size() * 4);
  for (std::size_t i = 0; i < texels.size(); ++i) rgba[i * 4] = rgba[i * 4 + 1] = rgba[i * 4 + 2] = rgba[i * 4 + 3] = texels[i];
  if (!picture.texture) picture.texture = GlTexture::Make();
  glBindTexture(GL_TEXTURE_2D, picture.texture.Id());
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, n, n, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
  SetShadowSampling();
  glBindTexture(GL_TEXTURE_2D, 0);
}

void MeshPass::SetShadowSampling() {
  // Filtered between texels, no mip levels, its edge texels past the edge.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
}

void MeshPass::DrawGroundShadows(const std::vector<Shadow>& shadows, const Matrix4x4& viewProjection) {
  if (!stage_) stage_ = std::make_unique<StageProgram>(flavor_);
  if (!empty_) empty_ = GlVertexArray::Make();
  glUseProgram(stage_->program.Id());
  glUniformMatrix4fv(stage_->viewProjection, 1, GL_FALSE, viewProjection.m);
  glUniform1f(stage_->darkness, kShadowDarkness);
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
  glActiveTexture(GL_TEXTURE0);
  for (const Shadow& s : shadows) {
    glBindTexture(GL_TEXTURE_2D, s.picture->texture.Id());
    glUniform4f(stage_->footprint, s.ground.x, s.ground.z, s.size.x, s.size.y);
    // A hair above the ground, so that a floor there does not hide it far from the camera.
    glUniform1f(stage_->ground, s.ground.y + 0.005f * std::max(s.size.x, s.size.y));
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
  }
  glBindTexture(GL_TEXTURE_2D, 0);
  glBindVertexArray(0);
  glDisable(GL_POLYGON_OFFSET_FILL);
}

void MeshPass::Draw(const Camera& camera, PixelBox viewport, PixelBox scissor,
                    const std::vector<MeshRenderer*>& renderers, const Lighting& lighting, GpuCache& cache) {
  if (viewport.width <= 0 || viewport.height <= 0 || scissor.width <= 0 || scissor.height <= 0) return;
  ++frame_;
  float aspect = float(viewport.width) / float(viewport.height);
  Matrix4x4 view = camera.ViewMatrix();
  Matrix4x4 viewProjection = camera.ProjectionMatrix(aspect) * view;
  Vector3 eye = camera.GetTransform().Position();
  std::vector<MeshDraw> opaque, blended;
  std::vector<Caster> casters;
  std::vector<Bounds> casterBoxes;
  for (MeshRenderer* r : renderers) {
    Bounds world = r->WorldBounds();
    Matrix4x4 model = r->GetTransform().LocalToWorldMatrix();
    if (!model.IsFinite()) continue;
    if (camera.groundShadows && r->castsGroundShadow && r->mesh && !r->mesh->indices.empty()) {
      casters.push_back({r, model});
      casterBoxes.push_back(world);
    }
    if (!camera.Sees(world, aspect)) continue;
    float depth = view.MultiplyPoint3x4(world.center).z;
    const std::shared_ptr<const Mesh>& drawn =
        LevelToDraw(r->mesh, {model, world, view, camera.fieldOfView, float(viewport.height)});
    const auto& subs = drawn->subMeshes;
    for (std::size_t i = 0; i < subs.size(); ++i) {
      const Material* m = i < r->materials.size() && r->materials[i] ? r->materials[i].get() : &DefaultMaterial();
      MeshDraw d{r, &drawn, &subs[i], m, model, depth};
      (m->alphaMode == AlphaMode::Blend ? blended : opaque).push_back(d);
    }
  }
  const std::vector<Shadow> shadows = PrepareShadows(casters, casterBoxes);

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
  const bool backdrop = camera.clear == CameraClear::ColorAndDepth && camera.backgroundBelow.a > 0;
  BindStudio();
  const FrameUniforms frame{&lighting, lighting.exposure * camera.exposure, viewProjection, eye};
  // The textures of the last draw: the backdrop is drawn by its program (by the one for none
  // when nothing was drawn), so that it never makes the driver build one more.
  int textures = 0;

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
      const GpuMesh* gpu = cache.MeshFor(*d.mesh);
      if (!gpu) continue;
      const Mesh& mesh = **d.mesh;
      if (std::size_t(d.sub->firstIndex) + d.sub->indexCount > mesh.indices.size()) continue;
      const Material& m = *d.material;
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
      textures = flags;
      const MeshProgram& p = Use(textures, frame);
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
      glDrawElements(GL_TRIANGLES, GLsizei(d.sub->indexCount), gpu->indexType, gpu->IndexOffset(d.sub->firstIndex));
      ++draws;
    }
  };
  drawAll(opaque, false);
  // With a backdrop, the first shadow is seen through it (a floor of the scene would take it
  // over the backdrop, so the rest are laid on the ground as quads).
  if (backdrop) {
    glDisable(GL_BLEND);
    glDepthMask(GL_TRUE);
    DrawBackdrop(Use(textures, frame), camera, viewport, viewProjection, shadows.empty() ? nullptr : &shadows.front(),
                 cache);
  }
  if (shadows.size() > (backdrop ? 1u : 0u))
    DrawGroundShadows({shadows.begin() + (backdrop ? 1 : 0), shadows.end()}, viewProjection);
  drawAll(blended, true);
  glBindVertexArray(0);
  glDisable(GL_CULL_FACE);
  glFrontFace(GL_CCW);
  glDepthMask(GL_TRUE);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_SCISSOR_TEST);
}

}  // namespace vitrine::render
