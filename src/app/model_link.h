#pragma once
// Links to a model: an address (or the desktop's --model) that names a model record opens the
// app on that model's detail menu, so that a printed code beside an exhibit opens its page.
//
//   RunnerOptions options;
//   options.link = {"SteamEngine", {"de-DE", "en"}};   // the record's name, the visitor's languages
//   HeadlessRunner runner(std::move(options));
//   runner.Start();   // no stored language: the first of "de-DE", "en" with a record is stored
//
// The language is the stored one; else the first of the platform's preferred languages whose
// primary tag is a language record's languageCode (stored, as a pick on the language page
// would be); else the language page asks as on a first start, and the model opens after the
// pick. Back leaves the detail menu for the start screen as after a tap on an entry. A name
// no record of the catalogue bears leaves the start screen open, with a warning naming it.
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "localization/language_info.h"
#include "platform/scene/component.h"

namespace vitrine {
class Prefs;
}

namespace vitrine::app {

struct ModelLink {
  std::string model;                    // a model record's `name`; "" no link
  std::vector<std::string> languages;   // preferred languages, best first ("de-DE", "en")
};

// The link waiting to be opened: an engine service the runner holds, so that it outlives the
// scene reload that follows a language pick. Main thread only.
class PendingModelLink {
 public:
  explicit PendingModelLink(std::string model = {}) : model_(std::move(model)) {}
  bool IsPending() const { return !model_.empty(); }
  const std::string& Model() const { return model_; }
  // Taken once: a later scene load opens nothing.
  std::string Take() { return std::exchange(model_, {}); }

 private:
  std::string model_;
};

// The englishName of the first preferred language (a BCP 47 tag, "de-DE", or a POSIX locale,
// "de_DE.UTF-8") whose primary tag equals a record's languageCode, ignoring case; nullopt when
// none does.
std::optional<std::string> MatchLanguage(const std::vector<std::string>& preferred,
                                         const std::vector<std::shared_ptr<const LanguageInfo>>& records);

// For a pending link with no language stored: stores the best match of `preferred` among the
// records, and says so. Leaves a stored language (even one that no longer matches a record:
// the localization manager reports that) and a link-less start alone.
void ChooseLanguageForLink(const ModelLink& link, const std::vector<std::shared_ptr<const LanguageInfo>>& records,
                           Prefs& prefs);

// In the start scene, after the catalogue loader: on its first frame, with a language current
// and a link pending, opens the linked model's detail menu as a tap on its entry does.
class LinkedModelOpener : public Component {
  VITRINE_COMPONENT(LinkedModelOpener)

 protected:
  void OnStart() override;
};

}  // namespace vitrine::app
