// The renderer drawn for real on the offscreen surface (Mesa's software rasteriser), read
// back and checked at chosen pixels: small scenes built here, each showing one behaviour.
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>

#include <epoxy/gl.h>
#include <sys/stat.h>

#include <cmath>
#include <cstdlib>

#include "platform/assets/gltf_loader.h"
#include "platform/log/log.h"
#include "platform/render/offscreen.h"
#include "platform/scene/engine.h"
#include "platform/scene/render_components.h"
#include "platform/ui/camera_view.h"
#include "platform/ui/ui.h"
#include "support/testing.h"

namespace vitrine::render {
namespace {

// A square of side 2 in the x-y plane facing -z (towards a camera behind it), one sub-mesh.
std::shared_ptr<Mesh> Square(float z = 0) {
  auto m = std::make_shared<Mesh>();
  m->name = "square";
  m->positions = {{-1, -1, z}, {1, -1, z}, {1, 1, z}, {-1, 1, z}};
  m->normals.assign(4, {0, 0, -1});
  m->uvs = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
  // Each triangle's (b - a) x (c - a) along its normal, -z: clockwise as the camera at -z sees
  // it, which is how the glTF loader leaves front faces in our left-handed space.
  m->indices = {0, 2, 1, 0, 3, 2};
  m->subMeshes = {{0, 6}};
  m->bounds = Bounds::FromMinMax({-1, -1, z}, {1, 1, z});
  return m;
}

std::shared_ptr<Material> Flat(Color c, AlphaMode mode = AlphaMode::Opaque) {
  auto m = std::make_shared<Material>();
  m->baseColor = c;
  m->metallic = 0;
  m->roughness = 1;
  m->alphaMode = mode;
  // Lit by its emission only, so that the colour on screen is known exactly.
  m->emissive = {0, 0, 0};
  return m;
}

std::shared_ptr<Texture> Pixels(int w, int h, std::vector<std::uint8_t> rgba) {
  auto t = std::make_shared<Texture>();
  t->SetPixels(w, h, std::move(rgba));
  return t;
}

struct Rgba {
  int r = 0, g = 0, b = 0, a = 255;
};

class RenderTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    auto made = OffscreenRenderer::Create(nullptr)  /* text as bars */;
    if (made) offscreen_ = std::move(*made).release();
    else setupError_ = made.Error();
  }
  static void TearDownTestSuite() {
    delete offscreen_;
    offscreen_ = nullptr;
  }
  void SetUp() override {
    if (!offscreen_) GTEST_FAIL() << "no offscreen GL: " << setupError_;
    // No light, no studio and no tone curve: a surface shows its emission only, unless a test
    // lights it.
    Renderer& r = offscreen_->GetRenderer();
    saved_ = r.lighting;
    r.lighting.color = {0, 0, 0};
    r.lighting.studio = 0;
    r.lighting.toneMapped = false;
    engine.SetScreenSize({64, 64});
  }
  void TearDown() override {
    if (offscreen_) offscreen_->GetRenderer().lighting = saved_;
  }

  Scene& Build(const std::function<void(Scene&)>& build) { return engine.LoadScene(build); }

  // A camera at (0, 0, -5) looking along +z, black background.
  static Camera& AddCamera(Scene& s, const std::string& name = "Camera") {
    SceneObject& o = s.CreateObject(name);
    o.GetTransform().SetPosition({0, 0, -5});
    Camera& c = o.AddComponent<Camera>();
    c.background = Color::Black();
    return c;
  }
  static MeshRenderer& AddMesh(Scene& s, const std::string& name, std::shared_ptr<const Mesh> mesh,
                               std::shared_ptr<const Material> material) {
    MeshRenderer& r = s.CreateObject(name).AddComponent<MeshRenderer>();
    r.mesh = std::move(mesh);
    r.materials = {std::move(material)};
    return r;
  }
  // An emissive material: it shows exactly this linear colour.
  static std::shared_ptr<Material> Glowing(Vector3 linear, AlphaMode mode = AlphaMode::Opaque, float alpha = 1) {
    auto m = Flat({0, 0, 0, alpha}, mode);
    m->emissive = linear;
    return m;
  }

  Picture Shoot() {
    Picture p = offscreen_->Capture(*engine.ActiveScene(), 64, 64);
    EXPECT_EQ(p.width, 64);
    return p;
  }
  // The pixel at column x and row y counted from the top.
  static Rgba At(const Picture& p, int x, int y) {
    const std::uint8_t* q = &p.rgba[(std::size_t(y) * std::size_t(p.width) + std::size_t(x)) * 4];
    return {q[0], q[1], q[2], q[3]};
  }
  static void ExpectColor(const Picture& p, int x, int y, Rgba want, int tolerance = 3) {
    Rgba got = At(p, x, y);
    EXPECT_NEAR(got.r, want.r, tolerance) << "at " << x << "," << y;
    EXPECT_NEAR(got.g, want.g, tolerance) << "at " << x << "," << y;
    EXPECT_NEAR(got.b, want.b, tolerance) << "at " << x << "," << y;
  }

  Engine engine;
  static inline OffscreenRenderer* offscreen_ = nullptr;
  static inline std::string setupError_;
  Lighting saved_;
};

