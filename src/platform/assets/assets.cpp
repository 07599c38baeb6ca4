#include "platform/assets/assets.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cmath>
#include <map>
#include <new>
#include <nlohmann/json.hpp>
#include <set>
#include <system_error>
#include <thread>

#include "platform/assets/detail/image_decode.h"
#include "platform/assets/detail/json_problem.h"
#include "platform/assets/detail/paths.h"
#include "platform/assets/gltf_loader.h"
#include "platform/log/log.h"

namespace vitrine {

namespace fs = std::filesystem;
using JsonValue = nlohmann::json;

namespace assets_detail {

namespace {

// Why a text is no JSON object, in our words: the first fault with its line and column.
std::string JsonError(std::string_view text, std::optional<std::size_t> readerOffset) {
  if (auto problem = FindJsonProblem(text))
    return "is not valid JSON at line " + std::to_string(problem->line) + ", column " +
           std::to_string(problem->column) + ": " + problem->what;
  // The JSON reader refused what the walk accepts: say where, at least.
  if (!readerOffset) return "is not valid JSON";
  int line, column;
  LineAndColumn(text, *readerOffset, line, column);
  return "is not valid JSON at line " + std::to_string(line) + ", column " + std::to_string(column);
}

const char* KindOfValue(const JsonValue& v) {
  switch (v.type()) {
    case JsonValue::value_t::object: return "an object";
    case JsonValue::value_t::array: return "a list";
    case JsonValue::value_t::string: return "a text";
    case JsonValue::value_t::boolean: return "true or false";
    case JsonValue::value_t::number_integer:
    case JsonValue::value_t::number_unsigned:
    case JsonValue::value_t::number_float: return "a number";
    default: return "null";
  }
}

}  // namespace

// The cache behind one Assets object. Failures are cached too (as null), so each bad file is
// read and logged once.
class Store {
 public:
  explicit Store(fs::path root) : paths(std::move(root)) {}

  RootPaths paths;
  std::weak_ptr<Store> self;

  struct RecordType {
    std::type_index type;
    std::string suffix;  // "model"
    std::string ending;  // ".model.json"
    std::function<std::shared_ptr<const void>(RecordReader&)> parse;
  };
  std::vector<RecordType> types;

  struct RecordEntry {
    std::type_index type = typeid(void);
    std::shared_ptr<const void> value;  // null: failed
    std::string error;
    bool loading = false;  // being parsed now: a reference back to it is a loop
  };
  std::map<std::string, RecordEntry> records;
  std::map<std::string, std::shared_ptr<const Texture>> textures;
  std::map<std::string, std::shared_ptr<const Sprite>> sprites;
  std::map<std::string, std::shared_ptr<const SceneObject>> templates;

  std::string Display(const std::string& key) const { return paths.Full(key); }

  // Problems met, in order, each (file, what) once; see AssetProblem.
  mutable std::vector<AssetProblem> problems;
  mutable std::set<std::pair<std::string, std::string>> reported;

  // Keeps a problem and writes `line` to the log, unless the same problem was met before.
  void Report(log::Level level, const std::string& file, const std::string& what, std::string_view line) const {
    if (!reported.emplace(file, what).second) return;
    problems.push_back({level, file, what});
    log::Write(level, line);
  }
  // Keeps a remark without logging it.
  void Remark(const std::string& file, const std::string& what) const {
    if (reported.emplace(file, what).second) problems.push_back({log::Level::Warning, file, what});
  }

  // The record type a file name (or key) belongs to: the longest registered suffix it ends with.
  const RecordType* TypeOfFile(std::string_view fileName) const {
    fileName = fileName.substr(fileName.rfind('/') + 1);  // npos + 1 == 0
    const RecordType* best = nullptr;
    for (auto& t : types) {
      const std::string& ending = t.ending;
      if (fileName.size() > ending.size() && fileName.substr(fileName.size() - ending.size()) == ending &&
          (!best || t.suffix.size() > best->suffix.size()))
        best = &t;
    }
    return best;
  }
  const RecordType* FindType(std::type_index type) const {
    for (auto& t : types)
      if (t.type == type) return &t;
    return nullptr;
  }

