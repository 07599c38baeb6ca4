/*
 * Builds glTF binary files of chosen size in memory and writes them in one go, so that a benchmark
 * can make its own input. A caller fills in a BigGlb, may encode a seeded noise picture as JPEG or
 * PNG for it, and hands it to WriteBigGlb. That function appends vertex, index and picture bytes
 * to one binary blob while it records matching offsets in JSON, then writes the header, the JSON
 * and the blob. The picture is borrowed through a pointer, so its string has to outlive the call.
 */
#pragma once
// Large glTF files written by the benchmark itself into a temporary folder (never kept in the
// repository): sheets of triangles, optionally with one big colour texture.
//
//   bench::BigGlb shape;
//   shape.triangles = 4'000'000;
//   shape.parts = 8;                    // meshes (one node and one primitive each)
//   std::string jpeg = bench::EncodeNoiseJpeg(8192, 1);
//   shape.texture = &jpeg;              // embedded as the base colour of every part
//   bench::WriteBigGlb(dir / "big.glb", shape);
#include <stb/stb_image_write.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "tests/platform/assets/png_writer.h"

namespace vitrine::bench {

struct BigGlb {
  // The total over the parts, and a target: the grid is rounded down, so 1,000,000 in one part
  // gives n = 707 and 999,698 triangles.
  std::uint64_t triangles = 1'000'000;
  // Has to be at least 1, because WriteBigGlb divides the triangles by it.
  int parts = 1;
  const std::string* texture = nullptr;  // encoded picture (PNG or JPEG); none: untextured
  // Copied into the file unchecked, so it has to match how the picture was encoded; a PNG needs
  // "image/png" set here.
  std::string textureMime = "image/jpeg";
};

// The stb callback: the encoder hands over its output in pieces, and `context` is the string that
// collects them.
inline void AppendToString(void* context, void* data, int size) {
  static_cast<std::string*>(context)->append(static_cast<const char*>(data), std::size_t(size));
}

// side x side RGB pixels of coloured noise over gradients (they compress as a photograph does);
// `seed` makes each picture different.
inline std::vector<std::uint8_t> NoisePixels(int side, std::uint32_t seed) {
  // Three bytes a pixel without row padding; a side of 8192 takes 192 MiB.
  std::vector<std::uint8_t> rgb(std::size_t(side) * std::size_t(side) * 3);
  std::uint32_t state = seed * 2654435761u + 1;
  for (int y = 0; y < side; ++y)
    for (int x = 0; x < side; ++x) {
      // Unsigned arithmetic wraps, so a seed gives the same picture on each run.
      state = state * 1664525u + 1013904223u;
      std::uint8_t* p = &rgb[(std::size_t(y) * std::size_t(side) + std::size_t(x)) * 3];
      // The top four bits give 0 to 15, so the noise runs from -8 to 7. The three channels share
      // it, and the clamps below keep the sums within a byte.
      const int noise = int(state >> 28) - 8;
      p[0] = std::uint8_t(std::clamp(x * 255 / side + noise, 0, 255));
      p[1] = std::uint8_t(std::clamp(y * 255 / side + noise, 0, 255));
      p[2] = std::uint8_t(std::clamp(int(seed * 37 % 256) + noise, 0, 255));
    }
  return rgb;
}

// NoisePixels as a JPEG of quality 90.
inline std::string EncodeNoiseJpeg(int side, std::uint32_t seed) {
  const std::vector<std::uint8_t> rgb = NoisePixels(side, seed);
  std::string out;
  stbi_write_jpg_to_func(&AppendToString, &out, side, side, 3, rgb.data(), 90);
  return out;
}

// NoisePixels as an RGB PNG, compressed quickly (the benchmark writes it every run).
inline std::string EncodeNoisePng(int side, std::uint32_t seed) {
  const std::vector<std::uint8_t> rgb = NoisePixels(side, seed);
  // These pointers reach into `rgb`, which therefore has to stay alive and unresized until
  // WritePng returns.
  std::vector<const std::uint8_t*> rows;
  for (std::size_t y = 0; y < std::size_t(side); ++y) rows.push_back(rgb.data() + y * std::size_t(side) * 3);
  testing::PngLayout layout;
  layout.width = layout.height = side;
  layout.colourType = PNG_COLOR_TYPE_RGB;
  layout.compressionLevel = 1;
  return testing::WritePng(layout, rows.data());
}

// Writes the file; false when it cannot be written.
inline bool WriteBigGlb(const std::filesystem::path& file, const BigGlb& shape) {
  using Json = nlohmann::json;
  // The whole binary chunk grows here before anything reaches the disk, since the JSON written
  // ahead of it needs its final offsets and length.
  std::string bin;
  auto align = [&] {
    while (bin.size() % 4) bin.push_back('\0');
  };
  auto put = [&](const void* data, std::size_t bytes) {
    bin.append(static_cast<const char*>(data), bytes);
  };
  Json doc = {{"asset", {{"version", "2.0"}}}, {"scene", 0}};
  Json views = Json::array(), accessors = Json::array(), meshes = Json::array(), nodes = Json::array();
  // Records a view and returns its index. Call it just before the matching put, while bin.size()
  // is still the offset where the data will start. A target of 0 leaves the field out, as the
  // picture's view needs.
  auto view = [&](std::size_t offset, std::size_t length, int target) {
    Json v = {{"buffer", 0}, {"byteOffset", offset}, {"byteLength", length}};
    if (target) v["target"] = target;
    views.push_back(v);
    return int(views.size() - 1);
  };
  // With 4,000,000 triangles in 8 parts, perPart is 500,000 and n is 500, which makes 251,001
  // vertices a part.
  const std::uint64_t perPart = shape.triangles / std::uint64_t(shape.parts);
  // A grid of n x n quads per part: 2 n^2 triangles.
  const int n = std::max(1, int(std::sqrt(double(perPart) / 2)));
  for (int part = 0; part < shape.parts; ++part) {
    const int verts = (n + 1) * (n + 1);
    std::vector<float> pos(std::size_t(verts) * 3), nor(std::size_t(verts) * 3), uv(std::size_t(verts) * 2);
    // Sheets stand side by side in rows of four, each further row 0.1 along z: part 5 gets x0 = -1
    // and z0 = 0.1.
    const float x0 = float(part % 4) - 2, z0 = float(part / 4) * 0.1f;
    float minY = 1e30f, maxY = -1e30f;
    for (int j = 0; j <= n; ++j)
      for (int i = 0; i <= n; ++i) {
        const std::size_t v = std::size_t(j) * std::size_t(n + 1) + std::size_t(i);
        const float u = float(i) / float(n), w = float(j) / float(n);
        // The ripple shifts vertices within the sheet's own plane, so z stays z0 and the constant
        // normal below remains exact. It does move the edges, which is why minY and maxY are
        // measured.
        const float y = 0.05f * std::sin(u * 40) * std::cos(w * 40);
        pos[v * 3] = x0 + u, pos[v * 3 + 1] = w * 2 + y, pos[v * 3 + 2] = z0;
        minY = std::min(minY, pos[v * 3 + 1]), maxY = std::max(maxY, pos[v * 3 + 1]);
        nor[v * 3] = 0, nor[v * 3 + 1] = 0, nor[v * 3 + 2] = 1;
        // glTF puts v = 0 at the top of the picture, so v is flipped against the height.
        uv[v * 2] = u, uv[v * 2 + 1] = 1 - w;
      }
    std::vector<std::uint32_t> idx;
    idx.reserve(std::size_t(n) * std::size_t(n) * 6);
    for (int j = 0; j < n; ++j)
      for (int i = 0; i < n; ++i) {
        // Both triangles run counter-clockwise seen from +z, agreeing with the normal. For n = 500
        // the first quad has a = 0, b = 1, c = 501, d = 502 and gives 0,1,502 and 0,502,501.
        const std::uint32_t a = std::uint32_t(j * (n + 1) + i), b = a + 1, c = a + std::uint32_t(n + 1), d = c + 1;
        idx.insert(idx.end(), {a, b, d, a, d, c});
      }
    // The four arrays below hold 4-byte elements, so one alignment here serves them together.
    align();
    int pv = view(bin.size(), pos.size() * 4, 34962);
    put(pos.data(), pos.size() * 4);
    int nv = view(bin.size(), nor.size() * 4, 34962);
    put(nor.data(), nor.size() * 4);
    int tv = view(bin.size(), uv.size() * 4, 34962);
    put(uv.data(), uv.size() * 4);
    int iv = view(bin.size(), idx.size() * 4, 34963);
    put(idx.data(), idx.size() * 4);
    // glTF requires min and max on positions; they have to enclose the vertices written above.
    accessors.push_back({{"bufferView", pv}, {"componentType", 5126}, {"count", verts}, {"type", "VEC3"},
                         {"min", {x0, minY, z0}}, {"max", {x0 + 1, maxY, z0}}});
    accessors.push_back({{"bufferView", nv}, {"componentType", 5126}, {"count", verts}, {"type", "VEC3"}});
    accessors.push_back({{"bufferView", tv}, {"componentType", 5126}, {"count", verts}, {"type", "VEC2"}});
    accessors.push_back({{"bufferView", iv}, {"componentType", 5125}, {"count", idx.size()}, {"type", "SCALAR"}});
    // Four accessors are added per part, so part 3 starts at 12; the offsets below rely on the
    // order of the pushes.
    const int a = int(accessors.size()) - 4;
    Json prim = {{"attributes", {{"POSITION", a}, {"NORMAL", a + 1}, {"TEXCOORD_0", a + 2}}}, {"indices", a + 3}};
    if (shape.texture) prim["material"] = 0;
    meshes.push_back({{"primitives", Json::array({prim})}});
    nodes.push_back({{"mesh", part}, {"name", "part" + std::to_string(part)}});
  }
  if (shape.texture) {
    // The picture follows the geometry, so its odd length cannot misalign a vertex array.
    align();
    int imageView = view(bin.size(), shape.texture->size(), 0);
    put(shape.texture->data(), shape.texture->size());
    doc["images"] = Json::array({{{"bufferView", imageView}, {"mimeType", shape.textureMime}}});
    doc["textures"] = Json::array({{{"source", 0}}});
    // glTF's default metallic factor is 1, so 0 has to be written out to get a non-metal surface.
    doc["materials"] = Json::array({{{"pbrMetallicRoughness", {{"baseColorTexture", {{"index", 0}}},
                                                             {"metallicFactor", 0}}}}});
  }
  // Pads before byteLength is taken from bin.size(), so that the JSON and the chunk header below
  // state the same length.
  align();
  Json sceneNodes = Json::array();
  for (int i = 0; i < shape.parts; ++i) sceneNodes.push_back(i);
  doc["scenes"] = Json::array({{{"nodes", sceneNodes}}});
  doc["nodes"] = nodes;
  doc["meshes"] = meshes;
  doc["accessors"] = accessors;
  doc["bufferViews"] = views;
  doc["buffers"] = Json::array({{{"byteLength", bin.size()}}});
  // GLB chunks end on 4-byte boundaries; spaces are the padding that keeps the JSON valid.
  std::string json = doc.dump();
  while (json.size() % 4) json.push_back(' ');

  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  auto u32 = [&](std::uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
  u32(0x46546C67);  // "glTF"
  u32(2);
  // The file's whole length: a 12-byte header, then 8 bytes of chunk header before each chunk.
  // JSON of 1000 bytes and a blob of 4000 give 5028.
  u32(std::uint32_t(12 + 8 + json.size() + 8 + bin.size()));
  u32(std::uint32_t(json.size()));
  u32(0x4E4F534A);  // "JSON"
  out.write(json.data(), std::streamsize(json.size()));
  u32(std::uint32_t(bin.size()));
  u32(0x004E4942);  // "BIN"
  out.write(bin.data(), std::streamsize(bin.size()));
  return bool(out);
}

}  // namespace vitrine::bench