TEST_F(RenderTest, ACameraClearsToItsBackgroundAndDrawsWhatItSeesInSrgb) {
  Build([](Scene& s) {
    AddCamera(s).background = {0.2f, 0.4f, 0.6f, 1};
    AddMesh(s, "Square", Square(), Glowing({0.5f, 0.5f, 0.5f}));
  });
  Picture p = Shoot();
  ExpectColor(p, 1, 1, {51, 102, 153});   // the background keeps its sRGB value
  ExpectColor(p, 32, 32, {188, 188, 188});  // linear 0.5 is stored as sRGB 188
}

TEST_F(RenderTest, CamerasDrawInDepthOrderIntoTheirViewportsAndADisabledOneDrawsNothing) {
  Build([](Scene& s) {
    Camera& main = AddCamera(s, "Main");
    main.depth = 0;
    Camera& inset = AddCamera(s, "Inset");  // first in the tree, but drawn after Main
    inset.depth = 1;
    inset.viewport = {0.5f, 0, 0.5f, 1};
    inset.background = {1, 0, 0, 1};
    s.Roots()[1]->GetTransform().SetSiblingIndex(0);
    AddCamera(s, "Off").SetEnabled(false);
  });
  Picture p = Shoot();
  ExpectColor(p, 10, 32, {0, 0, 0});
  ExpectColor(p, 54, 32, {255, 0, 0});
  engine.ActiveScene()->Find("Inset")->GetComponent<Camera>()->SetEnabled(false);
  ExpectColor(Shoot(), 54, 32, {0, 0, 0});
}

TEST_F(RenderTest, OutsideTheViewOrDisabledOrInactiveRenderersAreNotDrawn) {
  Build([](Scene& s) {
    AddCamera(s);
    AddMesh(s, "Square", Square(), Glowing({1, 1, 1}));
  });
  MeshRenderer& r = *engine.ActiveScene()->Find("Square")->GetComponent<MeshRenderer>();
  ExpectColor(Shoot(), 32, 32, {255, 255, 255});
  r.SetEnabled(false);
  ExpectColor(Shoot(), 32, 32, {0, 0, 0});
  r.SetEnabled(true);
  r.Object().SetActive(false);
  ExpectColor(Shoot(), 32, 32, {0, 0, 0});
  r.Object().SetActive(true);
  r.GetTransform().SetPosition({0, 0, -10});  // behind the camera
  ExpectColor(Shoot(), 32, 32, {0, 0, 0});
  EXPECT_EQ(offscreen_->GetRenderer().GetStats().meshDraws, 0u);
}

TEST_F(RenderTest, ADenseMeshsCoarserCopyIsDrawnOnlyWhileItsCubeCoversUnderAPixel) {
  // The copy covers the right half only, so the picture tells which one was drawn. At 5 units
  // a unit covers 11.1 of the 64 pixels: a cube of 0.05 is 0.55 pixels, of 0.1 1.1 pixels.
  auto full = Square();
  auto half = Square();
  half->positions = {{0, -1, 0}, {1, -1, 0}, {1, 1, 0}, {0, 1, 0}};
  full->levels = {{0.05f, half}};
  Build([&](Scene& s) {
    AddCamera(s);
    AddMesh(s, "Square", full, Glowing({1, 1, 1}));
  });
  Transform& eye = engine.ActiveScene()->Find("Camera")->GetTransform();
  Picture far = Shoot();  // the square spans columns 21 to 43
  ExpectColor(far, 26, 32, {0, 0, 0});
  ExpectColor(far, 38, 32, {255, 255, 255});
  eye.SetPosition({0, 0, -2});  // 27.7 pixels a unit: 1.4 pixels a cube
  Picture near = Shoot();
  ExpectColor(near, 26, 32, {255, 255, 255});
  ExpectColor(near, 38, 32, {255, 255, 255});
  // The object's scale counts: doubled, the cube covers 1.1 pixels from afar too.
  eye.SetPosition({0, 0, -5});
  engine.ActiveScene()->Find("Square")->GetTransform().SetLocalScale({2, 2, 2});
  ExpectColor(Shoot(), 24, 32, {255, 255, 255});
}

TEST_F(RenderTest, BackFacesAreCulledUnlessTheMaterialIsDoubleSided) {
  auto material = Glowing({1, 1, 1});
  Build([&](Scene& s) {
    AddCamera(s);
    AddMesh(s, "Square", Square(), material).GetTransform().SetRotation(Quaternion::Euler(0, 180, 0));
  });
  ExpectColor(Shoot(), 32, 32, {0, 0, 0});  // seen from behind
  material->doubleSided = true;
  ExpectColor(Shoot(), 32, 32, {255, 255, 255});
  // A mirroring scale turns the winding over; the front must stay the front.
  material->doubleSided = false;
  Transform& t = engine.ActiveScene()->Find("Square")->GetTransform();
  t.SetRotation(Quaternion::Identity());
  t.SetLocalScale({-1, 1, 1});
  ExpectColor(Shoot(), 32, 32, {255, 255, 255});
}

TEST_F(RenderTest, AlphaMaskCutsWhereTheTextureIsBelowTheCutoff) {
  // A 2 x 1 texture: its left half transparent, its right half opaque.
  auto material = Glowing({1, 1, 1}, AlphaMode::Mask);
  material->baseColor = {1, 1, 1, 1};
  material->baseColorTexture = Pixels(2, 1, {255, 255, 255, 0, 255, 255, 255, 255});
  Build([&](Scene& s) {
    AddCamera(s);
    AddMesh(s, "Square", Square(), material);
  });
  Picture p = Shoot();
  ExpectColor(p, 26, 32, {0, 0, 0});
  ExpectColor(p, 38, 32, {255, 255, 255});
}