  // Paths already resolved for the asset loaders, by the text they were asked with: a cache
  // hit then costs no file-system calls.
  std::map<std::string, std::pair<std::string, fs::path>, std::less<>> resolved;

  std::optional<fs::path> ResolveAsset(const std::string& relative, const char* what, std::string* key) {
    if (auto it = resolved.find(relative); it != resolved.end()) {
      *key = it->second.first;
      return it->second.second;
    }
    auto p = ResolveLogged(relative, what, key);
    if (p) resolved.emplace(relative, std::make_pair(*key, *p));
    return p;
  }

  // Resolves with an error line when refused (`what` names the kind of asset).
  std::optional<fs::path> ResolveLogged(std::string_view relative, const char* what, std::string* key) const {
    std::string why;
    auto p = paths.Resolve(relative, &why, key);
    if (!p) {
      const std::string problem = "refused: it " + why;
      Report(log::Level::Error, std::string(relative), problem,
             "assets: " + std::string(what) + " " + log::Quote(relative) + " " + problem);
    }
    return p;
  }

  void FolderUnreadable(const std::string& folderKey, const std::string& why) const {
    const std::string problem = "folder cannot be read: " + why + "; the records in it are not loaded";
    Report(log::Level::Error, folderKey, problem, "assets: " + Display(folderKey) + ": " + problem);
  }

  // An entry named like a record of `type` that is no regular file: not read, with a warning.
  void NotARecordFile(const std::string& key, const Entry& entry) const {
    std::string problem = "is named like a record but ";
    if (entry.kind == EntryKind::Folder && !entry.link) problem += "is a folder; it is searched, not read as a record";
    else if (entry.kind == EntryKind::Folder) problem += "is a symbolic link to a folder; it is not read";
    else if (entry.kind == EntryKind::None) problem += "is a symbolic link that leads nowhere; it is not read";
    else problem += "is not a regular file (a pipe, a device or a socket); it is not read";
    Report(log::Level::Warning, key, problem, "assets: " + Display(key) + " " + problem);
  }

  // Adds the keys of every record of `type` below a folder (a key), reading each folder anew.
  // Linked files count (LoadRecord checks where they lead); linked folders are not entered,
  // so no loop of links can make the walk endless. A folder that cannot be read is reported
  // and passed over.
  void CollectRecords(const std::string& folderKey, const RecordType& type, std::vector<std::string>& keys) {
    std::string why;
    const RootPaths::Listing& listing = paths.List(folderKey, &why);
    if (!listing.readable) {
      if (!listing.missing) FolderUnreadable(folderKey, why);  // else gone since it was listed
      return;
    }
    // A copy (entering a subfolder or following a link may add to the cached listings), in
    // name order so that what the walk reports comes in the same order every time.
    std::vector<std::pair<std::string, Entry>> entries(listing.entries.begin(), listing.entries.end());
    std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (auto& [name, entry] : entries) {
      std::string key = folderKey.empty() ? name : folderKey + "/" + name;
      const bool named = TypeOfFile(name) == &type;
      if (entry.kind == EntryKind::Folder && !entry.link) {
        if (named) NotARecordFile(key, entry);
        CollectRecords(key, type, keys);
        continue;
      }
      if (!named) continue;
      if (entry.link) entry = paths.Lookup(key);
      if (entry.kind == EntryKind::File) keys.push_back(std::move(key));
      else NotARecordFile(key, entry);
    }
  }

  // The sorted keys of every record of `type` below a folder given as asked; empty (silently)
  // when it is no folder, with the problem reported when it is refused or cannot be listed.
  std::vector<std::string> RecordKeys(const RecordType& type, std::string_view folder) {
    std::vector<std::string> keys;
    std::string folderKey;
    if (!ResolveLogged(folder, "folder", &folderKey)) return keys;
    const Entry at = paths.Lookup(folderKey);
    if (at.unlisted) {
      // The folder above cannot be read: say so rather than find nothing in silence.
      std::string parent = folderKey.substr(0, folderKey.rfind('/') == std::string::npos ? 0 : folderKey.rfind('/'));
      std::string why;
      const RootPaths::Listing& above = paths.List(parent, &why);
      if (!above.readable && !above.missing) FolderUnreadable(parent, why);
    }
    if (at.kind != EntryKind::Folder) return keys;
    CollectRecords(folderKey, type, keys);
    std::sort(keys.begin(), keys.end());
    return keys;
  }

