#include "platform/render/shadow_picture.h"

#include <gtest/gtest.h>

#include <memory>

#include "platform/scene/graphics.h"

namespace vitrine::render {
namespace {

// A flat square of side 2 * half lying at height y, centred on x = cx (two triangles).
Mesh FlatSquare(float half, float y, float cx = 0) {
  Mesh m;
  m.positions = {{cx - half, y, -half}, {cx + half, y, -half}, {cx + half, y, half}, {cx - half, y, half}};
  m.indices = {0, 1, 2, 0, 2, 3};
  m.bounds = Bounds::FromMinMax({cx - half, y, -half}, {cx + half, y, half});
  return m;
}

Matrix4x4 Identity() {
  Matrix4x4 m{};
  m.m[0] = m.m[5] = m.m[10] = m.m[15] = 1;
  return m;
}

constexpr int kSize = 32;

int At(const std::vector<std::uint8_t>& p, int x, int z) { return p[std::size_t(z) * kSize + std::size_t(x)]; }

// The frame over a footprint of half size 1 around the origin, reaching 0.5 past it.
const ShadowFrame kFrame{{0, 0, 0}, {1.5f, 1.5f}, 0.5f, 1};

TEST(ShadowPicture, ASurfaceOnTheGroundIsDarkUnderItsMiddleAndFadesPastItsEdges) {
  const Mesh square = FlatSquare(1, 0);
  const std::vector<std::uint8_t> p = MakeShadowPicture({{&square, Identity(), {}}}, kFrame, kSize);
  ASSERT_EQ(p.size(), std::size_t(kSize * kSize));
  const int middle = At(p, 16, 16);
  EXPECT_GT(middle, 240);
  // Symmetric about the middle, lighter towards the edge, lighter still past it, nothing in
  // the corners of the frame.
  EXPECT_NEAR(At(p, 5, 16), At(p, 26, 16), 2);
  EXPECT_NEAR(At(p, 16, 5), At(p, 16, 26), 2);
  EXPECT_LT(At(p, 5, 16), middle);
  EXPECT_LT(At(p, 2, 16), At(p, 5, 16));
  EXPECT_LT(At(p, 0, 0), 10);
}

TEST(ShadowPicture, AHigherSurfaceCastsALighterShadowAndNothingCastsNone) {
  const Mesh low = FlatSquare(1, 0), high = FlatSquare(1, 1);
  const int onTheGround = At(MakeShadowPicture({{&low, Identity(), {}}}, kFrame, kSize), 16, 16);
  const int lifted = At(MakeShadowPicture({{&high, Identity(), {}}}, kFrame, kSize), 16, 16);
  EXPECT_LT(lifted, onTheGround / 2);
  EXPECT_GT(lifted, 40);  // a part high up still shades the ground under it a little
  for (std::uint8_t v : MakeShadowPicture({}, kFrame, kSize)) ASSERT_EQ(v, 0);
}

TEST(ShadowPicture, ThePlacementMovesTheShadowAndAThinPartStillCastsOne) {
  // The square moved by its model matrix to x = 1 covers the frame's right side, not its left.
  const Mesh square = FlatSquare(0.5f, 0);
  Matrix4x4 moved = Identity();
  moved.m[12] = 1;
  const std::vector<std::uint8_t> p = MakeShadowPicture({{&square, moved, {}}}, kFrame, kSize);
  EXPECT_GT(At(p, 26, 16), 150);
  EXPECT_LT(At(p, 5, 16), 10);
  // A rod thinner than a texel, seen from above: its corners alone mark the picture.
  Mesh rod = FlatSquare(0.01f, 0);
  const std::vector<std::uint8_t> thin = MakeShadowPicture({{&rod, Identity(), {}}}, kFrame, kSize);
  EXPECT_GT(At(thin, 16, 16) + At(thin, 15, 15) + At(thin, 16, 15) + At(thin, 15, 16), 0);
}

// How much shadow a surface casts by its material: the middle of a square on the ground, as a
// share of what an opaque one casts there.
TEST(ShadowPicture, ASurfaceCastsAsMuchShadowAsItsMaterialStopsLight) {
  Mesh square = FlatSquare(1, 0);
  square.subMeshes = {{0, 6}};
  square.uvs = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  auto texture = [](std::uint8_t alpha) {
    auto t = std::make_shared<Texture>();
    t->SetPixels(2, 2, std::vector<std::uint8_t>(16, alpha));
    return t;
  };
  auto material = [](AlphaMode mode, float alpha, float cutoff = 0.5f) {
    Material m;
    m.alphaMode = mode;
    m.baseColor.a = alpha;
    m.alphaCutoff = cutoff;
    return m;
  };
  const int opaque = At(MakeShadowPicture({{&square, Identity(), {}}}, kFrame, kSize), 16, 16);
  ASSERT_GT(opaque, 240);
  struct Case {
    const char* what;
    Material material;
    float share;  // of the opaque shadow
  };
  Case cases[] = {
      {"opaque (its alpha does not count)", material(AlphaMode::Opaque, 0.2f), 1},
      {"half transparent", material(AlphaMode::Blend, 0.5f), 0.5f},
      {"glass", material(AlphaMode::Blend, 0.2f), 0.2f},
      {"fully transparent", material(AlphaMode::Blend, 0), 0},
      {"masked, above its cutoff", material(AlphaMode::Mask, 0.6f), 1},
      {"masked, below its cutoff", material(AlphaMode::Mask, 0.4f), 0},
      {"half transparent by its texture", material(AlphaMode::Blend, 1), 0.5f},
      {"masked out by its texture", material(AlphaMode::Mask, 1, 0.6f), 0},
  };
  cases[6].material.baseColorTexture = texture(128);
  cases[7].material.baseColorTexture = texture(128);
  for (const Case& c : cases) {
    const int got = At(MakeShadowPicture({{&square, Identity(), {&c.material}}}, kFrame, kSize), 16, 16);
    EXPECT_NEAR(got, c.share * float(opaque), 4) << c.what;
  }
}

// A texture's alpha weighs the shadow where it falls: a leaf cut out by its texture's left half
// casts a shadow on the left only; a second sub-mesh with no material is opaque.
TEST(ShadowPicture, ATexturesAlphaShapesTheShadowAndASubMeshWithoutMaterialIsOpaque) {
  Mesh square = FlatSquare(1, 0);
  square.uvs = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  square.subMeshes = {{0, 6}};
  auto half = std::make_shared<Texture>();
  half->SetPixels(2, 1, {255, 255, 255, 255, 255, 255, 255, 0});  // left opaque, right clear
  Material leaf;
  leaf.alphaMode = AlphaMode::Mask;
  leaf.baseColorTexture = half;
  const std::vector<std::uint8_t> p = MakeShadowPicture({{&square, Identity(), {&leaf}}}, kFrame, kSize);
  EXPECT_GT(At(p, 11, 16), 200);
  EXPECT_LT(At(p, 21, 16), 60);
  // Both triangles again as a second sub-mesh the materials list does not reach.
  square.indices.insert(square.indices.end(), {0, 1, 2, 0, 2, 3});
  square.subMeshes.push_back({6, 6});
  const std::vector<std::uint8_t> both = MakeShadowPicture({{&square, Identity(), {&leaf}}}, kFrame, kSize);
  EXPECT_GT(At(both, 21, 16), 200);
}

}  // namespace
}  // namespace vitrine::render
