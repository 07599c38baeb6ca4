/*
 * Checks the geometry a camera works from: transform matrices, view space, the pixels and aspect
 * of a viewport, visibility of boxes and the order in which cameras draw. Screen size lives in the
 * engine and a viewport is a fraction of it, so the camera tests read their results through an
 * engine that has loaded an empty scene. The last two tests cover state with rejection rules: the
 * screen size, which keeps its old value on bad input, and texture pixels, which are dropped.
 */
#include <gtest/gtest.h>

#include "platform/log/log.h"
#include "platform/scene/engine.h"
#include "platform/scene/render_components.h"
#include "support/near.h"

namespace vitrine {
namespace {

using ::vitrine::testing::ExpectNear;

TEST(TransformMatrix, LocalToWorldAgreesWithTransformPointDownAChainWithScaleAndRotation) {
  Engine engine;
  Scene& s = engine.LoadScene([](Scene&) {});
  SceneObject& a = s.CreateObject("A");
  SceneObject& b = s.CreateObject("B", &a.GetTransform());
  SceneObject& c = s.CreateObject("C", &b.GetTransform());
  a.GetTransform().SetLocalPosition({1, 2, 3});
  a.GetTransform().SetLocalScale({2, 1, 0.5f});  // uneven scale above a rotation
  b.GetTransform().SetLocalRotation(Quaternion::Euler(20, 70, 0));
  b.GetTransform().SetLocalPosition({0, 1, 0});
  c.GetTransform().SetLocalRotation(Quaternion::Euler(0, 0, 45));
  c.GetTransform().SetLocalScale({1, 3, 1});
  c.GetTransform().SetLocalPosition({-1, 0, 2});
  const Transform& t = c.GetTransform();
  // Uneven scale above a rotation shears the space below it, which no single position, rotation
  // and scale can express. The matrix therefore has to carry the whole chain of parents to match
  // TransformPoint.
  Matrix4x4 m = t.LocalToWorldMatrix();
  // The origin shows translation alone, the unit x adds one axis, and the last point mixes all
  // three.
  for (Vector3 p : {Vector3{0, 0, 0}, Vector3{1, 0, 0}, Vector3{0.25f, -1, 4}}) {
    ExpectNear(m.MultiplyPoint3x4(p), t.TransformPoint(p));
    ExpectNear(t.WorldToLocalMatrix().MultiplyPoint3x4(t.TransformPoint(p)), p);
  }
}

class Cameras : public ::testing::Test {
 protected:
  Camera& Add(const std::string& name, float depth = 0) {
    // Objects are made at the root in call order, which is the tree order that settles equal
    // depths in the draw order test.
    SceneObject& o = scene->CreateObject(name);
    Camera& c = o.AddComponent<Camera>();
    c.depth = depth;
    return c;
  }
  // Must stay declared above the scene pointer, whose initializer already loads a scene through
  // it.
  Engine engine;
  Scene* scene = &engine.LoadScene([](Scene&) {});
};

TEST_F(Cameras, ViewMatrixPutsTheCameraAtTheOriginLookingAlongPlusZ) {
  Camera& cam = Add("Camera");
  cam.GetTransform().SetPosition({0, 1, -5});
  cam.GetTransform().LookAt({0, 1, 0});
  // The target is 5 units ahead of the camera, so view space has forward as +z, unlike the OpenGL
  // convention of -z.
  ExpectNear(cam.ViewMatrix().MultiplyPoint({0, 1, 0}), {0, 0, 5});
  // Turned to face +x, a point to its left (world +z) is at view -x.
  cam.GetTransform().SetPosition({});
  cam.GetTransform().SetRotation(Quaternion::Euler(0, 90, 0));
  ExpectNear(cam.ViewMatrix().MultiplyPoint({3, 0, 0}), {0, 0, 3});
  ExpectNear(cam.ViewMatrix().MultiplyPoint({0, 0, 1}), {-1, 0, 0});
  // The object's scale does not stretch the view.
  cam.GetTransform().SetLocalScale({4, 4, 4});
  ExpectNear(cam.ViewMatrix().MultiplyPoint({3, 0, 0}), {0, 0, 3});
}

TEST_F(Cameras, ViewportPixelsAndAspectFollowTheEnginesScreen) {
  Camera& cam = Add("Camera");
  // Expected pixels assume the default 540 by 960 screen. Clamping cuts edges, not sizes: x from
  // -0.5 to 0.5 becomes 0 to 0.5, so 270 pixels wide, and a height of 2 ends at 1, so 960.
  struct Case {
    Rect viewport;
    Rect pixels;
  } cases[] = {
      {{0, 0, 1, 1}, {0, 0, 540, 960}},
      {{0, 0.5f, 1, 0.5f}, {0, 480, 540, 480}},
      {{-0.5f, 0, 1, 2}, {0, 0, 270, 960}},  // clamped to the screen
      {{0.5f, 0.5f, 0, 0.2f}, {270, 480, 0, 192}},
  };
  for (const Case& c : cases) {
    cam.viewport = c.viewport;
    Rect r = cam.PixelRect();
    SCOPED_TRACE(FormatFloat(c.viewport.x) + "," + FormatFloat(c.viewport.y));
    EXPECT_NEAR(r.x, c.pixels.x, 1e-3f);
    EXPECT_NEAR(r.y, c.pixels.y, 1e-3f);
    EXPECT_NEAR(r.width, c.pixels.width, 1e-3f);
    EXPECT_NEAR(r.height, c.pixels.height, 1e-3f);
  }
  cam.viewport = {0, 0, 1, 0.5f};
  EXPECT_FLOAT_EQ(cam.Aspect(), 540.0f / 480.0f);
  // The camera is not touched, yet its aspect follows: 1000 / (500 * 0.5) = 4.
  engine.SetScreenSize({1000, 500});
  EXPECT_FLOAT_EQ(cam.Aspect(), 4.0f);
  cam.viewport = {0, 0, 0, 1};
  EXPECT_FLOAT_EQ(cam.Aspect(), 1.0f);  // empty: a harmless 1
}

// The two boxes centred on the origin have their centre in front of the near plane at 0.5 and must
// still be seen, so testing centres alone would fail here.
TEST_F(Cameras, SeesWhatLiesInsideTheViewVolumeOnly) {
  Camera& cam = Add("Camera");
  cam.nearClip = 0.5f;
  cam.farClip = 50;
  struct Case {
    const char* what;
    Bounds box;
    bool seen;
  } cases[] = {
      {"in front", {{0, 0, 10}, {1, 1, 1}}, true},
      {"behind", {{0, 0, -10}, {1, 1, 1}}, false},
      {"beyond the far plane", {{0, 0, 60}, {1, 1, 1}}, false},
      {"far off to the right", {{100, 0, 10}, {1, 1, 1}}, false},
      {"straddling the near plane", {{0, 0, 0}, {1, 1, 1}}, true},
      {"around the camera", {{0, 0, 0}, {100, 100, 100}}, true},
      {"half out of the left edge", {{-6, 0, 10}, {1, 1, 1}}, true},
  };
  for (const Case& c : cases) EXPECT_EQ(cam.Sees(c.box, 1), c.seen) << c.what;
}

// Late is created first, so creation order alone cannot give the expected result.
TEST_F(Cameras, DrawOrderIsAscendingDepthThenTreeOrderAndSkipsCamerasThatCannotDraw) {
  Camera& late = Add("Late", 5);
  Camera& first = Add("First", -1);
  Camera& tieA = Add("TieA", 2);
  Camera& tieB = Add("TieB", 2);
  // The six cameras from here on share depth 0, so any that slipped through would show up between
  // First at -1 and TieA at 2.
  Add("Off", 0).SetEnabled(false);
  Add("Inactive", 0).Object().SetActive(false);
  Add("NoViewport", 0).viewport = {0, 0, 0, 1};
  Add("BadClip", 0).nearClip = 0;
  Add("Inverted", 0).farClip = 0.1f;
  Add("NoFov", 0).fieldOfView = 0;
  EXPECT_EQ(CamerasInDrawOrder(*scene), (std::vector<Camera*>{&first, &tieA, &tieB, &late}));
}

TEST(ScreenSize, BelongsToTheEngineAndOutlivesASceneReload) {
  Engine engine;
  EXPECT_FALSE(engine.HasScreenSize());
  EXPECT_EQ(engine.ScreenSize(), Engine::kDefaultScreenSize);
  engine.RegisterScene(0, "A", [](Scene& s) { s.CreateObject("Camera").AddComponent<Camera>(); });
  engine.LoadScene(0);
  engine.SetScreenSize({800, 400});
  // Runs the builder again, so the camera looked up next is a new one that never saw
  // SetScreenSize; its aspect of 800 / 400 can only come from the engine.
  engine.LoadScene(0);
  Camera* cam = engine.ActiveScene()->FindFirstActive<Camera>();
  ASSERT_NE(cam, nullptr);
  EXPECT_FLOAT_EQ(cam->Aspect(), 2.0f);

  log::Capture capture;
  // NaN fails every ordered comparison and infinity is above zero, so a plain check for values at
  // or below zero would let both through. Each bad size logs one error.
  for (Vector2 bad : {Vector2{0, 100}, Vector2{-5, 5}, Vector2{std::nanf(""), 5}, Vector2{1, INFINITY}})
    engine.SetScreenSize(bad);
  EXPECT_EQ(engine.ScreenSize(), (Vector2{800, 400}));
  EXPECT_EQ(capture.Count(log::Level::Error), 4u);
}

TEST(ChangeableTexture, EveryNewPictureRaisesTheVersionAndAWrongSizeLeavesItEmpty) {
  Texture t;
  // Four bytes per pixel: 2 * 1 * 4 = 8.
  t.SetPixels(2, 1, std::vector<std::uint8_t>(8, 255));
  EXPECT_EQ(t.version, 1u);
  EXPECT_EQ(t.width, 2);
  t.SetPixels(2, 2, std::vector<std::uint8_t>(8, 0));  // 8 bytes for 16 expected
  // A rejected picture still raises the version, so code that compares versions notices that the
  // old pixels are gone.
  EXPECT_EQ(t.version, 2u);
  EXPECT_EQ(t.width, 0);
  EXPECT_TRUE(t.rgba.empty());
}

}  // namespace
}  // namespace vitrine
