#include "catalogue/about_page.h"

#include "platform/log/log.h"
#include "platform/math/math.h"
#include "platform/scene/scene_object.h"
#include "platform/scene/transform.h"
#include "platform/ui/group.h"

namespace vitrine {

Handle<AboutPage> AboutPage::Instance;

void AboutPage::OnCreate() { Instance = GetHandle<AboutPage>(); }

void AboutPage::ShowPage() { Set(1, true); }

void AboutPage::HidePage() { Set(0, false); }

void AboutPage::Set(float alpha, bool blocks) {
  auto* group = Object().GetComponent<ui::Group>();
  if (!group) {
    log::Error("AboutPage on " + log::Quote(Object().Path()) + ": no group to show or hide the page with");
    return;
  }
  group->alpha = alpha;
  group->blocksPointer = blocks;
}

void LoadingCircle::OnUpdate() {
  Transform& t = GetTransform();
  t.SetLocalRotation(t.LocalRotation() * Quaternion::AngleAxis(kDegreesPerSecond * DeltaTime(), {0, 0, 1}));
}

}  // namespace vitrine
