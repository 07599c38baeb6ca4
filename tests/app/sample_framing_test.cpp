// How the sample objects sit in the model tab and the full-screen view at the camera's start
// pose: every vertex of the shown copy is carried through the model camera onto its picture's
// place on the screen, and the box around them is measured against the view area that clips
// the picture (what a visitor sees of it). On a portrait phone screen each sample must fill
// 55-80 % of the model tab's width or height; on every screen it must not be cut off by either
// view and must stand in the middle of the full-screen view, across and up and down. The
// figures are printed, one line per sample and screen:
//   build/tests/app/app_sample_framing_tests
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iostream>
#include <limits>

#include "app_fixture.h"
#include "platform/scene/render_components.h"
#include "platform/scene/scene_object.h"
#include "platform/ui/rect_layout.h"
#include "viewer/free_look_camera.h"

namespace vitrine::app::test {
namespace {

struct Fill {
  Rect area;     // the view area, screen pixels (y up)
  Rect object;   // the box around the projected vertices, screen pixels
  bool behind = false;  // a vertex lies behind the camera
  float Width() const { return object.width / area.width; }
  float Height() const { return object.height / area.height; }
  float Most() const { return std::max(Width(), Height()); }
  // How far the object's box reaches out of the area, in pixels (0 when it lies inside).
  float Overhang() const {
    return std::max({area.x - object.x, object.x + object.width - (area.x + area.width), area.y - object.y,
                     object.y + object.height - (area.y + area.height), 0.0f});
  }
  // The object's centre from the area's centre, as a share of the area's width (across) or
  // height (up).
  float OffCentre() const { return (object.Center().x - area.Center().x) / area.width; }
  float OffCentreUp() const { return (object.Center().y - area.Center().y) / area.height; }
};

// `view` holds the camera's picture as its child "Picture" and clips it.
Fill Measure(const SceneObject& view, const Camera& camera, const SceneObject& copy) {
  Fill f;
  f.area = ui::ScreenRectOf(view);
  const SceneObject* picture = view.Find("Picture");
  const Rect p = picture ? ui::ScreenRectOf(*picture) : f.area;
  const Matrix4x4 viewProjection = camera.ProjectionMatrix(p.width / p.height) * camera.ViewMatrix();
  float x0 = std::numeric_limits<float>::max(), y0 = x0, x1 = -x0, y1 = -x0;
  for (const MeshRenderer* r : copy.GetComponentsInChildren<MeshRenderer>(false)) {
    if (!r->mesh) continue;
    const Matrix4x4 toWorld = r->GetTransform().LocalToWorldMatrix();
    const Matrix4x4 toCamera = camera.ViewMatrix() * toWorld, toClip = viewProjection * toWorld;
    for (Vector3 v : r->mesh->positions) {
      if (toCamera.MultiplyPoint3x4(v).z <= 0) f.behind = true;
      const Vector3 ndc = toClip.MultiplyPoint(v);
      const float x = p.x + (ndc.x + 1) / 2 * p.width, y = p.y + (ndc.y + 1) / 2 * p.height;
      x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
    }
  }
  f.object = {x0, y0, x1 - x0, y1 - y0};
  return f;
}

class SampleFraming : public AppTest {};

TEST_F(SampleFraming, EachSampleFillsTheModelViewAndStandsInTheMiddleOfTheFullScreenView) {
  StoreLanguage("English");
  const std::vector<std::string> titles = CatalogueTitles(resources, "English");
  ASSERT_EQ(titles.size(), 8u);
  struct Screen {
    Vector2 pixels;
    bool checkFill;  // the model tab's fill is designed for a portrait phone screen
  };
  const Screen screens[] = {{{540, 960}, true}, {{270, 480}, true}, {{1080, 1920}, true}, {{1280, 720}, false}};
  for (const Screen& screen : screens) {
    for (std::size_t i = 0; i < titles.size(); ++i) {
      const std::string where = std::to_string(int(screen.pixels.x)) + "x" + std::to_string(int(screen.pixels.y));
      SCOPED_TRACE(titles[i] + " at " + where);
      Run();
      runner->GetEngine().SetScreenSize(screen.pixels);
      runner->Step();
      // A notch of the wheel moves the list by an entry: the entry comes to the top (or the
      // list to its end), where it can be clicked on a short screen too.
      EXPECT_EQ(runner->Scroll("Canvas/StartScreen/List", -float(i)), "");
      Click("Canvas/StartScreen/List/Entries/" + std::to_string(i));
      runner->Step(3);
      auto* look = viewer::FreeLookCamera::Instance.Get();
      ASSERT_TRUE(look && look->target.Get()) << "the model tab shows no object";
      const Camera* camera = look->Object().GetComponent<Camera>();
      ASSERT_TRUE(camera);
      const SceneObject& copy = look->target->Object();

      const Fill tab = Measure(At("Canvas/DetailMenu/Pages/Root/Model/View"), *camera, copy);
      Click("Canvas/DetailMenu/Pages/Root/Model/FullScreen");
      runner->Step(2);
      const Fill full = Measure(At("Canvas/DetailMenu/Pages/Root/Model/FullScreenView/View"), *camera, copy);
      std::cout << "framing at " << where << ": " << titles[i] << ": model tab " << std::lround(tab.Width() * 100)
                << " % wide, " << std::lround(tab.Height() * 100) << " % high; full screen "
                << std::lround(full.Width() * 100) << " % wide, " << std::lround(full.Height() * 100) << " % high, "
                << std::lround(full.OffCentre() * 100) << " % off centre across and "
                << std::lround(full.OffCentreUp() * 100) << " % up\n";

      EXPECT_FALSE(tab.behind);
      if (screen.checkFill) {
        EXPECT_GE(tab.Most(), 0.55f) << "too small in the model tab";
        EXPECT_LE(tab.Most(), 0.80f) << "too large in the model tab";
      }
      EXPECT_LE(tab.Overhang(), 0.0f) << "cut off by the model tab's view";
      EXPECT_LE(full.Overhang(), 0.0f) << "cut off by the full-screen view";
      EXPECT_LE(std::abs(full.OffCentre()), 0.03f) << "off centre across the full-screen view";
      EXPECT_LE(std::abs(full.OffCentreUp()), 0.03f) << "above or below the middle of the full-screen view";
      // The full screen is the whole screen: what the visitor sees is the area measured.
      EXPECT_NEAR(full.area.height, screen.pixels.y, 1.0f);
    }
  }
}

}  // namespace
}  // namespace vitrine::app::test
