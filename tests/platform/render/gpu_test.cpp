// The renderer's GL parts on their own: names that delete themselves, programs whose uniforms
// are all found at link time, and the cache of shared assets.
#include <gtest/gtest.h>

#include <epoxy/gl.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <limits>
#include <tuple>

#include "platform/render/gl_objects.h"
#include "platform/render/gpu_cache.h"
#include "platform/render/gpu_program.h"
#include "platform/render/offscreen_context.h"

namespace vitrine::render {
namespace {

// Checks the renderer's GL objects, shader programs and asset cache against a real driver, mostly
// by asking GL what it holds afterwards. One offscreen context is created for the whole suite,
// kept in a static, and made current before each fixture test, because the GL calls and the
// owners' deletions act on the current context. The cache tests each build their own GpuCache, so
// the counts they compare start from zero. Several of them query GL_TEXTURE_2D straight after
// TextureFor, which relies on an upload leaving its texture bound. The PackNormal test is pure
// arithmetic and uses no fixture.
class Gpu : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    auto made = OffscreenContext::Create();
    // On success the raw pointer takes over ownership and TearDownTestSuite deletes it. On failure
    // only the message is kept, for SetUp to report in each test.
    if (made)
      context_ = made->release();
    else
      setupError_ = made.Error();
  }
  static void TearDownTestSuite() {
    delete context_;
    context_ = nullptr;
  }
  void SetUp() override {
    // The fatal failure returns from SetUp before the null context is used, and gtest then skips
    // the test body.
    if (!context_) GTEST_FAIL() << "no offscreen GL: " << setupError_;
    context_->MakeCurrent();
  }
  static inline OffscreenContext* context_ = nullptr;
  static inline std::string setupError_;
};

std::shared_ptr<Texture> Pixels(int w, int h, std::uint8_t value = 255) {
  auto t = std::make_shared<Texture>();
  // Four bytes per pixel, all set to `value`, alpha included: 4 x 4 gives 64 bytes.
  t->SetPixels(w, h, std::vector<std::uint8_t>(std::size_t(w * h * 4), value));
  return t;
}

