// What one frame of the user interface costs on a screen like the start screen: a scrolling
// list of N entries (image, button, title and a rich label each) under a canvas, with a
// dispatcher. Figures: a whole engine frame with the mouse moving over the list (layout
// refresh, draw list, hit test, hover events), the draw list alone, and parsing a long
// marked-up description.
#include <benchmark/benchmark.h>

#include <string>

#include "platform/scene/engine.h"
#include "platform/ui/ui.h"

namespace vitrine::ui {
namespace {

void BuildList(Scene& s, int entries) {
  s.CreateObject("EventSystem").AddComponent<PointerDispatcher>();
  SceneObject& canvas = s.CreateObject("Canvas");
  canvas.AddComponent<Canvas>();
  SceneObject& view = s.CreateObject("View", &canvas.GetTransform());
  Layout(view).offsetMax = {0, -300};
  view.AddComponent<Image>();
  SceneObject& viewport = s.CreateObject("Viewport", &view.GetTransform());
  Layout(viewport).clipsChildren = true;
  SceneObject& content = s.CreateObject("Content", &viewport.GetTransform());
  Layout(content).Place({0, 1}, {1, 1}, {0.5f, 1}, {0, 0}, {1080, 0});
  content.AddComponent<VerticalList>().spacing = 8;
  for (int i = 0; i < entries; ++i) {
    SceneObject& entry = s.CreateObject("Entry" + std::to_string(i), &content.GetTransform());
    Layout(entry).SetSize({1080, 160});
    entry.AddComponent<Image>();
    entry.AddComponent<Button>();
    SceneObject& icon = s.CreateObject("Icon", &entry.GetTransform());
    Layout(icon).Place({0, 0.5f}, {0, 0.5f}, {0, 0.5f}, {16, 0}, {128, 128});
    icon.AddComponent<Image>().raycastTarget = false;
    SceneObject& title = s.CreateObject("Title", &entry.GetTransform());
    Layout(title).offsetMin = {160, 0};
    auto& label = title.AddComponent<RichLabel>();
    label.raycastTarget = false;
    label.SetText("<b>Model</b> number " + std::to_string(i));
  }
  auto& sv = view.AddComponent<ScrollView>();
  sv.viewport = viewport.GetComponent<RectLayout>()->GetHandle<RectLayout>();
  sv.content = content.GetComponent<RectLayout>()->GetHandle<RectLayout>();
}

void BM_FrameWithPointerOverList(benchmark::State& state) {
  Engine engine;
  engine.LoadScene([&](Scene& s) { BuildList(s, int(state.range(0))); });
  float y = 400;
  for (auto _ : state) {
    InputFrame f;
    y = y > 1500 ? 400 : y + 37;  // crosses an entry every few frames
    f.mousePosition = {540, y};
    f.mouseDelta = {0, 37};
    engine.GetInput().Apply(f);
    engine.Step();
  }
  state.SetLabel(std::to_string(state.range(0)) + " entries");
}
BENCHMARK(BM_FrameWithPointerOverList)->Arg(20)->Arg(100)->Arg(500);

void BM_BuildDrawList(benchmark::State& state) {
  Engine engine;
  Scene& scene = engine.LoadScene([&](Scene& s) { BuildList(s, int(state.range(0))); });
  engine.Step();
  std::size_t items = 0;
  for (auto _ : state) {
    auto list = BuildDrawList(scene);
    items = list.size();
    benchmark::DoNotOptimize(list.data());
  }
  state.counters["graphics"] = double(items);
}
BENCHMARK(BM_BuildDrawList)->Arg(20)->Arg(100)->Arg(500);

void BM_ParseDescription(benchmark::State& state) {
  std::string text;
  while (text.size() < std::size_t(state.range(0)))
    text += "The <b>engine</b> was built in <color=#FF8000>1880</color> and <i>restored</i> in 1990.<br>"
            "<size=80%>It ran until the line closed.</size> ";
  for (auto _ : state) {
    auto runs = ParseMarkup(text);
    benchmark::DoNotOptimize(runs.data());
  }
  state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(text.size()));
}
BENCHMARK(BM_ParseDescription)->Arg(2000)->Arg(20000);

}  // namespace
}  // namespace vitrine::ui
