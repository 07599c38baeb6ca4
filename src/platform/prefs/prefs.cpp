#include "platform/prefs/prefs.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <vector>

#include "platform/log/log.h"

namespace vitrine {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;

std::string OsReason(int error) { return std::strerror(error); }

// Offset of the first byte that does not belong to well-formed UTF-8 (no overlong forms, no
// surrogates, nothing above U+10FFFF), or nothing when the whole text is well-formed.
std::optional<std::size_t> FirstBadUtf8(std::string_view text) {
  const auto* s = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t n = text.size();
  std::size_t i = 0;
  while (i < n) {
    const unsigned char c = s[i];
    if (c < 0x80) {
      ++i;
      continue;
    }
    std::size_t length;
    unsigned char low = 0x80, high = 0xBF;  // allowed range of the second byte
    if (c >= 0xC2 && c <= 0xDF) {
      length = 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
      length = 3;
      if (c == 0xE0) low = 0xA0;   // overlong
      if (c == 0xED) high = 0x9F;  // surrogates
    } else if (c >= 0xF0 && c <= 0xF4) {
      length = 4;
      if (c == 0xF0) low = 0x90;   // overlong
      if (c == 0xF4) high = 0x8F;  // above U+10FFFF
    } else {
      return i;
    }
    if (i + length > n) return i;
    if (s[i + 1] < low || s[i + 1] > high) return i;
    for (std::size_t k = 2; k < length; ++k) {
      if (s[i + k] < 0x80 || s[i + k] > 0xBF) return i;
    }
    i += length;
  }
  return std::nullopt;
}

std::string UtcStamp() {
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  gmtime_r(&now, &tm);
  char buffer[32];
  std::strftime(buffer, sizeof buffer, "%Y%m%dT%H%M%SZ", &tm);
  return buffer;
}

// Renames `from` to `to` unless `to` exists. Returns 0 or the OS error (EEXIST when taken).
int RenameNoReplace(const fs::path& from, const fs::path& to) {
  if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS) return errno;
  // The file system cannot refuse atomically: check first, then rename.
  struct stat st;
  if (lstat(to.c_str(), &st) == 0) return EEXIST;
  return std::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

bool WriteAll(int fd, std::string_view data) {
  while (!data.empty()) {
    ssize_t n = ::write(fd, data.data(), data.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

// A path as it appears in a message: quoted, escaped, bounded (paths come from the command
// line, the environment and the targets of symbolic links).
std::string Shown(const fs::path& path) { return log::Quote(path.string(), 1024); }

// The kernel follows at most this many symbolic links while resolving one path.
constexpr int kMaxLinks = 40;

// Where the preferences live: the path itself, or, when it is a symbolic link, whatever the
// end of its chain of links names (it may not exist yet).
struct Target {
  fs::path path;
  bool via_link = false;
  std::string error;  // why the chain cannot be followed; `path` is then meaningless
};

Target FollowLinks(const fs::path& file) {
  Target target{file, false, {}};
  // A relative link resolves from the folder it sits in, so a link seen a second time through
  // the same folder means the chain goes round for ever.
  std::set<std::array<std::uint64_t, 4>> seen;
  for (int hops = 0;; ++hops) {
    struct stat link;
    if (::lstat(target.path.c_str(), &link) != 0) {
      // Absent (ENOTDIR: some folder on the way is a file): a file would be made here.
      if (errno == ENOENT || errno == ENOTDIR) return target;
      target.error = "cannot look at " + Shown(target.path) + " (" + OsReason(errno) + ")";
      return target;
    }
    if (!S_ISLNK(link.st_mode)) return target;
    fs::path folder = target.path.parent_path();
    struct stat in;
    if (::stat(folder.empty() ? "." : folder.c_str(), &in) != 0) {
      target.error = "cannot look at the folder of " + Shown(target.path) + " (" + OsReason(errno) + ")";
      return target;
    }
    if (!seen.insert({link.st_dev, link.st_ino, in.st_dev, in.st_ino}).second) {
      target.error = "it is a symbolic link whose chain loops back to " + Shown(target.path);
      return target;
    }
    if (hops == kMaxLinks) {
      target.error = "it is a chain of more than " + std::to_string(kMaxLinks) + " symbolic links";
      return target;
    }
    std::error_code ec;
    fs::path next = fs::read_symlink(target.path, ec);
    if (ec) {
      target.error = "cannot read the symbolic link " + Shown(target.path) + " (" + ec.message() + ")";
      return target;
    }
    target.path = next.is_absolute() || folder.empty() ? next : folder / next;
    target.via_link = true;
  }
}

fs::path FolderOf(const fs::path& file) {
  fs::path folder = file.parent_path();
  return folder.empty() ? fs::path(".") : folder;
}

// Temporary files are written beside the file they become, as ".<name>.tmp-XXXXXX", and hold
// an exclusive lock while their writer lives. A writer killed mid-way leaves one behind; its
// lock went with it, which is how a later clean-up tells it from another instance's save in
// progress.
constexpr std::string_view kTempMarker = ".tmp-";
constexpr std::size_t kTempRandomChars = 6;  // the XXXXXX that mkostemp fills with [A-Za-z0-9]

std::string TempPrefix(const fs::path& target) {
  return "." + target.filename().string() + std::string(kTempMarker);
}

bool IsOurTempName(std::string_view name, std::string_view prefix) {
  if (name.size() != prefix.size() + kTempRandomChars || !name.starts_with(prefix)) return false;
  for (char c : name.substr(prefix.size())) {
    const bool alnum = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    if (!alnum) return false;
  }
  return true;
}

// Removes what killed saves left beside `target`: only regular files of this user whose name
// has our exact pattern and that no live writer holds locked. Returns how many were removed.
std::size_t RemoveStaleTemps(const fs::path& target) {
  const fs::path folder = FolderOf(target);
  const std::string prefix = TempPrefix(target);
  std::vector<std::string> candidates;
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    std::string name = it->path().filename().string();
    if (IsOurTempName(name, prefix)) candidates.push_back(std::move(name));
  }
  if (candidates.empty()) return 0;
  const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0) return 0;
  std::size_t removed = 0;
  for (const std::string& name : candidates) {
    // Look before opening: a device, a folder or someone else's file is never ours.
    struct stat before;
    if (::fstatat(dir, name.c_str(), &before, AT_SYMLINK_NOFOLLOW) != 0 ||
        !S_ISREG(before.st_mode) || before.st_uid != ::geteuid()) {
      continue;
    }
    const int fd = ::openat(dir, name.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) continue;
    struct stat opened, now;
    // Only a lock we get proves the writer gone; any failure (held, or locks unsupported)
    // leaves the file alone. The name must still be the file we locked: a writer that just
    // finished has renamed it away.
    if (::fstat(fd, &opened) == 0 && opened.st_ino == before.st_ino &&
        opened.st_dev == before.st_dev && ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
        ::fstatat(dir, name.c_str(), &now, AT_SYMLINK_NOFOLLOW) == 0 &&
        now.st_ino == opened.st_ino && now.st_dev == opened.st_dev &&
        ::unlinkat(dir, name.c_str(), 0) == 0) {
      ++removed;
    }
    ::close(fd);
  }
  ::close(dir);
  return removed;
}

void CleanUpBeside(const fs::path& target) {
  if (std::size_t n = RemoveStaleTemps(target); n > 0) {
    log::Info("prefs: removed " + std::to_string(n) + " temporary file" + (n == 1 ? "" : "s") +
              " left by interrupted saves in " + Shown(FolderOf(target)));
  }
}

// A fully written, flushed and locked temporary file beside the file it is to become.
struct TempFile {
  fs::path path;
  int fd = -1;
};

// Writes `bytes` to a new temporary file beside `target` with the given permissions. On
// failure nothing is left behind and `failure` says what went wrong.
std::optional<TempFile> WriteTemp(const fs::path& target, std::string_view bytes, mode_t mode,
                                  std::string& failure) {
  const fs::path folder = FolderOf(target);
  TempFile temp;
  // A clean-up in another instance may open and lock a fresh file before its writer does,
  // and then remove it; the writer sees its file unlinked and starts over.
  for (int attempt = 0;; ++attempt) {
    std::string name = (folder / TempPrefix(target)).string() + std::string(kTempRandomChars, 'X');
    temp.fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (temp.fd < 0) {
      failure = "cannot create a temporary file in " + Shown(folder) + " (" + OsReason(errno) + ")";
      return std::nullopt;
    }
    temp.path = name;
    while (::flock(temp.fd, LOCK_EX) != 0 && errno == EINTR) {
    }
    struct stat st;
    if (::fstat(temp.fd, &st) == 0 && st.st_nlink > 0) break;
    ::close(temp.fd);
    if (attempt == 8) {
      failure = "its temporary files in " + Shown(folder) + " kept being removed";
      return std::nullopt;
    }
  }
  ::fchmod(temp.fd, mode);
  std::string step;
  if (!WriteAll(temp.fd, bytes)) {
    step = "writing";
  } else if (::fsync(temp.fd) != 0) {
    step = "flushing";
  }
  if (!step.empty()) {
    failure = step + " failed (" + OsReason(errno) + ")";
    ::unlink(temp.path.c_str());
    ::close(temp.fd);
    return std::nullopt;
  }
  return temp;
}

// Makes the renames in `folder` durable; not every file system can sync a folder, which is fine.
void SyncFolder(const fs::path& folder) {
  if (int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
}

// Permissions for a file that replaces `target`: its own, or private to the owner when new.
mode_t ModeFor(const fs::path& target) {
  struct stat st;
  if (::stat(target.c_str(), &st) == 0 && S_ISREG(st.st_mode)) return st.st_mode & 07777;
  return 0600;
}

// A preferences file is a few hundred bytes; anything this large is not one, and reading it
// whole would only cost memory.
constexpr std::size_t kMaxFileBytes = std::size_t{8} << 20;

// Outcome of reading the file: its bytes, or that it is absent, or why it could not be read.
struct ReadResult {
  enum class Kind { Absent, Read, TooLarge, Unreadable } kind;
  std::string bytes;
  std::string reason;
};

ReadResult ReadWhole(const fs::path& file) {
  int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    // ENOTDIR: some parent is a regular file, so there is no file here either.
    if (errno == ENOENT || errno == ENOTDIR) return {ReadResult::Kind::Absent, {}, {}};
    return {ReadResult::Kind::Unreadable, {}, OsReason(errno)};
  }
  ReadResult result{ReadResult::Kind::Read, {}, {}};
  struct stat st;
  if (fstat(fd, &st) != 0) {
    result = {ReadResult::Kind::Unreadable, {}, OsReason(errno)};
  } else if (S_ISDIR(st.st_mode)) {
    result = {ReadResult::Kind::Unreadable, {}, "it is a folder, not a file"};
  } else if (!S_ISREG(st.st_mode)) {
    result = {ReadResult::Kind::Unreadable, {}, "it is not a regular file"};
  } else {
    char buffer[8192];
    for (;;) {
      ssize_t n = ::read(fd, buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        result = {ReadResult::Kind::Unreadable, {}, OsReason(errno)};
        break;
      }
      if (n == 0) break;
      if (result.bytes.size() + static_cast<std::size_t>(n) > kMaxFileBytes) {
        result = {ReadResult::Kind::TooLarge, {}, {}};
        break;
      }
      result.bytes.append(buffer, static_cast<std::size_t>(n));
    }
  }
  ::close(fd);
  return result;
}

// Renames `from` to a free "<target>.damaged-<UTC time>" name (with a counter when several
// come in the same second; an earlier copy is never replaced) and says which in `aside`.
// Returns 0 or the OS error.
int RenameAside(const fs::path& from, fs::path& aside, const fs::path& target = {}) {
  const std::string base = (target.empty() ? from : target).string() + ".damaged-" + UtcStamp();
  int error = 0;
  for (int attempt = 1; attempt <= 100; ++attempt) {
    aside = attempt == 1 ? base : base + "-" + std::to_string(attempt);
    error = RenameNoReplace(from, aside);
    if (error != EEXIST) break;
  }
  return error;
}

// How many dropped entries are named one by one in the log; the rest are counted.
constexpr std::size_t kNamedDrops = 8;

// A preferences file read: either wholly unusable (`damage`), or its string entries and the
// entries of other types that are dropped.
struct Parsed {
  std::optional<std::string> damage;
  std::map<std::string, std::string, std::less<>> entries;
  std::vector<std::string> dropped;  // "<quoted key>: its value is ...", the first kNamedDrops
  std::size_t dropped_count = 0;
};

std::string WithArticle(std::string_view type) {
  if (type == "null") return "null";
  const bool vowel = !type.empty() && std::string_view("aeiou").find(type[0]) != std::string_view::npos;
  return (vowel ? "an " : "a ") + std::string(type);
}

Parsed Parse(const std::string& bytes) {
  Parsed parsed;
  if (auto bad = FirstBadUtf8(bytes)) {
    parsed.damage = "not UTF-8 text: invalid byte at offset " + std::to_string(*bad);
    return parsed;
  }
  // JSON has no place for a raw NUL byte (inside a string it must be escaped), but the parser
  // takes one outside a string for the end of the text and would quietly ignore the rest.
  if (auto nul = bytes.find('\0'); nul != std::string::npos) {
    parsed.damage = "not JSON: a NUL byte at offset " + std::to_string(nul);
    return parsed;
  }
  Json doc;
  // Drops the library's "[json.exception.parse_error.101] " prefix.
  auto reason = [](const Json::exception& e) {
    std::string message = e.what();
    if (auto end = message.find("] "); message.starts_with("[") && end != std::string::npos) {
      message.erase(0, end + 2);
    }
    return log::Excerpt(message, 512);
  };
  try {
    doc = Json::parse(bytes);
  } catch (const Json::parse_error& e) {
    parsed.damage = "not JSON: " + reason(e);
    return parsed;
  } catch (const Json::exception& e) {
    // Well-formed, but past what the parser can hold (a number beyond the range of a double).
    // It stops there, so the entries after it cannot be read either.
    parsed.damage = "JSON that cannot be read: " + reason(e);
    return parsed;
  }
  if (!doc.is_object()) {
    parsed.damage = std::string("not a JSON object but ") + doc.type_name();
    return parsed;
  }
  for (auto& [key, value] : doc.items()) {
    if (value.is_string()) {
      parsed.entries.emplace(key, std::move(value.get_ref<std::string&>()));
    } else if (parsed.dropped_count++ < kNamedDrops) {
      parsed.dropped.push_back(log::Quote(key) + ": its value is " +
                               WithArticle(value.type_name()) + ", not a string");
    }
  }
  return parsed;
}

}  // namespace

Prefs::Prefs(std::filesystem::path file) : file_(std::move(file)) { Load(); }

std::filesystem::path Prefs::DefaultPath() {
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  // Relative values are to be ignored, as the XDG base directory rules say.
  if (xdg != nullptr && *xdg != '\0' && fs::path(xdg).is_absolute()) {
    return fs::path(xdg) / "vitrine" / "prefs.json";
  }
  fs::path home;
  if (const char* env = std::getenv("HOME"); env != nullptr && *env != '\0') {
    home = env;
  } else {
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* found = nullptr;
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found &&
        found->pw_dir != nullptr) {
      home = found->pw_dir;
    } else {
      home = ".";
    }
  }
  return home / ".config" / "vitrine" / "prefs.json";
}

