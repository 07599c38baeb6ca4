/*
 * Turns tracking states and surface hits into guidance for the user. Each late update reads the
 * hit flag and TargetStatus from ARManager and sets the instruction line, the reticle and the
 * surface indicator; separately, each status change of the device pose sends a status message.
 * Both paths, and the notice for a failed start, take their words from guide_text through
 * Localized. The manager and the surface finder are looked up once, in OnStart, and without either
 * of them the late update does nothing.
 */
#include "ar/ground_plane.h"

#include "localization/localization_manager.h"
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
  // LIMITED with UNKNOWN passes, while LIMITED with EXCESSIVE_MOTION does not.
  return IsTrackedAndNormal(s) || (s.status == TrackingStatus::LIMITED && s.info == TrackingStatusInfo::UNKNOWN);
}

const std::vector<GuideText>& AllGuideTexts() {
  using namespace guide_text;
  // Built on the first call and shared afterwards. A text added to guide_text must be added here
  // by hand too, or checks that use this list will miss it.
  static const std::vector<GuideText> all{kPointToGround,   kImproveTracking,      kTapToPlace,
                                          kLimited,         kInitializing,         kRelocalizing,
                                          kExcessiveMotion, kInsufficientFeatures, kInsufficientLight,
                                          kNoArHere,        kArRefused,            kArFeatureMissing,
                                          kNoArCamera};
  return all;
}

const GuideText* StatusMessageFor(TrackingStatusInfo info, bool anchorTracked) {
  using namespace guide_text;
  switch (info) {
    case TrackingStatusInfo::UNKNOWN: return &kLimited;
    case TrackingStatusInfo::INITIALIZING: return &kInitializing;
    case TrackingStatusInfo::RELOCALIZING: return anchorTracked ? nullptr : &kRelocalizing;
    case TrackingStatusInfo::EXCESSIVE_MOTION: return &kExcessiveMotion;
    case TrackingStatusInfo::INSUFFICIENT_FEATURES: return &kInsufficientFeatures;
    case TrackingStatusInfo::INSUFFICIENT_LIGHT: return &kInsufficientLight;
    default: return nullptr;  // NORMAL, NOT_OBSERVED, guidance, scale, and any value not named
  }
}

const GuideText& CannotStartMessageFor(ar::InitError error) {
  using namespace guide_text;
  switch (error) {
    case ar::InitError::PERMISSION_DENIED: return kArRefused;
    case ar::InitError::FEATURE_MISSING: return kArFeatureMissing;
    case ar::InitError::CAMERA_UNAVAILABLE: return kNoArCamera;
    default: return kNoArHere;
  }
}

void GroundPlane::ShowCannotStart(ar::InitError error) {
  // Needs only the scene and no label of the panel, so ARManager can call it after closing the
  // panel.
  if (Scene* scene = GetScene()) ar::StatusMessage::Get(*scene).ShowNotice(Localized(CannotStartMessageFor(error)), kNoticeSeconds);
}

std::string GroundPlane::Localized(const GuideText& text) {
  LocalizationManager* manager = LocalizationManager::Instance.Get();
  // Looked up on each call, so a change of language shows the next time a text is set.
  const LocaleTable* table = manager ? manager->CurrentLocales() : nullptr;
  if (!table) return text.english;  // no language chosen (or no store): the English text
  auto it = table->find(text.key);
  if (it != table->end()) return it->second;
  // insert reports true only for a key not yet in the set. Without this a missing key of the
  // instruction line would be logged every frame. The set is not cleared on a change of language,
  // so a key is reported once per GroundPlane.
  if (missingKeys_.insert(text.key).second) {
    // manager cannot be null here, because the table came from it.
    std::string language = manager->currentLanguage ? manager->currentLanguage->englishName : "";
    log::Warning("AR guidance: the locale table" + (language.empty() ? "" : " of " + log::Quote(language)) +
                 " has no key " + log::Quote(text.key) + "; showing the English text " + log::Quote(text.english));
  }
  return text.english;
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
  // The handle is empty if OnStart found no session.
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
  // A finger on the screen hides the indicator even while hits keep arriving under good tracking.
  return engine && engine->GetInput().TouchCount() == 0;
}

void GroundPlane::SetSurfaceIndicatorVisible(bool isVisible) {
  const ar::SurfaceFinder* finder = mPlaneFinder.Get();
  SceneObject* indicator = finder ? finder->surfaceIndicator.Get() : nullptr;
  if (!indicator) return;
  // Switches the components and leaves active flags alone; true takes in inactive descendants as
  // well.
  for (ui::Canvas* c : indicator->GetComponentsInChildren<ui::Canvas>(true)) c->SetEnabled(isVisible);
  for (MeshRenderer* r : indicator->GetComponentsInChildren<MeshRenderer>(true)) r->SetEnabled(isVisible);
}

void GroundPlane::OnLateUpdate() {
  const ARManager* m = mDevicePoseManager.Get();
  if (!m || !mPlaneFinder) return;
  // ARManager works this flag out in its own OnLateUpdate, so it describes the current frame only
  // if that has already run.
  bool hit = m->GroundPlaneHitReceived();
  ui::Group* reticle = screenReticle.Get();
  ui::Label* line = instructions.Get();
  if (hit && IsTrackedAndNormal(m->TargetStatus)) {
    if (reticle) reticle->alpha = 0;
    if (!mIsAnchorTracking && line) line->SetText(Localized(guide_text::kTapToPlace));
    log::Warning(std::string("mmm: ") + (mIsAnchorTracking ? "True" : "False"));
  } else {
    // On a hit with poor tracking the alpha is left alone: it stays 1 after a frame without a hit,
    // and 0 after a well tracked one.
    if (!hit && reticle) reticle->alpha = 1;
    if (line) line->SetText(Localized(hit ? guide_text::kImproveTracking : guide_text::kPointToGround));
  }
  SetSurfaceIndicatorVisible(SurfaceIndicatorVisibilityConditionsMet());
}

void GroundPlane::OnTargetStatusChanged(ar::DevicePoseObserver&, ar::TrackingState status) {
  Scene* scene = GetScene();
  if (!scene) return;
  bool anchorTracked = false;
  // One anchor is enough, and only TRACKED counts: an EXTENDED_TRACKED anchor does not silence the
  // relocalizing message.
  for (ar::Anchor* a : scene->FindAll<ar::Anchor>())
    if (a->Status() == TrackingStatus::TRACKED) anchorTracked = true;
  const GuideText* message = StatusMessageFor(status.info, anchorTracked);
  // Called even when there is no message, with an empty string, so each status change is passed
  // on.
  ar::StatusMessage::Show(*scene, message ? Localized(*message) : std::string(), false);
}

}  // namespace vitrine