  // A record's file as read and parsed, or why it cannot be used.
  struct RecordFile {
    std::string full;       // where to read it
    bool noFollow = false;  // it was no link when listed, and must not have turned into one
    JsonValue json;         // the file's object, once read
    std::string error;      // set when it cannot be used
  };

  // Where a record's file lies, checked against the root (main thread: uses the listings).
  RecordFile LocateRecord(const std::string& key) const {
    RecordFile f;
    const Entry at = paths.Lookup(key);
    if (!at.inside) f.error = "leads out of the resource folder through a symbolic link";
    else if (at.unlisted) f.error = "cannot be read: the folder holding it cannot be read";
    else if (at.kind == EntryKind::None) f.error = "cannot be read: no such file";
    else if (at.kind != EntryKind::File) f.error = "cannot be read: not a regular file";
    f.full = paths.Full(key);
    f.noFollow = !at.link;
    return f;
  }

  // Reads and parses a located file. Touches nothing shared, so files may be read in parallel.
  static void ReadRecordFile(RecordFile& f) noexcept {
    if (!f.error.empty()) return;  // refused where it lies
    try {
      std::string why;
      auto text = ReadWholeFile(f.full, &why, f.noFollow, kMaxRecordBytes);
      if (!text) {
        f.error = "cannot be read: " + why;
        return;
      }
      ParseRecordText(f, *text);
    } catch (const std::bad_alloc&) {
      f.error = "cannot be read: out of memory";
    } catch (...) {  // nothing else is expected; a reader must not end the program
      f.error = "cannot be read";
    }
  }

  // A record's text as JSON: the one step every record passes through, from a file or not.
  static void ParseRecordText(RecordFile& f, std::string_view text) noexcept {
    try {
      if (text.size() > kMaxRecordBytes) {
        f.error = "cannot be read: holds " + std::to_string(text.size()) + " bytes, more than the " +
                  std::to_string(kMaxRecordBytes) + " allowed";
        return;
      }
      // The JSON reader takes a NUL byte outside a text for the end of the input and would
      // accept what follows unread; no JSON text holds one, so such a file is refused.
      if (text.find('\0') != std::string_view::npos) {
        f.error = JsonError(text, text.find('\0'));
        return;
      }
      try {
        f.json = JsonValue::parse(text.begin(), text.end());
      } catch (const JsonValue::parse_error& pe) {
        f.error = JsonError(text, pe.byte > 0 ? pe.byte - 1 : 0);
        return;
      } catch (const JsonValue::exception&) {  // a number too large, and whatever else it refuses
        f.error = JsonError(text, std::nullopt);
        return;
      }
      if (!f.json.is_object())
        f.error = std::string("is not a JSON object (it holds ") + KindOfValue(f.json) + ")";
    } catch (const std::bad_alloc&) {
      f.json = JsonValue();
      f.error = "cannot be read: out of memory";
    }
  }

  // Runs a record type's parser on a file's JSON; null with `error` set when it refuses.
  std::shared_ptr<const void> Parse(const RecordType& type, const std::string& key, const RecordFile& file,
                                    std::string& error, std::vector<std::string>* remarks) {
    if (!file.error.empty()) {
      error = file.error;
      return nullptr;
    }
    try {
      RecordReader reader(*this, key, file.json, remarks);
      return type.parse(reader);
    } catch (const std::bad_alloc&) {
      error = "cannot be read: out of memory";
    } catch (const std::exception& ex) {
      error = ex.what();
    }
    return nullptr;
  }

