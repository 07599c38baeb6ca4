#pragma once
// Packaged resources under one resource folder: records (typed JSON files), text resources,
// textures, sprites and 3D object templates, each loaded once and shared.
//
//   struct Note { std::string title; AssetRef<Sprite> icon; AssetRef<SceneObject> object; };
//
//   Assets assets("resources");
//   assets.RegisterRecordType<Note>("note", [](RecordReader& r) {   // files *.note.json
//     return Note{r.String("title"), r.Sprite("icon"), r.Template("object")};
//   });
//   for (const auto& note : assets.LoadAll<Note>("Notes/")) {      // recursive, by path
//     if (auto sprite = note->icon.Get()) Show(*sprite);            // decoded now, once
//     if (auto tmpl = note->object.Get()) scene.Instantiate(*tmpl); // shares meshes, materials
//   }
//   std::optional<std::string> xml = assets.LoadText("English_Locales");  // .xml, .txt, .json
//   for (const AssetProblem& p : assets.Problems())                 // what was wrong, once each
//     Tell(p.file + ": " + p.what);                                 // "Notes/a.note.json: ..."
//
// Paths are relative to the resource folder and use '/'. A path that is absolute, climbs out
// with "..", or reaches outside through a symbolic link is refused with an error line naming
// it, and the reference reads as absent.
//
// Records: a record that is not valid JSON (said in our words, with line and column), is
// larger than kMaxRecordBytes, lacks a required key, or names a missing or refused file is
// skipped with one error line naming the file and the problem; the others load. The
// referenced files are only checked for existence while a record is read: decoding an image
// or a 3D object waits for the first Get() on its reference. While searching a folder, a
// folder that cannot be read is an error line and an entry named like a record that is no
// regular file (a folder, a pipe, a link leading nowhere) a warning; the search goes on.
//
// Problems: every problem logged is also kept, once per file and problem, with the file
// relative to the resource folder (Problems()), together with the remarks a record parser
// made about a record it loaded (a field read as empty because it is absent), which are not
// logged. `vitrine check` lists them for authors.
//
// Ownership: the Assets object's cache owns every record and asset it loads (through
// shared_ptr); records, references, renderers and clones share them, and they stay valid as
// long as anything holds them. A reference that has not loaded yet when its Assets object is
// gone reads as absent.
//
// Memory: the textures, sprites and 3D objects of every Assets object in the process count
// against one limit (SetAssetMemoryLimit; the app sets it from its preferences). When a new one
// takes the sum over it, those nothing but the cache holds any more (no page shows them, no
// reference keeps them) are let go, least recently used first; the next Get() or Load* of one
// loads it again from its file. What is held stays, so the sum may pass the limit while the
// screens show more than it allows.
//
// Threads: main thread only, nothing here locks, except that a 3D object asked for with
// LoadTemplateLater is read on the cache's own loading thread.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <vector>

#include "platform/log/log.h"
#include "platform/log/result.h"
#include "platform/scene/graphics.h"
#include "platform/scene/main_thread_queue.h"
#include "platform/scene/scene_object.h"

