// Engine figures: building objects, cloning a list-entry template, an idle frame.
#include <benchmark/benchmark.h>

#include "platform/scene/engine.h"

namespace vitrine {
namespace {

// Times three engine workloads: building and tearing down a populated scene, cloning a small
// object tree into a live scene, and stepping an engine whose components do no work of their own.
// Each benchmark owns its Engine, so no scene carries over from one to the next. Idle supplies the
// data a clone has to copy, and Ticker adds a per-frame override.
class Idle : public Component {
  VITRINE_COMPONENT(Idle)
 public:
  Handle<SceneObject> ref;
  int counter = 0;
};
class Ticker : public Component {
  VITRINE_COMPONENT(Ticker)
 public:
  int ticks = 0;
 protected:
  void OnUpdate() override { ++ticks; }
};

void CreateObjects(benchmark::State& state) {
  for (auto _ : state) {
    // Declared inside the loop so that the engine's destruction is timed along with the building.
    Engine engine;
    engine.LoadScene([](Scene& s) {
      for (int i = 0; i < 10000; ++i) {
        auto& o = s.CreateObject("Object");
        o.AddComponent<Idle>();
        o.AddComponent<Idle>();
        o.AddComponent<Ticker>();
      }
    });
    benchmark::DoNotOptimize(engine.ActiveScene());
  }
  state.SetLabel("10,000 objects x 3 components, created and destroyed");
}
BENCHMARK(CreateObjects)->Unit(benchmark::kMillisecond);

// A list entry: root with entry component, a label, an icon, a button with its own label.
std::unique_ptr<SceneObject> EntryTemplate(Scene& s) {
  auto& root = s.CreateObject("Entry");
  auto& title = s.CreateObject("Title", &root.GetTransform());
  auto& icon = s.CreateObject("Icon", &root.GetTransform());
  auto& button = s.CreateObject("Button", &root.GetTransform());
  auto& buttonLabel = s.CreateObject("Label", &button.GetTransform());
  // The handles point at objects within the entry itself, so the template holds references between
  // its own parts.
  root.AddComponent<Idle>().ref = title.GetHandle();
  root.AddComponent<Idle>().ref = icon.GetHandle();
  title.AddComponent<Idle>();
  icon.AddComponent<Idle>();
  button.AddComponent<Idle>().ref = buttonLabel.GetHandle();
  buttonLabel.AddComponent<Idle>();
  auto t = CloneAsTemplate(root);
  return t;
}

void CloneListEntry(benchmark::State& state) {
  Engine engine;
  engine.LoadScene([](Scene&) {});
  Scene& s = *engine.ActiveScene();
  auto tmpl = EntryTemplate(s);
  SceneObject* container = &s.CreateObject("Container");
  for (auto _ : state) {
    for (int i = 0; i < 10000; ++i) s.Instantiate(*tmpl, &container->GetTransform());
    // Each round adds 10,000 x 5 = 50,000 objects. They are cleared with the clock stopped, or the
    // scene would grow from one iteration to the next.
    state.PauseTiming();
    s.Destroy(*container);
    engine.Step();
    container = &s.CreateObject("Container");
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * 10000);
  state.SetLabel("5-object entry into a live scene; items/s = clones/s");
}
BENCHMARK(CloneListEntry)->Unit(benchmark::kMillisecond);

void IdleFrame(benchmark::State& state) {
  Engine engine;
  engine.LoadScene([](Scene& s) {
    for (int i = 0; i < 1000; ++i) {
      auto& parent = s.CreateObject("Group");
      for (int k = 0; k < 10; ++k) s.CreateObject("Leaf", &parent.GetTransform()).AddComponent<Idle>();
    }
  });
  // One step before timing keeps the first frame's work out of the figure.
  engine.Step();
  for (auto _ : state) engine.Step();
  state.SetLabel("one frame over 10,000 idle components");
}
BENCHMARK(IdleFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace vitrine
