/*
 * Runs the AR manager inside the small scene of ArStage and reads back what a maintainer could
 * observe: object flags, the clone's transform, the anchor, subscriber counts and log lines. A
 * test builds its own stage, steps one frame so that the scene is running, and then opens the
 * panel, which makes a clone of the model under the container. Hits queued in the stage's
 * HitSource reach the manager during the next step, so a test queues, steps and then checks. The
 * last test uses the same model to check the helper that switches renderers and colliders.
 */
#include "ar/ar_manager.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "ar/utility_helper.h"
#include "ar_stage.h"
#include "support/near.h"

namespace vitrine {
namespace {

using testing::ArStage;

using ::vitrine::testing::ExpectNear;

// Passing true takes in inactive children, so the model's switched-off "Part" counts too. What is
// read is the renderer's own flag, not whether its object is active.
bool AnyRendererOn(const SceneObject& o) {
  for (auto* r : o.GetComponentsInChildren<MeshRenderer>(true))
    if (r->Enabled()) return true;
  return false;
}

TEST(ARManager, OpeningHidesTheMenusAndShowsAHiddenTenthCloneWithTheTitle) {
  ArStage a;
  a.Steps(1);
  a.model->GetTransform().SetPosition({3, 0, 1});  // wherever the source stands, the clone starts at the origin
  a.Open("Windmill");
  EXPECT_FALSE(a.menus->ActiveSelf());
  EXPECT_TRUE(a.panel->ActiveSelf());
  SceneObject* clone = a.Clone();
  ASSERT_NE(clone, nullptr);
  EXPECT_NE(clone, a.model);
  EXPECT_EQ(clone->GetTransform().Parent(), a.container);
  ExpectNear(clone->GetTransform().Position(), {0, 0, 0});
  EXPECT_TRUE(Quaternion::Same(clone->GetTransform().Rotation(), a.model->GetTransform().Rotation()));
  // The stage gives the model a scale of 2, and a tenth of that is 0.2.
  ExpectNear(clone->GetTransform().LocalScale(), {0.2f, 0.2f, 0.2f});
  EXPECT_FALSE(AnyRendererOn(*clone));  // hidden, its inactive part included
  EXPECT_TRUE(AnyRendererOn(*a.model)); // the source is left alone
  EXPECT_EQ(a.title->Text(), "Windmill");
  // One copy of the messages is kept because both searches must yield iterators into the same
  // vector; comparing them then compares the order of logging.
  auto infos = a.Infos();
  auto scene = std::find(infos.begin(), infos.end(), "ResetScene() called.");
  auto trackers = std::find(infos.begin(), infos.end(), "ResetTrackers() called.");
  ASSERT_NE(scene, infos.end());
  EXPECT_LT(scene, trackers);
}

TEST(ARManager, EachOpeningMakesAFreshCloneAtOneTenthAndClosingDestroysOnlyIt) {
  ArStage a;
  int closed = 0;
  a.manager->OnClose = [&] { ++closed; };
  a.Steps(1);
  a.Open();
  a.Steps(1);
  // A handle, not a pointer, since the clone is about to be destroyed and the handle can still be
  // asked afterwards whether its object exists.
  Handle<SceneObject> first = a.Clone()->GetHandle();
  a.manager->ShowMainMenu();
  EXPECT_TRUE(a.menus->ActiveSelf());
  EXPECT_FALSE(a.panel->ActiveSelf());
  EXPECT_EQ(closed, 1);
  a.Steps(1);
  EXPECT_FALSE(first.Get());
  EXPECT_TRUE(a.model->ActiveSelf());
  EXPECT_EQ(a.container->ChildCount(), 0);

  a.Open();
  ASSERT_NE(a.Clone(), nullptr);
  // The scale comes from the source again, 2 x 0.1 = 0.2. Taken from the previous clone it would
  // be 0.02.
  ExpectNear(a.Clone()->GetTransform().LocalScale(), {0.2f, 0.2f, 0.2f});  // never one hundredth
  EXPECT_FALSE(AnyRendererOn(*a.Clone()));
  // Closing works the same without a close handler.
  a.manager->OnClose = nullptr;
  a.manager->ShowMainMenu();
  a.Steps(1);
  EXPECT_EQ(a.container->ChildCount(), 0);
  EXPECT_TRUE(a.menus->ActiveSelf());
}

TEST(ARManager, AHitCountsInItsOwnFrameAndMovesTheCloneToTheLastHitUntilPlaced) {
  ArStage a;
  a.Steps(1);
  a.Open();
  a.Steps(1);
  EXPECT_FALSE(a.manager->GroundPlaneHitReceived());
  // Both hits arrive in one frame, in this order, and the clone ends at the second.
  a.hits->next = {{1, 0, 1}, {0.5f, 0, -0.5f}};
  a.Steps(1);
  EXPECT_TRUE(a.manager->GroundPlaneHitReceived());
  ExpectNear(a.Clone()->GetTransform().Position(), {0.5f, 0, -0.5f});
  // HitSource emptied its queue after delivering, so this frame brings no hit and the flag has to
  // fall back to false.
  a.Steps(1);
  EXPECT_FALSE(a.manager->GroundPlaneHitReceived());

  a.manager->OnContentPlaced();
  EXPECT_TRUE(a.manager->IsPlaced());
  EXPECT_TRUE(a.capture.Contains(log::Level::Info, "OnContentPlaced() called."));
  // Placing puts the clone at its container's origin, hence the local position. The later hit at
  // {2, 0, 2} is still reported as received but no longer moves it.
  ExpectNear(a.Clone()->GetTransform().LocalPosition(), {0, 0, 0});
  a.hits->next = {{2, 0, 2}};
  a.Steps(1);
  EXPECT_TRUE(a.manager->GroundPlaneHitReceived());
  ExpectNear(a.Clone()->GetTransform().LocalPosition(), {0, 0, 0});

  // The placed flag outlives the panel; only Reset clears it.
  a.manager->ShowMainMenu();
  a.Open();
  EXPECT_TRUE(a.manager->IsPlaced());
  a.manager->Reset();
  a.hits->next = {{1, 0, 0}};
  a.Steps(1);
  ExpectNear(a.Clone()->GetTransform().Position(), {1, 0, 0});
}

TEST(ARManager, OpeningReleasesTheAnchorAndResetsWorkWithNothingToReset) {
  ArStage a;
  a.Steps(1);
  // The anchor is configured by hand while the panel is still closed, so the opening has something
  // to release.
  a.anchor->Configure({{1, 0, 1}, Quaternion::Identity()});
  a.Open();
  EXPECT_FALSE(a.anchor->IsConfigured());
  // Without an anchor or a clone the resets only log.
  a.manager->AnchorBehaviour.Reset();
  // Closing also gets rid of the clone. The log is cleared after that, because the check below
  // compares the complete list of info lines.
  a.manager->ShowMainMenu();
  a.Steps(1);
  a.capture.Clear();
  a.manager->ResetTrackers();
  a.manager->ResetScene();
  EXPECT_EQ(a.Infos(), (std::vector<std::string>{"ResetTrackers() called.", "ResetScene() called."}));
  EXPECT_EQ(a.capture.Count(log::Level::Error), 0u);
}

TEST(ARManager, TheEngineStartIsReportedOnlyWithoutAnErrorAndTrackingOffIsAnError) {
  // One row is an outcome of the engine's start and the lines expected from it. The last two rows
  // differ in anchor support alone: with tracking off, the error appears when anchors are
  // supported and stays away when they are not.
  struct Case {
    ar::InitError error;
    bool anchors;
    bool tracking;
    bool calledLine;
    bool activeLine;
    bool errorLine;
  } cases[] = {{ar::InitError::CAMERA_UNAVAILABLE, true, true, false, false, false},
               {ar::InitError::NONE, true, true, true, true, false},
               {ar::InitError::NONE, true, false, true, false, true},
               {ar::InitError::NONE, false, false, true, false, false}};
  for (const Case& c : cases) {
    ArStage a;
    // The outcome is set before the panel that holds the session is first opened, and every row
    // gets a new stage so that no log line carries over.
    a.session->startError = c.error;
    a.session->anchorsSupported = c.anchors;
    a.session->PoseObserver().enabled = c.tracking;
    a.Steps(1);
    a.Open();
    a.Steps(2);
    SCOPED_TRACE(ar::InitErrorName(c.error) + (c.anchors ? " anchors" : "") + (c.tracking ? " tracking" : ""));
    EXPECT_EQ(a.capture.Contains(log::Level::Info, "OnAREngineInitialized() called"), c.calledLine);
    EXPECT_EQ(a.capture.Contains(log::Level::Info, "tracking is active"), c.activeLine);
    EXPECT_EQ(a.capture.Count(log::Level::Error), c.errorLine ? 1u : 0u);
  }
}

TEST(ARManager, KeepsTheLatestDeviceStatusAndLogsItByName) {
  ArStage a;
  EXPECT_EQ(a.manager->TargetStatus, (ar::TrackingState{ar::TrackingStatus::NO_POSE, ar::TrackingStatusInfo::NOT_OBSERVED}));
  a.Steps(1);
  a.Open();
  a.session->ForceState({ar::TrackingStatus::LIMITED, ar::TrackingStatusInfo::INSUFFICIENT_LIGHT});
  a.Steps(1);
  EXPECT_EQ(a.manager->TargetStatus.info, ar::TrackingStatusInfo::INSUFFICIENT_LIGHT);
  EXPECT_TRUE(a.capture.Contains(log::Level::Info, "LIMITED -- INSUFFICIENT_LIGHT"));
}

TEST(ARManager, LeavesTheEngineNotificationsWhenDestroyed) {
  ArStage a;
  a.Steps(1);
  a.Open();
  a.Steps(1);
  // Other components listen to the status as well, the guidance among them, so the test expects
  // one subscriber fewer rather than none. The initialized event below has no listener left once
  // the manager is gone.
  std::size_t before = a.session->PoseObserver().statusChanged.Count();
  // This destroys the manager component alone; the panel and its other components stay.
  a.engine.ActiveScene()->Destroy(*a.manager);
  a.Steps(1);
  EXPECT_EQ(a.session->PoseObserver().statusChanged.Count(), before - 1);
  EXPECT_EQ(a.session->initialized.Count(), 0u);
}

TEST(UtilityHelper, SwitchesRenderersCollidersAndCanvasesBelowInactivePartsIncluded) {
  ArStage a;
  a.Steps(1);
  UtilityHelper::EnableRendererColliderCanvas(*a.model, false);
  for (auto* r : a.model->GetComponentsInChildren<MeshRenderer>(true)) EXPECT_FALSE(r->Enabled());
  EXPECT_FALSE(a.modelHiddenPart->GetComponent<BoxCollider>()->Enabled());
  EXPECT_FALSE(a.modelHiddenPart->ActiveSelf());  // active flags stay as they were
  UtilityHelper::EnableRendererColliderCanvas(*a.model, true);
  for (auto* r : a.model->GetComponentsInChildren<MeshRenderer>(true)) EXPECT_TRUE(r->Enabled());
  EXPECT_TRUE(a.modelHiddenPart->GetComponent<BoxCollider>()->Enabled());
}

}  // namespace
}  // namespace vitrine
