#pragma once
// Before tinygltf sees a file: the GLB container check and a pre-pass over the JSON. Used by
// the glTF loader's files only.
//
// tinygltf reads the first two GLB chunks and trusts their order; the container rules are
// checked here so that a damaged header, a truncated or unaligned chunk, or duplicate chunks
// refuse the file with a clear reason. Bytes after the declared length are ignored with a
// warning.
//
// The JSON's nesting is checked before any parser sees it: nlohmann-json and tinygltf both
// recurse into nested arrays and objects, so a deep enough document would overflow the stack.
// A bracket count outside strings, without recursion, refuses a text nested deeper than
// kMaxJsonDepth; the same pass counts the values, from which the JSON trees and tinygltf's
// model are charged to the file's memory budget before they are built.
//
// The JSON is then read once with nlohmann-json, to correct the valid constructs tinygltf 2.7
// refuses (each correction keeps the file's meaning):
// - a buffer with no uri (outside the GLB's own BIN buffer) has no data: it reads as zeros of
//   its byteLength, with a warning (tinygltf sees a one-byte placeholder; the loader fills
//   the zeros in afterwards, charged to the budget);
// - a data URI that is not base64 (RFC 2397 percent-encoding) is re-encoded as base64;
// - an index accessor with no buffer view (all zeros, or sparse over zeros) is taken out of
//   tinygltf's sight and read by the loader itself;
// - an accessor of an unknown type or component type is marked broken, and whatever uses it
//   is skipped;
// - an index or count written as a float with an integral value (2.0, 1e0) becomes an integer.
// A buffer on the network (any URI scheme but data:) is refused here: nothing is downloaded.
// A GLB's BIN buffer gets the uri kGlbBinUri, so that tinygltf asks the loader's file callback
// for it and keeps the array it is handed instead of copying the chunk.
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/assets/detail/gltf_budget.h"

namespace vitrine::assets_detail {

// Real objects nest a dozen levels (a primitive's attributes sit at depth 5; extras add a few
// more); this leaves room for generous extras while keeping every recursive walk shallow.
constexpr int kMaxJsonDepth = 64;

// What one pass over a JSON text finds, without building anything.
struct JsonShape {
  int depth = 0;             // the deepest nesting of arrays and objects
  std::uint64_t values = 0;  // containers, strings (keys included), numbers and literals
};
// Throws GltfRefused when the text nests deeper than kMaxJsonDepth. Not a validator: the
// parser after it finds the syntax errors.
JsonShape ScanJson(std::string_view text);

bool IsGlb(std::string_view bytes);  // starts with the GLB magic

struct GlbParts {
  std::string_view json;
  std::optional<std::string_view> bin;
  bool plain = true;  // header, JSON, BIN and nothing else, exactly filling the file
};

// The chunks of a GLB file (views into `bytes`). Throws GltfRefused.
GlbParts SplitGlb(std::string_view bytes, std::vector<std::string>& warnings);
// A plain GLB of one JSON chunk (padded with spaces) and an optional BIN chunk.
std::string JoinGlb(std::string_view json, std::optional<std::string_view> bin);

// What the pre-pass learned, for the loader's reading steps.
struct Corrections {
  std::set<int> brokenAccessors;                       // unknown type or component type
  std::map<std::pair<int, int>, int> detachedIndices;  // (mesh, primitive) -> index accessor
  std::map<int, std::uint64_t> zeroBuffers;            // buffer -> its byteLength of zeros
  std::set<int> dataImages;  // images only materials' normal, metal-roughness or occlusion maps use
  // A GLB's buffer 0 that is its BIN chunk: its byteLength. Its uri is then kGlbBinUri.
  std::optional<std::uint64_t> glbBinLength;
};

// The uri given to a GLB's BIN buffer (one no file can have: it starts with a NUL).
inline const std::string kGlbBinUri = std::string(1, '\0') + "glb-bin";

// The JSON text to hand to tinygltf: `text` itself when nothing needed correcting, else the
// corrected document in `storage`. Charges `budget` for both JSON trees (ours and tinygltf's),
// the corrected text, tinygltf's model and the data URIs it decodes. Throws GltfRefused.
std::string_view PrepareGltfJson(std::string_view text, bool glb, bool hasBin, std::string& storage,
                                 Corrections& fix, std::vector<std::string>& warnings, MemoryBudget& budget);

}  // namespace vitrine::assets_detail
