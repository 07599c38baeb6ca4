// The cost of an object made of many primitives: one mesh of 100,000 one-triangle primitives
// sharing a material (a 4.6 MB file), loaded and drawn in a 540x960 offscreen frame.
//   load/many_primitives/1000   LoadGltf of the file (read, parse, merge)
//   draw/many_primitives/N      one frame of it through the view's scene, read back, with the
//                               primitives spread over N triangles (1000: small, apart; 1: one
//                               triangle over most of the frame, drawn 100,000 times)
//   screenshot/globe_540x960    one more screenshot (draw, read back, encode, write) in the
//                               run's offscreen context
//   mips/N                      the mip chain of an N x N sRGB picture made on the CPU, as a
//                               texture's first upload makes it
//   studio_light                the studio's light made on the CPU, as a process's first 3D
//                               frame makes it (five blurred levels, harmonics, split-sum table)
//   shadow_picture/N/S          a ground shadow's picture of S x S texels made on the CPU over N
//                               separate boxes of 12 triangles (a frame of eight or fewer groups
//                               makes one of 64 for each; of more, one over them all of up to 256)
//   png/start_german/T          the PNG of the start screen (540x960) encoded with at most T
//                               threads deflating strips of it (1: one stream)
// Counters: primitives in the file, draws the frame made (Renderer::Stats::meshDraws).
#include <benchmark/benchmark.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "app/screenshot.h"
#include "app/view.h"
#include "platform/assets/gltf_loader.h"
#include "platform/log/log.h"
#include "platform/render/mip_chain.h"
#include "platform/render/offscreen.h"
#include "platform/render/png_encode.h"
#include "platform/render/shadow_picture.h"
#include "platform/render/studio_light.h"
#include "platform/scene/engine.h"
#include "platform/scene/scene.h"