TEST_F(RenderTest, BlendedSurfacesDrawAfterOpaqueOnesAndBackToFrontWhateverTheTreeOrder) {
  Build([](Scene& s) {
    AddCamera(s);
    // Tree order: the near red glass first, then the far green glass, then the opaque blue wall.
    AddMesh(s, "Near", Square(-1), Glowing({1, 0, 0}, AlphaMode::Blend, 0.5f));
    AddMesh(s, "Far", Square(0), Glowing({0, 1, 0}, AlphaMode::Blend, 0.5f));
    AddMesh(s, "Wall", Square(1), Glowing({0, 0, 1}));
  });
  Picture p = Shoot();
  Rgba c = At(p, 32, 32);
  // Linear result: red 0.5, green 0.25, blue 0.25 -> sRGB 188, 137, 137.
  EXPECT_NEAR(c.r, 188, 4);
  EXPECT_NEAR(c.g, 137, 4);
  EXPECT_NEAR(c.b, 137, 4);
}

TEST_F(RenderTest, TheLightAndTheAmbientShadeASurfaceByWhereItFaces) {
  Build([](Scene& s) {
    AddCamera(s);
    AddMesh(s, "Square", Square(), Flat({1, 1, 1, 1}));
  });
  Renderer& r = offscreen_->GetRenderer();
  r.lighting.direction = {0, 0, 1};  // straight onto the square's face
  r.lighting.color = {1, 1, 1};
  int lit = At(Shoot(), 32, 32).r;
  r.lighting.direction = {0, 0, -1};  // from behind it
  int unlit = At(Shoot(), 32, 32).r;
  EXPECT_GT(lit, 100);
  EXPECT_LT(unlit, 5);
  r.lighting.studio = 1;  // the studio reaches a face the light does not
  EXPECT_GT(At(Shoot(), 32, 32).r, 40);
}

// Seen from straight above: a grey tile lying on a glowing white floor that casts no shadow,
// or on nothing in front of a white backdrop (which then shows the shadow), with the camera's
// ground shadows on or off.
TEST_F(RenderTest, AGroundShadowDarkensTheFloorAroundAnObjectOnlyForACameraThatAsks) {
  struct Case {
    const char* what;
    bool shadows;
    bool casts;
    bool backdrop;
  };
  const Case cases[] = {
      {"a tile on the floor", true, true, false},
      {"a camera without shadows", false, true, false},
      {"a tile that casts none", true, false, false},
      {"a tile before a backdrop", true, true, true},
      {"a backdrop and a camera without shadows", false, true, true},
  };
  const Quaternion down = Quaternion::Euler(90, 0, 0);  // the camera looks down, the squares face up
  for (const Case& c : cases) {
    Build([&](Scene& s) {
      Camera& camera = AddCamera(s);
      camera.GetTransform().SetPositionAndRotation({0, 4, 0}, down);
      camera.groundShadows = c.shadows;
      if (c.backdrop) {
        camera.background = camera.backgroundBelow = Color::White();
      } else {
        MeshRenderer& floor = AddMesh(s, "Floor", Square(), Glowing({1, 1, 1}));
        floor.GetTransform().SetPositionAndRotation({0, 0, 0}, down);
        floor.GetTransform().SetLocalScale({3, 3, 1});
        floor.castsGroundShadow = false;
      }
      MeshRenderer& tile = AddMesh(s, "Tile", Square(), Glowing({0.2f, 0.2f, 0.2f}));
      tile.GetTransform().SetPositionAndRotation({0, 0, 0}, down);
      tile.GetTransform().SetLocalScale({0.6f, 0.6f, 1});
      tile.castsGroundShadow = c.casts;
    });
    Picture p = Shoot();
    // The tile covers the middle (8.3 pixels out from the centre, which lies between pixels 31
    // and 32); a pixel further out the floor lies in its shadow when there is one; the corners
    // stay as bright as the floor is.
    const int middle = 32, corner = 2;
    EXPECT_LT(At(p, middle, middle).r, 130) << c.what;
    EXPECT_GT(At(p, corner, corner).r, 250) << c.what;
    for (auto [x, y] : {std::pair{41, 31}, std::pair{22, 31}, std::pair{31, 41}, std::pair{31, 22}}) {
      const int nearEdge = At(p, x, y).r;
      if (c.shadows && c.casts)
        EXPECT_LT(nearEdge, 246) << c.what << " at " << x << "," << y;
      else
        EXPECT_GT(nearEdge, 250) << c.what << " at " << x << "," << y;
    }
  }
}

