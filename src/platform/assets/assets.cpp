#include "platform/assets/assets.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cmath>
#include <map>
#include <nlohmann/json.hpp>
#include <system_error>
#include <thread>

#include "platform/assets/detail/image_decode.h"
#include "platform/assets/detail/paths.h"
#include "platform/assets/gltf_loader.h"
#include "platform/log/log.h"

namespace vitrine {

namespace fs = std::filesystem;
using JsonValue = nlohmann::json;

namespace assets_detail {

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
    if (!p) log::Error("assets: " + std::string(what) + " \"" + std::string(relative) + "\" refused: it " + why);
    return p;
  }

  // Adds the keys of every record of `type` below a folder (a key), reading each folder anew.
  // Linked files count (LoadRecord checks where they lead); linked folders are not entered,
  // so no loop of links can make the walk endless.
  void CollectRecords(const std::string& folderKey, const RecordType& type, std::vector<std::string>& keys) {
    std::string why;
    const RootPaths::Listing& listing = paths.List(folderKey, &why);
    if (!listing.readable) {
      log::Warning("assets: folder " + Display(folderKey) + " could not be read: " + why);
      return;
    }
    // A copy: entering a subfolder or following a link may add to the cached listings.
    std::vector<std::pair<std::string, Entry>> entries(listing.entries.begin(), listing.entries.end());
    for (auto& [name, entry] : entries) {
      std::string key = folderKey.empty() ? name : folderKey + "/" + name;
      if (entry.kind == EntryKind::Folder && !entry.link) {
        CollectRecords(key, type, keys);
        continue;
      }
      if (TypeOfFile(name) != &type) continue;
      if (entry.link) entry = paths.Lookup(key);
      if (entry.kind == EntryKind::File) keys.push_back(std::move(key));
    }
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
      auto text = ReadWholeFile(f.full, &why, f.noFollow);
      if (!text) {
        f.error = "cannot be read: " + why;
        return;
      }
      try {
        f.json = JsonValue::parse(*text);
      } catch (const JsonValue::parse_error& pe) {
        f.error = std::string("is not valid JSON: ") + pe.what();
        return;
      }
      if (!f.json.is_object()) f.error = "is not a JSON object";
    } catch (const std::exception& ex) {  // out of memory
      f.error = std::string("cannot be read: ") + ex.what();
    }
  }

  // One record by its normalised key; parsed on first request. `file`, when given, is the
  // record's file read ahead of time.
  const RecordEntry& LoadRecord(const std::string& key, const RecordType& type, RecordFile* file = nullptr) {
    auto [it, fresh] = records.try_emplace(key);
    RecordEntry& e = it->second;
    if (!fresh) return e;
    e.type = type.type;
    e.loading = true;
    try {
      RecordFile own;
      if (!file) {
        own = LocateRecord(key);
        ReadRecordFile(own);
        file = &own;
      }
      if (!file->error.empty()) throw RecordError(file->error);
      RecordReader reader(*this, key, file->json);
      e.value = type.parse(reader);
    } catch (const std::exception& ex) {
      e.value = nullptr;
      e.error = ex.what();
      log::Error("assets: record " + Display(key) + " skipped: " + e.error);
    }
    e.loading = false;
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
      log::Error("assets: texture " + full->string() + " could not be loaded: " + why);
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
    std::string ext = full->extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    if (ext != ".glb" && ext != ".gltf") {
      log::Error("assets: 3D object " + full->string() + " could not be loaded: not a .glb or .gltf file");
      return nullptr;
    }
    GltfLoadResult r = LoadGltf(*full, paths.root);
    for (auto& w : r.warnings) log::Warning("assets: 3D object " + w);
    if (!r.root) {
      log::Error("assets: 3D object could not be loaded: " + r.error);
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
  throw RecordError("key \"" + std::string(key) + "\": " + problem);
}

const JsonValue* RecordReader::Find(std::string_view key) const {
  auto it = json_.find(key);
  if (it == json_.end() || it->is_null()) return nullptr;
  return &*it;
}

std::string RecordReader::String(std::string_view key) const {
  const JsonValue* v = Find(key);
  if (!v) Fail(key, "missing");
  if (!v->is_string()) Fail(key, "not a string");
  return v->get<std::string>();
}

std::string RecordReader::OptionalString(std::string_view key, std::string fallback) const {
  const JsonValue* v = Find(key);
  if (!v) return fallback;
  if (!v->is_string()) Fail(key, "not a string");
  return v->get<std::string>();
}

float RecordReader::Float(std::string_view key) const {
  const JsonValue* v = Find(key);
  if (!v) Fail(key, "missing");
  if (!v->is_number()) Fail(key, "not a number");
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
  auto normal = assets_detail::NormalKey(value, &why);
  if (!normal) Fail(key, std::string(kind) + " \"" + value + "\" refused: it " + why);
  const assets_detail::Entry at = store_.paths.Lookup(*normal);
  if (!at.inside)
    Fail(key, std::string(kind) + " \"" + value + "\" refused: it leads out of the resource folder through a symbolic link");
  if (at.kind != assets_detail::EntryKind::File) Fail(key, std::string(kind) + " \"" + value + "\" does not exist");
  return std::move(*normal);
}

#define VITRINE_REF_READER(Type, Method, kind, check)                                   \
  AssetRef<Type> RecordReader::Method(std::string_view key) const {                     \
    const JsonValue* v = Find(key);                                                          \
    if (!v) return {};                                                                  \
    if (!v->is_string()) Fail(key, "not a string");                                     \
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
  std::string ext = fs::path(path).extension().string();
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return char(std::tolower(c)); });
  if (ext != ".glb" && ext != ".gltf") reader.Fail(key, "3D object \"" + path + "\" is not a .glb or .gltf file");
}
}  // namespace

