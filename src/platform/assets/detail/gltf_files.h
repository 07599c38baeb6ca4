#pragma once
// The file side of reading a glTF file through tinygltf: callbacks that keep every external
// buffer and image inside the resource folder, never expand "~" or $VAR, never write, and
// charge what they read to the file's memory budget; and the tidying of tinygltf's own
// messages. Used by the glTF loader's files only.
//
//   ReadContext ctx;  // root, model, corrections, budget, the object's folder
//   reader.SetFsCallbacks({&FileExistsInRoot, &ExpandNothing, &ReadFileInRoot, &WriteNothing, &ctx});
//   ... reader.Load...(...);
//   if (!ctx.overBudget.empty()) refuse(ctx.overBudget);  // callbacks cannot throw
//   err = WithoutOurLines(err);                            // ctx.missing says those in our words
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/assets/detail/gltf_budget.h"
#include "platform/assets/detail/gltf_prepare.h"
#include "platform/assets/detail/paths.h"

namespace tinygltf {
class Model;
}

namespace vitrine::assets_detail::gltf {

// What the callbacks share while tinygltf reads one file.
struct ReadContext {
  const RootPaths* root = nullptr;
  tinygltf::Model* model = nullptr;  // being filled; buffers and views are parsed before images
  const Corrections* fix = nullptr;
  MemoryBudget* budget = nullptr;
  std::string overBudget;            // why the budget refused (callbacks must not throw)
  std::vector<std::string> refused;  // external files refused for lying outside the root
  std::vector<std::string> imageWarnings;
  std::filesystem::path folder;       // the object's own folder, which its URIs start from
  std::vector<std::string> missing;   // external files that are absent or not files, in our words
  int maxTextureSide = 0;             // images larger on a side are reduced as decoded (0: never)
  // A GLB's BIN chunk, exactly its buffer's byteLength, until tinygltf asks for kGlbBinUri.
  std::optional<std::vector<unsigned char>> glbBin;
};

// tinygltf's file-system callbacks; `user` is the ReadContext.
bool FileExistsInRoot(const std::string& path, void* user);
std::string ExpandNothing(const std::string& path, void*);  // no "~" or $VAR
bool ReadFileInRoot(std::vector<unsigned char>* out, std::string* err, const std::string& path, void* user);
bool WriteNothing(std::string* err, const std::string&, const std::vector<unsigned char>&, void*);

// tinygltf's text without its lines about external files it could not find or read, which the
// loader has said in its own words (ReadContext::missing).
std::string WithoutOurLines(const std::string& text);
// The lines of `text`, trimmed, the empty ones dropped, joined with "; ".
std::string JoinLines(const std::string& text);

}  // namespace vitrine::assets_detail::gltf
