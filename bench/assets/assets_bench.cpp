// Loading and cloning 3D object templates: the largest sample object shipped in
// resources/Objects (picked when the benchmark starts) and the two 100k-triangle spheres of
// the shared benchmark set (one with an embedded 1024x1024 PNG texture).
//   load/<file>     LoadGltf from disk every iteration (read, parse, convert, decode textures)
//   cached/<file>   Assets::LoadTemplate once the template is in the cache
//   clone/<file>    copying the template's tree (what Scene::Instantiate does); meshes,
//                   materials and textures are shared, not copied
// Counters: vertices, triangles and objects in the template; MB/s of file read for loads, and
// counted_MB: what the load charged to the file's memory budget (kDefaultGltfMemoryBudget).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "bench_data.h"
#include "platform/assets/assets.h"
#include "platform/assets/gltf_loader.h"
#include "platform/log/log.h"
#include "platform/scene/render_components.h"
#include "platform/scene/scene.h"

namespace {

namespace fs = std::filesystem;
using namespace vitrine;

struct Sample {
  std::string label;
  fs::path file;
  std::string missing;  // why the file is not there (the benchmark then skips, saying so)
};

std::vector<Sample> Samples() {
  std::vector<Sample> out;
  fs::path objects = fs::path(VITRINE_SOURCE_DIR) / "resources/Objects";
  std::error_code ec;
  fs::path largest;
  std::uintmax_t size = 0;
  for (auto& e : fs::directory_iterator(objects, ec))
    if (e.path().extension() == ".glb" && e.file_size() > size) size = e.file_size(), largest = e.path();
  if (!largest.empty()) out.push_back({"sample/" + largest.filename().string(), largest, {}});
  for (const char* name : {"sphere100k.glb", "sphere100k_tex.glb"}) {
    if (std::string missing = bench::MissingBenchData(name); !missing.empty())
      out.push_back({name, {}, missing});
    else
      out.push_back({name, bench::BenchData() / name, {}});
  }
  return out;
}

// A sample whose file is missing is still listed, skipped with the reason.
bool SkipWhenMissing(benchmark::State& state, const Sample& s) {
  if (s.missing.empty()) return false;
  state.SkipWithError(s.missing.c_str());
  return true;
}

void Describe(benchmark::State& state, const SceneObject& root, const fs::path& file) {
  std::size_t vertices = 0, triangles = 0, objects = 0;
  root.Walk(true, [&](const SceneObject& o) {
    ++objects;
    if (auto* r = o.GetComponent<MeshRenderer>(); r && r->mesh) {
      vertices += r->mesh->positions.size();
      triangles += r->mesh->indices.size() / 3;
    }
    return true;
  });
  state.counters["vertices"] = double(vertices);
  state.counters["triangles"] = double(triangles);
  state.counters["objects"] = double(objects);
  state.counters["file_MB"] = double(fs::file_size(file)) / 1e6;
}

void Load(benchmark::State& state, Sample s) {
  if (SkipWhenMissing(state, s)) return;
  LoadedGltf last;  // replaced each turn, so one tree is freed per load as well
  for (auto _ : state) {
    Result<LoadedGltf> r = LoadGltf(s.file, s.file.parent_path());
    if (!r) {
      state.SkipWithError(r.Error().c_str());
      return;
    }
    benchmark::DoNotOptimize(r->root.get());
    last = std::move(*r);
  }
  Describe(state, *last.root, s.file);
  state.counters["counted_MB"] = double(last.memoryCounted) / (1024.0 * 1024.0);
  state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(fs::file_size(s.file)));
}

void Cached(benchmark::State& state, Sample s) {
  if (SkipWhenMissing(state, s)) return;
  log::Capture quiet;
  Assets assets(s.file.parent_path());
  auto first = assets.LoadTemplate(s.file.filename().string());
  if (!first) {
    state.SkipWithError("could not load");
    return;
  }
  for (auto _ : state) benchmark::DoNotOptimize(assets.LoadTemplate(s.file.filename().string()).get());
}

void Clone(benchmark::State& state, Sample s) {
  if (SkipWhenMissing(state, s)) return;
  Result<LoadedGltf> r = LoadGltf(s.file, s.file.parent_path());
  if (!r) {
    state.SkipWithError(r.Error().c_str());
    return;
  }
  for (auto _ : state) {
    auto copy = Scene::CloneTree(*r->root);
    benchmark::DoNotOptimize(copy.get());
  }
  Describe(state, *r->root, s.file);
}

const bool registered = [] {
  for (const Sample& s : Samples()) {
    benchmark::RegisterBenchmark(("load/" + s.label).c_str(), Load, s)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("cached/" + s.label).c_str(), Cached, s)->Unit(benchmark::kNanosecond);
    benchmark::RegisterBenchmark(("clone/" + s.label).c_str(), Clone, s)->Unit(benchmark::kMicrosecond);
  }
  return true;
}();

}  // namespace