TEST_F(Gpu, AGlNameIsDeletedWithItsLastOwnerAndAMoveLeavesNothingBehind) {
  unsigned id = 0;
  {
    GlTexture a = GlTexture::Make();
    glBindTexture(GL_TEXTURE_2D, a.Id());  // a name is a texture once bound
    id = a.Id();
    ASSERT_NE(id, 0u);
    // Ownership passes from `a` to `b` and then to `c`, so when the block ends only `c` has a name
    // to delete. A source that kept its name after a move would delete the texture too early,
    // which the glIsTexture checks between the moves would show.
    GlTexture b = std::move(a);
    EXPECT_FALSE(a);
    EXPECT_EQ(b.Id(), id);
    a.Reset();  // owns nothing: deletes nothing
    EXPECT_TRUE(glIsTexture(id));
    GlTexture c;
    c = std::move(b);
    EXPECT_TRUE(glIsTexture(id));
    glBindTexture(GL_TEXTURE_2D, 0);
  }
  EXPECT_FALSE(glIsTexture(id));

  GlBuffer buffer = GlBuffer::Make();
  // GL does not count a generated name as a buffer until it has been bound. Without this bind,
  // glIsBuffer would be false below even if the move assignment had deleted nothing.
  glBindBuffer(GL_ARRAY_BUFFER, buffer.Id());
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  const unsigned bufferId = buffer.Id();
  GlBuffer other = GlBuffer::Make();
  buffer = std::move(other);  // the name it held is deleted
  EXPECT_FALSE(glIsBuffer(bufferId));
  // Catches GL errors raised by the steps above that no other check would notice, since GL holds
  // an error until it is asked for.
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(Gpu, EveryUniformOfTheProgramsIsFoundWhenTheyAreLinked) {
  MeshProgram mesh(GlslFlavor::Desktop330, kAllMaterialTextures);
  // GL reports location -1 for a name the linked program does not have, including a uniform the
  // linker dropped as unused. 0 is a valid location, hence the checks for at least 0.
  const std::pair<const char*, int> uniforms[] = {
      {"model", mesh.model},           {"viewProjection", mesh.viewProjection},
      {"normalMatrix", mesh.normalMatrix}, {"baseColor", mesh.baseColor},
      {"metallic", mesh.metallic},     {"roughness", mesh.roughness},
      {"emissive", mesh.emissive},     {"normalScale", mesh.normalScale},
      {"occlusionStrength", mesh.occlusionStrength},
      {"alphaMode", mesh.alphaMode},   {"alphaCutoff", mesh.alphaCutoff},
      {"cameraPos", mesh.cameraPos},   {"lightDirection", mesh.lightDirection},
      {"lightColor", mesh.lightColor}, {"irradiance", mesh.irradiance},
      {"studioStrength", mesh.studioStrength}, {"studioLevels", mesh.studioLevels},
      {"exposure", mesh.exposure},     {"toneMapped", mesh.toneMapped},
      {"backdrop", mesh.backdrop},     {"top", mesh.top},
      {"bottom", mesh.bottom},         {"viewport", mesh.viewport},
      {"groundFromScreen", mesh.groundFromScreen}, {"shadowDarkness", mesh.shadowDarkness}};
  for (auto [name, location] : uniforms) EXPECT_GE(location, 0) << name;
  StageProgram stage(GlslFlavor::Desktop330);
  const std::pair<const char*, int> stageUniforms[] = {
      {"viewProjection", stage.viewProjection}, {"footprint", stage.footprint},
      {"ground", stage.ground},                 {"darkness", stage.darkness}};
  for (auto [name, location] : stageUniforms) EXPECT_GE(location, 0) << name;
  UiProgram ui(GlslFlavor::Desktop330);
  EXPECT_GE(ui.projection, 0);
  EXPECT_GE(ui.textured, 0);
}

TEST_F(Gpu, AProgramThatDoesNotBuildNamesTheShaderAndTheStage) {
  // The vertex stage is borrowed from the working ui shader, so only the fragment stage, with its
  // undeclared `x`, can fail, and the message must name that one.
  ShaderSource broken{"broken", Shader(GlslFlavor::Desktop330, "ui").vertex, "#version 330 core\nvoid main() { x; }\n"};
  try {
    LinkProgram(broken);
    FAIL() << "a broken fragment shader was linked";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find("broken fragment shader does not compile"), std::string::npos) << e.what();
  }
}

TEST_F(Gpu, TheCacheMakesOneTexturePerAssetAndEncodingAndFreesItWithTheAsset) {
  GpuCache cache;
  auto picture = Pixels(2, 2);
  // The flag is part of the cache key: the same asset read as sRGB and as linear gets two GL
  // textures. The three calls here make two uploads, as the repeated one is answered from the
  // cache.
  const unsigned srgb = cache.TextureFor(picture, true);
  ASSERT_NE(srgb, 0u);
  EXPECT_EQ(cache.TextureFor(picture, true), srgb);
  const unsigned linear = cache.TextureFor(picture, false);
  EXPECT_NE(linear, srgb);
  EXPECT_EQ(cache.Textures(), 2u);
  EXPECT_EQ(cache.Uploads(), 2u);
  // None, empty, or short of its pixels: nothing to sample.
  auto shortOfPixels = std::make_shared<Texture>();
  // 4 x 4 needs 64 bytes and only 4 are present. An upload that trusted the size would read past
  // the end of the vector.
  shortOfPixels->width = shortOfPixels->height = 4;
  shortOfPixels->rgba.resize(4);
  EXPECT_EQ(cache.TextureFor(nullptr, true), 0u);
  EXPECT_EQ(cache.TextureFor(std::make_shared<Texture>(), true), 0u);
  EXPECT_EQ(cache.TextureFor(shortOfPixels, true), 0u);

  // Letting go of the asset deletes nothing by itself; Sweep is what frees the GL names, and it
  // must drop both encodings of the asset.
  picture.reset();
  EXPECT_TRUE(glIsTexture(srgb));  // until the sweep
  cache.Sweep();
  EXPECT_EQ(cache.Textures(), 0u);
  EXPECT_FALSE(glIsTexture(srgb));
  EXPECT_FALSE(glIsTexture(linear));
}

