// Before tinygltf sees a file (detail/gltf_prepare.h). In this file, in order:
//   helpers     little-endian words, base64, percent-decoding, the model's size estimate
//   ScanJson    nesting and value count, without recursion
//   the GLB     SplitGlb (the container rules) and JoinGlb
//   the JSON    PrepareGltfJson: the corrections, the charges to the budget
#include "platform/assets/detail/gltf_prepare.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <limits>
#include <nlohmann/json.hpp>

#include "platform/log/log.h"

namespace vitrine::assets_detail {
namespace {

constexpr std::uint32_t kGlbMagic = 0x46546C67;  // "glTF"
constexpr std::uint32_t kChunkJson = 0x4E4F534A;
constexpr std::uint32_t kChunkBin = 0x004E4942;

std::uint32_t Le32(std::string_view s, std::size_t at) {
  std::uint32_t v;
  std::memcpy(&v, s.data() + at, 4);
  return v;  // GLB is little-endian, and so is every machine we build for
}

void PutLe32(std::string& s, std::uint32_t v) { s.append(reinterpret_cast<const char*>(&v), 4); }

std::string Base64(std::string_view data) {
  static const char* k = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  out.reserve((data.size() + 2) / 3 * 4);
  std::size_t i = 0;
  auto byte = [&](std::size_t j) { return std::uint32_t(static_cast<unsigned char>(data[j])); };
  for (; i + 2 < data.size(); i += 3) {
    std::uint32_t v = byte(i) << 16 | byte(i + 1) << 8 | byte(i + 2);
    for (int shift = 18; shift >= 0; shift -= 6) out += k[(v >> shift) & 63];
  }
  if (i < data.size()) {
    std::uint32_t v = byte(i) << 16 | (i + 1 < data.size() ? byte(i + 1) << 8 : 0);
    out += k[(v >> 18) & 63];
    out += k[(v >> 12) & 63];
    out += i + 1 < data.size() ? k[(v >> 6) & 63] : '=';
    out += '=';
  }
  return out;
}

std::string PercentDecode(std::string_view s) {
  auto hex = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '%' && i + 2 < s.size() && hex(s[i + 1]) >= 0 && hex(s[i + 2]) >= 0) {
      out += char(hex(s[i + 1]) * 16 + hex(s[i + 2]));
      i += 2;
    } else {
      out += s[i];
    }
  }
  return out;
}

// Estimates for the budget, from measurements of nlohmann-json 3.11 and tinygltf 2.7 on
// documents made of one kind of value each (empty objects, arrays, zeros, accessors, nodes,
// materials): a value of a JSON tree takes 21 to 122 bytes, and tinygltf keeps up to 152 more
// per value (extras are kept as its own tree) and up to 2.9 KB per material.
constexpr std::uint64_t kTreeBytesPerValue = 128;
constexpr std::uint64_t kModelBytesPerValue = 192;
constexpr std::uint64_t kModelBytesPerElement = 1024;   // one node, accessor, primitive...
constexpr std::uint64_t kModelBytesPerMaterial = 3072;
// The longest text nlohmann-json writes for a number (17 digits, sign, point, exponent).
constexpr std::uint64_t kMaxNumberText = 24;
// What tinygltf holds while it decodes a data URI: the URI copied, its decoded bytes, and
// those bytes copied into the buffer or handed to the image reader.
constexpr std::uint64_t kDataUriCopies = 3;

// Elements of tinygltf's model, from the top-level arrays and the arrays nested in them.
std::uint64_t ModelBytes(const nlohmann::json& j) {
  std::uint64_t total = 0;
  for (auto it = j.begin(); it != j.end(); ++it) {
    if (!it->is_array()) continue;
    std::uint64_t each = it.key() == "materials" ? kModelBytesPerMaterial : kModelBytesPerElement;
    total += Times(it->size(), each);
    for (const auto& element : *it) {
      if (!element.is_object()) continue;
      for (const char* inner : {"primitives", "channels", "samplers"})
        if (auto e = element.find(inner); e != element.end() && e->is_array())
          total += Times(e->size(), kModelBytesPerElement);
    }
  }
  return total;
}

