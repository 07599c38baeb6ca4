// Records and assets by path (assets.h). The cache itself is detail/store.h; here:
//   RecordReader  (a record's fields and references, read for a record type's parser)
//   Assets        (registering record types, loading records ahead in parallel, texts, assets)
#include "platform/assets/assets.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <memory>
#include <nlohmann/json.hpp>
#include <system_error>
#include <thread>

#include "platform/assets/detail/paths.h"
#include "platform/base/threads.h"
#include "platform/assets/detail/resident.h"
#include "platform/assets/detail/store.h"
#include "platform/assets/gltf_loader.h"
#include "platform/log/log.h"

namespace vitrine {

namespace fs = std::filesystem;
using JsonValue = nlohmann::json;

using assets_detail::Store;

namespace {

// Calls read(0 .. count-1) spread over a few helper threads and use(i) on this thread in
// order, each once read(i) is done; the helpers keep at most `window` items ahead of use, so
// no more than that many are held read at once. A small count, or where no thread may be
// started, runs read(i) and use(i) in turn on this thread. `read` must not throw; when `use`
// throws, the helpers are stopped and joined before it goes on.
void ReadAheadInOrder(std::size_t count, std::size_t window, const std::function<void(std::size_t)>& read,
                      const std::function<void(std::size_t)>& use) {
  constexpr std::size_t kPerThread = 64;  // below this, a thread costs more than it saves
  std::size_t threads = std::min<std::size_t>({std::max(1u, std::thread::hardware_concurrency()), 8,
                                               (count + kPerThread - 1) / kPerThread});
  if (!base::ThreadsAvailable()) threads = 1;
  if (threads <= 1) {
    for (std::size_t i = 0; i < count; ++i) {
      read(i);
      use(i);
    }
    return;
  }
  window = std::max<std::size_t>(window, 1);
  std::atomic<std::size_t> next{0}, used{0};
  std::atomic<bool> stop{false};
  std::unique_ptr<std::atomic<bool>[]> ready(new std::atomic<bool>[count]());
  auto loop = [&] {
    for (std::size_t i; (i = next.fetch_add(1, std::memory_order_relaxed)) < count;) {
      for (std::size_t u; i >= (u = used.load(std::memory_order_acquire)) + window;) used.wait(u);
      if (stop.load(std::memory_order_acquire)) return;
      read(i);
      ready[i].store(true, std::memory_order_release);
      ready[i].notify_one();
    }
  };
  std::vector<std::thread> helpers;
  for (std::size_t n = 0; n < threads; ++n) {
    try {
      helpers.emplace_back(loop);
    } catch (const std::system_error&) {
      break;  // no more threads to be had: the others share the work
    }
  }
  auto finish = [&] {
    stop.store(true, std::memory_order_release);
    used.store(count + window, std::memory_order_release);  // lets every waiting helper go
    used.notify_all();
    for (auto& h : helpers) h.join();
  };
  try {
    for (std::size_t i = 0; i < count; ++i) {
      if (helpers.empty()) read(i);
      else ready[i].wait(false, std::memory_order_acquire);
      use(i);
      used.store(i + 1, std::memory_order_release);
      if ((i + 1) % (window / 4 + 1) == 0) used.notify_all();  // the helpers wake to a quarter window of room
    }
  } catch (...) {
    finish();
    throw;
  }
  finish();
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
  const std::string named = std::string(kind) + " " + log::Quote(value);
  Result<std::string> normal = assets_detail::NormalKey(value);
  if (!normal) Fail(key, named + " refused: it " + normal.Error());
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
    using File = AssetRef<Type>::File;                                                  \
    auto& shared = store_.referencedFiles[std::string(kind) + '\n' + normal];           \
    if (!shared) {                                                                      \
      auto file = std::make_shared<File>();                                             \
      file->path = std::move(normal);                                                   \
      file->store = store_.self;                                                        \
      shared = std::move(file);                                                         \
    }                                                                                   \
    AssetRef<Type> r;                                                                   \
    r.file_ = std::static_pointer_cast<File>(shared);                                   \
    r.ref_ = r.file_->AddReference();                                                   \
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

  // The files not read before are read and parsed ahead on helper threads; the records are
  // made in key order on this thread, so the parsers and the log see the same sequence as
  // ever, each as soon as its file is read while the helpers read on: only a window of parsed
  // files is held at once, however many records the folder has.
  std::vector<std::optional<Store::RecordFile>> files(keys.size());
  std::vector<std::size_t> ahead;  // indices into keys
  for (std::size_t i = 0; i < keys.size(); ++i) {
    if (store_->records.count(keys[i])) continue;
    files[i].emplace(store_->LocateRecord(keys[i]));
    ahead.push_back(i);
  }
  constexpr std::size_t kWindow = 4096;
  std::size_t made = 0;  // the records of keys before this are made
  auto makeUpTo = [&](std::size_t end) {
    for (; made < end; ++made) {
      auto& file = files[made];
      const auto& entry = store_->LoadRecord(keys[made], *t, file ? &*file : nullptr);
      if (entry.value) out.push_back(entry.value);
      file.reset();  // done with its JSON
    }
  };
  out.reserve(keys.size());
  ReadAheadInOrder(
      ahead.size(), kWindow, [&](std::size_t i) { Store::ReadRecordFile(*files[ahead[i]]); },
      [&](std::size_t i) { makeUpTo(ahead[i] + 1); });
  makeUpTo(keys.size());
  // The folder's listings served finding and reading its files; what is needed from them
  // later (a file beside a record) is read again then.
  if (Result<std::string> folderKey = assets_detail::NormalKey(folder)) store_->paths.Forget(*folderKey);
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
  Result<std::string> key = assets_detail::NormalKey(path);
  if (!key) {
    const std::string problem = "refused: it " + key.Error();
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

Result<std::shared_ptr<const void>> Assets::ParseRecordErased(std::type_index type, std::string_view path,
                                                              std::string_view text) {
  const Store::RecordType* t = store_->FindType(type);
  Result<std::string> key = assets_detail::NormalKey(path);
  if (!t) return Fail("its record type is not registered");
  if (!key) return Fail("refused: it " + key.Error());
  Store::RecordFile file;
  Store::ParseRecordText(file, text);
  return store_->Parse(*t, *key, file, nullptr);
}

const std::vector<AssetProblem>& Assets::Problems() const { return store_->problems; }

Assets::TextFile Assets::ReadText(std::string_view pathWithoutExtension) {
  TextFile out;
  std::string key;
  if (Result<fs::path> resolved = store_->paths.Resolve(pathWithoutExtension, &key); !resolved) {
    out.path = std::string(pathWithoutExtension);
    out.problem = "refused: it " + resolved.Error();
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
    else if (Result<std::string> text = assets_detail::ReadWholeFile(store_->paths.Full(out.path), !at.link))
      out.text = std::move(*text);
    else
      out.problem = "cannot be read: " + text.Error();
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

void Assets::LoadTemplateLater(std::string_view path, std::shared_ptr<MainThreadQueue> queue,
                               std::function<void(std::shared_ptr<const SceneObject>)> done) {
  store_->TemplateLater(std::string(path), std::move(queue), std::move(done));
}

namespace {
std::atomic<int> textureSideLimit{kDefaultTextureSideLimit};
}  // namespace

void SetAssetMemoryLimit(std::uint64_t bytes) {
  assets_detail::Residents::Process().SetLimit(bytes);
  assets_detail::Residents::Process().Trim();
}
std::uint64_t AssetMemoryLimit() { return assets_detail::Residents::Process().Limit(); }
std::uint64_t AssetMemoryUsed() { return assets_detail::Residents::Process().Used(); }

void SetTextureSideLimit(int pixels) { textureSideLimit.store(std::max(pixels, 0), std::memory_order_relaxed); }
int TextureSideLimit() { return textureSideLimit.load(std::memory_order_relaxed); }

int TextureSideFor(int screenWidth, int screenHeight, int glMaxSide) {
  const int want = std::max({screenWidth, screenHeight, 0}) * 2;
  int side = 1024;
  while (side < want && side < (1 << 15)) side *= 2;
  return glMaxSide > 0 ? std::min(side, glMaxSide) : side;
}

int CapTextureSideLimit(int glMaxSide) {
  int limit = textureSideLimit.load(std::memory_order_relaxed);
  while (glMaxSide > 0 && (limit == 0 || limit > glMaxSide) &&
         !textureSideLimit.compare_exchange_weak(limit, glMaxSide, std::memory_order_relaxed)) {
  }
  return textureSideLimit.load(std::memory_order_relaxed);
}

std::optional<fs::path> Assets::Resolve(std::string_view relative) const {
  return store_->ResolveLogged(relative, "path", nullptr);
}

}  // namespace vitrine