VITRINE_REF_READER(SceneObject, Template, "3D object", CheckTemplateExtension(*this, key, normal))
VITRINE_REF_READER(vitrine::Sprite, Sprite, "sprite", (void)0)
VITRINE_REF_READER(vitrine::Texture, Texture, "texture", (void)0)
#undef VITRINE_REF_READER

std::shared_ptr<const void> RecordReader::RecordErased(std::string_view key, std::type_index type) const {
  const JsonValue* v = Find(key);
  if (!v) return nullptr;
  if (!v->is_string()) Fail(key, "not a string");
  std::string value = v->get<std::string>();
  const Store::RecordType* t = store_.FindType(type);
  if (!t) Fail(key, "its record type is not registered");
  std::string normal = CheckedPath(key, value, "record");
  if (store_.TypeOfFile(normal) != t)
    Fail(key, "record \"" + value + "\" is not a ." + t->suffix + ".json file");
  auto found = store_.records.find(normal);
  if (found != store_.records.end() && found->second.loading)
    Fail(key, "record \"" + value + "\" refers back to this record");
  const auto& entry = store_.LoadRecord(normal, *t);
  if (!entry.value) Fail(key, "record \"" + value + "\" could not be loaded");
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
  std::string folderKey;
  if (!store_->ResolveLogged(folder, "folder", &folderKey)) return out;
  if (store_->paths.Lookup(folderKey).kind != assets_detail::EntryKind::Folder) return out;

  std::vector<std::string> keys;
  store_->CollectRecords(folderKey, *t, keys);
  std::sort(keys.begin(), keys.end());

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
  std::string key;
  auto full = store_->ResolveLogged(path, "record", &key);
  if (!full) return nullptr;
  if (store_->TypeOfFile(full->filename().string()) != t) {
    log::Error("assets: record " + full->string() + " is not a ." + t->suffix + ".json file");
    return nullptr;
  }
  return store_->LoadRecord(key, *t).value;
}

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
