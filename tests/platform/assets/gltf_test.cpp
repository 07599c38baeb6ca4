// 3D object templates from glTF: hierarchy and poses after the change of handedness, meshes,
// materials and sharing between clones (refused and skipped inputs: gltf_refusals_test.cpp).
//
// The conversion under test: glTF is right-handed (+y up, +z is the model's front, -x the
// model's right); ours is left-handed with +x right. Every glTF point (x, y, z) is ours at
// (-x, y, z). So a model's front stays at +z, and the side glTF calls its right (-x) is our
// right (+x): the model is seen the same way round, not mirror-imaged.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <nlohmann/json.hpp>

#include "gltf_test_doc.h"
#include "image_writer.h"
#include "platform/assets/assets.h"
#include "platform/assets/gltf_loader.h"
#include "platform/log/log.h"
#include "platform/scene/render_components.h"
#include "platform/scene/scene.h"
#include "support/testing.h"
#include "support/near.h"

namespace vitrine {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using testing::TempDir;
using Json = nlohmann::json;
using namespace gltf_testing;


// ---------------------------------------------------------------------------------------
// The hierarchy fixture (tests/platform/assets/data/README.md gives its values in glTF's frame)

class HierarchyFixture : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    log::Capture capture;
    tmpl_ = assets_.LoadTemplate(GetParam());
    ASSERT_NE(tmpl_, nullptr);
    EXPECT_TRUE(capture.Lines().empty()) << capture.Lines()[0].text;
    root_ = tmpl_->Find("Root");
    parent_ = tmpl_->Find("Root/Parent");
    child_ = tmpl_->Find("Root/Parent/Child");
    ASSERT_TRUE(root_ && parent_ && child_);
  }
  Assets assets_{kData};
  std::shared_ptr<const SceneObject> tmpl_;
  SceneObject *root_ = nullptr, *parent_ = nullptr, *child_ = nullptr;
};

TEST_P(HierarchyFixture, KeepsTheFilesHierarchyUnderATemplateNamedAfterIt) {
  EXPECT_EQ(tmpl_->Name(), "hierarchy");
  EXPECT_TRUE(tmpl_->IsTemplate());
  ASSERT_EQ(tmpl_->Children().size(), 1u);
  EXPECT_EQ(root_->Children().size(), 1u);
  EXPECT_EQ(parent_->Children().size(), 1u);
  EXPECT_TRUE(child_->Children().empty());
  EXPECT_EQ(tmpl_->GetTransform().Position(), Vector3::Zero());
  EXPECT_TRUE(Quaternion::Same(tmpl_->GetTransform().Rotation(), Quaternion::Identity()));
}

TEST_P(HierarchyFixture, WorldPosesAreTheFilesMirroredInX) {
  ExpectNear(root_->GetTransform().Position(), {0, 0, 0}, "Root", 1e-5f);
  ExpectNear(parent_->GetTransform().Position(), {-1, 2, 3}, "Parent (glTF 1, 2, 3)", 1e-5f);
  ExpectNear(child_->GetTransform().Position(), {-2, 2, 3}, "Child (glTF 2, 2, 3)", 1e-5f);
  ExpectNear(child_->GetTransform().LocalScale(), {2, 1, 1}, "Child scale", 1e-5f);
  // The child's local glTF point (0.125, 0, 0) lands at glTF world (2, 2, 2.75), and
  // (0, 0, 0.125) at (2.125, 2, 3); in ours both are mirrored, inside and out.
  const Transform& t = child_->GetTransform();
  ExpectNear(t.TransformPoint({-0.125f, 0, 0}), {-2, 2, 2.75f}, "child +x corner", 1e-5f);
  ExpectNear(t.TransformPoint({0, 0, 0.125f}), {-2.125f, 2, 3}, "child +z corner", 1e-5f);
  // glTF's 90 degrees about +y takes the child's front (+z) to glTF +x, the model's left:
  // ours -x.
  ExpectNear(t.Forward(), {-1, 0, 0}, "child forward", 1e-5f);
}

