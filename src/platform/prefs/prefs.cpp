#include "platform/prefs/prefs.h"

#include <nlohmann/json.hpp>
#include <optional>
#include <vector>

#include "platform/log/log.h"
#include "platform/text/utf8.h"

namespace vitrine {
namespace {

using Json = nlohmann::json;

std::string TooLarge() { return "larger than " + std::to_string(kMaxPrefsBytes >> 20) + " MiB"; }

// How many dropped entries are named one by one in the log; the rest are counted.
constexpr std::size_t kNamedDrops = 8;

// A stored text read: either wholly unusable (`damage`), or its string entries and the
// entries of other types that are dropped.
struct Parsed {
  std::optional<std::string> damage;
  std::map<std::string, std::string, std::less<>> entries;
  std::vector<std::string> dropped;  // "<quoted key>: its value is ...", the first kNamedDrops
  std::size_t dropped_count = 0;
};

std::string WithArticle(std::string_view type) {
  if (type == "null") return "null";
  const bool vowel = !type.empty() && std::string_view("aeiou").find(type[0]) != std::string_view::npos;
  return (vowel ? "an " : "a ") + std::string(type);
}

Parsed Parse(const std::string& bytes) {
  Parsed parsed;
  // A storage may stop reading at the limit or not; the rule is the same for all of them.
  if (bytes.size() > kMaxPrefsBytes) {
    parsed.damage = TooLarge();
    return parsed;
  }
  if (auto bad = text::FirstInvalidUtf8(bytes)) {
    parsed.damage = "not UTF-8 text: invalid byte at offset " + std::to_string(*bad);
    return parsed;
  }
  // JSON has no place for a raw NUL byte (inside a string it must be escaped), but the parser
  // takes one outside a string for the end of the text and would quietly ignore the rest.
  if (auto nul = bytes.find('\0'); nul != std::string::npos) {
    parsed.damage = "not JSON: a NUL byte at offset " + std::to_string(nul);
    return parsed;
  }
  Json doc;
  // Drops the library's "[json.exception.parse_error.101] " prefix.
  auto reason = [](const Json::exception& e) {
    std::string message = e.what();
    if (auto end = message.find("] "); message.starts_with("[") && end != std::string::npos) {
      message.erase(0, end + 2);
    }
    return log::Excerpt(message, 512);
  };
  try {
    doc = Json::parse(bytes);
  } catch (const Json::parse_error& e) {
    parsed.damage = "not JSON: " + reason(e);
    return parsed;
  } catch (const Json::exception& e) {
    // Well-formed, but past what the parser can hold (a number beyond the range of a double).
    // It stops there, so the entries after it cannot be read either.
    parsed.damage = "JSON that cannot be read: " + reason(e);
    return parsed;
  }
  if (!doc.is_object()) {
    parsed.damage = std::string("not a JSON object but ") + doc.type_name();
    return parsed;
  }
  for (auto& [key, value] : doc.items()) {
    if (value.is_string()) {
      parsed.entries.emplace(key, std::move(value.get_ref<std::string&>()));
    } else if (parsed.dropped_count++ < kNamedDrops) {
      parsed.dropped.push_back(log::Quote(key) + ": its value is " +
                               WithArticle(value.type_name()) + ", not a string");
    }
  }
  return parsed;
}

}  // namespace

Prefs::Prefs(std::unique_ptr<PrefsStorage> storage) : storage_(std::move(storage)) { Load(); }

std::string Prefs::GetString(std::string_view key) const {
  auto it = values_.find(key);
  return it == values_.end() ? std::string() : it->second;
}

bool Prefs::HasKey(std::string_view key) const { return values_.find(key) != values_.end(); }

void Prefs::SetString(std::string_view key, std::string_view value) {
  // The file is JSON, which holds only Unicode text; refusing here keeps every later save
  // possible instead of failing each one.
  if (text::FirstInvalidUtf8(key)) {
    log::Error("prefs: refused key " + log::Quote(key) + " for " + Where() +
               ": the key is not valid UTF-8");
    return;
  }
  if (text::FirstInvalidUtf8(value)) {
    log::Error("prefs: refused the value of key " + log::Quote(key) + " for " + Where() +
               ": the value is not valid UTF-8");
    return;
  }
  values_.insert_or_assign(std::string(key), std::string(value));
  Save();
}

void Prefs::DeleteKey(std::string_view key) {
  auto it = values_.find(key);
  if (it == values_.end() && !unsaved_) return;
  if (it != values_.end()) values_.erase(it);
  Save();
}

void Prefs::Load() {
  StoredText stored = storage_->Read();
  switch (stored.kind) {
    case StoredText::Kind::Absent:
      return;
    case StoredText::Kind::Unreadable:
      keep_stored_reason_ = stored.held;
      log::Error("prefs: cannot read " + Where() + ": " + stored.reason +
                 "; starting with empty preferences, kept for this run only");
      return;
    case StoredText::Kind::TooLarge:
      SetAsideWhole(TooLarge());
      return;
    case StoredText::Kind::Read:
      break;
  }
  Parsed parsed = Parse(stored.bytes);
  if (parsed.damage) {
    SetAsideWhole(*parsed.damage);
    return;
  }
  values_ = std::move(parsed.entries);
  if (parsed.dropped_count == 0) return;
  for (const std::string& drop : parsed.dropped) {
    log::Warning("prefs: " + Where() + ": dropped the entry " + drop);
  }
  if (parsed.dropped_count > parsed.dropped.size()) {
    log::Warning("prefs: " + Where() + ": dropped " +
                 std::to_string(parsed.dropped_count - parsed.dropped.size()) +
                 " more entries whose values are not strings");
  }
  if (KeepCopyAside(stored.bytes)) Save();
}

void Prefs::SetAsideWhole(const std::string& what) {
  const Result<std::string> aside = storage_->MoveAside();
  if (aside) {
    damaged_in_place_ = false;
    keep_stored_reason_.clear();
    log::Warning("prefs: " + Where() + " is damaged (" + what + "); set aside as " + *aside +
                 "; starting with empty preferences");
  } else {
    damaged_in_place_ = true;
    keep_stored_reason_ = "the damaged file there could not be set aside (" + aside.Error() + ")";
    log::Warning("prefs: " + Where() + " is damaged (" + what + ") and could not be set aside (" +
                 aside.Error() + "); starting with empty preferences; the file is left as it is");
  }
}

bool Prefs::KeepCopyAside(const std::string& bytes) {
  // The damaged text stays in place until its copy is safe.
  const Result<std::string> aside = storage_->CopyAside(bytes);
  if (!aside) {
    damaged_in_place_ = true;
    keep_stored_reason_ = "a copy of the damaged file there could not be kept (" + aside.Error() + ")";
    log::Warning("prefs: " + Where() + ": could not keep a copy of the file as it was (" +
                 aside.Error() + "); the file is left as it is");
    return false;
  }
  damaged_in_place_ = false;
  keep_stored_reason_.clear();
  log::Warning("prefs: " + Where() + ": the other entries are kept; the file as it was is kept as " +
               *aside);
  return true;
}

void Prefs::Save() {
  const std::string kept = "; the change is kept for this run only";
  if (damaged_in_place_) {
    // Try again to put the damaged text out of the way before writing a fresh one.
    StoredText stored = storage_->Read();
    if (stored.kind == StoredText::Kind::TooLarge) {
      SetAsideWhole(TooLarge());
    } else if (stored.kind == StoredText::Kind::Read) {
      Parsed parsed = Parse(stored.bytes);
      if (parsed.damage) {
        SetAsideWhole(*parsed.damage);
      } else if (parsed.dropped_count > 0) {
        KeepCopyAside(stored.bytes);
      }
    } else if (stored.kind == StoredText::Kind::Absent) {
      damaged_in_place_ = false;
      keep_stored_reason_.clear();
    }
  }
  if (!keep_stored_reason_.empty()) {
    unsaved_ = true;
    log::Error("prefs: not saving " + Where() + ": " + keep_stored_reason_ +
               ", so it is left as it is" + kept);
    return;
  }

  Json doc = Json::object();
  for (const auto& [key, value] : values_) doc[key] = value;
  if (const Result<void> written = storage_->Write(doc.dump(2) + "\n"); !written) {
    unsaved_ = true;
    log::Error("prefs: cannot save " + Where() + ": " + written.Error() + kept);
    return;
  }
  unsaved_ = false;
}

}  // namespace vitrine