std::string Prefs::GetString(std::string_view key) const {
  auto it = values_.find(key);
  return it == values_.end() ? std::string() : it->second;
}

bool Prefs::HasKey(std::string_view key) const { return values_.find(key) != values_.end(); }

void Prefs::SetString(std::string_view key, std::string_view value) {
  // The file is JSON, which holds only Unicode text; refusing here keeps every later save
  // possible instead of failing each one.
  if (FirstBadUtf8(key)) {
    log::Error("prefs: refused key " + log::Quote(key) + " for " + Shown(file_) +
               ": the key is not valid UTF-8");
    return;
  }
  if (FirstBadUtf8(value)) {
    log::Error("prefs: refused the value of key " + log::Quote(key) + " for " + Shown(file_) +
               ": the value is not valid UTF-8");
    return;
  }
  values_.insert_or_assign(std::string(key), std::string(value));
  Save();
}

void Prefs::DeleteKey(std::string_view key) {
  auto it = values_.find(key);
  if (it == values_.end() && !unsaved_) return;
  if (it != values_.end()) values_.erase(it);
  Save();
}

void Prefs::Load() {
  const Target target = FollowLinks(file_);
  if (!target.error.empty()) {
    keep_file_reason_ = "what is there cannot be followed (" + target.error + ")";
    log::Error("prefs: cannot read " + Shown(file_) + ": " + target.error +
               "; starting with empty preferences, kept for this run only");
    return;
  }
  CleanUpBeside(target.path);
  ReadResult read = ReadWhole(target.path);
  switch (read.kind) {
    case ReadResult::Kind::Absent:
      return;
    case ReadResult::Kind::Unreadable:
      keep_file_reason_ = "what is there could not be read (" + read.reason + ")";
      log::Error("prefs: cannot read " + Shown(file_) + ": " + read.reason +
                 "; starting with empty preferences, kept for this run only");
      return;
    case ReadResult::Kind::TooLarge:
      SetAsideWhole(target.path, "larger than " + std::to_string(kMaxFileBytes >> 20) + " MiB");
      return;
    case ReadResult::Kind::Read:
      break;
  }
  Parsed parsed = Parse(read.bytes);
  if (parsed.damage) {
    SetAsideWhole(target.path, *parsed.damage);
    return;
  }
  values_ = std::move(parsed.entries);
  if (parsed.dropped_count == 0) return;
  for (const std::string& drop : parsed.dropped) {
    log::Warning("prefs: " + Shown(file_) + ": dropped the entry " + drop);
  }
  if (parsed.dropped_count > parsed.dropped.size()) {
    log::Warning("prefs: " + Shown(file_) + ": dropped " +
                 std::to_string(parsed.dropped_count - parsed.dropped.size()) +
                 " more entries whose values are not strings");
  }
  if (KeepCopyAside(target.path, read.bytes)) Save();
}

