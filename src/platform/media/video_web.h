#pragma once
// Video in the browser build: the page's own <video> element plays each address (muted, so
// that the browser lets it start without a tap), and its pictures are drawn by WebGL straight
// into the player's changeable texture (video_web.cpp).
//
//   media::VideoPlayer::SetBackendFactory(media::WebVideoBackends());   // web composition root
#include "platform/media/video_player.h"

namespace vitrine::media {

BackendFactory WebVideoBackends();

}  // namespace vitrine::media
