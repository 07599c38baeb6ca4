/*
 * Turns relative resource paths into keys, checks that what they name stays under the root, and
 * answers questions about folder contents from cached listings. Resolve takes a path through
 * NormalKey, Full and Contains; Lookup takes a finished key, reads its folder on first need and
 * follows a link when asked about it. Both judge containment through CanonicalInside, on resolved
 * text. The caches listings_ and folders_ are filled from const methods without a lock, so calls
 * on one object must not overlap.
 */
#include "platform/assets/detail/paths.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <system_error>

#include "platform/base/read_file.h"

namespace vitrine::assets_detail {

namespace fs = std::filesystem;

namespace {

fs::path Canonicalish(const fs::path& p) {
  std::error_code ec;
  fs::path abs = fs::absolute(p, ec);
  if (ec) abs = p;
  fs::path c = fs::weakly_canonical(abs, ec);
  // weakly_canonical follows links along the part that exists and keeps the rest as normalised
  // text, so a file not yet made still gets a path.
  return ec ? abs.lexically_normal() : c;
}

std::string WithoutTrailingSlash(std::string s) {
  while (s.size() > 1 && s.back() == '/') s.pop_back();
  return s;
}

EntryKind KindOf(mode_t mode) {
  if (S_ISREG(mode)) return EntryKind::File;
  if (S_ISDIR(mode)) return EntryKind::Folder;
  return EntryKind::Other;
}

// Splits "a/b/c" into "a/b" and "c" ("c" alone: "" and "c").
std::pair<std::string_view, std::string_view> SplitLast(std::string_view key) {
  std::size_t slash = key.rfind('/');
  if (slash == std::string_view::npos) return {std::string_view(), key};
  return {key.substr(0, slash), key.substr(slash + 1)};
}

}  // namespace

Result<std::string> NormalKey(std::string_view relative) {
  if (relative.find('\0') != std::string_view::npos) return Fail("contains a NUL character");
  if (!relative.empty() && relative.front() == '/')
    return Fail("is an absolute path; resource paths are relative to the resource folder");
  // These are views into `relative`; text is copied only when the key is joined below.
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  while (start <= relative.size()) {
    std::size_t end = relative.find('/', start);
    if (end == std::string_view::npos) end = relative.size();
    std::string_view part = relative.substr(start, end - start);
    start = end + 1;
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      // Depth is checked at each step: "a/../../b" pushes "a", pops it, then fails on the second
      // "..", although a name follows.
      if (parts.empty()) return Fail("leaves the resource folder");
      parts.pop_back();
      continue;
    }
    parts.push_back(part);
  }
  std::string key;
  key.reserve(relative.size());
  for (std::string_view part : parts) {
    if (!key.empty()) key += '/';
    key += part;
  }
  return key;
}

// The initialisers depend on each other, and members are set in the order the header declares
// them: root, canonical, then the two texts.
RootPaths::RootPaths(fs::path r)
    : root(std::move(r)),
      canonical(Canonicalish(root)),
      rootText_(WithoutTrailingSlash(root.native())),
      canonicalText_(WithoutTrailingSlash(canonical.native())) {
  // An empty root means the current folder; without the dot, Full("a") would give "/a".
  if (rootText_.empty()) rootText_ = ".";
  // With "/" reduced to "", the separator test in CanonicalInside finds the leading '/' of any
  // absolute path at index 0.
  if (canonicalText_ == "/") canonicalText_.clear();
}

std::string RootPaths::Full(std::string_view key) const {
  std::string full = rootText_;
  if (!key.empty()) {
    if (full != "/") full += '/';
    full += key;
  }
  return full;
}

bool RootPaths::CanonicalInside(const fs::path& canonicalPath) const {
  const std::string& c = canonicalPath.native();
  if (c.size() < canonicalText_.size() || c.compare(0, canonicalText_.size(), canonicalText_) != 0) return false;
  // A shared prefix is not enough: for "/data/res", the path "/data/resources" has 'o' at index 9
  // and is outside, while "/data/res/x" has '/' there.
  return c.size() == canonicalText_.size() || c[canonicalText_.size()] == '/';
}

// Resolves the parent folder once and keeps it in folders_, so further files in that folder cost
// only a link check on their last element. Forget does not clear this cache.
fs::path RootPaths::Resolved(const fs::path& p) const {
  std::error_code ec;
  fs::path abs = fs::absolute(p, ec);
  if (ec) abs = p;
  abs = abs.lexically_normal();
  fs::path leaf = abs.filename();
  fs::path folder = abs.parent_path();
  // Without an ordinary last name, as in "/" or "/r/a/", there is nothing to split off, so the
  // whole path is resolved uncached.
  if (leaf.empty() || leaf == "." || leaf == ".." || folder == abs) return Canonicalish(abs);
  auto it = folders_.find(folder.native());
  if (it == folders_.end()) it = folders_.emplace(folder.native(), Canonicalish(folder)).first;
  // The folder is resolved; only the last element may still be a link.
  if (fs::is_symlink(abs, ec)) return Canonicalish(abs);
  return it->second / leaf;
}

bool RootPaths::Contains(const fs::path& p) const { return CanonicalInside(Resolved(p)); }