void Prefs::SetAsideWhole(const fs::path& target, const std::string& what) {
  fs::path aside;
  const int error = RenameAside(target, aside);
  if (error == 0) {
    SyncFolder(FolderOf(target));
    damaged_in_place_ = false;
    keep_file_reason_.clear();
    log::Warning("prefs: " + Shown(file_) + " is damaged (" + what + "); set aside as " +
                 Shown(aside) + "; starting with empty preferences");
  } else {
    damaged_in_place_ = true;
    keep_file_reason_ = "the damaged file there could not be set aside (" + OsReason(error) + ")";
    log::Warning("prefs: " + Shown(file_) + " is damaged (" + what +
                 ") and could not be set aside (" + OsReason(error) +
                 "); starting with empty preferences; the file is left as it is");
  }
}

bool Prefs::KeepCopyAside(const fs::path& target, const std::string& bytes) {
  // The copy is written as a temporary file first and then given its name, so that a copy is
  // either whole or absent; the damaged file stays in place until the copy is safe.
  std::string failure;
  std::optional<TempFile> temp = WriteTemp(target, bytes, ModeFor(target), failure);
  fs::path aside;
  if (temp) {
    if (const int error = RenameAside(temp->path, aside, target); error != 0) {
      failure = "naming it failed (" + OsReason(error) + ")";
      ::unlink(temp->path.c_str());
    }
    ::close(temp->fd);
  }
  if (!failure.empty()) {
    damaged_in_place_ = true;
    keep_file_reason_ = "a copy of the damaged file there could not be kept (" + failure + ")";
    log::Warning("prefs: " + Shown(file_) + ": could not keep a copy of the file as it was (" +
                 failure + "); the file is left as it is");
    return false;
  }
  SyncFolder(FolderOf(target));
  damaged_in_place_ = false;
  keep_file_reason_.clear();
  log::Warning("prefs: " + Shown(file_) + ": the other entries are kept; the file as it was is kept as " +
               Shown(aside));
  return true;
}

void Prefs::Save() {
  const std::string kept = "; the change is kept for this run only";
  if (damaged_in_place_) {
    // Try again to put the damaged file out of the way before writing a fresh one.
    const Target target = FollowLinks(file_);
    if (target.error.empty()) {
      ReadResult read = ReadWhole(target.path);
      if (read.kind == ReadResult::Kind::TooLarge) {
        SetAsideWhole(target.path, "larger than " + std::to_string(kMaxFileBytes >> 20) + " MiB");
      } else if (read.kind == ReadResult::Kind::Read) {
        Parsed parsed = Parse(read.bytes);
        if (parsed.damage) {
          SetAsideWhole(target.path, *parsed.damage);
        } else if (parsed.dropped_count > 0) {
          KeepCopyAside(target.path, read.bytes);
        }
      } else if (read.kind == ReadResult::Kind::Absent) {
        damaged_in_place_ = false;
        keep_file_reason_.clear();
      }
    }
  }
  if (!keep_file_reason_.empty()) {
    unsaved_ = true;
    log::Error("prefs: not saving " + Shown(file_) + ": " + keep_file_reason_ +
               ", so it is left as it is" + kept);
    return;
  }

  // Through a symbolic link, the file at the end of the chain is replaced and the links stay.
  const Target target = FollowLinks(file_);
  if (!target.error.empty()) {
    unsaved_ = true;
    log::Error("prefs: cannot save " + Shown(file_) + ": " + target.error + kept);
    return;
  }
  const fs::path folder = FolderOf(target.path);
  if (!target.via_link) {
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec) {
      unsaved_ = true;
      log::Error("prefs: cannot save " + Shown(file_) + ": cannot create folder " +
                 Shown(folder) + " (" + ec.message() + ")" + kept);
      return;
    }
  } else if (struct stat st; ::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    // A link into a folder that is gone (an unmounted drive, a moved dotfile repository):
    // making folders there would scatter files where the user does not look.
    unsaved_ = true;
    log::Error("prefs: cannot save " + Shown(file_) + ": it is a symbolic link to " +
               Shown(target.path) + ", whose folder does not exist" + kept);
    return;
  }
  CleanUpBeside(target.path);

  Json doc = Json::object();
  for (const auto& [key, value] : values_) doc[key] = value;
  const std::string text = doc.dump(2) + "\n";

  // Write a temporary file beside the target and rename it over: a reader (or a crash) sees
  // either the old file or the new one, never half of one.
  std::string failure;
  std::optional<TempFile> temp = WriteTemp(target.path, text, ModeFor(target.path), failure);
  if (temp && std::rename(temp->path.c_str(), target.path.c_str()) != 0) {
    failure = "replacing the file failed (" + OsReason(errno) + ")";
    ::unlink(temp->path.c_str());
  }
  // The lock is held until the temporary file has its final name.
  if (temp) ::close(temp->fd);
  if (!failure.empty()) {
    unsaved_ = true;
    log::Error("prefs: cannot save " + Shown(file_) + ": " + failure + kept);
    return;
  }
  SyncFolder(folder);
  unsaved_ = false;
}

}  // namespace vitrine
