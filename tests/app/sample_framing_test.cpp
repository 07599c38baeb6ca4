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
#include <array>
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

class SampleFraming : public AppTest {
 protected:
  // A fresh start at `screen` pixels with sample `i`'s model tab open, a few frames on; the
  // free-look camera then holds the shown copy (none when the tab shows no object).
  const viewer::FreeLookCamera* OpenSample(Vector2 screen, std::size_t i) {
    Run();
    runner->GetEngine().SetScreenSize(screen);
    runner->Step();
    // A notch of the wheel moves the list by an entry: the entry comes to the top (or the
    // list to its end), where it can be clicked on a short screen too.
    EXPECT_EQ(runner->Scroll("Canvas/StartScreen/List", -float(i)), "");
    Click("Canvas/StartScreen/List/Entries/" + std::to_string(i));
    runner->Step(3);
    const viewer::FreeLookCamera* look = viewer::FreeLookCamera::Instance.Get();
    return look && look->target.Get() ? look : nullptr;
  }
};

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
      const viewer::FreeLookCamera* look = OpenSample(screen.pixels, i);
      ASSERT_TRUE(look) << "the model tab shows no object";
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

// Whether a triangle (screen points) and a rect share more than a line: the rect's two axes and
// the triangle's three edge normals are the axes that can part them.
bool Overlap(const Vector2 (&t)[3], const Rect& r) {
  const float x0 = r.x + 0.5f, x1 = r.x + r.width - 0.5f, y0 = r.y + 0.5f, y1 = r.y + r.height - 0.5f;
  if (std::max({t[0].x, t[1].x, t[2].x}) <= x0 || std::min({t[0].x, t[1].x, t[2].x}) >= x1) return false;
  if (std::max({t[0].y, t[1].y, t[2].y}) <= y0 || std::min({t[0].y, t[1].y, t[2].y}) >= y1) return false;
  const Vector2 corners[4] = {{x0, y0}, {x1, y0}, {x0, y1}, {x1, y1}};
  for (int e = 0; e < 3; ++e) {
    const Vector2 a = t[e], b = t[(e + 1) % 3], c = t[(e + 2) % 3];
    const Vector2 n{a.y - b.y, b.x - a.x};
    const auto along = [&](Vector2 p) { return n.x * (p.x - a.x) + n.y * (p.y - a.y); };
    const float side = along(c);
    if (side == 0) continue;  // no area: the rect's axes decide
    bool parted = true;
    for (const Vector2& q : corners) parted = parted && along(q) * side <= 0;
    if (parted) return false;
  }
  return true;
}

// The shown copy's triangles as the camera puts them on the screen (pixels, y up); `view`
// holds the camera's picture as its child "Picture".
std::vector<std::array<Vector2, 3>> ScreenTriangles(const SceneObject& view, const Camera& camera,
                                                    const SceneObject& copy) {
  const SceneObject* picture = view.Find("Picture");
  const Rect p = picture ? ui::ScreenRectOf(*picture) : ui::ScreenRectOf(view);
  const Matrix4x4 viewProjection = camera.ProjectionMatrix(p.width / p.height) * camera.ViewMatrix();
  std::vector<std::array<Vector2, 3>> out;
  for (const MeshRenderer* r : copy.GetComponentsInChildren<MeshRenderer>(false)) {
    if (!r->mesh) continue;
    const Matrix4x4 toClip = viewProjection * r->GetTransform().LocalToWorldMatrix();
    std::vector<Vector2> points;
    points.reserve(r->mesh->positions.size());
    for (Vector3 v : r->mesh->positions) {
      const Vector3 ndc = toClip.MultiplyPoint(v);
      points.push_back({p.x + (ndc.x + 1) / 2 * p.width, p.y + (ndc.y + 1) / 2 * p.height});
    }
    const auto& idx = r->mesh->indices;
    for (std::size_t t = 0; t + 2 < idx.size(); t += 3)
      out.push_back({points[idx[t]], points[idx[t + 1]], points[idx[t + 2]]});
  }
  return out;
}

// No control of the model tab lies over a sample object at the camera's start pose: neither the
// AR button, nor the rotate and zoom buttons, nor the full-screen button, on phones, tablets
// and landscape windows (where the view is short and the object's base stands low in it).
TEST_F(SampleFraming, NoControlOfTheModelTabCoversASample) {
  StoreLanguage("English");
  const std::vector<std::string> titles = CatalogueTitles(resources, "English");
  const Vector2 screens[] = {{540, 960}, {768, 1024}, {1280, 720}, {1024, 768}, {1920, 1080}};
  const std::string kTab = "Canvas/DetailMenu/Pages/Root/Model";
  for (Vector2 screen : screens) {
    for (std::size_t i = 0; i < titles.size(); ++i) {
      const std::string where = std::to_string(int(screen.x)) + "x" + std::to_string(int(screen.y));
      SCOPED_TRACE(titles[i] + " at " + where);
      const viewer::FreeLookCamera* look = OpenSample(screen, i);
      ASSERT_TRUE(look) << "the model tab shows no object";
      const auto triangles =
          ScreenTriangles(At(kTab + "/View"), *look->Object().GetComponent<Camera>(), look->target->Object());
      ASSERT_FALSE(triangles.empty());
      std::vector<std::string> controls = {kTab + "/ShowAR", kTab + "/FullScreen"};
      for (const auto& child : At(kTab + "/Controls").Children()) controls.push_back(kTab + "/Controls/" + child->Name());
      for (const std::string& path : controls) {
        const Rect c = ui::ScreenRectOf(At(path));
        const bool covers = std::any_of(triangles.begin(), triangles.end(),
                                        [&](const std::array<Vector2, 3>& t) { return Overlap({t[0], t[1], t[2]}, c); });
        EXPECT_FALSE(covers) << path << " (" << c.x << ", " << c.y << ", " << c.width << " x " << c.height
                             << " px) covers part of the object";
      }
    }
  }
}

TEST(ScreenTriangleOverlap, PartsOnlyWhatNoAxisJoins) {
  const Rect r{0, 0, 10, 10};
  struct Case {
    const char* what;
    Vector2 t[3];
    bool overlap;
  };
  const Case cases[] = {
      {"inside", {{2, 2}, {8, 2}, {5, 8}}, true},
      {"around the rect", {{-50, -50}, {50, -50}, {0, 50}}, true},
      {"beside it", {{11, 0}, {20, 0}, {15, 10}}, false},
      {"across a corner's box but off the corner", {{8, 14}, {14, 8}, {14, 14}}, false},
      {"a corner inside", {{6, 12}, {12, 6}, {12, 12}}, true},
      {"touching an edge only", {{10, 0}, {20, 0}, {15, 10}}, false},
  };
  for (const Case& c : cases) EXPECT_EQ(Overlap(c.t, r), c.overlap) << c.what;
}

}  // namespace
}  // namespace vitrine::app::test
