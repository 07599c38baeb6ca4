#pragma once
// The start screen's list: one entry (icon and title) per model of the current catalogue, a
// keyword field that narrows it to the titles holding the keyword, and the controls that open
// the language page and the about page.
//
//   auto& menu = screen.AddComponent<SearchMenu>();
//   menu._container = entries.GetTransform().GetHandle();   // parent of the entries
//   menu._prefab = std::move(entryTemplate);                // its root holds a ModelItemWidget
//   menu.inputField = field.GetHandle<ui::TextField>();     // Search runs on its submit event
//   languageButton.onClick.Subscribe(&menu, &SearchMenu::ShowLanguagePage);
//
// Before its first frame it fills the list from ModelContext::Instance. A search turns the
// submitted word into title case under the current culture ("steam engine" -> "Steam
// Engine", "STEAM" stays) and keeps the models whose title contains it exactly, in catalogue
// order. Entries are reused by position: a refill rewrites the first ones, creates copies of
// the template only when the list grows, and destroys the last ones when it shrinks. The
// entries are named by their position ("0", "1", ...), which never changes. An entry's own
// object and components are made with it; its children (label, icon) when first reached
// (Scene::InstantiateChildrenOnDemand), so a long list costs little beyond what is in view.
#include <memory>
#include <string>
#include <vector>

#include "catalogue/model_item_widget.h"
#include "catalogue/records.h"
#include "platform/scene/component.h"
#include "platform/scene/handle.h"
#include "platform/scene/scene_object.h"
#include "platform/scene/transform.h"
#include "platform/ui/group.h"
#include "platform/ui/text_field.h"

namespace vitrine {

class SearchMenu : public Component {
  VITRINE_COMPONENT(SearchMenu)
 public:
  using ModelList = std::vector<std::shared_ptr<const Model>>;

  Handle<Transform> _container;
  // The list-entry template (outside the scene, shared by copies of this component); its
  // root carries the ModelItemWidget.
  std::shared_ptr<const SceneObject> _prefab;
  Handle<ui::TextField> inputField;
  // Shown (alpha 1) while the list is empty, a search that matched nothing or an empty
  // catalogue, and hidden (alpha 0) otherwise. A group rather than the object's activity, so
  // that the labels below it hold their texts from the first frame on.
  Handle<ui::Group> emptyHint;

  // The language control: the language page for a change of language (with its back control).
  void ShowLanguagePage();
  // The about control.
  void ShowAboutPage();

  // The entries in use, in list order (read-only, for tests and diagnostics).
  const std::vector<Handle<ModelItemWidget>>& Items() const { return ItemsWidgets; }

 protected:
  void OnCreate() override;  // subscribes Search to the field's submit event
  void OnStart() override;   // the first fill

 private:
  void Search(std::string word);
  void FillWidgets(const ModelList& newModels, std::vector<Handle<ModelItemWidget>>& currWidgets);
  ModelItemWidget* CreateEntry(std::size_t index);

  std::vector<Handle<ModelItemWidget>> ItemsWidgets;
  std::shared_ptr<const SceneObject> entrySource_;  // during a fill: what new entries copy
};

}  // namespace vitrine
