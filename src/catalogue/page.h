#pragma once
// The contract of the pages the detail menu hosts (MainMenu), and its base component.
//
//   class NotesPage : public BasePage {
//     VITRINE_COMPONENT(NotesPage)
//    public:
//     void ShowPage(const std::shared_ptr<const Model>& model) override {
//       BasePage::ShowPage(model);    // visible, takes the pointer, interactable
//       text->SetText(model->description);
//     }
//   };
//   pageObject.AddComponent<NotesPage>();   // adds a ui::Group beside it when there is none
//
// The menu finds every IPage below its page root at creation, keyed by the class name
// (TypeName()), and calls Init once for each; afterwards it calls ShowPage and HidePage only.
// HidePage may reach a page that is hidden already.
#include <memory>

#include "catalogue/records.h"
#include "platform/math/math.h"
#include "platform/scene/component.h"
#include "platform/scene/graphics.h"
#include "platform/scene/handle.h"
#include "platform/ui/button.h"
#include "platform/ui/group.h"

namespace vitrine {

class IPage {
 public:
  virtual ~IPage() = default;
  // One-time set-up when the menu registers the page; leaves it hidden.
  virtual void Init() = 0;
  // Makes the page visible and fills it for `currentModel`.
  virtual void ShowPage(const std::shared_ptr<const Model>& currentModel) = 0;
  // Makes the page invisible and stops what it does.
  virtual void HidePage() = 0;
};

// Shows and hides its page through the ui::Group on its own object:
//   Init      alpha 0, blocks-pointer false, interactable false (after finding the group)
//   ShowPage  alpha 1, blocks-pointer true,  interactable true (the model is not used here)
//   HidePage  alpha 0, blocks-pointer false, interactable false
class BasePage : public Component, public IPage {
 public:
  void Init() override;
  void ShowPage(const std::shared_ptr<const Model>& currentModel) override;
  void HidePage() override;

 protected:
  // A page always has a group on its object: adding one to an object without adds one.
  void OnAttach() override;

  // The look of a page's tab button, selected (`isActive`) or not, the same for every page:
  // 1. not interactable while selected, so the tab on show cannot be pressed again;
  // 2. the first text label (plain or rich) found depth first on the button and below, among
  //    active objects, in `selectedColor` when selected, else opaque white;
  // 3. the image on the button's first child shows `selectedSprite` when selected, else
  //    `defaultSprite`.
  // Without a button, a warning names the page and nothing changes.
  void SetTabLook(ui::Button* button, bool isActive, const std::shared_ptr<const Sprite>& defaultSprite,
                  const std::shared_ptr<const Sprite>& selectedSprite, Color selectedColor);

 private:
  void SetGroup(float alpha, bool on);

  Handle<ui::Group> _canvasGroup;
};

}  // namespace vitrine
