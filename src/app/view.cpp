#include "app/view.h"

#include <algorithm>
#include <cmath>
#include <iostream>

#include "app/screenshot.h"
#include "platform/assets/gltf_loader.h"
#include "platform/font/layout.h"
#include "platform/log/log.h"
#include "platform/scene/engine.h"
#include "platform/scene/render_components.h"
#include "platform/scene/scene.h"
#include "platform/ui/font_measure.h"
#include "viewer/find_pivot.h"
#include "viewer/free_look_camera.h"

namespace vitrine::app {

namespace {

constexpr float kStartHeight = 1.8f;  // where FreeLookCamera::MoveToInitialPosition stands
constexpr float kFieldOfView = 40;
constexpr float kMargin = 1.2f;       // room around the object, as a factor of its size

// The box around every mesh renderer below `root`, in world space; none when it has none.
std::optional<Bounds> BoundsOf(const SceneObject& root) {
  std::optional<Bounds> out;
  for (MeshRenderer* r : root.GetComponentsInChildren<MeshRenderer>(false)) {
    if (!r->mesh) continue;
    Bounds b = r->WorldBounds();
    if (!out) out = b;
    else out->Encapsulate(b);
  }
  return out;
}

// Where the camera stands for an object with these bounds on this screen.
struct Framing {
  Bounds bounds;
  float radius, distance, drop;
  Vector3 centre;
  // The largest numbers the camera works with stay finite: an object wider than a float holds
  // with room around it cannot be framed (the picture would be black).
  bool Finite() const {
    float farthest = std::max(distance * 4, distance + radius * 4);
    return bounds.center.IsFinite() && bounds.extents.IsFinite() && std::isfinite(radius) &&
           std::isfinite(farthest) && std::isfinite(drop) && centre.IsFinite();
  }
};

Framing FrameFor(const SceneObject& model, Vector2 screen) {
  Framing f;
  f.bounds = BoundsOf(model).value_or(Bounds{model.GetTransform().Position(), {0.5f, 0.5f, 0.5f}});
  const Bounds& bounds = f.bounds;
  f.radius = std::max(bounds.extents.Length(), 1e-3f);
  float aspect = screen.x > 0 && screen.y > 0 ? screen.x / screen.y : 1;
  float halfVertical = kFieldOfView / 2 * kDegToRad;
  float halfHorizontal = std::atan(std::tan(halfVertical) * aspect);
  // Far enough that the box's front fits both fields of view, measured from its nearest side.
  float across = std::max(bounds.extents.x, bounds.extents.z);
  float distance = std::max(across / std::tan(halfHorizontal), bounds.extents.y / std::tan(halfVertical)) * kMargin + across;
  f.distance = std::max(distance, f.radius * 1.05f);
  // The camera looks down at the centre by about 15 degrees from its starting height.
  f.drop = f.distance * 0.25f;
  f.centre = {0, kStartHeight - f.drop, 0};
  return f;
}

}  // namespace

std::optional<std::string> FramingProblem(const SceneObject& object, Vector2 screen) {
  Framing f = FrameFor(object, screen);
  if (f.Finite()) return std::nullopt;
  return "the object is too large to frame: its bounds (" + ToString(f.bounds.Size()) +
         " across) leave no finite distance to look at it from";
}

void BuildViewScene(Scene& scene, const SceneObject& object, Vector2 screen, float exposure) {
  SceneObject& model = scene.Instantiate(object);
  const Framing f = FrameFor(model, screen);
  const Bounds& bounds = f.bounds;
  const float radius = f.radius, distance = f.distance, drop = f.drop;
  const Vector3 centre = f.centre;
  model.GetTransform().SetPosition(model.GetTransform().Position() + (centre - bounds.center));

  SceneObject& pivot = scene.CreateObject("Pivot");
  pivot.GetTransform().SetPosition(centre);

  SceneObject& cameraObject = scene.CreateObject("Camera");
  Camera& camera = cameraObject.AddComponent<Camera>();
  camera.fieldOfView = kFieldOfView;
  camera.nearClip = std::max(distance - radius * 4, distance * 0.01f);
  camera.farClip = distance + radius * 4;
  // As the model tab shows it (model_scene.cpp): the same backdrop and ground shadow.
  camera.background = {0.66f, 0.67f, 0.69f, 1};
  camera.backgroundBelow = {0.42f, 0.43f, 0.45f, 1};
  camera.groundShadows = true;
  camera.exposure = exposure;
  auto& look = cameraObject.AddComponent<viewer::FreeLookCamera>();
  float horizontal = distance * std::sqrt(std::max(1 - (drop / distance) * (drop / distance), 0.0f));
  look.initPos = {0, 0, horizontal};  // in front: the object's front faces +z
  look.cameraZoomRangeZAxis = {radius * 1.2f, distance * 4};
  look.zoomSensitivity = distance * 0.1f;
  look.SetCameraTarget(true, pivot.GetTransform().GetHandle());
  look.SetPointer(true);  // the whole screen is the view

  // Space makes a pivot at the centre of the object's meshes (find_pivot.h).
  std::vector<Handle<Transform>> parts;
  for (MeshRenderer* r : model.GetComponentsInChildren<MeshRenderer>(false))
    parts.push_back(r->GetTransform().GetHandle());
  if (!parts.empty()) scene.CreateObject("FindPivot").AddComponent<viewer::FindPivot>().SetTargets(std::move(parts));
}

int RunView(const ViewOptions& options) {
  Result<LoadedGltf> loaded = LoadGltf(options.file, options.file.parent_path());
  if (!loaded) {
    std::cerr << "vitrine view: " << loaded.Error() << "\n";
    return 1;
  }
  for (const std::string& w : loaded->warnings) log::Warning(w);
  const SceneObject& object = *loaded->root;
  if (auto why = FramingProblem(object, options.size)) {
    std::cerr << "vitrine view: " << log::Quote(options.file.string()) << ": " << *why << "\n";
    return 1;
  }
  if (!options.screenshot) {
    std::shared_ptr<AppWindow> window =
        OpenWindow(options.openWindow, "Vitrine: " + options.file.filename().string(), options.size);
    if (!window) return 1;
    // Held by the window's end, which may come after this returns (AppWindow::Run).
    struct Running {
      LoadedGltf loaded;
      std::unique_ptr<ui::TextMeasure> measure;
      Engine engine;  // last: it goes first
    };
    auto running = std::make_shared<Running>();
    running->loaded = *std::move(loaded);
    running->measure = ui::MakeFontMeasure(options.fonts);
    Engine& engine = running->engine;
    engine.SetService<ui::TextMeasure>(running->measure.get());
    Vector2 pixels = window->DrawableSize();
    engine.SetScreenSize(pixels);
    engine.LoadScene([&](Scene& s) { BuildViewScene(s, *running->loaded.root, pixels, options.exposure); }, "View");
    auto status = std::make_shared<int>(0);
    window->Run(engine, options.fonts, [running, window, status](int s) { *status = s; });
    return *status;
  }
  auto measure = ui::MakeFontMeasure(options.fonts);
  Engine engine;
  engine.SetService<ui::TextMeasure>(measure.get());
  engine.SetScreenSize(options.size);
  engine.LoadScene([&](Scene& s) { BuildViewScene(s, object, options.size, options.exposure); }, "View");
  engine.Step();
  return WriteScreenshot(*engine.ActiveScene(), options.size, *options.screenshot, options.fonts);
}

}  // namespace vitrine::app