namespace {

namespace fs = std::filesystem;
using namespace vitrine;

constexpr int kPrimitives = 100000;

// A .gltf whose one mesh lists kPrimitives primitives of material 0, each one of kTriangles
// small triangles on a grid (a primitive names its triangle's accessor). With 1000 of them
// each draw covers little area, so the frame measures what a draw costs; with one, every
// primitive is the same triangle filling the view, and the frame measures filling pixels.
// The files made, removed when the benchmark ends.
struct MadeFiles {
  std::map<int, fs::path> folders;
  ~MadeFiles() {
    std::error_code ec;
    for (auto& [count, folder] : folders) fs::remove_all(folder, ec);
  }
};

fs::path ManyPrimitives(int kTriangles) {
  static MadeFiles files;
  auto& made = files.folders;
  if (auto it = made.find(kTriangles); it != made.end()) return it->second / "many.gltf";
  fs::path file = [&] {
    fs::path dir = fs::temp_directory_path() /
                   ("vitrine-render-bench-" + std::to_string(::getpid()) + "-" + std::to_string(kTriangles));
    fs::create_directories(dir);
    std::string bin;
    for (int t = 0; t < kTriangles; ++t) {
      float x = float(t % 40) * 0.1f, y = float(t / 40) * 0.1f;
      const float triangle[9] = {x, y, 0, x + 0.06f, y, 0, x, y + 0.06f, 0};
      bin.append(reinterpret_cast<const char*>(triangle), sizeof triangle);
    }
    std::ofstream(dir / "many.bin", std::ios::binary) << bin;
    std::string json = R"({"asset":{"version":"2.0"},"scene":0,"scenes":[{"nodes":[0]}],"nodes":[{"mesh":0}],)"
                       R"("materials":[{"doubleSided":true}],"buffers":[{"uri":"many.bin","byteLength":)" +
                       std::to_string(bin.size()) + R"(}],"bufferViews":[{"buffer":0,"byteLength":)" +
                       std::to_string(bin.size()) + R"(}],"accessors":[)";
    for (int t = 0; t < kTriangles; ++t)
      json += std::string(t ? "," : "") + R"({"bufferView":0,"byteOffset":)" + std::to_string(t * 36) +
              R"(,"componentType":5126,"count":3,"type":"VEC3"})";
    json += R"(],"meshes":[{"primitives":[)";
    for (int i = 0; i < kPrimitives; ++i)
      json += std::string(i ? "," : "") + R"({"attributes":{"POSITION":)" + std::to_string(i % kTriangles) +
              R"(},"material":0})";
    json += "]}]}";
    std::ofstream(dir / "many.gltf", std::ios::binary) << json;
    return dir / "many.gltf";
  }();
  made[kTriangles] = file.parent_path();
  return file;
}

void Load(benchmark::State& state) {
  fs::path file = ManyPrimitives(int(state.range(0)));
  log::Capture quiet;
  for (auto _ : state) {
    Result<LoadedGltf> r = LoadGltf(file, file.parent_path());
    if (!r) {
      state.SkipWithError(r.Error().c_str());
      break;
    }
    benchmark::DoNotOptimize(r->root);
  }
  state.counters["primitives"] = kPrimitives;
  state.counters["file_MB"] = double(fs::file_size(file) + fs::file_size(file.parent_path() / "many.bin")) / 1e6;
}

void Draw(benchmark::State& state) {
  fs::path file = ManyPrimitives(int(state.range(0)));
  log::Capture quiet;
  Result<LoadedGltf> r = LoadGltf(file, file.parent_path());
  if (!r) {
    state.SkipWithError(r.Error().c_str());
    return;
  }
  auto made = render::OffscreenRenderer::Create(nullptr)  /* text as bars */;
  if (!made) {
    state.SkipWithError(made.Error().c_str());
    return;
  }
  auto& offscreen = *made;
  Engine engine;
  engine.SetScreenSize({540, 960});
  engine.LoadScene([&](Scene& s) { app::BuildViewScene(s, *r->root, {540, 960}); }, "View");
  engine.Step();
  for (auto _ : state) {
    render::Picture p = offscreen->Capture(*engine.ActiveScene(), 540, 960);
    benchmark::DoNotOptimize(p.rgba.data());
  }
  state.counters["primitives"] = kPrimitives;
  state.counters["draws"] = double(offscreen->GetRenderer().GetStats().meshDraws);
}

// One picture after another of the globe's view scene, as a script's screenshot commands take
// them: the run's one offscreen context is made by the first (before the timing) and reused.
void Screenshot(benchmark::State& state) {
  fs::path globe = fs::path(VITRINE_SOURCE_DIR) / "resources/Objects/globe.glb";
  log::Capture quiet;
  Result<LoadedGltf> r = LoadGltf(globe, globe.parent_path());
  if (!r) {
    state.SkipWithError(r.Error().c_str());
    return;
  }
  Engine engine;
  engine.SetScreenSize({540, 960});
  engine.LoadScene([&](Scene& s) { app::BuildViewScene(s, *r->root, {540, 960}); }, "View");
  engine.Step();
  fs::path out = fs::temp_directory_path() / ("vitrine-render-bench-" + std::to_string(::getpid()) + ".png");
  if (app::WriteScreenshot(*engine.ActiveScene(), {540, 960}, out, nullptr) != 0) {
    state.SkipWithError("the first screenshot failed");
    return;
  }
  for (auto _ : state) app::WriteScreenshot(*engine.ActiveScene(), {540, 960}, out, nullptr);
  std::error_code ec;
  fs::remove(out, ec);
}

void Mips(benchmark::State& state) {
  const int n = int(state.range(0));
  std::vector<std::uint8_t> rgba(std::size_t(n) * std::size_t(n) * 4);
  for (std::size_t i = 0; i < rgba.size(); ++i) rgba[i] = std::uint8_t(i * 2654435761u >> 24);
  for (auto _ : state) {
    render::MipChain chain(n, n, rgba.data(), true);
    while (chain.Next()) benchmark::DoNotOptimize(chain.Pixels());
  }
}

// The start screen's picture encoded as a screenshot is, on one thread and on several.
void Png(benchmark::State& state) {
  Result<render::Picture> picture =
      render::ReadPicture(fs::path(VITRINE_SOURCE_DIR) / "tests/render/reference/screens/start_german.png");
  if (!picture) {
    state.SkipWithError(picture.Error().c_str());
    return;
  }
  std::string bytes;
  for (auto _ : state) {
    if (!render::EncodePngFast(picture->width, picture->height, picture->rgba.data(), &bytes, int(state.range(0)))) {
      state.SkipWithError("the picture was not encoded");
      break;
    }
  }
  state.counters["bytes"] = double(bytes.size());
}

void ShadowPicture(benchmark::State& state) {
  const int count = int(state.range(0)), size = int(state.range(1));
  // A unit box: eight corners, twelve triangles.
  Mesh box;
  for (int k = 0; k < 8; ++k) box.positions.push_back({float(k & 1) - 0.5f, float((k >> 1) & 1), float((k >> 2) & 1) - 0.5f});
  box.indices = {0, 1, 3, 0, 3, 2, 4, 6, 7, 4, 7, 5, 0, 4, 5, 0, 5, 1, 2, 3, 7, 2, 7, 6, 0, 2, 6, 0, 6, 4, 1, 5, 7, 1, 7, 3};
  std::vector<render::ShadowCaster> casters;
  const int across = int(std::ceil(std::sqrt(double(count))));
  for (int k = 0; k < count; ++k) {
    Matrix4x4 m{};
    m.m[0] = m.m[5] = m.m[10] = m.m[15] = 1;
    m.m[12] = float(k % across) * 2, m.m[14] = float(k / across) * 2;
    casters.push_back({&box, m, {}});
  }
  const float half = float(across) + 0.5f;
  const render::ShadowFrame frame{{half - 1, 0, half - 1}, {half, half}, 0.6f, 1};
  for (auto _ : state) benchmark::DoNotOptimize(render::MakeShadowPicture(casters, frame, size).data());
}

void StudioLight(benchmark::State& state) {
  for (auto _ : state) {
    render::StudioLight light = render::MakeStudioLight();
    benchmark::DoNotOptimize(light.levels.data());
  }
}

// The argument: how many different triangles the primitives share out.
BENCHMARK(Load)->Name("load/many_primitives")->Arg(1000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(Draw)->Name("draw/many_primitives")->Arg(1000)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(Screenshot)->Name("screenshot/globe_540x960")->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(Mips)->Name("mips")->Arg(256)->Arg(2048)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(ShadowPicture)->Name("shadow_picture")->Args({1, 64})->Args({12, 256})->Args({100, 256})->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(StudioLight)->Name("studio_light")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Png)->Name("png/start_german")->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