namespace vitrine {

// A record file larger than this is refused unread: records are small texts, and the limit
// bounds the memory a hostile file can take.
inline constexpr std::size_t kMaxRecordBytes = std::size_t(1) << 20;

// The memory all loaded textures, sprites and 3D objects of the process may take together
// before the unused ones are let go (see the top of this file); 1 GB by default. An asset
// counts its pixels or vertices and their GPU copy (a texture's with its mip chain).
inline constexpr std::uint64_t kDefaultAssetMemoryLimit = std::uint64_t(1) << 30;
void SetAssetMemoryLimit(std::uint64_t bytes);
std::uint64_t AssetMemoryLimit();
std::uint64_t AssetMemoryUsed();  // what is counted now, held or not

// Pictures larger than this on a side (a texture file, a 3D object's image) are reduced as
// they are decoded, halved until they fit: what no view can show is never kept. 0: no limit.
// The app derives it from its screen and the GL texture size limit (TextureSideFor). Any thread.
inline constexpr int kDefaultTextureSideLimit = 4096;
void SetTextureSideLimit(int pixels);
int TextureSideLimit();
// A limit for a screen of this size whose GL takes textures up to `glMaxSide` on a side: the
// power of two at or above twice the screen's longer side (a close look at part of an object
// spreads a texture over more than the screen), at least 1024, at most glMaxSide (0: unknown).
int TextureSideFor(int screenWidth, int screenHeight, int glMaxSide);
// The limit lowered to `glMaxSide` where it is larger or there is none: what the GL cannot
// take as a texture is never kept. Nothing changes for 0 (not known). Returns the limit now.
int CapTextureSideLimit(int glMaxSide);

// One problem the loader met, as a tool shows it to the author.
struct AssetProblem {
  log::Level level = log::Level::Error;  // Error: the file (or what names it) is not used
  std::string file;  // relative to the resource folder, as a key ("ModelData/English/a.model.json",
                     // "" for the folder itself); a path refused before it became one, as asked
  std::string what;  // what is wrong, echoed input quoted ("key \"title\": missing")
  bool operator==(const AssetProblem&) const = default;
};

namespace assets_detail {
class Store;
// The loaders behind AssetRef::Get (cached in the store; errors logged there, once per path).
std::shared_ptr<const Texture> LoadShared(Store& store, const std::string& path, const Texture*);
std::shared_ptr<const Sprite> LoadShared(Store& store, const std::string& path, const Sprite*);
std::shared_ptr<const SceneObject> LoadShared(Store& store, const std::string& path, const SceneObject*);
using TemplateDone = std::function<void(std::shared_ptr<const SceneObject>)>;
// Runs `fn` when the store ends (a reference then keeps what it holds by itself).
void AtStoreEnd(Store& store, std::function<void()> fn);
void LoadSharedLater(Store& store, const std::string& path, std::shared_ptr<MainThreadQueue> queue, TemplateDone done);
}  // namespace assets_detail

// A reference to a texture, sprite or 3D object template by path, loaded on first Get().
// Copies share the reference: one load serves them all. References the cache reads from records
// share what is kept for their file; each keeps only whether it was tried (a byte in that block).
template <class T>
class AssetRef {
 public:
  AssetRef() = default;  // unset: IsSet() is false and Get() is null

  // A reference that holds an asset already made (tests, code-built records).
  static AssetRef Loaded(std::shared_ptr<const T> value, std::string path = {}) {
    AssetRef r;
    r.file_ = std::make_shared<File>();
    r.file_->path = std::move(path);
    r.file_->own = std::move(value);
    r.ref_ = r.file_->AddReference();
    r.file_->flags[r.ref_] = kTried;
    return r;
  }

  bool IsSet() const { return file_ != nullptr; }
  const std::string& Path() const {
    static const std::string empty;
    return file_ ? file_->path : empty;
  }
  // The asset, loading it the first time (and again after the cache let it go); null when
  // unset, refused or failed to load (the failure is logged once, naming the file and the
  // reason).
  std::shared_ptr<const T> Get() const {
    if (!file_) return nullptr;
    if (file_->own) return file_->own;
    if (auto kept = Held()) return kept;
    file_->flags[ref_] |= kTried;
    auto store = file_->store.lock();
    if (!store) return nullptr;
    std::shared_ptr<const T> value = assets_detail::LoadShared(*store, file_->path, static_cast<const T*>(nullptr));
    Seen(*store, file_, ref_, value);
    return value;
  }
  // The asset when it is in memory now; null (and nothing loaded) otherwise.
  std::shared_ptr<const T> Peek() const {
    if (!file_) return nullptr;
    return file_->own ? file_->own : Held();
  }
  // A 3D object without waiting for it: read on the cache's loading thread, `done` called on
  // the main thread through `queue` with it (null when it failed, as Get). Called at once when
  // the answer is known already (in memory, unset, failed before, its cache gone) or the file
  // is small enough to read at once (Assets::LoadTemplateLater).
  void GetLater(std::shared_ptr<MainThreadQueue> queue, std::function<void(std::shared_ptr<const T>)> done) const {
    static_assert(std::is_same_v<T, SceneObject>, "only 3D objects load on another thread");
    if (auto now = Peek()) return done(now);
    auto store = file_ ? file_->store.lock() : nullptr;
    if (!store) return done(nullptr);
    file_->flags[ref_] |= kTried;
    assets_detail::LoadSharedLater(*store, file_->path, std::move(queue),
                                   [file = file_, ref = ref_, done = std::move(done)](std::shared_ptr<const T> value) {
                                     if (auto s = file->store.lock()) Seen(*s, file, ref, value);
                                     done(std::move(value));
                                   });
  }
  // Whether Get (or GetLater) was called on this reference or a copy of it.
  bool IsLoaded() const { return file_ && (file_->flags[ref_] & kTried); }

