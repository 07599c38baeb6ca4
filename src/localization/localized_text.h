#pragma once
// A label that follows the language: shows the localized value of its key before the first
// frame and after every language change.
//
//   auto& title = titleObject.AddComponent<ui::Label>();
//   titleObject.AddComponent<LocalizedText>().localizedKey = "Search";
//
// It writes to the plain label (ui::Label) on its object, or, when there is none, to the rich
// label (ui::RichLabel). With neither it logs "<object name> 'a lütfen text atınız!!!" as an
// error and stays inert.
#include <string>

#include "platform/scene/component.h"
#include "platform/scene/handle.h"
#include "platform/ui/text.h"

namespace vitrine {

class LocalizedText : public Component {
  VITRINE_COMPONENT(LocalizedText)

 public:
  std::string localizedKey = "KEY";

  // Writes Localize(localizedKey) into the label (called through OnChangeLanguage).
  void OnChangeLanguage();

 protected:
  void OnStart() override;
  void OnDestroy() override;

 private:
  Handle<ui::Label> text;
  Handle<ui::RichLabel> proText;
};

}  // namespace vitrine