bool IsDataUri(const nlohmann::json& uri) {
  return uri.is_string() && uri.get_ref<const std::string&>().rfind("data:", 0) == 0;
}

// Properties that glTF defines as integers (or arrays or maps of them).
bool IsIntegerProperty(std::string_view key) {
  static const std::set<std::string_view> kKeys = {
      "buffer", "byteLength", "byteOffset", "byteStride", "bufferView", "count", "componentType", "mode",
      "indices", "material", "mesh", "camera", "skin", "source", "sampler", "index", "texCoord", "scene",
      "target", "node", "input", "output", "skeleton", "inverseBindMatrices", "minFilter", "magFilter",
      "wrapS", "wrapT", "children", "nodes", "joints", "attributes", "targets"};
  return kKeys.count(key) != 0;
}

// Turns integral floats under integer properties into integers; true when any changed. An
// object reached in integer context is a map of integers (a primitive's attributes).
bool IntegersFromFloats(nlohmann::json& j, bool integerContext, bool topLevel) {
  bool changed = false;
  if (j.is_object()) {
    for (auto it = j.begin(); it != j.end(); ++it) {
      // At the top every key names a collection, except the default scene's index.
      bool child = topLevel ? it.key() == "scene" : integerContext || IsIntegerProperty(it.key());
      changed |= IntegersFromFloats(it.value(), child, false);
    }
  } else if (j.is_array()) {
    for (auto& v : j) changed |= IntegersFromFloats(v, integerContext, false);
  } else if (integerContext && j.is_number_float()) {
    double d = j.get<double>();
    if (std::isfinite(d) && d == std::floor(d) && std::fabs(d) < 9007199254740992.0) {
      if (d >= 0) j = std::uint64_t(d);
      else j = std::int64_t(d);
      changed = true;
    }
  }
  return changed;
}

bool HasScheme(const std::string& uri) {
  std::size_t colon = uri.find(':');
  if (colon == std::string::npos || colon < 2) return false;  // "C:" style drive letters aside
  return std::all_of(uri.begin(), uri.begin() + std::ptrdiff_t(colon), [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.';
  });
}

}  // namespace

JsonShape ScanJson(std::string_view text) {
  JsonShape shape;
  int depth = 0;
  bool inString = false, inScalar = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (inString) {
      if (c == '\\') ++i;  // an escaped character never ends the string
      else if (c == '"') inString = false;
      continue;
    }
    switch (c) {
      case '"':
        inString = true;
        inScalar = false;
        ++shape.values;
        break;
      case '[':
      case '{':
        if (++depth > kMaxJsonDepth)
          throw GltfRefused{"the JSON nests arrays and objects more than " + std::to_string(kMaxJsonDepth) +
                            " levels deep (at byte " + std::to_string(i) + ")"};
        shape.depth = std::max(shape.depth, depth);
        inScalar = false;
        ++shape.values;
        break;
      case ']':
      case '}':
        // An unmatched close stops the parser there, so counting it down never hides depth.
        if (depth > 0) --depth;
        inScalar = false;
        break;
      case ',':
      case ':':
      case ' ':
      case '\t':
      case '\n':
      case '\r':
        inScalar = false;
        break;
      default:  // a number or a literal, counted at its first character
        if (!inScalar) ++shape.values;
        inScalar = true;
    }
  }
  return shape;
}

bool IsGlb(std::string_view bytes) { return bytes.size() >= 4 && Le32(bytes, 0) == kGlbMagic; }

