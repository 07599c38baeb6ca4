/*
 * Decides which quit requests end the app, and turns a spell without input into a reload of the
 * start scene. A component in the watched scene calls IdleReturn::Frame late in each frame; that
 * passes the engine's input through HadInput to IdleTimer and acts on the one frame for which the
 * timer answers true. The watcher goes with its scene, so Watch is needed again for the next one,
 * while the timer lives on in IdleReturn.
 */
#include "app/kiosk.h"

#include <string>

#include "app/start_scene.h"
#include "platform/input/input.h"
#include "platform/log/log.h"
#include "platform/media/video_player.h"
#include "platform/scene/engine.h"
#include "platform/scene/scene.h"

namespace vitrine::app {

std::string_view Describe(QuitRequest request) {
  switch (request) {
    case QuitRequest::CloseButton: return "the window's close";
    case QuitRequest::QuitKey: return "Ctrl+Q";
    case QuitRequest::StaffChord: return "the staff's chord Ctrl+Alt+Shift+Q";
    case QuitRequest::Signal: return "a signal (SIGTERM, SIGINT or the session's end)";
  }
  return "?";
}

bool QuitPolicy::Allows(QuitRequest request) {
  if (!kiosk_) return true;
  if (request == QuitRequest::StaffChord || request == QuitRequest::Signal) {
    log::Info("kiosk: quitting on " + std::string(Describe(request)));
    return true;
  }
  // insert reports true only for a kind not yet in the set: a second Ctrl+Q is refused silently,
  // while a first CloseButton after it still gets its own line.
  if (refused_.insert(request).second) {
    log::Info("kiosk: " + std::string(Describe(request)) +
              " is ignored (said once); staff quit with Ctrl+Alt+Shift+Q or SIGTERM");
  }
  return false;
}

bool HadInput(const Input& input) {
  // Presses and releases are tested beside the held state, so that a click that starts and ends
  // within one frame counts too.
  for (MouseButton b : {MouseButton::Left, MouseButton::Right, MouseButton::Middle})
    if (input.IsButtonHeld(b) || input.WasButtonPressed(b) || input.WasButtonReleased(b)) return true;
  return input.TouchCount() > 0 || input.Axis("Mouse X") != 0 || input.Axis("Mouse Y") != 0 ||
         input.Axis("Mouse ScrollWheel") != 0 || !input.KeysPressed().empty() || !input.TypedText().empty();
}

bool IdleTimer::Frame(double now, bool hadInput) {
  // With 180 seconds and the latest input at 10, the answer is false until a frame at 190 or
  // later, true there, then false until input clears ranOut_.
  if (hadInput || !quietSince_) {
    quietSince_ = now;
    ranOut_ = false;
    return false;
  }
  if (ranOut_ || now - *quietSince_ < seconds_) return false;
  ranOut_ = true;
  return true;
}

bool PointerTimer::Frame(double now, bool moved) {
  // With 3 seconds and motion at 5, the pointer is shown before 8 and hidden from 8 on.
  if (moved || !lastMotion_) lastMotion_ = now;
  return moved || now - *lastMotion_ < seconds_;
}

namespace {

// Reports each frame of its scene to the engine's idle return. After the updates, so that it
// sees the frame as the scene's components handled it.
class IdleWatcher : public Component {
  VITRINE_COMPONENT(IdleWatcher)
 protected:
  void OnLateUpdate() override {
    if (IdleReturn* idle = Service<IdleReturn>()) idle->Frame();
  }
};

}  // namespace

IdleReturn::IdleReturn(Engine& engine, double idleSeconds, std::function<double()> clock)
    : engine_(engine), seconds_(idleSeconds), clock_(std::move(clock)), timer_(idleSeconds) {}

void IdleReturn::Watch(Scene& scene) { scene.CreateObject("Kiosk").AddComponent<IdleWatcher>(); }

void IdleReturn::Frame() {
  const double now = clock_ ? clock_() : engine_.Time();
  if (!timer_.Frame(now, HadInput(engine_.GetInput()))) return;
  ++returns_;
  int stopped = 0;
  if (Scene* scene = engine_.ActiveScene()) {
    for (media::VideoPlayer* player : scene->FindAll<media::VideoPlayer>(true)) {
      // Counted before Stop, which would end the playing state; the count only serves the log
      // line.
      if (player->IsPlaying()) ++stopped;
      player->Stop();  // and released with its scene, which the load below replaces
    }
  }
  log::Info("kiosk: no input for " + std::to_string(int(seconds_)) + " s: back to the start screen" +
            (stopped ? " (a video stopped)" : ""));
  // The timer is not reset here: ranOut_ stays set, so the new scene's watcher does not cause
  // another load while the quiet lasts.
  engine_.LoadScene(kStartScene);
}

}  // namespace vitrine::app
