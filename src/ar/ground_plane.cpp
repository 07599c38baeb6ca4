#include "ar/ground_plane.h"

#include "platform/ar/status_message.h"
#include "platform/log/log.h"
#include "platform/scene/engine.h"
#include "platform/scene/render_components.h"
#include "platform/scene/scene.h"
#include "platform/scene/scene_object.h"
#include "platform/ui/canvas.h"

namespace vitrine {

using ar::TrackingStatus;
using ar::TrackingStatusInfo;

bool IsTrackedAndNormal(ar::TrackingState s) {
  return (s.status == TrackingStatus::TRACKED || s.status == TrackingStatus::EXTENDED_TRACKED) &&
         s.info == TrackingStatusInfo::NORMAL;
}

bool IsTrackedOrLimited(ar::TrackingState s) {
  return IsTrackedAndNormal(s) || (s.status == TrackingStatus::LIMITED && s.info == TrackingStatusInfo::UNKNOWN);
}

std::string StatusMessageFor(TrackingStatusInfo info, bool anchorTracked) {
  switch (info) {
    case TrackingStatusInfo::UNKNOWN: return "Limited Status";
    case TrackingStatusInfo::INITIALIZING: return "Move to scan";
    case TrackingStatusInfo::RELOCALIZING:
      return anchorTracked ? "" : "Point back to previously seen area and rescan to relocalize.";
    case TrackingStatusInfo::EXCESSIVE_MOTION: return "Move slower";
    case TrackingStatusInfo::INSUFFICIENT_FEATURES: return "Not enough visual features in the scene";
    case TrackingStatusInfo::INSUFFICIENT_LIGHT: return "Not enough light in the scene";
    default: return "";  // NORMAL, NOT_OBSERVED, guidance, scale, and any value not named
  }
}

void GroundPlane::OnStart() {
  Scene* scene = GetScene();
  if (!scene) return;
  if (ARManager* m = scene->FindFirstActive<ARManager>()) mDevicePoseManager = m->GetHandle<ARManager>();
  if (ar::SurfaceFinder* f = scene->FindFirstActive<ar::SurfaceFinder>()) mPlaneFinder = f->GetHandle<ar::SurfaceFinder>();
  if (!mDevicePoseManager || !mPlaneFinder)
    log::Error("GroundPlane on " + log::Quote(Object().Path()) +
               ": no active ARManager or surface finder in the scene; the guidance stays still");
  if (ar::ArSession* session = ar::ArSession::Instance.Get()) {
    session_ = session->GetHandle<ar::ArSession>();
    session->PoseObserver().statusChanged.Subscribe(this, &GroundPlane::OnTargetStatusChanged);
  }
}

void GroundPlane::OnDestroy() {
  log::Info("GroundPlane is being destroyed.");
  if (ar::ArSession* session = session_.Get())
    session->PoseObserver().statusChanged.Unsubscribe(this, &GroundPlane::OnTargetStatusChanged);
}

void GroundPlane::UpdateTitle(const std::string& titleText) {
  if (ui::Label* l = title.Get()) l->SetText(titleText);
}

bool GroundPlane::SurfaceIndicatorVisibilityConditionsMet() const {
  const ARManager* m = mDevicePoseManager.Get();
  if (!m || !IsTrackedOrLimited(m->TargetStatus)) return false;
  if (!m->GroundPlaneHitReceived()) return false;
  Engine* engine = GetEngine();
  return engine && engine->GetInput().TouchCount() == 0;
}

void GroundPlane::SetSurfaceIndicatorVisible(bool isVisible) {
  const ar::SurfaceFinder* finder = mPlaneFinder.Get();
  SceneObject* indicator = finder ? finder->surfaceIndicator.Get() : nullptr;
  if (!indicator) return;
  for (ui::Canvas* c : indicator->GetComponentsInChildren<ui::Canvas>(true)) c->SetEnabled(isVisible);
  for (MeshRenderer* r : indicator->GetComponentsInChildren<MeshRenderer>(true)) r->SetEnabled(isVisible);
}

void GroundPlane::OnLateUpdate() {
  const ARManager* m = mDevicePoseManager.Get();
  if (!m || !mPlaneFinder) return;
  bool hit = m->GroundPlaneHitReceived();
  ui::Group* reticle = screenReticle.Get();
  ui::Label* line = instructions.Get();
  if (hit && IsTrackedAndNormal(m->TargetStatus)) {
    if (reticle) reticle->alpha = 0;
    if (!mIsAnchorTracking && line) line->SetText("Tap to place Object");
    log::Warning(std::string("mmm: ") + (mIsAnchorTracking ? "True" : "False"));
  } else {
    if (!hit && reticle) reticle->alpha = 1;
    if (line) line->SetText(hit ? "Move to get better tracking for placing an anchor" : "Point device towards ground");
  }
  SetSurfaceIndicatorVisible(SurfaceIndicatorVisibilityConditionsMet());
}

void GroundPlane::OnTargetStatusChanged(ar::DevicePoseObserver&, ar::TrackingState status) {
  Scene* scene = GetScene();
  if (!scene) return;
  bool anchorTracked = false;
  for (ar::Anchor* a : scene->FindAll<ar::Anchor>())
    if (a->Status() == TrackingStatus::TRACKED) anchorTracked = true;
  ar::StatusMessage::Show(*scene, StatusMessageFor(status.info, anchorTracked), false);
}

}  // namespace vitrine
