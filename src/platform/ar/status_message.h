#pragma once
// The shared status-message display: one overlay for the whole app, made on first use, that
// shows a short text over everything, either to stay or fading out.
//
//   ar::StatusMessage::Show(scene, "Move slower", false);   // stays until the next Show
//   ar::StatusMessage::Show(scene, "Saved", true);          // fades out over fadeSeconds
//   ar::StatusMessage::Show(scene, "", false);              // hides it
//
// The overlay is a root object "StatusMessage" of the scene, with a canvas above every other
// (its own sort order), a dark box and a label; a scene reload makes a new one on first use.
// Its messages are about tracking, which means nothing while no AR session runs: the overlay
// draws only while an ArSession is active, and keeps its text for the next one.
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
  const std::string& Text() const { return text_; }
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
};

}  // namespace vitrine::ar