// Separate objects each get a shadow, however many there are (past eight groups they share one
// picture over them all): white tiles lying on a white floor show only the shadow laid over
// them; the floor between them stays bright.
TEST_F(RenderTest, EverySeparateObjectCastsAShadowHoweverManyThereAre) {
  const Quaternion down = Quaternion::Euler(90, 0, 0);
  for (int count : {1, 8, 9, 12}) {
    std::vector<Vector3> places;
    Camera* camera = nullptr;
    Build([&](Scene& s) {
      camera = &AddCamera(s);
      camera->GetTransform().SetPositionAndRotation({0, 5, 0}, down);
      camera->groundShadows = true;
      MeshRenderer& floor = AddMesh(s, "Floor", Square(), Glowing({1, 1, 1}));
      floor.GetTransform().SetPositionAndRotation({0, 0, 0}, down);
      floor.GetTransform().SetLocalScale({4, 4, 1});
      floor.castsGroundShadow = false;
      for (int k = 0; k < count; ++k) {
        const Vector3 at{-1.5f + float(k % 4), 0, -1.0f + float(k / 4)};
        places.push_back(at);
        MeshRenderer& tile = AddMesh(s, "Tile " + std::to_string(k), Square(), Glowing({1, 1, 1}));
        tile.GetTransform().SetPositionAndRotation(at, down);
        tile.GetTransform().SetLocalScale({0.25f, 0.25f, 1});
      }
    });
    Picture p = Shoot();
    const Matrix4x4 viewProjection = camera->ProjectionMatrix(1) * camera->ViewMatrix();
    auto pixel = [&](Vector3 world) {
      Vector3 ndc = viewProjection.MultiplyPoint(world);
      return At(p, int((ndc.x + 1) * 32), int((1 - ndc.y) * 32)).r;
    };
    for (int k = 0; k < count; ++k) {
      const Vector3 at = places[std::size_t(k)];
      EXPECT_LT(pixel(at), 200) << count << " objects: under object " << k;
      EXPECT_GT(pixel({at.x + 0.5f, 0, at.z + 0.5f}), 250) << count << " objects: between them, by object " << k;
    }
  }
}

// Which boxes share a shadow: those that overlap seen from above, however high each is, and
// through a chain of overlaps; a box with no finite size casts none.
TEST(GroundShadowGroups, BoxesThatOverlapFromAboveShareOneShadow) {
  const float inf = std::numeric_limits<float>::infinity();
  const struct {
    const char* what;
    std::vector<Bounds> boxes;
    std::vector<std::vector<std::size_t>> groups;  // members, in any group order
  } cases[] = {
      {"none", {}, {}},
      {"one", {{{0, 0, 0}, {1, 1, 1}}}, {{0}}},
      {"stacked: a part high over another", {{{0, 0.5f, 0}, {1, 0.5f, 1}}, {{0.2f, 3, 0}, {0.2f, 0.2f, 0.2f}}}, {{0, 1}}},
      {"side by side, apart", {{{0, 0, 0}, {1, 1, 1}}, {{3, 0, 0}, {1, 1, 1}}}, {{0}, {1}}},
      {"touching", {{{0, 0, 0}, {1, 1, 1}}, {{2, 0, 0}, {1, 1, 1}}}, {{0, 1}}},
      {"apart in z only", {{{0, 0, 0}, {1, 1, 1}}, {{0, 0, 3}, {1, 1, 1}}}, {{0}, {1}}},
      {"a chain joined by its last box",
       {{{0, 0, 0}, {1, 1, 1}}, {{4, 0, 0}, {1, 1, 1}}, {{2, 0, 0}, {1.5f, 1, 1}}},
       {{0, 1, 2}}},
      {"a box of no finite size", {{{0, 0, 0}, {1, 1, 1}}, {{inf, 0, 0}, {1, 1, 1}}}, {{0}}},
  };
  for (const auto& c : cases) {
    std::vector<ShadowGroup> got = GroundShadowGroups(c.boxes);
    std::vector<std::vector<std::size_t>> members;
    for (const ShadowGroup& g : got) members.push_back(g.members);
    std::sort(members.begin(), members.end());
    EXPECT_EQ(members, c.groups) << c.what;
    for (const ShadowGroup& g : got)
      for (std::size_t i : g.members) {
        EXPECT_LE(g.box.Min().y, c.boxes[i].Min().y + 1e-6f) << c.what;  // the group's ground is its lowest point
        EXPECT_GE(g.box.Max().x, c.boxes[i].Max().x - 1e-6f) << c.what;
      }
  }
}

TEST_F(RenderTest, ResourcesAreMadeOncePerSharedAssetAndFreedWithIt) {
  auto mesh = Square();
  auto material = Glowing({1, 1, 1});
  material->baseColorTexture = Pixels(1, 1, {255, 255, 255, 255});
  std::unique_ptr<SceneObject> tmpl = MakeTemplate("Thing");
  MeshRenderer& r = tmpl->AddComponent<MeshRenderer>();
  r.mesh = mesh;
  r.materials = {material};
  Build([&](Scene& s) {
    AddCamera(s);
    s.Instantiate(*tmpl);
    s.Instantiate(*tmpl).GetTransform().SetPosition({0.5f, 0, 0});
  });
  Renderer& renderer = offscreen_->GetRenderer();
  std::size_t before = renderer.GetStats().uploads;
  Shoot();
  Renderer::Stats s = renderer.GetStats();
  EXPECT_EQ(s.meshDraws, 2u);
  EXPECT_EQ(s.uploads - before, 2u);  // one mesh, one texture, for both clones
  Shoot();
  EXPECT_EQ(renderer.GetStats().uploads - before, 2u);  // nothing again

  std::size_t meshes = renderer.GetStats().meshes, textures = renderer.GetStats().textures;
  // Everything holding the assets goes: the scene, the template and our references.
  Build([](Scene& s) { AddCamera(s); });
  tmpl.reset();
  mesh.reset();
  material.reset();
  Shoot();
  EXPECT_EQ(renderer.GetStats().meshes, meshes - 1);
  EXPECT_EQ(renderer.GetStats().textures, textures - 1);
}