  // One record by its normalised key; parsed on first request. `file`, when given, is the
  // record's file read ahead of time.
  const RecordEntry& LoadRecord(const std::string& key, const RecordType& type, RecordFile* file = nullptr) {
    auto [it, fresh] = records.try_emplace(key);
    RecordEntry& e = it->second;
    if (!fresh) return e;
    e.type = type.type;
    e.loading = true;
    RecordFile own;
    if (!file) {
      own = LocateRecord(key);
      ReadRecordFile(own);
      file = &own;
    }
    std::vector<std::string> remarks;
    std::string error;
    std::shared_ptr<const void> value = Parse(type, key, *file, error, &remarks);
    e.value = std::move(value);  // std::map: `e` stays valid while references load records
    e.loading = false;
    if (!e.value) {
      e.error = error;
      Report(log::Level::Error, key, error, "assets: record " + Display(key) + " skipped: " + error);
    } else {
      for (const std::string& remark : remarks) Remark(key, remark);
    }
    return e;
  }

  std::shared_ptr<const vitrine::Texture> TextureAt(const std::string& relative) {
    std::string key;
    auto full = ResolveAsset(relative, "texture", &key);
    if (!full) return nullptr;
    auto [it, fresh] = textures.try_emplace(key);
    if (!fresh) return it->second;
    std::string why;
    auto bytes = ReadWholeFile(*full, &why);
    std::optional<DecodedImage> image;
    if (bytes) image = DecodeImage(reinterpret_cast<const std::uint8_t*>(bytes->data()), bytes->size(), &why);
    if (!image) {
      const std::string problem = "could not be loaded: " + why;
      Report(log::Level::Error, key, problem, "assets: texture " + full->string() + " " + problem);
      return nullptr;
    }
    auto t = std::make_shared<vitrine::Texture>();
    t->name = key;
    t->width = image->width;
    t->height = image->height;
    t->rgba = std::move(image->rgba);
    it->second = std::move(t);
    return it->second;
  }

  std::shared_ptr<const vitrine::Sprite> SpriteAt(const std::string& relative) {
    std::string key;
    if (!ResolveAsset(relative, "sprite", &key)) return nullptr;
    auto [it, fresh] = sprites.try_emplace(key);
    if (!fresh) return it->second;
    if (auto texture = TextureAt(key)) {
      auto s = std::make_shared<vitrine::Sprite>();
      s->name = key;
      s->texture = std::move(texture);
      it->second = std::move(s);
    }
    return it->second;
  }

