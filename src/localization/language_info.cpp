/*
 * Teaches the asset loader to read language records, deriving a record's name from its file path
 * when the JSON gives none.
 */
#include "localization/language_info.h"

namespace vitrine {

std::string RecordNameFromPath(const std::string& path, std::string_view suffix) {
  std::string name = path.substr(path.find_last_of('/') + 1);  // npos + 1 == 0
  const std::string ending = "." + std::string(suffix) + ".json";
  // The size test comes first because the unsigned subtraction would wrap for shorter names.
  // "English.language.json" has 21 characters and the ending 14, leaving "English"; a name without
  // the ending stays whole.
  if (name.size() >= ending.size() && name.compare(name.size() - ending.size(), ending.size(), ending) == 0)
    name.resize(name.size() - ending.size());
  return name;
}

void RegisterLanguageRecords(Assets& assets) {
  assets.RegisterRecordType<LanguageInfo>("language", [](RecordReader& r) {
    LanguageInfo info;
    info.name = r.OptionalString("name", RecordNameFromPath(r.Path(), "language"));
    info.languageCode = r.OptionalString("languageCode");
    info.englishName = r.String("englishName");  // the language's identifier: required
    info.nativeName = r.OptionalString("nativeName");
    return info;
  });
}

}  // namespace vitrine
