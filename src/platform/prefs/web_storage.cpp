#include "platform/prefs/web_storage.h"

#include <emscripten/em_js.h>
#include <emscripten/emscripten.h>

#include "platform/base/timestamp.h"
#include "platform/log/log.h"

// Each call that fails says why in Module.vitrinePrefsProblem: the browser's exception, named
// ("QuotaExceededError: ...").
// The stored text's length in UTF-8 bytes; -1 when nothing is stored, -2 when the storage
// cannot be used (the reason in Module.vitrinePrefsProblem).
EM_JS(double, vitrine_prefs_length, (const char* key), {
  Module.vitrinePrefsProblem = "";
  try {
    var v = window.localStorage.getItem(UTF8ToString(key));
    return v === null ? -1 : lengthBytesUTF8(v);
  } catch (e) {
    Module.vitrinePrefsProblem = e.name + ": " + e.message;
    return -2;
  }
});

// The stored text as UTF-8 into `buffer` (`size` bytes and its terminating NUL); the bytes
// written, or -1 when it is no longer there or cannot be read.
EM_JS(int, vitrine_prefs_read, (const char* key, char* buffer, int size), {
  try {
    var v = window.localStorage.getItem(UTF8ToString(key));
    return v === null ? -1 : stringToUTF8(v, buffer, size + 1);
  } catch (e) {
    Module.vitrinePrefsProblem = e.name + ": " + e.message;
    return -1;
  }
});

// Stores the `length` bytes of UTF-8 at `text` under `key`: 1, or 0 with the reason noted.
EM_JS(int, vitrine_prefs_write, (const char* key, const char* text, int length), {
  Module.vitrinePrefsProblem = "";
  try {
    window.localStorage.setItem(UTF8ToString(key), UTF8ToString(text, length));
    return 1;
  } catch (e) {
    Module.vitrinePrefsProblem = e.name + ": " + e.message;
    return 0;
  }
});

// Moves what is stored under `from` to `to` (which is free): 1, or 0 with the reason noted.
EM_JS(int, vitrine_prefs_move, (const char* from, const char* to), {
  Module.vitrinePrefsProblem = "";
  try {
    var s = window.localStorage;
    var v = s.getItem(UTF8ToString(from));
    s.setItem(UTF8ToString(to), v === null ? "" : v);
    s.removeItem(UTF8ToString(from));
    return 1;
  } catch (e) {
    Module.vitrinePrefsProblem = e.name + ": " + e.message;
    return 0;
  }
});

// 1 when `key` holds something, 0 when not, -1 when the storage cannot be asked.
EM_JS(int, vitrine_prefs_taken, (const char* key), {
  try {
    return window.localStorage.getItem(UTF8ToString(key)) === null ? 0 : 1;
  } catch (e) {
    Module.vitrinePrefsProblem = e.name + ": " + e.message;
    return -1;
  }
});

// The reason the last call noted, into `buffer`.
EM_JS(void, vitrine_prefs_problem, (char* buffer, int size), {
  stringToUTF8(String(Module.vitrinePrefsProblem || "the browser gave no reason"), buffer, size);
});

namespace vitrine {
namespace {

std::string Problem() {
  char text[512];
  vitrine_prefs_problem(text, int(sizeof text));
  return text;
}

// The browser's refusal, worded for "cannot save <where>: ".
std::string Refusal() {
  std::string why = Problem();
  if (why.rfind("QuotaExceededError", 0) == 0) return "the browser's storage for this site is full (" + why + ")";
  return "the browser refused to store it (" + why + ")";
}

class LocalStorage final : public PrefsStorage {
 public:
  explicit LocalStorage(std::string key) : key_(std::move(key)) {}

  std::string Where() const override { return Named(key_); }

  StoredText Read() override {
    const double length = vitrine_prefs_length(key_.c_str());
    if (length == -1) return {};
    if (length == -2) {
      const std::string why = "the browser does not let this page use its storage (" + Problem() + ")";
      return {StoredText::Kind::Unreadable, {}, why, "the browser's storage cannot be used"};
    }
    if (length > double(kMaxPrefsBytes)) return {StoredText::Kind::TooLarge, {}, {}, {}};
    std::string bytes(std::size_t(length), '\0');
    const int read = vitrine_prefs_read(key_.c_str(), bytes.data(), int(bytes.size()));
    if (read < 0) return {};  // gone since it was measured
    bytes.resize(std::size_t(read));
    return {StoredText::Kind::Read, std::move(bytes), {}, {}};
  }

  Result<void> Write(std::string_view text) override {
    const std::string copy(text);
    if (!vitrine_prefs_write(key_.c_str(), copy.c_str(), int(copy.size()))) return Fail(Refusal());
    return {};
  }

  Result<std::string> MoveAside() override {
    Result<std::string> aside = FreeAsideKey();
    if (!aside) return aside;
    if (!vitrine_prefs_move(key_.c_str(), aside->c_str())) return Fail(Refusal());
    return Named(*aside);
  }

  Result<std::string> CopyAside(std::string_view bytes) override {
    Result<std::string> aside = FreeAsideKey();
    if (!aside) return aside;
    const std::string copy(bytes);
    if (!vitrine_prefs_write(aside->c_str(), copy.c_str(), int(copy.size()))) return Fail(Refusal());
    return Named(*aside);
  }

 private:
  static std::string Named(std::string_view key) { return log::Quote(key) + " in the browser's storage"; }

  Result<std::string> FreeAsideKey() const {
    const std::string base = key_ + ".damaged-" + UtcTimestampNow();
    for (int attempt = 1;; ++attempt) {
      std::string key = attempt == 1 ? base : base + "-" + std::to_string(attempt);
      const int taken = vitrine_prefs_taken(key.c_str());
      if (taken < 0) return Fail("the browser does not let this page use its storage (" + Problem() + ")");
      if (taken == 0) return key;
    }
  }

  std::string key_;
};

}  // namespace

std::unique_ptr<PrefsStorage> PrefsInLocalStorage(std::string key) {
  return std::make_unique<LocalStorage>(std::move(key));
}

}  // namespace vitrine
