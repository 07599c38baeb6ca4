#pragma once
// A small AR panel for the tests: the menus, a model to show, and the panel (inactive) with
// the device, the surface finder and its indicator, the anchor stage and its container, the
// guidance's labels and reticle, wired as the start scene wires them. A HitSource component
// delivers automatic hits on demand in the frame's updates.
#include <gtest/gtest.h>

#include <vector>

#include "ar/ar_manager.h"
#include "ar/ground_plane.h"
#include "platform/ar/placement.h"
#include "platform/ar/session.h"
#include "platform/log/log.h"
#include "platform/scene/engine.h"
#include "platform/scene/render_components.h"
#include "platform/scene/scene.h"
#include "platform/ui/group.h"
#include "platform/ui/text.h"

namespace vitrine::testing {

// Raises the queued hits through the manager's handler during its own update, as the
// surface finder does during the session's.
class HitSource : public Component {
  VITRINE_COMPONENT(HitSource)
 public:
  Handle<ARManager> manager;
  std::vector<Vector3> next;  // hits for the coming frame
  bool every = false;         // repeat `next` every frame
 protected:
  void OnUpdate() override {
    if (ARManager* m = manager.Get())
      for (Vector3 p : next) m->OnAutomaticHitTest(ar::HitResult{p, Quaternion::Identity()});
    if (!every) next.clear();
  }
};

struct ArStage {
  log::Capture capture;
  Engine engine;
  SceneObject* menus = nullptr;
  SceneObject* model = nullptr;
  SceneObject* modelHiddenPart = nullptr;
  SceneObject* panel = nullptr;
  ARManager* manager = nullptr;
  GroundPlane* guide = nullptr;
  ar::ArSession* session = nullptr;
  ar::SurfaceFinder* finder = nullptr;
  SceneObject* indicator = nullptr;
  ar::Anchor* anchor = nullptr;
  Transform* container = nullptr;
  ui::Label* title = nullptr;
  ui::Label* instructions = nullptr;
  ui::Group* reticle = nullptr;
  HitSource* hits = nullptr;

  ArStage() {
    engine.LoadScene([&](Scene& s) {
      menus = &s.CreateObject("Menus");
      model = &s.CreateObject("Model");
      model->AddComponent<MeshRenderer>();
      model->GetTransform().SetLocalScale({2, 2, 2});
      model->GetTransform().SetRotation(Quaternion::Euler(0, 40, 0));
      model->GetTransform().SetPosition({0, 0, 0});
      modelHiddenPart = &model->CreateChild("Part");
      modelHiddenPart->AddComponent<MeshRenderer>();
      modelHiddenPart->AddComponent<BoxCollider>();
      modelHiddenPart->SetActive(false);

      panel = &s.CreateObject("ARPanel");
      manager = &panel->AddComponent<ARManager>();
      guide = &panel->AddComponent<GroundPlane>();
      manager->groundPlaneUI = guide->GetHandle<GroundPlane>();
      manager->canvas = menus->GetHandle();
      SceneObject& device = panel->CreateChild("Camera");
      device.AddComponent<Camera>();
      session = &device.AddComponent<ar::ArSession>();
      SceneObject& finderObject = panel->CreateChild("SurfaceFinder");
      finder = &finderObject.AddComponent<ar::SurfaceFinder>();
      indicator = &finderObject.CreateChild("Indicator");
      indicator->AddComponent<MeshRenderer>();
      finder->surfaceIndicator = indicator->GetHandle();
      finder->automaticHit.Subscribe(manager, &ARManager::OnAutomaticHitTest);
      manager->planeFinder = finder->GetHandle<ar::SurfaceFinder>();
      SceneObject& stage = panel->CreateChild("AnchorStage");
      anchor = &stage.AddComponent<ar::Anchor>();
      SceneObject& content = stage.CreateChild("Content");
      container = &content.GetTransform();
      manager->container = container->GetHandle();
      manager->AnchorBehaviour = anchor->GetHandle<ar::Anchor>();
      title = &panel->CreateChild("Title").AddComponent<ui::Label>();
      instructions = &panel->CreateChild("Instructions").AddComponent<ui::Label>();
      reticle = &panel->CreateChild("Reticle").AddComponent<ui::Group>();
      guide->title = title->GetHandle<ui::Label>();
      guide->instructions = instructions->GetHandle<ui::Label>();
      guide->screenReticle = reticle->GetHandle<ui::Group>();
      hits = &panel->CreateChild("Hits").AddComponent<HitSource>();
      hits->manager = manager->GetHandle<ARManager>();
      panel->SetActive(false);
    });
    // The device looks up at the open ceiling: the finder itself finds nothing, so every
    // hit comes from the HitSource.
    session->SetDevicePose({0, 1.4f, -2.5f}, 0, -70);
    session->featurelessSeconds = 1e9f;
  }

  void Steps(int n) {
    for (int i = 0; i < n; ++i) engine.Step();
  }
  void Open(const std::string& name = "Lamp") { manager->ShowARPanel(*model, name); }
  SceneObject* Clone() const { return manager->PlaneAugmentation(); }
  std::vector<std::string> Infos() const { return capture.Texts(log::Level::Info); }
};

}  // namespace vitrine::testing
