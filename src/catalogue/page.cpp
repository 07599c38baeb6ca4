/*
 * Shows and hides a page by writing three fields of the ui::Group on its own object, and restyles
 * tab buttons. OnAttach makes sure the group exists, Init keeps a handle to it, and showing or
 * hiding goes through that handle, so Init must run first.
 */
#include "catalogue/page.h"

#include "platform/log/log.h"
#include "platform/scene/scene_object.h"
#include "platform/ui/graphic.h"
#include "platform/ui/text.h"

namespace vitrine {

void BasePage::OnAttach() {
  if (!Object().GetComponent<ui::Group>()) Object().AddComponent<ui::Group>();
}

void BasePage::Init() {
  if (auto* group = Object().GetComponent<ui::Group>()) _canvasGroup = group->GetHandle<ui::Group>();
  SetGroup(0, false);
}

void BasePage::ShowPage(const std::shared_ptr<const Model>&) { SetGroup(1, true); }

void BasePage::HidePage() { SetGroup(0, false); }

void BasePage::SetTabLook(ui::Button* button, bool isActive, const std::shared_ptr<const Sprite>& defaultSprite,
                          const std::shared_ptr<const Sprite>& selectedSprite, Color selectedColor) {
  if (!button) {
    log::Warning(std::string(TypeName()) + " on " + log::Quote(Object().Path()) + ": no tab button is set");
    return;
  }
  button->SetInteractable(!isActive);
  if (auto* label = button->Object().GetComponentInChildren<ui::TextGraphic>())
    label->color = isActive ? selectedColor : Color::White();
  // A button without children, or whose first child has no image, keeps its icon as it is.
  const auto& children = button->Object().Children();
  if (auto* icon = children.empty() ? nullptr : children[0]->GetComponent<ui::Image>())
    icon->sprite = isActive ? selectedSprite : defaultSprite;
}

// Writes fixed values rather than toggling, so hiding a hidden page is harmless. A missing group
// is logged and changes nothing.
void BasePage::SetGroup(float alpha, bool on) {
  ui::Group* group = _canvasGroup.Get();
  if (!group) {
    log::Error(std::string(TypeName()) + " on " + log::Quote(Object().Path()) +
               ": no group to show or hide the page with (Init has not run, or the group is gone)");
    return;
  }
  group->alpha = alpha;
  group->blocksPointer = on;
  group->interactable = on;
}

}  // namespace vitrine
