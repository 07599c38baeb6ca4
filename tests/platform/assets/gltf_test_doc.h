#pragma once
// What the glTF loader's tests share: the fixture folders, comparisons, and glTF documents
// written by a test (one buffer as a data URI, and what the case needs).
//
//   Doc doc;
//   int mesh = doc.Mesh({{{"attributes", {{"POSITION", doc.Positions({0, 0, 0, 1, 0, 0, 0, 1, 0})}}}}});
//   doc.Node({{"mesh", mesh}});
//   Result<LoadedGltf> r = LoadText(doc.Text());  // written to a temporary folder and loaded
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "platform/assets/gltf_loader.h"
#include "platform/scene/render_components.h"
#include "support/near.h"
#include "support/testing.h"

namespace vitrine::gltf_testing {

namespace fs = std::filesystem;
using Json = nlohmann::json;

inline const fs::path kData = fs::path(VITRINE_SOURCE_DIR) / "tests/platform/assets/data";
inline const fs::path kBroken = fs::path(VITRINE_SOURCE_DIR) / "tests/platform/assets/broken";

using ::vitrine::testing::ExpectNear;

// Every triangle's corners, in their stored order, turn the same way as its normals: the
// cross product (b - a) x (c - a) points along the vertex normals.
inline void ExpectWindingFollowsNormals(const Mesh& mesh) {
  ASSERT_EQ(mesh.normals.size(), mesh.positions.size());
  for (std::size_t t = 0; t + 2 < mesh.indices.size(); t += 3) {
    Vector3 a = mesh.positions[mesh.indices[t]], b = mesh.positions[mesh.indices[t + 1]],
            c = mesh.positions[mesh.indices[t + 2]];
    Vector3 face = Vector3::Cross(b - a, c - a);
    EXPECT_GT(Vector3::Dot(face, mesh.normals[mesh.indices[t]]), 0) << mesh.name << " triangle " << t / 3;
  }
}

// ---------------------------------------------------------------------------------------
// Documents written by the test: one buffer (as a data URI) and what the case needs.

inline std::string Base64(const std::string& data) {
  static const char* k = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  std::size_t i = 0;
  for (; i + 2 < data.size(); i += 3) {
    std::uint32_t v = std::uint32_t(std::uint8_t(data[i])) << 16 | std::uint32_t(std::uint8_t(data[i + 1])) << 8 |
                      std::uint8_t(data[i + 2]);
    for (int s = 18; s >= 0; s -= 6) out += k[(v >> s) & 63];
  }
  if (i < data.size()) {
    std::uint32_t v = std::uint32_t(std::uint8_t(data[i])) << 16;
    if (i + 1 < data.size()) v |= std::uint32_t(std::uint8_t(data[i + 1])) << 8;
    out += k[(v >> 18) & 63];
    out += k[(v >> 12) & 63];
    out += i + 1 < data.size() ? k[(v >> 6) & 63] : '=';
    out += '=';
  }
  return out;
}

struct Doc {
  Json json = {{"asset", {{"version", "2.0"}}}, {"scene", 0}, {"scenes", {{{"nodes", Json::array()}}}},
               {"nodes", Json::array()}, {"meshes", Json::array()}, {"accessors", Json::array()},
               {"bufferViews", Json::array()}};
  std::string bin;

  template <class T>
  int Accessor(const std::vector<T>& values, int componentType, int count, const char* type) {
    while (bin.size() % 4) bin += '\0';
    Json view = {{"buffer", 0}, {"byteOffset", bin.size()}, {"byteLength", values.size() * sizeof(T)}};
    bin.append(reinterpret_cast<const char*>(values.data()), values.size() * sizeof(T));
    json["bufferViews"].push_back(view);
    json["accessors"].push_back({{"bufferView", json["bufferViews"].size() - 1},
                                 {"componentType", componentType},
                                 {"count", count},
                                 {"type", type}});
    return int(json["accessors"].size() - 1);
  }
  int Positions(const std::vector<float>& xyz) { return Accessor(xyz, 5126, int(xyz.size() / 3), "VEC3"); }
  int Mesh(Json primitives) {
    json["meshes"].push_back({{"primitives", std::move(primitives)}});
    return int(json["meshes"].size() - 1);
  }
  int Node(Json node, bool root = true) {
    json["nodes"].push_back(std::move(node));
    int index = int(json["nodes"].size() - 1);
    if (root) json["scenes"][0]["nodes"].push_back(index);
    return index;
  }
  std::string Text() const {
    Json j = json;
    if (bin.empty()) return j.dump();
    j["buffers"] = {{{"byteLength", bin.size()},
                     {"uri", "data:application/octet-stream;base64," + Base64(bin)}}};
    return j.dump();
  }
};

inline Result<LoadedGltf> LoadText(const std::string& text, const char* name = "case.gltf") {
  testing::TempDir dir;
  dir.Write(name, text);
  return LoadGltf(dir / name, dir.Path());
}

inline const Mesh& MeshOf(const SceneObject& root, const std::string& path) {
  const SceneObject* o = root.Find(path);
  EXPECT_NE(o, nullptr) << path;
  static const Mesh empty;
  if (!o || !o->GetComponent<MeshRenderer>() || !o->GetComponent<MeshRenderer>()->mesh) {
    ADD_FAILURE() << path << " has no mesh";
    return empty;
  }
  return *o->GetComponent<MeshRenderer>()->mesh;
}

}  // namespace vitrine::gltf_testing
