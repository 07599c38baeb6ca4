#pragma once
// The start scene's video parts: the detail menu's video page (both video tabs share it) and
// the cloud start-up object. The start scene builder calls these.
//
// Below the page root:
//   Video                        VideoPage with its ui::Group; hidden until a video tab is chosen
//     Screen                     black frame; Screen/Picture: the player's pictures
//                                (media::VideoPlayer and an image of its changeable texture)
//     Controls/Play              the play/pause control (its image shows the state icon)
//     Controls/Progress          the slider (Fill), the playback position in seconds
//     Loading                    the loading panel: Circle (LoadingCircle) and Label "Loading"
//     Error                      the error panel: Label "VideoError", Hint "VideoErrorHint",
//                                Retry (button, Label "VideoRetry"): asks again
// At the scene's root:
//   Cloud                        CloudServiceManager
#include "platform/scene/handle.h"
#include "platform/ui/button.h"

namespace vitrine {
class Assets;
class Scene;
class SceneObject;
}  // namespace vitrine

namespace vitrine::app {

struct VideoTabs {
  Handle<ui::Button> shortVideo;
  Handle<ui::Button> descriptionVideo;
};

void BuildVideoPage(SceneObject& pageRoot, const VideoTabs& tabs, Assets* assets);
void AddCloudServices(Scene& scene);

}  // namespace vitrine::app
