// 3D object templates from glTF that are refused or partly skipped: broken and hostile files,
// the memory budget, the draw limit, placements that overflow a float, extensions, external
// files. The documents are written by the tests (gltf_test_doc.h) or are the fixtures in
// tests/platform/assets/broken (README.md there says what each one breaks).
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <nlohmann/json.hpp>

#include "gltf_test_doc.h"
#include "platform/assets/assets.h"
#include "platform/assets/gltf_loader.h"
#include "platform/log/log.h"
#include "platform/scene/render_components.h"
#include "platform/scene/scene.h"
#include "support/testing.h"

namespace vitrine {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using testing::TempDir;
using Json = nlohmann::json;
using namespace gltf_testing;

// ---------------------------------------------------------------------------------------
// Broken input

TEST(GltfBroken, FilesThatCannotBeUsedAreRefusedNamingTheFileAndTheReason) {
  struct Case {
    const char* file;
    const char* reason;
  } cases[] = {
      {"escape_buffer.gltf", "outside the resource folder"},
      {"accessor_too_long.gltf", "accessor 0 reaches past the end of buffer view 0"},
      {"buffer_view_too_long.gltf", "buffer view 1 reaches past the end of buffer 0"},
  };
  // One store serves all the cases, and it must outlive the second load of each file, since it is
  // the store that remembers the failure.
  Assets assets(kBroken);
  for (auto& c : cases) {
    // A new capture for each case starts its counts at zero, so an error from the previous file
    // cannot satisfy this one.
    log::Capture capture;
    EXPECT_EQ(assets.LoadTemplate(c.file), nullptr) << c.file;
    ASSERT_EQ(capture.Count(log::Level::Error), 1u) << c.file;
    EXPECT_THAT(capture.Lines().back().text, HasSubstr(c.file));
    EXPECT_THAT(capture.Lines().back().text, HasSubstr(c.reason));
    // Asked for a second time, the file must give null again without another error; a page that
    // asks over and over would otherwise fill the log.
    EXPECT_EQ(assets.LoadTemplate(c.file), nullptr);
    EXPECT_EQ(capture.Count(log::Level::Error), 1u) << "a failure is logged once";
  }
}

TEST(GltfBroken, FaultsInOnePartSkipThatPartWithAWarning) {
  struct Case {
    const char* file;
    const char* warning;
    // What is left to draw after the faulty part is skipped. The bad index and the point list each
    // cost the file its only primitive, so 0 remain; the node loop is cut where it repeats and the
    // mesh still shows once.
    int renderers;
  } cases[] = {
      {"index_out_of_range.gltf", "index 7 in accessor 1 is past the 3 vertices", 0},
      {"points.gltf", "mode 0 is not a triangle list", 0},
      {"node_loop.gltf", "node 0 appears more than once", 1},
  };
  Assets assets(kBroken);
  for (auto& c : cases) {
    log::Capture capture;
    auto tmpl = assets.LoadTemplate(c.file);
    ASSERT_NE(tmpl, nullptr) << c.file;
    EXPECT_EQ(int(tmpl->GetComponentsInChildren<MeshRenderer>(true).size()), c.renderers) << c.file;
    EXPECT_EQ(capture.Count(log::Level::Error), 0u);
    // Must be exactly one, and an ASSERT, because the lines below read the first captured line and
    // would have nothing to read if no warning came.
    ASSERT_EQ(capture.Count(log::Level::Warning), 1u) << c.file;
    EXPECT_THAT(capture.Lines()[0].text, HasSubstr(c.file));
    EXPECT_THAT(capture.Lines()[0].text, HasSubstr(c.warning));
  }
}

// The GLB container: damaged headers and chunk tables are refused; an unknown chunk is skipped.
TEST(GltfBroken, GlbContainerIsChecked) {
  // The cases are cut from this intact file. A GLB has a 12-byte header (magic, version at 4,
  // total length at 8), then chunks of length, type and data: the JSON length is at 12, its type
  // at 16 and its text at 20.
  std::string glb = testing::ReadFile(kData / "hierarchy.glb");
  // 28 bytes are the header, the JSON chunk's length and type, and those of the second chunk, so
  // the offsets used below can be read without leaving the string.
  ASSERT_GT(glb.size(), 28u);
  // Takes the string by value, so each case patches a copy and the intact bytes remain for the
  // next. The value is copied in the machine's byte order, which matches the GLB only on a
  // little-endian machine.
  auto put32 = [](std::string s, std::size_t at, std::uint32_t v) {
    std::memcpy(s.data() + at, &v, 4);
    return s;
  };
  std::uint32_t jsonLength;
  std::memcpy(&jsonLength, glb.data() + 12, 4);
  // Where the second chunk begins: 12 bytes of header, 8 of the JSON chunk's length and type, then
  // its text.
  std::size_t binAt = 20 + jsonLength;
  // The length is given explicitly because the text holds zero bytes; without it the string would
  // end after the first byte.
  const std::string extra("\x04\0\0\0XTRA\0\0\0\0", 12);  // a 4-byte chunk of an unknown type
  // The total length in the header grows by the same 12 bytes as the file. Left as it was, the
  // chunk would count as trailing bytes and the case would no longer test an unknown chunk.
  std::string unknownLast = put32(glb + extra, 8, std::uint32_t(glb.size() + 12));
  // The same chunk between JSON and BIN. Skipping it is not enough here, because the format fixes
  // BIN as the second chunk, so this order is refused while the one above loads.
  std::string unknownFirst = glb.substr(0, binAt) + extra + glb.substr(binAt);
  unknownFirst = put32(unknownFirst, 8, std::uint32_t(unknownFirst.size()));
  std::uint32_t binLength;
  std::memcpy(&binLength, glb.data() + binAt, 4);
  // The BIN chunk four bytes short of what buffer 0 says it holds.
  std::string shortBin = put32(put32(glb.substr(0, glb.size() - 4), 8, std::uint32_t(glb.size() - 4)), binAt,
                               binLength - 4);
  // A JSON chunk followed by a copy of itself, 8 bytes of length and type plus the text, in place
  // of the BIN chunk. The header's length is then corrected so that the second JSON chunk is the
  // fault that gets reported.
  std::string twoJson = glb.substr(0, binAt) + glb.substr(12, 8 + jsonLength);
  twoJson = put32(twoJson, 8, std::uint32_t(twoJson.size()));

  // Each damaged file is wrong in one place, so the reason can be matched. "truncated", for
  // example, loses 8 bytes but has its total length lowered to match, which leaves the BIN chunk's
  // own length as what runs past the end; "length" claims 4 bytes more than the file has.
  struct Case {
    const char* name;
    std::string bytes;
    const char* reason;  // nullptr: loads
  } cases[] = {
      {"intact", glb, nullptr},
      {"unknown_chunk_last", unknownLast, nullptr},
      {"bin_after_unknown_chunk", unknownFirst, "BIN chunk is not the second chunk"},
      {"short", glb.substr(0, 10), "shorter than its 12-byte header"},
      {"version", put32(glb, 4, 1), "version 1 is not 2"},
      {"length", put32(glb, 8, std::uint32_t(glb.size() + 4)), "but the file has only"},
      {"trailing_bytes_ignored", glb + std::string(5, '\0'), nullptr},
      {"truncated", put32(glb.substr(0, glb.size() - 8), 8, std::uint32_t(glb.size() - 8)), "runs past the end"},
      {"json_too_long", put32(glb, 12, std::uint32_t(glb.size())), "runs past the end"},
      {"unaligned", put32(glb, 12, jsonLength - 1), "multiple of 4"},
      {"not_json_first", put32(glb, 16, 0x004E4942), "does not start with a JSON chunk"},
      {"two_json", twoJson, "more than one JSON chunk"},
      {"bin_shorter_than_its_buffer", shortBin, "but the GLB's BIN chunk holds only"},
  };
  for (auto& c : cases) {
    TempDir dir;
    dir.Write("m.glb", c.bytes);
    // The GLB names no external files, so its own folder serves as the root.
    Result<LoadedGltf> r = LoadGltf(dir / "m.glb", dir.Path());
    if (!c.reason) {
      EXPECT_TRUE(r) << c.name << ": " << r.Error();
      continue;
    }
    EXPECT_FALSE(r) << c.name;
    EXPECT_THAT(r.Error(), HasSubstr("m.glb")) << c.name;
    EXPECT_THAT(r.Error(), HasSubstr(c.reason)) << c.name;
  }
}

TEST(GltfBroken, NotGltfAtAll) {
  // The texts run from no JSON at all, through an array where an object belongs, to an object
  // without the "asset" that glTF demands. The garbage is given its length of 10 bytes.
  for (std::string text : {std::string(""), std::string("{"), std::string("[]"), std::string("{}"),
                           std::string("\xff\xfe garbage", 10), std::string(R"({"asset": {"version": "2.0"}})")}) {
    auto r = LoadText(text);
    // Only the last text names an asset, so this picks out the one document that is valid. It has
    // no scene and no nodes, and it gives a root without children, not a failure.
    if (text.find("asset") != std::string::npos) {
      EXPECT_TRUE(r) << "an empty but valid document: " << r.Error();
      EXPECT_TRUE(r->root->Children().empty());
    } else {
      EXPECT_FALSE(r) << text;
      EXPECT_THAT(r.Error(), HasSubstr("case.gltf")) << text;
    }
  }
}

TEST(GltfBroken, ExternalImagesAndBuffersMustStayInsideTheRoot) {
  TempDir dir;
  fs::create_directories(dir / "root/Objects");
  // As long as the byteLength used below, so a loader that did follow one of the paths would find
  // a buffer of the right size and load it; only the check of the place can refuse it.
  dir.Write("secret.bin", std::string(44, '\0'));
  // The link itself lies inside the root and its name looks harmless. Only a check on the path it
  // resolves to sees that the data is outside.
  fs::create_symlink(dir / "secret.bin", dir / "root/Objects/link.bin");
  Doc d;
  d.Positions({0, 0, 0, 1, 0, 0, 0, 1, 0});
  Json j = Json::parse(d.Text());
  // Three ways out of root/Objects to the same file: plain parent steps, the link, and parent
  // steps written as %2e%2e. The last one means the check has to come after percent-decoding.
  for (const char* uri : {"../../secret.bin", "link.bin", "%2e%2e/%2e%2e/secret.bin"}) {
    j["buffers"][0]["uri"] = uri;
    j["buffers"][0]["byteLength"] = 44;
    dir.Write("root/Objects/m.gltf", j.dump());
    Result<LoadedGltf> r = LoadGltf(dir / "root/Objects/m.gltf", dir / "root");
    EXPECT_FALSE(r) << uri;
    EXPECT_THAT(r.Error(), HasSubstr("outside the resource folder")) << uri;
  }
}


// ---------------------------------------------------------------------------------------
// Hostile input: nesting and memory

// A plain GLB around `json` (padded with spaces) and no BIN chunk.
std::string GlbAround(std::string json) {
  while (json.size() % 4) json += ' ';
  auto le32 = [](std::uint32_t v) { return std::string(reinterpret_cast<const char*>(&v), 4); };
  // The total length is 12 bytes of header, 8 of the chunk's length and type, and the text, hence
  // 20 + size. It is computed after the padding, as chunks must be a multiple of 4 bytes long.
  return "glTF" + le32(2) + le32(std::uint32_t(20 + json.size())) + le32(std::uint32_t(json.size())) + "JSON" + json;
}

Result<LoadedGltf> LoadWithBudget(const std::string& text, std::uint64_t budget, const char* name = "case.gltf") {
  TempDir dir;
  // The folder goes when the function returns, so the result can be used only because it needs
  // nothing more from the file.
  dir.Write(name, text);
  GltfLoadOptions options;
  options.memoryBudget = budget;
  return LoadGltf(dir / name, dir.Path(), options);
}

// A triangle document whose `extras` (on its node) are replaced by `extras`, as JSON text.
std::string TriangleWithExtras(const std::string& extras) {
  Doc d;
  int pos = d.Positions({0, 0, 0, 1, 0, 0, 0, 1, 0});
  d.Node({{"name", "T"}, {"mesh", d.Mesh({{{"attributes", {{"POSITION", pos}}}}})}, {"extras", "@"}});
  std::string text = d.Text();
  // Replaces the quoted placeholder, three characters, in the finished text. Splicing text in
  // means the JSON library used by the test never has to build or write 20,000 nested values
  // itself.
  std::size_t at = text.find("\"@\"");
  return text.replace(at, 3, extras);
}

TEST(GltfHostile, JsonNestedTooDeeplyIsRefusedBeforeAnyParserRecursesIntoIt) {
  // The stack overflowed at tens of thousands of levels; the limit is 64 (the node's extras
  // start at depth 4).
  auto nested = [](int levels, const char* open, const char* close) {
    std::string s;
    for (int i = 0; i < levels; ++i) s += open;
    s += "0";
    for (int i = 0; i < levels; ++i) s += close;
    return s;
  };
  std::string deepObjects = nested(20000, "{\"a\":", "}");
  // The root object, the node list and the node make three levels, so the first bracket of the
  // extras is the fourth. 61 brackets end at level 64 and load; 62 end at 65 and are refused. The
  // unclosed arrays must be refused for their depth too, not for the missing ends, which shows
  // that the count comes before the parse.
  struct Case {
    const char* name;
    std::string text;
    const char* file;
    bool loads;
  } cases[] = {
      {"arrays_in_extras", TriangleWithExtras(nested(20000, "[", "]")), "case.gltf", false},
      {"objects_at_the_top_of_a_glb", GlbAround("{\"asset\":{\"version\":\"2.0\"},\"extras\":" + deepObjects + "}"),
       "case.glb", false},
      {"unclosed_arrays", std::string(20000, '['), "case.gltf", false},
      {"just_past_the_limit", TriangleWithExtras(nested(62, "[", "]")), "case.gltf", false},
      {"at_the_limit", TriangleWithExtras(nested(61, "[", "]")), "case.gltf", true},
      // Brackets inside strings (an escaped quote among them) are text, not nesting.
      {"brackets_in_a_string", TriangleWithExtras("\"\\\"" + std::string(20000, '[') + "\""), "case.gltf", true},
  };
  for (auto& c : cases) {
    Result<LoadedGltf> r = LoadWithBudget(c.text, kDefaultGltfMemoryBudget, c.file);
    if (c.loads) {
      EXPECT_TRUE(r) << c.name << ": " << r.Error();
      continue;
    }
    EXPECT_FALSE(r) << c.name;
    EXPECT_THAT(r.Error(), HasSubstr(c.file)) << c.name;
    EXPECT_THAT(r.Error(), HasSubstr("nests arrays and objects more than 64 levels deep")) << c.name;
  }
}

TEST(GltfHostile, NodeHierarchiesDeeperThan128AreRefused) {
  // Each node has the next as its only child and only the first is put in the scene. The nodes lie
  // side by side in one JSON list, so however long the chain, the limit on JSON nesting does not
  // catch it; this is a limit of its own.
  auto chain = [](int length) {
    Doc d;
    int pos = d.Positions({0, 0, 0, 1, 0, 0, 0, 1, 0});
    int mesh = d.Mesh({{{"attributes", {{"POSITION", pos}}}}});
    for (int i = 0; i < length; ++i) {
      Json node = {{"mesh", mesh}};
      // The child's index is written before that node exists. glTF refers to nodes by their place
      // in the list, so this works as long as they are added in order.
      if (i + 1 < length) node["children"] = {i + 1};
      d.Node(node, i == 0);
    }
    return d.Text();
  };
  Result<LoadedGltf> deep = LoadText(chain(20000));
  EXPECT_FALSE(deep);
  EXPECT_THAT(deep.Error(), HasSubstr("case.gltf"));
  EXPECT_THAT(deep.Error(), HasSubstr("more than 128 levels deep in the hierarchy"));
  Result<LoadedGltf> fine = LoadText(chain(128));
  ASSERT_TRUE(fine) << fine.Error();
  // Every node of the chain shows the mesh, so 128 renderers prove that the deepest permitted node
  // was built too and that nothing was cut off quietly.
  EXPECT_EQ(fine->root->GetComponentsInChildren<MeshRenderer>(true).size(), 128u);
}

// Small files that ask for far more than their budget are refused, naming the file, the
// budget and what passed it. The fixtures in broken/ ask for gigabytes; the cases made here
// are sized against a budget of 64 MB.
TEST(GltfHostile, WhatAFileMakesUsAllocateIsChargedToOneBudget) {
  constexpr std::uint64_t kSmall = 64u << 20;
  auto sharedAccessor = [] {
    // One accessor of 100 000 zero positions named by primitives of 1000 materials: each
    // primitive reads it anew.
    Doc d;
    // Without a buffer view the accessor reads as zeros, so a few bytes of text ask for 100,000 x
    // 12 = 1.2 MB of positions each time it is read.
    d.json["accessors"].push_back({{"componentType", 5126}, {"count", 100000}, {"type", "VEC3"}});
    Json prims = Json::array();
    for (int k = 0; k < 1000; ++k) {
      d.json["materials"].push_back(Json::object());
      // The materials have to differ: primitives that repeat an earlier one exactly are read once,
      // and then the file would fit the budget.
      prims.push_back({{"attributes", {{"POSITION", 0}}}, {"material", k}});
    }
    d.Node({{"mesh", d.Mesh(prims)}});
    return d.Text();
  };
  auto materials = [] {
    // 100 000 empty materials: 3 bytes of text each, kilobytes in the glTF reader's model.
    std::string text = R"({"asset":{"version":"2.0"},"materials":[{})";
    for (int i = 1; i < 100000; ++i) text += ",{}";
    return text + "]}";
  };
  auto dataUri = [] {
    Doc d;
    d.bin = std::string(8u << 20, '\x01');  // 8 MB of data, three copies of it while decoding
    d.Positions({0, 0, 0, 1, 0, 0, 0, 1, 0});
    return d.Text();
  };
  // `what` is the part of the message that names the allocation that went over. It also pins when
  // the refusal comes: the huge images fail at image 1, the second, so the charges add up from one
  // image to the next.
  struct Case {
    const char* name;
    std::string text;
    std::uint64_t budget;
    const char* what;
  } cases[] = {
      {"zero_buffers.gltf", testing::ReadFile(kBroken / "zero_buffers.gltf"), kDefaultGltfMemoryBudget,
       "1200 MB more for the zero-filled buffers"},
      {"huge_images.gltf", testing::ReadFile(kBroken / "huge_images.gltf"), kDefaultGltfMemoryBudget,
       "decoding image 1"},
      {"shared_view.gltf", testing::ReadFile(kBroken / "shared_view.gltf"), kSmall, "mesh 0 primitive"},
      // Refused at the 8th primitive: each reads the accessor anew.
      {"shared_accessor", sharedAccessor(), kSmall, "POSITION accessor 0"},
      {"many_materials", materials(), kSmall, "tinygltf's model"},
      {"data_uri", dataUri(), 32u << 20, "the data URI of buffer 0"},
  };
  for (auto& c : cases) {
    // Each text is written as case.gltf whatever the case is called, which is why the message is
    // matched against that name. The budget is shifted back by 20 to give megabytes, so 64 << 20
    // reads as 64 MB.
    Result<LoadedGltf> r = LoadWithBudget(c.text, c.budget);
    EXPECT_FALSE(r) << c.name;
    EXPECT_THAT(r.Error(), HasSubstr("case.gltf: needs more memory than the " +
                                   std::to_string(c.budget >> 20) + " MB one 3D object may use"))
        << c.name;
    EXPECT_THAT(r.Error(), HasSubstr(c.what)) << c.name;
  }
}

TEST(GltfHostile, ZeroFilledDataStillLoadsWithinTheBudget) {
  // An accessor without a buffer view and a buffer without data read as zeros when they fit:
  // a triangle of zero positions (sparse over zeros) in a buffer that is zeros past its start.
  Doc d;
  int pos = d.Positions({0, 0, 0, 1, 0, 0, 0, 1, 0});
  // Accessor 1, with no buffer view at all: three positions that are all zero.
  d.json["accessors"].push_back({{"componentType", 5126}, {"count", 3}, {"type", "VEC3"}});
  // Six bytes are three 16-bit indices, read from offset 4096 of buffer 1. That buffer has no
  // data, so all three indices are 0 and name the first vertex.
  d.json["bufferViews"].push_back({{"buffer", 1}, {"byteOffset", 4096}, {"byteLength", 6}});
  d.json["accessors"].push_back({{"bufferView", 1}, {"componentType", 5123}, {"count", 3}, {"type", "SCALAR"}});
  d.Node({{"name", "Zeros"}, {"mesh", d.Mesh({{{"attributes", {{"POSITION", 1}}}, {"indices", 2}}})}});
  d.Node({{"name", "Data"}, {"mesh", d.Mesh({{{"attributes", {{"POSITION", pos}}}}})}});
  Json j = Json::parse(d.Text());
  // Added to the written document, behind the buffer that holds the positions, so it becomes the
  // buffer 1 that the view above refers to. Having no uri, it is filled with 8192 zeros.
  j["buffers"].push_back({{"byteLength", 8192}});
  Result<LoadedGltf> r = LoadWithBudget(j.dump(), 1u << 20);
  ASSERT_TRUE(r) << r.Error();
  EXPECT_EQ(MeshOf(*r->root, "Zeros").positions.size(), 3u);  // flat: one vertex per corner
  // A triangle without any extent is kept: its box has size zero and is still finite, so the
  // object is not refused for it.
  EXPECT_EQ(MeshOf(*r->root, "Zeros").bounds.Size(), Vector3::Zero());
  // More than the 8192 bytes of the empty buffer must have been charged, which shows that zeros
  // count although the file does not contain them.
  EXPECT_GT(r->memoryCounted, 8192u);
  EXPECT_LE(r->memoryCounted, 1u << 20);
}

TEST(GltfHostile, TheBenchmarkObjectsLoadWellInsideTheDefaultBudget) {
  VITRINE_REQUIRE_TESTDATA("bench");
  for (const char* name : {"sphere100k.glb", "sphere100k_tex.glb"}) {
    fs::path file = testing::TestData("bench") / name;
    Result<LoadedGltf> r = LoadGltf(file, file.parent_path());
    ASSERT_TRUE(r) << name << ": " << r.Error();
    // The sphere with its texture counts 28 MB; a quarter of the budget leaves room for
    // objects ten times its size.
    EXPECT_LT(r->memoryCounted, kDefaultGltfMemoryBudget / 4) << name;
  }
}

// ---------------------------------------------------------------------------------------
// What drawing the object costs

// A mesh whose primitives are one small triangle each (their own accessors), of the materials
// given (-1: none; BLEND_n: a blended material n).
struct PrimitiveList {
  Doc d;
  explicit PrimitiveList(int materials, std::vector<int> blended = {}) {
    for (int k = 0; k < materials; ++k) {
      Json m = {{"name", "m" + std::to_string(k)}};
      if (std::find(blended.begin(), blended.end(), k) != blended.end()) m["alphaMode"] = "BLEND";
      d.json["materials"].push_back(m);
    }
  }
  Json Primitive(int material) {
    // The number of accessors so far serves as the position, so successive triangles stand at 0,
    // 1, 2 and so on. No two primitives are alike, and none is dropped as a repeat of another.
    float x = float(d.json["accessors"].size());
    Json p = {{"attributes", {{"POSITION", d.Positions({x, 0, 0, x + 1, 0, 0, x, 1, 0})}}}};
    // -1 leaves the key out. Any other number is written as it is, even past the end of the
    // material list, which one of the cases below uses on purpose.
    if (material >= 0) p["material"] = material;
    return p;
  }
};

TEST(GltfDraws, PrimitivesOfOneMaterialBecomeOneSubMesh) {
  // Opaque primitives gather under the first of their material: 0, 1, 0, 1, 0 gives m0 with three
  // triangles and m1 with two. Blended ones depend on the order of drawing, so in 1, 1, 0, 1, 0
  // with material 1 blended the first two join, but the later one stays behind m0 in a sub-mesh of
  // its own.
  struct Case {
    const char* name;
    std::vector<int> materials;  // of each primitive, in the file's order
    std::vector<int> blended;
    std::vector<std::string> subMeshes;  // the material of each sub-mesh
    std::vector<std::uint32_t> triangles;
  } cases[] = {
      {"interleaved", {0, 1, 0, 1, 0}, {}, {"m0", "m1"}, {3, 2}},
      {"none and a missing one mean the default", {-1, 7, -1, 0}, {}, {"default", "m0"}, {3, 1}},
      {"blended neighbours join, apart they keep their order", {1, 1, 0, 1, 0}, {1}, {"m1", "m0", "m1"}, {2, 2, 1}},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    PrimitiveList list(2, c.blended);
    Json prims = Json::array();
    for (int m : c.materials) prims.push_back(list.Primitive(m));
    list.d.Node({{"name", "N"}, {"mesh", list.d.Mesh(prims)}});
    Result<LoadedGltf> r = LoadText(list.d.Text());
    ASSERT_TRUE(r) << r.Error();
    auto* renderer = r->root->Find("N")->GetComponent<MeshRenderer>();
    ASSERT_EQ(renderer->mesh->subMeshes.size(), c.subMeshes.size());
    ASSERT_EQ(renderer->materials.size(), c.subMeshes.size());
    // The sub-meshes must cover the indices from 0 on without gap or overlap. In the interleaved
    // case they start at 0 and 9, and the total of 15 has to equal the size of the index list.
    std::uint32_t next = 0;
    for (std::size_t i = 0; i < c.subMeshes.size(); ++i) {
      EXPECT_EQ(renderer->materials[i]->name, c.subMeshes[i]) << i;
      EXPECT_EQ(renderer->mesh->subMeshes[i].firstIndex, next) << i;
      EXPECT_EQ(renderer->mesh->subMeshes[i].indexCount, c.triangles[i] * 3) << i;
      next += renderer->mesh->subMeshes[i].indexCount;
    }
    EXPECT_EQ(renderer->mesh->indices.size(), next);
    EXPECT_EQ(renderer->mesh->positions.size(), c.materials.size() * 3);
    // Mirroring x turns a triangle's facing around unless two of its corners are swapped, so the
    // winding is checked against the normals after the triangles have been regrouped.
    ExpectWindingFollowsNormals(*renderer->mesh);
  }
}

TEST(GltfDraws, APrimitiveRepeatedExactlyIsReadOnceUnlessBlended) {
  // The fixture names one accessor of 100 000 zero positions from 1000 primitives: read once,
  // it fits a budget of 64 MB (read for each, it needed about 9 GB).
  Result<LoadedGltf> r = LoadWithBudget(testing::ReadFile(kBroken / "reused_accessor.gltf"), 64u << 20);
  ASSERT_TRUE(r) << r.Error();
  const auto renderers = r->root->GetComponentsInChildren<MeshRenderer>(true);
  ASSERT_EQ(renderers.size(), 1u);
  EXPECT_EQ(renderers[0]->mesh->subMeshes.size(), 1u);
  // One of the 1000 primitives is drawn and the other 999 are reported together in a single
  // warning.
  EXPECT_THAT(r->warnings, ::testing::Contains(HasSubstr("999 primitives repeat an earlier one exactly; drawn once")));

  // Blended layers add up: each repeat is kept.
  PrimitiveList list(1, {0});
  // The same JSON value is used three times, accessor included, so these are exact repeats, which
  // for an opaque material would shrink to one triangle. Here 3 x 3 = 9 indices must remain, with
  // no warning.
  Json one = list.Primitive(0);
  list.d.Node({{"name", "N"}, {"mesh", list.d.Mesh({one, one, one})}});
  Result<LoadedGltf> blended = LoadText(list.d.Text());
  ASSERT_TRUE(blended) << blended.Error();
  EXPECT_EQ(blended->root->Find("N")->GetComponent<MeshRenderer>()->mesh->indices.size(), 9u);
  EXPECT_TRUE(blended->warnings.empty());
}

TEST(GltfDraws, AnObjectNeedingMoreThan4096DrawsIsRefusedNamingTheFile) {
  auto nodes = [](int count, int materials) {
    // `count` nodes showing one mesh of `materials` primitives of different materials.
    PrimitiveList list(materials);
    Json prims = Json::array();
    for (int k = 0; k < materials; ++k) prims.push_back(list.Primitive(k));
    int mesh = list.d.Mesh(prims);
    // All the nodes share one mesh. Sharing saves memory but not draws: each node still draws
    // every material of the mesh.
    for (int i = 0; i < count; ++i) list.d.Node({{"mesh", mesh}});
    return list.d.Text();
  };
  // Draws are nodes times materials: 4096 x 1 is exactly the limit and loads, 2 x 2049 = 4098 does
  // not, although two nodes alone look harmless. The last case asks for 4,000,000 and has to be
  // refused as cleanly as the ones just past the limit.
  struct Case {
    const char* name;
    std::string text;
    bool loads;
  } cases[] = {
      {"4096 nodes", nodes(4096, 1), true},
      {"4097 nodes", nodes(4097, 1), false},
      {"2 nodes of 2049 materials", nodes(2, 2049), false},
      {"20000 nodes of 200 materials", nodes(20000, 200), false},
  };
  for (auto& c : cases) {
    Result<LoadedGltf> r = LoadText(c.text);
    if (c.loads) {
      EXPECT_TRUE(r) << c.name << ": " << r.Error();
      continue;
    }
    EXPECT_FALSE(r) << c.name;
    EXPECT_THAT(r.Error(), HasSubstr("case.gltf: would take more than 4096 draws a frame")) << c.name;
  }
}

// ---------------------------------------------------------------------------------------
// Placement that no float holds

TEST(GltfHostile, PlacementsThatOverflowAFloatTogetherAreRefused) {
  auto one = [](std::vector<float> positions, std::vector<Json> chain) {
    // A mesh node at the end of a chain of nodes (outermost first).
    Doc d;
    int mesh = d.Mesh({{{"attributes", {{"POSITION", d.Positions(positions)}}}}});
    // The mesh hangs on the innermost node, so the transforms of the whole chain apply to it. The
    // chain must hold at least one node.
    chain.back()["mesh"] = mesh;
    for (std::size_t i = 0; i < chain.size(); ++i) {
      if (i + 1 < chain.size()) chain[i]["children"] = {int(i) + 1};
      d.Node(chain[i], i == 0);
    }
    return d.Text();
  };
  const std::vector<float> unit = {0, 0, 0, 1, 0, 0, 0, 1, 0};
  // Finite by itself, since a float reaches about 3.4e38. Two of them in a chain add up to 6e38,
  // which is past it; in the same way two of the scales below multiply to 1e76.
  const Json far = {{"translation", {3e38, 0, 0}}};
  const Json huge = {{"scale", {1e38, 1e38, 1e38}}};
  Json matrix = {{"matrix", {1e38, 0, 0, 0, 0, 1e38, 0, 0, 0, 0, 1e38, 0, 0, 0, 0, 1}}};
  Doc apart;  // two meshes, each a finite box, from -1.8e38 to 1.8e38 together
  int left = apart.Mesh({{{"attributes", {{"POSITION", apart.Positions({0, 0, 0, 6e37f, 0, 0, 0, 1, 0})}}}}});
  int right = apart.Mesh({{{"attributes", {{"POSITION", apart.Positions({0, 0, 0, -6e37f, 0, 0, 0, 1, 0})}}}}});
  // The left mesh reaches 1.2e38 + 0.6e38 = 1.8e38 and the right one the same on the negative
  // side. Each box is finite, but together they are 3.6e38 wide, more than a float holds, so only
  // the check on the whole object can find it.
  apart.Node({{"mesh", left}, {"translation", {1.2e38, 0, 0}}});
  apart.Node({{"mesh", right}, {"translation", {-1.2e38, 0, 0}}});
  // The reasons follow the stages at which a number can overflow: the positions of a mesh, a
  // node's combined transform, a mesh's bounds once placed (1e30 scaled by 1e38), and the bounds
  // around all the meshes.
  struct Case {
    const char* name;
    std::string text;
    const char* reason;
  } cases[] = {
      {"positions 3e38 apart", one({-3e38f, 0, 0, 3e38f, 0, 0, 0, 1, 0}, {Json::object()}), "span more than a float can hold"},
      {"translations adding up", one(unit, {far, far}), "its transform combined with its parents' is not finite"},
      {"a scale of a scale", one(unit, {huge, huge}), "its transform combined with its parents' is not finite"},
      {"a matrix under a scale", one(unit, {huge, matrix}), "its transform combined with its parents' is not finite"},
      {"positions scaled", one({0, 0, 0, 1e30f, 0, 0, 0, 1e30f, 0}, {huge}), "has bounds that are not finite"},
      {"a far node's mesh", one({3e38f, 0, 0, 0, 1, 0, 0, 0, 1}, {far}), "has bounds that are not finite"},
      {"meshes far apart", apart.Text(), "the bounds around all its meshes are not finite"},
  };
  for (auto& c : cases) {
    Result<LoadedGltf> r = LoadText(c.text);
    EXPECT_FALSE(r) << c.name;
    EXPECT_THAT(r.Error(), HasSubstr("case.gltf: ")) << c.name;
    EXPECT_THAT(r.Error(), HasSubstr(c.reason)) << c.name;
  }
  // Large but finite together still loads.
  EXPECT_TRUE(LoadText(one(unit, {{{"scale", {1e18, 1e18, 1e18}}}, {{"translation", {1e18, 0, 0}}}})));
}

// ---------------------------------------------------------------------------------------
// Extensions and external files

TEST(GltfBroken, AFileRequiringAnExtensionWeDoNotReadIsRefused) {
  Doc d;
  d.Node({{"mesh", d.Mesh({{{"attributes", {{"POSITION", d.Positions({0, 0, 0, 1, 0, 0, 0, 1, 0})}}}}})}});
  // Draco is listed as used but not as required, which in glTF means that a reader may ignore it.
  // The first load has to succeed in spite of it.
  d.json["extensionsUsed"] = {"KHR_draco_mesh_compression", "KHR_mesh_quantization", "KHR_materials_emissive_strength"};
  d.json["extensionsRequired"] = {"KHR_mesh_quantization"};
  Result<LoadedGltf> fine = LoadText(d.Text());
  EXPECT_TRUE(fine) << "only used, or required and read: " << fine.Error();
  // Being in the required list is enough for a refusal, even though the mesh here carries no Draco
  // data. The supported extension comes first, so the whole list has to be looked through.
  d.json["extensionsRequired"] = {"KHR_mesh_quantization", "KHR_draco_mesh_compression"};
  Result<LoadedGltf> r = LoadText(d.Text());
  EXPECT_FALSE(r);
  EXPECT_THAT(r.Error(), HasSubstr("case.gltf: requires the extension \"KHR_draco_mesh_compression\", which is not supported"));
}

TEST(GltfBroken, ExternalFilesThatAreNotThereOrNotFilesAreNamedInOurWords) {
  TempDir dir;
  fs::create_directories(dir / "parts/folder.bin");
  // Opening a FIFO for reading waits until somebody writes to it. The kind of file has to be
  // checked before it is opened, or this test would hang instead of failing.
  ASSERT_EQ(::mkfifo((dir / "parts/fifo.bin").c_str(), 0600), 0);
  auto object = [&](const std::string& bufferUri, const std::string& imageUri) {
    Json j = Json::parse(R"({"asset":{"version":"2.0"},"scene":0,"scenes":[{"nodes":[0]}],"nodes":[{"mesh":0}],
      "meshes":[{"primitives":[{"attributes":{"POSITION":0},"material":0}]}],
      "materials":[{"pbrMetallicRoughness":{"baseColorTexture":{"index":0}}}],
      "textures":[{"source":0}],"accessors":[{"bufferView":0,"componentType":5126,"count":3,"type":"VEC3"}],
      "bufferViews":[{"buffer":0,"byteLength":36}]})");
    // One buffer of 36 bytes, which is three positions of 12 bytes each, as the accessor in the
    // text expects. The uri is relative to the folder "parts", where the document lies, while the
    // root is the folder above.
    j["buffers"] = {{{"uri", bufferUri}, {"byteLength", 36}}};
    j["images"] = {{{"uri", imageUri}}};
    return dir.Write("parts/case.gltf", j.dump());
  };
  dir.Write("parts/good.bin", std::string(36, '\0'));
  // none.png does not exist in these cases either, but a missing buffer refuses the object where a
  // missing image would not, so it is the buffer that must be named. In the last case the path is
  // reduced to "missing.bin" before it is reported, though no folder "sub" exists.
  struct Case {
    const char* buffer;
    const char* image;
    const char* said;
  } refused[] = {
      {"propeller.bin", "none.png", "case.gltf: \"propeller.bin\": no such file"},
      {"fifo.bin", "none.png", "case.gltf: \"fifo.bin\": a FIFO, not a regular file"},
      {"folder.bin", "none.png", "case.gltf: \"folder.bin\": a folder, not a regular file"},
      {"../parts/sub/../missing.bin", "none.png", "\"missing.bin\": no such file"},
  };
  for (auto& c : refused) {
    Result<LoadedGltf> r = LoadGltf(object(c.buffer, c.image), dir.Path());
    EXPECT_FALSE(r) << c.buffer;
    EXPECT_THAT(r.Error(), HasSubstr(c.said)) << c.buffer;
    // The glTF library's own wording must not come through, neither in place of our sentence nor
    // next to it.
    EXPECT_THAT(r.Error(), ::testing::Not(HasSubstr("File not found"))) << c.buffer;
  }
  // A missing image skips only the texture, with a warning in the same words.
  Result<LoadedGltf> r = LoadGltf(object("good.bin", "wheel.png"), dir.Path());
  ASSERT_TRUE(r) << r.Error();
  EXPECT_THAT(r->warnings, ::testing::Contains(HasSubstr("case.gltf: \"wheel.png\": no such file; the image is skipped")));
  // Looks at each warning, not just the one matched above, as the library could report the same
  // missing image a second time in its own words.
  for (const std::string& w : r->warnings) {
    EXPECT_THAT(w, ::testing::Not(HasSubstr("File not found"))) << w;
    EXPECT_THAT(w, ::testing::Not(HasSubstr("Failed to load external"))) << w;
  }
}

TEST(GltfBroken, OnlyGlbAndGltfNamesAreRead) {
  Doc d;
  d.Positions({0, 0, 0, 1, 0, 0, 0, 1, 0});
  // Capitals in the ending make no difference, here and for the GLB below. The ending has to match
  // the content in both: JSON text for one, a GLB container for the other.
  EXPECT_TRUE(LoadText(d.Text(), "case.GLTF"));
  EXPECT_TRUE(LoadText(GlbAround(d.Text()), "case.Glb"));
  // The same text that loaded as case.GLTF is refused under this name, so it is the ending that
  // decides and not what the file contains.
  Result<LoadedGltf> r = LoadText(d.Text(), "case.json");
  EXPECT_FALSE(r);
  EXPECT_THAT(r.Error(), HasSubstr("case.json: not a .glb or .gltf file"));
}

}  // namespace
}  // namespace vitrine
