#include "platform/prefs/detail/files.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <set>
#include <vector>

#include "platform/base/read_file.h"
#include "platform/base/timestamp.h"
#include "platform/log/log.h"
#include "platform/prefs/detail/rename.h"

namespace vitrine::prefs_detail {
namespace {

namespace fs = std::filesystem;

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

// The kernel follows at most this many symbolic links while resolving one path.
constexpr int kMaxLinks = 40;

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

}  // namespace

std::string OsReason(int error) { return std::strerror(error); }

std::string Shown(const fs::path& path) { return log::Quote(path.string(), 1024); }

Result<Target> FollowLinks(const fs::path& file) {
  Target target{file, false};
  // A relative link resolves from the folder it sits in, so a link seen a second time through
  // the same folder means the chain goes round for ever.
  std::set<std::array<std::uint64_t, 4>> seen;
  for (int hops = 0;; ++hops) {
    struct stat link;
    if (::lstat(target.path.c_str(), &link) != 0) {
      // Absent (ENOTDIR: some folder on the way is a file): a file would be made here.
      if (errno == ENOENT || errno == ENOTDIR) return target;
      return Fail("cannot look at " + Shown(target.path) + " (" + OsReason(errno) + ")");
    }
    if (!S_ISLNK(link.st_mode)) return target;
    fs::path folder = target.path.parent_path();
    struct stat in;
    if (::stat(folder.empty() ? "." : folder.c_str(), &in) != 0) {
      return Fail("cannot look at the folder of " + Shown(target.path) + " (" + OsReason(errno) + ")");
    }
    if (!seen.insert({link.st_dev, link.st_ino, in.st_dev, in.st_ino}).second) {
      return Fail("it is a symbolic link whose chain loops back to " + Shown(target.path));
    }
    if (hops == kMaxLinks) {
      return Fail("it is a chain of more than " + std::to_string(kMaxLinks) + " symbolic links");
    }
    std::error_code ec;
    fs::path next = fs::read_symlink(target.path, ec);
    if (ec) {
      return Fail("cannot read the symbolic link " + Shown(target.path) + " (" + ec.message() + ")");
    }
    target.path = next.is_absolute() || folder.empty() ? next : folder / next;
    target.via_link = true;
  }
}

fs::path FolderOf(const fs::path& file) {
  fs::path folder = file.parent_path();
  return folder.empty() ? fs::path(".") : folder;
}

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

Result<TempFile> WriteTemp(const fs::path& target, std::string_view bytes, mode_t mode) {
  const fs::path folder = FolderOf(target);
  TempFile temp;
  // A clean-up in another instance may open and lock a fresh file before its writer does,
  // and then remove it; the writer sees its file unlinked and starts over.
  for (int attempt = 0;; ++attempt) {
    std::string name = (folder / TempPrefix(target)).string() + std::string(kTempRandomChars, 'X');
    temp.fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (temp.fd < 0) {
      return Fail("cannot create a temporary file in " + Shown(folder) + " (" + OsReason(errno) + ")");
    }
    temp.path = name;
    while (::flock(temp.fd, LOCK_EX) != 0 && errno == EINTR) {
    }
    struct stat st;
    if (::fstat(temp.fd, &st) == 0 && st.st_nlink > 0) break;
    ::close(temp.fd);
    if (attempt == 8) {
      return Fail("its temporary files in " + Shown(folder) + " kept being removed");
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
    const std::string failure = step + " failed (" + OsReason(errno) + ")";
    ::unlink(temp.path.c_str());
    ::close(temp.fd);
    return Fail(failure);
  }
  return temp;
}

void SyncFolder(const fs::path& folder) {
  if (int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
}

mode_t ModeFor(const fs::path& target) {
  struct stat st;
  if (::stat(target.c_str(), &st) == 0 && S_ISREG(st.st_mode)) return st.st_mode & 07777;
  return 0600;
}

ReadResult ReadWhole(const fs::path& file) {
  files::ReadResult got = files::ReadBounded(file.string(), {.maxBytes = kMaxFileBytes});
  switch (got.kind) {
    case files::ReadResult::Kind::Read: return {ReadResult::Kind::Read, std::move(got.bytes), {}};
    case files::ReadResult::Kind::Absent: return {ReadResult::Kind::Absent, {}, {}};
    case files::ReadResult::Kind::TooLarge: return {ReadResult::Kind::TooLarge, {}, std::move(got.reason)};
    case files::ReadResult::Kind::Refused: break;
  }
  return {ReadResult::Kind::Unreadable, {}, std::move(got.reason)};
}

int RenameAside(const fs::path& from, fs::path& aside, const fs::path& target) {
  const std::string base = (target.empty() ? from : target).string() + ".damaged-" + UtcTimestampNow();
  int error = 0;
  for (int attempt = 1; attempt <= 100; ++attempt) {
    aside = attempt == 1 ? base : base + "-" + std::to_string(attempt);
    error = RenameNoReplace(from, aside);
    if (error != EEXIST) break;
  }
  return error;
}

}  // namespace vitrine::prefs_detail
