#pragma once
// The browser's preferences storage: the same JSON text as the desktop's file, under one key
// of the page's local storage (kept across reloads and visits, per site).
//
//   vitrine::Prefs prefs(vitrine::PrefsInLocalStorage("vitrine.prefs"));
//
// How the store's rules (prefs.h) fall on it:
// - damaged text is moved to "<key>.damaged-<UTC time>" (a counter added when that is taken);
//   the copy of a text with dropped entries is kept under such a key beside it;
// - storage the page may not use (a private window that refuses it, storage turned off: the
//   browser throws on touching it) reads as unreadable: one error line, the preferences are
//   kept in memory for the visit and nothing is written;
// - a write the browser refuses (its quota used up) names the reason and leaves what is
//   stored as it was; the change is kept for the visit.
// Each write is one setItem, whole or not at all. The text is read and written as UTF-8 on our
// side; a value some other code stored that is not text we wrote (lone UTF-16 surrogates come
// out as bytes that are not UTF-8) is damaged text by the store's rules.
#include <memory>
#include <string>

#include "platform/prefs/storage.h"

namespace vitrine {

std::unique_ptr<PrefsStorage> PrefsInLocalStorage(std::string key);

}  // namespace vitrine
