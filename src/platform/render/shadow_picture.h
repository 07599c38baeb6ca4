#pragma once
// The picture a ground shadow is drawn from, made on the CPU: a group of meshes seen from
// straight above over a square of texels (world x across, world z up the rows), each texel how
// dark the shadow is there, blurred so that it fades out past the footprint. A surface lets
// light through as its material says (SurfaceOpacity): a glass part casts a faint shadow, a
// fully transparent one none.
//
//   std::vector<ShadowCaster> casters = {{mesh.get(), model, {material.get()}}};
//   ShadowFrame frame{{x, y, z}, {halfX, halfZ}, reach, height};
//   std::vector<std::uint8_t> texels = MakeShadowPicture(casters, frame, 64);   // 64 x 64, red
#include <cstdint>
#include <vector>

#include "platform/math/math.h"

namespace vitrine {
struct Material;
struct Mesh;
}

namespace vitrine::render {

struct ShadowCaster {
  const Mesh* mesh;
  Matrix4x4 model;  // its object's space to world space
  // One a sub-mesh, as the renderer draws them; a sub-mesh past the end or with none is
  // opaque. Without sub-meshes the whole index list is one opaque surface.
  std::vector<const Material*> materials;
};

// How much of the light a surface of `material` stops at texture coordinate `uv`: 1 for an
// opaque one; for a blended one its base colour's alpha times its texture's (nearest texel,
// repeating; a texture whose pixels are not kept counts as opaque); a masked one stops all
// where that alpha reaches its cutoff and nothing elsewhere. No material: opaque.
float SurfaceOpacity(const Material* material, Vector2 uv);

struct ShadowFrame {
  Vector3 ground;  // the middle of the footprint, on the ground (world space)
  Vector2 size;    // half the picture's width in x and in z (world units)
  float reach;     // how far past the footprint the shadow fades out
  float height;    // a surface this far above the ground (or more) casts the lightest shadow
};

// `pictureSize` x `pictureSize` bytes, rows from the footprint's low z up; 0 where no surface
// lies above, up to 255 under a surface that touches the ground. A surface's share darkens
// with its nearness to the ground (one at `height` or above still casts a third as much) and
// is weighed by its opacity.
std::vector<std::uint8_t> MakeShadowPicture(const std::vector<ShadowCaster>& casters, const ShadowFrame& frame,
                                            int pictureSize);

}  // namespace vitrine::render
