#pragma once
// The persistent key/value preferences store: one small JSON object of strings in the user's
// config folder, rewritten atomically on every change.
//
//   vitrine::Prefs prefs(vitrine::Prefs::DefaultPath());
//   if (!prefs.HasKey("language")) prefs.SetString("language", "English");
//   std::string language = prefs.GetString("language");
//
// Failures never lose data and never stop the app:
// - a damaged file (not UTF-8, not JSON or JSON past what the parser holds, not an object,
//   larger than 8 MiB) is renamed to "<name>.damaged-<UTC time>" and the store starts empty,
//   with a warning;
// - an entry whose value is not a string is dropped with a warning naming its key; the other
//   entries are kept, the file as it was is copied to "<name>.damaged-<UTC time>" and the file
//   is rewritten without the dropped entries;
// - a failed write (folder cannot be made, disk full, path taken by a folder, ...) is an error
//   line naming the file and the OS reason; the change is kept in memory for the run and the
//   file on disk is left as it was;
// - a file that exists but cannot be read is never written over during the run.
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
// Main thread only: an instance is not to be shared between threads. Two processes may save
// the same file at once; each save is whole and the last one wins.
#include <filesystem>
#include <map>
#include <string>
#include <string_view>

namespace vitrine {

class Prefs {
 public:
  // Reads the file now; an absent file is an empty store.
  explicit Prefs(std::filesystem::path file);

  // $XDG_CONFIG_HOME/vitrine/prefs.json when that variable holds an absolute path, else
  // $HOME/.config/vitrine/prefs.json (the account's home folder when HOME is unset).
  static std::filesystem::path DefaultPath();

  std::string GetString(std::string_view key) const;  // "" when absent
  bool HasKey(std::string_view key) const;

  // Both write the file at once. A key or value that is not valid UTF-8 cannot be stored in
  // the file: it is refused with an error line and nothing changes.
  void SetString(std::string_view key, std::string_view value);
  void DeleteKey(std::string_view key);  // an absent key changes nothing

  const std::filesystem::path& File() const { return file_; }

 private:
  void Load();
  // Both act on `target`, the file at the end of the path's links, and set the flags below.
  void SetAsideWhole(const std::filesystem::path& target, const std::string& what);
  bool KeepCopyAside(const std::filesystem::path& target, const std::string& bytes);
  void Save();

  std::filesystem::path file_;
  std::map<std::string, std::string, std::less<>> values_;
  // Why the file on disk must not be replaced this run (it exists but could not be read, or it
  // is damaged and could not be set aside); empty when saving is allowed.
  std::string keep_file_reason_;
  bool damaged_in_place_ = false;  // damaged file still in place: retry setting it aside first
  bool unsaved_ = false;           // the last save failed: memory is ahead of the file
};

}  // namespace vitrine
