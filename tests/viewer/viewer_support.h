/*
 * Builds single frames of touch or wheel input as plain values, then hands them to an engine that
 * is stepped once per frame. The builders keep no state between calls, so a gesture is a sequence
 * of frames whose positions and deltas the test must make agree. The remaining helpers look at the
 * result afterwards: poses, root objects, logged errors, angles and rotations.
 */
#pragma once
// Helpers for driving the viewer cameras frame by frame with made-up input.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/input/input.h"
#include "platform/log/log.h"
#include "platform/math/math.h"
#include "platform/scene/engine.h"
#include "platform/scene/scene_object.h"
#include "support/near.h"
#include "support/testing.h"

namespace vitrine::viewer::testing {

inline Touch MakeTouch(int id, Vector2 position, Vector2 delta, TouchPhase phase,
                       float deltaTime = 1.0f / 60.0f) {
  Touch t;
  t.fingerId = id;
  t.position = position;
  t.deltaPosition = delta;
  t.deltaTime = deltaTime;
  t.phase = phase;
  return t;
}

// The finger id is 0 in each call, so successive frames describe the same finger. The position
// does not follow from the delta; a test that needs both to agree passes both.
inline InputFrame OneTouch(Vector2 delta, TouchPhase phase, float deltaTime = 1.0f / 60.0f,
                           Vector2 position = {400, 300}) {
  InputFrame f;
  f.touches.push_back(MakeTouch(0, position, delta, phase, deltaTime));
  return f;
}

// Two fingers on a horizontal line through y = 300, `previousGap` pixels apart last frame and
// `currentGap` now (each finger moves half the change).
inline InputFrame Pinch(float previousGap, float currentGap, TouchPhase phase = TouchPhase::Moved) {
  // For gaps 100 then 140, half is 20 and the fingers sit at x = 330 and 470 with deltas -20 and
  // +20, which puts them at 350 and 450 a frame earlier.
  float half = (currentGap - previousGap) / 2;
  float left = 400 - currentGap / 2, right = 400 + currentGap / 2;
  InputFrame f;
  f.touches.push_back(MakeTouch(0, {left, 300}, {-half, 0}, phase));
  f.touches.push_back(MakeTouch(1, {right, 300}, {half, 0}, phase));
  return f;
}

inline InputFrame Wheel(float notches) {
  InputFrame f;
  f.scroll = notches;
  return f;
}

// Input goes in before the step, so that the step runs with this frame's touches and scroll.
inline void Frame(Engine& engine, const InputFrame& f) {
  engine.GetInput().Apply(f);
  engine.Step();
}

inline void IdleFrames(Engine& engine, int n) {
  for (int i = 0; i < n; ++i) Frame(engine, InputFrame{});
}

// Every object in the scene holds a finite pose.
inline void ExpectFinitePoses(const Scene& scene) {
  for (auto& root : scene.Roots()) {
    root->Walk(true, [](const SceneObject& o) {
      const Transform& t = o.GetTransform();
      EXPECT_TRUE(t.Position().IsFinite()) << o.Path();
      EXPECT_TRUE(t.Rotation().IsFinite()) << o.Path();
      return true;
    });
  }
}

inline std::vector<std::string> ErrorTexts(const log::Capture& capture) {
  return capture.Texts(log::Level::Error);
}

// Counts scene roots only; a child with the same name is not included.
inline int CountRootsNamed(const Scene& scene, const std::string& name) {
  int n = 0;
  for (auto& root : scene.Roots())
    if (root->Name() == name) ++n;
  return n;
}

// Signed angle in (-180, 180].
inline float Signed(float degrees) {
  // The wrapped angle 270 becomes -90, while exactly 180 stays 180 because the test is strict.
  float r = Repeat360(degrees);
  return r > 180 ? r - 360 : r;
}

using ::vitrine::testing::ExpectNear;

// Same rotation (q and -q alike).
inline void ExpectSameRotation(Quaternion actual, Quaternion expected, float tol = 1e-5f) {
  // Unit quaternions for one rotation have a dot product of 1 or -1, so the absolute value accepts
  // either sign.
  EXPECT_NEAR(std::fabs(Quaternion::Dot(actual, expected)), 1.0f, tol)
      << "actual (" << actual.x << ", " << actual.y << ", " << actual.z << ", " << actual.w
      << ") expected (" << expected.x << ", " << expected.y << ", " << expected.z << ", "
      << expected.w << ")";
}

}  // namespace vitrine::viewer::testing
