#pragma once
// The AR engine's vocabulary: tracking status and status info (with their names for log
// lines), start-up errors, hit results and the surface finder's hit-test modes.
//
//   TrackingState s{TrackingStatus::TRACKED, TrackingStatusInfo::NORMAL};
//   log::Info(std::string(StatusName(s.status)) + " " + std::string(StatusInfoName(s.info)));
#include <string_view>

#include "platform/math/math.h"

namespace vitrine::ar {

// How well something (the device, an anchor) is tracked. The numbers are part of the
// vocabulary: scripts and tests may name a status by either.
enum class TrackingStatus { NO_POSE = 0, LIMITED = 1, DETECTED = 2, TRACKED = 3, EXTENDED_TRACKED = 4 };

// Why the status is what it is.
enum class TrackingStatusInfo {
  NORMAL = 0,
  NOT_OBSERVED = 1,
  UNKNOWN = 2,
  INITIALIZING = 3,
  RELOCALIZING = 4,
  EXCESSIVE_MOTION = 5,
  INSUFFICIENT_FEATURES = 6,
  INSUFFICIENT_LIGHT = 7,
  RECOMMENDING_GUIDANCE = 8,
  WRONG_SCALE = 9,
};

struct TrackingState {
  TrackingStatus status = TrackingStatus::NO_POSE;
  TrackingStatusInfo info = TrackingStatusInfo::NOT_OBSERVED;
  bool operator==(const TrackingState&) const = default;
};

// The enumeration names ("TRACKED", "EXCESSIVE_MOTION"); a value outside the list reads as
// its number.
std::string StatusName(TrackingStatus status);
std::string StatusInfoName(TrackingStatusInfo info);
// Parses a name or a number in range; false when it is neither.
bool ParseStatus(std::string_view text, TrackingStatus& out);
bool ParseStatusInfo(std::string_view text, TrackingStatusInfo& out);

// What the session's start reports to its initialization handlers: started, or why not (no
// camera; no AR on this device or browser; the user refused it; a feature placement needs,
// such as hit tests, is missing).
enum class InitError { NONE = 0, CAMERA_UNAVAILABLE, DEVICE_NOT_SUPPORTED, PERMISSION_DENIED, FEATURE_MISSING };
std::string InitErrorName(InitError error);

// A ray from the device through a screen point that met a surface.
struct HitResult {
  Vector3 position;     // world space, on the surface
  Quaternion rotation;  // the surface's orientation (y along its normal)
};

// AUTOMATIC: the surface finder hit-tests the screen centre on every device-pose update and
// reports each hit. INTERACTIVE: it reports nothing by itself.
enum class HitTestMode { INTERACTIVE, AUTOMATIC };

}  // namespace vitrine::ar