 private:
  friend class RecordReader;
  static constexpr std::uint8_t kTried = 1;  // Get or GetLater was called
  static constexpr std::uint8_t kSaw = 2;    // the reference has had the asset from the cache
  // What the references to one file share (the cache hands the same one to every reference to
  // that file it reads): many records naming one icon cost one of these, and a byte each.
  struct File {
    std::string path;
    std::weak_ptr<assets_detail::Store> store;  // weak: records in the cache hold references
    std::shared_ptr<const T> own;   // made outside the cache (Loaded)
    std::weak_ptr<const T> seen;    // the cache's, while it or anyone keeps it
    std::shared_ptr<const T> kept;  // what `seen` held when the cache ended
    bool keptAtEnd = false;         // asked to fill `kept` when the cache ends
    std::vector<std::uint8_t> flags;  // per reference (and its copies): kTried, kSaw
    std::uint32_t AddReference() {
      flags.push_back(0);
      return std::uint32_t(flags.size() - 1);
    }
  };
  // What this reference had from the cache, while it is still in memory.
  std::shared_ptr<const T> Held() const {
    if (!(file_->flags[ref_] & kSaw)) return nullptr;
    if (auto kept = file_->seen.lock()) return kept;
    return file_->kept;
  }
  // The cache may let a value go while it lives; once it ends, a reference keeps what it has.
  static void Seen(assets_detail::Store& store, const std::shared_ptr<File>& file, std::uint32_t ref,
                   const std::shared_ptr<const T>& value) {
    file->flags[ref] |= kSaw;
    file->seen = value;
    if (file->keptAtEnd) return;
    file->keptAtEnd = true;
    assets_detail::AtStoreEnd(store, [weak = std::weak_ptr<File>(file)] {
      if (auto f = weak.lock()) f->kept = f->seen.lock();
    });
  }
  std::shared_ptr<File> file_;
  std::uint32_t ref_ = 0;  // this reference's place in file_->flags
};

// Thrown by RecordReader when a record cannot be read; the message names the key.
class RecordError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// What a record parser reads its fields from. Every accessor throws RecordError naming the
// key when the value is missing (where required) or of the wrong kind.
class RecordReader {
 public:
  const std::string& Path() const { return path_; }  // the record's file, relative to the root
  const nlohmann::json& Json() const { return json_; }

  std::string String(std::string_view key) const;
  // The text, or `fallback` when the key is absent or null.
  std::string OptionalString(std::string_view key, std::string fallback = {}) const;
  // The text of a field a record should have but can do without: absent or null reads as ""
  // and leaves a remark naming the key (see AssetProblem); another kind of value still fails.
  std::string StringOrEmpty(std::string_view key) const;
  float Float(std::string_view key) const;
  float Float(std::string_view key, float fallback) const;

  // References by path. An absent or null key (or "") gives an unset reference; a path that
  // is refused or names no file fails the record.
  AssetRef<SceneObject> Template(std::string_view key) const;  // .glb or .gltf
  AssetRef<vitrine::Sprite> Sprite(std::string_view key) const;
  AssetRef<vitrine::Texture> Texture(std::string_view key) const;

  // Another record (of a registered type) by path, from the shared cache; null when the key
  // is absent or null. A record that cannot be loaded, or a loop of records, fails this one.
  template <class T>
  std::shared_ptr<const T> Record(std::string_view key) const {
    return std::static_pointer_cast<const T>(RecordErased(key, typeid(T)));
  }

  [[noreturn]] void Fail(std::string_view key, const std::string& problem) const;

 private:
  friend class assets_detail::Store;
  RecordReader(assets_detail::Store& store, std::string path, const nlohmann::json& json,
               std::vector<std::string>* remarks)
      : store_(store), path_(std::move(path)), json_(json), remarks_(remarks) {}
  const nlohmann::json* Find(std::string_view key) const;  // null when absent or null
  std::string CheckedPath(std::string_view key, const std::string& value, const char* kind) const;
  std::shared_ptr<const void> RecordErased(std::string_view key, std::type_index type) const;

  assets_detail::Store& store_;
  std::string path_;
  const nlohmann::json& json_;
  std::vector<std::string>* remarks_;
};

class Assets {
 public:
  // `root` need not exist yet; nothing is read until asked for.
  explicit Assets(std::filesystem::path root);
  ~Assets();
  Assets(const Assets&) = delete;
  Assets& operator=(const Assets&) = delete;

  const std::filesystem::path& Root() const;

  // A file whose name ends in ".<suffix>.json" is a record of type T ("model" ->
  // *.model.json). Registering a type again replaces its parser; a suffix taken by another
  // type is refused with an error line.
  template <class T>
  void RegisterRecordType(std::string suffix, std::function<T(RecordReader&)> parse) {
    RegisterErased(typeid(T), std::move(suffix), [parse = std::move(parse)](RecordReader& r) {
      return std::shared_ptr<const void>(std::make_shared<const T>(parse(r)));
    });
  }

