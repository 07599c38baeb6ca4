/*
 * Checks the pivot tool by pressing Space in a small scene with known bounds. A press averages the
 * centres of the targets' renderer bounds, creates a root object there and moves the first target
 * under it with its world pose kept. A bad target list instead gives one error line and leaves the
 * scene as it was, so the list has to be checked before the scene is changed.
 */
#include "viewer/find_pivot.h"

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>

#include "platform/scene/render_components.h"
#include "viewer_support.h"

namespace vitrine::viewer {
namespace {

using namespace testing;

// The centre is in mesh space, so the renderer's transform still applies to it.
std::shared_ptr<const Mesh> BoxMesh(Vector3 center, Vector3 extents) {
  auto mesh = std::make_shared<Mesh>();
  mesh->name = "box";
  mesh->bounds = {center, extents};
  return mesh;
}

InputFrame Space() {
  InputFrame f;
  f.keysPressed.push_back(Key::Space);
  return f;
}

// Three renderers: "Body" under a turned and scaled "Holder", "Wheel" and "Lamp" at the root.
class FindPivotTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine.LoadScene([&](Scene& s) {
      holder = &s.CreateObject("Holder");
      holder->GetTransform().SetPosition({10, 0, 0});
      // The turn and the scale give the pose check something to catch: under a plain parent a lost
      // rotation or scale would not show.
      holder->GetTransform().SetRotation(Quaternion::Euler(0, 90, 0));
      holder->GetTransform().SetLocalScale({2, 2, 2});
      body = &s.CreateObject("Body", &holder->GetTransform());
      body->GetTransform().SetLocalPosition({1, 0, 0});
      body->AddComponent<MeshRenderer>().mesh = BoxMesh({0, 0, 0}, {1, 1, 1});
      wheel = &s.CreateObject("Wheel");
      wheel->GetTransform().SetPosition({0, 4, 0});
      // The centre is off the object's origin, so a mean of positions instead of bounds would give
      // a different pivot.
      wheel->AddComponent<MeshRenderer>().mesh = BoxMesh({1, 0, 0}, {0.5f, 0.5f, 0.5f});
      lamp = &s.CreateObject("Lamp");
      lamp->GetTransform().SetPosition({-3, 0, 6});
      lamp->AddComponent<MeshRenderer>();  // no mesh: bounds at its position
      bare = &s.CreateObject("Bare");
      tool = &s.CreateObject("Tool").AddComponent<FindPivot>();
      // Order matters: the first entry is the one that is moved and that names the pivot.
      tool->SetTargets({body->GetTransform().GetHandle(), wheel->GetTransform().GetHandle(),
                        lamp->GetTransform().GetHandle()});
    });
  }

  log::Capture capture;
  Engine engine;
  SceneObject *holder = nullptr, *body = nullptr, *wheel = nullptr, *lamp = nullptr, *bare = nullptr;
  FindPivot* tool = nullptr;
};

