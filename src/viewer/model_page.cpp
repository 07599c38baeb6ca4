/*
 * Shows a model as a live copy of its template and hands that copy to the free-look camera and to
 * AR. ShowPage clears the previous view, then reaches Place directly or through a deferred load,
 * and Place makes the copy and aims the camera. HidePage undoes this and also makes a pending load
 * ineffective. ModelController shares only the camera instance with the page: pointer events open
 * and close its input gate, and a per-frame check ends a coast that began with a lift.
 */
#include "viewer/model_page.h"

#include "platform/log/log.h"
#include "platform/scene/engine.h"
#include "platform/scene/scene.h"
#include "platform/scene/scene_object.h"
#include "platform/ui/graphic.h"
#include "platform/ui/pointer_dispatcher.h"
#include "platform/ui/text.h"
#include "viewer/free_look_camera.h"

namespace vitrine {

using viewer::FreeLookCamera;

void ModelPage::OnCreate() {
  // A plain assignment: the page is the one component that closes AR into itself.
  Handle<ModelPage> self = GetHandle<ModelPage>();
  // The callback holds a handle instead of a raw pointer, so closing AR after the page is
  // destroyed does nothing.
  if (ARManager* manager = arManager.Get()) {
    manager->OnClose = [self] {
      if (ModelPage* page = self.Get()) page->OnARClosed();
    };
  }
}

void ModelPage::ShowPage(const std::shared_ptr<const Model>& currentModel) {
  _currentModel = currentModel;
  // Gives this call its own number, which the load callback keeps. If showing 1 is still loading
  // when showing 2 starts, the first callback compares 1 with 2 and drops its result.
  const std::uint64_t showing = ++_showing;
  if (SceneObject* full = fullScreenPage.Get()) full->SetActive(false);
  // Nothing of an earlier showing stays aimed at: its copy is destroyed by now.
  _currentObject.Reset();
  if (FreeLookCamera* camera = FreeLookCamera::Instance.Get()) camera->SetCameraTarget(false, Handle<Transform>());
  if (ui::Button* ar = arButton.Get()) ar->SetInteractable(false);
  SetButton(true);
  BasePage::ShowPage(currentModel);

  Engine* engine = GetEngine();
  // With nothing to load or no engine to supply the main queue, placing happens within this call;
  // a null prefab ends in the warning branch of Place.
  if (!currentModel || !currentModel->prefab.IsSet() || !engine) {
    Place(currentModel ? currentModel->prefab.Get() : nullptr);
    return;
  }
  // Must come before the request: the callback gives up when _loading is false, and Place clears
  // the flag again.
  SetLoading(true);
  Handle<ModelPage> self = GetHandle<ModelPage>();
  currentModel->prefab.GetLater(engine->MainQueue(), [self, showing](std::shared_ptr<const SceneObject> prefab) {
    ModelPage* page = self.Get();
    // HidePage leaves _showing unchanged and only clears _loading, so both tests are needed: the
    // number catches a newer showing, the flag a hidden page.
    if (!page || page->_showing != showing || !page->_loading) return;  // hidden or showing another since
    page->Place(std::move(prefab));
  });
}

void ModelPage::Place(std::shared_ptr<const SceneObject> prefab) {
  SetLoading(false);
  Scene* scene = GetScene();
  FreeLookCamera* camera = FreeLookCamera::Instance.Get();
  if (prefab && scene) {
    SceneObject& copy = scene->Instantiate(*prefab, {0, 0, 0}, prefab->GetTransform().Rotation());
    _currentObject = copy.GetHandle();
    // Moved only after the copy is made, since Instantiate and the rotation argument still read
    // through prefab.
    _shownTemplate = std::move(prefab);
    // Switching the camera on also measures its angles and distance from the target, so the copy
    // has to stand in the scene first.
    if (camera) camera->SetCameraTarget(true, copy.GetTransform().GetHandle());
  } else {
    const std::shared_ptr<const Model>& model = _currentModel;
    log::Warning("ModelPage: the model " + log::Quote(model ? model->title : std::string()) +
                 (model && !model->prefab.Path().empty()
                      ? " has a 3D object " + log::Quote(model->prefab.Path()) + " that did not load"
                      : std::string(" names no 3D object")) +
                 "; the model tab shows nothing to view");
  }
  if (!camera) log::Error("ModelPage on " + log::Quote(Object().Path()) + ": there is no free-look camera");
  // ShowPage emptied the handle, so after a failed load this keeps the control off.
  if (ui::Button* ar = arButton.Get()) ar->SetInteractable(_currentObject.Get() != nullptr);
}

void ModelPage::SetLoading(bool loading) {
  _loading = loading;
  if (SceneObject* panel = loadingPanel.Get()) panel->SetActive(loading);
}

void ModelPage::HidePage() {
  BasePage::HidePage();
  SetButton(false);
  // Besides hiding the panel, this makes a load still under way discard its result when it
  // arrives.
  SetLoading(false);
  if (SceneObject* copy = _currentObject.Get())
    if (Scene* scene = GetScene()) scene->Destroy(*copy);
  _currentObject.Reset();
  _shownTemplate.reset();  // the cache may let it go now
  if (FreeLookCamera* camera = FreeLookCamera::Instance.Get()) camera->SetCameraTarget(false, Handle<Transform>());
}

void ModelPage::SetButton(bool isActive) {
  SetTabLook(button.Get(), isActive, defaultSprite, selectedSprite, selectedColor);
}

void ModelPage::SetFullScreen(bool active) {
  // Entering and leaving full screen both reset the view. The target is tested first because
  // MoveToInitialPosition logs an error without one.
  if (FreeLookCamera* camera = FreeLookCamera::Instance.Get(); camera && camera->target)
    camera->MoveToInitialPosition();
  if (SceneObject* full = fullScreenPage.Get()) full->SetActive(active);
}

void ModelPage::ShowAR() {
  SceneObject* copy = _currentObject.Get();
  if (!copy) {
    log::Warning("ModelPage: AR asked for with nothing to place (the model has no 3D object)");
    return;
  }
  log::Warning(ToString(copy->GetTransform().EulerAngles()));
  if (ARManager* manager = arManager.Get()) {
    manager->ShowARPanel(*copy, _currentModel ? _currentModel->title : std::string());
  } else {
    log::Error("ModelPage on " + log::Quote(Object().Path()) + ": no AR manager is set");
  }
  copy->SetActive(false);
}

void ModelPage::OnARClosed() {
  // If the page was hidden while AR was open, the handle is empty and nothing is reactivated.
  if (SceneObject* copy = _currentObject.Get()) copy->SetActive(true);
}

// --- ModelController

void ModelController::OnPointerEnter(const ui::PointerEvent&) {
  // Coming back over the view ends the wait for the pointer to turn up elsewhere, while the gate
  // stays open.
  coasting_ = false;
  if (FreeLookCamera* camera = FreeLookCamera::Instance.Get()) camera->SetPointer(true);
}

void ModelController::OnPointerExit(const ui::PointerEvent& eventData) {
  if (eventData.lifted) {
    // The finger went away where it was, over the view: the drag coasts on.
    coasting_ = true;
    return;
  }
  coasting_ = false;
  if (FreeLookCamera* camera = FreeLookCamera::Instance.Get()) camera->SetPointer(false);
}

void ModelController::OnUpdate() {
  if (!coasting_) return;
  Scene* scene = GetScene();
  Engine* engine = GetEngine();
  if (!scene || !engine) return;
  // The pointer turning up anywhere but over the view ends the coast as a move off it would.
  const ui::PointerDispatcher* dispatcher = ui::PointerDispatcher::Find(*scene);
  SceneObject* hovered = dispatcher ? dispatcher->Hovered() : nullptr;
  bool elsewhere = false;
  if (hovered) {
    elsewhere = !hovered->GetTransform().IsChildOf(GetTransform());
  } else {
    // With nothing under the pointer, a finger may simply be off the screen, so only a new press
    // counts as being elsewhere.
    elsewhere = engine->GetInput().WasButtonPressed(MouseButton::Left);
  }
  if (!elsewhere) return;
  coasting_ = false;
  if (FreeLookCamera* camera = FreeLookCamera::Instance.Get()) camera->SetPointer(false);
}

void ModelController::OnDisable() {
  // During a coast the exit event has already been spent on the lift, so the gate is closed here.
  if (!coasting_) return;
  coasting_ = false;
  if (FreeLookCamera* camera = FreeLookCamera::Instance.Get()) camera->SetPointer(false);
}

}  // namespace vitrine