  std::shared_ptr<const SceneObject> TemplateAt(const std::string& relative) {
    std::string key;
    auto full = ResolveAsset(relative, "3D object", &key);
    if (!full) return nullptr;
    auto [it, fresh] = templates.try_emplace(key);
    if (!fresh) return it->second;
    GltfLoadResult r = LoadGltf(*full, paths.root);
    // The glTF loader's texts start with the file as it was given; the problem names it by key.
    const std::string label = full->string() + ": ";
    auto unlabelled = [&](const std::string& text) {
      return text.compare(0, label.size(), label) == 0 ? text.substr(label.size()) : text;
    };
    for (auto& w : r.warnings) Report(log::Level::Warning, key, unlabelled(w), "assets: 3D object " + w);
    if (!r.root) {
      Report(log::Level::Error, key, "could not be loaded: " + unlabelled(r.error),
             "assets: 3D object could not be loaded: " + r.error);
      return nullptr;
    }
    it->second = std::shared_ptr<const SceneObject>(std::move(r.root));
    return it->second;
  }
};

std::shared_ptr<const Texture> LoadShared(Store& store, const std::string& path, const Texture*) {
  return store.TextureAt(path);
}
std::shared_ptr<const Sprite> LoadShared(Store& store, const std::string& path, const Sprite*) {
  return store.SpriteAt(path);
}
std::shared_ptr<const SceneObject> LoadShared(Store& store, const std::string& path, const SceneObject*) {
  return store.TemplateAt(path);
}

}  // namespace assets_detail

using assets_detail::Store;

namespace {

// Calls work(0 .. count-1) spread over a few threads, this one among them; a small batch
// stays on this thread. `work` must not throw.
void RunInParallel(std::size_t count, const std::function<void(std::size_t)>& work) {
  constexpr std::size_t kPerThread = 64;  // below this, a thread costs more than it saves
  std::size_t threads = std::min<std::size_t>({std::max(1u, std::thread::hardware_concurrency()), 8,
                                               (count + kPerThread - 1) / kPerThread});
  std::atomic<std::size_t> next{0};
  auto loop = [&] {
    for (std::size_t i; (i = next.fetch_add(1, std::memory_order_relaxed)) < count;) work(i);
  };
  std::vector<std::thread> helpers;
  for (std::size_t n = 1; n < threads; ++n) {
    try {
      helpers.emplace_back(loop);
    } catch (const std::system_error&) {
      break;  // no more threads to be had: the others share the work
    }
  }
  loop();
  for (auto& h : helpers) h.join();
}

}  // namespace

// ---------------------------------------------------------------------------------------
// RecordReader

void RecordReader::Fail(std::string_view key, const std::string& problem) const {
  throw RecordError("key " + log::Quote(key) + ": " + problem);
}

const JsonValue* RecordReader::Find(std::string_view key) const {
  auto it = json_.find(key);
  if (it == json_.end() || it->is_null()) return nullptr;
  return &*it;
}

namespace {
std::string NotA(const char* wanted, const JsonValue& v) {
  return std::string("not ") + wanted + " (it is " + assets_detail::KindOfValue(v) + ")";
}
}  // namespace

std::string RecordReader::String(std::string_view key) const {
  const JsonValue* v = Find(key);
  if (!v) Fail(key, "missing");
  if (!v->is_string()) Fail(key, NotA("a string", *v));
  return v->get<std::string>();
}

std::string RecordReader::OptionalString(std::string_view key, std::string fallback) const {
  const JsonValue* v = Find(key);
  if (!v) return fallback;
  if (!v->is_string()) Fail(key, NotA("a string", *v));
  return v->get<std::string>();
}

std::string RecordReader::StringOrEmpty(std::string_view key) const {
  const JsonValue* v = Find(key);
  if (!v) {
    if (remarks_)
      remarks_->push_back("key " + log::Quote(key) + (json_.contains(key) ? " is null" : " is absent") +
                          "; it reads as empty");
    return {};
  }
  if (!v->is_string()) Fail(key, NotA("a string", *v));
  return v->get<std::string>();
}

float RecordReader::Float(std::string_view key) const {
  const JsonValue* v = Find(key);
  if (!v) Fail(key, "missing");
  if (!v->is_number()) Fail(key, NotA("a number", *v));
  double d = v->get<double>();
  if (!std::isfinite(float(d))) Fail(key, "out of range");
  return float(d);
}

float RecordReader::Float(std::string_view key, float fallback) const {
  return Find(key) ? Float(key) : fallback;
}

// The normalised key of an asset path, after checking that it stays inside the root and
// names an existing file.
std::string RecordReader::CheckedPath(std::string_view key, const std::string& value, const char* kind) const {
  std::string why;
  const std::string named = std::string(kind) + " " + log::Quote(value);
  auto normal = assets_detail::NormalKey(value, &why);
  if (!normal) Fail(key, named + " refused: it " + why);
  const assets_detail::Entry at = store_.paths.Lookup(*normal);
  if (!at.inside) Fail(key, named + " refused: it leads out of the resource folder through a symbolic link");
  if (at.unlisted) Fail(key, named + " cannot be checked: the folder holding it cannot be read");
  if (at.kind == assets_detail::EntryKind::Folder) Fail(key, named + " does not exist (it is a folder)");
  if (at.kind != assets_detail::EntryKind::File) Fail(key, named + " does not exist");
  return std::move(*normal);
}

#define VITRINE_REF_READER(Type, Method, kind, check)                                   \
  AssetRef<Type> RecordReader::Method(std::string_view key) const {                     \
    const JsonValue* v = Find(key);                                                          \
    if (!v) return {};                                                                  \
    if (!v->is_string()) Fail(key, NotA("a string", *v));                               \
    std::string value = v->get<std::string>();                                          \
    if (value.empty()) return {};                                                       \
    std::string normal = CheckedPath(key, value, kind);                                 \
    check;                                                                              \
    AssetRef<Type> r;                                                                   \
    r.state_ = std::make_shared<AssetRef<Type>::State>();                               \
    r.state_->path = normal;                                                            \
    r.state_->store = store_.self;                                                      \
    return r;                                                                           \
  }

namespace {
void CheckTemplateExtension(const RecordReader& reader, std::string_view key, const std::string& path) {
  if (!IsGltfFileName(path)) reader.Fail(key, "3D object " + log::Quote(path) + " is not a .glb or .gltf file");
}
}  // namespace

VITRINE_REF_READER(SceneObject, Template, "3D object", CheckTemplateExtension(*this, key, normal))
VITRINE_REF_READER(vitrine::Sprite, Sprite, "sprite", (void)0)
VITRINE_REF_READER(vitrine::Texture, Texture, "texture", (void)0)
#undef VITRINE_REF_READER

std::shared_ptr<const void> RecordReader::RecordErased(std::string_view key, std::type_index type) const {
  const JsonValue* v = Find(key);
  if (!v) return nullptr;
  if (!v->is_string()) Fail(key, NotA("a string", *v));
  std::string value = v->get<std::string>();
  const Store::RecordType* t = store_.FindType(type);
  if (!t) Fail(key, "its record type is not registered");
  std::string normal = CheckedPath(key, value, "record");
  if (store_.TypeOfFile(normal) != t)
    Fail(key, "record " + log::Quote(value) + " is not a ." + t->suffix + ".json file");
  auto found = store_.records.find(normal);
  if (found != store_.records.end() && found->second.loading)
    Fail(key, "record " + log::Quote(value) + " refers back to this record");
  const auto& entry = store_.LoadRecord(normal, *t);
  if (!entry.value) Fail(key, "record " + log::Quote(value) + " could not be loaded");
  return entry.value;
}

// ---------------------------------------------------------------------------------------
// Assets

Assets::Assets(fs::path root) : store_(std::make_shared<Store>(std::move(root))) { store_->self = store_; }

Assets::~Assets() = default;

const fs::path& Assets::Root() const { return store_->paths.root; }

void Assets::RegisterErased(std::type_index type, std::string suffix,
                            std::function<std::shared_ptr<const void>(RecordReader&)> parse) {
  if (suffix.empty() || suffix.find('/') != std::string::npos) {
    log::Error("Assets::RegisterRecordType: \"" + suffix + "\" is not a usable file suffix");
    return;
  }
  for (auto& t : store_->types) {
    if (t.type == type) {
      if (t.suffix != suffix) {
        log::Error("Assets::RegisterRecordType: a type is already registered as \"" + t.suffix + "\"");
        return;
      }
      t.parse = std::move(parse);
      return;
    }
    if (t.suffix == suffix) {
      log::Error("Assets::RegisterRecordType: suffix \"" + suffix + "\" belongs to another record type");
      return;
    }
  }
  std::string ending = "." + suffix + ".json";
  store_->types.push_back({type, std::move(suffix), std::move(ending), std::move(parse)});
}

std::vector<std::shared_ptr<const void>> Assets::LoadAllErased(std::type_index type, std::string_view folder) {
  std::vector<std::shared_ptr<const void>> out;
  const Store::RecordType* t = store_->FindType(type);
  if (!t) {
    log::Error("Assets::LoadAll: record type not registered (folder \"" + std::string(folder) + "\")");
    return out;
  }
  const std::vector<std::string> keys = store_->RecordKeys(*t, folder);

  // The files not read before are read and parsed ahead, in parallel; the records are then
  // made in order on this thread, so the parsers and the log see the same sequence as ever.
  std::vector<std::optional<Store::RecordFile>> files(keys.size());
  std::vector<Store::RecordFile*> ahead;
  for (std::size_t i = 0; i < keys.size(); ++i) {
    if (store_->records.count(keys[i])) continue;
    ahead.push_back(&files[i].emplace(store_->LocateRecord(keys[i])));
  }
  RunInParallel(ahead.size(), [&](std::size_t i) { Store::ReadRecordFile(*ahead[i]); });

  for (std::size_t i = 0; i < keys.size(); ++i) {
    const auto& entry = store_->LoadRecord(keys[i], *t, files[i] ? &*files[i] : nullptr);
    if (entry.value) out.push_back(entry.value);
    files[i].reset();  // done with its JSON
  }
  return out;
}

std::shared_ptr<const void> Assets::LoadRecordErased(std::type_index type, std::string_view path) {
  const Store::RecordType* t = store_->FindType(type);
  if (!t) {
    log::Error("Assets::LoadRecord: record type not registered (\"" + std::string(path) + "\")");
    return nullptr;
  }
  // Only the spelling is checked here: where the file lies (a link out of the root included)
  // is LoadRecord's to find, so that the failure is kept and reported once however the record
  // is reached.
  std::string why;
  auto key = assets_detail::NormalKey(path, &why);
  if (!key) {
    const std::string problem = "refused: it " + why;
    store_->Report(log::Level::Error, std::string(path), problem, "assets: record " + log::Quote(path) + " " + problem);
    return nullptr;
  }
  if (store_->TypeOfFile(*key) != t) {
    const std::string problem = "is not a ." + t->suffix + ".json file";
    store_->Report(log::Level::Error, *key, problem, "assets: record " + store_->Display(*key) + " " + problem);
    return nullptr;
  }
  return store_->LoadRecord(*key, *t).value;
}

std::vector<std::string> Assets::RecordFilesErased(std::type_index type, std::string_view folder) {
  const Store::RecordType* t = store_->FindType(type);
  if (!t) {
    log::Error("Assets::RecordFiles: record type not registered (folder " + log::Quote(folder) + ")");
    return {};
  }
  return store_->RecordKeys(*t, folder);
}

std::shared_ptr<const void> Assets::ParseRecordErased(std::type_index type, std::string_view path,
                                                      std::string_view text, std::string* why) {
  std::string error;
  std::shared_ptr<const void> value;
  const Store::RecordType* t = store_->FindType(type);
  auto key = assets_detail::NormalKey(path, &error);
  if (!t) {
    error = "its record type is not registered";
  } else if (!key) {
    error = "refused: it " + error;
  } else {
    Store::RecordFile file;
    Store::ParseRecordText(file, text);
    value = store_->Parse(*t, *key, file, error, nullptr);
  }
  if (!value && why) *why = std::move(error);
  return value;
}

const std::vector<AssetProblem>& Assets::Problems() const { return store_->problems; }

Assets::TextFile Assets::ReadText(std::string_view pathWithoutExtension) {
  TextFile out;
  std::string why, key;
  if (!store_->paths.Resolve(pathWithoutExtension, &why, &key)) {
    out.path = std::string(pathWithoutExtension);
    out.problem = "refused: it " + why;
    return out;
  }
  if (key.empty()) return out;
  for (const char* ext : {".xml", ".txt", ".json"}) {
    // Where it lies and what it is come from the folder listing, as for record files; the
    // open that follows is non-blocking and, for what was no link, refuses one.
    const assets_detail::Entry at = store_->paths.Lookup(key + ext);
    if (at.kind == assets_detail::EntryKind::None) continue;
    out.path = key + ext;
    if (!at.inside)
      out.problem = "refused: it leads out of the resource folder through a symbolic link";
    else if (at.kind == assets_detail::EntryKind::Folder)
      out.problem = "is a folder, not a file";
    else if (at.kind != assets_detail::EntryKind::File)
      out.problem = "cannot be read: not a regular file";
    else if (!(out.text = assets_detail::ReadWholeFile(store_->paths.Full(out.path), &why, !at.link)))
      out.problem = "cannot be read: " + why;
    return out;
  }
  return out;
}

std::optional<std::string> Assets::LoadText(std::string_view pathWithoutExtension) {
  TextFile file = ReadText(pathWithoutExtension);
  if (!file.problem.empty())
    log::Error("assets: text resource " + log::Quote(file.path, 300) + " " + file.problem);
  return std::move(file.text);
}

std::shared_ptr<const Texture> Assets::LoadTexture(std::string_view path) { return store_->TextureAt(std::string(path)); }
std::shared_ptr<const Sprite> Assets::LoadSprite(std::string_view path) { return store_->SpriteAt(std::string(path)); }
std::shared_ptr<const SceneObject> Assets::LoadTemplate(std::string_view path) {
  return store_->TemplateAt(std::string(path));
}

std::optional<fs::path> Assets::Resolve(std::string_view relative) const {
  return store_->ResolveLogged(relative, "path", nullptr);
}

}  // namespace vitrine
