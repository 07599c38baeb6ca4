#pragma once
// The start scene's model tab and AR panel, built into the scene by BuildStartScene:
//
//   Canvas/DetailMenu/Pages/Root/Model     ModelPage with its ui::Group; hidden until shown
//     Loading                              over the view while a big object loads (inactive):
//                                          Circle (LoadingCircle), Label key "Loading"
//     View                                 ModelController; clips Picture, the ui::CameraView
//                                          of ModelCamera (reaching below the view)
//     Controls/RotateLeft, RotateUp,       rotate buttons (FreeLookCamera::RotateTarget 3, 0,
//       RotateDown, RotateRight              1, 2) and zoom buttons (SetZoom false / true)
//       ZoomOut, ZoomIn
//     FullScreen                           button: SetFullScreen(true); Label key "ModelFullScreen"
//     ShowAR                               button: ShowAR; Label key "ModelShowAR"
//     FullScreenView                       the full-screen view (inactive): over the whole
//       View, View/Picture                   canvas, the same view
//       Close                              button: SetFullScreen(false), also the back key; Label "Close"
//   ModelCamera                            Camera (shown in the views only), FreeLookCamera
//   ARPanel                                ARManager, GroundPlane; inactive at start
//     DeviceKeys                           ar::DeviceKeyControls (the window's keys and mouse)
//     Camera                               Camera and ar::ArSession: the simulated device
//     Room                                 the room it sees (floor, rug, walls)
//     SurfaceFinder/Indicator              ar::SurfaceFinder and the ring moved to each hit
//     AnchorStage/Content                  ar::Anchor, ar::AnchorTrackingHandler; the clone's parent
//     UI                                   its own canvas: View (transparent, takes the taps:
//                                          ar::ContentPositioner), Title, Instructions, Reticle,
//                                          Close (ShowMainMenu, also the back key)
#include <functional>
#include <memory>
#include <string>

#include "platform/scene/graphics.h"
#include "platform/scene/handle.h"
#include "platform/ui/button.h"

namespace vitrine {
class Scene;
class SceneObject;
}  // namespace vitrine

namespace vitrine::app {

using SpriteSource = std::function<std::shared_ptr<const Sprite>(const std::string& name)>;

// `menus` is the canvas the AR panel hides; `pageRoot` the detail menu's page root; `tab` the
// model tab's button (its icon on its first child, its label below it).
void BuildModelPageAndArPanel(Scene& scene, SceneObject& menus, SceneObject& pageRoot, Handle<ui::Button> tab,
                              const SpriteSource& sprites);

}  // namespace vitrine::app
