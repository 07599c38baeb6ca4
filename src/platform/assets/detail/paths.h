#pragma once
// Keeping every file the loader reads inside the resource folder. Used by assets.cpp and
// gltf_loader.cpp only.
//
// Paths below the root are handled as "keys": the relative path in lexical normal form with
// '/' between elements ("Icons/globe.png", "" for the root itself). Keys are plain strings so
// that a catalogue of thousands of records costs no path splitting per reference.
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/log/result.h"

namespace vitrine::assets_detail {

// `relative` as a key, or a failure saying why: an absolute path, a NUL character, or ".."
// that climbs above the root. "a//b/./c/../d/" gives "a/b/d".
Result<std::string> NormalKey(std::string_view relative);

// What a folder entry is. A symbolic link is reported as what it leads to, once followed.
enum class EntryKind : std::uint8_t { None, File, Folder, Other };

struct Entry {
  EntryKind kind = EntryKind::None;
  bool inside = false;    // the entry (its target, for a link) lies inside the root
  bool link = false;      // reached through a symbolic link as the last element
  bool unlisted = false;  // kind None because the folder holding it cannot be read
};

// The resource folder as written and as resolved (symbolic links followed, made absolute).
class RootPaths {
 public:
  explicit RootPaths(std::filesystem::path root);
  std::filesystem::path root;
  std::filesystem::path canonical;

  // True when `p`, with every symbolic link along it followed, is the root or lies below it.
  // Parts of `p` that do not exist are taken as written (after normalisation).
  bool Contains(const std::filesystem::path& p) const;

  // root / relative, or a failure saying why: the refusals of NormalKey, or a symbolic link
  // that leads out of the root. `key` (when given) receives the key, which is how caches name
  // an asset. The file need not exist.
  Result<std::filesystem::path> Resolve(std::string_view relative, std::string* key = nullptr) const;

  // root/key as text, for reading and for messages.
  std::string Full(std::string_view key) const;

  // What the root holds at `key`, from the listing of its folder (read on first use and kept).
  // A name the listing lacks is looked up once more, for a file made since.
  Entry Lookup(const std::string& key) const;

  // The names in a folder (a key) with what they are, read anew (and kept for Lookup); empty
  // with the OS reason in `why` when the folder cannot be read. Symbolic links among them are
  // followed only when asked for through Lookup, so the listing of a large folder costs one
  // pass over it. `inside` tells whether the folder itself lies inside the root.
  struct Listing {
    bool readable = false;  // false: `entries` is empty
    bool missing = false;   // not readable because there is no folder there (Lookup: kind None)
                            // rather than one that cannot be read (Lookup: unlisted)
    bool inside = false;
    std::unordered_map<std::string, Entry> entries;  // kind None: a link not yet followed, or leading nowhere
  };
  const Listing& List(const std::string& folderKey, std::string* why = nullptr) const;
  // Lets go of the kept listings of a folder (a key) and of the folders below it: a large
  // catalogue's once its records are read. Lookup reads them again should it need them.
  void Forget(const std::string& folderKey) const;

 private:
  std::string rootText_;       // root as written, without a trailing '/'
  std::string canonicalText_;  // canonical, without a trailing '/' ("" for "/")
  // Listings by folder key. Folders are taken not to change while the app runs, except that
  // List reads them anew and a miss in Lookup is checked once more.
  mutable std::unordered_map<std::string, Listing> listings_;
  // Resolved folders, by their absolute lexical form, for Contains on paths from elsewhere.
  mutable std::unordered_map<std::string, std::filesystem::path> folders_;

  std::filesystem::path Resolved(const std::filesystem::path& p) const;
  Listing& Read(const std::string& folderKey, std::string* why) const;
  bool CanonicalInside(const std::filesystem::path& canonicalPath) const;
  Entry Follow(const std::string& key) const;
};

// Reads a whole file by the rules of files::ReadBounded (platform/base/read_file.h); a failure
// saying why when it cannot be read, is not a regular file or holds more than `maxBytes`.
// With `noFollow`, a symbolic link as the last element is refused. (A std::filesystem::path
// converts to the string it holds.)
Result<std::string> ReadWholeFile(const std::string& p, bool noFollow = false, std::uint64_t maxBytes = UINT64_MAX);
// The same into an array of bytes.
Result<std::vector<unsigned char>> ReadWholeFileBytes(const std::string& p, std::uint64_t maxBytes = UINT64_MAX);

}  // namespace vitrine::assets_detail
