// The start screen's list over a generated catalogue of 1,000 and 100,000 models ("Model
// Number N", no icons to decode), in a scene laid out like the app's: a scroll view whose
// content is a vertical list, entries copied from a template with a background, a button,
// an icon and a rich-text title.
//   BM_FirstFill   the scene loaded and its first frame: the search menu's first FillWidgets
//                  (one entry created per model) and the layout of the frame that shows them.
//                  Target: under 10 ms for 1,000 models.
//   BM_Search      a submitted keyword ("number 7": about 11% of the titles) from the full list,
//                  with its refill and the frame that ends it (surplus entries destroyed).
//                  Target: under 2 ms for 1,000 models.
//   BM_Widen       the empty keyword after that search: every entry back.
//   BM_Refill      the empty keyword on the full list: every entry rewritten in place.
//                  Target: under 50 ms for 100,000 models.
//   BM_Frame       one frame of the full list once it has settled, drawn as a window draws it
//                  (the frame's draw list built after the late updates), at 1,000, 10,000 and
//                  100,000 models. Target: at 100,000 at most twice the figure at 1,000.
//   BM_ScrollFrame the same frame while the list scrolls: each frame moves the view by one
//                  wheel notch (80 units) further down, from the top.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "catalogue/model_context.h"
#include "catalogue/search_menu.h"
#include "platform/log/log.h"
#include "platform/scene/engine.h"
#include "platform/ui/graphic.h"
#include "platform/ui/ui.h"

