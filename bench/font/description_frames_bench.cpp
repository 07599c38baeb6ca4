// What a screen with a huge description costs a frame: the frame's layout (a label fitted to
// its text inside a scroll view) and the text painter's work for the draw list, without GL.
// The description holds 1,000,000 characters of styled text. FirstFrame lays it out once;
// SteadyFrames are the frames after it, where nothing changes (the figure a screen left open
// costs, per frame); ScrolledFrames move the content a little each frame, as a reader does.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "platform/font/layout.h"
#include "platform/log/log.h"
#include "platform/render/font_text_painter.h"
#include "platform/scene/engine.h"
#include "platform/ui/font_measure.h"
#include "platform/ui/ui.h"

namespace vitrine {
namespace {

std::string HugeDescription() {
  std::string s;
  const std::string paragraph =
      "<b>Die Dampfmaschine</b> wurde <i>restauriert</i> und ist <u>voll funktionsfähig</u>; "
      "<color=#FF8000>Ağırlık</color> 12 t, Baujahr 1880, Leistung 40 PS. ";
  while (s.size() < 1'000'000) s += paragraph;
  return s;
}

struct DescriptionScreen {
  std::shared_ptr<font::FontSet> fonts = font::DiscoverFonts();
  std::unique_ptr<ui::TextMeasure> measure = ui::MakeFontMeasure(fonts);  // outlives the engine
  Engine engine;
  std::unique_ptr<render::TextPainter> painter = render::MakeTextPainter(fonts);
  ui::RectLayout* content = nullptr;

  DescriptionScreen() {
    engine.SetService<ui::TextMeasure>(measure.get());
    engine.SetScreenSize({1080, 1920});
    engine.LoadScene([&](Scene& s) {
      SceneObject& canvas = s.CreateObject("Canvas");
      canvas.AddComponent<ui::Canvas>().referenceResolution = {1080, 1920};
      SceneObject& viewport = s.CreateObject("Scroll", &canvas.GetTransform());
      ui::Layout(viewport).clipsChildren = true;
      SceneObject& text = s.CreateObject("Text", &viewport.GetTransform());
      auto& r = ui::Layout(text);
      r.anchorMin = {0, 1};
      r.anchorMax = {1, 1};
      r.pivot = {0.5f, 1};
      content = &r;
      auto& label = text.AddComponent<ui::RichLabel>();
      label.fontSize = 40;
      label.fitHeight = true;
      label.SetText(HugeDescription());
    });
  }

  // One frame: the engine's frame (layout included), then the text of the draw list painted.
  std::size_t Frame() {
    engine.Step();
    std::vector<ui::DrawItem> items = ui::BuildDrawList(*engine.ActiveScene());
    painter->BeginFrame(items);
    std::size_t quads = 0;
    for (const ui::DrawItem& item : items)
      if (auto* label = dynamic_cast<const ui::TextGraphic*>(item.graphic))
        quads += painter->Paint(*label, item.screenRect, item.scale, item.color).quads.size();
    return quads;
  }
};

void FirstFrame(benchmark::State& state) {
  log::Capture quiet;
  for (auto _ : state) {
    state.PauseTiming();
    auto screen = std::make_unique<DescriptionScreen>();
    state.ResumeTiming();
    benchmark::DoNotOptimize(screen->Frame());
    state.PauseTiming();
    screen.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(FirstFrame)->Iterations(3)->Unit(benchmark::kMillisecond);

void SteadyFrames(benchmark::State& state) {
  log::Capture quiet;
  DescriptionScreen screen;
  screen.Frame();
  std::size_t quads = 0;
  for (auto _ : state) quads = screen.Frame();
  state.counters["quads"] = double(quads);
}
BENCHMARK(SteadyFrames)->Unit(benchmark::kMillisecond);

void ScrolledFrames(benchmark::State& state) {
  log::Capture quiet;
  DescriptionScreen screen;
  screen.Frame();
  float y = 0;
  for (auto _ : state) {
    y += 7;
    screen.content->SetPosition({0, y});
    benchmark::DoNotOptimize(screen.Frame());
  }
}
BENCHMARK(ScrolledFrames)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vitrine
