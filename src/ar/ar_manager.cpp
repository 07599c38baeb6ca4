/*
 * Runs one AR showing from the menus and back. ShowARPanel clones a model under the container and
 * activates the panel, automatic hits move the clone until OnContentPlaced fixes it, and
 * ShowMainMenu destroys it and restores the menus. Session events come through subscriptions made
 * in OnStart; a failed start on a real device, or the session's end, leads back to the menus. The
 * clone is held by handle, so each step checks that it still exists.
 */
#include "ar/ar_manager.h"

#include "ar/ground_plane.h"
#include "ar/utility_helper.h"
#include "platform/log/log.h"
#include "platform/scene/engine.h"
#include "platform/scene/scene.h"
#include "platform/scene/scene_object.h"

namespace vitrine {

void ARManager::OnStart() {
  ar::ArSession* session = ar::ArSession::Instance.Get();
  if (!session) {
    log::Error("ARManager on " + log::Quote(Object().Path()) + ": no AR session in the scene");
  } else {
    // OnDestroy unsubscribes through this handle, so it reaches the session subscribed to here
    // even if Instance names another by then.
    session_ = session->GetHandle<ar::ArSession>();
    session->initialized.Subscribe(this, &ARManager::OnAREngineInitialized);
    session->PoseObserver().statusChanged.Subscribe(this, &ARManager::OnTargetStatusChanged);
    session->ended.Subscribe(this, &ARManager::OnAREngineEnded);
  }
  if (ar::SurfaceFinder* finder = planeFinder.Get()) finder->SetHitTestMode(ar::HitTestMode::AUTOMATIC);
}

void ARManager::OnEnable() {
  // The new clone starts hidden; the anchor's tracking handler shows it once placed.
  if (SceneObject* clone = _planeAugmentation.Get()) UtilityHelper::EnableRendererColliderCanvas(*clone, false);
}

void ARManager::OnLateUpdate() {
  Engine* engine = GetEngine();
  // OnAutomaticHitTest stamps the frame number. A stamp of 41 gives true in frame 41 and false in
  // frame 42; without an engine the result is false.
  groundPlaneHitReceived_ = engine && mAutomaticHitTestFrameCount == engine->FrameNumber();
}

void ARManager::OnDestroy() {
  ar::ArSession* session = session_.Get();
  if (!session) return;  // the AR engine went first: nothing left to leave
  session->initialized.Unsubscribe(this, &ARManager::OnAREngineInitialized);
  session->PoseObserver().statusChanged.Unsubscribe(this, &ARManager::OnTargetStatusChanged);
  session->ended.Unsubscribe(this, &ARManager::OnAREngineEnded);
}

void ARManager::OnAutomaticHitTest(const ar::HitResult& result) {
  // Stamped even after placement, so GroundPlaneHitReceived goes on reporting hits while the clone
  // stays put.
  if (Engine* engine = GetEngine()) mAutomaticHitTestFrameCount = engine->FrameNumber();
  if (!mIsPlaced)
    if (SceneObject* clone = _planeAugmentation.Get()) clone->GetTransform().SetPosition(result.position);
}

void ARManager::OnContentPlaced() {
  log::Info("OnContentPlaced() called.");
  // Local zero moves the clone from the last hit's world position to its parent's origin, so from
  // here on it follows the parent.
  if (SceneObject* clone = _planeAugmentation.Get()) clone->GetTransform().SetLocalPosition({0, 0, 0});
  mIsPlaced = true;
}

void ARManager::ResetScene() {
  log::Info("ResetScene() called.");
  // A world position, unlike the local one in OnContentPlaced: the clone goes to the world origin
  // wherever its container stands.
  if (SceneObject* clone = _planeAugmentation.Get()) clone->GetTransform().SetPosition({0, 0, 0});
}

void ARManager::ResetTrackers() {
  log::Info("ResetTrackers() called.");
  if (ar::Anchor* anchor = AnchorBehaviour.Get()) anchor->Unconfigure();
}

void ARManager::ShowARPanel(SceneObject& modelObject, const std::string& title) {
  Scene* scene = GetScene();
  if (!scene) return;
  if (SceneObject* menus = canvas.Get()) menus->SetActive(false);
  Transform* parent = container.Get();
  if (!parent) log::Error("ARManager on " + log::Quote(Object().Path()) + ": no content container is set");
  SceneObject& clone = scene->Instantiate(modelObject, {0, 0, 0}, modelObject.GetTransform().Rotation(), parent);
  _planeAugmentation = clone.GetHandle();
  // One tenth of the source's own local scale, whatever earlier clones were given.
  Vector3 s = clone.GetTransform().LocalScale();
  // A source scaled (2, 2, 2) gives a clone of (0.2, 0.2, 0.2).
  clone.GetTransform().SetLocalScale(s * 0.1f);
  ResetScene();
  ResetTrackers();
  if (GroundPlane* guide = groundPlaneUI.Get()) guide->UpdateTitle(title);
  // Activated last, since OnEnable hides whatever _planeAugmentation names, which must already be
  // the new clone.
  Object().SetActive(true);
}

void ARManager::ShowMainMenu() {
  if (SceneObject* menus = canvas.Get()) menus->SetActive(true);
  if (SceneObject* clone = _planeAugmentation.Get())
    if (Scene* scene = GetScene()) scene->Destroy(*clone);
  // Runs with the menus already active and this panel not yet deactivated.
  if (OnClose) OnClose();
  Object().SetActive(false);
}

void ARManager::OnAREngineInitialized(ar::InitError error) {
  ar::ArSession* session = session_.Get();
  if (error != ar::InitError::NONE) {
    // A real device that cannot start leaves nothing to show: the menus come back.
    if (session && session->Device()) {
      const std::string& why = session->StartProblem();
      log::Warning("AR cannot start (" + ar::InitErrorName(error) + (why.empty() ? "" : ": " + why) +
                   "); back to the menus");
      // This deactivates the panel; the notice that follows goes through the scene's StatusMessage
      // instead of a label on the panel.
      ShowMainMenu();
      if (GroundPlane* guide = groundPlaneUI.Get()) guide->ShowCannotStart(error);
    }
    // Without a device the panel stays as it is after a failed start.
    return;
  }
  log::Info("ARManager.OnAREngineInitialized() called.");
  if (!session || !session->AnchorsAvailable()) return;
  if (session->PoseObserver().enabled) {
    log::Info("Device pose tracking is active.");
  } else {
    log::Error("Surface placement needs device tracking: start the device pose observer in the AR engine's "
               "configuration or at run time.");
  }
}

void ARManager::OnAREngineEnded() {
  log::Info("AR ended by the device; back to the menus");
  // The session can end while the panel is closed; the check keeps OnClose from running again
  // then.
  if (Object().ActiveInHierarchy()) ShowMainMenu();
}

void ARManager::OnTargetStatusChanged(ar::DevicePoseObserver&, ar::TrackingState status) {
  log::Info("TargetStatus: " + ar::StatusName(status.status) + " -- " + ar::StatusInfoName(status.info));
  // Kept for GroundPlane, which reads it in its late update.
  TargetStatus = status;
}

}  // namespace vitrine
