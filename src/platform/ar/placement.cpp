/*
 * Turns hit tests into content that stays at a spot in the room. PlaceAt hands a hit to Configure,
 * which moves the anchor's object at once; from then on the session's pose updates refresh the
 * anchor's status, and Evaluate switches the content by it. Evaluate has to run after the anchors'
 * update, or it would act on the previous frame's status. A device anchor is used only while the
 * session's device generation matches the one that made it.
 */
#include "platform/ar/placement.h"

#include "platform/ar/session.h"
#include "platform/scene/render_components.h"
#include "platform/scene/scene_object.h"
#include "platform/ui/canvas.h"

namespace vitrine::ar {

void SurfaceFinder::OnPoseUpdate(const ArSession& session) {
  if (mode_ != HitTestMode::AUTOMATIC) return;
  std::optional<HitResult> hit = session.HitTest(session.ScreenCenter());
  if (!hit) return;
  // Stored before the event is raised, so a handler that reads LatestHit gets this hit.
  latest_ = hit;
  if (SceneObject* indicator = surfaceIndicator.Get())
    indicator->GetTransform().SetPositionAndRotation(hit->position, hit->rotation);
  automaticHit.Raise(*hit);
}

void Anchor::Configure(const HitResult& pose) {
  // The old device anchor goes first: once its id is overwritten, nothing could delete it.
  ReleaseDeviceAnchor();
  pose_ = pose;
  configured_ = true;
  GetTransform().SetPositionAndRotation(pose.position, pose.rotation);
  ArSession* session = ArSession::Instance.Get();
  if (session && session->Device() && session->AnchorsAvailable()) {
    deviceAnchor_ = session->Device()->CreateAnchor(pose);
    deviceGeneration_ = session->DeviceGeneration();
  }
}

void Anchor::ReleaseDeviceAnchor() {
  if (!deviceAnchor_) return;
  ArSession* session = ArSession::Instance.Get();
  if (session && session->Device() && session->DeviceGeneration() == deviceGeneration_)
    session->Device()->DeleteAnchor(deviceAnchor_);
  // The id is dropped even when its device is gone, since it means nothing to a later generation.
  deviceAnchor_ = 0;
}

void Anchor::Unconfigure() {
  ReleaseDeviceAnchor();
  configured_ = false;
  status_ = TrackingStatus::NO_POSE;
}

void Anchor::OnPoseUpdate(const ArSession& session) {
  if (!configured_) {
    status_ = TrackingStatus::NO_POSE;
    return;
  }
  // The device's own anchor, once it has made it, moves the stage and may be lost by itself.
  bool anchorTracked = true;
  // While the device gives no state for the anchor, the pose from Configure stands and the
  // device's own status decides alone.
  if (deviceAnchor_ && session.Device() && session.DeviceGeneration() == deviceGeneration_)
    if (std::optional<DeviceAnchorState> held = session.Device()->AnchorState(deviceAnchor_)) {
      anchorTracked = held->tracked;
      if (held->tracked) {
        pose_ = held->pose;
        GetTransform().SetPositionAndRotation(pose_.position, pose_.rotation);
      }
    }
  TrackingStatus device = session.State().status;
  bool tracked = anchorTracked && session.HasPose() &&
                 (device == TrackingStatus::TRACKED || device == TrackingStatus::EXTENDED_TRACKED);
  if (!tracked) {
    status_ = TrackingStatus::LIMITED;
  } else {
    status_ = session.Sees(pose_.position) ? TrackingStatus::TRACKED : TrackingStatus::EXTENDED_TRACKED;
  }
}

bool ContentPositioner::PlaceAt(Vector2 screenPoint) {
  ArSession* session = ArSession::Instance.Get();
  Anchor* target = anchor.Get();
  if (!session || !target || !session->HasPose()) return false;
  std::optional<HitResult> hit = session->HitTest(screenPoint);
  if (!hit) return false;
  target->Configure(*hit);
  contentPlaced.Raise();
  return true;
}

void AnchorTrackingHandler::OnEnable() { tracked_.reset(); }

void AnchorTrackingHandler::Evaluate() {
  const Anchor* anchor = Object().GetComponent<Anchor>();
  TrackingStatus s = anchor ? anchor->Status() : TrackingStatus::NO_POSE;
  bool now = s == TrackingStatus::TRACKED || s == TrackingStatus::EXTENDED_TRACKED;
  // tracked_ is empty after OnEnable, so the first evaluation always passes: an anchor that is not
  // tracked yet hides its content and raises lost without a found before it.
  if (tracked_ && *tracked_ == now) return;
  tracked_ = now;
  Switch(now);
  (now ? found : lost).Raise();
}

void AnchorTrackingHandler::Switch(bool on) {
  SceneObject& stage = Object();
  for (MeshRenderer* r : stage.GetComponentsInChildren<MeshRenderer>(true)) r->SetEnabled(on);
  for (BoxCollider* c : stage.GetComponentsInChildren<BoxCollider>(true)) c->SetEnabled(on);
  for (ui::Canvas* c : stage.GetComponentsInChildren<ui::Canvas>(true)) c->SetEnabled(on);
}

}  // namespace vitrine::ar
