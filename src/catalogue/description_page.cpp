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
  SetTabLook(button.Get(), isActive, defaultSprite, selectedSprite, selectedColor);
}

}  // namespace vitrine
