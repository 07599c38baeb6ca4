#include "platform/prefs/desktop_file.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "platform/log/log.h"
#include "platform/prefs/detail/files.h"

namespace vitrine {
namespace {

namespace fs = std::filesystem;
using namespace prefs_detail;

void CleanUpBeside(const fs::path& target) {
  if (std::size_t n = RemoveStaleTemps(target); n > 0) {
    log::Info("prefs: removed " + std::to_string(n) + " temporary file" + (n == 1 ? "" : "s") +
              " left by interrupted saves in " + Shown(FolderOf(target)));
  }
}

StoredText Unreadable(const std::string& reason, const std::string& held) {
  return {StoredText::Kind::Unreadable, {}, reason, held};
}

}  // namespace

fs::path PrefsFile::DefaultPath() {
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

std::string PrefsFile::Where() const { return Shown(file_); }

StoredText PrefsFile::Read() {
  const Result<Target> followed = FollowLinks(file_);
  if (!followed) {
    return Unreadable(followed.Error(), "what is there cannot be followed (" + followed.Error() + ")");
  }
  CleanUpBeside(followed->path);
  ReadResult read = ReadWhole(followed->path);
  switch (read.kind) {
    case ReadResult::Kind::Absent: return {};
    case ReadResult::Kind::TooLarge: return {StoredText::Kind::TooLarge, {}, {}, {}};
    case ReadResult::Kind::Read: return {StoredText::Kind::Read, std::move(read.bytes), {}, {}};
    case ReadResult::Kind::Unreadable: break;
  }
  return Unreadable(read.reason, "what is there could not be read (" + read.reason + ")");
}

Result<std::string> PrefsFile::MoveAside() {
  const Result<Target> followed = FollowLinks(file_);
  if (!followed) return Fail(followed.Error());
  fs::path aside;
  if (const int error = RenameAside(followed->path, aside); error != 0) return Fail(OsReason(error));
  SyncFolder(FolderOf(followed->path));
  return Shown(aside);
}

Result<std::string> PrefsFile::CopyAside(std::string_view bytes) {
  const Result<Target> followed = FollowLinks(file_);
  if (!followed) return Fail(followed.Error());
  const fs::path& target = followed->path;
  // The copy is written as a temporary file first and then given its name, so that a copy is
  // either whole or absent.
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
  if (!failure.empty()) return Fail(failure);
  SyncFolder(FolderOf(target));
  return Shown(aside);
}

Result<void> PrefsFile::Write(std::string_view text) {
  // Through a symbolic link, the file at the end of the chain is replaced and the links stay.
  const Result<Target> followed = FollowLinks(file_);
  if (!followed) return Fail(followed.Error());
  const Target& target = *followed;
  const fs::path folder = FolderOf(target.path);
  if (!target.via_link) {
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec) return Fail("cannot create folder " + Shown(folder) + " (" + ec.message() + ")");
  } else if (struct stat st; ::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    // A link into a folder that is gone (an unmounted drive, a moved dotfile repository):
    // making folders there would scatter files where the user does not look.
    return Fail("it is a symbolic link to " + Shown(target.path) + ", whose folder does not exist");
  }
  CleanUpBeside(target.path);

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
  if (!failure.empty()) return Fail(failure);
  SyncFolder(folder);
  return {};
}

}  // namespace vitrine