GlbParts SplitGlb(std::string_view bytes, std::vector<std::string>& warnings) {
  if (bytes.size() < 12) throw GltfRefused{"GLB file shorter than its 12-byte header"};
  if (!IsGlb(bytes)) throw GltfRefused{"not a GLB file: it does not start with \"glTF\""};
  std::uint32_t version = Le32(bytes, 4), length = Le32(bytes, 8);
  if (version != 2) throw GltfRefused{"GLB version " + std::to_string(version) + " is not 2"};
  if (length > bytes.size())
    throw GltfRefused{"GLB header gives a length of " + std::to_string(length) + " bytes but the file has only " +
                  std::to_string(bytes.size())};
  if (length < 12) throw GltfRefused{"GLB header gives a length of " + std::to_string(length) + " bytes"};
  GlbParts parts;
  if (length < bytes.size()) {
    warnings.push_back(std::to_string(bytes.size() - length) + " bytes after the end of the GLB data ignored");
    parts.plain = false;
  }
  std::size_t at = 12;
  int index = 0;
  bool haveJson = false;
  while (at < length) {
    if (length - at < 8) throw GltfRefused{"GLB ends inside a chunk header at byte " + std::to_string(at)};
    std::uint32_t chunkLength = Le32(bytes, at), type = Le32(bytes, at + 4);
    if (chunkLength > length - at - 8)
      throw GltfRefused{"GLB chunk " + std::to_string(index) + " runs past the end of the file"};
    if (chunkLength % 4 != 0)
      throw GltfRefused{"GLB chunk " + std::to_string(index) + " has a length that is not a multiple of 4"};
    std::string_view data(bytes.data() + at + 8, chunkLength);
    if (index == 0) {
      if (type != kChunkJson) throw GltfRefused{"GLB does not start with a JSON chunk"};
      if (chunkLength == 0) throw GltfRefused{"GLB JSON chunk is empty"};
      parts.json = data;
      haveJson = true;
    } else if (type == kChunkJson) {
      throw GltfRefused{"GLB holds more than one JSON chunk"};
    } else if (type == kChunkBin) {
      if (parts.bin) throw GltfRefused{"GLB holds more than one BIN chunk"};
      if (index != 1) throw GltfRefused{"GLB BIN chunk is not the second chunk"};
      if (chunkLength == 0) throw GltfRefused{"GLB BIN chunk is empty"};
      parts.bin = data;
    } else {
      parts.plain = false;  // unknown chunks are allowed and skipped
    }
    at += 8 + chunkLength;
    ++index;
  }
  if (!haveJson) throw GltfRefused{"GLB has no JSON chunk"};
  return parts;
}

std::string JoinGlb(std::string_view json, std::optional<std::string_view> bin) {
  std::size_t jsonPadded = (json.size() + 3) / 4 * 4;
  std::size_t total = 12 + 8 + jsonPadded + (bin ? 8 + bin->size() : 0);
  if (total > std::numeric_limits<std::uint32_t>::max()) throw GltfRefused{"GLB data larger than 4 GB"};
  std::string out;
  out.reserve(total);
  PutLe32(out, kGlbMagic);
  PutLe32(out, 2);
  PutLe32(out, std::uint32_t(total));
  PutLe32(out, std::uint32_t(jsonPadded));
  PutLe32(out, kChunkJson);
  out.append(json);
  out.append(jsonPadded - json.size(), ' ');
  if (bin) {
    PutLe32(out, std::uint32_t(bin->size()));
    PutLe32(out, kChunkBin);
    out.append(*bin);
  }
  return out;
}