TEST_F(Gpu, AChangingTextureOfOneSizeIsWrittenInPlaceAndANewSizeGetsNewStorage) {
  GpuCache cache;
  auto video = Pixels(4, 4, 0);
  cache.TextureFor(video, true);
  video->SetPixels(4, 4, std::vector<std::uint8_t>(64, 10));  // the second picture: now it changes
  cache.TextureFor(video, true);
  // The second picture still gets fresh storage. Only from the third one of the same size is the
  // existing storage written over.
  EXPECT_EQ(cache.InPlaceUploads(), 0u);
  video->SetPixels(4, 4, std::vector<std::uint8_t>(64, 20));
  cache.TextureFor(video, true);
  EXPECT_EQ(cache.InPlaceUploads(), 1u);
  cache.TextureFor(video, true);  // same version: nothing
  // Four calls so far but three versions, so three uploads; the in-place one counts among them.
  EXPECT_EQ(cache.Uploads(), 3u);
  // 8 x 2 also takes 64 bytes, so comparing byte counts would miss the change. The cache has to
  // compare width and height, or the new picture would go into 4 x 4 storage.
  video->SetPixels(8, 2, std::vector<std::uint8_t>(64, 30));
  cache.TextureFor(video, true);
  EXPECT_EQ(cache.InPlaceUploads(), 1u);
  GLint width = 0;
  glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
  EXPECT_EQ(width, 8);
}

// A texture that never changes gets every level down to 1 x 1 at its first upload (a missing
// level leaves it incomplete, and it samples black); sRGB colour is averaged in linear light.
TEST_F(Gpu, AStillTextureGetsEveryMipLevelAveragedInLinearLightWhenItIsColour) {
  GpuCache cache;
  // 4 x 2 of black and white columns: every level below is the grey of half the light.
  std::vector<std::uint8_t> stripes;
  // An even index is black and an odd one white. As a row is 4 wide, both rows start with black
  // and the colours line up as columns.
  for (int i = 0; i < 8; ++i) {
    const std::uint8_t v = i % 2 ? 255 : 0;
    stripes.insert(stripes.end(), {v, v, v, 255});
  }
  auto picture = std::make_shared<Texture>();
  picture->SetPixels(4, 2, stripes);
  // Half the light is 0.5 in linear terms, which sRGB encodes as about 0.735, or 188 of 255.
  // Averaging the stored bytes directly gives 127.5, so 128, which is right only for the linear
  // texture.
  for (auto [srgb, grey] : {std::pair{true, 188}, std::pair{false, 128}}) {
    ASSERT_NE(cache.TextureFor(picture, srgb), 0u);
    GLint minFilter = 0, last = 0, lastWidth = 0, lastHeight = 0;
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &minFilter);
    EXPECT_EQ(minFilter, GL_LINEAR_MIPMAP_LINEAR);
    // A level without an image reports width 0. The sizes go 4 x 2, 2 x 1, 1 x 1, so the last
    // level is 2; looking further than that also catches a level too many.
    for (int level = 1; level < 8; ++level) {
      GLint w = 0;
      glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_WIDTH, &w);
      if (w == 0) break;
      last = level;
      lastWidth = w;
      glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_HEIGHT, &lastHeight);
    }
    EXPECT_EQ(last, 2) << "srgb " << srgb;
    EXPECT_EQ(lastWidth, 1);
    EXPECT_EQ(lastHeight, 1);
    std::vector<std::uint8_t> texel(4);
    // The bytes come back as stored, still sRGB encoded, which is why 188 is expected and not the
    // linear value.
    glGetTexImage(GL_TEXTURE_2D, last, GL_RGBA, GL_UNSIGNED_BYTE, texel.data());
    EXPECT_NEAR(texel[0], grey, 1) << "srgb " << srgb;
    EXPECT_EQ(texel[3], 255);
  }
}

