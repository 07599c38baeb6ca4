#pragma once
// The persistent key/value preferences store: one small JSON object of strings, rewritten
// whole on every change. Where the text lives is its storage (storage.h): a file in the
// user's config folder on the desktop (desktop_file.h, which also says how links, temporary
// files and locks are handled there).
//
//   vitrine::Prefs prefs(vitrine::PrefsInFile(vitrine::PrefsFile::DefaultPath()));
//   if (!prefs.HasKey("language")) prefs.SetString("language", "English");
//   std::string language = prefs.GetString("language");
//
// Failures never lose data and never stop the app, whatever the storage:
// - a damaged text (not UTF-8, not JSON or JSON past what the parser holds, not an object,
//   larger than 8 MiB) is set aside as "<name>.damaged-<UTC time>" and the store starts empty,
//   with a warning;
// - an entry whose value is not a string is dropped with a warning naming its key; the other
//   entries are kept, the text as it was is copied to "<name>.damaged-<UTC time>" and the
//   text is rewritten without the dropped entries;
// - a failed write (for a file: folder cannot be made, disk full, path taken by a folder, ...)
//   is an error line naming the storage and the reason; the change is kept in memory for the
//   run and what is stored is left as it was;
// - what exists but cannot be read is never written over during the run, nor is damaged text
//   that could not be set aside.
//
// Main thread only: an instance is not to be shared between threads.
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "platform/prefs/storage.h"

namespace vitrine {

class Prefs {
 public:
  // Reads `storage` now (the store owns it); nothing stored is an empty store.
  explicit Prefs(std::unique_ptr<PrefsStorage> storage);

  std::string GetString(std::string_view key) const;  // "" when absent
  bool HasKey(std::string_view key) const;

  // Both write at once. A key or value that is not valid UTF-8 cannot be stored in JSON: it
  // is refused with an error line and nothing changes.
  void SetString(std::string_view key, std::string_view value);
  void DeleteKey(std::string_view key);  // an absent key changes nothing

  // The storage as log lines name it.
  std::string Where() const { return storage_->Where(); }

 private:
  void Load();
  // Both set the flags below.
  void SetAsideWhole(const std::string& what);
  bool KeepCopyAside(const std::string& bytes);
  void Save();

  std::unique_ptr<PrefsStorage> storage_;
  std::map<std::string, std::string, std::less<>> values_;
  // Why what is stored must not be replaced this run (it exists but could not be read, or it
  // is damaged and could not be set aside); empty when saving is allowed.
  std::string keep_stored_reason_;
  bool damaged_in_place_ = false;  // damaged text still in place: retry setting it aside first
  bool unsaved_ = false;           // the last save failed: memory is ahead of the storage
};

}  // namespace vitrine
