#pragma once
// The cache behind one Assets object (assets.h): the registered record types, every record and
// asset loaded so far by key, and the problems met, each kept and logged once. Used by
// assets.cpp only; everything here runs on the main thread, except ReadRecordFile and the
// reading of 3D objects asked for with TemplateLater (on the store's loading thread).
//
// Textures, sprites and 3D objects count against the process's asset memory limit
// (detail/resident.h): one that nothing outside the store holds may be let go, least recently
// used first, and is loaded again when asked for next.
//
// Failures are cached too (as null), so each bad file is read and logged once:
//
//   auto store = std::make_shared<Store>("resources");
//   store->self = store;                        // references reach the store through this
//   store->TemplateAt("Objects/a.glb");         // loaded, cached by key "Objects/a.glb"
//   store->TemplateAt("Objects/./a.glb");       // the same object: one key, one load
//   for (const AssetProblem& p : store->problems) ...
//
// Sections of store.cpp: problems and record types; record files (finding, reading, parsing);
// records; textures, sprites and 3D objects.
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/assets/assets.h"
#include "platform/assets/gltf_loader.h"
#include "platform/scene/main_thread_queue.h"
#include "platform/assets/detail/paths.h"
#include "platform/log/log.h"

namespace vitrine::assets_detail {

// How a JSON value is named in a message: "an object", "a list", "a text", "a number", ...
const char* KindOfValue(const nlohmann::json& v);

// One thread that reads 3D objects for TemplateLater, in the order asked (store.cpp).
class LoadingThread;

class Store {
 public:
  explicit Store(std::filesystem::path root);

  RootPaths paths;
  std::weak_ptr<Store> self;

  struct RecordType {
    std::type_index type;
    std::string suffix;  // "model"
    std::string ending;  // ".model.json"
    std::function<std::shared_ptr<const void>(RecordReader&)> parse;
  };
  std::vector<RecordType> types;

  // One per record file asked for (a catalogue holds many): what it failed with is kept among
  // the problems, its type follows from its name.
  struct RecordEntry {
    std::shared_ptr<const void> value;  // null: failed
    bool loading = false;  // being parsed now: a reference back to it is a loop
  };
  std::unordered_map<std::string, RecordEntry> records;  // node-based: an entry stays put as others are added
  // A loaded asset (null: it failed, and stays failed) and its place under the memory limit.
  template <class T>
  struct Kept {
    std::shared_ptr<const T> value;
    std::uint64_t resident = 0;  // 0: not counted (a failure)
  };
  std::map<std::string, Kept<Texture>> textures;
  std::map<std::string, Kept<Sprite>> sprites;
  std::map<std::string, Kept<SceneObject>> templates;
  // What the references read from records share per file, by the kind of asset and its key
  // ("sprite\nIcons/a.png"): records naming the same file share one.
  std::unordered_map<std::string, std::shared_ptr<void>> referencedFiles;

  ~Store();
  Store(const Store&) = delete;
  Store& operator=(const Store&) = delete;

  std::string Display(const std::string& key) const;

  // Problems met, in order, each (file, what) once; see AssetProblem.
  mutable std::vector<AssetProblem> problems;
  mutable std::set<std::pair<std::string, std::string>> reported;

  // Keeps a problem and writes `line` to the log, unless the same problem was met before.
  void Report(log::Level level, const std::string& file, const std::string& what, std::string_view line) const;
  // Keeps a remark without logging it.
  void Remark(const std::string& file, const std::string& what) const;

  // The record type a file name (or key) belongs to: the longest registered suffix it ends with.
  const RecordType* TypeOfFile(std::string_view fileName) const;
  const RecordType* FindType(std::type_index type) const;

  // Paths already resolved for the asset loaders, by the text they were asked with: a cache
  // hit then costs no file-system calls.
  std::map<std::string, std::pair<std::string, std::filesystem::path>, std::less<>> resolved;

  std::optional<std::filesystem::path> ResolveAsset(const std::string& relative, const char* what, std::string* key);

  // Resolves with an error line when refused (`what` names the kind of asset).
  std::optional<std::filesystem::path> ResolveLogged(std::string_view relative, const char* what, std::string* key) const;

  void FolderUnreadable(const std::string& folderKey, const std::string& why) const;

  // An entry named like a record of `type` that is no regular file: not read, with a warning.
  void NotARecordFile(const std::string& key, const Entry& entry) const;

  // Adds the keys of every record of `type` below a folder (a key), reading each folder anew.
  // Linked files count (LoadRecord checks where they lead); linked folders are not entered,
  // so no loop of links can make the walk endless. A folder that cannot be read is reported
  // and passed over.
  void CollectRecords(const std::string& folderKey, const RecordType& type, std::vector<std::string>& keys);

  // The sorted keys of every record of `type` below a folder given as asked; empty (silently)
  // when it is no folder, with the problem reported when it is refused or cannot be listed.
  std::vector<std::string> RecordKeys(const RecordType& type, std::string_view folder);

  // A record's file as read and parsed, or why it cannot be used.
  struct RecordFile {
    std::string full;       // where to read it
    bool noFollow = false;  // it was no link when listed, and must not have turned into one
    nlohmann::json json;         // the file's object, once read
    std::string error;      // set when it cannot be used
  };

  // Where a record's file lies, checked against the root (main thread: uses the listings).
  RecordFile LocateRecord(const std::string& key) const;

  // Reads and parses a located file. Touches nothing shared, so files may be read in parallel.
  static void ReadRecordFile(RecordFile& f) noexcept;

  // A record's text as JSON: the one step every record passes through, from a file or not.
  static void ParseRecordText(RecordFile& f, std::string_view text) noexcept;

  // Runs a record type's parser on a file's JSON; a failure saying why when it refuses.
  Result<std::shared_ptr<const void>> Parse(const RecordType& type, const std::string& key, const RecordFile& file,
                                            std::vector<std::string>* remarks);

  // One record by its normalised key; parsed on first request. `file`, when given, is the
  // record's file read ahead of time.
  const RecordEntry& LoadRecord(const std::string& key, const RecordType& type, RecordFile* file = nullptr);

  std::shared_ptr<const vitrine::Texture> TextureAt(const std::string& relative);

  std::shared_ptr<const vitrine::Sprite> SpriteAt(const std::string& relative);

  std::shared_ptr<const SceneObject> TemplateAt(const std::string& relative);

  // The 3D object read on the loading thread; `done` runs on the main thread through `queue`
  // (at once when it is loaded or failed already, or its file is smaller than
  // kReadAtOnceBytes and so read at once). Requests for one key while it loads share the one
  // read.
  static constexpr std::uintmax_t kReadAtOnceBytes = 4 << 20;
  using TemplateDone = std::function<void(std::shared_ptr<const SceneObject>)>;
  void TemplateLater(const std::string& relative, std::shared_ptr<MainThreadQueue> queue, TemplateDone done);

 private:
  // The result of a read, kept (and its problems reported) as TemplateAt does.
  std::shared_ptr<const SceneObject> KeepTemplate(const std::string& key, const std::filesystem::path& full,
                                                  Result<LoadedGltf> loaded);
  template <class T>
  void Count(std::map<std::string, Kept<T>>& map, const std::string& key, std::uint64_t bytes);

  friend void AtStoreEnd(Store& store, std::function<void()> fn);
  std::vector<std::function<void()>> atEnd_;
  std::map<std::string, std::vector<TemplateDone>> waiting_;  // being read on the loading thread
  std::unique_ptr<LoadingThread> loader_;
};

}  // namespace vitrine::assets_detail
