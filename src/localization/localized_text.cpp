/*
 * Keeps one label's text in step with the current locale table. Start-up picks the label,
 * subscribes to the manager's change event and writes the first text through the same handler that
 * later changes use; destruction unsubscribes. Without a live manager at start-up nothing is
 * subscribed and the label's text is left alone.
 */
#include "localization/localized_text.h"

#include "localization/localization_manager.h"
#include "platform/log/log.h"
#include "platform/scene/scene_object.h"

namespace vitrine {

void LocalizedText::OnStart() {
  if (auto* label = Object().GetComponent<ui::Label>()) {
    text = label->GetHandle<ui::Label>();
  } else if (auto* rich = Object().GetComponent<ui::RichLabel>()) {
    proText = rich->GetHandle<ui::RichLabel>();
  } else {
    log::Error(Object().Name() + " 'a lütfen text atınız!!!");
    return;
  }
  LocalizationManager* manager = LocalizationManager::Instance.Get();
  if (!manager) {
    log::Error("LocalizedText on '" + Object().Path() + "': there is no live LocalizationManager; '" +
               localizedKey + "' is not localized");
    return;
  }
  manager->OnChangeLanguage.Subscribe(this, &LocalizedText::OnChangeLanguage);
  OnChangeLanguage();
}

void LocalizedText::OnChangeLanguage() {
  LocalizationManager* manager = LocalizationManager::Instance.Get();
  if (!manager) return;
  // During the event the new table is already in use but currentLanguage is still the previous
  // one, so the text has to come from Localize.
  std::string value = manager->Localize(localizedKey);
  if (ui::Label* label = text.Get()) {
    label->SetText(std::move(value));
  } else if (ui::RichLabel* rich = proText.Get()) {
    rich->SetText(std::move(value));
  }
}

void LocalizedText::OnDestroy() {
  if (LocalizationManager* manager = LocalizationManager::Instance.Get())
    manager->OnChangeLanguage.Unsubscribe(this, &LocalizedText::OnChangeLanguage);
}

}  // namespace vitrine