std::string Base64(const std::string& bytes) {
  static const char* digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  for (std::size_t i = 0; i < bytes.size(); i += 3) {
    std::uint32_t n = std::uint32_t(std::uint8_t(bytes[i])) << 16;
    if (i + 1 < bytes.size()) n |= std::uint32_t(std::uint8_t(bytes[i + 1])) << 8;
    if (i + 2 < bytes.size()) n |= std::uint8_t(bytes[i + 2]);
    out += digits[(n >> 18) & 63];
    out += digits[(n >> 12) & 63];
    out += i + 1 < bytes.size() ? digits[(n >> 6) & 63] : '=';
    out += i + 2 < bytes.size() ? digits[n & 63] : '=';
  }
  return out;
}

// Six overlapping triangles at different depths in two glowing materials, as one mesh of six
// primitives (which the loader merges into two sub-meshes) or as six meshes on six nodes.
std::string Triangles(bool oneMesh) {
  std::string bin, accessors, prims, meshes, nodes;
  for (int t = 0; t < 6; ++t) {
    float x = -0.9f + 0.3f * float(t), z = 0.1f * float((t * 7) % 6);
    const float corners[9] = {x, -0.8f, z, x + 0.9f, -0.6f, z, x + 0.2f, 0.9f, z};
    bin.append(reinterpret_cast<const char*>(corners), sizeof corners);
    std::string sep = t ? "," : "";
    accessors += sep + R"({"bufferView":0,"byteOffset":)" + std::to_string(t * 36) +
                 R"(,"componentType":5126,"count":3,"type":"VEC3"})";
    std::string prim = R"({"attributes":{"POSITION":)" + std::to_string(t) + R"(},"material":)" + std::to_string(t % 2) + "}";
    prims += sep + prim;
    meshes += sep + R"({"primitives":[)" + prim + "]}";
    nodes += sep + R"({"mesh":)" + std::to_string(t) + "}";
  }
  std::string json = R"({"asset":{"version":"2.0"},"scene":0,)";
  json += oneMesh ? R"("scenes":[{"nodes":[0]}],"nodes":[{"mesh":0}],"meshes":[{"primitives":[)" + prims + "]}],"
                  : R"("scenes":[{"nodes":[0,1,2,3,4,5]}],"nodes":[)" + nodes + R"(],"meshes":[)" + meshes + "],";
  json += R"("materials":[{"emissiveFactor":[1,0.2,0],"doubleSided":true,"pbrMetallicRoughness":{"baseColorFactor":[0,0,0,1]}},)"
          R"({"emissiveFactor":[0,0.3,1],"doubleSided":true,"pbrMetallicRoughness":{"baseColorFactor":[0,0,0,1]}}],)";
  json += R"("buffers":[{"byteLength":216,"uri":"data:application/octet-stream;base64,)" + Base64(bin) + R"("}],)";
  json += R"("bufferViews":[{"buffer":0,"byteLength":216}],"accessors":[)" + accessors + "]}";
  return json;
}

TEST_F(RenderTest, PrimitivesMergedByMaterialLookAsTheyDidApart) {
  vitrine::testing::TempDir dir;
  Picture pictures[2];
  std::size_t draws[2];
  for (int merged = 0; merged < 2; ++merged) {
    std::filesystem::path file = dir.Write(merged ? "merged.gltf" : "apart.gltf", Triangles(merged == 1));
    Result<LoadedGltf> r = LoadGltf(file, dir.Path());
    ASSERT_TRUE(r) << r.Error();
    Build([&](Scene& s) {
      AddCamera(s);
      s.Instantiate(*r->root);
    });
    pictures[merged] = Shoot();
    draws[merged] = offscreen_->GetRenderer().GetStats().meshDraws;
  }
  EXPECT_EQ(draws[0], 6u);
  EXPECT_EQ(draws[1], 2u);
  EXPECT_EQ(pictures[0].rgba, pictures[1].rgba);
  int lit = 0;
  for (std::size_t i = 0; i < pictures[1].rgba.size(); i += 4) lit += pictures[1].rgba[i] > 100 || pictures[1].rgba[i + 2] > 100;
  EXPECT_GT(lit, 64 * 64 / 20);  // the triangles are there to compare
}

class UiRenderTest : public RenderTest {
 protected:
  // A canvas whose units are pixels of the 64 x 64 screen.
  static SceneObject& AddCanvas(Scene& s) {
    SceneObject& root = s.CreateObject("Canvas");
    root.AddComponent<ui::Canvas>().referenceResolution = {64, 64};
    return root;
  }
  static SceneObject& AddBox(Scene& s, SceneObject& parent, const std::string& name, Rect r, Color c) {
    SceneObject& o = s.CreateObject(name, &parent.GetTransform());
    ui::Layout(o).Place({0, 0}, {0, 0}, {0, 0}, {r.x, r.y}, {r.width, r.height});
    o.AddComponent<ui::Image>().color = c;
    return o;
  }
};

TEST_F(UiRenderTest, ImagesDrawBackToFrontOverTheCamerasWithTheirGroupsAlpha) {
  Build([](Scene& s) {
    AddCamera(s);
    SceneObject& canvas = AddCanvas(s);
    AddBox(s, canvas, "Back", {0, 0, 64, 64}, {0, 0, 1, 1});
    SceneObject& front = AddBox(s, canvas, "Front", {0, 32, 32, 32}, {1, 1, 1, 1});  // top-left quarter
    front.AddComponent<ui::Group>().alpha = 0.5f;
  });
  Picture p = Shoot();
  ExpectColor(p, 48, 48, {0, 0, 255});
  // Half white over blue, mixed in linear light: (0.5, 0.5, 1) -> sRGB (188, 188, 255).
  ExpectColor(p, 16, 16, {188, 188, 255}, 4);
}

