#pragma once
// The file-system steps of the preferences file (desktop_file.cpp; the offscreen renderer
// writes its pictures the same way): following a chain of symbolic links, writing a locked
// temporary file beside the target, removing the ones killed saves left, reading a file whole
// with a size limit, and setting a damaged file aside under a free name. None of them logs; failures come back as values (Result).
#include <sys/types.h>

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/log/result.h"
#include "platform/prefs/storage.h"

namespace vitrine::prefs_detail {

std::string OsReason(int error);

// A path as it appears in a message: quoted, escaped, bounded (paths come from the command
// line, the environment and the targets of symbolic links).
std::string Shown(const std::filesystem::path& path);

// `file`'s folder, "." for a bare name.
std::filesystem::path FolderOf(const std::filesystem::path& file);

// Where the preferences live: the path itself, or, when it is a symbolic link, whatever the
// end of its chain of links names (it may not exist yet).
struct Target {
  std::filesystem::path path;
  bool via_link = false;
};

// Follows `file` through any chain of symbolic links, each relative one from its own folder.
// A chain that comes back to a link it has passed, or is longer than the kernel would follow,
// fails, as does one that cannot be followed; the message says why.
Result<Target> FollowLinks(const std::filesystem::path& file);

// Temporary files are written beside the file they become, as ".<name>.tmp-XXXXXX", and hold
// an exclusive lock while their writer lives. A writer killed mid-way leaves one behind; its
// lock went with it, which is how a later clean-up tells it from another instance's save in
// progress.
struct TempFile {
  std::filesystem::path path;
  int fd = -1;  // open and locked: close it once the file has its final name
};

// Writes `bytes` to a new temporary file beside `target` with the given permissions and
// flushes it. On failure nothing is left behind and the message says what went wrong.
Result<TempFile> WriteTemp(const std::filesystem::path& target, std::string_view bytes, mode_t mode);

// Removes what killed saves left beside `target`: only regular files of this user whose name
// has the exact pattern above and that no live writer holds locked. Returns how many.
std::size_t RemoveStaleTemps(const std::filesystem::path& target);

// Makes the renames in `folder` durable; not every file system can sync a folder, which is fine.
void SyncFolder(const std::filesystem::path& folder);

// Permissions for a file that replaces `target`: its own, or private to the owner when new.
mode_t ModeFor(const std::filesystem::path& target);

// Read no further than what the store would take.
inline constexpr std::size_t kMaxFileBytes = kMaxPrefsBytes;

// Outcome of reading the file (by the rules of files::ReadBounded, platform/base/read_file.h):
// its bytes, or that it is absent, or why it could not be read.
struct ReadResult {
  enum class Kind { Absent, Read, TooLarge, Unreadable } kind;
  std::string bytes;
  std::string reason;
};

ReadResult ReadWhole(const std::filesystem::path& file);

// Renames `from` to a free "<target>.damaged-<UTC time>" name (`target` defaults to `from`;
// a counter is added when several come in the same second, and an earlier copy is never
// replaced) and says which in `aside`. Returns 0 or the OS error.
int RenameAside(const std::filesystem::path& from, std::filesystem::path& aside,
                const std::filesystem::path& target = {});

}  // namespace vitrine::prefs_detail
