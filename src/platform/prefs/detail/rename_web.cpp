// The page's file system lives in its own memory, and only this page's one thread writes it:
// nothing can come between the check and the rename.
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>

#include "platform/prefs/detail/rename.h"

namespace vitrine::prefs_detail {

int RenameNoReplace(const std::filesystem::path& from, const std::filesystem::path& to) {
  struct stat st;
  if (lstat(to.c_str(), &st) == 0) return EEXIST;
  return std::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

}  // namespace vitrine::prefs_detail