TEST_P(HierarchyFixture, EveryMeshNodeHasARendererWithWorldBoundsAndACollider) {
  struct Expected {
    SceneObject* node;
    const char* mesh;
    const char* material;
    Color color;
    float half;
    Vector3 min, max;  // world bounds, mirrored from the README's table
  } cases[] = {
      {root_, "RootBox", "RootRed", {0.8f, 0.1f, 0.1f, 1}, 0.5f, {-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}},
      {parent_, "ParentBox", "ParentGreen", {0.1f, 0.8f, 0.1f, 1}, 0.25f, {-1.25f, 1.75f, 2.75f}, {-0.75f, 2.25f, 3.25f}},
      {child_, "ChildBox", "ChildBlue", {0.1f, 0.1f, 0.8f, 1}, 0.125f, {-2.125f, 1.875f, 2.75f}, {-1.875f, 2.125f, 3.25f}},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.mesh);
    auto* r = c.node->GetComponent<MeshRenderer>();
    ASSERT_NE(r, nullptr);
    ASSERT_NE(r->mesh, nullptr);
    EXPECT_EQ(r->mesh->name, c.mesh);
    EXPECT_EQ(r->mesh->positions.size(), 24u);
    EXPECT_EQ(r->mesh->indices.size(), 36u);
    ASSERT_EQ(r->mesh->subMeshes.size(), 1u);
    EXPECT_EQ(r->mesh->subMeshes[0].indexCount, 36u);
    ExpectNear(r->mesh->bounds.extents, {c.half, c.half, c.half}, "mesh extents", 1e-5f);
    ExpectWindingFollowsNormals(*r->mesh);

    ASSERT_EQ(r->materials.size(), 1u);
    const Material& m = *r->materials[0];
    EXPECT_EQ(m.name, c.material);
    EXPECT_NEAR(m.baseColor.r, c.color.r, 1e-6);
    EXPECT_NEAR(m.baseColor.g, c.color.g, 1e-6);
    EXPECT_NEAR(m.baseColor.b, c.color.b, 1e-6);
    EXPECT_EQ(m.metallic, 0);
    EXPECT_EQ(m.roughness, 0.5f);
    EXPECT_EQ(m.alphaMode, AlphaMode::Opaque);
    EXPECT_FALSE(m.doubleSided);

    Bounds world = r->WorldBounds();
    ExpectNear(world.Min(), c.min, "world min", 1e-5f);
    ExpectNear(world.Max(), c.max, "world max", 1e-5f);

    auto* collider = c.node->GetComponent<BoxCollider>();
    ASSERT_NE(collider, nullptr);
    ExpectNear(collider->center, r->mesh->bounds.center, "collider centre", 1e-5f);
    ExpectNear(collider->size, r->mesh->bounds.Size(), "collider size", 1e-5f);
  }
}

TEST_P(HierarchyFixture, ClonesCopyTheTreeButShareMeshesAndMaterials) {
  Scene scene(nullptr, 0, "test");
  SceneObject& copy = scene.Instantiate(*tmpl_, {0, 0, 0}, tmpl_->GetTransform().Rotation());
  auto originals = tmpl_->GetComponentsInChildren<MeshRenderer>(true);
  auto copies = copy.GetComponentsInChildren<MeshRenderer>(true);
  ASSERT_EQ(copies.size(), 3u);
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_NE(copies[i], originals[i]);
    EXPECT_EQ(copies[i]->mesh.get(), originals[i]->mesh.get());
    EXPECT_EQ(copies[i]->materials[0].get(), originals[i]->materials[0].get());
    EXPECT_EQ(copies[i]->Object().Path().substr(copy.Name().size()),
              originals[i]->Object().Path().substr(tmpl_->Name().size()));
    ExpectNear(copies[i]->GetTransform().Position(), originals[i]->GetTransform().Position(), "clone pose", 1e-5f);
    EXPECT_TRUE(Quaternion::Same(copies[i]->GetTransform().Rotation(), originals[i]->GetTransform().Rotation()));
  }
  auto again = CloneAsTemplate(*tmpl_);
  EXPECT_EQ(again->Find("Root/Parent/Child")->GetComponent<MeshRenderer>()->mesh.get(),
            child_->GetComponent<MeshRenderer>()->mesh.get());
  // Loading the same file again gives the cached template.
  EXPECT_EQ(assets_.LoadTemplate(GetParam()).get(), tmpl_.get());
  EXPECT_EQ(assets_.LoadTemplate(std::string("./") + GetParam()).get(), tmpl_.get());
}

