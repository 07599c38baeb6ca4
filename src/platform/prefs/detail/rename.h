#pragma once
// Renaming without replacing, the one call of the store whose system call differs by
// platform: rename_linux.cpp (renameat2) and rename_web.cpp (the browser's memory file system).
#include <filesystem>

namespace vitrine::prefs_detail {

// Renames `from` to `to` unless `to` exists. Returns 0 or the OS error (EEXIST when taken).
int RenameNoReplace(const std::filesystem::path& from, const std::filesystem::path& to);

}  // namespace vitrine::prefs_detail
