#pragma once
// Finding surfaces and placing content on them: the surface finder with its indicator, the
// anchor, the content positioner that turns a tap into an anchor, and the tracking handler
// that shows what sits on an anchor only while the anchor is tracked.
//
//   auto& finder = finderObject.AddComponent<ar::SurfaceFinder>();
//   finder.surfaceIndicator = indicator.GetHandle();           // moved to every hit
//   finder.SetHitTestMode(ar::HitTestMode::AUTOMATIC);
//   finder.automaticHit.Subscribe(&manager, &Manager::OnHit);
//   auto& anchor = stage.AddComponent<ar::Anchor>();
//   auto& handler = stage.AddComponent<ar::AnchorTrackingHandler>();   // found / lost
//   auto& positioner = view.AddComponent<ar::ContentPositioner>();    // on a UI graphic
//   positioner.anchor = anchor.GetHandle<ar::Anchor>();
//   positioner.contentPlaced.Subscribe(&manager, &Manager::OnPlaced);
//
// The session (session.h) drives all of them from its pose updates, in one order per
// frame: finders hit-test, anchors take their status, handlers switch their content.
#include <optional>

#include <cstdint>

#include "platform/ar/device.h"
#include "platform/ar/tracking.h"
#include "platform/scene/component.h"
#include "platform/scene/event.h"
#include "platform/scene/handle.h"
#include "platform/ui/pointer.h"

namespace vitrine::ar {

class ArSession;

class SurfaceFinder : public Component {
  VITRINE_COMPONENT(SurfaceFinder)
 public:
  // The object shown where the latest hit landed (its visibility is the app's business).
  Handle<SceneObject> surfaceIndicator;
  // Every automatic hit, in the frame it happens.
  Event<const HitResult&> automaticHit;

  void SetHitTestMode(HitTestMode mode) { mode_ = mode; }
  HitTestMode GetHitTestMode() const { return mode_; }
  // The latest automatic hit, if any came since the finder was enabled.
  const std::optional<HitResult>& LatestHit() const { return latest_; }

 private:
  friend class ArSession;
  void OnPoseUpdate(const ArSession& session);

  HitTestMode mode_ = HitTestMode::INTERACTIVE;
  std::optional<HitResult> latest_;
};

// An anchor: a pose in the room that the session tracks once it is configured.
class Anchor : public Component {
  VITRINE_COMPONENT(Anchor)
 public:
  // Configures the anchor at a pose and moves its own object (the anchor stage) onto it.
  void Configure(const HitResult& pose);
  // The session stops tracking it; it holds no anchor until the next Configure.
  void Unconfigure();
  bool IsConfigured() const { return configured_; }
  // TRACKED while configured, the device tracked and the anchor in view; EXTENDED_TRACKED
  // while tracked out of view; LIMITED while the device tracking is limited or lost;
  // NO_POSE while not configured. On a real device with anchors, Configure asks the device
  // for one at the pose: the stage then follows the device's anchor, and the status is
  // LIMITED while the device does not track it either; Unconfigure deletes it.
  TrackingStatus Status() const { return status_; }
  // The real device's anchor held, or 0 (none, or a fixed pose).
  ArDevice::AnchorId DeviceAnchor() const { return deviceAnchor_; }

 protected:
  void OnDestroy() override { ReleaseDeviceAnchor(); }

 private:
  friend class ArSession;
  void OnPoseUpdate(const ArSession& session);
  void ReleaseDeviceAnchor();

  ArDevice::AnchorId deviceAnchor_ = 0;
  std::int64_t deviceGeneration_ = 0;  // of the session opening that made it
  bool configured_ = false;
  TrackingStatus status_ = TrackingStatus::NO_POSE;
  HitResult pose_;
};

// Turns a tap on its UI graphic into a placement: the ray through the tap point meets the
// floor, the anchor is configured there (its stage moves onto it) and contentPlaced is raised.
// A tap with no surface under it, or while the device has no pose, places nothing.
class ContentPositioner : public Component, public ui::PointerClickHandler {
  VITRINE_COMPONENT(ContentPositioner)
 public:
  Handle<Anchor> anchor;
  Event<> contentPlaced;

  // True when it placed.
  bool PlaceAt(Vector2 screenPoint);
  void OnPointerClick(const ui::PointerEvent& e) override { PlaceAt(e.position); }
};

// On the anchor stage: while the anchor beside it is tracked (TRACKED or EXTENDED_TRACKED)
// every renderer, collider and canvas below the stage is enabled, otherwise disabled; each
// change is reported through found or lost.
class AnchorTrackingHandler : public Component {
  VITRINE_COMPONENT(AnchorTrackingHandler)
 public:
  Event<> found;
  Event<> lost;
  bool IsTracked() const { return tracked_.value_or(false); }

 protected:
  void OnEnable() override;

 private:
  friend class ArSession;
  void Evaluate();
  void Switch(bool on);

  std::optional<bool> tracked_;  // unknown until the first evaluation
};

}  // namespace vitrine::ar