// The browser's video element writes its pictures into the GPU copy itself: the cache makes
// the storage at the picture's size, binds it, and hands it over once per version.
TEST_F(Gpu, AGpuPictureIsWrittenByItsSourceIntoBoundStorageOfItsSizeOncePerVersion) {
  GpuCache cache;
  auto frame = std::make_shared<Texture>();
  int writes = 0;
  GLint bound = 0, width = 0, height = 0;
  // The GL state is queried inside the callback, so the checks below show what was bound and how
  // large it was at the moment of writing, not after TextureFor returned.
  auto write = [&] {
    ++writes;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &height);
    const std::vector<std::uint8_t> red = {255, 0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255};
    // Only replaces texels in storage that already exists. At the later 6 x 2 size it fills just
    // three texels, which is enough because that step checks only the width.
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 3, 1, GL_RGBA, GL_UNSIGNED_BYTE, red.data());
  };
  frame->SetGpuPicture(3, 1, write);
  const unsigned id = cache.TextureFor(frame, true);
  ASSERT_NE(id, 0u);
  EXPECT_EQ(writes, 1);
  EXPECT_EQ(GLuint(bound), id);
  EXPECT_EQ(width, 3);
  EXPECT_EQ(height, 1);
  std::vector<std::uint8_t> read(12);
  glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, read.data());
  EXPECT_EQ(read[0], 255);
  EXPECT_EQ(read[1], 0);

  cache.TextureFor(frame, true);  // the same version: not written again
  EXPECT_EQ(writes, 1);
  // Setting a picture counts as a new version even when the size and the callback are the same, so
  // the callback runs again.
  frame->SetGpuPicture(3, 1, write);  // the next picture, the same size: in place
  EXPECT_EQ(cache.TextureFor(frame, true), id);
  EXPECT_EQ(writes, 2);
  EXPECT_EQ(cache.InPlaceUploads(), 1u);
  frame->SetGpuPicture(6, 2, write);  // a new size: new storage
  cache.TextureFor(frame, true);
  EXPECT_EQ(width, 6);
  EXPECT_EQ(cache.InPlaceUploads(), 1u);

  // Pixels again (the page clears the picture): the source is dropped and `rgba` is uploaded.
  frame->SetPixels(1, 1, {0, 0, 0, 255});
  EXPECT_FALSE(frame->writeOnGpu);
  EXPECT_NE(cache.TextureFor(frame, true), 0u);
  EXPECT_EQ(writes, 3);
  // No size or no source: nothing to sample.
  for (auto [w, h, source] : {std::tuple{0, 4, true}, std::tuple{4, 4, false}}) {
    auto none = std::make_shared<Texture>();
    // The explicit std::function gives both branches a common type, since a lambda and nullptr
    // have none.
    none->SetGpuPicture(w, h, source ? std::function<void()>(write) : nullptr);
    EXPECT_EQ(cache.TextureFor(none, true), 0u) << w << "x" << h;
  }
  // Still the count from the 6 x 2 picture: the 0 x 4 case has a source, and it must not be
  // called.
  EXPECT_EQ(writes, 3);
}

TEST_F(Gpu, AMeshGetsItsBuffersOnceAndLosesThemWithTheMesh) {
  GpuCache cache;
  auto mesh = std::make_shared<Mesh>();
  // The empty result must not be remembered, because the same mesh is filled next and then has to
  // get its buffers.
  EXPECT_EQ(cache.MeshFor(mesh), nullptr);  // empty
  mesh->positions = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
  mesh->indices = {0, 1, 2};
  const GpuMesh* gpu = cache.MeshFor(mesh);
  ASSERT_NE(gpu, nullptr);
  EXPECT_EQ(cache.MeshFor(mesh), gpu);
  EXPECT_EQ(cache.Uploads(), 1u);
  // The name is copied out because `gpu` must not be used once Sweep has dropped the cache's
  // entry.
  const unsigned vertices = gpu->vertices.Id();
  EXPECT_TRUE(glIsBuffer(vertices));
  mesh.reset();
  cache.Sweep();
  EXPECT_EQ(cache.Meshes(), 0u);
  EXPECT_FALSE(glIsBuffer(vertices));
}

