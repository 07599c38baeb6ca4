// The asset cache of one Assets object (detail/store.h).
//   1. Problems and record types
//   2. Record files    (resolving paths, finding a file in the listings, reading, parsing its JSON)
//   3. Records         (parsed once per key, failures kept)
//   4. Assets          (textures, sprites and 3D objects, decoded on first use)
#include "platform/assets/detail/store.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <new>
#include <thread>

#include "platform/assets/detail/image_decode.h"
#include "platform/assets/detail/json_problem.h"
#include "platform/assets/gltf_loader.h"
#include "platform/assets/detail/resident.h"
#include "platform/base/threads.h"
#include "platform/scene/render_components.h"

namespace vitrine::assets_detail {

namespace fs = std::filesystem;
using JsonValue = nlohmann::json;

namespace {

// Why a text is no JSON object, in our words: the first fault with its line and column.
std::string JsonError(std::string_view text, std::optional<std::size_t> readerOffset) {
  if (auto problem = FindJsonProblem(text))
    return "is not valid JSON at line " + std::to_string(problem->line) + ", column " +
           std::to_string(problem->column) + ": " + problem->what;
  // The reader refused without a parse error to word (it should not happen): say where, at least.
  if (!readerOffset) return "is not valid JSON";
  int line, column;
  LineAndColumn(text, *readerOffset, line, column);
  return "is not valid JSON at line " + std::to_string(line) + ", column " + std::to_string(column);
}

}  // namespace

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

// ---------------------------------------------------------------------------------------
// 1. Problems and record types

std::string Store::Display(const std::string& key) const { return paths.Full(key); }

void Store::Report(log::Level level, const std::string& file, const std::string& what, std::string_view line) const {
  if (!reported.emplace(file, what).second) return;
  problems.push_back({level, file, what});
  log::Write(level, line);
}

void Store::Remark(const std::string& file, const std::string& what) const {
  if (reported.emplace(file, what).second) problems.push_back({log::Level::Warning, file, what});
}

const Store::RecordType* Store::TypeOfFile(std::string_view fileName) const {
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

const Store::RecordType* Store::FindType(std::type_index type) const {
  for (auto& t : types)
    if (t.type == type) return &t;
  return nullptr;
}

// ---------------------------------------------------------------------------------------
// 2. Record files (the resolving of asset paths first)

std::optional<fs::path> Store::ResolveAsset(const std::string& relative, const char* what, std::string* key) {
  if (auto it = resolved.find(relative); it != resolved.end()) {
    *key = it->second.first;
    return it->second.second;
  }
  auto p = ResolveLogged(relative, what, key);
  if (p) resolved.emplace(relative, std::make_pair(*key, *p));
  return p;
}

std::optional<fs::path> Store::ResolveLogged(std::string_view relative, const char* what, std::string* key) const {
  Result<fs::path> p = paths.Resolve(relative, key);
  if (!p) {
    const std::string problem = "refused: it " + p.Error();
    Report(log::Level::Error, std::string(relative), problem,
           "assets: " + std::string(what) + " " + log::Quote(relative) + " " + problem);
    return std::nullopt;
  }
  return std::move(*p);
}

void Store::FolderUnreadable(const std::string& folderKey, const std::string& why) const {
  const std::string problem = "folder cannot be read: " + why + "; the records in it are not loaded";
  Report(log::Level::Error, folderKey, problem, "assets: " + Display(folderKey) + ": " + problem);
}

void Store::NotARecordFile(const std::string& key, const Entry& entry) const {
  std::string problem = "is named like a record but ";
  if (entry.kind == EntryKind::Folder && !entry.link) problem += "is a folder; it is searched, not read as a record";
  else if (entry.kind == EntryKind::Folder) problem += "is a symbolic link to a folder; it is not read";
  else if (entry.kind == EntryKind::None) problem += "is a symbolic link that leads nowhere; it is not read";
  else problem += "is not a regular file (a pipe, a device or a socket); it is not read";
  Report(log::Level::Warning, key, problem, "assets: " + Display(key) + " " + problem);
}

void Store::CollectRecords(const std::string& folderKey, const RecordType& type, std::vector<std::string>& keys) {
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

std::vector<std::string> Store::RecordKeys(const RecordType& type, std::string_view folder) {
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
  // The walk goes in name order, which is already path order unless a name holds a character
  // that sorts before '/'.
  if (!std::is_sorted(keys.begin(), keys.end())) std::sort(keys.begin(), keys.end());
  return keys;
}

Store::RecordFile Store::LocateRecord(const std::string& key) const {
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

void Store::ReadRecordFile(RecordFile& f) noexcept {
  if (!f.error.empty()) return;  // refused where it lies
  try {
    Result<std::string> text = ReadWholeFile(f.full, f.noFollow, kMaxRecordBytes);
    if (!text) {
      f.error = "cannot be read: " + text.Error();
      return;
    }
    ParseRecordText(f, *text);
  } catch (const std::bad_alloc&) {
    f.error = "cannot be read: out of memory";
  } catch (...) {  // nothing else is expected; a reader must not end the program
    f.error = "cannot be read";
  }
}

void Store::ParseRecordText(RecordFile& f, std::string_view text) noexcept {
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

// ---------------------------------------------------------------------------------------
// 3. Records

Result<std::shared_ptr<const void>> Store::Parse(const RecordType& type, const std::string& key,
                                                 const RecordFile& file, std::vector<std::string>* remarks) {
  if (!file.error.empty()) return Fail(file.error);
  try {
    RecordReader reader(*this, key, file.json, remarks);
    return type.parse(reader);
  } catch (const std::bad_alloc&) {
    return Fail("cannot be read: out of memory");
  } catch (const std::exception& ex) {
    return Fail(ex.what());
  }
}

const Store::RecordEntry& Store::LoadRecord(const std::string& key, const RecordType& type, RecordFile* file) {
  auto [it, fresh] = records.try_emplace(key);
  RecordEntry& e = it->second;
  if (!fresh) return e;
  e.loading = true;
  RecordFile own;
  if (!file) {
    own = LocateRecord(key);
    ReadRecordFile(own);
    file = &own;
  }
  std::vector<std::string> remarks;
  Result<std::shared_ptr<const void>> value = Parse(type, key, *file, &remarks);
  if (value) e.value = std::move(*value);  // `e` stays valid while references load records (nodes do not move)
  e.loading = false;
  if (!value) {
    Report(log::Level::Error, key, value.Error(), "assets: record " + Display(key) + " skipped: " + value.Error());
  } else {
    for (const std::string& remark : remarks) Remark(key, remark);
  }
  return e;
}

// ---------------------------------------------------------------------------------------
// 4. Assets

// Reads 3D objects one after the other on its own thread, started with the first; where no
// thread may start, each read runs on the main thread in a later turn of its loop. Its end
// drops the reads not started and waits for the one running.
class LoadingThread {
 public:
  ~LoadingThread() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stopping_ = true;
      jobs_.clear();
    }
    wake_.notify_all();
    if (thread_.joinable()) thread_.join();
    *alive_ = false;
  }
  void Run(std::function<void()> job) {
    if (!base::ThreadsAvailable()) {
      base::RunLater([alive = alive_, job = std::move(job)] {
        if (*alive) job();
      });
      return;
    }
    {
      std::lock_guard<std::mutex> lock(mutex_);
      jobs_.push_back(std::move(job));
    }
    if (!thread_.joinable()) thread_ = std::thread([this] { Work(); });
    wake_.notify_one();
  }

 private:
  void Work() {
    std::unique_lock<std::mutex> lock(mutex_);
    while (true) {
      wake_.wait(lock, [&] { return stopping_ || !jobs_.empty(); });
      if (stopping_) return;
      std::function<void()> job = std::move(jobs_.front());
      jobs_.pop_front();
      lock.unlock();
      job();  // LoadGltf reports failures in its result; it does not throw
      job = nullptr;
      lock.lock();
    }
  }
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> jobs_;
  bool stopping_ = false;
  std::thread thread_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

namespace {

// What an asset costs once drawn: its pixels or vertices here and their GPU copy (a texture
// with its mip chain, a third more; a mesh's vertices interleaved at 32 bytes, its indices),
// which lives as long as it does.
std::uint64_t TextureBytes(const Texture& t) { return t.rgba.size() + t.rgba.size() * 4 / 3; }

// A mesh's coarser copies count too (what is drawn may be any of them).
std::uint64_t MeshBytes(const Mesh& m) {
  const std::uint64_t here = m.positions.size() * sizeof(Vector3) + m.normals.size() * sizeof(Vector3) +
                             m.uvs.size() * sizeof(Vector2) + m.indices.size() * 4;
  std::uint64_t levels = 0;
  for (const MeshLevel& level : m.levels)
    if (level.mesh) levels += MeshBytes(*level.mesh);
  return here + m.positions.size() * 32 + m.indices.size() * 4 + levels;
}

// What a template's meshes and textures cost, each shared one once.
std::uint64_t TemplateBytes(const SceneObject& root) {
  std::set<const void*> seen;
  std::uint64_t bytes = 0;
  auto texture = [&](const std::shared_ptr<const Texture>& t) {
    if (t && seen.insert(t.get()).second) bytes += TextureBytes(*t);
  };
  root.Walk(true, [&](const SceneObject& o) {
    bytes += 512;  // the object, its transform and components
    if (auto* r = o.GetComponent<MeshRenderer>()) {
      if (const Mesh* m = r->mesh.get(); m && seen.insert(m).second) bytes += MeshBytes(*m);
      for (const auto& mat : r->materials)
        if (mat && seen.insert(mat.get()).second) {
          texture(mat->baseColorTexture);
          texture(mat->metallicRoughnessTexture);
          texture(mat->normalTexture);
          texture(mat->occlusionTexture);
          texture(mat->emissiveTexture);
        }
    }
    return true;
  });
  return bytes;
}

}  // namespace

Store::Store(fs::path root) : paths(std::move(root)) {}

Store::~Store() {
  loader_.reset();  // before the maps: a read in progress ends first
  for (auto& fn : atEnd_) fn();
  Residents& all = Residents::Process();
  for (auto& [key, kept] : textures) all.Remove(kept.resident);
  for (auto& [key, kept] : sprites) all.Remove(kept.resident);
  for (auto& [key, kept] : templates) all.Remove(kept.resident);
}

// Counts a value just kept under `key` and makes room for it, letting go of others.
template <class T>
void Store::Count(std::map<std::string, Kept<T>>& map, const std::string& key, std::uint64_t bytes) {
  Residents& all = Residents::Process();
  auto held = [&map, key] {
    auto it = map.find(key);
    return it != map.end() && it->second.value.use_count() > 1;
  };
  auto release = [&map, key] {
    auto it = map.find(key);
    if (it == map.end()) return;
    std::shared_ptr<const T> last = std::move(it->second.value);
    map.erase(it);  // `last` goes after the entry: what it frees may reach into the map
  };
  std::uint64_t id = all.Add(bytes, held, release);
  map[key].resident = id;
  all.Trim(id);
}

std::shared_ptr<const vitrine::Texture> Store::TextureAt(const std::string& relative) {
  std::string key;
  auto full = ResolveAsset(relative, "texture", &key);
  if (!full) return nullptr;
  if (auto it = textures.find(key); it != textures.end()) {
    Residents::Process().Use(it->second.resident);
    return it->second.value;
  }
  Result<std::string> bytes = ReadWholeFile(*full);
  Result<DecodedImage> image = bytes ? DecodeImage(reinterpret_cast<const std::uint8_t*>(bytes->data()), bytes->size(),
                                                   {}, {TextureSideLimit(), true})
                                     : Fail(bytes.Error());
  if (!image) {
    textures[key];  // failed: kept as null, reported once
    const std::string problem = "could not be loaded: " + image.Error();
    Report(log::Level::Error, key, problem, "assets: texture " + full->string() + " " + problem);
    return nullptr;
  }
  auto t = std::make_shared<vitrine::Texture>();
  t->name = key;
  t->width = image->width;
  t->height = image->height;
  t->rgba = std::move(image->rgba);
  textures[key].value = t;
  Count(textures, key, TextureBytes(*t));
  return t;
}

std::shared_ptr<const vitrine::Sprite> Store::SpriteAt(const std::string& relative) {
  std::string key;
  if (!ResolveAsset(relative, "sprite", &key)) return nullptr;
  if (auto it = sprites.find(key); it != sprites.end()) {
    Residents::Process().Use(it->second.resident);
    return it->second.value;
  }
  auto texture = TextureAt(key);
  if (!texture) {
    sprites[key];
    return nullptr;
  }
  auto s = std::make_shared<vitrine::Sprite>();
  s->name = key;
  s->texture = std::move(texture);
  sprites[key].value = s;
  Count(sprites, key, 0);  // its pixels are the texture's, counted there
  return s;
}

std::shared_ptr<const SceneObject> Store::KeepTemplate(const std::string& key, const fs::path& full,
                                                       Result<LoadedGltf> r) {
  // The glTF loader's texts start with the file as it was given; the problem names it by key.
  const std::string label = full.string() + ": ";
  auto unlabelled = [&](const std::string& text) {
    return text.compare(0, label.size(), label) == 0 ? text.substr(label.size()) : text;
  };
  if (!r) {
    templates[key];
    Report(log::Level::Error, key, "could not be loaded: " + unlabelled(r.Error()),
           "assets: 3D object could not be loaded: " + r.Error());
    return nullptr;
  }
  for (auto& w : r->warnings) Report(log::Level::Warning, key, unlabelled(w), "assets: 3D object " + w);
  std::shared_ptr<const SceneObject> value(std::move(r->root));
  templates[key].value = value;
  Count(templates, key, TemplateBytes(*value));
  return value;
}

std::shared_ptr<const SceneObject> Store::TemplateAt(const std::string& relative) {
  std::string key;
  auto full = ResolveAsset(relative, "3D object", &key);
  if (!full) return nullptr;
  if (auto it = templates.find(key); it != templates.end()) {
    Residents::Process().Use(it->second.resident);
    return it->second.value;
  }
  return KeepTemplate(key, *full, LoadGltf(*full, paths.root));
}

void Store::TemplateLater(const std::string& relative, std::shared_ptr<MainThreadQueue> queue, TemplateDone done) {
  std::string key;
  auto full = ResolveAsset(relative, "3D object", &key);
  if (!full) return done(nullptr);
  if (auto it = templates.find(key); it != templates.end()) {
    Residents::Process().Use(it->second.resident);
    return done(it->second.value);
  }
  // A small file is read at once: a thread and a loading state would cost more than the read.
  std::error_code ec;
  if (const std::uintmax_t size = fs::file_size(*full, ec); !ec && size < kReadAtOnceBytes && !waiting_.count(key))
    return done(KeepTemplate(key, *full, LoadGltf(*full, paths.root)));
  auto [waiting, first] = waiting_.try_emplace(key);
  waiting->second.push_back(std::move(done));
  if (!first) return;
  if (!loader_) loader_ = std::make_unique<LoadingThread>();
  loader_->Run([store = self, queue = std::move(queue), key, file = *full, root = paths.root] {
    auto loaded = std::make_shared<Result<LoadedGltf>>(LoadGltf(file, root));
    queue->Post([store, key, file, loaded] {
      auto s = store.lock();
      if (!s) return;
      auto it = s->waiting_.find(key);
      if (it == s->waiting_.end()) return;
      std::vector<TemplateDone> callers = std::move(it->second);
      s->waiting_.erase(it);
      std::shared_ptr<const SceneObject> value = s->KeepTemplate(key, file, std::move(*loaded));
      for (auto& call : callers) call(value);
    });
  });
}

std::shared_ptr<const Texture> LoadShared(Store& store, const std::string& path, const Texture*) {
  return store.TextureAt(path);
}
std::shared_ptr<const Sprite> LoadShared(Store& store, const std::string& path, const Sprite*) {
  return store.SpriteAt(path);
}
std::shared_ptr<const SceneObject> LoadShared(Store& store, const std::string& path, const SceneObject*) {
  return store.TemplateAt(path);
}
void AtStoreEnd(Store& store, std::function<void()> fn) { store.atEnd_.push_back(std::move(fn)); }
void LoadSharedLater(Store& store, const std::string& path, std::shared_ptr<MainThreadQueue> queue, TemplateDone done) {
  store.TemplateLater(path, std::move(queue), std::move(done));
}

}  // namespace vitrine::assets_detail