INSTANTIATE_TEST_SUITE_P(Files, HierarchyFixture, ::testing::Values("hierarchy.gltf", "hierarchy.glb"),
                         [](const auto& info) { return fs::path(info.param).extension().string().substr(1); });

// ---------------------------------------------------------------------------------------
// Documents written by the test (gltf_test_doc.h)

TEST(GltfConversion, TheModelsFrontStaysAtPlusZAndItsRightSideIsOurPlusX) {
  // One triangle with a corner on each of the model's front (+z), right (-x in glTF) and top,
  // in a node moved to the model's right by 2 m.
  Doc d;
  int pos = d.Positions({0, 0, 1, /*right*/ -1, 0, 0, /*top*/ 0, 1, 0});
  int mesh = d.Mesh({{{"attributes", {{"POSITION", pos}}}}});
  d.Node({{"name", "Marker"}, {"mesh", mesh}, {"translation", {-2, 0, 0}}});
  auto r = LoadText(d.Text());
  ASSERT_TRUE(r) << r.Error();
  const Mesh& m = MeshOf(*r->root, "Marker");
  // Flat normals were made (the file has none): three corners, one face.
  ASSERT_EQ(m.positions.size(), 3u);
  std::vector<Vector3> corners(m.positions.begin(), m.positions.end());
  EXPECT_THAT(corners, ::testing::UnorderedElementsAre(Vector3{0, 0, 1}, Vector3{1, 0, 0}, Vector3{0, 1, 0}));
  ExpectNear(r->root->Find("Marker")->GetTransform().Position(), {2, 0, 0}, "the model's right is our +x", 1e-5f);
  ExpectWindingFollowsNormals(m);
  // In glTF the counter-clockwise side of this triangle faces the origin, along (1, -1, -1);
  // mirrored, that is (-1, -1, -1).
  ExpectNear(m.normals[0], Vector3{-1, -1, -1}.Normalized(), "face normal", 1e-5f);
}

// A column-major 4x4 matrix T * R * S for glTF, from a rotation (x, y, z, w).
std::vector<double> Trs(Vector3 t, Quaternion q, Vector3 s) {
  double x = q.x, y = q.y, z = q.z, w = q.w;
  double r[3][3] = {{1 - 2 * (y * y + z * z), 2 * (x * y - z * w), 2 * (x * z + y * w)},
                    {2 * (x * y + z * w), 1 - 2 * (x * x + z * z), 2 * (y * z - x * w)},
                    {2 * (x * z - y * w), 2 * (y * z + x * w), 1 - 2 * (x * x + y * y)}};
  double sc[3] = {s.x, s.y, s.z};
  std::vector<double> m(16, 0.0);
  for (int c = 0; c < 3; ++c)
    for (int row = 0; row < 3; ++row) m[std::size_t(c * 4 + row)] = r[row][c] * sc[c];
  m[12] = t.x, m[13] = t.y, m[14] = t.z, m[15] = 1;
  return m;
}

Vector3 Apply(const std::vector<double>& m, Vector3 p) {
  double v[3] = {p.x, p.y, p.z}, out[3];
  for (int row = 0; row < 3; ++row)
    out[row] = m[std::size_t(row)] * v[0] + m[std::size_t(4 + row)] * v[1] + m[std::size_t(8 + row)] * v[2] +
               m[std::size_t(12 + row)];
  return {float(out[0]), float(out[1]), float(out[2])};
}