TEST_F(Gpu, IndicesAreSixteenBitsUpTo65536VerticesAndThirtyTwoPast) {
  for (std::size_t vertices : {std::size_t(3), std::size_t(65536), std::size_t(65537)}) {
    GpuCache cache;
    auto mesh = std::make_shared<Mesh>();
    mesh->positions.resize(vertices);
    // With 65536 vertices the last index is 65535, the largest 16-bit value. One vertex more makes
    // it 65536, which would wrap to 0 in 16 bits and draw the wrong vertex.
    const auto last = std::uint32_t(vertices - 1);
    mesh->indices = {0, last, last / 2, last, 1, 0};
    const GpuMesh* gpu = cache.MeshFor(mesh);
    ASSERT_NE(gpu, nullptr);
    const bool shorts = vertices <= 65536;
    EXPECT_EQ(gpu->indexType, shorts ? unsigned(GL_UNSIGNED_SHORT) : unsigned(GL_UNSIGNED_INT)) << vertices;
    EXPECT_EQ(gpu->indexBytes, shorts ? 2u : 4u);
    // An offset is counted in bytes but passed as a pointer, the form glDrawElements takes: index
    // 3 is at byte 6 for shorts and 12 for ints.
    EXPECT_EQ(gpu->IndexOffset(3), reinterpret_cast<const void*>(std::uintptr_t(3 * gpu->indexBytes)));
    // The element buffer binding belongs to the vertex array, so binding that makes the queries
    // below read this mesh's indices.
    glBindVertexArray(gpu->vao.Id());
    GLint size = 0;
    glGetBufferParameteriv(GL_ELEMENT_ARRAY_BUFFER, GL_BUFFER_SIZE, &size);
    ASSERT_EQ(std::size_t(size), mesh->indices.size() * gpu->indexBytes);
    std::vector<std::uint32_t> back(mesh->indices.size());
    if (shorts) {
      std::vector<std::uint16_t> read(back.size());
      glGetBufferSubData(GL_ELEMENT_ARRAY_BUFFER, 0, size, read.data());
      std::copy(read.begin(), read.end(), back.begin());
    } else {
      glGetBufferSubData(GL_ELEMENT_ARRAY_BUFFER, 0, size, back.data());
    }
    glBindVertexArray(0);
    EXPECT_EQ(back, mesh->indices) << vertices;
  }
}

// One signed 10-bit part of a packed normal, as GL reads it back (c / 511, at least -1).
float NormalPart(std::uint32_t packed, int part) {
  auto c = std::int32_t(packed >> (10 * part) & 0x3FF);
  // Bit 9 is the sign of the 10-bit part, so 0x201 (513) becomes 513 - 1024 = -511, which reads as
  // -1.
  if (c & 0x200) c -= 0x400;
  // -512 would give slightly less than -1, hence the lower bound.
  return std::max(float(c) / 511.0f, -1.0f);
}

