#pragma once
// A graphic that shows a camera's picture in its rect, in its place in the draw order: a 3D
// view inside a page, with controls drawn over it and pages below it hidden by it.
//
//   auto& camera = cameraObject.AddComponent<Camera>();
//   camera.shownInView = true;                       // not drawn over the whole screen
//   auto& view = area.AddComponent<ui::CameraView>();
//   view.camera = camera.GetHandle<Camera>();
//
// The camera clears the view's rect as its clear setting says and draws with the rect's
// aspect; the view draws nothing while the camera is absent or disabled, and nothing while
// its draw alpha is 0 (a hidden page). Like any graphic it catches pointer hits.
#include "platform/scene/handle.h"
#include "platform/scene/render_components.h"
#include "platform/ui/graphic.h"

namespace vitrine::ui {

class CameraView : public Graphic {
  VITRINE_COMPONENT(CameraView)
 public:
  Handle<Camera> camera;
  void Describe(DrawItem& item) const override;
};

}  // namespace vitrine::ui
