/*
 * Checks the guidance that leads the user to place content on the ground. Two predicates over the
 * tracking state are tested by table; the remaining tests run frames on an ArStage, force a
 * tracking state on the session, queue hits and read the reticle, the instruction line, the
 * surface indicator, the status message and the log. A forced state is given a frame of its own
 * where the test measures a single frame, so that the change has been delivered before the
 * measuring starts. Anchor tracking is either simulated by calling the guidance's handlers or
 * produced by a real anchor in view of the device.
 */
#include "ar/ground_plane.h"

#include <gtest/gtest.h>

#include "ar_stage.h"
#include "platform/ar/status_message.h"

namespace vitrine {
namespace {

using testing::ArStage;
using S = ar::TrackingStatus;
using I = ar::TrackingStatusInfo;

TEST(TrackingPredicates, TrackedAndNormalAndTrackedOrLimited) {
  // The first predicate needs info NORMAL together with TRACKED or EXTENDED_TRACKED. The second
  // accepts those and also LIMITED with UNKNOWN; LIMITED with NORMAL satisfies neither.
  struct Case {
    S status;
    I info;
    bool normal, orLimited;
  } cases[] = {{S::TRACKED, I::NORMAL, true, true},         {S::EXTENDED_TRACKED, I::NORMAL, true, true},
               {S::LIMITED, I::UNKNOWN, false, true},       {S::LIMITED, I::NORMAL, false, false},
               {S::LIMITED, I::EXCESSIVE_MOTION, false, false}, {S::TRACKED, I::UNKNOWN, false, false},
               {S::TRACKED, I::RELOCALIZING, false, false}, {S::DETECTED, I::NORMAL, false, false},
               {S::NO_POSE, I::UNKNOWN, false, false}};
  for (const Case& c : cases) {
    ar::TrackingState s{c.status, c.info};
    EXPECT_EQ(IsTrackedAndNormal(s), c.normal) << ar::StatusName(c.status) << " " << ar::StatusInfoName(c.info);
    EXPECT_EQ(IsTrackedOrLimited(s), c.orLimited) << ar::StatusName(c.status) << " " << ar::StatusInfoName(c.info);
  }
}

// One frame of the guidance, from a known start: the reticle half visible, the line reading
// "before", the anchor tracked or not, a finger down or not.
struct FrameCase {
  // Becomes the suffix of the test's name, so it must be unique in the table and made of letters,
  // digits or underscores.
  const char* name;
  bool hit;
  ar::TrackingState state;
  bool anchorTracked;
  bool touch;
  // Expected alpha; 0.5 is the starting value and so means the frame left the reticle alone.
  float reticle;
  // Expected instruction; "before" means the frame did not write the line.
  const char* line;
  bool indicator;
};

class GuidanceFrame : public ::testing::TestWithParam<FrameCase> {};

// Brings the stage to a known state, plants marker values, runs exactly one frame and compares.
// The state and the anchor flag are set ahead of the markers, since the frame that delivers the
// state would overwrite them.
TEST_P(GuidanceFrame, SetsReticleLineAndIndicator) {
  const FrameCase& c = GetParam();
  ArStage a;
  a.Steps(1);
  a.Open();
  a.Steps(1);
  a.session->ForceState(c.state);
  a.Steps(1);
  // The handler is called directly, so the guidance believes in a tracked anchor without one being
  // configured.
  if (c.anchorTracked) a.guide->OnAnchorFound();
  a.reticle->alpha = 0.5f;
  a.instructions->SetText("before");
  if (c.hit) a.hits->next = {{0, 0, 0}};
  InputFrame f;
  // A resting finger: it is down without having just begun, moved or ended in this frame.
  if (c.touch) f.touches.push_back(Touch{0, {100, 100}, {}, 1 / 60.f, TouchPhase::Stationary});
  a.engine.GetInput().Apply(f);
  a.capture.Clear();
  a.engine.Step();
  EXPECT_FLOAT_EQ(a.reticle->alpha, c.reticle);
  EXPECT_EQ(a.instructions->Text(), c.line);
  EXPECT_EQ(a.indicator->GetComponent<MeshRenderer>()->Enabled(), c.indicator);
  // The warning needs both a hit and a normal tracking state, and its text carries the anchor
  // flag. In the other rows the same text must be absent, which is why the log was cleared just
  // before the step.
  bool warned = IsTrackedAndNormal(c.state) && c.hit;
  EXPECT_EQ(a.capture.Contains(log::Level::Warning, c.anchorTracked ? "mmm: True" : "mmm: False"), warned);
}

constexpr ar::TrackingState kNormal{S::TRACKED, I::NORMAL};
constexpr ar::TrackingState kExtended{S::EXTENDED_TRACKED, I::NORMAL};
constexpr ar::TrackingState kLimitedUnknown{S::LIMITED, I::UNKNOWN};
constexpr ar::TrackingState kMotion{S::LIMITED, I::EXCESSIVE_MOTION};
constexpr const char* kTap = "Tap to place Object";
constexpr const char* kMove = "Move to get better tracking for placing an anchor";
constexpr const char* kPoint = "Point device towards ground";

// Without a hit the reticle is full and the user is told to point at the ground, whatever the
// state. A hit with normal tracking hides the reticle and offers the tap, unless an anchor is
// tracked, when the line stays. A hit in another state leaves the reticle at 0.5 and asks for
// movement. The indicator needs a hit, a state accepted by IsTrackedOrLimited and no finger down.
INSTANTIATE_TEST_SUITE_P(
    Table, GuidanceFrame,
    ::testing::Values(FrameCase{"NoHit", false, kNormal, false, false, 1, kPoint, false},
                      FrameCase{"NoHitAnyState", false, kMotion, true, false, 1, kPoint, false},
                      FrameCase{"HitTracked", true, kNormal, false, false, 0, kTap, true},
                      FrameCase{"HitExtendedTracked", true, kExtended, false, false, 0, kTap, true},
                      FrameCase{"HitTrackedAnchorTrackedKeepsTheLine", true, kNormal, true, false, 0, "before", true},
                      FrameCase{"HitLimitedUnknownShowsTheIndicator", true, kLimitedUnknown, false, false, 0.5f, kMove, true},
                      FrameCase{"HitOtherStateHidesIt", true, kMotion, false, false, 0.5f, kMove, false},
                      FrameCase{"AFingerDownHidesOnlyTheIndicator", true, kNormal, false, true, 0, kTap, false},
                      FrameCase{"AFingerDownWithoutHit", false, kNormal, false, true, 1, kPoint, false}),
    [](const ::testing::TestParamInfo<FrameCase>& info) { return std::string(info.param.name); });

TEST(GroundPlane, WarnsEveryFrameAHitArrivesTrackedAndNormal) {
  ArStage a;
  a.Steps(1);
  a.Open();
  a.session->ForceState(kNormal);
  a.hits->next = {{0, 0, 0}};
  a.hits->every = true;
  a.Steps(1);
  // The first frame with a hit has already warned, so clearing here leaves exactly one line for
  // each of the three frames that follow.
  a.capture.Clear();
  a.Steps(3);
  EXPECT_EQ(a.capture.Texts(log::Level::Warning), (std::vector<std::string>{"mmm: False", "mmm: False", "mmm: False"}));
  a.guide->OnAnchorFound();
  a.Steps(1);
  EXPECT_TRUE(a.capture.Contains(log::Level::Warning, "mmm: True"));
  a.guide->OnAnchorLost();
  EXPECT_FALSE(a.guide->IsAnchorTracking());
}

TEST(GroundPlane, ChoosesTheStatusMessageByTheInfoAlone) {
  struct Case {
    I info;
    const char* message;
  } cases[] = {{I::NORMAL, ""},
               {I::NOT_OBSERVED, ""},
               {I::UNKNOWN, "Limited Status"},
               {I::INITIALIZING, "Move to scan"},
               {I::RELOCALIZING, "Point back to previously seen area and rescan to relocalize."},
               {I::EXCESSIVE_MOTION, "Move slower"},
               {I::INSUFFICIENT_FEATURES, "Not enough visual features in the scene"},
               {I::INSUFFICIENT_LIGHT, "Not enough light in the scene"},
               {I::RECOMMENDING_GUIDANCE, ""},
               {I::WRONG_SCALE, ""},
               {I(42), ""}};
  ArStage a;
  a.Steps(1);
  a.Open();
  a.Steps(1);
  // Running the table under two very different statuses shows that the status has no part in the
  // choice.
  for (S status : {S::TRACKED, S::NO_POSE}) {
    for (const Case& c : cases) {
      // Each change replaces what was shown before; the same one twice is no change.
      a.session->ForceState({S::LIMITED, I::EXCESSIVE_MOTION});
      a.Steps(1);
      a.session->ForceState({status, c.info});
      a.Steps(1);
      ASSERT_TRUE(ar::StatusMessage::Instance);
      EXPECT_EQ(ar::StatusMessage::Instance->Text(), c.message) << ar::StatusInfoName(c.info);
      EXPECT_EQ(ar::StatusMessage::Instance->IsVisible(), *c.message != 0) << ar::StatusInfoName(c.info);
    }
  }
}

TEST(GroundPlane, RelocalizingSaysNothingOnlyWhileAnAnchorIsTracked) {
  ArStage a;
  // Replaces the stage's view of the ceiling by one 30 degrees downwards, so that real tracking
  // can take hold during the 40 frames below.
  a.session->SetDevicePose({0, 1.4f, -2.5f}, 0, 30);
  a.Steps(1);
  a.Open();
  a.Steps(40);
  const char* kRelocalize = "Point back to previously seen area and rescan to relocalize.";
  // Forces the state for one frame, copies the text shown, then gives tracking back to the session
  // and lets a frame pass, so that a later call sees a change of state again.
  auto relocalize = [&] {
    a.session->ForceState({S::LIMITED, I::RELOCALIZING});
    a.Steps(1);
    std::string shown = ar::StatusMessage::Instance->Text();
    a.session->ClearForcedState();
    a.Steps(1);
    return shown;
  };
  EXPECT_EQ(relocalize(), kRelocalize);  // no anchor at all
  // The anchor lies 2 ahead of the device and 1.4 below it, about 35 degrees down and so close to
  // the middle of the view.
  a.anchor->Configure({{0, 0, -0.5f}, Quaternion::Identity()});
  a.Steps(1);
  ASSERT_EQ(a.anchor->Status(), S::TRACKED);
  EXPECT_EQ(relocalize(), "");
  // Looking away from it (slowly): extended tracking does not count.
  for (int i = 0; i < 90; ++i) {
    // 90 frames of 2 degrees make half a turn, which leaves the anchor behind the device.
    a.session->MoveDevice({}, 2, 0);
    a.Steps(1);
  }
  ASSERT_EQ(a.anchor->Status(), S::EXTENDED_TRACKED);
  EXPECT_EQ(relocalize(), kRelocalize);
}

TEST(GroundPlane, FindsTheManagerAndFinderAndLeavesTheObserverWhenDestroyed) {
  ArStage a;
  a.Steps(1);
  a.Open();
  a.Steps(1);
  // The stage hands the guidance its labels and reticle but neither manager nor finder, so it has
  // to look those up itself; an empty error log is the sign that it did.
  EXPECT_EQ(a.capture.Count(log::Level::Error), 0u);
  std::size_t before = a.session->PoseObserver().statusChanged.Count();
  a.engine.ActiveScene()->Destroy(*a.guide);
  a.Steps(1);
  EXPECT_EQ(a.session->PoseObserver().statusChanged.Count(), before - 1);
  EXPECT_TRUE(a.capture.Contains(log::Level::Info, "GroundPlane is being destroyed."));
}

}  // namespace
}  // namespace vitrine
