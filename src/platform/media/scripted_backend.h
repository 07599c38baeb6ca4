#pragma once
// A video backend whose test decides what happens: when playback starts (with which length),
// when it fails, what time it reports. Installed for every player with Install(); the players
// made afterwards report to the backend the test holds.
//
//   auto script = media::ScriptedVideo::Install();
//   page.ShowPage(model);                         // the player asks to play
//   script->Start(12.5);                          // delivered on the next frame
//   script->Fail("loading failed");
#include <memory>
#include <string>
#include <vector>

#include "platform/media/video_player.h"

namespace vitrine::media {

class ScriptedVideo {
 public:
  // Installs the scripted factory; Uninstall (or the destructor of the last holder of the
  // returned object) puts the real backend back.
  static std::shared_ptr<ScriptedVideo> Install();
  static void Uninstall();

  // What the players asked for, in order ("play URL", "pause", "stop").
  std::vector<std::string> calls;

  // The latest player's backend reports that playback started / failed.
  void Start(double length);
  void Fail(const std::string& message);
  void SetTime(double seconds) { time_ = seconds; }
  void SetLength(double seconds) { length_ = seconds; }
  void End();

  bool playing = false;
  int backends = 0;  // the players' backends alive (a player drops its own when it goes)
  std::string url;  // what the player plays
  double time_ = 0;
  double length_ = 0;
  bool paused = false;
  VideoBackend::Notify notify;
};

}  // namespace vitrine::media
