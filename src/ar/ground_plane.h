#pragma once
// Guidance on the AR panel: the instruction line, the reticle at the screen centre, the
// surface indicator shown only while a placement is possible, the model's title, and a status
// message for every change of the device's tracking state.
//
//   auto& guide = panel.AddComponent<GroundPlane>();   // on the panel, beside ARManager
//   guide.title = titleLabel.GetHandle<ui::Label>();
//   guide.instructions = line.GetHandle<ui::Label>();
//   guide.screenReticle = reticle.GetHandle<ui::Group>();
//   handler.found.Subscribe(&guide, &GroundPlane::OnAnchorFound);
//   handler.lost.Subscribe(&guide, &GroundPlane::OnAnchorLost);
//
// Per frame, after all updates (hit: ARManager::GroundPlaneHitReceived):
//   no hit                                reticle shown, "Point device towards ground"
//   hit, tracked and normal               reticle hidden, "Tap to place Object" until the
//                                         anchor is tracked (then the line is kept)
//   hit, any other state                  reticle kept, "Move to get better tracking for
//                                         placing an anchor"
//   the indicator is shown exactly while tracked-or-limited, a hit, and no finger down.
//
// Every line and message is looked up in the current locale table by its key (GuideText); a
// table without the key, or no language store at all, shows the English text given here, and
// the first miss of each key is logged.
#include <set>
#include <string>
#include <vector>

#include "ar/ar_manager.h"
#include "platform/ar/placement.h"
#include "platform/ar/session.h"
#include "platform/ar/tracking.h"
#include "platform/scene/component.h"
#include "platform/scene/handle.h"
#include "platform/ui/group.h"
#include "platform/ui/text.h"

namespace vitrine {

// TRACKED or EXTENDED_TRACKED with NORMAL.
bool IsTrackedAndNormal(ar::TrackingState s);
// Tracked and normal, or LIMITED with UNKNOWN.
bool IsTrackedOrLimited(ar::TrackingState s);
// A text the guidance shows: its locale key and the English text used when a table lacks it.
struct GuideText {
  const char* key;
  const char* english;
};

namespace guide_text {
inline constexpr GuideText kPointToGround{"ARPointToGround", "Point device towards ground"};
inline constexpr GuideText kImproveTracking{"ARImproveTracking", "Move to get better tracking for placing an anchor"};
inline constexpr GuideText kTapToPlace{"ARTapToPlace", "Tap to place Object"};
inline constexpr GuideText kLimited{"ARStatusLimited", "Limited Status"};
inline constexpr GuideText kInitializing{"ARStatusInitializing", "Move to scan"};
inline constexpr GuideText kRelocalizing{"ARStatusRelocalizing",
                                         "Point back to previously seen area and rescan to relocalize."};
inline constexpr GuideText kExcessiveMotion{"ARStatusExcessiveMotion", "Move slower"};
inline constexpr GuideText kInsufficientFeatures{"ARStatusInsufficientFeatures",
                                                 "Not enough visual features in the scene"};
inline constexpr GuideText kInsufficientLight{"ARStatusInsufficientLight", "Not enough light in the scene"};
// Why AR could not start, shown over the menus it gave back.
inline constexpr GuideText kNoArHere{"ARCannotStartUnsupported", "AR is not available on this device"};
inline constexpr GuideText kArRefused{"ARCannotStartRefused", "AR was not allowed. Allow it for this site and try again"};
inline constexpr GuideText kArFeatureMissing{"ARCannotStartFeature", "This device cannot find surfaces for AR"};
inline constexpr GuideText kNoArCamera{"ARCannotStartCamera", "The camera is not available for AR"};
}  // namespace guide_text

// Every text the guidance may show, for checks of the locale tables.
const std::vector<GuideText>& AllGuideTexts();

// The status message for a status info (the status itself is not looked at), or null for
// none. RELOCALIZING says nothing while `anchorTracked` (some active anchor is TRACKED).
const GuideText* StatusMessageFor(ar::TrackingStatusInfo info, bool anchorTracked);
// The notice for a start that failed with `error` (not NONE).
const GuideText& CannotStartMessageFor(ar::InitError error);

class GroundPlane : public Component {
  VITRINE_COMPONENT(GroundPlane)
 public:
  Handle<ui::Label> title;
  Handle<ui::Label> instructions;
  Handle<ui::Group> screenReticle;

  void UpdateTitle(const std::string& titleText);
  void OnAnchorFound() { mIsAnchorTracking = true; }
  void OnAnchorLost() { mIsAnchorTracking = false; }
  void OnTargetStatusChanged(ar::DevicePoseObserver& observer, ar::TrackingState status);
  // Says on screen, over whatever shows (the menus), why AR could not start.
  void ShowCannotStart(ar::InitError error);
  static constexpr float kNoticeSeconds = 4;

  bool IsAnchorTracking() const { return mIsAnchorTracking; }

 protected:
  void OnStart() override;
  void OnLateUpdate() override;
  void OnDestroy() override;

 private:
  bool SurfaceIndicatorVisibilityConditionsMet() const;
  // The text in the current language; the English text (logged once per key) without one.
  std::string Localized(const GuideText& text);
  void SetSurfaceIndicatorVisible(bool isVisible);

  Handle<ARManager> mDevicePoseManager;
  Handle<ar::SurfaceFinder> mPlaneFinder;
  Handle<ar::ArSession> session_;
  bool mIsAnchorTracking = false;
  std::set<std::string> missingKeys_;  // keys already reported as missing
};

}  // namespace vitrine