  // Every record of type T under a folder relative to the root ("ModelData/English",
  // "ModelData/", "" for all), searched recursively and sorted by path. A folder that does
  // not exist gives an empty list, silently. Each file is read once; later calls return the
  // same objects (and a file that failed stays skipped, without a second log line).
  template <class T>
  std::vector<std::shared_ptr<const T>> LoadAll(std::string_view folder) {
    std::vector<std::shared_ptr<const T>> out;
    for (auto& r : LoadAllErased(typeid(T), folder)) out.push_back(std::static_pointer_cast<const T>(r));
    return out;
  }
  // One record of type T by its path; null (logged) when it cannot be loaded.
  template <class T>
  std::shared_ptr<const T> LoadRecord(std::string_view path) {
    return std::static_pointer_cast<const T>(LoadRecordErased(typeid(T), path));
  }
  // The record files of type T that LoadAll would read under a folder, as sorted keys, with
  // the same problems logged on the way (each once); nothing is read.
  template <class T>
  std::vector<std::string> RecordFiles(std::string_view folder) {
    return RecordFilesErased(typeid(T), folder);
  }
  // A record of type T from a text in memory, as though it were the file at `path` (which
  // need not exist): the same reading and checks as LoadRecord, references looked up in the
  // resource folder. On failure, the Result says what LoadRecord's error line would say.
  // Nothing is logged or cached (records it refers to are, as always).
  template <class T>
  Result<std::shared_ptr<const T>> ParseRecord(std::string_view path, std::string_view text) {
    Result<std::shared_ptr<const void>> parsed = ParseRecordErased(typeid(T), path, text);
    if (!parsed) return Fail(parsed.Error());
    return std::static_pointer_cast<const T>(*parsed);
  }

  // Every problem met so far, in the order met (see the top of this file).
  const std::vector<AssetProblem>& Problems() const;

  // A text resource by its path without extension: "English_Locales" finds
  // English_Locales.xml, else .txt, else .json. None of them: nothing, and no log line. The
  // first of them that exists is the resource: when it cannot be read (a folder, a FIFO or
  // device, a link leading out of the root) that is one error line and nothing. Reading
  // never blocks and never follows a link out of the root.
  std::optional<std::string> LoadText(std::string_view pathWithoutExtension);

  // The same without the log line, for a caller that reports by itself (`vitrine check`).
  struct TextFile {
    std::string path;                 // the file found, relative to the root ("English_Locales.xml"); empty: none
    std::optional<std::string> text;  // none when missing or unreadable
    std::string problem;              // why it cannot be read ("is a folder, not a file"); empty otherwise
  };
  TextFile ReadText(std::string_view pathWithoutExtension);

  // Decoded and cached by path; null, with one error line, when refused or undecodable.
  std::shared_ptr<const Texture> LoadTexture(std::string_view path);  // PNG, JPEG
  std::shared_ptr<const Sprite> LoadSprite(std::string_view path);    // a whole texture
  std::shared_ptr<const SceneObject> LoadTemplate(std::string_view path);  // .glb, .gltf
  // The same read on the cache's loading thread; `done` gets it on the main thread through
  // `queue` (at once when it is in memory or failed before, or its file is small: under 4 MB
  // it is read at once). The frame loop goes on meanwhile.
  void LoadTemplateLater(std::string_view path, std::shared_ptr<MainThreadQueue> queue,
                         std::function<void(std::shared_ptr<const SceneObject>)> done);

  // root / relative, or nothing with an error line naming the path (absolute, climbing out
  // with "..", or leading outside through a symbolic link). The file need not exist.
  std::optional<std::filesystem::path> Resolve(std::string_view relative) const;

 private:
  void RegisterErased(std::type_index type, std::string suffix,
                      std::function<std::shared_ptr<const void>(RecordReader&)> parse);
  std::vector<std::shared_ptr<const void>> LoadAllErased(std::type_index type, std::string_view folder);
  std::shared_ptr<const void> LoadRecordErased(std::type_index type, std::string_view path);
  std::vector<std::string> RecordFilesErased(std::type_index type, std::string_view folder);
  Result<std::shared_ptr<const void>> ParseRecordErased(std::type_index type, std::string_view path,
                                                        std::string_view text);

  std::shared_ptr<assets_detail::Store> store_;
};

}  // namespace vitrine
