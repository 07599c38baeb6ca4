#pragma once
// A real AR device behind the session (session.h): what a platform's AR runtime gives the
// engine each frame. Without one the session plays its own simulated device; with one it asks
// the device for everything the simulated device works out for itself:
//
//   start-up       Start, once per opening of the AR panel; the outcome may come frames later
//                  (a browser asks the user), and the session raises `initialized` with it
//   pose           the viewer's position and rotation in the device's world each frame, or none
//   tracking       the device's tracking state (the runtime's own states mapped onto ours)
//   hit tests      a ray from the device through a screen point against real surfaces
//   anchors        a pose the device keeps fixed to the world, with its own tracking
//   end            the device (or the user, through the platform) may end the session itself
//
// The composition root chooses: SetDeviceChooser installs a function that gives a device for
// each opening, or null to keep the simulated one there (a desktop, a browser without AR).
//
//   ar::SetDeviceChooser([] { return WebXrAvailable() ? MakeWebXrDevice() : nullptr; });
//
// World space is the engine's: x right, y up, z forward, metres. A device converts its
// runtime's space into it.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/ar/tracking.h"
#include "platform/math/math.h"

namespace vitrine::ar {

// The viewer's pose in one frame.
struct DevicePose {
  Vector3 position;
  Quaternion rotation;
  float verticalFieldOfView = 60;  // degrees, of the picture the device shows
};

// An anchor the device tracks, as it stands in the latest frame.
struct DeviceAnchorState {
  bool tracked = false;  // the device knows where it is now
  HitResult pose;        // where it is (its last known pose while not tracked)
};

class ArDevice {
 public:
  using AnchorId = int;  // 0 is no anchor

  virtual ~ArDevice() = default;

  // A short name for log lines ("WebXR immersive-ar").
  virtual std::string Name() const = 0;

  // Starts the device's session; `done` is called once, with NONE or why it cannot start, and
  // may be called from inside Start or later. `ended` is called when the device ends the
  // session by itself after it started (the user left through the platform's own controls).
  virtual void Start(std::function<void(InitError error, const std::string& why)> done,
                     std::function<void()> ended) = 0;
  // Ends the session (the AR panel closed); nothing is called back after it.
  virtual void Stop() = 0;

  // The latest frame's viewer pose, or none while the device has none.
  virtual std::optional<DevicePose> Pose() const = 0;
  // The latest frame's tracking state.
  virtual TrackingState State() const = 0;

  // The surface along the ray through `screenPoint` (pixels of `screen`, y up), as the device
  // last found it.
  virtual std::optional<HitResult> HitTest(Vector2 screenPoint, Vector2 screen) const = 0;

  // Anchors: false where the device has none (placement then keeps a fixed pose).
  virtual bool AnchorsSupported() const = 0;
  // Asks for an anchor at `pose`; 0 when it cannot make one.
  virtual AnchorId CreateAnchor(const HitResult& pose) = 0;
  virtual void DeleteAnchor(AnchorId id) = 0;
  // Its state in the latest frame; none for an unknown (or deleted) id, and while the device
  // has not made it yet.
  virtual std::optional<DeviceAnchorState> AnchorState(AnchorId id) const = 0;
};

using DeviceChooser = std::function<std::unique_ptr<ArDevice>()>;
// Installs the chooser every session asks when its panel opens; null (the default) keeps the
// simulated device everywhere.
void SetDeviceChooser(DeviceChooser chooser);
// The chooser's device for a new opening, or null for the simulated device.
std::unique_ptr<ArDevice> ChooseDevice();

}  // namespace vitrine::ar
