#pragma once
// The shared status-message display: one overlay for the whole app, made on first use, that
// shows a short text over everything, either to stay or fading out.
//
//   ar::StatusMessage::Show(scene, "Move slower", false);   // stays until the next Show
//   ar::StatusMessage::Show(scene, "Saved", true);          // fades out over fadeSeconds
//   ar::StatusMessage::Show(scene, "", false);              // hides it
//   ar::StatusMessage::Get(scene).ShowNotice("AR is not available", 4);  // over the menus too
//
// The overlay is a root object "StatusMessage" of the scene, with a canvas above every other
// (its own sort order), a dark box and a label; a scene reload makes a new one on first use.
// Its messages are about tracking, which means nothing while no AR session runs: the overlay
// draws only while an ArSession is active, and keeps its text for the next one. A notice (why
// AR could not start) is the exception: it shows whether a session runs or not, stays for its
// time, fades out, and then the kept text is shown (or not) as before.
#include <string>
#include <string_view>

#include "platform/scene/component.h"
#include "platform/scene/handle.h"
#include "platform/ui/canvas.h"
#include "platform/ui/group.h"
#include "platform/ui/text.h"

namespace vitrine {
class Scene;
}

namespace vitrine::ar {

class StatusMessage : public Component {
  VITRINE_COMPONENT(StatusMessage)
 public:
  static Handle<StatusMessage> Instance;
  float fadeSeconds = 2;

  // The scene's display, made when there is none yet.
  static StatusMessage& Get(Scene& scene);
  static void Show(Scene& scene, std::string_view text, bool fade) { Get(scene).ShowText(text, fade); }

  // Stops a fade still running and shows the text: visible when it is not empty, hidden when
  // it is; with fade the text then fades out.
  void ShowText(std::string_view text, bool fade);
  // Shows `text` for `seconds`, then fades it out over fadeSeconds, whether an AR session runs
  // or not; a later notice replaces it, ShowText keeps its text for after it.
  void ShowNotice(std::string_view text, float seconds);
  const std::string& Text() const { return text_; }
  // The notice showing now, or empty.
  const std::string& Notice() const { return notice_; }
  bool IsVisible() const;

 protected:
  void OnCreate() override;
  void OnUpdate() override;

 private:
  Handle<ui::Canvas> canvas_;
  Handle<ui::Label> label_;
  Handle<ui::Group> group_;
  std::string text_;
  bool fading_ = false;
  float fadeLeft_ = 0;
  bool StepNotice();  // the notice's task: true once it is over
  // The overlay draws while a notice shows or an AR session runs.
  void ShowCanvasWhenDue();

  std::string notice_;
  double noticeEnds_ = 0;  // the engine's time at which it has faded out
  bool noticeRunning_ = false;
};

}  // namespace vitrine::ar
