#pragma once
// The 3D part of a frame: one camera's view of the mesh renderers it sees, drawn into a
// viewport of the bound framebuffer. Opaque and masked surfaces first, then blended ones back
// to front with depth writes off; double-sided materials without culling; light is linear.
// A camera with a gradient backdrop has it drawn first; one that draws ground shadows has them
// laid over the opaque surfaces (under the blended ones), one for each group of shadow-casting
// renderers whose boxes overlap seen from above, at the group's lowest point (with more groups
// than eight, one shadow over them all).
//
//   MeshPass pass(flavor);
//   pass.Draw(camera, {x, y, w, h}, {x, y, w, h}, frame.meshRenderers, lighting, cache);
#include <cstddef>
#include <memory>
#include <vector>

#include "platform/math/math.h"
#include "platform/render/gpu_cache.h"
#include "platform/render/gpu_program.h"
#include "platform/render/shadow_picture.h"
#include "platform/scene/graphics.h"

namespace vitrine {
class Camera;
class MeshRenderer;
struct Mesh;
}  // namespace vitrine

namespace vitrine::render {

// The one light of a scene, the studio around it (studio_light.h) and how the result is
// brought to the screen, in linear light.
struct Lighting {
  Vector3 direction{0.55f, -0.65f, -0.55f};  // the way the light travels: with the studio's key
  Vector3 color{0.8f, 0.78f, 0.74f};         // colour times intensity
  float studio = 1;                       // the studio's strength (0: none)
  float exposure = 1;                     // light times this before the tone curve
  bool toneMapped = true;                 // off: linear light straight to the screen (clipped)
};

// The ground shadows of a camera's view: one per group of shadow-casting renderers whose
// boxes overlap seen from above (x and z), with the group's box around them all and its
// members (indices into `boxes`, in the order they came).
struct ShadowGroup {
  Bounds box;
  std::vector<std::size_t> members;
};
std::vector<ShadowGroup> GroundShadowGroups(const std::vector<Bounds>& boxes);

// A rect of the target in whole pixels, origin bottom-left.
struct PixelBox {
  int x = 0, y = 0, width = 0, height = 0;
};

class MeshPass {
 public:
  explicit MeshPass(GlslFlavor flavor);  // throws when the program does not build

  // The camera into `viewport`, cleared as it says, drawing only inside `scissor`; nothing
  // when either is empty. Leaves depth test, culling, blending and the scissor off.
  void Draw(const Camera& camera, PixelBox viewport, PixelBox scissor, const std::vector<MeshRenderer*>& renderers,
            const Lighting& lighting, GpuCache& cache);

  std::size_t draws = 0;  // sub-meshes drawn since the count was last reset

 private:
  // A ground shadow's picture (shadow_picture.h), kept while the group's meshes and their
  // placement relative to its ground point stay the same.
  struct ShadowPicture {
    // What a surface of a member lets through (its material's alpha as it was).
    struct Surface {
      AlphaMode mode = AlphaMode::Opaque;
      float alpha = 1, cutoff = 0.5f;
      std::weak_ptr<const Texture> texture;
      std::uint64_t textureVersion = 0;
    };
    struct Member {
      std::weak_ptr<const Mesh> mesh;
      Matrix4x4 model;
      std::vector<Surface> surfaces;
    };
    GlTexture texture;
    std::vector<Member> key;
    Vector3 extents;
    int texels = 0;     // the picture's side
    bool used = false;  // by this frame
  };
  struct Caster {
    const MeshRenderer* renderer;
    Matrix4x4 model;
  };

  void BindStudio();
  // The gradient and, when given, the ground shadow seen through it (drawn after the opaque
  // surfaces, by the mesh program).
  struct Shadow;
  void DrawBackdrop(const MeshProgram& program, const Camera& camera, PixelBox viewport,
                    const Matrix4x4& viewProjection, const Shadow* shadow, GpuCache& cache);
  // The pictures of this frame's shadows (one per group, its quad's centre and half sizes).
  struct Shadow {
    const ShadowPicture* picture;
    Vector3 ground;   // the footprint's centre on the ground
    Vector2 size;     // the quad's half sizes in x and z
  };
  std::vector<Shadow> PrepareShadows(const std::vector<Caster>& casters, const std::vector<Bounds>& boxes);
  void MakeShadowTexture(ShadowPicture& picture, const ShadowGroup& group, const std::vector<Caster>& casters,
                         const ShadowFrame& frame);
  void DrawGroundShadows(const std::vector<Shadow>& shadows, const Matrix4x4& viewProjection);
  // The sampling of a shadow picture, set on the texture bound to the active unit's 2D target.
  static void SetShadowSampling();

  // The mesh program for a set of material textures (MeshShader's mask), each built when
  // first used (the one for none at once, so that a shader that does not build throws here),
  // and made current with this frame's uniforms set.
  MeshProgram& Program(int textures);
  struct FrameUniforms {
    const Lighting* lighting;
    float exposure;
    Matrix4x4 viewProjection;
    Vector3 eye;
  };
  const MeshProgram& Use(int textures, const FrameUniforms& frame);

  GlslFlavor flavor_;
  std::unique_ptr<MeshProgram> programs_[kAllMaterialTextures + 1];
  std::uint64_t frame_ = 0, programFrame_[kAllMaterialTextures + 1] = {};
  std::unique_ptr<StageProgram> stage_;  // made when a camera first asks for a backdrop or shadows
  GlTexture studio_, brdfTable_;         // made on the first draw
  GlTexture noShadow_;                   // on unit 7 while no backdrop shadow is drawn
  GlVertexArray empty_;
  std::shared_ptr<Mesh> backdrop_;       // a quad over the viewport at the far plane
  std::vector<std::unique_ptr<ShadowPicture>> shadows_;
};

}  // namespace vitrine::render
