#pragma once
// The detail menu: the screen of one chosen model, over the search menu. It shows the model's
// title and hosts the model's pages (IPage, page.h), between which tab controls switch.
//
//   // The menu's object holds a ui::Group (closed: alpha 0, not blocking), and its child at
//   // index 3 holds the page root at index 0; every page is on that root or below it.
//   auto& menu = menuObject.AddComponent<MainMenu>();
//   menu.titleText = title.GetHandle<ui::RichLabel>();
//   tab.onClick.Subscribe([&menu] { menu.ButtonClick(1); });   // 1..4, see below
//   back.onClick.Subscribe(&menu, &MainMenu::Back);
//   MainMenu::Instance->SetModel(model);                       // opens it on selection 4
//
// Selections: 1 "DescriptionPage" (code 0), 2 "VideoPage" (code 2, the description video),
// 3 "VideoPage" (code 3, the short video), 4 "ModelPage" (code 0); any other does nothing.
// A selection whose page is not in the scene hides the page shown last and shows none.
#include <map>
#include <memory>
#include <string>

#include "catalogue/page.h"
#include "catalogue/records.h"
#include "platform/scene/component.h"
#include "platform/scene/handle.h"
#include "platform/ui/text.h"

namespace vitrine {

class MainMenu : public Component {
  VITRINE_COMPONENT(MainMenu)
 public:
  // The menu, set at its creation once its pages are registered.
  static Handle<MainMenu> Instance;

  // True when the page shown last was opened by selection 2 (the description video).
  bool IsDescriptionVideo = false;
  // Shows the model's title; set in the scene.
  Handle<ui::RichLabel> titleText;

  // The model the menu shows (the `Model` property: read, and write to open the menu).
  const std::shared_ptr<const Model>& GetModel() const { return _model; }
  // Stores the model (also as ModelContext::Instance->CurrentModel), makes the menu visible,
  // shows the title and switches to selection 4.
  void SetModel(std::shared_ptr<const Model> model);

  // The tab controls' handler (1 to 4).
  void ButtonClick(int selection);
  // The back control's handler: hides the page shown last, then the menu.
  void Back();

  // Read-only views for tests and diagnostics.
  IPage* CurrentPage() const { return _currentPage.Get(); }
  IPage* FindPage(const std::string& name) const;
  std::size_t PageCount() const { return _currentPages.size(); }

 protected:
  void OnCreate() override;  // LoadPages, then Instance

 private:
  void LoadPages();
  void ShowPage(const std::string& pageName, int selection);
  void SetOpen(bool open);

  std::map<std::string, Handle<IPage>> _currentPages;
  Handle<IPage> _currentPage;
  std::shared_ptr<const Model> _model;
};

}  // namespace vitrine
