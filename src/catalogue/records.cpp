#include "catalogue/records.h"

namespace vitrine {
namespace {

// "ModelData/English/SteamEngine.model.json" -> "SteamEngine": the record's name when its
// file does not give one.
std::string NameFromPath(const std::string& path, std::string_view suffix) {
  std::string name = path.substr(path.find_last_of('/') + 1);  // npos + 1 == 0
  const std::string ending = "." + std::string(suffix) + ".json";
  if (name.size() >= ending.size() && name.compare(name.size() - ending.size(), ending.size(), ending) == 0)
    name.resize(name.size() - ending.size());
  return name;
}

}  // namespace

void RegisterCatalogueRecords(Assets& assets) {
  assets.RegisterRecordType<LanguageInfo>("language", [](RecordReader& r) {
    LanguageInfo info;
    info.name = r.OptionalString("name", NameFromPath(r.Path(), "language"));
    info.languageCode = r.OptionalString("languageCode");
    info.englishName = r.String("englishName");  // the language's identifier: required
    info.nativeName = r.OptionalString("nativeName");
    return info;
  });
  assets.RegisterRecordType<Model>("model", [](RecordReader& r) {
    Model model;
    model.name = r.OptionalString("name", NameFromPath(r.Path(), "model"));
    model.languageInfo = r.Record<LanguageInfo>("languageInfo");
    // The title names the model everywhere and must be present (it may be empty). The other
    // texts read as empty when absent, with a remark for the author: an absent video name
    // asks storage for ".mp4" alone, which the video page shows as a missing video. The
    // references may be absent, but one that names a missing file fails the record.
    model.title = r.String("title");
    model.prefab = r.Template("prefab");
    model.description = r.StringOrEmpty("description");
    model.shortVideoURL = r.StringOrEmpty("shortVideoURL");
    model.descriptionVideoURL = r.StringOrEmpty("descriptionVideoURL");
    model.icon = r.Sprite("icon");
    return model;
  });
}

}  // namespace vitrine