std::string_view PrepareGltfJson(std::string_view text, bool glb, bool hasBin, std::string& storage,
                                 Corrections& fix, std::vector<std::string>& warnings, MemoryBudget& budget) {
  bool changed = false;
  if (text.size() >= 3 && text.substr(0, 3) == "\xEF\xBB\xBF") {
    warnings.push_back("the JSON starts with a byte order mark; ignored");
    text.remove_prefix(3);
    changed = true;
  }
  // Before any parser sees the text: its depth, and the memory its tree will take.
  const JsonShape shape = ScanJson(text);
  budget.Charge(Times(shape.values, kTreeBytesPerValue) + text.size(), "the JSON tree");
  nlohmann::json j;
  try {
    j = nlohmann::json::parse(text);
  } catch (const nlohmann::json::parse_error& e) {
    std::size_t at = std::min<std::size_t>(e.byte > 0 ? e.byte - 1 : 0, text.size());
    std::size_t from = at > 20 ? at - 20 : 0;
    throw GltfRefused{"the JSON is not valid at byte " + std::to_string(at) + " (near " +
                      log::Quote(text.substr(from, 40)) + ")"};
  } catch (const nlohmann::json::exception&) {  // numbers out of range
    throw GltfRefused{"the JSON holds a number that cannot be read"};
  }
  if (!j.is_object()) throw GltfRefused{"the JSON is not an object"};
  changed |= IntegersFromFloats(j, false, true);
  std::uint64_t reencoded = 0;  // bytes of base64 written in place of percent-encoding

  if (auto it = j.find("buffers"); it != j.end() && it->is_array()) {
    for (std::size_t i = 0; i < it->size(); ++i) {
      auto& b = (*it)[i];
      if (!b.is_object()) continue;
      std::string name = "buffer " + std::to_string(i);
      auto uri = b.find("uri");
      if (uri == b.end()) {
        if (glb && i == 0 && hasBin) {
          // The BIN chunk: named by a uri of our own that the loader's file callback answers
          // with the chunk itself, handed over without a copy.
          auto length = b.find("byteLength");
          if (length == b.end() || !length->is_number_unsigned()) continue;  // tinygltf reports it
          b["uri"] = kGlbBinUri;
          fix.glbBinLength = length->get<std::uint64_t>();
          changed = true;
          continue;
        }
        auto length = b.find("byteLength");
        if (length == b.end() || !length->is_number_unsigned()) continue;  // tinygltf reports it
        std::uint64_t n = length->get<std::uint64_t>();
        if (n == 0) continue;  // tinygltf reports it
        // One zero byte for tinygltf to read; the loader makes the rest (charged there).
        b["uri"] = "data:application/octet-stream;base64,AA==";
        b["byteLength"] = 1;
        fix.zeroBuffers[int(i)] = n;
        warnings.push_back(name + " has no uri and no data; its " + std::to_string(n) + " bytes read as zeros");
        changed = true;
      } else if (uri->is_string()) {
        const std::string& u = uri->get_ref<const std::string&>();
        if (HasScheme(u) && u.rfind("data:", 0) != 0)
          throw GltfRefused{name + " is not a local file (" + log::Quote(u) +
                            "); only files inside the resource folder are read"};
        std::size_t comma = u.find(',');
        if (u.rfind("data:", 0) == 0 && comma != std::string::npos &&
            std::string_view(u).substr(0, comma).find(";base64") == std::string_view::npos) {
          std::string_view payload = std::string_view(u).substr(comma + 1);
          // The decoded payload (never longer than its text) and its base64 form.
          budget.Charge(Times(payload.size(), 3), "re-encoding the data URI of " + name);
          std::string header = u.substr(0, comma), decoded = PercentDecode(payload);
          std::string base64 = header + ";base64," + Base64(decoded);
          reencoded += base64.size();
          *uri = std::move(base64);
          changed = true;
        }
        if (IsDataUri(*uri))
          budget.Charge(Times(uri->get_ref<const std::string&>().size(), kDataUriCopies), "the data URI of " + name);
      }
    }
  }
  if (auto it = j.find("images"); it != j.end() && it->is_array()) {
    for (std::size_t i = 0; i < it->size(); ++i) {
      const auto& image = (*it)[i];
      if (!image.is_object()) continue;
      if (auto uri = image.find("uri"); uri != image.end() && IsDataUri(*uri))
        budget.Charge(Times(uri->get_ref<const std::string&>().size(), kDataUriCopies),
                      "the data URI of image " + std::to_string(i));
    }
  }

  // Which images hold data rather than colour: those reduced on decoding are averaged as
  // stored, not in linear light.
  {
    std::set<int> colour, data;
    const auto textures = j.find("textures");
    auto imageOf = [&](const nlohmann::json& slot) -> int {
      if (!slot.is_object() || textures == j.end() || !textures->is_array()) return -1;
      auto index = slot.find("index");
      if (index == slot.end() || !index->is_number_integer()) return -1;
      const auto t = index->get<long long>();
      if (t < 0 || std::size_t(t) >= textures->size() || !(*textures)[std::size_t(t)].is_object()) return -1;
      auto source = (*textures)[std::size_t(t)].find("source");
      return source != (*textures)[std::size_t(t)].end() && source->is_number_integer() ? int(source->get<long long>())
                                                                                        : -1;
    };
    if (auto materials = j.find("materials"); materials != j.end() && materials->is_array())
      for (const auto& m : *materials) {
        if (!m.is_object()) continue;
        auto slot = [&](const nlohmann::json& holder, const char* key, std::set<int>& into) {
          if (auto it = holder.find(key); it != holder.end()) into.insert(imageOf(*it));
        };
        slot(m, "normalTexture", data);
        slot(m, "occlusionTexture", data);
        slot(m, "emissiveTexture", colour);
        if (auto pbr = m.find("pbrMetallicRoughness"); pbr != m.end() && pbr->is_object()) {
          slot(*pbr, "baseColorTexture", colour);
          slot(*pbr, "metallicRoughnessTexture", data);
        }
      }
    for (int i : data)
      if (i >= 0 && !colour.count(i)) fix.dataImages.insert(i);
  }

  static const std::set<std::string> kTypes = {"SCALAR", "VEC2", "VEC3", "VEC4", "MAT2", "MAT3", "MAT4"};
  static const std::set<int> kComponents = {5120, 5121, 5122, 5123, 5125, 5126};
  auto accessors = j.find("accessors");
  bool haveAccessors = accessors != j.end() && accessors->is_array();
  if (haveAccessors) {
    for (std::size_t i = 0; i < accessors->size(); ++i) {
      auto& a = (*accessors)[i];
      if (!a.is_object()) continue;
      auto type = a.find("type");
      auto component = a.find("componentType");
      bool badType = type != a.end() && type->is_string() && !kTypes.count(type->get<std::string>());
      bool badComponent = component != a.end() && component->is_number_integer() &&
                          !kComponents.count(component->get<int>());
      if (badType || badComponent) {
        a["type"] = "SCALAR";
        a["componentType"] = 5121;
        fix.brokenAccessors.insert(int(i));
        warnings.push_back("accessor " + std::to_string(i) + " has an unknown " +
                           (badType ? "type" : "component type") + "; whatever uses it is skipped");
        changed = true;
      }
    }
  }
  if (auto meshes = j.find("meshes"); haveAccessors && meshes != j.end() && meshes->is_array()) {
    for (std::size_t m = 0; m < meshes->size(); ++m) {
      auto& mesh = (*meshes)[m];
      if (!mesh.is_object() || !mesh.contains("primitives") || !mesh["primitives"].is_array()) continue;
      auto& prims = mesh["primitives"];
      for (std::size_t p = 0; p < prims.size(); ++p) {
        auto& prim = prims[p];
        if (!prim.is_object()) continue;
        auto idx = prim.find("indices");
        if (idx == prim.end() || !idx->is_number_integer()) continue;
        auto k = idx->get<std::int64_t>();
        if (k < 0 || std::uint64_t(k) >= accessors->size()) continue;
        const auto& a = (*accessors)[std::size_t(k)];
        if (a.is_object() && !a.contains("bufferView")) {
          fix.detachedIndices[{int(m), int(p)}] = int(k);
          prim.erase("indices");
          changed = true;
        }
      }
    }
  }
  // tinygltf's own tree of the text it is given, and the model it reads from that tree.
  budget.Charge(Times(shape.values, kTreeBytesPerValue + kModelBytesPerValue) + ModelBytes(j), "tinygltf's model");
  if (!changed) return text;
  // The corrected text: strings and structure no longer than before, a number at most
  // kMaxNumberText characters, plus the base64 written above.
  budget.Charge(text.size() + Times(shape.values, kMaxNumberText) + reencoded, "the corrected JSON");
  storage = j.dump();
  return storage;
}

}  // namespace vitrine::assets_detail
