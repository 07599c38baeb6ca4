#pragma once
// The detail menu's model page: the chosen model's 3D object under the free-look camera, a
// full-screen view of it, and the way into AR. ModelController, on the view area, opens the
// camera's pointer gate while the pointer is over the view.
//
//   auto& page = pageObject.AddComponent<ModelPage>();     // a ui::Group comes with it
//   page.button = tab.GetHandle<ui::Button>();            // rich label on it or below, icon on child 0
//   page.defaultSprite = ...; page.selectedSprite = ...; page.selectedColor = ...;
//   page.fullScreenPage = fullScreen.GetHandle();
//   page.arManager = manager.GetHandle<ARManager>();
//   page.arButton = arControl.GetHandle<ui::Button>();    // not interactable without an object
//   view.AddComponent<ModelController>();                 // on a graphic that takes the pointer
//
// Ownership: the page owns the one copy it shows (_currentObject), made by ShowPage at the
// world origin and destroyed by HidePage; in AR the copy is only deactivated, and comes back
// as the same object when AR closes. While it shows a copy it holds the template too, so the
// asset cache keeps it; once hidden, the cache may let it go (assets.h), and a later showing
// loads it again.
//
// Loading: a 3D object not in memory is read off the main thread (AssetRef::GetLater) while
// the page shows `loadingPanel` and the frames go on; the copy is made when it arrives, if
// the page still shows that model. A small file is read at once (Assets::LoadTemplateLater).
//
// A model without a 3D object (none named, or one that does not load) shows the page with
// nothing to view: the camera stays disabled with no target, the AR control is not
// interactable, and a warning names the model.
#include <cstdint>
#include <memory>

#include "ar/ar_manager.h"
#include "catalogue/page.h"
#include "platform/math/math.h"
#include "platform/scene/graphics.h"
#include "platform/ui/button.h"
#include "platform/ui/pointer.h"

namespace vitrine {

class ModelPage : public BasePage {
  VITRINE_COMPONENT(ModelPage)
 public:
  // "Button References"
  Handle<ui::Button> button;
  std::shared_ptr<const Sprite> defaultSprite;
  std::shared_ptr<const Sprite> selectedSprite;
  Color selectedColor = Color::White();
  Handle<SceneObject> fullScreenPage;
  Handle<ARManager> arManager;
  // The control that opens AR (may be unset); interactable only while there is an object.
  Handle<ui::Button> arButton;
  // Shown while the object loads (may be unset).
  Handle<SceneObject> loadingPanel;

  void ShowPage(const std::shared_ptr<const Model>& currentModel) override;
  void HidePage() override;
  void SetFullScreen(bool active);
  void ShowAR();

  // Read-only views for tests.
  SceneObject* CurrentObject() const { return _currentObject.Get(); }
  bool IsLoading() const { return _loading; }
  const std::shared_ptr<const Model>& CurrentModel() const { return _currentModel; }

 protected:
  void OnCreate() override;

 private:
  void SetButton(bool isActive);
  void OnARClosed();
  // Makes the copy of `prefab` (null: nothing to view, with a warning), aims the camera.
  void Place(std::shared_ptr<const SceneObject> prefab);
  void SetLoading(bool loading);

  Handle<SceneObject> _currentObject;
  std::shared_ptr<const SceneObject> _shownTemplate;
  bool _loading = false;
  std::uint64_t _showing = 0;  // counts showings: an object arriving for an older one is not placed
  std::shared_ptr<const Model> _currentModel;
};

// Tells the free-look camera whether the pointer is over the view it sits on. A pointer that
// moves off the view stops the camera at once; a finger (or the mouse button) lifted over the
// view lets a drag coast, until the pointer turns up again somewhere else.
class ModelController : public Component, public ui::PointerEnterHandler, public ui::PointerExitHandler {
  VITRINE_COMPONENT(ModelController)
 public:
  void OnPointerExit(const ui::PointerEvent& eventData) override;
  void OnPointerEnter(const ui::PointerEvent& eventData) override;

  bool IsCoasting() const { return coasting_; }

 protected:
  void OnUpdate() override;
  void OnDisable() override;

 private:
  bool coasting_ = false;  // lifted over the view: the gate stays open for the coast
};

}  // namespace vitrine