namespace {

using namespace vitrine;

void MakeCatalogue(int n) {
  auto context = std::make_shared<ModelContext>();
  context->Models.emplace();
  context->Models->reserve(std::size_t(n));
  for (int i = 0; i < n; ++i) {
    auto m = std::make_shared<Model>();
    m->name = "Model" + std::to_string(i);
    m->title = "Model Number " + std::to_string(i);
    context->Models->push_back(std::move(m));
  }
  ModelContext::Instance = std::move(context);
}

void BuildListScene(Scene& s) {
  s.CreateObject("Pointer").AddComponent<ui::PointerDispatcher>();
  SceneObject& canvas = s.CreateObject("Canvas");
  canvas.AddComponent<ui::Canvas>();
  SceneObject& screen = canvas.CreateChild("StartScreen");
  ui::Layout(screen);
  auto& menu = screen.AddComponent<SearchMenu>();
  SceneObject& field = screen.CreateChild("Search");
  ui::Layout(field).Place({0, 1}, {1, 1}, {0.5f, 1}, {0, -180}, {-80, 120});
  field.AddComponent<ui::Image>();
  auto& input = field.AddComponent<ui::TextField>();
  input.textLabel = field.CreateChild("Text").AddComponent<ui::Label>().GetHandle<ui::TextGraphic>();
  menu.inputField = input.GetHandle<ui::TextField>();

  SceneObject& list = screen.CreateChild("List");
  auto& listRect = ui::Layout(list);
  listRect.offsetMin = {40, 220};
  listRect.offsetMax = {-40, -330};
  listRect.clipsChildren = true;
  list.AddComponent<ui::Image>();
  auto& view = list.AddComponent<ui::ScrollView>();
  SceneObject& entries = list.CreateChild("Entries");
  auto& content = ui::Layout(entries);
  content.anchorMin = {0, 1};
  content.pivot = {0.5f, 1};
  entries.AddComponent<ui::VerticalList>().spacing = 12;
  view.content = content.GetHandle<ui::RectLayout>();
  menu._container = entries.GetTransform().GetHandle();

  auto entry = MakeTemplate("Entry");
  auto& r = ui::Layout(*entry);
  r.anchorMin = {0, 1};
  r.pivot = {0.5f, 1};
  r.offsetMin = {0, -160};
  r.clipsChildren = true;
  entry->AddComponent<ui::Image>();
  auto& button = entry->AddComponent<ui::Button>();
  auto& widget = entry->AddComponent<ModelItemWidget>();
  button.onClick.Subscribe(&widget, &ModelItemWidget::ButtonClicked);
  SceneObject& icon = entry->CreateChild("Icon");
  ui::Layout(icon).Place({0, 0.5f}, {0, 0.5f}, {0, 0.5f}, {16, 0}, {128, 128});
  widget._iconImage = icon.AddComponent<ui::Image>().GetHandle<ui::Image>();
  SceneObject& title = entry->CreateChild("Title");
  auto& t = ui::Layout(title);
  t.offsetMin = {168, 8};
  t.offsetMax = {-20, -8};
  widget._titleText = title.AddComponent<ui::RichLabel>().GetHandle<ui::RichLabel>();
  menu._prefab = std::move(entry);
}

ui::TextField& Field(Engine& engine) {
  return *engine.ActiveScene()->Find("Canvas/StartScreen/Search")->GetComponent<ui::TextField>();
}
std::size_t Shown(Engine& engine) {
  return engine.ActiveScene()->FindAll<SearchMenu>().front()->Items().size();
}

void BM_FirstFill(benchmark::State& state) {
  log::Capture quiet;
  MakeCatalogue(int(state.range(0)));
  for (auto _ : state) {
    Engine engine;
    engine.LoadScene(BuildListScene);
    engine.Step();
    if (Shown(engine) != std::size_t(state.range(0))) state.SkipWithError("the list is not full");
    state.PauseTiming();
    engine.LoadScene([](Scene&) {});  // the old scene's teardown is not part of the figure
    state.ResumeTiming();
  }
  state.counters["entries"] = double(state.range(0));
  ModelContext::Instance.reset();
}
BENCHMARK(BM_FirstFill)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();

// Submits `word` through the field's submit event and runs the frame that ends it.
void Submit(Engine& engine, const std::string& word) {
  Field(engine).onSubmit.Raise(word);
  engine.Step();
}

void BM_Search(benchmark::State& state) {
  log::Capture quiet;
  MakeCatalogue(int(state.range(0)));
  Engine engine;
  engine.LoadScene(BuildListScene);
  engine.Step();
  std::size_t matches = 0;
  for (auto _ : state) {
    state.PauseTiming();
    Submit(engine, "");
    state.ResumeTiming();
    Submit(engine, "number 7");
    matches = Shown(engine);
  }
  state.counters["matches"] = double(matches);
  ModelContext::Instance.reset();
}
BENCHMARK(BM_Search)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Widen(benchmark::State& state) {
  log::Capture quiet;
  MakeCatalogue(int(state.range(0)));
  Engine engine;
  engine.LoadScene(BuildListScene);
  engine.Step();
  for (auto _ : state) {
    state.PauseTiming();
    Submit(engine, "number 7");
    state.ResumeTiming();
    Submit(engine, "");
  }
  state.counters["entries"] = double(Shown(engine));
  ModelContext::Instance.reset();
}
BENCHMARK(BM_Widen)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Refill(benchmark::State& state) {
  log::Capture quiet;
  MakeCatalogue(int(state.range(0)));
  Engine engine;
  engine.LoadScene(BuildListScene);
  engine.Step();
  for (auto _ : state) Submit(engine, "");
  state.counters["entries"] = double(Shown(engine));
  ModelContext::Instance.reset();
}
BENCHMARK(BM_Refill)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Frame(benchmark::State& state) {
  log::Capture quiet;
  MakeCatalogue(int(state.range(0)));
  Engine engine;
  ui::FrameDrawList drawn;
  engine.SetService<ui::FrameDrawList>(&drawn);
  std::size_t items = 0;
  engine.drawHook = [&](Scene& scene) { items = drawn.Build(scene).size(); };
  engine.LoadScene(BuildListScene);
  for (int i = 0; i < 3; ++i) engine.Step();
  if (Shown(engine) != std::size_t(state.range(0))) state.SkipWithError("the list is not full");
  for (auto _ : state) engine.Step();
  state.counters["entries"] = double(state.range(0));
  state.counters["drawn"] = double(items);
  ModelContext::Instance.reset();
}
BENCHMARK(BM_Frame)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_ScrollFrame(benchmark::State& state) {
  log::Capture quiet;
  MakeCatalogue(int(state.range(0)));
  Engine engine;
  ui::FrameDrawList drawn;
  engine.SetService<ui::FrameDrawList>(&drawn);
  std::size_t items = 0;
  engine.drawHook = [&](Scene& scene) { items = drawn.Build(scene).size(); };
  engine.LoadScene(BuildListScene);
  for (int i = 0; i < 3; ++i) engine.Step();
  if (Shown(engine) != std::size_t(state.range(0))) state.SkipWithError("the list is not full");
  auto& view = *engine.ActiveScene()->Find("Canvas/StartScreen/List")->GetComponent<ui::ScrollView>();
  const float range = view.ScrollRange();
  float down = 0;
  for (auto _ : state) {
    down = down + 80 > range ? 0 : down + 80;
    view.SetVerticalPosition(range > 0 ? 1 - down / range : 1);
    engine.Step();
  }
  state.counters["entries"] = double(state.range(0));
  state.counters["drawn"] = double(items);
  ModelContext::Instance.reset();
}
BENCHMARK(BM_ScrollFrame)->Arg(1000)->Arg(100000)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace
