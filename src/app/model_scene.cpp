#include "app/model_scene.h"

#include "app/scene_parts.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "ar/ar_manager.h"
#include "ar/ground_plane.h"
#include "catalogue/loading_circle.h"
#include "localization/localized_text.h"
#include "platform/ar/device_keys.h"
#include "platform/ar/placement.h"
#include "platform/ar/room_view.h"
#include "platform/ar/session.h"
#include "platform/scene/render_components.h"
#include "platform/scene/scene.h"
#include "platform/scene/scene_object.h"
#include "platform/ui/button.h"
#include "platform/ui/camera_view.h"
#include "platform/ui/canvas.h"
#include "platform/ui/graphic.h"
#include "platform/ui/group.h"
#include "platform/ui/rect_layout.h"
#include "platform/ui/text.h"
#include "viewer/free_look_camera.h"
#include "viewer/model_page.h"

namespace vitrine::app {
namespace {

// The 3D view's backdrop: a quiet grey, lighter at the top, light enough that dark iron and
// wood stand out from it.
constexpr Color kViewBackground{0.66f, 0.67f, 0.69f, 1};
constexpr Color kViewBackgroundBelow{0.42f, 0.43f, 0.45f, 1};
constexpr Color kControlColor{0.10f, 0.12f, 0.16f, 0.72f};
constexpr Color kGuideColor{1, 1, 1, 1};
// Bars and boxes over the camera picture: solid, so that white text on them keeps a
// contrast of 19:1 whatever the camera shows (a bright window, a white wall).
constexpr Color kOverCameraColor{0.04f, 0.05f, 0.07f, 1};

ui::Label& AddLabel(SceneObject& object, float fontSize, Color color = kTextColor) {
  return AddText(object, fontSize, ui::HorizontalAlign::Center, color);
}

// A button with a background and a label child "Label": a fixed text, or a locale key.
ui::Button& AddButton(SceneObject& parent, const char* name, Vector2 anchorMin, Vector2 anchorMax, Vector2 offsetMin,
                      Vector2 offsetMax, const char* text, const char* key, float fontSize, Color color) {
  SceneObject& o = parent.CreateChild(name);
  Place(o, anchorMin, anchorMax, offsetMin, offsetMax);
  o.AddComponent<ui::Image>().color = color;
  auto& button = o.AddComponent<ui::Button>();
  SceneObject& label = o.CreateChild("Label");
  ui::Layout(label);
  AddLabel(label, fontSize).SetText(text ? text : "");
  if (key) AddLocalized(label, key);
  return button;
}

template <class F>
void OnClick(ui::Button& button, F&& f) {
  button.onClick.Subscribe(std::forward<F>(f));
}

// A view for the free-look camera: the area (clipping, taking the pointer for the camera)
// holds the camera's picture, which reaches `below` units under the area's bottom edge. The
// camera looks at the model's base, which so stands below the middle of what is seen, with the
// model above it in the picture.
void AddView(SceneObject& area, Camera& camera, float below) {
  ui::Layout(area).clipsChildren = true;
  area.AddComponent<ModelController>();
  SceneObject& picture = area.CreateChild("Picture");
  Place(picture, {0, 0}, {1, 1}, {0, -below}, {0, 0});
  picture.AddComponent<ui::CameraView>().camera = camera.GetHandle<Camera>();
}

viewer::FreeLookCamera& BuildModelCamera(Scene& scene) {
  SceneObject& o = scene.CreateObject("ModelCamera");
  auto& camera = o.AddComponent<Camera>();
  camera.shownInView = true;
  camera.fieldOfView = 40;
  camera.nearClip = 0.05f;
  camera.farClip = 200;
  camera.background = kViewBackground;
  camera.backgroundBelow = kViewBackgroundBelow;
  camera.groundShadows = true;
  camera.SetEnabled(false);  // the model page switches it on with a target
  auto& look = o.AddComponent<viewer::FreeLookCamera>();
  // The sample objects are about two metres across with their base at the origin: from
  // 1.8 m up and 10 m in front, the widest (three metres) fits across a phone in portrait.
  look.initPos = {0, 0, 10.0f};
  look.cameraZoomRangeZAxis = {2.0f, 15.0f};
  look.rotationSensitivity = 3;
  look.zoomSensitivity = 2;        // 0.2 m a wheel notch (an axis step of 0.1)
  look.mobileZoomFactor = 0.005f;  // 0.01 m a pixel of pinch
  return look;
}

void BuildModelPage(SceneObject& pageRoot, Camera& camera, viewer::FreeLookCamera& look, ARManager& manager,
                    Handle<ui::Button> tab, const SpriteSource& sprites) {
  SceneObject& root = pageRoot.CreateChild("Model");
  ui::Layout(root);
  auto& page = root.AddComponent<ModelPage>();
  page.button = tab;
  page.defaultSprite = sprites("tab_model");
  page.selectedSprite = sprites("tab_model_selected");
  page.selectedColor = kSelectedTabColor;
  page.arManager = manager.GetHandle<ARManager>();
  Handle<ModelPage> pageHandle = page.GetHandle<ModelPage>();
  Handle<viewer::FreeLookCamera> lookHandle = look.GetHandle<viewer::FreeLookCamera>();

  SceneObject& view = root.CreateChild("View");
  ui::Layout(view);
  AddView(view, camera, 460);

  // Over the view while a big object loads: the view's background (the camera is off until
  // there is something to aim at), the turning circle and "Loading".
  SceneObject& loading = root.CreateChild("Loading");
  ui::Layout(loading);
  auto& cover = loading.AddComponent<ui::Image>();
  cover.color = kViewBackground;
  cover.raycastTarget = false;
  SceneObject& circle = loading.CreateChild("Circle");
  Place(circle, {0.5f, 0.5f}, {0.5f, 0.5f}, {-64, 40}, {64, 168});
  auto& circleImage = circle.AddComponent<ui::Image>();
  circleImage.sprite = sprites("loading");
  circleImage.raycastTarget = false;
  circle.AddComponent<LoadingCircle>();
  SceneObject& loadingLabel = loading.CreateChild("Label");
  Place(loadingLabel, {0, 0.5f}, {1, 0.5f}, {20, -70}, {-20, 20});
  AddLabel(loadingLabel, 44);
  AddLocalized(loadingLabel, "Loading");
  loading.SetActive(false);
  page.loadingPanel = loading.GetHandle();

  // The controls along the bottom of the view: rotate at the left, zoom at the right.
  SceneObject& controls = root.CreateChild("Controls");
  Place(controls, {0, 0}, {1, 0}, {24, 24}, {-24, 144});
  struct Step {
    const char* name;
    const char* text;
    int type;
  };
  const Step kRotate[] = {{"RotateLeft", "\u25C0", 3}, {"RotateUp", "\u25B2", 0}, {"RotateDown", "\u25BC", 1},
                          {"RotateRight", "\u25B6", 2}};
  for (int i = 0; i < 4; ++i) {
    float x = float(i) * 132;
    auto& b = AddButton(controls, kRotate[i].name, {0, 0}, {0, 1}, {x, 0}, {x + 120, 0}, kRotate[i].text, nullptr,
                        52, kControlColor);
    int type = kRotate[i].type;
    OnClick(b, [lookHandle, type] {
      if (auto* l = lookHandle.Get()) l->RotateTarget(type);
    });
  }
  auto& zoomOut = AddButton(controls, "ZoomOut", {1, 0}, {1, 1}, {-252, 0}, {-132, 0}, "\u2212", nullptr, 64,
                            kControlColor);
  OnClick(zoomOut, [lookHandle] {
    if (auto* l = lookHandle.Get()) l->SetZoom(false);
  });
  auto& zoomIn = AddButton(controls, "ZoomIn", {1, 0}, {1, 1}, {-120, 0}, {0, 0}, "+", nullptr, 64, kControlColor);
  OnClick(zoomIn, [lookHandle] {
    if (auto* l = lookHandle.Get()) l->SetZoom(true);
  });
  look.zoomButton = zoomIn.GetHandle<ui::Button>();
  look.zoomOutButton = zoomOut.GetHandle<ui::Button>();

  auto& full = AddButton(root, "FullScreen", {1, 1}, {1, 1}, {-344, -124}, {-24, -24}, nullptr, "ModelFullScreen",
                         40, kControlColor);
  OnClick(full, [pageHandle] {
    if (auto* p = pageHandle.Get()) p->SetFullScreen(true);
  });
  auto& ar = AddButton(root, "ShowAR", {0.5f, 0}, {0.5f, 0}, {-230, 168}, {230, 288}, nullptr, "ModelShowAR", 46,
                       kButtonColor);
  OnClick(ar, [pageHandle] {
    if (auto* p = pageHandle.Get()) p->ShowAR();
  });
  page.arButton = ar.GetHandle<ui::Button>();
  // Above the controls it would cover the object's base on a short view: it joins their row
  // where the row has room between its groups (a wide screen), centred.
  ar.Object().AddComponent<JoinRow>().row = controls.GetHandle();

  // The full-screen view covers the detail menu's header and tabs too (the page lies 200
  // units inside the canvas at the top and the bottom).
  SceneObject& fullScreen = root.CreateChild("FullScreenView");
  Place(fullScreen, {0, 0}, {1, 1}, {0, -200}, {0, 200});
  fullScreen.AddComponent<ui::Image>().color = kViewBackground;
  SceneObject& fullView = fullScreen.CreateChild("View");
  ui::Layout(fullView);
  AddView(fullView, camera, 400);
  // Unlike the model tab (whose controls fill the bottom), the full-screen view shows the
  // object in its middle.
  auto& centred = fullView.AddComponent<CentredPicture>();
  centred.look = look.GetHandle<viewer::FreeLookCamera>();
  centred.extra = 400;
  // The back key leaves the full-screen view first, as its close control does.
  AddCornerButton(fullScreen, "Close", {0, 1}, {40, -50}, sprites("close"), "Close").onClick.Subscribe([pageHandle] {
    if (auto* p = pageHandle.Get()) p->SetFullScreen(false);
  });
  fullScreen.SetActive(false);
  page.fullScreenPage = fullScreen.GetHandle();
}

// The reticle: four short bars around a gap and a dot, at the screen centre.
void BuildReticle(SceneObject& ui, GroundPlane& guide) {
  SceneObject& reticle = ui.CreateChild("Reticle");
  Place(reticle, {0.5f, 0.5f}, {0.5f, 0.5f}, {-90, -90}, {90, 90});
  auto& group = reticle.AddComponent<ui::Group>();
  group.blocksPointer = false;
  const struct {
    const char* name;
    Vector2 min, max;
  } kBars[] = {{"Left", {-90, -5}, {-30, 5}}, {"Right", {30, -5}, {90, 5}}, {"Down", {-5, -90}, {5, -30}},
               {"Up", {-5, 30}, {5, 90}},     {"Dot", {-7, -7}, {7, 7}}};
  for (const auto& bar : kBars) {
    SceneObject& o = reticle.CreateChild(bar.name);
    Place(o, {0.5f, 0.5f}, {0.5f, 0.5f}, bar.min, bar.max);
    auto& image = o.AddComponent<ui::Image>();
    image.color = {1, 1, 1, 0.9f};
    image.raycastTarget = false;
  }
  guide.screenReticle = group.GetHandle<ui::Group>();
}

void BuildArPanel(Scene& scene, SceneObject& menus, const SpriteSource& sprites, ARManager*& managerOut) {
  SceneObject& panel = scene.CreateObject("ARPanel");
  auto& manager = panel.AddComponent<ARManager>();
  auto& guide = panel.AddComponent<GroundPlane>();
  manager.groundPlaneUI = guide.GetHandle<GroundPlane>();
  manager.canvas = menus.GetHandle();

  // Before the device: the keys move it in a frame's updates before the session measures that
  // frame's motion, so a step counts against the time it took.
  panel.CreateChild("DeviceKeys").AddComponent<ar::DeviceKeyControls>();

  SceneObject& cameraObject = panel.CreateChild("Camera");
  auto& camera = cameraObject.AddComponent<Camera>();
  camera.fieldOfView = 60;
  camera.nearClip = 0.03f;
  camera.farClip = 60;
  camera.background = {0.05f, 0.05f, 0.06f, 1};
  camera.groundShadows = true;  // the copy's shadow on the floor it stands on
  auto& session = cameraObject.AddComponent<ar::ArSession>();

  SceneObject& room = panel.CreateChild("Room");
  ar::BuildRoomView(room, session.room);
  session.simulatedScenery = room.GetHandle();

  SceneObject& finderObject = panel.CreateChild("SurfaceFinder");
  auto& finder = finderObject.AddComponent<ar::SurfaceFinder>();
  SceneObject& indicator = finderObject.CreateChild("Indicator");
  ar::BuildSurfaceIndicator(indicator);
  indicator.GetComponent<MeshRenderer>()->SetEnabled(false);  // shown once a placement is possible
  finder.surfaceIndicator = indicator.GetHandle();
  finder.automaticHit.Subscribe(&manager, &ARManager::OnAutomaticHitTest);
  manager.planeFinder = finder.GetHandle<ar::SurfaceFinder>();

  SceneObject& stage = panel.CreateChild("AnchorStage");
  auto& anchor = stage.AddComponent<ar::Anchor>();
  auto& handler = stage.AddComponent<ar::AnchorTrackingHandler>();
  handler.found.Subscribe(&guide, &GroundPlane::OnAnchorFound);
  handler.lost.Subscribe(&guide, &GroundPlane::OnAnchorLost);
  SceneObject& content = stage.CreateChild("Content");
  manager.container = content.GetTransform().GetHandle();
  manager.AnchorBehaviour = anchor.GetHandle<ar::Anchor>();

  SceneObject& ui = panel.CreateChild("UI");
  SetAppReference(ui.AddComponent<ui::Canvas>());
  SceneObject& view = ui.CreateChild("View");
  ui::Layout(view);
  view.AddComponent<ui::Image>().color = Color::Clear();  // takes the taps, draws nothing
  auto& positioner = view.AddComponent<ar::ContentPositioner>();
  positioner.anchor = anchor.GetHandle<ar::Anchor>();
  positioner.contentPlaced.Subscribe(&manager, &ARManager::OnContentPlaced);

  SceneObject& titleBar = ui.CreateChild("TitleBar");
  Place(titleBar, {0, 1}, {1, 1}, {0, -220}, {0, 0});
  auto& bar = titleBar.AddComponent<ui::Image>();
  bar.color = kOverCameraColor;
  bar.raycastTarget = false;
  SceneObject& title = titleBar.CreateChild("Title");
  Place(title, {0, 0}, {1, 1}, {410, 24}, {-40, -24});
  guide.title = AddLabel(title, 52, kGuideColor).GetHandle<ui::Label>();

  SceneObject& line = ui.CreateChild("Instructions");
  Place(line, {0, 0}, {1, 0}, {40, 120}, {-40, 320});
  line.AddComponent<Column>().maxWidth = kTextColumn;
  auto& lineBox = line.AddComponent<ui::Image>();
  lineBox.color = kOverCameraColor;
  lineBox.raycastTarget = false;
  SceneObject& lineText = line.CreateChild("Text");
  Place(lineText, {0, 0}, {1, 1}, {40, 20}, {-40, -20});
  guide.instructions = AddLabel(lineText, 44, kGuideColor).GetHandle<ui::Label>();

  BuildReticle(ui, guide);

  // The back key leaves AR as the close control does.
  AddCornerButton(ui, "Close", {0, 1}, {40, -50}, sprites("close"), "Close")
      .onClick.Subscribe(&manager, &ARManager::ShowMainMenu);

  panel.SetActive(false);
  managerOut = &manager;
}

}  // namespace

std::optional<float> CentredPicture::TargetCentre() const {
  const viewer::FreeLookCamera* l = look.Get();
  const Transform* target = l ? l->target.Get() : nullptr;
  const Camera* camera = l ? l->Object().GetComponent<Camera>() : nullptr;
  if (!target || !camera) return std::nullopt;
  const Vector3 from = l->InitialPosition(), towards = target->Position() - from;
  if (towards.SquaredLength() < 1e-12f) return std::nullopt;
  const Matrix4x4 view =
      Matrix4x4::TRS(from, Quaternion::LookRotation(towards, Vector3::Up()), Vector3::One()).Inverse();
  // The height in the picture does not depend on its aspect: the field of view is vertical.
  const Matrix4x4 projection = camera->ProjectionMatrix(1);
  float low = std::numeric_limits<float>::max(), high = -low;
  for (const MeshRenderer* r : target->Object().GetComponentsInChildren<MeshRenderer>(false)) {
    if (!r->mesh) continue;
    const Matrix4x4 toCamera = view * r->GetTransform().LocalToWorldMatrix();
    for (const Vector3& v : r->mesh->positions) {
      const Vector3 p = toCamera.MultiplyPoint3x4(v);
      if (!(p.z > camera->nearClip)) continue;  // behind the camera: no place in the picture
      const float y = projection.MultiplyPoint(p).y;
      low = std::min(low, y);
      high = std::max(high, y);
    }
  }
  if (!(low <= high)) return std::nullopt;
  return (low + high) / 2;
}

void CentredPicture::OnLateUpdate() {
  ui::RectLayout* own = ui::LayoutOf(Object());
  SceneObject* pictureObject = Object().Find("Picture");
  ui::RectLayout* picture = pictureObject ? ui::LayoutOf(*pictureObject) : nullptr;
  if (!own || !picture) return;
  const viewer::FreeLookCamera* l = look.Get();
  const Transform* target = l ? l->target.Get() : nullptr;
  std::size_t vertices = 0;
  if (target)
    for (const MeshRenderer* r : target->Object().GetComponentsInChildren<MeshRenderer>(false))
      if (r->mesh) vertices += r->mesh->positions.size();
  const float height = own->WorldRect().height;
  const bool sameTarget = target ? seenTarget_ == l->target : !seenTarget_.Get();
  if (sameTarget && vertices == seenVertices_ && height == seenHeight_ && extra == seenExtra_) return;
  seenTarget_ = target ? l->target : Handle<Transform>();
  seenVertices_ = vertices;
  seenHeight_ = height;
  seenExtra_ = extra;

  // The picture reaches `below` units under the rect and `above` over it. A point at height c
  // of the projection stands (above - below + c * (height + below + above)) / 2 units over the
  // rect's middle.
  const float more = std::max(0.0f, std::isfinite(extra) ? extra : 0.0f);
  float below = more, above = 0;  // without a target: the base in the middle of the picture
  if (std::optional<float> c = TargetCentre(); c && height > 0) {
    const float k = std::clamp(*c, -0.95f, 0.95f);
    const float shift = k * (height + more);
    above = (more - shift) / 2;
    below = (more + shift) / 2;
    // An object high in the picture moves it down, past the rect's top: the strip left above
    // shows the page's backdrop, the colour the picture's gradient starts with. One low in the
    // picture would leave a strip below it, where the gradient has gone dark: there the picture
    // grows instead (from (above - below) + k * (height + below + above) = 0 with below at 0).
    if (below < 0) {
      below = 0;
      above = -k * height / (1 + k);
    }
  }
  picture->anchorMin = {0, 0};
  picture->anchorMax = {1, 1};
  picture->offsetMin = {0, -below};
  picture->offsetMax = {0, above};
}

void BuildModelPageAndArPanel(Scene& scene, SceneObject& menus, SceneObject& pageRoot, Handle<ui::Button> tab,
                              const SpriteSource& sprites) {
  viewer::FreeLookCamera& look = BuildModelCamera(scene);
  ARManager* manager = nullptr;
  BuildArPanel(scene, menus, sprites, manager);
  BuildModelPage(pageRoot, *look.Object().GetComponent<Camera>(), look, *manager, tab, sprites);
}

}  // namespace vitrine::app
