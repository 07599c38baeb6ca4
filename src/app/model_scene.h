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
//       View, View/Picture                   canvas, the same view; CentredPicture on View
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
#include <optional>
#include <string>

#include "platform/scene/component.h"
#include "platform/scene/graphics.h"
#include "platform/scene/handle.h"
#include "platform/ui/button.h"
#include "viewer/free_look_camera.h"

namespace vitrine {
class Scene;
class SceneObject;
}  // namespace vitrine

namespace vitrine::app {

// Places the camera's picture (the child "Picture" of its object, which clips it) so that the
// free-look camera's target stands in the middle of the object's rect when the camera is at
// its initial pose: the box around the target's vertices as that pose projects them is
// centred, up and down, on the rect. The camera looks at the target's base, so without this
// the object stands above the middle. The picture keeps the rect's width and is `extra` units
// taller than the rect (the object's size in the view follows the picture's height), moved up
// or down (OnLateUpdate says what shows where it then leaves the rect uncovered). Measured
// again when the target, its meshes or the rect's height change; the camera's turning and
// zooming afterwards move the object as they would in any view.
class CentredPicture : public Component {
  VITRINE_COMPONENT(CentredPicture)
 public:
  Handle<viewer::FreeLookCamera> look;
  float extra = 400;

  // Where the box's centre stands at the initial pose, in the projection's units (-1 the
  // bottom of the picture, 1 its top); nullopt without a target or a vertex in front.
  std::optional<float> TargetCentre() const;

 protected:
  void OnLateUpdate() override;

 private:
  Handle<Transform> seenTarget_;  // a handle: a later copy at the same address is another target
  std::size_t seenVertices_ = 0;
  float seenHeight_ = -1;
  float seenExtra_ = -1;
};

using SpriteSource = std::function<std::shared_ptr<const Sprite>(const std::string& name)>;

// `menus` is the canvas the AR panel hides; `pageRoot` the detail menu's page root; `tab` the
// model tab's button (its icon on its first child, its label below it).
void BuildModelPageAndArPanel(Scene& scene, SceneObject& menus, SceneObject& pageRoot, Handle<ui::Button> tab,
                              const SpriteSource& sprites);

}  // namespace vitrine::app
