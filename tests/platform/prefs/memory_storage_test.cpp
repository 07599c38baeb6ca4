// The store's rules hold whatever keeps the text: the same damaged, foreign and valid inputs
// as the file tests, through a storage in memory.
#include "platform/prefs/memory_storage.h"

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/log/log.h"
#include "platform/prefs/prefs.h"
#include "support/testing.h"

namespace vitrine {
namespace {

using log::Level;
using Texts = std::map<std::string, std::string, std::less<>>;

constexpr const char* kKey = "vitrine.prefs";

// The shelf's map is ordered by key, so the result is sorted and two calls can be compared
// directly.
std::vector<std::string> AsideKeys(const TextShelf& shelf) {
  std::vector<std::string> keys;
  for (const auto& [key, text] : shelf.texts) {
    if (key.starts_with(std::string(kKey) + ".damaged-")) keys.push_back(key);
  }
  return keys;
}

// Each call builds a new store on the same shelf, which stands for a restart: only what was really
// written to the shelf carries over.
Prefs Open(const std::shared_ptr<TextShelf>& shelf) {
  return Prefs(std::make_unique<MemoryPrefsStorage>(shelf, kKey));
}

enum class Outcome {
  Kept,       // read as it is, no line logged, nothing set aside
  Rewritten,  // entries dropped: the original kept aside, the text rewritten without them
  SetAside,   // damaged: moved aside whole, the store empty
};

// A Rewritten case needs at least one entry in `kept`, because the test reads the first one back
// through a new store.
struct StoredCase {
  const char* name;
  std::string stored;
  Outcome outcome;
  Texts kept;
  std::vector<std::string> dropped;
  const char* problem = "";  // SetAside: a fragment of the warning
};

void PrintTo(const StoredCase& c, std::ostream* os) { *os << c.name; }

class MemoryStorage : public ::testing::TestWithParam<StoredCase> {};

TEST_P(MemoryStorage, AppliesTheStoresRulesToWhatIsStored) {
  const StoredCase& c = GetParam();
  auto shelf = std::make_shared<TextShelf>();
  shelf->texts[kKey] = c.stored;
  // Has to exist before the store is opened, since the warnings under test are logged while
  // opening.
  log::Capture capture;
  Prefs prefs = Open(shelf);

  for (const auto& [key, value] : c.kept) EXPECT_EQ(prefs.GetString(key), value) << key;
  for (const std::string& key : c.dropped) {
    EXPECT_FALSE(prefs.HasKey(key)) << key;
    EXPECT_TRUE(capture.Contains(Level::Warning, "dropped the entry " + log::Quote(key))) << key;
  }
  EXPECT_EQ(capture.Count(Level::Error), 0u);
  // Taken before the later save, so that the same list can show afterwards that the save added,
  // removed or renamed no copy.
  const std::vector<std::string> aside = AsideKeys(*shelf);
  switch (c.outcome) {
    case Outcome::Kept:
      EXPECT_TRUE(capture.Lines().empty());
      EXPECT_TRUE(aside.empty());
      EXPECT_EQ(shelf->texts.at(kKey), c.stored);
      break;
    case Outcome::Rewritten:
      ASSERT_EQ(aside.size(), 1u);
      EXPECT_EQ(shelf->texts.at(aside[0]), c.stored);
      EXPECT_TRUE(capture.Contains(Level::Warning, aside[0]));
      // Reads through a second store, so the kept entry must be in the rewritten text and not just
      // in the memory of the first store.
      EXPECT_EQ(Open(shelf).GetString(c.kept.begin()->first), c.kept.begin()->second);
      break;
    case Outcome::SetAside:
      ASSERT_EQ(capture.Count(Level::Warning), 1u);
      EXPECT_TRUE(capture.Contains(Level::Warning, c.problem)) << capture.Texts(Level::Warning)[0];
      EXPECT_TRUE(capture.Contains(Level::Warning, kKey));
      // Damaged text is moved, not copied: the key stays absent until the next change is saved.
      EXPECT_FALSE(shelf->texts.contains(kKey));
      ASSERT_EQ(aside.size(), 1u);
      EXPECT_EQ(shelf->texts.at(aside[0]), c.stored);
      break;
  }
  // The next change is saved, and what was set aside stays as it was.
  prefs.SetString("fresh", "1");
  EXPECT_EQ(Open(shelf).GetString("fresh"), "1");
  EXPECT_EQ(AsideKeys(*shelf), aside);
  EXPECT_EQ(capture.Count(Level::Error), 0u);
}

// NulThenMore gives its length because a plain C string would end at the NUL: 10 bytes of object,
// the NUL at offset 10 and 2 more bytes make 13. TooLarge wraps 8388608 letters in 9 bytes of
// JSON, so it is 9 bytes over 8 MiB. In Latin1Byte, 0xE9 would open a three-byte UTF-8 sequence,
// but a quote follows it.
INSTANTIATE_TEST_SUITE_P(
    Prefs, MemoryStorage,
    ::testing::Values(
        StoredCase{"Valid", R"({"language": "Deutsch", "名前": "日本語"})", Outcome::Kept,
                   {{"language", "Deutsch"}, {"名前", "日本語"}}, {}},
        StoredCase{"EmptyObject", "{}", Outcome::Kept, {}, {}},
        StoredCase{"NumberValue", R"({"language": "Deutsch", "volume": 0.5})", Outcome::Rewritten,
                   {{"language", "Deutsch"}}, {"volume"}},
        StoredCase{"EveryOtherType", R"({"language": "Türkçe", "a": null, "b": [1], "c": {}, "d": true})",
                   Outcome::Rewritten, {{"language", "Türkçe"}}, {"a", "b", "c", "d"}},
        StoredCase{"Truncated", R"({"a": "b)", Outcome::SetAside, {}, {}, "not JSON"},
        StoredCase{"Array", R"(["a"])", Outcome::SetAside, {}, {}, "not a JSON object but array"},
        StoredCase{"Latin1Byte", "{\"a\": \"caf\xe9\"}", Outcome::SetAside, {}, {}, "not UTF-8"},
        StoredCase{"NulThenMore", std::string("{\"a\": \"b\"}\0{}", 13), Outcome::SetAside, {}, {},
                   "NUL byte at offset 10"},
        StoredCase{"TooLarge", "{\"a\": \"" + std::string(8 << 20, 'x') + "\"}", Outcome::SetAside, {}, {},
                   "larger than 8 MiB"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Prefs, AStorageThatRefusesWritesKeepsTheChangeForTheRunAndItsTextAsItWas) {
  auto shelf = std::make_shared<TextShelf>();
  shelf->texts[kKey] = R"({"theme": "light"})";
  Prefs prefs = Open(shelf);
  log::Capture capture;
  // A non-empty refusal makes writes to the shelf fail, and its text comes back as the reason in
  // the error. It is set after opening, so only the save meets it.
  shelf->refusal = "the quota is used up";
  prefs.SetString("theme", "dark");
  ASSERT_EQ(capture.Count(Level::Error), 1u);
  EXPECT_TRUE(capture.Contains(Level::Error, "cannot save \"vitrine.prefs\" in memory: the quota is used up"));
  EXPECT_EQ(prefs.GetString("theme"), "dark");
  EXPECT_EQ(shelf->texts.at(kKey), R"({"theme": "light"})");

  shelf->refusal.clear();
  // Deleting an absent key normally has nothing to save. Here the failed save left "dark" in
  // memory only, so this call writes it out.
  prefs.DeleteKey("never-there");  // saves what memory holds
  EXPECT_EQ(Open(shelf).GetString("theme"), "dark");
}

TEST(Prefs, WhatCannotBeReadIsNeverWrittenOver) {
  auto shelf = std::make_shared<TextShelf>();
  shelf->texts[kKey] = R"({"theme": "light"})";
  shelf->unreadable = "access denied";
  log::Capture capture;
  Prefs prefs = Open(shelf);
  EXPECT_TRUE(capture.Contains(Level::Error, "cannot read \"vitrine.prefs\" in memory: access denied"));
  prefs.SetString("theme", "dark");  // writing would work: the rule holds it back
  EXPECT_TRUE(capture.Contains(Level::Error, "not saving \"vitrine.prefs\" in memory: what is there "
                                             "could not be read (access denied)"));
  EXPECT_EQ(prefs.GetString("theme"), "dark");
  // Comparing the whole map also rules out a copy set aside under another key. The extra
  // parentheses keep the macro from splitting its arguments at the comma inside the braces.
  EXPECT_EQ(shelf->texts, (Texts{{kKey, R"({"theme": "light"})"}}));
}

TEST(Prefs, DamagedTextThatCouldNotBeSetAsideIsSetAsideBeforeTheNextWrite) {
  auto shelf = std::make_shared<TextShelf>();
  shelf->texts[kKey] = "damaged";
  // Set before opening, because moving the damaged text aside is itself a write to the shelf and
  // has to fail here.
  shelf->refusal = "the quota is used up";
  log::Capture capture;
  Prefs prefs = Open(shelf);
  EXPECT_TRUE(capture.Contains(Level::Warning, "could not be set aside (the quota is used up)"));
  prefs.SetString("theme", "dark");
  EXPECT_TRUE(capture.Contains(Level::Error, "not saving"));
  // While no copy exists, the damaged text is the only one, so the save has to leave it in place.
  EXPECT_EQ(shelf->texts, (Texts{{kKey, "damaged"}}));

  shelf->refusal.clear();
  // With writing possible again, this one call first sets "damaged" aside and then saves both
  // "size" and the "theme" held since the refused save.
  prefs.SetString("size", "large");
  const std::vector<std::string> aside = AsideKeys(*shelf);
  ASSERT_EQ(aside.size(), 1u);
  EXPECT_EQ(shelf->texts.at(aside[0]), "damaged");
  Prefs again = Open(shelf);
  EXPECT_EQ(again.GetString("theme"), "dark");
  EXPECT_EQ(again.GetString("size"), "large");
}

}  // namespace
}  // namespace vitrine
