// 3D object files: any bytes load or are refused with a reason naming the file, within a small
// memory budget, and whatever loads is consistent (every index inside its mesh's vertices).
// An input that starts with the GLB magic is written as m.glb, anything else as m.gltf, so the
// seeds (GLB and glTF files as they are) reach both readers. The input's folder also holds
// the hierarchy fixture's external buffer, so that file references resolve now and then.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/assets/gltf_loader.h"
#include "platform/scene/render_components.h"

namespace {

namespace fs = std::filesystem;

const fs::path& Folder() {
  static const fs::path folder = [] {
    fs::path f = fs::temp_directory_path() / ("vitrine-gltf-fuzz-" + std::to_string(::getpid()));
    fs::create_directories(f);
    std::error_code ec;
    fs::copy_file(fs::path(VITRINE_SOURCE_DIR) / "tests/platform/assets/data/hierarchy.bin", f / "hierarchy.bin",
                  fs::copy_options::overwrite_existing, ec);
    static const fs::path* forCleanUp = new fs::path(f);  // outlives the statics destroyed at exit
    std::atexit([] {
      std::error_code ignored;
      fs::remove_all(*forCleanUp, ignored);
    });
    return f;
  }();
  return folder;
}

void Write(const fs::path& p, const std::uint8_t* data, std::size_t size) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  bool glb = size >= 4 && std::memcmp(data, "glTF", 4) == 0;
  fs::path file = Folder() / (glb ? "m.glb" : "m.gltf");
  Write(file, data, size);
  vitrine::GltfLoadOptions options;
  options.memoryBudget = 96u << 20;  // well inside the fuzzer's 2 GB, sanitizers included
  vitrine::Result<vitrine::LoadedGltf> r = vitrine::LoadGltf(file, Folder(), options);
  fs::remove(file);
  if (!r) {
    if (r.Error().find(file.filename().string()) == std::string::npos) std::abort();
    return 0;
  }
  if (r->memoryCounted > options.memoryBudget) std::abort();
  for (auto* renderer : r->root->GetComponentsInChildren<vitrine::MeshRenderer>(true)) {
    if (!renderer->mesh || renderer->materials.size() != renderer->mesh->subMeshes.size()) std::abort();
    for (auto i : renderer->mesh->indices)
      if (i >= renderer->mesh->positions.size()) std::abort();
  }
  return 0;
}
