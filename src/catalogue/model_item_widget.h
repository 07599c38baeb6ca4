#pragma once
// One entry of the search menu's list: a model's icon and title, and a button over the whole
// entry that opens the detail menu for it. Entries are copies of a template:
//
//   auto entry = MakeTemplate("Entry");
//   auto& widget = entry->AddComponent<ModelItemWidget>();
//   widget._titleText = titleObject.AddComponent<ui::RichLabel>().GetHandle<ui::RichLabel>();
//   widget._iconImage = iconObject.AddComponent<ui::Image>().GetHandle<ui::Image>();
//   entry->AddComponent<ui::Button>().onClick.Subscribe(&widget, &ModelItemWidget::ButtonClicked);
//   ...
//   scene.Instantiate(*entry, &container).GetComponent<ModelItemWidget>()->SetModel(model);
//
// The entry refers to the catalogue's record; it does not own it.
#include <memory>

#include "catalogue/records.h"
#include "platform/scene/component.h"
#include "platform/scene/graphics.h"
#include "platform/scene/handle.h"
#include "platform/ui/graphic.h"
#include "platform/ui/text.h"

namespace vitrine {

class ModelItemWidget : public Component {
  VITRINE_COMPONENT(ModelItemWidget)
 public:
  Handle<ui::RichLabel> _titleText;
  Handle<ui::Image> _iconImage;
  // Shown instead of the model's icon when it names none or the image does not load.
  std::shared_ptr<const Sprite> missingIcon;

  // The `Model` property: writing it stores the model and refreshes the entry (Build).
  const std::shared_ptr<const Model>& GetModel() const { return _model; }
  void SetModel(std::shared_ptr<const Model> model);

  // The entry's button: opens MainMenu::Instance for this entry's model.
  void ButtonClicked();

 protected:
  void OnChildrenMade() override;  // shows the model in the label and image made just now

 private:
  void Build();
  void Show();  // the title and the icon into the label and the image, once they are made

  std::shared_ptr<const Model> _model;
  std::shared_ptr<const Sprite> icon_;  // what the image shows (or will, once made)
};

}  // namespace vitrine