// The samples are resolved by a pass of ours: a pixel half covered by white over black is the
// mean in linear light (sRGB 188, not 128), and a target that stores sRGB and one that stores
// bytes as they come (a window without an sRGB buffer) receive the very bytes read back.
TEST_F(UiRenderTest, EdgesResolveInLinearLightAndEveryKindOfTargetGetsTheSameBytes) {
  Build([](Scene& s) {
    AddCamera(s);
    SceneObject& canvas = AddCanvas(s);
    AddBox(s, canvas, "Half columns", {10.5f, 0, 20, 64}, {1, 1, 1, 1});
  });
  Picture p = Shoot();
  ExpectColor(p, 9, 32, {0, 0, 0});
  ExpectColor(p, 10, 32, {188, 188, 188}, 2);
  ExpectColor(p, 20, 32, {255, 255, 255});
  ExpectColor(p, 30, 32, {188, 188, 188}, 2);
  ExpectColor(p, 31, 32, {0, 0, 0});

  for (GLenum format : {GL_SRGB8_ALPHA8, GL_RGBA8}) {
    GLuint color = 0, framebuffer = 0;
    glGenRenderbuffers(1, &color);
    glBindRenderbuffer(GL_RENDERBUFFER, color);
    glRenderbufferStorage(GL_RENDERBUFFER, format, 64, 64);
    glGenFramebuffers(1, &framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, color);
    ASSERT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), GLenum(GL_FRAMEBUFFER_COMPLETE));
    offscreen_->GetRenderer().Present(framebuffer);
    std::vector<std::uint8_t> rows(64 * 64 * 4);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer);
    glDisable(GL_FRAMEBUFFER_SRGB);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, 64, 64, GL_RGBA, GL_UNSIGNED_BYTE, rows.data());
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteFramebuffers(1, &framebuffer);
    glDeleteRenderbuffers(1, &color);
    int differing = 0;
    for (int y = 0; y < 64; ++y)
      for (int x = 0; x < 64 * 4; ++x)
        differing += std::abs(int(rows[std::size_t(63 - y) * 256 + std::size_t(x)]) - int(p.rgba[std::size_t(y) * 256 + std::size_t(x)])) > 1;
    EXPECT_EQ(differing, 0) << (format == GL_RGBA8 ? "a plain target" : "an sRGB target");
  }
}

TEST_F(UiRenderTest, AScreenLargerThanGlDrawsIsDrawnSmallerInProportionWithOneWarning) {
  // 20000 pixels wide is past this GL's limit (16384 on llvmpipe): the picture is scaled down
  // whole, the UI's left half and the camera's right half where they belong.
  engine.SetScreenSize({20000, 40});
  Build([](Scene& s) {
    AddCamera(s).background = {0, 1, 0, 1};
    SceneObject& canvas = AddCanvas(s);
    canvas.GetComponent<ui::Canvas>()->referenceResolution = {20000, 40};  // units are pixels
    AddBox(s, canvas, "Left", {0, 0, 10000, 40}, {1, 0, 0, 1});
  });
  log::Capture capture;
  Picture p = offscreen_->Capture(*engine.ActiveScene(), 20000, 40);
  ASSERT_GT(p.width, 0);
  EXPECT_LT(p.width, 20000);
  EXPECT_NEAR(double(p.height) / p.width, 40.0 / 20000, 1.0 / p.width);
  for (double at : {0.05, 0.45}) ExpectColor(p, int(at * p.width), p.height / 2, {255, 0, 0});
  for (double at : {0.55, 0.95}) ExpectColor(p, int(at * p.width), p.height / 2, {0, 255, 0});
  offscreen_->Capture(*engine.ActiveScene(), 20000, 40);
  EXPECT_EQ(capture.Count(log::Level::Warning), 1u);
  EXPECT_TRUE(capture.Contains(log::Level::Warning, "20000 x 40 pixels is drawn at"));
  // Within the limit again: drawn at its size.
  EXPECT_EQ(offscreen_->Capture(*engine.ActiveScene(), 64, 64).width, 64);
}

TEST_F(UiRenderTest, ACameraShownInAViewDrawsInTheViewsRectInItsPlaceAmongTheUi) {
  ui::CameraView* view = nullptr;
  ui::Group* page = nullptr;
  Build([&](Scene& s) {
    Camera& camera = AddCamera(s);
    camera.shownInView = true;  // not over the whole screen
    camera.background = {1, 0, 0, 1};
    AddMesh(s, "Square", Square(), Glowing({0, 1, 0}));
    SceneObject& canvas = AddCanvas(s);
    AddBox(s, canvas, "Page", {0, 0, 64, 64}, {0, 0, 1, 1});
    SceneObject& area = s.CreateObject("View", &canvas.GetTransform());
    ui::Layout(area).Place({0, 0}, {0, 0}, {0, 0}, {0, 32}, {64, 32});  // the top half
    view = &area.AddComponent<ui::CameraView>();
    view->camera = camera.GetHandle<Camera>();
    page = &area.AddComponent<ui::Group>();
    AddBox(s, canvas, "Button", {0, 56, 8, 8}, {1, 1, 1, 1});  // drawn over the view
  });
  Picture p = Shoot();
  ExpectColor(p, 32, 40, {0, 0, 255});   // the bottom half: the page, no camera there
  ExpectColor(p, 60, 2, {255, 0, 0});    // the view: the camera's background...
  ExpectColor(p, 32, 16, {0, 255, 0});   // ...and what it sees, squeezed into the view's shape
  ExpectColor(p, 4, 4, {255, 255, 255}); // the button after it in the list is on top
  // A hidden view (its page's alpha at 0) or a disabled camera shows nothing at all.
  page->alpha = 0;
  ExpectColor(Shoot(), 60, 2, {0, 0, 255});
  page->alpha = 1;
  view->camera->SetEnabled(false);
  ExpectColor(Shoot(), 60, 2, {0, 0, 255});
}

