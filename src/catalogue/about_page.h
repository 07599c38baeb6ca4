#pragma once
// The about page: a short text about the app over the start screen, opened by the search
// menu's about control and closed by its own close control. Shown and hidden through the
// ui::Group on its own object; the group's interactable flag is left as the scene sets it.
//
//   auto& about = aboutObject.AddComponent<AboutPage>();   // aboutObject holds a ui::Group
//   close.onClick.Subscribe(&about, &AboutPage::HidePage);
//   AboutPage::Instance->ShowPage();
#include "platform/scene/component.h"
#include "platform/scene/handle.h"

namespace vitrine {

class AboutPage : public Component {
  VITRINE_COMPONENT(AboutPage)
 public:
  // The page created last.
  static Handle<AboutPage> Instance;

  void ShowPage();  // alpha 1, blocks the pointer
  void HidePage();  // alpha 0, lets the pointer through

 protected:
  void OnCreate() override;

 private:
  void Set(float alpha, bool blocks);
};

}  // namespace vitrine
