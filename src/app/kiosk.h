#pragma once
// Kiosk mode: the app full screen on a public screen all day (`vitrine --kiosk`). Its rules
// live here, above the window layer, so that the headless runner carries them out as the
// window does; the window only reports what happened (its quit requests, a mouse's motion).
//
//   KioskSettings kiosk{.on = true, .idleSeconds = 180};
//   HeadlessRunner runner({.resources = dir, .kiosk = kiosk});   // the runner watches for idleness
//   runner.AskToQuit(QuitRequest::CloseButton);                  // false: a passer-by stays in
//
// - Quitting: a passer-by has no way out. The window's close (its button, the window
//   manager's close such as Alt+F4) and Ctrl+Q are ignored; staff leave with the chord
//   Ctrl+Alt+Shift+Q or a signal (SIGTERM from `systemctl --user stop`, Ctrl+C in a
//   terminal). A quit that is allowed is logged, and so is the first refusal of each kind.
//   Outside kiosk mode every request quits. Escape is the back key, never a quit.
// - Idle return: after idleSeconds without input (a touch, a button, mouse motion, the wheel,
//   a key, typed text), whatever is open (the detail menu, a video, AR, the about or language
//   page), every video player is stopped and the start scene is loaded afresh, as a language
//   pick loads it: the start screen as a fresh start shows it (the list at its top, the search
//   empty), in the language stored in the preferences. It happens once per quiet spell: the
//   next input starts the count again.
// - The pointer: hidden after kPointerHideSeconds without motion of a real mouse (a touch
//   screen has no use for it), shown again on motion.
#include <functional>
#include <optional>
#include <set>
#include <string_view>

namespace vitrine {
class Engine;
class Input;
class Scene;
}  // namespace vitrine

namespace vitrine::app {

inline constexpr int kDefaultIdleSeconds = 180;
inline constexpr int kMaxIdleSeconds = 24 * 60 * 60;
inline constexpr int kMaxDisplay = 63;
inline constexpr double kPointerHideSeconds = 3;
// The exit status of a kiosk run the staff's chord ended: the kiosk's service is not started
// again for it (packaging/vitrine-kiosk.service), as it is after any other exit.
inline constexpr int kStaffLeftKiosk = 4;

struct KioskSettings {
  bool on = false;
  int display = 0;                        // the display shown on, full screen (0 the first)
  int idleSeconds = kDefaultIdleSeconds;  // 1 to kMaxIdleSeconds
};

enum class QuitRequest {
  CloseButton,  // the window's close button or the window manager's close
  QuitKey,      // Ctrl+Q
  StaffChord,   // Ctrl+Alt+Shift+Q
  Signal,       // SIGTERM, SIGINT or the end of the session
};
std::string_view Describe(QuitRequest request);

// Whether a quit request ends the app, logging what it decides (see above).
class QuitPolicy {
 public:
  explicit QuitPolicy(bool kiosk) : kiosk_(kiosk) {}
  bool Allows(QuitRequest request);

 private:
  bool kiosk_;
  std::set<QuitRequest> refused_;  // the kinds whose refusal has been logged
};

// Whether anything reached the app in the frame `input` holds.
bool HadInput(const Input& input);

// Quiet time on a steady clock: Frame is told each frame's time (seconds, any origin) and
// whether it had input, and is true in the one frame in which `seconds` have passed since the
// latest input (or the first frame). Only input starts a new count.
class IdleTimer {
 public:
  explicit IdleTimer(double seconds) : seconds_(seconds) {}
  bool Frame(double now, bool hadInput);

 private:
  double seconds_;
  std::optional<double> quietSince_;
  bool ranOut_ = false;
};

// Whether the mouse pointer is shown: hidden once `seconds` pass without motion (from the
// first frame on), shown from the frame of the next motion.
class PointerTimer {
 public:
  explicit PointerTimer(double seconds = kPointerHideSeconds) : seconds_(seconds) {}
  bool Frame(double now, bool moved);

 private:
  double seconds_;
  std::optional<double> lastMotion_;
};

// The idle return, an engine service while the app runs in kiosk mode. Watch adds a watcher
// object ("Kiosk") to each loaded scene; it reports every frame's input here.
class IdleReturn {
 public:
  // `clock`: seconds on a steady clock (the window's real time); none: the engine's time.
  IdleReturn(Engine& engine, double idleSeconds, std::function<double()> clock = nullptr);
  void Watch(Scene& scene);
  // One frame's check, from the watcher; stops the players and loads the start scene (at the
  // frame's end) when the quiet time has run out.
  void Frame();
  // How many times the app has gone back to the start.
  int Returns() const { return returns_; }

 private:
  Engine& engine_;
  double seconds_;
  std::function<double()> clock_;
  IdleTimer timer_;
  int returns_ = 0;
};

}  // namespace vitrine::app