TEST_F(UiRenderTest, NothingUnderAnOpaquePictureOverTheWholeScreenIsDrawn) {
  SceneObject* cover = nullptr;
  Build([&](Scene& s) {
    SceneObject& canvas = AddCanvas(s);
    for (int i = 0; i < 5; ++i) AddBox(s, canvas, "Below" + std::to_string(i), {0, 0, 16, 16}, {1, 0, 0, 1});
    cover = &AddBox(s, canvas, "Cover", {0, 0, 64, 64}, {0, 0, 1, 1});
    AddBox(s, canvas, "Above", {0, 0, 8, 8}, {1, 1, 1, 1});
  });
  Picture p = Shoot();
  ExpectColor(p, 12, 60, {0, 0, 255});
  ExpectColor(p, 4, 60, {255, 255, 255});
  EXPECT_EQ(offscreen_->GetRenderer().GetStats().uiQuads, 2u);
  // See-through, or not over the whole screen: everything is drawn again.
  cover->GetComponent<ui::Image>()->color.a = 0.5f;
  Shoot();
  EXPECT_EQ(offscreen_->GetRenderer().GetStats().uiQuads, 7u);
  cover->GetComponent<ui::Image>()->color.a = 1;
  ui::Layout(*cover).Place({0, 0}, {0, 0}, {0, 0}, {0, 0}, {64, 63});
  Shoot();
  EXPECT_EQ(offscreen_->GetRenderer().GetStats().uiQuads, 7u);
}

TEST_F(UiRenderTest, AClippingRectCutsItsChildrenAndATurnedGraphicIsDrawnTurned) {
  Build([](Scene& s) {
    SceneObject& canvas = AddCanvas(s);
    SceneObject& viewport = s.CreateObject("Viewport", &canvas.GetTransform());
    ui::Layout(viewport).Place({0, 0}, {0, 0}, {0, 0}, {0, 0}, {32, 64});
    ui::Layout(viewport).clipsChildren = true;
    AddBox(s, viewport, "Wide", {0, 0, 64, 8}, {1, 1, 1, 1});
    SceneObject& bar = AddBox(s, canvas, "Bar", {24, 40, 16, 4}, {0, 1, 0, 1});
    ui::Layout(bar).pivot = {0.5f, 0.5f};
    bar.GetTransform().SetLocalEulerAngles({0, 0, 90});  // now 4 wide and 16 tall about (32, 42)
  });
  Picture p = Shoot();
  ExpectColor(p, 16, 60, {255, 255, 255});  // inside the viewport
  ExpectColor(p, 48, 60, {0, 0, 0});        // cut off
  ExpectColor(p, 32, 64 - 48, {0, 255, 0});  // the turned bar reaches up to y = 50
  ExpectColor(p, 26, 64 - 42, {0, 0, 0});    // where the unturned bar would have been
}

TEST_F(UiRenderTest, PicturesKeepTheirShapeWhenAskedAndAChangedTextureIsShownAgain) {
  auto frame = Pixels(2, 1, {255, 0, 0, 255, 255, 0, 0, 255});
  Build([&](Scene& s) {
    SceneObject& canvas = AddCanvas(s);
    SceneObject& o = AddBox(s, canvas, "Video", {0, 0, 64, 64}, {1, 1, 1, 1});
    auto& image = *o.GetComponent<ui::Image>();
    image.texture = frame;
    image.preserveAspect = true;  // 64 x 32, centred
  });
  Picture p = Shoot();
  ExpectColor(p, 32, 32, {255, 0, 0});
  ExpectColor(p, 32, 4, {0, 0, 0});
  frame->SetPixels(2, 1, {0, 0, 255, 255, 0, 0, 255, 255});  // the next video frame
  ExpectColor(Shoot(), 32, 32, {0, 0, 255});
  // From then on a picture of the same size is written into the texture it has; one of
  // another size gets a new one; either is shown.
  const Renderer& renderer = offscreen_->GetRenderer();
  const std::size_t inPlace = renderer.GetStats().inPlaceUploads;
  frame->SetPixels(2, 1, {0, 255, 0, 255, 0, 255, 0, 255});
  ExpectColor(Shoot(), 32, 32, {0, 255, 0});
  EXPECT_EQ(renderer.GetStats().inPlaceUploads, inPlace + 1);
  frame->SetPixels(1, 1, {255, 255, 255, 255});
  p = Shoot();
  ExpectColor(p, 32, 32, {255, 255, 255});
  ExpectColor(p, 32, 4, {255, 255, 255});  // square now: the whole box
  EXPECT_EQ(renderer.GetStats().inPlaceUploads, inPlace + 1);
  frame->SetPixels(1, 1, {255, 0, 0, 255});
  ExpectColor(Shoot(), 32, 32, {255, 0, 0});
  EXPECT_EQ(renderer.GetStats().inPlaceUploads, inPlace + 2);
}

