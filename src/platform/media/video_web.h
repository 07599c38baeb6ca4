#pragma once
// Video in the browser build, for now: a backend whose every Play fails with a line saying
// that playback is not there yet, so a video page shows its error panel. The page's own
// video element replaces it.
//
//   media::VideoPlayer::SetBackendFactory(media::WebVideoBackends());   // web composition root
#include "platform/media/video_player.h"

namespace vitrine::media {

BackendFactory WebVideoBackends();

}  // namespace vitrine::media
