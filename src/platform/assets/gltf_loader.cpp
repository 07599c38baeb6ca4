// glTF to template (gltf_loader.h): the stages in order, each in src/platform/assets/detail:
//   gltf_prepare      the GLB container check and the JSON pre-pass
//   gltf_files        reading through tinygltf (file callbacks that stay inside the root)
//   gltf_images       decoding images as tinygltf meets them
//   gltf_accessors    range checks of buffer views and accessors; reading accessors
//   gltf_builder      meshes and their merging (gltf_meshes.cpp), materials (gltf_materials.cpp)
//                     and textures (gltf_images.cpp), each made once and shared
//   gltf_nodes        the node tree, the draw limit and the float-overflow checks
//   gltf_budget       the memory one file may make us allocate, charged by every stage
// This file reads the file, hands it to tinygltf and runs the stages.
#include "platform/assets/gltf_loader.h"

#include <tiny_gltf.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <limits>
#include <new>
#include <set>

#include "platform/assets/assets.h"
#include "platform/assets/detail/gltf_accessors.h"
#include "platform/assets/detail/gltf_budget.h"
#include "platform/assets/detail/gltf_files.h"
#include "platform/assets/detail/gltf_images.h"
#include "platform/assets/detail/gltf_nodes.h"
#include "platform/assets/detail/gltf_prepare.h"
#include "platform/assets/detail/paths.h"
#include "platform/log/log.h"

namespace vitrine {
namespace {

namespace fs = std::filesystem;
using namespace assets_detail::gltf;
using assets_detail::Corrections;
using assets_detail::MemoryBudget;
using assets_detail::RootPaths;
using Refused = assets_detail::GltfRefused;

// Extensions a file may require: quantized attributes are read as any other component type.
const std::set<std::string> kExtensionsRead = {"KHR_mesh_quantization"};

std::string LowerExtension(const fs::path& file) {
  std::string ext = file.extension().string();
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return char(std::tolower(c)); });
  return ext;
}

}  // namespace

bool IsGltfFileName(const fs::path& file) {
  std::string ext = LowerExtension(file);
  return ext == ".glb" || ext == ".gltf";
}

