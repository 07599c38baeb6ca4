#pragma once
// The AR panel's manager: it shows a one-tenth copy of a model in the room, lets the surface
// hits move it until the user places it on an anchor, and gives the menus back on close.
//
//   auto& manager = panel.AddComponent<ARManager>();        // the panel starts inactive
//   manager.planeFinder = finder.GetHandle<ar::SurfaceFinder>();
//   manager.container = content.GetTransform().GetHandle(); // inside the anchor stage
//   manager.canvas = menus.GetHandle();
//   manager.groundPlaneUI = guide.GetHandle<GroundPlane>();
//   manager.AnchorBehaviour = anchor.GetHandle<ar::Anchor>();
//   finder.automaticHit.Subscribe(&manager, &ARManager::OnAutomaticHitTest);
//   positioner.contentPlaced.Subscribe(&manager, &ARManager::OnContentPlaced);
//   manager.ShowARPanel(modelCopy, "Windmill");              // menus hidden, panel shown
//   manager.ShowMainMenu();                                  // clone gone, menus back, OnClose
//
// The clone belongs to the manager: made by ShowARPanel, destroyed by ShowMainMenu.
// mIsPlaced outlives the panel; only Reset clears it.
#include <cstdint>
#include <functional>
#include <string>

#include "platform/ar/placement.h"
#include "platform/ar/session.h"
#include "platform/ar/tracking.h"
#include "platform/scene/component.h"
#include "platform/scene/handle.h"

namespace vitrine {

class GroundPlane;

class ARManager : public Component {
  VITRINE_COMPONENT(ARManager)
 public:
  // True in a frame in which an automatic hit arrived; worked out after all updates.
  bool GroundPlaneHitReceived() const { return groundPlaneHitReceived_; }

  Handle<GroundPlane> groundPlaneUI;
  Handle<ar::Anchor> AnchorBehaviour;  // may be unset
  ar::TrackingState TargetStatus{ar::TrackingStatus::NO_POSE, ar::TrackingStatusInfo::NOT_OBSERVED};
  Handle<Transform> container;
  Handle<SceneObject> canvas;
  std::function<void()> OnClose;
  Handle<ar::SurfaceFinder> planeFinder;

  void ShowARPanel(SceneObject& modelObject, const std::string& title);
  void ShowMainMenu();
  void ResetScene();
  void ResetTrackers();
  void Reset() { mIsPlaced = false; }
  void OnAutomaticHitTest(const ar::HitResult& result);
  void OnContentPlaced();

  // Read-only views for tests.
  SceneObject* PlaneAugmentation() const { return _planeAugmentation.Get(); }
  bool IsPlaced() const { return mIsPlaced; }

 protected:
  void OnStart() override;
  void OnEnable() override;
  void OnLateUpdate() override;
  void OnDestroy() override;

 private:
  void OnAREngineInitialized(ar::InitError error);
  void OnAREngineEnded();
  void OnTargetStatusChanged(ar::DevicePoseObserver& observer, ar::TrackingState status);

  bool groundPlaneHitReceived_ = false;
  Handle<SceneObject> _planeAugmentation;
  std::int64_t mAutomaticHitTestFrameCount = 0;
  bool mIsPlaced = false;
  Handle<ar::ArSession> session_;  // the one subscribed to
};

}  // namespace vitrine