TEST(GltfConversion, MatrixNodesMatchTheirTrsAndMirrorTheSameWay) {
  Quaternion q = Quaternion(0.2f, 0.5f, -0.3f, 0.787f).Normalized();
  Vector3 t{1.5f, -2, 0.25f}, s{2, 0.5f, 3};
  std::vector<double> reflect = {-1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0.5, 0, 0, 1};  // mirror in x, then move
  Doc d;
  d.Node({{"name", "Trs"}, {"translation", {t.x, t.y, t.z}}, {"rotation", {q.x, q.y, q.z, q.w}}, {"scale", {s.x, s.y, s.z}}});
  d.Node({{"name", "Matrix"}, {"matrix", Trs(t, q, s)}});
  d.Node({{"name", "Reflect"}, {"matrix", reflect}});
  auto r = LoadText(d.Text());
  ASSERT_TRUE(r) << r.Error();
  const Transform& a = r->root->Find("Trs")->GetTransform();
  const Transform& b = r->root->Find("Matrix")->GetTransform();
  ExpectNear(b.LocalPosition(), a.LocalPosition(), "position", 1e-4f);
  ExpectNear(b.LocalScale(), a.LocalScale(), "scale", 1e-4f);
  EXPECT_TRUE(Quaternion::Same(b.LocalRotation(), a.LocalRotation()));
  // Against the file's own matrices: our point p is glTF's (-p.x, p.y, p.z).
  auto mirror = [](Vector3 v) { return Vector3{-v.x, v.y, v.z}; };
  for (Vector3 p : {Vector3{1, 0, 0}, Vector3{0, 1, 0}, Vector3{0.3f, -0.7f, 2}}) {
    ExpectNear(a.TransformPoint(p), mirror(Apply(Trs(t, q, s), mirror(p))), "TRS point", 1e-4f);
    ExpectNear(b.TransformPoint(p), mirror(Apply(Trs(t, q, s), mirror(p))), "matrix point", 1e-4f);
    ExpectNear(r->root->Find("Reflect")->GetTransform().TransformPoint(p), mirror(Apply(reflect, mirror(p))),
               "reflecting matrix point", 1e-4f);
  }
}

TEST(GltfMeshes, PrimitivesBecomeSubMeshesAndSharedThingsStayShared) {
  Doc d;
  int pos = d.Positions({0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 1, 0});
  int nrm = d.Accessor(std::vector<float>{0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1}, 5126, 4, "VEC3");
  int uv = d.Accessor(std::vector<float>{0, 0, 1, 0, 0, 1, 1, 1}, 5126, 4, "VEC2");
  int idx8 = d.Accessor(std::vector<std::uint8_t>{0, 1, 2, 2, 1, 3}, 5121, 6, "SCALAR");
  int idx32 = d.Accessor(std::vector<std::uint32_t>{0, 1, 2}, 5125, 3, "SCALAR");
  d.json["materials"] = {{{"name", "Shared"}, {"alphaMode", "MASK"}, {"alphaCutoff", 0.25}, {"doubleSided", true},
                          {"emissiveFactor", {0.5, 0.25, 0}}}};
  int mesh = d.Mesh({
      {{"attributes", {{"POSITION", pos}, {"NORMAL", nrm}, {"TEXCOORD_0", uv}}}, {"indices", idx8}, {"material", 0}},
      {{"attributes", {{"POSITION", pos}, {"NORMAL", nrm}}}, {"indices", idx32}, {"material", 0}},
      {{"attributes", {{"POSITION", pos}, {"NORMAL", nrm}}}},  // no indices, no material
  });
  d.Node({{"name", "A"}, {"mesh", mesh}});
  d.Node({{"name", "B"}, {"mesh", mesh}});
  log::Capture capture;
  auto r = LoadText(d.Text());
  ASSERT_TRUE(r) << r.Error();
  EXPECT_TRUE(r->warnings.empty());
  auto* a = r->root->Find("A")->GetComponent<MeshRenderer>();
  auto* b = r->root->Find("B")->GetComponent<MeshRenderer>();
  ASSERT_TRUE(a && b);
  EXPECT_EQ(a->mesh.get(), b->mesh.get());
  const Mesh& m = *a->mesh;
  // The two primitives of material 0 are one sub-mesh; the third has the default material.
  ASSERT_EQ(m.subMeshes.size(), 2u);
  EXPECT_EQ(m.subMeshes[0].firstIndex, 0u);
  EXPECT_EQ(m.subMeshes[0].indexCount, 9u);
  EXPECT_EQ(m.subMeshes[1].firstIndex, 9u);
  EXPECT_EQ(m.subMeshes[1].indexCount, 3u);  // 4 vertices without indices: one whole triangle
  EXPECT_EQ(m.positions.size(), 12u);
  EXPECT_EQ(m.uvs.size(), 12u);  // zeros for the primitives without TEXCOORD_0
  EXPECT_EQ(m.uvs[3], (Vector2{1, 1}));
  EXPECT_EQ(m.uvs[5], (Vector2{0, 0}));
  ExpectNear(m.positions[1], {-1, 0, 0}, "mirrored position", 1e-5f);
  ExpectNear(m.normals[0], {0, 0, 1}, "normal", 1e-5f);
  // Indices point into each primitive's own vertices, with the winding reversed.
  EXPECT_EQ(std::vector<std::uint32_t>(m.indices.begin(), m.indices.begin() + 6),
            (std::vector<std::uint32_t>{0, 2, 1, 2, 3, 1}));
  EXPECT_EQ(std::vector<std::uint32_t>(m.indices.begin() + 6, m.indices.end()),
            (std::vector<std::uint32_t>{4, 6, 5, 8, 10, 9}));
  ExpectWindingFollowsNormals(m);
  ExpectNear(m.bounds.Min(), {-1, 0, 0}, "bounds min", 1e-5f);
  ExpectNear(m.bounds.Max(), {0, 1, 0}, "bounds max", 1e-5f);

  ASSERT_EQ(a->materials.size(), 2u);
  EXPECT_EQ(a->materials[0].get(), b->materials[0].get());
  const Material& shared = *a->materials[0];
  EXPECT_EQ(shared.alphaMode, AlphaMode::Mask);
  EXPECT_EQ(shared.alphaCutoff, 0.25f);
  EXPECT_TRUE(shared.doubleSided);
  ExpectNear(shared.emissive, {0.5f, 0.25f, 0}, "emissive", 1e-5f);
  EXPECT_EQ(a->materials[1]->name, "default");
  EXPECT_EQ(a->materials[1]->baseColor, Color::White());
}

