#include "catalogue/model_item_widget.h"

#include "catalogue/main_menu.h"
#include "platform/log/log.h"

namespace vitrine {

void ModelItemWidget::SetModel(std::shared_ptr<const Model> model) {
  _model = std::move(model);
  Build();
}

// An entry of a long list is a copy whose children (the label and the image) are made when
// first reached: when it comes into view, or when anything looks below it. Until then Build
// records the model and the icon it asks for, and does everything with them that can be
// seen from outside at once (the icon is asked for, and a failure logged, as the fill runs);
// only writing them into the label and the image waits, and OnChildrenMade does that before
// anyone can read either. So whatever reads an entry finds what it would have found had its
// children been made with it.
void ModelItemWidget::Build() {
  if (!_model) return;
  if (_iconImage.Waiting() || _iconImage.Get()) {
    // The first Get() decodes the image; only that one says so, so that a refill of the list
    // (every search refreshes every entry) does not repeat the line.
    const bool firstTry = _model->icon.IsSet() && !_model->icon.IsLoaded();
    std::shared_ptr<const Sprite> sprite = _model->icon.Get();
    if (!sprite && firstTry)
      log::Warning("model " + log::Quote(_model->name) + " (" + log::Quote(_model->title) + "): its icon " +
                   log::Quote(_model->icon.Path()) + " did not load; the entry shows the placeholder");
    icon_ = sprite ? std::move(sprite) : missingIcon;
  }
  Show();
}

void ModelItemWidget::Show() {
  if (_titleText.Waiting() || _iconImage.Waiting()) return;  // OnChildrenMade shows them
  if (ui::RichLabel* title = _titleText.Get()) title->SetText(_model->title);
  if (ui::Image* icon = _iconImage.Get()) icon->sprite = icon_;
}

void ModelItemWidget::OnChildrenMade() {
  if (_model) Show();
}

void ModelItemWidget::ButtonClicked() {
  if (MainMenu* menu = MainMenu::Instance.Get()) {
    menu->SetModel(_model);
  } else {
    log::Error("list entry " + log::Quote(Object().Path()) + ": there is no detail menu to open");
  }
}

}  // namespace vitrine
