#pragma once
// Keeping every file the loader reads inside the resource folder. Used by assets.cpp and
// gltf_loader.cpp only.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace vitrine::assets_detail {

// The resource folder as written and as resolved (symbolic links followed, made absolute).
struct RootPaths {
  explicit RootPaths(std::filesystem::path root);
  std::filesystem::path root;
  std::filesystem::path canonical;

  // True when `p`, with every symbolic link along it followed, is the root or lies below it.
  // Parts of `p` that do not exist are taken as written (after normalisation).
  bool Contains(const std::filesystem::path& p) const;

  // root / relative, or nothing with the reason in `why`: an absolute path, a NUL character,
  // ".." that climbs above the root, or a symbolic link that leads out of it. The result is
  // lexically normal; `key` (when given) receives the normalised relative path in '/' form,
  // which is how caches name an asset ("" for the root itself).
  std::optional<std::filesystem::path> Resolve(std::string_view relative, std::string* why,
                                               std::string* key = nullptr) const;

 private:
  // Resolved folders, by their absolute lexical form: a catalogue of thousands of records in
  // a few folders then costs one link check per file instead of one per path element.
  // Folders are taken not to change while the app runs (assets are never re-read either).
  mutable std::unordered_map<std::string, std::filesystem::path> folders_;
  std::filesystem::path Resolved(const std::filesystem::path& p) const;
};

// Reads a whole file; nothing (with the OS reason in `why`) when it cannot be read or is not
// a regular file.
std::optional<std::string> ReadWholeFile(const std::filesystem::path& p, std::string* why);

}  // namespace vitrine::assets_detail
