#include "catalogue/records.h"

namespace vitrine {
void RegisterCatalogueRecords(Assets& assets) {
  RegisterLanguageRecords(assets);
  assets.RegisterRecordType<Model>("model", [](RecordReader& r) {
    Model model;
    model.name = r.OptionalString("name", RecordNameFromPath(r.Path(), "model"));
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