TEST(GltfMeshes, QuantizedAndSparseAccessorsAreRead) {
  Doc d;
  // Normalised unsigned shorts: 65535 is 1.0.
  int pos = d.Accessor(std::vector<std::uint16_t>{0, 0, 0, 12345, 65535, 0, 0, 12345, 0, 65535, 0, 12345}, 5123, 3, "VEC3");
  d.json["accessors"][pos]["normalized"] = true;
  d.json["bufferViews"][d.json["accessors"][pos]["bufferView"].get<int>()]["byteStride"] = 8;
  // A sparse accessor over zeros: vertex 2 becomes (0, 0, 4).
  int sparse = d.Positions({0, 0, 4});
  int sparseIndex = d.Accessor(std::vector<std::uint16_t>{2, 0}, 5123, 1, "SCALAR");
  Json sp = {{"componentType", 5126}, {"count", 3}, {"type", "VEC3"},
             {"sparse", {{"count", 1},
                         {"indices", {{"bufferView", d.json["accessors"][sparseIndex]["bufferView"]}, {"componentType", 5123}}},
                         {"values", {{"bufferView", d.json["accessors"][sparse]["bufferView"]}}}}}};
  d.json["accessors"].push_back(sp);
  int sparsePos = int(d.json["accessors"].size() - 1);
  d.Node({{"name", "Quantized"}, {"mesh", d.Mesh({{{"attributes", {{"POSITION", pos}}}}})}});
  d.Node({{"name", "Sparse"}, {"mesh", d.Mesh({{{"attributes", {{"POSITION", sparsePos}}}}})}});
  auto r = LoadText(d.Text());
  ASSERT_TRUE(r) << r.Error();
  const Mesh& q = MeshOf(*r->root, "Quantized");
  ASSERT_EQ(q.positions.size(), 3u);
  std::vector<Vector3> qp(q.positions.begin(), q.positions.end());
  EXPECT_THAT(qp, ::testing::UnorderedElementsAre(Vector3{0, 0, 0}, Vector3{-1, 0, 0}, Vector3{0, 1, 0}));
  const Mesh& s = MeshOf(*r->root, "Sparse");
  EXPECT_EQ(s.bounds.Max().z, 4);
}