Result<fs::path> RootPaths::Resolve(std::string_view relative, std::string* key) const {
  auto k = NormalKey(relative);
  if (!k) return Fail(k.Error());
  fs::path full = Full(*k);
  if (!Contains(full)) return Fail("leads out of the resource folder through a symbolic link");
  // The key is handed out only on success; after a refusal the caller's string is unchanged. The
  // returned path is the root as written plus the key, not the resolved form.
  if (key) *key = std::move(*k);
  return full;
}

const RootPaths::Listing& RootPaths::List(const std::string& folderKey, std::string* why) const {
  return Read(folderKey, why);
}

void RootPaths::Forget(const std::string& folderKey) const {
  // Forgetting "a" drops "a" and "a/b" but keeps "ab"; the empty key drops everything. References
  // that List returned for dropped folders end here.
  std::erase_if(listings_, [&](const auto& kept) {
    const std::string& key = kept.first;
    return folderKey.empty() || key == folderKey ||
           (key.size() > folderKey.size() && key[folderKey.size()] == '/' && key.starts_with(folderKey));
  });
}

RootPaths::Listing& RootPaths::Read(const std::string& folderKey, std::string* why) const {
  // The listing is refilled in place: references to other listings stay valid, but those to
  // entries of this one do not.
  Listing& listing = listings_[folderKey];
  listing.entries.clear();
  const std::string folder = Full(folderKey);
  listing.inside = CanonicalInside(Canonicalish(folder));
  DIR* dir = ::opendir(folder.c_str());
  listing.readable = dir != nullptr;
  // errno must be read before another call can overwrite it. These two codes mean no such folder;
  // other failures make Lookup report `unlisted`.
  listing.missing = !dir && (errno == ENOENT || errno == ENOTDIR);
  if (!dir) {
    if (why) *why = std::generic_category().message(errno);
    return listing;
  }
  while (const dirent* d = ::readdir(dir)) {
    std::string_view name = d->d_name;
    if (name == "." || name == "..") continue;
    Entry e;
    // Right for plain entries, which lie where their folder lies; for a link, Follow replaces it
    // with the answer for the target.
    e.inside = listing.inside;
    switch (d->d_type) {
      case DT_REG: e.kind = EntryKind::File; break;
      case DT_DIR: e.kind = EntryKind::Folder; break;
      case DT_LNK: e.link = true; break;  // followed on demand
      // Some file systems give no type here, so the entry itself is examined, without following
      // it, to keep links recognisable.
      case DT_UNKNOWN: {
        struct stat st;
        if (::fstatat(::dirfd(dir), d->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;  // gone meanwhile
        if (S_ISLNK(st.st_mode)) e.link = true;
        else e.kind = KindOf(st.st_mode);
        break;
      }
      default: e.kind = EntryKind::Other; break;
    }
    listing.entries.emplace(name, e);
  }
  ::closedir(dir);
  return listing;
}

Entry RootPaths::Follow(const std::string& key) const {
  Entry e;
  e.link = true;
  const std::string full = Full(key);
  // Judged on the resolved target, whereas stat below supplies its kind; if stat fails, the kind
  // stays None.
  e.inside = CanonicalInside(Canonicalish(full));
  struct stat st;
  if (::stat(full.c_str(), &st) == 0) e.kind = KindOf(st.st_mode);
  return e;
}

Entry RootPaths::Lookup(const std::string& key) const {
  // The root has no parent listing to be found in, so it is answered directly.
  if (key.empty()) return Entry{EntryKind::Folder, true, false};
  auto [folderView, nameView] = SplitLast(key);
  const std::string folder(folderView);
  const std::string name(nameView);
  auto found = listings_.find(folder);
  Listing* listing = found != listings_.end() ? &found->second : &Read(folder, nullptr);
  auto it = listing->entries.find(name);
  if (it == listing->entries.end()) {
    // Not there when the folder was read: look once more, for a file made since.
    struct stat st;
    if (found == listings_.end() || ::lstat(Full(key).c_str(), &st) != 0)
      return Entry{EntryKind::None, listing->inside, false, !listing->readable && !listing->missing};
    // Reached only once lstat has found the name, so asking for an absent file does not reread the
    // folder. The reread replaces the entries, hence the new search.
    listing = &Read(folder, nullptr);
    it = listing->entries.find(name);
    if (it == listing->entries.end()) return Entry{EntryKind::None, listing->inside, false, !listing->readable && !listing->missing};
  }
  Entry& e = it->second;
  // The result is stored in the listing, so a link is followed once; one that leads nowhere keeps
  // kind None and is tried again at the next Lookup.
  if (e.link && e.kind == EntryKind::None) e = Follow(key);
  return e;
}

Result<std::string> ReadWholeFile(const std::string& p, bool noFollow, std::uint64_t maxBytes) {
  files::ReadResult got = files::ReadBounded(p, {.maxBytes = maxBytes, .noFollow = noFollow});
  // Moved out, so a large file is not held twice.
  if (got.Ok()) return std::move(got.bytes);
  return Fail(std::move(got.reason));
}

Result<std::vector<unsigned char>> ReadWholeFileBytes(const std::string& p, std::uint64_t maxBytes) {
  std::vector<unsigned char> bytes;
  // The bytes go straight into the caller's array type, and `noFollow` is left at its default.
  files::ReadResult got = files::ReadBounded(p, {.maxBytes = maxBytes}, bytes);
  if (got.Ok()) return bytes;
  return Fail(std::move(got.reason));
}

}  // namespace vitrine::assets_detail
