// What the fonts cost: finding and loading them at start, shaping and laying out text, and
// glyph bitmaps for a renderer's atlas.
//
// FirstDiscovery runs once and first, so it is the process's first fontconfig start (its
// configuration and caches read, the regular face mapped): the figure the app's start pays,
// together with StartMeasure (discovery again, plus the first measure of the start screen's
// labels). The rest are steady-state figures: the measure a frame does for labels it has seen,
// laying out a description, shaping and laying out a huge text (bytes per second: it must stay
// linear, also with directions and faces changing every word), one glyph bitmap, and filling an atlas with a language page's letters.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "platform/font/atlas.h"
#include "platform/font/layout.h"
#include "platform/log/log.h"
#include "platform/ui/font_measure.h"

namespace vitrine::font {
namespace {

const char* const kStartScreen[] = {
    "Modelle", "Sprache", "Dampfmaschine", "Teleskop", "Buharlı makine", "Işık ve gölge",
    "<b>Größe</b> und <i>Gewicht</i>", "Dil seçin", "Zurück", "Geri",
};

std::string Description(int copy) {
  std::string s;
  for (int i = 0; i < 12; ++i)
    s += "<b>Die Dampfmaschine</b> von " + std::to_string(1880 + i + copy) +
         " wurde <i>restauriert</i> und ist <u>voll funktionsfähig</u>; <color=#FF8000>Ağırlık</color> 12 t. ";
  return s;
}

std::shared_ptr<FontSet> Fonts() {
  static std::shared_ptr<FontSet> fonts = [] {
    auto found = FontSet::Discover();
    return found ? *found : nullptr;
  }();
  return fonts;
}

void FirstDiscovery(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(FontSet::Discover());
}
BENCHMARK(FirstDiscovery)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void Discovery(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(FontSet::Discover());
}
BENCHMARK(Discovery)->Unit(benchmark::kMillisecond)->UseRealTime();

void StartMeasure(benchmark::State& state) {
  log::Capture quiet;
  for (auto _ : state) {
    auto measure = ui::MakeFontMeasure(DiscoverFonts());
    for (const char* label : kStartScreen)
      benchmark::DoNotOptimize(measure->Size(ui::ParseMarkup(label), 900));
  }
}
BENCHMARK(StartMeasure)->Unit(benchmark::kMillisecond)->UseRealTime();

void MeasureSeenLabels(benchmark::State& state) {
  auto measure = ui::MakeFontMeasure(Fonts());
  std::vector<std::vector<ui::TextRun>> runs;
  for (const char* label : kStartScreen) runs.push_back(ui::ParseMarkup(label));
  for (auto _ : state)
    for (const auto& r : runs) benchmark::DoNotOptimize(measure->Size(r, 900));
  state.SetItemsProcessed(state.iterations() * std::int64_t(runs.size()));
}
BENCHMARK(MeasureSeenLabels)->Unit(benchmark::kMicrosecond);

void LayoutDescription(benchmark::State& state) {
  auto fonts = Fonts();
  bool fresh = state.range(0) != 0;
  auto runs = ui::ParseMarkup(Description(0));
  int copy = 0;
  for (auto _ : state) {
    if (fresh) {
      state.PauseTiming();
      runs = ui::ParseMarkup(Description(++copy));  // new texts: shaped again
      state.ResumeTiming();
    }
    benchmark::DoNotOptimize(LayoutText(*fonts, runs, {900, 900, 0, ui::HorizontalAlign::Center}));
  }
  state.SetLabel(fresh ? "new text each time" : "shapes cached");
}
BENCHMARK(LayoutDescription)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void LayoutHugeText(benchmark::State& state) {
  auto fonts = Fonts();
  std::string text;
  while (text.size() < std::size_t(state.range(0))) text += "Ağaç Straße über ";
  auto runs = ui::ParseMarkup(text);
  for (auto _ : state) benchmark::DoNotOptimize(LayoutText(*fonts, runs, {600}));
  state.SetBytesProcessed(state.iterations() * std::int64_t(text.size()));
}
BENCHMARK(LayoutHugeText)->Arg(1 << 18)->Arg(1 << 20)->Unit(benchmark::kMillisecond);

// Directions that change every word (Hebrew and Latin words in turn) and fallback faces (CJK):
// still linear, bytes per second the same for both sizes.
void LayoutHugeMixedText(benchmark::State& state) {
  auto fonts = Fonts();
  std::string text;
  while (text.size() < std::size_t(state.range(0))) text += "Ağaç שלום über 日本 ";
  auto runs = ui::ParseMarkup(text);
  for (auto _ : state) benchmark::DoNotOptimize(LayoutText(*fonts, runs, {600}));
  state.SetBytesProcessed(state.iterations() * std::int64_t(text.size()));
}
BENCHMARK(LayoutHugeMixedText)->Arg(1 << 16)->Arg(1 << 18)->Unit(benchmark::kMillisecond);

void ShapeHugeText(benchmark::State& state) {
  auto fonts = Fonts();
  std::string text;
  while (text.size() < std::size_t(state.range(0))) text += "Ağaç Straße über ";
  for (auto _ : state) benchmark::DoNotOptimize(fonts->Shape(text, FaceStyle::Regular, 32));
  state.SetBytesProcessed(state.iterations() * std::int64_t(text.size()));
}
BENCHMARK(ShapeHugeText)->Arg(1 << 18)->Arg(1 << 20)->Unit(benchmark::kMillisecond);

void RasterizeGlyph(benchmark::State& state) {
  auto fonts = Fonts();
  std::uint32_t glyph = fonts->Shape("ğ", FaceStyle::Bold, 32).glyphs[0].glyph;
  for (auto _ : state)
    benchmark::DoNotOptimize(fonts->Rasterize({FaceStyle::Bold, glyph, std::uint16_t(state.range(0))}));
}
BENCHMARK(RasterizeGlyph)->Arg(32)->Arg(128)->Unit(benchmark::kMicrosecond);

void FillAtlas(benchmark::State& state) {
  auto fonts = Fonts();
  std::vector<TextLayout> layouts;
  for (const char* label : kStartScreen) layouts.push_back(LayoutText(*fonts, ui::ParseMarkup(label)));
  layouts.push_back(LayoutText(*fonts, ui::ParseMarkup(Description(0))));
  std::size_t glyphs = 0;
  for (auto _ : state) {
    GlyphAtlas atlas;
    for (const TextLayout& t : layouts)
      for (const PlacedGlyph& g : t.glyphs) atlas.Find(*fonts, {g.style, g.glyph, PixelSize(g.size * 1.5f), g.face});
    glyphs = atlas.GlyphCount();
    benchmark::DoNotOptimize(atlas.Pixels().data());
  }
  state.counters["glyphs"] = double(glyphs);
}
BENCHMARK(FillAtlas)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vitrine::font
