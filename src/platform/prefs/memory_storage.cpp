/*
 * Keeps the preferences text as one entry of a shared map, whose two reason strings make reads or
 * changes fail on demand. Each change checks the refusal before touching the map, so a refused one
 * alters nothing.
 */
#include "platform/prefs/memory_storage.h"

#include "platform/base/timestamp.h"
#include "platform/log/log.h"

namespace vitrine {
namespace {

std::string Named(std::string_view key) { return log::Quote(key) + " in memory"; }

}  // namespace

std::string MemoryPrefsStorage::Where() const { return Named(key_); }

StoredText MemoryPrefsStorage::Read() {
  if (!shelf_->unreadable.empty()) {
    // The fourth field must not be empty: the store refuses to save for as long as it holds that
    // reason.
    return {StoredText::Kind::Unreadable, {}, shelf_->unreadable,
            "what is there could not be read (" + shelf_->unreadable + ")"};
  }
  auto it = shelf_->texts.find(key_);
  if (it == shelf_->texts.end()) return {};
  // A text of exactly the limit is still read.
  if (it->second.size() > kMaxPrefsBytes) return {StoredText::Kind::TooLarge, {}, {}, {}};
  return {StoredText::Kind::Read, it->second, {}, {}};
}

Result<void> MemoryPrefsStorage::Write(std::string_view text) {
  if (!shelf_->refusal.empty()) return Fail(shelf_->refusal);
  shelf_->texts.insert_or_assign(key_, std::string(text));
  return {};
}

Result<std::string> MemoryPrefsStorage::FreeAsideKey() const {
  if (!shelf_->refusal.empty()) return Fail(shelf_->refusal);
  const std::string base = key_ + ".damaged-" + UtcTimestampNow();
  for (int attempt = 1;; ++attempt) {
    // With the base name taken, the second attempt tries "<base>-2".
    std::string key = attempt == 1 ? base : base + "-" + std::to_string(attempt);
    if (!shelf_->texts.contains(key)) return key;
  }
}

Result<std::string> MemoryPrefsStorage::MoveAside() {
  Result<std::string> aside = FreeAsideKey();
  if (!aside) return aside;
  // Extracting removes the entry, so the next read finds nothing stored; if the key was absent, an
  // empty text is set aside.
  auto node = shelf_->texts.extract(key_);
  shelf_->texts.emplace(*aside, node ? std::move(node.mapped()) : std::string());
  return Named(*aside);
}

Result<std::string> MemoryPrefsStorage::CopyAside(std::string_view bytes) {
  Result<std::string> aside = FreeAsideKey();
  if (!aside) return aside;
  shelf_->texts.emplace(*aside, std::string(bytes));
  return Named(*aside);
}

}  // namespace vitrine