TEST(PackNormal, KeepsEachPartToATenBitStepAndClampsTheRest) {
  const float step = 1.0f / 511;
  struct Case {
    Vector3 in, out;
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // The last case covers input out of range: 2 and -3 are clamped to 1 and -1, and NaN becomes 0.
  for (const Case& c : {Case{{1, 0, 0}, {1, 0, 0}}, Case{{-1, 0, 0}, {-1, 0, 0}}, Case{{0, -1, 0}, {0, -1, 0}},
                        Case{{0, 0.6f, -0.8f}, {0, 0.6f, -0.8f}}, Case{{0.577f, -0.577f, 0.577f}, {0.577f, -0.577f, 0.577f}},
                        Case{{2, -3, nan}, {1, -1, 0}}}) {
    const std::uint32_t packed = PackNormal(c.in);
    EXPECT_EQ(packed >> 30, 0u);
    const float got[3] = {NormalPart(packed, 0), NormalPart(packed, 1), NormalPart(packed, 2)};
    const float want[3] = {c.out.x, c.out.y, c.out.z};
    // Rounding to the nearest step is off by at most half a step. For 0.6, 306.6 rounds to 307,
    // which reads back as 0.6008. The small extra term allows for float error.
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(got[k], want[k], step / 2 + 1e-6f) << c.in.x << "," << c.in.y << "," << c.in.z;
  }
}

TEST_F(Gpu, AMeshsVerticesArePackedAndItsUvsKeptAsFloatsOnlyOutsideTheUnitSquare) {
  struct Case {
    std::vector<Vector3> normals;
    std::vector<Vector2> uvs;
    bool floats;
  };
  const std::vector<Vector3> positions = {{0.125f, -2, 3}, {1e6f, 0, -0.001f}, {0, 1, 0}};
  // A mesh without normals or uvs still has room for them in each vertex. In the second case (0.3,
  // 0.7) lies inside the unit square, but its neighbours do not, and the choice of floats holds
  // for the whole mesh.
  for (const Case& c : {Case{{{0, 0, 1}, {0, -1, 0}, {0.6f, 0.8f, 0}}, {{0, 0}, {1, 0.5f}, {0.25f, 1}}, false},
                        Case{{}, {{-0.5f, 2}, {0.3f, 0.7f}, {10, -3}}, true},
                        Case{{{1, 0, 0}, {1, 0, 0}, {1, 0, 0}}, {}, false}}) {
    GpuCache cache;
    auto mesh = std::make_shared<Mesh>();
    mesh->positions = positions;
    mesh->normals = c.normals;
    mesh->uvs = c.uvs;
    mesh->indices = {0, 1, 2};
    const GpuMesh* gpu = cache.MeshFor(mesh);
    ASSERT_NE(gpu, nullptr);
    EXPECT_EQ(gpu->uvFloats, c.floats);
    // 12 bytes of position and 4 of packed normal, then the uv as two floats (8 bytes, 24 in all)
    // or two 16-bit values (4 bytes, 20 in all).
    const std::size_t stride = c.floats ? 24 : 20;
    std::vector<unsigned char> bytes(stride * 3);
    glBindBuffer(GL_ARRAY_BUFFER, gpu->vertices.Id());
    GLint size = 0;
    glGetBufferParameteriv(GL_ARRAY_BUFFER, GL_BUFFER_SIZE, &size);
    ASSERT_EQ(std::size_t(size), bytes.size());
    glGetBufferSubData(GL_ARRAY_BUFFER, 0, size, bytes.data());
    for (std::size_t i = 0; i < 3; ++i) {
      const unsigned char* v = &bytes[i * stride];
      float p[3];
      std::memcpy(p, v, 12);
      // Compared exactly, because positions are stored as plain floats; values as far apart as 1e6
      // and -0.001 would show any packing.
      EXPECT_EQ(p[0], positions[i].x);
      EXPECT_EQ(p[1], positions[i].y);
      EXPECT_EQ(p[2], positions[i].z);
      std::uint32_t normal;
      std::memcpy(&normal, v + 12, 4);
      // Missing normals are filled with the up vector, and missing uvs with zero.
      const Vector3 want = c.normals.empty() ? Vector3::Up() : c.normals[i];
      EXPECT_NEAR(NormalPart(normal, 0), want.x, 1.0f / 1000) << i;
      EXPECT_NEAR(NormalPart(normal, 1), want.y, 1.0f / 1000) << i;
      EXPECT_NEAR(NormalPart(normal, 2), want.z, 1.0f / 1000) << i;
      const Vector2 uv = c.uvs.empty() ? Vector2{} : c.uvs[i];
      if (c.floats) {
        float st[2];
        std::memcpy(st, v + 16, 8);
        EXPECT_EQ(st[0], uv.x);
        EXPECT_EQ(st[1], uv.y);
      } else {
        std::uint16_t st[2];
        std::memcpy(st, v + 16, 4);
        // 0 to 1 maps onto 0 to 65535, rounded to the nearest: 0.25 is 16383.75, stored as 16384,
        // a quarter of a step off.
        EXPECT_NEAR(st[0] / 65535.0f, uv.x, 0.5f / 65535) << i;
        EXPECT_NEAR(st[1] / 65535.0f, uv.y, 0.5f / 65535) << i;
      }
    }
    glBindBuffer(GL_ARRAY_BUFFER, 0);
  }
}

}  // namespace
}  // namespace vitrine::render
