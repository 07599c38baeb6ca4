#include "catalogue/search_menu.h"

#include "catalogue/about_page.h"
#include "catalogue/model_context.h"
#include "localization/language_page.h"
#include "platform/log/log.h"
#include "platform/scene/scene.h"
#include "platform/text/text.h"

namespace vitrine {

namespace {
const SearchMenu::ModelList* CurrentModels() {
  const auto& context = ModelContext::Instance;
  return context && context->Models ? &*context->Models : nullptr;
}
}  // namespace

void SearchMenu::OnCreate() {
  if (ui::TextField* field = inputField.Get()) {
    field->onSubmit.Subscribe(this, &SearchMenu::Search);
  } else {
    log::Error("SearchMenu on " + log::Quote(Object().Path()) + ": no text field is set; there is no search");
  }
}

void SearchMenu::OnStart() {
  if (const ModelList* models = CurrentModels()) {
    FillWidgets(*models, ItemsWidgets);
  } else {
    log::Warning("SearchMenu: no catalogue has been built; the list stays empty");
    FillWidgets({}, ItemsWidgets);
  }
}

void SearchMenu::Search(std::string word) {
  const std::string keyword = text::ToTitleCase(word);
  ModelList matches;
  if (const ModelList* models = CurrentModels()) {
    for (const auto& model : *models)
      if (model && model->title.find(keyword) != std::string::npos) matches.push_back(model);
  }
  FillWidgets(matches, ItemsWidgets);
}

void SearchMenu::FillWidgets(const ModelList& newModels, std::vector<Handle<ModelItemWidget>>& currWidgets) {
  entrySource_.reset();  // the template as it is now, copied once for the entries this fill adds
  if (newModels.size() > currWidgets.size()) currWidgets.reserve(newModels.size());
  for (std::size_t i = 0; i < newModels.size(); ++i) {
    ModelItemWidget* widget = i < currWidgets.size() ? currWidgets[i].Get() : CreateEntry(i);
    if (!widget) break;  // no template or container: the list cannot grow (logged)
    if (i == currWidgets.size()) currWidgets.push_back(widget->GetHandle<ModelItemWidget>());
    widget->SetModel(newModels[i]);
  }
  if (currWidgets.size() > newModels.size()) {
    Scene* scene = GetScene();
    for (std::size_t i = newModels.size(); i < currWidgets.size(); ++i) {
      ModelItemWidget* widget = currWidgets[i].Get();
      if (!widget || !scene) continue;
      // Out of the layout and out of reach of the pointer at once; freed at the frame's end.
      widget->Object().SetActive(false);
      scene->Destroy(widget->Object());
    }
    currWidgets.resize(newModels.size());
  }
  entrySource_.reset();  // the entries that wait keep it
  if (ui::Group* hint = emptyHint.Get()) hint->alpha = currWidgets.empty() ? 1.0f : 0.0f;
}

ModelItemWidget* SearchMenu::CreateEntry(std::size_t index) {
  Scene* scene = GetScene();
  Transform* container = _container.Get();
  if (!scene || !container || !_prefab || !_prefab->GetComponent<ModelItemWidget>()) {
    log::Error("SearchMenu on " + log::Quote(Object().Path()) +
               ": no container or entry template with a ModelItemWidget; the list cannot show the models");
    return nullptr;
  }
  // Each entry is made at once with its root and the components there (its layout, its button,
  // its ModelItemWidget), so it takes its place, name and height in the list as any copy
  // would; its children are made when first reached (see ModelItemWidget::Build). They are
  // copied from a copy of the template taken for this fill, which stays as it is while they
  // wait, as if each entry had been copied whole from the template at this moment.
  if (!entrySource_) entrySource_ = CloneAsTemplate(*_prefab);
  SceneObject& entry = scene->InstantiateChildrenOnDemand(entrySource_, container);
  entry.SetName(std::to_string(index));
  return entry.GetComponent<ModelItemWidget>();
}

void SearchMenu::ShowLanguagePage() {
  if (LanguagePage* page = LanguagePage::Instance.Get()) {
    page->ShowPage(false);
  } else {
    log::Error("SearchMenu: there is no language page to show");
  }
}

void SearchMenu::ShowAboutPage() {
  if (AboutPage* page = AboutPage::Instance.Get()) {
    page->ShowPage();
  } else {
    log::Error("SearchMenu: there is no about page to show");
  }
}

}  // namespace vitrine
