#pragma once
// The language record: one supported language, as packaged under "Languages/".
//
//   Assets assets(root);
//   RegisterLanguageRecords(assets);    // "*.language.json"
//   auto languages = assets.LoadAll<LanguageInfo>("Languages/");
//   languages[0]->englishName;          // "English"
//
// Records are plain data owned by the asset loader and shared by reference
// (std::shared_ptr<const LanguageInfo>); nothing changes a loaded record.
//
// Stored form (JSON):
//   {"languageCode": "en", "englishName": "English", "nativeName": "English"}
#include <string>
#include <string_view>

#include "platform/assets/assets.h"

namespace vitrine {

// One supported language. `englishName` identifies the language everywhere: its catalogue
// folder under "ModelData/", the stored preference "CurrentLanguage", the stem of its locale
// table ("<englishName>_Locales") and its folder in cloud storage.
struct LanguageInfo {
  std::string name;          // the record's own name (authoring data)
  std::string languageCode;  // BCP 47 primary tag ("de"): matched to a browser's languages (model_link.h)
  std::string englishName;
  std::string nativeName;    // authoring data, read by no code
};

// Registers the record type "language" (LanguageInfo) with the loader.
void RegisterLanguageRecords(Assets& assets);

// A record's name when its file does not give one: the file name without ".<suffix>.json"
// ("ModelData/English/SteamEngine.model.json", "model" -> "SteamEngine").
std::string RecordNameFromPath(const std::string& path, std::string_view suffix);

}  // namespace vitrine
