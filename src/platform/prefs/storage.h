#pragma once
// Where the preferences store (prefs.h) keeps its text. The store holds every rule (what a
// damaged text is, what is dropped, when nothing may be written); a storage only reads and
// writes one whole text and sets damaged text aside. One backend per platform: a file on the
// desktop (desktop_file.h); MemoryPrefsStorage (memory_storage.h) in tests, and the model for
// a key/value storage such as a browser's.
//
//   Prefs prefs(PrefsInFile(PrefsFile::DefaultPath()));        // the desktop
//   Prefs prefs(std::make_unique<MemoryPrefsStorage>(shelf, "prefs"));   // tests
//
// A storage is used by one store on the main thread; its methods do not log their failures,
// they return them, worded to follow the store's "cannot save <where>: ".
#include <cstddef>
#include <string>
#include <string_view>

#include "platform/log/result.h"

namespace vitrine {

// The preferences are a few hundred bytes; a text this large is not theirs, and holding it
// whole would only cost memory.
inline constexpr std::size_t kMaxPrefsBytes = std::size_t{8} << 20;

// What a storage holds at the moment it is read.
struct StoredText {
  enum class Kind {
    Absent,      // nothing stored yet: an empty store
    Read,        // `bytes`, all of it
    TooLarge,    // more than kMaxPrefsBytes, left unread
    Unreadable,  // something is there that could not be read
  } kind = Kind::Absent;
  std::string bytes;
  // Unreadable: why, to follow "cannot read <where>: "; and why what is there must not be
  // replaced this run, to follow "not saving <where>: ".
  std::string reason;
  std::string held;
};

class PrefsStorage {
 public:
  virtual ~PrefsStorage() = default;

  // How log lines name it (quoted and bounded: a path, a key).
  virtual std::string Where() const = 0;

  virtual StoredText Read() = 0;

  // Replaces what is stored by `text` in one step: a reader, or a crash, sees the old text or
  // the new one, never part of either. On failure what was stored is as it was.
  virtual Result<void> Write(std::string_view text) = 0;

  // Both keep damaged text under a free name "<name>.damaged-<UTC time>" (a counter is added
  // when one is taken; an earlier one is never replaced) and return that name as log lines
  // show it. MoveAside moves what is stored there, so that the storage then reads as Absent;
  // CopyAside keeps `bytes` (what was read) there and leaves what is stored in place.
  virtual Result<std::string> MoveAside() = 0;
  virtual Result<std::string> CopyAside(std::string_view bytes) = 0;
};

}  // namespace vitrine
