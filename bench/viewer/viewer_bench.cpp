// One engine frame with the free-look camera under a one-finger drag: input applied, the
// camera's zoom and rotate passes, the frame's bookkeeping. The "gate closed" case is the same
// scene with the pointer outside the view (the camera returns at once), so the difference is
// the camera's own share. The time column is nanoseconds per frame.
#include <benchmark/benchmark.h>

#include "platform/scene/engine.h"
#include "platform/scene/render_components.h"
#include "platform/ui/button.h"
#include "viewer/free_look_camera.h"

namespace {

using namespace vitrine;
using vitrine::viewer::FreeLookCamera;

void RunFrames(benchmark::State& state, bool pointerOver) {
  Engine engine;
  FreeLookCamera* cam = nullptr;
  SceneObject* model = nullptr;
  engine.LoadScene([&](Scene& s) {
    model = &s.CreateObject("Model");
    SceneObject& o = s.CreateObject("Main Camera");
    o.AddComponent<Camera>();
    cam = &o.AddComponent<FreeLookCamera>();
    cam->initPos = {0, 0, -20};
    cam->zoomButton = s.CreateObject("ZoomIn").AddComponent<ui::Button>().GetHandle<ui::Button>();
    cam->zoomOutButton = s.CreateObject("ZoomOut").AddComponent<ui::Button>().GetHandle<ui::Button>();
  });
  cam->SetCameraTarget(true, model->GetTransform().GetHandle());
  cam->SetPointer(pointerOver);

  InputFrame began;
  began.touches.push_back({0, {400, 300}, {0, 0}, 1 / 60.f, TouchPhase::Began});
  engine.GetInput().Apply(began);
  engine.Step();

  // Back and forth, so the angles stay in a normal range however long it runs.
  InputFrame moves[2];
  moves[0].touches.push_back({0, {406, 303}, {6, 3}, 1 / 60.f, TouchPhase::Moved});
  moves[1].touches.push_back({0, {400, 300}, {-6, -3}, 1 / 60.f, TouchPhase::Moved});
  int i = 0;
  for (auto _ : state) {
    engine.GetInput().Apply(moves[i]);
    engine.Step();
    i ^= 1;
  }
  benchmark::DoNotOptimize(cam->GetTransform().Position());
  state.SetLabel(pointerOver ? "drag over the view" : "gate closed");
}

void BM_FreeLookFrameWithDrag(benchmark::State& state) { RunFrames(state, true); }
void BM_FreeLookFrameGateClosed(benchmark::State& state) { RunFrames(state, false); }

BENCHMARK(BM_FreeLookFrameWithDrag);
BENCHMARK(BM_FreeLookFrameGateClosed);

}  // namespace