Result<LoadedGltf> LoadGltf(const fs::path& file, const fs::path& resourceRoot, const GltfLoadOptions& options) {
  LoadedGltf result;
  std::string label = file.string();
  auto refuse = [&](const std::string& why) { return Fail(label + ": " + why); };
  try {
    if (!IsGltfFileName(file)) return refuse("not a .glb or .gltf file");
    RootPaths root(resourceRoot);
    if (!root.Contains(file)) return refuse("lies outside the resource folder");
    MemoryBudget budget(options.memoryBudget);
    std::error_code ec;
    std::uint64_t size = fs::file_size(file, ec);
    if (ec) size = 0;  // not a regular file: the read says why
    budget.Charge(size, "the file itself");
    // Read into an array of bytes: a GLB's BIN chunk is then moved to its front and handed to
    // tinygltf as the buffer, without a copy.
    Result<std::vector<unsigned char>> read = assets_detail::ReadWholeFileBytes(file.string(), size);
    if (!read) return refuse(read.Error());
    std::vector<unsigned char>& bytes = *read;
    if (bytes.size() > std::numeric_limits<unsigned int>::max()) return refuse("larger than 4 GB");
    const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());

    tinygltf::TinyGLTF reader;
    tinygltf::Model model;
    Corrections fix;
    ReadContext ctx;
    ctx.root = &root;
    ctx.model = &model;
    ctx.fix = &fix;
    ctx.budget = &budget;
    ctx.maxTextureSide = options.maxTextureSide >= 0 ? options.maxTextureSide : TextureSideLimit();
    ctx.folder = fs::absolute(file, ec).parent_path();
    reader.SetFsCallbacks({&FileExistsInRoot, &ExpandNothing, &ReadFileInRoot, &WriteNothing, &ctx});
    reader.SetImageLoader(&LoadImageInRoot, &ctx);
    std::string err, warn;
    std::string baseDir = fs::absolute(file, ec).parent_path().string();
    bool ok;
    std::vector<std::string> early;  // warnings from the container and the pre-pass
    std::string storage;
    if (assets_detail::IsGlb(text) || LowerExtension(file) == ".glb") {
      assets_detail::GlbParts parts = assets_detail::SplitGlb(text, early);
      std::string_view json =
          assets_detail::PrepareGltfJson(parts.json, true, parts.bin.has_value(), storage, fix, early, budget);
      if (json.data() != storage.data()) storage = std::string(json);  // out of the file's bytes
      if (fix.glbBinLength) {
        // Buffer 0 is the BIN chunk: its bytes go to the front of the file's array, which
        // tinygltf is handed (ReadContext::glbBin) when it asks for the buffer.
        if (*fix.glbBinLength > parts.bin->size())
          return refuse("buffer 0 gives a byteLength of " + std::to_string(*fix.glbBinLength) +
                        " bytes but the GLB's BIN chunk holds only " + std::to_string(parts.bin->size()));
        const auto length = std::size_t(*fix.glbBinLength);
        std::memmove(bytes.data(), parts.bin->data(), length);
        bytes.resize(length);
        ctx.glbBin = std::move(bytes);
      }
      // The JSON alone in a GLB: its buffer 0, if the BIN chunk, is read through the callback.
      budget.Charge(storage.size() + 32, "the corrected GLB");
      std::string glb = assets_detail::JoinGlb(storage, std::nullopt);
      ok = reader.LoadBinaryFromMemory(&model, &err, &warn, reinterpret_cast<const unsigned char*>(glb.data()),
                                       unsigned(glb.size()), baseDir);
    } else {
      std::string_view json = assets_detail::PrepareGltfJson(text, false, false, storage, fix, early, budget);
      ok = reader.LoadASCIIFromString(&model, &err, &warn, json.data(), unsigned(json.size()), baseDir);
    }
    // tinygltf holds the buffers now: the file's bytes can go before the build.
    bytes = {};
    ctx.glbBin.reset();
    storage = std::string();
    if (!ctx.overBudget.empty()) return refuse(ctx.overBudget);
    for (auto& r : ctx.refused) err += "refused " + log::Quote(r) + ": outside the resource folder\n";
    err = WithoutOurLines(err);
    warn = WithoutOurLines(warn);
    // Buffers must be there (the load fails without them); images are skipped.
    if (!ok) {
      std::string ours;
      for (auto& missing : ctx.missing) ours += missing + "\n";
      err = ours + err;
    } else
      for (auto& missing : ctx.missing) ctx.imageWarnings.push_back(missing + "; the image is skipped");
    if (!ok) {
      if (err.empty()) return refuse("the glTF reader refused the document without a reason");
      return refuse(log::Excerpt(JoinLines(err), 600));
    }
    if (!ctx.refused.empty()) return refuse(log::Excerpt(JoinLines(err), 600));
    // An extension a file requires changes what its data means: without it the object would
    // be shown wrong, so such a file is refused rather than read as if it were plain.
    for (const std::string& extension : model.extensionsRequired)
      if (!kExtensionsRead.count(extension))
        return refuse("requires the extension " + log::Quote(extension, 80) + ", which is not supported");
    std::uint64_t zeros = 0;
    for (auto [index, length] : fix.zeroBuffers) zeros = length > UINT64_MAX - zeros ? UINT64_MAX : zeros + length;
    budget.Charge(zeros, "the zero-filled buffers");
    for (auto [index, length] : fix.zeroBuffers) model.buffers[std::size_t(index)].data.assign(std::size_t(length), 0);
    CheckRanges(model, fix);

    for (auto& w : early) result.warnings.push_back(label + ": " + w);
    for (auto& w : ctx.imageWarnings) result.warnings.push_back(label + ": " + w);
    std::vector<std::string> warnings;
    result.root = BuildTree(model, fix, budget, file.stem().string(), file.filename().string(), warnings);
    for (auto& w : warnings) result.warnings.push_back(label + ": " + w);
    std::string extra = JoinLines(warn);
    if (!extra.empty()) result.warnings.push_back(label + ": " + log::Excerpt(extra, 600));
    result.memoryCounted = budget.Used();
  } catch (const Refused& r) {
    return refuse(r.why);
  } catch (const std::bad_alloc&) {
    return refuse("out of memory while loading");
  } catch (const std::exception& e) {
    return refuse(std::string("could not be read: ") + log::Excerpt(e.what()));
  }
  return result;
}

}  // namespace vitrine
