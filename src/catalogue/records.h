#pragma once
// The catalogue's packaged record: one model. Its language is the localization folder's
// language record (localization/language_info.h).
//
//   Assets assets(root);
//   RegisterCatalogueRecords(assets);   // "*.model.json", and "*.language.json" it refers to
//   auto english = assets.LoadAll<Model>("ModelData/English");
//   english[0]->title;                  // "Old Steam Engine"
//   english[0]->prefab.Get();           // the 3D object template, loaded on first use
//
// Records are plain data owned by the asset loader and shared by reference
// (std::shared_ptr<const ...>); nothing changes a loaded record.
//
// Stored form (JSON), with references as paths relative to the resource root:
//   {"name": "SteamEngine", "languageInfo": "Languages/English.language.json",
//    "title": "Old Steam Engine", "prefab": "Objects/steam_engine.glb",
//    "description": "<b>...</b>", "shortVideoURL": "steam_engine_short",
//    "descriptionVideoURL": "steam_engine", "icon": "Icons/steam_engine.png"}
#include <memory>
#include <string>

#include "localization/language_info.h"
#include "platform/assets/assets.h"
#include "platform/scene/graphics.h"
#include "platform/scene/scene_object.h"

namespace vitrine {

// One catalogue entry.
struct Model {
  std::string name = "NewModel";  // the record's own name; a new record bears "NewModel"
  std::shared_ptr<const LanguageInfo> languageInfo;  // authoring data, read by no code
  std::string title;                // list entry text, search target, detail menu title
  AssetRef<SceneObject> prefab;     // the model's 3D object template
  // These three read as "" when the record lacks them (a remark for `vitrine check`).
  std::string description;          // rich text (markup) of the description page
  std::string shortVideoURL;        // cloud object base name, no extension
  std::string descriptionVideoURL;  // cloud object base name, no extension
  AssetRef<Sprite> icon;            // list entry icon
};

// Registers the record types "model" (Model) and, through RegisterLanguageRecords,
// "language" (LanguageInfo) with the loader.
void RegisterCatalogueRecords(Assets& assets);

}  // namespace vitrine
