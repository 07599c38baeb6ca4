// The full-screen view's picture placement: a camera that looks at an object's base, an object
// above, below or around that base, and where its box lands on the screen.
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <memory>

#include "app/model_scene.h"
#include "app/scene_parts.h"
#include "platform/scene/engine.h"
#include "platform/scene/render_components.h"
#include "platform/scene/scene.h"
#include "platform/ui/camera_view.h"
#include "platform/ui/canvas.h"
#include "platform/ui/rect_layout.h"
#include "viewer/free_look_camera.h"

namespace vitrine::app {
namespace {

// A box's eight corners from `low` to `high` as a mesh's positions.
std::shared_ptr<Mesh> BoxMesh(Vector3 low, Vector3 high) {
  auto mesh = std::make_shared<Mesh>();
  for (int i = 0; i < 8; ++i)
    mesh->positions.push_back({(i & 1) ? high.x : low.x, (i & 2) ? high.y : low.y, (i & 4) ? high.z : low.z});
  return mesh;
}

struct Placed {
  Rect area, picture;
  float centreUp = 0;  // the box's centre on the screen above the area's middle, a share of its height
};

// A 540x960 screen wholly taken by the view; the camera stands where the model tab's does.
Placed Place(std::shared_ptr<Mesh> mesh, Vector2 screen = {540, 960}) {
  Engine engine;
  engine.SetScreenSize(screen);
  Camera* camera = nullptr;
  viewer::FreeLookCamera* look = nullptr;
  SceneObject* view = nullptr;
  SceneObject* target = nullptr;
  engine.LoadScene([&](Scene& s) {
    SceneObject& cameraObject = s.CreateObject("Camera");
    camera = &cameraObject.AddComponent<Camera>();
    camera->fieldOfView = 40;
    camera->shownInView = true;
    look = &cameraObject.AddComponent<viewer::FreeLookCamera>();
    look->initPos = {0, 0, 10};
    SceneObject& canvas = s.CreateObject("Canvas");
    SetAppReference(canvas.AddComponent<ui::Canvas>());
    view = &canvas.CreateChild("View");
    ui::Layout(*view).clipsChildren = true;
    SceneObject& picture = view->CreateChild("Picture");
    ui::Layout(picture).offsetMin = {0, -400};
    picture.AddComponent<ui::CameraView>().camera = camera->GetHandle<Camera>();
    auto& centred = view->AddComponent<CentredPicture>();
    centred.look = look->GetHandle<viewer::FreeLookCamera>();
    if (mesh) {
      target = &s.CreateObject("Copy");
      target->AddComponent<MeshRenderer>().mesh = mesh;
    }
  });
  engine.Step();
  if (target) look->SetCameraTarget(true, target->GetTransform().GetHandle());
  engine.Step();
  engine.Step();

  Placed placed;
  placed.area = ui::ScreenRectOf(*view);
  placed.picture = ui::ScreenRectOf(*view->Find("Picture"));
  if (mesh) {
    const Rect& p = placed.picture;
    const Matrix4x4 toClip = camera->ProjectionMatrix(p.width / p.height) * camera->ViewMatrix();
    float low = std::numeric_limits<float>::max(), high = -low;
    for (Vector3 v : mesh->positions) {
      const float y = p.y + (toClip.MultiplyPoint(v).y + 1) / 2 * p.height;
      low = std::min(low, y), high = std::max(high, y);
    }
    placed.centreUp = ((low + high) / 2 - placed.area.Center().y) / placed.area.height;
  }
  return placed;
}

TEST(CentredPicture, TheObjectsBoxStandsInTheMiddleWhereverItLiesFromItsBase) {
  const struct {
    const char* what;
    Vector3 low, high;
  } cases[] = {
      {"above its base, as the samples stand", {-1, 0, -1}, {1, 2, 1}},
      {"around its base", {-1, -1, -1}, {1, 1, 1}},
      {"hanging below its base", {-1, -2, -1}, {1, 0, 1}},
      {"far above its base", {-0.2f, 2.5f, -0.2f}, {0.2f, 3, 0.2f}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const Placed placed = Place(BoxMesh(c.low, c.high));
    EXPECT_NEAR(placed.centreUp, 0, 0.005f);
    // The picture keeps the view's width and reaches down past its bottom edge, where the
    // backdrop's gradient is darkest; it is never shorter than the view plus its extra.
    EXPECT_NEAR(placed.picture.x, placed.area.x, 0.5f);
    EXPECT_NEAR(placed.picture.width, placed.area.width, 0.5f);
    EXPECT_LE(placed.picture.y, placed.area.y + 0.5f);
    EXPECT_GE(placed.picture.height, placed.area.height + 400 * placed.area.height / 1920 - 0.5f);
  }
}

TEST(CentredPicture, WithoutATargetThePictureStaysAsBuilt) {
  const Placed placed = Place(nullptr);
  EXPECT_NEAR(placed.picture.y + placed.picture.height, placed.area.y + placed.area.height, 0.5f);
  EXPECT_NEAR(placed.picture.height, placed.area.height * (1920 + 400) / 1920, 0.5f);
}

}  // namespace
}  // namespace vitrine::app
