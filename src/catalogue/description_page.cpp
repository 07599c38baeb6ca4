#include "catalogue/description_page.h"

#include "platform/log/log.h"
#include "platform/scene/engine.h"
#include "platform/scene/scene_object.h"
#include "platform/ui/graphic.h"

namespace vitrine {

void DescriptionPage::ShowPage(const std::shared_ptr<const Model>& currentModel) {
  BasePage::ShowPage(currentModel);
  ResetToTop();
  SetButton(true);
  if (ui::RichLabel* text = textArea.Get()) text->SetText(currentModel ? currentModel->description : std::string());
}

void DescriptionPage::HidePage() {
  BasePage::HidePage();
  SetButton(false);
  if (ui::RichLabel* text = textArea.Get()) text->SetText({});
}

void DescriptionPage::ResetToTop() {
  Engine* engine = GetEngine();
  if (!engine) return;
  Handle<ui::ScrollView> view = scrollRect;
  bool waited = false;
  engine->StartTask(
      [view, waited]() mutable {
        if (!waited) {
          waited = true;  // this step runs at once: wait for the next frame
          return false;
        }
        if (ui::ScrollView* v = view.Get()) v->SetVerticalPosition(1);
        return true;
      },
      GetHandle());
}

void DescriptionPage::SetButton(bool isActive) {
  ui::Button* b = button.Get();
  if (!b) {
    log::Warning("DescriptionPage on " + log::Quote(Object().Path()) + ": no tab button is set");
    return;
  }
  b->SetInteractable(!isActive);
  if (auto* label = b->Object().GetComponentInChildren<ui::RichLabel>())
    label->color = isActive ? selectedColor : Color::White();
  const auto& children = b->Object().Children();
  if (auto* icon = children.empty() ? nullptr : children[0]->GetComponent<ui::Image>())
    icon->sprite = isActive ? selectedSprite : defaultSprite;
}

}  // namespace vitrine