TEST(GltfMeshes, EachUnsignedIndexTypeIsReadAndAnIndexPastTheVerticesSkipsItsPrimitive) {
  // Indices (0 1 2) (2 1 0) are kept with two corners of each triangle swapped (the mirror);
  // (0 1 3) names a fourth vertex of three.
  auto doc = [](int type, const std::vector<std::uint32_t>& indices) {
    Doc d;
    int pos = d.Positions({0, 0, 0, 1, 0, 0, 0, 1, 0});
    int normal = d.Accessor(std::vector<float>{0, 0, 1, 0, 0, 1, 0, 0, 1}, 5126, 3, "VEC3");  // kept indexed
    int idx = type == 5121   ? d.Accessor(std::vector<std::uint8_t>(indices.begin(), indices.end()), type,
                                          int(indices.size()), "SCALAR")
              : type == 5123 ? d.Accessor(std::vector<std::uint16_t>(indices.begin(), indices.end()), type,
                                          int(indices.size()), "SCALAR")
                             : d.Accessor(indices, type, int(indices.size()), "SCALAR");
    d.Node({{"name", "Part"}, {"mesh", d.Mesh({{{"attributes", {{"POSITION", pos}, {"NORMAL", normal}}}, {"indices", idx}}})}});
    return d.Text();
  };
  for (int type : {5121, 5123, 5125}) {
    auto good = LoadText(doc(type, {0, 1, 2, 2, 1, 0}));
    ASSERT_TRUE(good) << type << ": " << good.Error();
    EXPECT_EQ(MeshOf(*good->root, "Part").indices, (std::vector<std::uint32_t>{0, 2, 1, 2, 0, 1})) << type;
    auto bad = LoadText(doc(type, {0, 1, 2, 0, 1, 3}));
    ASSERT_TRUE(bad) << type << ": " << bad.Error();
    EXPECT_EQ(bad->root->Find("Part")->GetComponent<MeshRenderer>(), nullptr) << type;
    ASSERT_EQ(bad->warnings.size(), 1u) << type;
    EXPECT_THAT(bad->warnings[0], ::testing::HasSubstr("index 3 in accessor 2 is past the 3 vertices")) << type;
  }
}

// Valid forms the glTF reader underneath would refuse, corrected before it reads them.
TEST(GltfMeshes, ValidFormsTheReaderRefusesStillLoadWithTheirMeaning) {
  auto triangle = [] {
    Doc d;
    d.Positions({0, 0, 0, 1, 0, 0, 0, 1, 0});
    d.Node({{"name", "T"}, {"mesh", d.Mesh({{{"attributes", {{"POSITION", 0}}}}})}});
    return d;
  };
  auto percentEncoded = [&] {
    Doc d = triangle();
    Json j = Json::parse(d.Text());
    std::string uri = "data:application/octet-stream,";
    for (unsigned char c : d.bin) {
      char hex[4];
      std::snprintf(hex, sizeof hex, "%%%02X", c);
      uri += hex;
    }
    j["buffers"][0]["uri"] = uri;
    return j.dump();
  };
  auto sparseIndices = [&] {
    // Indices (0, 1, 2) stored as a sparse accessor over zeros, with no buffer view of its own.
    Doc d = triangle();
    int at = d.Accessor(std::vector<std::uint16_t>{1, 2, 1, 2}, 5123, 4, "SCALAR");
    int view = d.json["accessors"][at]["bufferView"];
    d.json["accessors"].push_back({{"componentType", 5123}, {"count", 3}, {"type", "SCALAR"},
                                   {"sparse", {{"count", 2},
                                               {"indices", {{"bufferView", view}, {"componentType", 5123}}},
                                               {"values", {{"bufferView", view}, {"byteOffset", 4}}}}}});
    d.json["meshes"][0]["primitives"][0]["indices"] = d.json["accessors"].size() - 1;
    return d.Text();
  };
  auto floatsForIntegers = [&] {
    std::string text = triangle().Text();
    Json j = Json::parse(text);
    j["nodes"][0]["mesh"] = 0.0;
    j["accessors"][0]["count"] = 3.0;
    j["accessors"][0]["componentType"] = 5126.0;
    return j.dump();
  };
  struct Case {
    const char* name;
    std::string text;
    const char* warning;  // nullptr: none expected
  } cases[] = {
      {"percent_encoded_data_uri", percentEncoded(), nullptr},
      {"sparse_indices_over_zeros", sparseIndices(), nullptr},
      {"integers_written_as_floats", floatsForIntegers(), nullptr},
      {"byte_order_mark", "\xEF\xBB\xBF" + triangle().Text(), "byte order mark"},
  };
  for (auto& c : cases) {
    auto r = LoadText(c.text);
    ASSERT_TRUE(r) << c.name << ": " << r.Error();
    const Mesh& m = MeshOf(*r->root, "T");
    ASSERT_EQ(m.indices.size(), 3u) << c.name;
    std::vector<Vector3> corners;
    for (auto i : m.indices) corners.push_back(m.positions[i]);
    EXPECT_THAT(corners, ::testing::UnorderedElementsAre(Vector3{0, 0, 0}, Vector3{-1, 0, 0}, Vector3{0, 1, 0}))
        << c.name;
    if (c.warning) {
      ASSERT_EQ(r->warnings.size(), 1u) << c.name;
      EXPECT_THAT(r->warnings[0], HasSubstr(c.warning)) << c.name;
    } else {
      EXPECT_TRUE(r->warnings.empty()) << c.name << ": " << ::testing::PrintToString(r->warnings);
    }
  }

  // A buffer with no uri has no data: it reads as zeros, with a warning, and the rest loads.
  Json j = Json::parse(triangle().Text());
  j["buffers"].push_back({{"byteLength", 8}});
  auto r = LoadText(j.dump());
  ASSERT_TRUE(r) << r.Error();
  ASSERT_EQ(r->warnings.size(), 1u);
  EXPECT_THAT(r->warnings[0], HasSubstr("buffer 1 has no uri"));
}