TEST_F(UiRenderTest, LabelsAndTheFocusedFieldsCaretShowWhereTheTextIs) {
  Build([](Scene& s) {
    SceneObject& canvas = AddCanvas(s);
    SceneObject& field = s.CreateObject("Field", &canvas.GetTransform());
    ui::Layout(field).Place({0, 0}, {0, 0}, {0, 0}, {0, 0}, {64, 24});
    SceneObject& text = s.CreateObject("Text", &field.GetTransform());
    auto& label = text.AddComponent<ui::Label>();
    label.fontSize = 16;
    label.color = {1, 1, 1, 1};
    auto& f = field.AddComponent<ui::TextField>();
    f.textLabel = label.GetHandle<ui::TextGraphic>();
    f.SetText("abcd");
  });
  Picture before = Shoot();
  int lit = 0;
  for (int x = 0; x < 64; ++x) lit += At(before, x, 64 - 12).r > 40;
  EXPECT_GT(lit, 20);   // the text's bar: four characters of 8 px
  EXPECT_LT(lit, 40);
  auto* field = engine.ActiveScene()->Find("Canvas/Field")->GetComponent<ui::TextField>();
  field->Focus();
  ASSERT_TRUE(field->IsFocused());
  // The caret stands after the last character, at x = 32.
  Picture after = Shoot();
  EXPECT_GT(At(after, 33, 64 - 20).r, 200);
  EXPECT_LT(At(before, 33, 64 - 20).r, 40);
}

TEST(Png, AWriteThatFailsLeavesNothingBehindAndAGoodOneReadsBack) {
  vitrine::testing::TempDir dir;
  Picture p{2, 1, {1, 2, 3, 255, 4, 5, 6, 128}};
  Result<void> written = WritePng(dir / "ok.png", p);
  ASSERT_TRUE(written) << written.Error();
  auto back = ReadPicture(dir / "ok.png");
  ASSERT_TRUE(back);
  EXPECT_EQ(back->rgba, p.rgba);
  Result<void> missing = WritePng(dir / "missing/folder.png", p);
  EXPECT_FALSE(missing);
  EXPECT_NE(missing.Error().find("missing/folder.png"), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(dir / "missing"));
  Picture bad{2, 2, {0, 0, 0, 0}};
  EXPECT_FALSE(WritePng(dir / "bad.png", bad));
  EXPECT_FALSE(std::filesystem::exists(dir / "bad.png"));
  EXPECT_FALSE(ReadPicture(dir / "missing.png"));
}

// What is at the picture's path decides what a write may do: a regular file (or nothing) is
// replaced whole through a temporary file of its own, never through a link; anything else is
// refused and left as it was.
TEST(Png, OnlyARegularFileOrNothingIsReplacedAndLinksAreFollowedNotReplaced) {
  namespace fs = std::filesystem;
  vitrine::testing::TempDir dir;
  Picture p{2, 1, {1, 2, 3, 255, 4, 5, 6, 128}};
  fs::create_directories(dir / "folder.png");
  ASSERT_EQ(::mkfifo((dir / "fifo.png").c_str(), 0600), 0);
  fs::create_symlink("/dev/null", dir / "device.png");
  fs::create_symlink("fifo.png", dir / "to_fifo.png");
  fs::create_symlink("loop.png", dir / "loop.png");
  struct Refused {
    const char* name;
    const char* reason;
    fs::file_type left;
  } refused[] = {
      {"folder.png", "is a folder, not a regular file", fs::file_type::directory},
      {"fifo.png", "is a FIFO, not a regular file", fs::file_type::fifo},
      {"device.png", "is a device, not a regular file", fs::file_type::symlink},
      {"to_fifo.png", "is a FIFO, not a regular file", fs::file_type::symlink},
      {"loop.png", "loops back", fs::file_type::symlink},
  };
  for (auto& c : refused) {
    Result<void> written = WritePng(dir / c.name, p);
    const std::string error = written.Error();
    EXPECT_FALSE(written) << c.name;
    EXPECT_NE(error.find(c.name), std::string::npos) << error;
    EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    EXPECT_EQ(fs::symlink_status(dir / c.name).type(), c.left) << c.name;
  }
  EXPECT_TRUE(fs::is_character_file("/dev/null"));

  // A link to a regular file writes the file and stays a link; the file keeps its mode.
  vitrine::testing::TempDir elsewhere;
  fs::path real = elsewhere.Write("real.png", "old");
  fs::permissions(real, fs::perms(0640));
  fs::create_symlink(real, dir / "link.png");
  // A link planted where a fixed temporary name would be is never written through.
  fs::path planted = elsewhere.Write("planted", "keep");
  fs::create_symlink(planted, dir / "link.png.part");
  Result<void> written = WritePng(dir / "link.png", p);
  ASSERT_TRUE(written) << written.Error();
  EXPECT_TRUE(fs::is_symlink(dir / "link.png"));
  auto back = ReadPicture(real);
  ASSERT_TRUE(back) << back.Error();
  EXPECT_EQ(back->rgba, p.rgba);
  EXPECT_EQ(fs::status(real).permissions() & fs::perms::all, fs::perms(0640));
  EXPECT_EQ(vitrine::testing::ReadFile(planted), "keep");
  // Nothing of ours is left beside the pictures.
  for (auto& e : fs::directory_iterator(elsewhere.Path()))
    EXPECT_TRUE(e.path().filename() == "real.png" || e.path().filename() == "planted") << e.path();
}

}  // namespace
}  // namespace vitrine::render
