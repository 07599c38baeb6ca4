/*
 * Shows and hides the page through the alpha and pointer blocking of the ui::Group on its object,
 * leaving the active flag alone; without a group it logs an error and changes nothing.
 */
#include "catalogue/about_page.h"

#include "platform/log/log.h"
#include "platform/scene/scene_object.h"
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

}  // namespace vitrine