// A big image is reduced as it is decoded: colour (base colour, emissive) in linear light,
// data (normals, metal-roughness, occlusion) as stored; a picture serving both counts as colour.
TEST(GltfImages, BigImagesAreReducedColourInLinearLightDataAsStored) {
  using namespace gltf_testing;
  Doc doc;
  int p = doc.Positions({0, 0, 0, 1, 0, 0, 0, 1, 0});
  int uv = doc.Accessor(std::vector<float>{0, 0, 1, 0, 0, 1}, 5126, 3, "VEC2");
  doc.Node({{"mesh", doc.Mesh({{{"attributes", {{"POSITION", p}, {"TEXCOORD_0", uv}}}, {"material", 0}}})},
            {"name", "tri"}});
  const std::string png = "data:image/png;base64," + Base64(testing::EncodeCheckerPng(4, 4));
  doc.json["images"] = {{{"uri", png}}, {{"uri", png}}, {{"uri", png}}};
  doc.json["textures"] = {{{"source", 0}}, {{"source", 1}}, {{"source", 2}}};
  doc.json["materials"] = {{{"pbrMetallicRoughness", {{"baseColorTexture", {{"index", 0}}},
                                                      {"metallicRoughnessTexture", {{"index", 2}}}}},
                            {"normalTexture", {{"index", 1}}},
                            {"emissiveTexture", {{"index", 2}}}}};
  testing::TempDir dir;
  dir.Write("case.gltf", doc.Text());
  GltfLoadOptions options;
  options.maxTextureSide = 2;
  Result<LoadedGltf> r = LoadGltf(dir / "case.gltf", dir.Path(), options);
  ASSERT_TRUE(r) << r.Error();
  const auto* renderer = r->root->Find("tri")->GetComponent<MeshRenderer>();
  ASSERT_EQ(renderer->materials.size(), 1u);
  const Material& m = *renderer->materials[0];
  struct Case {
    const char* slot;
    const Texture* texture;
    int value;
  } cases[] = {{"base colour", m.baseColorTexture.get(), 188},
               {"normal", m.normalTexture.get(), 128},
               {"emissive and metal-roughness", m.emissiveTexture.get(), 188}};
  for (const Case& c : cases) {
    ASSERT_NE(c.texture, nullptr) << c.slot;
    EXPECT_EQ(c.texture->width, 2) << c.slot;
    EXPECT_EQ(c.texture->height, 2) << c.slot;
    ASSERT_EQ(c.texture->rgba.size(), 16u) << c.slot;
    EXPECT_EQ(c.texture->rgba[0], c.value) << c.slot;
  }
  options.maxTextureSide = 0;
  r = LoadGltf(dir / "case.gltf", dir.Path(), options);
  ASSERT_TRUE(r) << r.Error();
  EXPECT_EQ(r->root->Find("tri")->GetComponent<MeshRenderer>()->materials[0]->baseColorTexture->width, 4)
      << "no limit: as stored";
}

}  // namespace
}  // namespace vitrine
