// The loading indicator's spin.
#include <gtest/gtest.h>

#include <cmath>

#include "catalogue/loading_circle.h"
#include "platform/math/math.h"
#include "platform/scene/engine.h"
#include "platform/scene/transform.h"

namespace vitrine::testing {
namespace {

TEST(LoadingCircleTest, TurnsClockwiseAt250DegreesASecondWhateverTheFrameTime) {
  for (float frameTime : {1.0f / 60, 1.0f / 30, 0.25f}) {
    Engine engine;
    engine.SetFixedFrameTime(frameTime);
    engine.LoadScene([](Scene& s) { s.CreateObject("Spinner").AddComponent<LoadingCircle>(); });
    Transform& t = engine.ActiveScene()->Find("Spinner")->GetTransform();
    const int frames = int(std::lround(0.2f / frameTime));
    for (int i = 0; i < frames; ++i) engine.Step();
    const float seconds = frames * frameTime;
    EXPECT_TRUE(Quaternion::Same(t.LocalRotation(), Quaternion::AngleAxis(-250 * seconds, {0, 0, 1})))
        << frameTime;
    // Clockwise with x right and y up: the x axis turns towards -y.
    EXPECT_LT((t.LocalRotation() * Vector3{1, 0, 0}).y, 0) << frameTime;
  }
}

}  // namespace
}  // namespace vitrine::testing
