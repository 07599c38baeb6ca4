#include "catalogue/model_item_widget.h"

#include "catalogue/main_menu.h"
#include "platform/log/log.h"

namespace vitrine {

void ModelItemWidget::SetModel(std::shared_ptr<const Model> model) {
  _model = std::move(model);
  Build();
}

void ModelItemWidget::Build() {
  if (!_model) return;
  if (ui::RichLabel* title = _titleText.Get()) title->SetText(_model->title);
  ui::Image* icon = _iconImage.Get();
  if (!icon) return;
  // The first Get() decodes the image; only that one says so, so that a refill of the list
  // (every search refreshes every entry) does not repeat the line.
  const bool firstTry = _model->icon.IsSet() && !_model->icon.IsLoaded();
  std::shared_ptr<const Sprite> sprite = _model->icon.Get();
  if (!sprite && firstTry)
    log::Warning("model " + log::Quote(_model->name) + " (" + log::Quote(_model->title) + "): its icon " +
                 log::Quote(_model->icon.Path()) + " did not load; the entry shows the placeholder");
  icon->sprite = sprite ? std::move(sprite) : missingIcon;
}

void ModelItemWidget::ButtonClicked() {
  if (MainMenu* menu = MainMenu::Instance.Get()) {
    menu->SetModel(_model);
  } else {
    log::Error("list entry " + log::Quote(Object().Path()) + ": there is no detail menu to open");
  }
}

}  // namespace vitrine
