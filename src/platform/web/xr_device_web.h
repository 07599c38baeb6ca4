#pragma once
// The AR device of a browser with WebXR `immersive-ar` (a phone's): the page's session as an
// ar::ArDevice (platform/ar/device.h).
//
//   web::ProbeXr();                                   // at start: asks whether AR is there
//   ar::SetDeviceChooser([] { return web::XrAvailable() ? web::MakeXrDevice() : nullptr; });
//
// Start asks the browser for an immersive-ar session with `hit-test` required and `anchors`
// optional, from the frame after the AR control's tap (the browser's user activation lasts
// that long). Its outcome: started; DEVICE_NOT_SUPPORTED (no such session here);
// PERMISSION_DENIED (the user or the page's permissions refused it); FEATURE_MISSING (a
// required feature is not there); each with the browser's own words. While it runs, the
// session's animation frames are the page's (WebWindow::TakeFramesFromOutside): each frame
// reads the viewer pose in the `local` space and the hit test along the viewer's forward ray,
// then steps the engine and draws into the session's layer. The browser ending the session
// (the user leaving AR) is reported as the device's end, and the page's own loop takes over.
//
// Input: the session's selects (a phone's screen touch, a controller's trigger) are taps at the
// pixel where the input's ray meets the picture (by the engine's camera model: the viewer's
// vertical field of view over the layer's size), fed to the page's input (WebInput::RayPress)
// from selectstart to selectend; a select pointing outside the picture taps nothing, and one
// still held when the session goes is cancelled. HitTest at a tap's point gives the surface a
// transient-input hit test (`generic-touchscreen`) found for that touch, where there is one;
// every other point gets the centre ray's latest hit.
//
// WebXR's space is right-handed with -z forward; the engine's has +z forward: positions and
// rotations are mirrored in z (xr_space.h). Tracking states:
//   no pose yet                          LIMITED, INITIALIZING
//   a pose with emulatedPosition         LIMITED, INITIALIZING before the first full pose,
//                                        LIMITED, RELOCALIZING after one
//   no pose after a pose (lost)          LIMITED, RELOCALIZING (no pose updates)
//   a full pose                          TRACKED, NORMAL (at once when regained)
#include <memory>

#include "platform/ar/device.h"

namespace vitrine::web {

// Asks the browser (once, at start) whether it offers immersive-ar; the answer comes later.
void ProbeXr();
// True once the browser said it offers immersive-ar.
bool XrAvailable();
std::unique_ptr<ar::ArDevice> MakeXrDevice();

}  // namespace vitrine::web
