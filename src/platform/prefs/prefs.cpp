#include "platform/prefs/prefs.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <optional>
#include <vector>

#include "platform/log/log.h"
#include "platform/prefs/detail/files.h"
#include "platform/text/utf8.h"

namespace vitrine {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;
using namespace prefs_detail;


void CleanUpBeside(const fs::path& target) {
  if (std::size_t n = RemoveStaleTemps(target); n > 0) {
    log::Info("prefs: removed " + std::to_string(n) + " temporary file" + (n == 1 ? "" : "s") +
              " left by interrupted saves in " + Shown(FolderOf(target)));
  }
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
  if (auto bad = text::FirstInvalidUtf8(bytes)) {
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
  if (text::FirstInvalidUtf8(key)) {
    log::Error("prefs: refused key " + log::Quote(key) + " for " + Shown(file_) +
               ": the key is not valid UTF-8");
    return;
  }
  if (text::FirstInvalidUtf8(value)) {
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
  const Result<Target> followed = FollowLinks(file_);
  if (!followed) {
    keep_file_reason_ = "what is there cannot be followed (" + followed.Error() + ")";
    log::Error("prefs: cannot read " + Shown(file_) + ": " + followed.Error() +
               "; starting with empty preferences, kept for this run only");
    return;
  }
  const Target& target = *followed;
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
  Result<TempFile> temp = WriteTemp(target, bytes, ModeFor(target));
  std::string failure = temp.Error();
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
    if (const Result<Target> followed = FollowLinks(file_)) {
      const Target& target = *followed;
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
  const Result<Target> followed = FollowLinks(file_);
  if (!followed) {
    unsaved_ = true;
    log::Error("prefs: cannot save " + Shown(file_) + ": " + followed.Error() + kept);
    return;
  }
  const Target& target = *followed;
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
  Result<TempFile> temp = WriteTemp(target.path, text, ModeFor(target.path));
  std::string failure = temp.Error();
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