TEST_F(FindPivotTest, SpaceMakesAPivotAtTheMeanCentreAndMovesTheFirstTargetUnderIt) {
  Frame(engine, {});  // no press: nothing happens
  std::size_t objects = engine.ActiveScene()->ObjectCount();
  EXPECT_EQ(body->Parent(), holder);

  Vector3 bodyPos = body->GetTransform().Position();
  Quaternion bodyRot = body->GetTransform().Rotation();
  Vector3 bodyScale = body->GetTransform().LossyScale();
  Vector3 wheelPos = wheel->GetTransform().Position();
  // Body: holder (10,0,0) turned 90 degrees, scale 2, local (1,0,0) -> world (10,0,-2).
  Vector3 expected = (Vector3(10, 0, -2) + Vector3(1, 4, 0) + Vector3(-3, 0, 6)) / 3.0f;

  // The three centres add up to (8, 4, 4), so the pivot is expected near (2.67, 1.33, 1.33).
  Frame(engine, Space());
  EXPECT_EQ(engine.ActiveScene()->ObjectCount(), objects + 1);
  SceneObject* pivot = body->Parent();
  ASSERT_NE(pivot, nullptr);
  EXPECT_EQ(pivot->Name(), "Body");
  EXPECT_EQ(pivot->Parent(), nullptr);  // at the root
  ExpectNear(pivot->GetTransform().Position(), expected);
  // The first target keeps its world pose; the others are untouched.
  ExpectNear(body->GetTransform().Position(), bodyPos);
  ExpectSameRotation(body->GetTransform().Rotation(), bodyRot);
  ExpectNear(body->GetTransform().LossyScale(), bodyScale);
  EXPECT_EQ(wheel->Parent(), nullptr);
  EXPECT_EQ(wheel->GetTransform().Position(), wheelPos);
  EXPECT_EQ(lamp->Parent(), nullptr);

  // Each press makes one more pivot; the first target goes under the newest.
  Frame(engine, Space());
  EXPECT_EQ(engine.ActiveScene()->ObjectCount(), objects + 2);
  EXPECT_NE(body->Parent(), pivot);
  EXPECT_EQ(body->Parent()->Name(), "Body");
  // Only the two pivots count, as the target of the same name is a child.
  EXPECT_EQ(CountRootsNamed(*engine.ActiveScene(), "Body"), 2);
  ExpectNear(body->GetTransform().Position(), bodyPos);
  EXPECT_TRUE(capture.Texts(log::Level::Error).empty());
}

struct PivotErrorCase {
  const char* name;
  const char* fragment;  // expected in the error line
  friend void PrintTo(const PivotErrorCase& c, std::ostream* os) { *os << c.name; }
};

class FindPivotErrors : public FindPivotTest, public ::testing::WithParamInterface<PivotErrorCase> {};

// The case name picks the branch, so a new case needs both a branch here and an entry in the list
// below; an unknown name would run with the good targets from SetUp.
TEST_P(FindPivotErrors, BadTargetsAreLoggedAndThePressChangesNothing) {
  std::string which = GetParam().name;
  if (which == "Empty") {
    tool->SetTargets({});
  } else if (which == "Destroyed") {
    engine.ActiveScene()->Destroy(*wheel);
    Frame(engine, {});  // destroys are deferred to the end of the frame
  } else if (which == "NoRenderer") {
    tool->SetTargets({body->GetTransform().GetHandle(), bare->GetTransform().GetHandle()});
  } else if (which == "NeverSet") {
    // A default handle points at nothing and is reported just like a destroyed target.
    tool->SetTargets({body->GetTransform().GetHandle(), Handle<Transform>()});
  }
  std::size_t objects = engine.ActiveScene()->ObjectCount();
  // The local position would give away a move to another parent even where the world pose is kept.
  Vector3 bodyLocal = body->GetTransform().LocalPosition();

  Frame(engine, Space());
  EXPECT_EQ(engine.ActiveScene()->ObjectCount(), objects);
  EXPECT_EQ(body->Parent(), holder);
  EXPECT_EQ(body->GetTransform().LocalPosition(), bodyLocal);
  auto errors = capture.Texts(log::Level::Error);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].find("FindPivot on 'Tool'"), std::string::npos) << errors[0];
  EXPECT_NE(errors[0].find(GetParam().fragment), std::string::npos) << errors[0];
}

// Targets are counted from zero in the messages, so target 1 is the second of the list.
INSTANTIATE_TEST_SUITE_P(Cases, FindPivotErrors,
                         ::testing::Values(PivotErrorCase{"Empty", "no targets"},
                                           PivotErrorCase{"Destroyed", "target 1 is missing"},
                                           PivotErrorCase{"NeverSet", "target 1 is missing"},
                                           PivotErrorCase{"NoRenderer", "'Bare' has no MeshRenderer"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vitrine::viewer
