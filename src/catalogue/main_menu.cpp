#include "catalogue/main_menu.h"

#include "catalogue/model_context.h"
#include "platform/log/log.h"
#include "platform/scene/scene_object.h"
#include "platform/ui/group.h"

namespace vitrine {

Handle<MainMenu> MainMenu::Instance;

namespace {

// The page root: child 0 of child 3 of the menu's object, or nullptr.
SceneObject* PageRoot(const SceneObject& menu) {
  const auto& children = menu.Children();
  if (children.size() < 4 || children[3]->Children().empty()) return nullptr;
  return children[3]->Children()[0].get();
}

}  // namespace

void MainMenu::OnCreate() {
  LoadPages();
  Instance = GetHandle<MainMenu>();
}

void MainMenu::LoadPages() {
  _currentPage.Reset();
  _currentPages.clear();
  SceneObject* root = PageRoot(Object());
  if (!root) {
    log::Error("MainMenu on " + log::Quote(Object().Path()) +
               ": no page root (child 0 of child 3); the menu has no pages");
    return;
  }
  // Hierarchy order, inactive objects included.
  for (IPage* page : root->GetComponentsInChildren<IPage>(true)) {
    auto* component = dynamic_cast<Component*>(page);
    if (!component) continue;  // an IPage that is not a component cannot stand in a scene
    const std::string name(component->TypeName());
    auto [it, added] = _currentPages.emplace(name, Handle<IPage>(component->ComponentAnchor()));
    if (!added) {
      // One page per class name: the first one found is the one the tabs reach.
      auto* first = dynamic_cast<Component*>(it->second.Get());
      log::Warning("MainMenu: a second " + name + " on " + log::Quote(component->Object().Path()) +
                   " is ignored; the menu uses the one on " +
                   log::Quote(first ? first->Object().Path() : std::string("?")));
    }
    page->Init();  // hidden, registered or not
  }
}

IPage* MainMenu::FindPage(const std::string& name) const {
  auto it = _currentPages.find(name);
  return it == _currentPages.end() ? nullptr : it->second.Get();
}

void MainMenu::SetModel(std::shared_ptr<const Model> model) {
  if (!model) {
    log::Error("MainMenu: asked to open no model; the menu stays as it is");
    return;
  }
  _model = std::move(model);
  if (ModelContext::Instance) {
    ModelContext::Instance->CurrentModel = _model;
  } else {
    log::Error("MainMenu: no catalogue has been built; " + log::Quote(_model->name) +
               " is opened without being recorded as the current model");
  }
  SetOpen(true);
  if (ui::RichLabel* title = titleText.Get()) {
    title->SetText(_model->title);
  } else {
    log::Warning("MainMenu on " + log::Quote(Object().Path()) + ": no title label is set");
  }
  ButtonClick(4);
}

void MainMenu::ButtonClick(int selection) {
  switch (selection) {
    case 1: ShowPage("DescriptionPage", 0); break;
    case 2: ShowPage("VideoPage", 2); break;
    case 3: ShowPage("VideoPage", 3); break;
    case 4: ShowPage("ModelPage", 0); break;
    default: break;  // not a tab: nothing changes
  }
}

void MainMenu::ShowPage(const std::string& pageName, int selection) {
  // Hidden first, while IsDescriptionVideo still tells how that page was opened.
  if (IPage* last = _currentPage.Get()) last->HidePage();
  IPage* page = FindPage(pageName);
  if (!page) return;  // the menu shows its title and tabs only
  IsDescriptionVideo = selection == 2;
  _currentPage = _currentPages[pageName];
  page->ShowPage(_model);
}

void MainMenu::Back() {
  if (IPage* last = _currentPage.Get()) last->HidePage();  // still recorded as the last page
  SetOpen(false);
}

void MainMenu::SetOpen(bool open) {
  auto* group = Object().GetComponent<ui::Group>();
  if (!group) {
    log::Error("MainMenu on " + log::Quote(Object().Path()) + ": no group to show or hide the menu with");
    return;
  }
  group->alpha = open ? 1.0f : 0.0f;
  group->blocksPointer = open;
}

}  // namespace vitrine
