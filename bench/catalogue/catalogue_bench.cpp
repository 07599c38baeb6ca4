// A catalogue build (Manager at creation: read the stored language, load every Model record
// under "ModelData/<language>") over 10,000 generated records in a temporary folder, each
// with its own language reference, 3D object and icon file (checked for existence, not
// decoded). Target: a cold build (fresh Assets, nothing cached) under 200 ms. Record files are
// read on several threads, so the figure that counts is the wall time.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>

#include "catalogue/manager.h"
#include "catalogue/model_context.h"
#include "catalogue/records.h"
#include "platform/assets/assets.h"
#include "platform/log/log.h"
#include "platform/prefs/desktop_file.h"
#include "platform/prefs/prefs.h"
#include "platform/scene/engine.h"
#include "platform/scene/scene.h"

namespace {

namespace fs = std::filesystem;
using namespace vitrine;

constexpr int kModels = 10000;

void WriteFile(const fs::path& p, const std::string& content) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << content;
}

// The generated tree, made once per run and removed at exit. Without references the records
// name no language, 3D object or icon (the loader then checks no other file per record).
struct Tree {
  fs::path root;
  explicit Tree(bool references) {
    std::random_device rd;
    root = fs::temp_directory_path() / ("vitrine-catalogue-bench-" + std::to_string(rd()));
    const fs::path res = root / "resources";
    WriteFile(res / "Languages/English.language.json",
              R"({"languageCode": "en", "englishName": "English", "nativeName": "English"})");
    for (int i = 0; i < kModels; ++i) {
      const std::string n = std::to_string(i);
      const std::string folder = "ModelData/English/Group" + std::to_string(i / 100) + "/";
      if (!references) {
        WriteFile(res / (folder + "Model" + n + ".model.json"),
                  R"({"name": "Model)" + n + R"(", "title": "Model number )" + n + R"(", "description": "<b>Model )" +
                      n + R"(</b> with a description of a few words.", "shortVideoURL": "model)" + n +
                      R"(_short", "descriptionVideoURL": "model)" + n + R"("})");
        continue;
      }
      WriteFile(res / ("Objects/model" + n + ".glb"), "glTF");
      WriteFile(res / ("Icons/model" + n + ".png"), "PNG");
      WriteFile(res / (folder + "Model" + n + ".model.json"),
                R"({"name": "Model)" + n + R"(", "languageInfo": "Languages/English.language.json", "title": "Model number )" +
                    n + R"(", "prefab": "Objects/model)" + n + R"(.glb", "description": "<b>Model )" + n +
                    R"(</b> with a description of a few words.", "shortVideoURL": "model)" + n +
                    R"(_short", "descriptionVideoURL": "model)" + n + R"(", "icon": "Icons/model)" + n +
                    R"(.png"})");
    }
  }
  ~Tree() {
    std::error_code ec;
    fs::remove_all(root, ec);
  }
};

Tree& GetTree(bool references) {
  static Tree with(true);
  static Tree without(false);
  return references ? with : without;
}

void BuildOnce(Engine& engine) {
  engine.LoadScene([](Scene& s) { s.CreateObject("Catalogue").AddComponent<Manager>(); });
  const auto& models = ModelContext::Instance->Models;
  if (!models || models->size() != kModels) throw std::runtime_error("wrong catalogue size");
}

// Cold: a fresh Assets service each time, so every record file is read and parsed.
// Argument: 1 = records with their three references (as shipped), 0 = bare records.
void BM_CatalogueBuildCold(benchmark::State& state) {
  Tree& tree = GetTree(state.range(0) != 0);
  log::Capture quiet;
  Prefs prefs(PrefsInFile(tree.root / "prefs.json"));
  prefs.SetString("CurrentLanguage", "English");
  for (auto _ : state) {
    state.PauseTiming();
    auto assets = std::make_unique<Assets>(tree.root / "resources");
    RegisterCatalogueRecords(*assets);
    Engine engine;
    engine.SetService<Assets>(assets.get());
    engine.SetService<Prefs>(&prefs);
    state.ResumeTiming();
    BuildOnce(engine);
    state.PauseTiming();
    ModelContext::Instance.reset();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * kModels);
}
BENCHMARK(BM_CatalogueBuildCold)->ArgName("references")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(10)->UseRealTime();

// Warm: the rebuild after a language change, with the records already in the loader's cache.
void BM_CatalogueBuildWarm(benchmark::State& state) {
  Tree& tree = GetTree(true);
  log::Capture quiet;
  Prefs prefs(PrefsInFile(tree.root / "prefs.json"));
  prefs.SetString("CurrentLanguage", "English");
  Assets assets(tree.root / "resources");
  RegisterCatalogueRecords(assets);
  Engine engine;
  engine.SetService<Assets>(&assets);
  engine.SetService<Prefs>(&prefs);
  BuildOnce(engine);
  for (auto _ : state) BuildOnce(engine);
  state.SetItemsProcessed(int64_t(state.iterations()) * kModels);
  ModelContext::Instance.reset();
}
BENCHMARK(BM_CatalogueBuildWarm)->Unit(benchmark::kMillisecond);

}  // namespace
