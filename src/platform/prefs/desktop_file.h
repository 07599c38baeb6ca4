#pragma once
// The desktop's preferences storage: one file in the user's config folder, replaced
// atomically on every change.
//
//   vitrine::Prefs prefs(vitrine::PrefsInFile(vitrine::PrefsFile::DefaultPath()));
//
// How the store's rules (prefs.h) fall on a file:
// - a damaged file is renamed to "<name>.damaged-<UTC time>"; the copy of a file with dropped
//   entries is written beside it under such a name;
// - a file that exists but cannot be read (a folder at the path, no permission, a chain of
//   links that loops) is never written over during the run;
// - a failed write names the file and the OS reason (folder cannot be made, disk full, path
//   taken by a folder, ...) and leaves the file on disk as it was.
//
// A path that is a symbolic link is written through: the file at the end of its chain of links
// (relative links resolve from their own folder) is replaced in its own folder, and the links
// stay as they are. A link to a file that does not exist yet creates that file, as a link
// made by a dotfile manager expects, but no folder is made where a link points. A chain that
// loops is an error line; the store then starts empty and writes nothing.
//
// Every save writes a temporary file ".<name>.tmp-XXXXXX" beside the file, holds a lock on it
// while writing and renames it over the file. A save killed mid-way leaves its temporary file
// behind; opening the store and every save remove such files, but only unlocked ones of that
// exact name pattern owned by this user, so that another instance's save in progress and
// other people's files are left alone.
//
// Two processes may save the same file at once; each save is whole and the last one wins.
#include <filesystem>
#include <memory>

#include "platform/prefs/storage.h"

namespace vitrine {

class PrefsFile final : public PrefsStorage {
 public:
  explicit PrefsFile(std::filesystem::path file) : file_(std::move(file)) {}

  // $XDG_CONFIG_HOME/vitrine/prefs.json when that variable holds an absolute path, else
  // $HOME/.config/vitrine/prefs.json (the account's home folder when HOME is unset).
  static std::filesystem::path DefaultPath();

  const std::filesystem::path& File() const { return file_; }

  std::string Where() const override;
  StoredText Read() override;
  Result<void> Write(std::string_view text) override;
  Result<std::string> MoveAside() override;
  Result<std::string> CopyAside(std::string_view bytes) override;

 private:
  std::filesystem::path file_;
};

inline std::unique_ptr<PrefsStorage> PrefsInFile(std::filesystem::path file) {
  return std::make_unique<PrefsFile>(std::move(file));
}

}  // namespace vitrine
