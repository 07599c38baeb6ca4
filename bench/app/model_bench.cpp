// The model tab and AR on this machine's software renderer, at 540x960.
//
// Needs a display for the window figures: run it under a private X server,
//   xvfb-run -a -s "-screen 0 1280x1024x24" build/bench/app/app_model_bench
// (without one those benchmarks are skipped and say so).
//
// - FramesModelTab: frames per second of the window drawing every frame as fast as it can,
//   with a drag turning the camera: the largest sample object (the steam engine), and
//   sphere100k.glb (../shared/testdata/bench) given to a model as its object.
// - FramesArPlaced: the same in AR after the steam engine's copy has been placed on the
//   simulated floor (the room, the indicator and the copy).
// - TapToFirstFrame: offscreen, from the press on a list entry to the first picture that
//   shows its 3D object (the entry's two frames, the copy, the drawing and the read-back);
//   cold (the object loaded for the first time) and warm (opened again).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "app/runner.h"
#include "app/script.h"
#include "bench_data.h"
#include "catalogue/main_menu.h"
#include "platform/assets/gltf_loader.h"
#include "platform/log/log.h"
#include "platform/prefs/desktop_file.h"
#include "platform/prefs/prefs.h"
#include "platform/render/offscreen.h"
#include "platform/desktop/window.h"
#include "platform/desktop/window_loop.h"
#include "platform/scene/scene.h"
#include "platform/ui/text.h"
#include "window_frames.h"

namespace {
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

const fs::path kResources = fs::path(VITRINE_SOURCE_DIR) / "resources";
const fs::path kBenchData = vitrine::bench::BenchData();
constexpr const char* kLargest = "Old Steam Engine";

// The list entry whose title is `title`, as a path.
std::string EntryPath(vitrine::app::HeadlessRunner& runner, const std::string& title) {
  vitrine::SceneObject* entries = runner.Find("Canvas/StartScreen/List/Entries");
  if (!entries) return {};
  for (const auto& e : entries->Children())
    if (auto* t = e->Find("Title"))
      if (auto* label = t->GetComponent<vitrine::ui::RichLabel>(); label && label->Text() == title)
        return "Canvas/StartScreen/List/Entries/" + e->Name();
  return {};
}

struct App {
  vitrine::bench::TempDir dir{"vitrine-model-bench"};
  vitrine::log::Capture quiet;
  vitrine::app::HeadlessRunner runner{{kResources, vitrine::PrefsInFile(dir.path / "prefs.json")}};
  bool Start(vitrine::Vector2 size) {
    runner.GetPrefs().SetString("CurrentLanguage", "English");
    runner.GetEngine().SetScreenSize(size);
    if (!runner.Start()) return false;
    runner.Step();
    return true;
  }
};

void FramesModelTab(benchmark::State& state, const std::string& benchFile) {
  auto window = vitrine::bench::OpenBenchWindow(state);
  if (!window) return;
  App app;
  if (!app.Start(window->DrawableSize())) {
    state.SkipWithError("the app did not start");
    return;
  }
  if (benchFile.empty()) {
    std::string entry = EntryPath(app.runner, kLargest);
    if (entry.empty() || !app.runner.Click(entry).empty()) {
      state.SkipWithError("the steam engine's entry is not there");
      return;
    }
  } else {
    if (std::string missing = vitrine::bench::MissingBenchData(benchFile); !missing.empty()) {
      state.SkipWithError(missing.c_str());
      return;
    }
    vitrine::Result<vitrine::LoadedGltf> loaded = vitrine::LoadGltf(kBenchData / benchFile, kBenchData);
    if (!loaded) {
      state.SkipWithError(loaded.Error().c_str());
      return;
    }
    auto model = std::make_shared<vitrine::Model>();
    model->title = benchFile;
    model->prefab = vitrine::AssetRef<vitrine::SceneObject>::Loaded(std::move(loaded->root), benchFile);
    vitrine::MainMenu::Instance->SetModel(model);
    app.runner.Step();
  }
  // The drag at the height of the model view's centre.
  vitrine::bench::CountWindowFrames(state, app.runner.GetEngine(), *window, vitrine::bench::Motion::DragAcross, 400);
}

void FramesArPlaced(benchmark::State& state) {
  auto window = vitrine::bench::OpenBenchWindow(state);
  if (!window) return;
  App app;
  if (!app.Start(window->DrawableSize())) {
    state.SkipWithError("the app did not start");
    return;
  }
  std::string entry = EntryPath(app.runner, kLargest);
  vitrine::app::ScriptCommand pose;
  pose.field = "pose";
  pose.numbers = {0.2f, 1.3f, -2.4f, -8, 38};
  if (entry.empty() || !app.runner.Click(entry).empty() || !app.runner.Device(pose).empty() ||
      !app.runner.Click("Canvas/DetailMenu/Pages/Root/Model/ShowAR").empty()) {
    state.SkipWithError("AR could not be opened");
    return;
  }
  app.runner.Step(40);
  app.runner.Tap(0.5f, 0.5f);
  vitrine::bench::CountWindowFrames(state, app.runner.GetEngine(), *window, vitrine::bench::Motion::Hover, 400);
}

void TapToFirstFrame(benchmark::State& state, bool warm) {
  auto made = vitrine::render::OffscreenRenderer::Create(nullptr)  /* text as bars */;
  if (!made) {
    state.SkipWithError(made.Error().c_str());
    return;
  }
  auto& offscreen = *made;
  for (auto _ : state) {
    state.PauseTiming();
    App app;
    app.runner.GetEngine().SetService<vitrine::ui::FrameDrawList>(&offscreen->DrawList());
    if (!app.Start({540, 960})) {
      state.SkipWithError("the app did not start");
      return;
    }
    std::string entry = EntryPath(app.runner, kLargest);
    if (warm) {
      app.runner.Click(entry);
      app.runner.Click("Canvas/DetailMenu/Back");
    }
    state.ResumeTiming();
    app.runner.Click(entry);
    vitrine::render::Picture picture = offscreen->Capture(*app.runner.ActiveScene(), 540, 960);
    benchmark::DoNotOptimize(picture.rgba.data());
    state.PauseTiming();
    if (!app.runner.Find("steam_engine")) state.SkipWithError("the object did not show");
    state.ResumeTiming();
  }
}

BENCHMARK_CAPTURE(FramesModelTab, steam_engine, std::string())
    ->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
BENCHMARK_CAPTURE(FramesModelTab, sphere100k, std::string("sphere100k.glb"))
    ->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
BENCHMARK(FramesArPlaced)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
BENCHMARK_CAPTURE(TapToFirstFrame, cold, false)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK_CAPTURE(TapToFirstFrame, warm, true)->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace


