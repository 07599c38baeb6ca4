#include "platform/prefs/prefs.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <nlohmann/json.hpp>
#include <optional>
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

// Outcome of reading the file: its bytes, or that it is absent, or why it could not be read.
struct ReadResult {
  enum class Kind { Absent, Read, Unreadable } kind;
  std::string bytes;
  std::string reason;
};

ReadResult ReadWhole(const fs::path& file) {
  int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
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
      result.bytes.append(buffer, static_cast<std::size_t>(n));
    }
  }
  ::close(fd);
  return result;
}

// What is wrong with the bytes of a preferences file, or nothing when they are a JSON object
// of strings (then `out` holds its entries).
std::optional<std::string> Parse(const std::string& bytes,
                                 std::map<std::string, std::string, std::less<>>& out) {
  if (auto bad = FirstBadUtf8(bytes)) {
    return "not UTF-8 text: invalid byte at offset " + std::to_string(*bad);
  }
  Json doc;
  try {
    doc = Json::parse(bytes);
  } catch (const Json::parse_error& e) {
    std::string message = e.what();
    // Drop the library's "[json.exception.parse_error.101] " prefix.
    if (auto end = message.find("] "); message.starts_with("[") && end != std::string::npos) {
      message.erase(0, end + 2);
    }
    return "not JSON: " + message;
  }
  if (!doc.is_object()) return std::string("not a JSON object but ") + doc.type_name();
  for (const auto& [key, value] : doc.items()) {
    if (!value.is_string()) {
      return "the value of key " + Json(key).dump() + " is " + value.type_name() + ", not a string";
    }
  }
  out.clear();
  for (const auto& [key, value] : doc.items()) out.emplace(key, value.get<std::string>());
  return std::nullopt;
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
    log::Error("prefs: refused key " +
               Json(std::string(key)).dump(-1, ' ', false, Json::error_handler_t::replace) +
               " for " + file_.string() + ": the key is not valid UTF-8");
    return;
  }
  if (FirstBadUtf8(value)) {
    log::Error("prefs: refused the value of key " + Json(std::string(key)).dump() + " for " +
               file_.string() + ": the value is not valid UTF-8");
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
  ReadResult read = ReadWhole(file_);
  if (read.kind == ReadResult::Kind::Absent) return;
  if (read.kind == ReadResult::Kind::Unreadable) {
    keep_file_reason_ = "what is there could not be read (" + read.reason + ")";
    log::Error("prefs: cannot read " + file_.string() + ": " + read.reason +
               "; starting with empty preferences, kept for this run only");
    return;
  }
  if (auto what = Parse(read.bytes, values_)) SetAsideDamaged(*what);
}

void Prefs::SetAsideDamaged(const std::string& what) {
  const fs::path base = file_.string() + ".damaged-" + UtcStamp();
  fs::path aside = base;
  int error = 0;
  // Never replace an earlier damaged copy: two in the same second get a counter.
  for (int attempt = 2; attempt <= 100; ++attempt) {
    error = RenameNoReplace(file_, aside);
    if (error != EEXIST) break;
    aside = base.string() + "-" + std::to_string(attempt);
  }
  if (error == 0) {
    damaged_in_place_ = false;
    keep_file_reason_.clear();
    log::Warning("prefs: " + file_.string() + " is damaged (" + what + "); set aside as " +
                 aside.string() + "; starting with empty preferences");
  } else {
    damaged_in_place_ = true;
    keep_file_reason_ = "the damaged file there could not be set aside (" + OsReason(error) + ")";
    log::Warning("prefs: " + file_.string() + " is damaged (" + what +
                 ") and could not be set aside (" + OsReason(error) +
                 "); starting with empty preferences; the file is left as it is");
  }
}

void Prefs::Save() {
  const std::string kept = "; the change is kept for this run only";
  if (damaged_in_place_) {
    // Try again to move the damaged file out of the way before writing a fresh one.
    ReadResult read = ReadWhole(file_);
    std::map<std::string, std::string, std::less<>> ignored;
    if (read.kind == ReadResult::Kind::Read) {
      if (auto what = Parse(read.bytes, ignored)) SetAsideDamaged(*what);
    } else if (read.kind == ReadResult::Kind::Absent) {
      damaged_in_place_ = false;
      keep_file_reason_.clear();
    }
  }
  if (!keep_file_reason_.empty()) {
    unsaved_ = true;
    log::Error("prefs: not saving " + file_.string() + ": " + keep_file_reason_ +
               ", so it is left as it is" + kept);
    return;
  }

  fs::path folder = file_.parent_path();
  if (folder.empty()) folder = ".";
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (ec) {
    unsaved_ = true;
    log::Error("prefs: cannot save " + file_.string() + ": cannot create folder " +
               folder.string() + " (" + ec.message() + ")" + kept);
    return;
  }

  Json doc = Json::object();
  for (const auto& [key, value] : values_) doc[key] = value;
  const std::string text = doc.dump(2) + "\n";

  // Write a temporary file beside the target and rename it over: a reader (or a crash) sees
  // either the old file or the new one, never half of one.
  std::string temp = (folder / ("." + file_.filename().string() + ".tmp-XXXXXX")).string();
  int fd = mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) {
    unsaved_ = true;
    log::Error("prefs: cannot save " + file_.string() + ": cannot create a temporary file in " +
               folder.string() + " (" + OsReason(errno) + ")" + kept);
    return;
  }
  // Keep the permissions of the file being replaced; a new file is private to its owner.
  if (struct stat old; ::stat(file_.c_str(), &old) == 0 && S_ISREG(old.st_mode)) {
    ::fchmod(fd, old.st_mode & 07777);
  }
  std::string step;
  int error = 0;
  if (!WriteAll(fd, text)) {
    step = "writing";
  } else if (::fsync(fd) != 0) {
    step = "flushing";
  }
  if (!step.empty()) error = errno;
  if (::close(fd) != 0 && step.empty()) {
    step = "closing";
    error = errno;
  }
  if (step.empty() && std::rename(temp.c_str(), file_.c_str()) != 0) {
    step = "replacing the file";
    error = errno;
  }
  if (!step.empty()) {
    ::unlink(temp.c_str());
    unsaved_ = true;
    log::Error("prefs: cannot save " + file_.string() + ": " + step + " failed (" +
               OsReason(error) + ")" + kept);
    return;
  }
  // Make the rename itself durable; not every file system can sync a folder, which is fine.
  if (int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  unsaved_ = false;
}

}  // namespace vitrine
