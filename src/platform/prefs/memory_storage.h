#pragma once
// A preferences storage in memory: the text under one key of a shelf of named texts, damaged
// text set aside under a second key "<key>.damaged-<UTC time>". Tests look at the shelf after
// the store has taken the storage; a key/value storage of another platform works the same way.
//
//   auto shelf = std::make_shared<TextShelf>();
//   shelf->texts["prefs"] = R"({"language": "Deutsch"})";
//   Prefs prefs(std::make_unique<MemoryPrefsStorage>(shelf, "prefs"));
//   shelf->refusal = "the quota is used up";   // from now on every change fails
#include <map>
#include <memory>
#include <string>

#include "platform/prefs/storage.h"

namespace vitrine {

struct TextShelf {
  std::map<std::string, std::string, std::less<>> texts;
  std::string unreadable;  // not empty: reading fails with this reason
  std::string refusal;     // not empty: every write and every setting aside fails with it
};

class MemoryPrefsStorage final : public PrefsStorage {
 public:
  MemoryPrefsStorage(std::shared_ptr<TextShelf> shelf, std::string key)
      : shelf_(std::move(shelf)), key_(std::move(key)) {}

  std::string Where() const override;
  StoredText Read() override;
  Result<void> Write(std::string_view text) override;
  Result<std::string> MoveAside() override;
  Result<std::string> CopyAside(std::string_view bytes) override;

 private:
  // A key for damaged text that is not taken yet, or the refusal.
  Result<std::string> FreeAsideKey() const;

  std::shared_ptr<TextShelf> shelf_;
  std::string key_;
};

}  // namespace vitrine
