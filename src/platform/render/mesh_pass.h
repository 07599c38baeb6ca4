#pragma once
// The 3D part of a frame: one camera's view of the mesh renderers it sees, drawn into a
// viewport of the bound framebuffer. Opaque and masked surfaces first, then blended ones back
// to front with depth writes off; double-sided materials without culling; light is linear.
//
//   MeshPass pass(flavor);
//   pass.Draw(camera, {x, y, w, h}, {x, y, w, h}, frame.meshRenderers, lighting, cache);
#include <cstddef>
#include <vector>

#include "platform/math/math.h"
#include "platform/render/gpu_cache.h"
#include "platform/render/gpu_program.h"

namespace vitrine {
class Camera;
class MeshRenderer;
}  // namespace vitrine

namespace vitrine::render {

// The one light of a scene and the ambient around it, in linear light.
struct Lighting {
  Vector3 direction{0.35f, -0.8f, 0.5f};  // the way the light travels
  Vector3 color{2.6f, 2.5f, 2.35f};       // colour times intensity
  Vector3 sky{0.42f, 0.46f, 0.55f};       // ambient from above
  Vector3 ground{0.16f, 0.14f, 0.12f};    // ambient from below
};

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
  MeshProgram program_;
};

}  // namespace vitrine::render
