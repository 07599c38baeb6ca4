/*
 * Exercises the preferences store on real files in temporary folders, from plain round trips to
 * damaged files and failed saves. The usual path is to write a file or occupy its place, start a
 * log capture, open a store, change a value, and then check the log, the bytes on disk and the
 * names left in the folder. Opening a second store on the same path stands for the next start of
 * the program and shows what was really saved. The log capture must begin before the step whose
 * messages are checked. The last tests work on environment variables, which a fixture saves and
 * restores because the whole process shares them.
 */
#include "platform/prefs/desktop_file.h"
#include "platform/prefs/prefs.h"

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "platform/log/log.h"
#include "prefs_testing.h"
#include "support/testing.h"

namespace vitrine {
namespace {

namespace fs = std::filesystem;
using log::Level;
using prefs_testing::FileSizeLimit;
using prefs_testing::Names;
using prefs_testing::SetAsideFiles;
using testing::ReadFile;
using testing::TempDir;

TEST(Prefs, ValuesSurviveIntoANewInstanceAndLeaveOnlyTheFile) {
  TempDir dir;
  const fs::path file = dir / "config/vitrine/prefs.json";  // folders made on first save
  {
    Prefs prefs(PrefsInFile(file));
    prefs.SetString("language", "English");
    prefs.SetString("volume", "0.5");
    prefs.SetString("language", "Deutsch");  // replaced
    prefs.SetString("gone", "x");
    prefs.DeleteKey("gone");
    // Other tests match error texts against Where(), so it has to contain the path of the file.
    EXPECT_NE(prefs.Where().find(file.string()), std::string::npos) << prefs.Where();
  }
  Prefs again(PrefsInFile(file));
  EXPECT_EQ(again.GetString("language"), "Deutsch");
  EXPECT_EQ(again.GetString("volume"), "0.5");
  EXPECT_FALSE(again.HasKey("gone"));
  // Lists the whole folder, so a leftover temporary file or a copy set aside would fail the test
  // too.
  EXPECT_EQ(Names(file.parent_path()), std::vector<std::string>{"prefs.json"});
}

TEST(Prefs, AbsentFileIsAnEmptyStoreAndReadingWritesNothing) {
  TempDir dir;
  log::Capture capture;
  Prefs prefs(PrefsInFile(dir / "prefs.json"));
  EXPECT_EQ(prefs.GetString("missing"), "");
  EXPECT_FALSE(prefs.HasKey("missing"));
  // GetString gives "" both for a missing key and for an empty value; only HasKey tells the two
  // apart.
  prefs.SetString("present", "");
  EXPECT_TRUE(prefs.HasKey("present"));  // an empty value is still a key
  EXPECT_EQ(prefs.GetString("present"), "");
  prefs.DeleteKey("never-set");
  EXPECT_TRUE(capture.Lines().empty());
  EXPECT_TRUE(Prefs(PrefsInFile(dir / "prefs.json")).HasKey("present"));
}

TEST(Prefs, DeletingAnAbsentKeyDoesNotCreateTheFile) {
  TempDir dir;
  Prefs prefs(PrefsInFile(dir / "prefs.json"));
  // The store holds no unsaved change, so there is nothing to write. After a failed save the same
  // call does write, as DeletingAfterAFailedSaveStillSavesTheHeldChanges shows.
  prefs.DeleteKey("nothing");
  EXPECT_FALSE(fs::exists(dir / "prefs.json"));
}

TEST(Prefs, KeysAndValuesWithAnyCharactersRoundTrip) {
  // The "combining" value holds both spellings of the same letter, e plus a combining accent and
  // the single code point; they must come back as different bytes, so the text may not be
  // normalized. The "nul" value is built with its length, 3, since a C string would end after the
  // "a".
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"say \"hi\"", "quoted \"value\""},
      {"back\\slash", "C:\\path\\"},
      {"line\nbreak\ttab", "\x01 control \x1f"},
      {"", "empty key"},
      {"名前", "日本語のテキスト"},
      {"emoji", "🙂 astral plane 𝄞"},
      {"combining", "e\xcc\x81 and \xc3\xa9"},
      {"türkçe İı", "Français, Ελληνικά, العربية"},
      {"nul", std::string("a\0b", 3)},
  };
  TempDir dir;
  {
    Prefs prefs(PrefsInFile(dir / "prefs.json"));
    for (const auto& [key, value] : cases) prefs.SetString(key, value);
  }
  Prefs again(PrefsInFile(dir / "prefs.json"));
  for (const auto& [key, value] : cases) {
    EXPECT_TRUE(again.HasKey(key)) << key;
    EXPECT_EQ(again.GetString(key), value) << key;
  }
}

TEST(Prefs, TextThatIsNotUtf8IsRefusedAndChangesNothing) {
  TempDir dir;
  const fs::path file = dir / "prefs.json";
  Prefs prefs(PrefsInFile(file));
  prefs.SetString("kept", "yes");
  // The baseline is taken after a good save, so the comparison at the end covers a file with real
  // content.
  const std::string before = ReadFile(file);

  log::Capture capture;
  prefs.SetString("bad value", "caf\xe9");
  prefs.SetString("bad key \xff", "value");
  EXPECT_FALSE(prefs.HasKey("bad value"));
  // One error for the value and one for the key: both sides of an entry are checked.
  EXPECT_EQ(capture.Count(Level::Error), 2u);
  EXPECT_TRUE(capture.Contains(Level::Error, file.string()));
  EXPECT_TRUE(capture.Contains(Level::Error, "not valid UTF-8"));
  EXPECT_EQ(ReadFile(file), before);
}

struct DamagedCase {
  const char* name;
  std::string bytes;
  const char* problem;  // a fragment of the warning
};

void PrintTo(const DamagedCase& c, std::ostream* os) { *os << c.name; }

class DamagedFile : public ::testing::TestWithParam<DamagedCase> {};

// The damaged bytes must survive exactly, under a new name that the single warning gives, while
// the original path becomes free. The store then works as an empty one.
TEST_P(DamagedFile, IsSetAsideWithItsBytesAndReadsAsEmpty) {
  TempDir dir;
  const fs::path file = dir.Write("prefs.json", GetParam().bytes);
  log::Capture capture;
  Prefs prefs(PrefsInFile(file));

  // Several inputs do contain the key, such as the truncated {"a": "b, so an entry rescued from a
  // half-read text would be noticed here.
  EXPECT_FALSE(prefs.HasKey("a"));
  ASSERT_EQ(capture.Count(Level::Warning), 1u);
  const std::string warning = capture.Texts(Level::Warning)[0];
  EXPECT_NE(warning.find(file.string()), std::string::npos) << warning;
  EXPECT_NE(warning.find(GetParam().problem), std::string::npos) << warning;

  EXPECT_FALSE(fs::exists(file));
  auto aside = SetAsideFiles(dir.Path());
  // Stops the test before aside[0] is used on an empty list.
  ASSERT_EQ(aside.size(), 1u);
  EXPECT_EQ(ReadFile(aside[0]), GetParam().bytes);
  EXPECT_NE(warning.find(aside[0].string()), std::string::npos) << warning;

  // The next change writes a fresh file and leaves the damaged copy alone.
  prefs.SetString("fresh", "1");
  EXPECT_EQ(Prefs(PrefsInFile(file)).GetString("fresh"), "1");
  EXPECT_EQ(ReadFile(aside[0]), GetParam().bytes);
  EXPECT_EQ(capture.Count(Level::Error), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Prefs, DamagedFile,
    ::testing::Values(DamagedCase{"Truncated", R"({"a": "b)", "not JSON"},
                      DamagedCase{"Empty", "", "not JSON"},
                      DamagedCase{"TrailingGarbage", R"({"a": "b"} x)", "not JSON"},
                      DamagedCase{"Array", R"(["a", "b"])", "not a JSON object but array"},
                      DamagedCase{"String", R"("a")", "not a JSON object but string"},
                      DamagedCase{"Number", "42", "not a JSON object but number"},
                      DamagedCase{"NumberOutOfRange", R"({"language": "Deutsch", "volume": 1e400})",
                                  "cannot be read: number overflow parsing '1e400'"},
                      // The parser alone would stop at the NUL and read {"a": "b"}.
                      DamagedCase{"NulThenMore", std::string("{\"a\": \"b\"}\0{\"c\": \"d\"}", 21),
                                  "NUL byte at offset 10"},
                      DamagedCase{"TooLarge", "{\"a\": \"" + std::string(8 << 20, 'x') + "\"}",
                                  "larger than 8 MiB"},
                      DamagedCase{"Latin1Byte", "{\"a\": \"caf\xe9\"}", "not UTF-8"},
                      DamagedCase{"EncodedSurrogate", "{\"a\": \"\xed\xa0\x80\"}", "not UTF-8"},
                      DamagedCase{"LoneSurrogateEscape", R"({"a": "\ud800"})", "not JSON"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Prefs, ASecondDamagedFileNeverReplacesTheFirstSetAside) {
  TempDir dir;
  const fs::path file = dir / "prefs.json";
  log::Capture capture;
  dir.Write("prefs.json", "first damage");
  Prefs first(PrefsInFile(file));
  // Opening the first store moved the first file away, so the path is free for a second one. A
  // name built from the time in seconds alone could be the same for both copies.
  dir.Write("prefs.json", "second damage");  // within the same second, as a rule
  Prefs second(PrefsInFile(file));

  auto aside = SetAsideFiles(dir.Path());
  ASSERT_EQ(aside.size(), 2u);
  std::vector<std::string> contents = {ReadFile(aside[0]), ReadFile(aside[1])};
  // Sorting makes the comparison independent of the order in which the two copies are listed.
  std::sort(contents.begin(), contents.end());
  EXPECT_EQ(contents, (std::vector<std::string>{"first damage", "second damage"}));
}

// A file whose only fault is entries of the wrong type: the string entries are kept, each
// dropped entry gets a warning naming its key, the file as it was is kept aside byte for byte,
// and the file is rewritten so that the next start reads it without complaint.
struct PartlyDamagedCase {
  const char* fixture;  // in data/
  std::vector<std::pair<std::string, std::string>> kept;
  std::vector<std::string> dropped;
};

void PrintTo(const PartlyDamagedCase& c, std::ostream* os) { *os << c.fixture; }

class PartlyDamagedFile : public ::testing::TestWithParam<PartlyDamagedCase> {};

// The store is opened twice. The first time it has to repair the file and keep a copy; the second
// time it has to find nothing left to repair.
TEST_P(PartlyDamagedFile, KeepsTheValidEntriesAndTheOriginalAside) {
  const PartlyDamagedCase& c = GetParam();
  const std::string original =
      ReadFile(fs::path(VITRINE_SOURCE_DIR) / "tests/platform/prefs/data" / c.fixture);
  // Catches an empty fixture early, which would otherwise be treated as a damaged file and fail in
  // confusing ways further down.
  ASSERT_FALSE(original.empty()) << c.fixture;
  TempDir dir;
  const fs::path file = dir.Write("prefs.json", original);
  log::Capture capture;
  Prefs prefs(PrefsInFile(file));

  for (const auto& [key, value] : c.kept) EXPECT_EQ(prefs.GetString(key), value) << key;
  for (const std::string& key : c.dropped) {
    EXPECT_FALSE(prefs.HasKey(key)) << key;
    EXPECT_TRUE(capture.Contains(Level::Warning, "dropped the entry " + log::Quote(key)))
        << log::Quote(key);
  }
  EXPECT_EQ(capture.Count(Level::Error), 0u);

  auto aside = SetAsideFiles(dir.Path());
  ASSERT_EQ(aside.size(), 1u);
  EXPECT_EQ(ReadFile(aside[0]), original);
  EXPECT_TRUE(capture.Contains(Level::Warning, aside[0].string()));
  EXPECT_EQ(Names(dir.Path()).size(), 2u);  // the file and its copy, nothing half-written

  capture.Clear();
  Prefs again(PrefsInFile(file));
  // No line at all means that the rewritten file holds string entries only; the one copy counted
  // below means that it was not repaired again.
  EXPECT_TRUE(capture.Lines().empty());
  for (const auto& [key, value] : c.kept) EXPECT_EQ(again.GetString(key), value) << key;
  EXPECT_EQ(SetAsideFiles(dir.Path()).size(), 1u);
}

// In nothing_valid.json no entry is kept, yet the file is still an object, so it is rewritten and
// stays beside its copy instead of being moved away like a file that is not JSON.
INSTANTIATE_TEST_SUITE_P(
    Prefs, PartlyDamagedFile,
    ::testing::Values(
        PartlyDamagedCase{"number_value.json", {{"language", "Deutsch"}}, {"volume"}},
        PartlyDamagedCase{"object_value.json",
                          {{"language", "Français"}, {"theme", "dark"}},
                          {"window"}},
        PartlyDamagedCase{"every_other_type.json", {{"language", "Türkçe"}}, {"a", "b", "c", "d"}},
        PartlyDamagedCase{"odd_keys.json",
                          {{"名前", "日本語"}, {"", "empty key"}},
                          {"say \"hi\"\n"}},
        PartlyDamagedCase{"nothing_valid.json", {}, {"only"}}),
    [](const auto& info) {
      // GoogleTest allows only letters, digits and underscores in these names, so the text from
      // the first dot on is cut: "number_value.json" becomes "number_value".
      std::string name = info.param.fixture;
      return name.substr(0, name.find('.'));
    });

TEST(Prefs, ManyDroppedEntriesGiveABoundedNumberOfWarnings) {
  std::string text = R"({"language": "English")";
  // Each round adds an unquoted number, for example , "bad0": 0 and so on up to "bad4999", which
  // makes 5000 entries of the wrong type.
  for (int i = 0; i < 5000; ++i) text += ", \"bad" + std::to_string(i) + "\": " + std::to_string(i);
  text += "}";
  TempDir dir;
  const fs::path file = dir.Write("prefs.json", text);
  log::Capture capture;
  Prefs prefs(PrefsInFile(file));
  EXPECT_EQ(prefs.GetString("language"), "English");
  // The 5000 dropped entries less the 4992 summed up in one warning leave 8 reported otherwise;
  // the bound of 12 leaves some room for other lines about the file.
  EXPECT_LE(capture.Lines().size(), 12u);
  EXPECT_TRUE(capture.Contains(Level::Warning, "4992 more entries")) << capture.Texts(Level::Warning)[0];
  ASSERT_EQ(SetAsideFiles(dir.Path()).size(), 1u);
  EXPECT_EQ(ReadFile(SetAsideFiles(dir.Path())[0]), text);
}

TEST(Prefs, APartlyDamagedFileIsNotRewrittenUntilItsCopyIsKept) {
  TempDir dir;
  const std::string original = R"({"language": "Deutsch", "volume": 0.5, "padding": "..........."})";
  const fs::path file = dir.Write("prefs.json", original);
  log::Capture capture;
  // An optional lets the store be built while the size limit is in force and still be used after
  // the limit has ended.
  std::optional<Prefs> prefs;
  {
    // The original is longer than 16 bytes, so a full copy cannot be written, while reading the
    // file still works.
    FileSizeLimit limit(16);  // the copy cannot be written
    prefs.emplace(PrefsInFile(file));
    EXPECT_EQ(prefs->GetString("language"), "Deutsch");
    EXPECT_TRUE(capture.Contains(Level::Warning, "could not keep a copy"));
    EXPECT_EQ(ReadFile(file), original);
    // A copy cut off at the limit must not stay behind, where it could pass for a complete one.
    EXPECT_EQ(Names(dir.Path()), std::vector<std::string>{"prefs.json"});

    capture.Clear();
    // The change stays in memory only. Writing the file now would destroy the dropped entries,
    // since no copy of them exists yet.
    prefs->SetString("theme", "dark");
    EXPECT_TRUE(capture.Contains(Level::Error, "not saving"));
    EXPECT_EQ(ReadFile(file), original);
    EXPECT_EQ(Names(dir.Path()), std::vector<std::string>{"prefs.json"});
  }
  // Once writing works, the next change keeps the copy first and then rewrites the file.
  prefs->SetString("size", "large");
  auto aside = SetAsideFiles(dir.Path());
  ASSERT_EQ(aside.size(), 1u);
  EXPECT_EQ(ReadFile(aside[0]), original);
  Prefs again(PrefsInFile(file));
  // "theme" comes from the refused save and "size" from the one that worked: a save writes
  // everything held, not just the latest change.
  EXPECT_EQ(again.GetString("language"), "Deutsch");
  EXPECT_EQ(again.GetString("theme"), "dark");
  EXPECT_EQ(again.GetString("size"), "large");
  EXPECT_FALSE(again.HasKey("volume"));
}

// Every failed save: an error naming the file and the OS reason, the value still readable for
// the run, the old file as it was, no temporary file left behind. These setups fail for root
// as well, so they hold wherever the tests run.
void ExpectFailedSave(const log::Capture& capture, const Prefs& prefs, const char* reason) {
  ASSERT_EQ(capture.Count(Level::Error), 1u);
  const std::string error = capture.Texts(Level::Error)[0];
  EXPECT_NE(error.find(prefs.Where()), std::string::npos) << error;
  EXPECT_NE(error.find(reason), std::string::npos) << error;
  EXPECT_EQ(prefs.GetString("theme"), "dark");
}

TEST(Prefs, SaveUnderARegularFileFailsCleanly) {
  TempDir dir;
  dir.Write("blocker", "not a folder");
  log::Capture capture;
  // Opening below a regular file must log no error of its own, because the helper accepts exactly
  // one and the save has to supply it.
  Prefs prefs(PrefsInFile(dir / "blocker/prefs.json"));
  prefs.SetString("theme", "dark");
  ExpectFailedSave(capture, prefs, "Not a directory");
  EXPECT_EQ(ReadFile(dir / "blocker"), "not a folder");
  EXPECT_EQ(Names(dir.Path()), std::vector<std::string>{"blocker"});
}

TEST(Prefs, SaveOntoAFolderThatTookThePlaceOfTheFileFailsCleanly) {
  TempDir dir;
  const fs::path file = dir / "prefs.json";
  // Opened while the path is still free, so the store has no reason to hold back and the save
  // itself runs into the folder. The test after this one has the folder there from the start.
  Prefs prefs(PrefsInFile(file));
  fs::create_directory(file);
  dir.Write("prefs.json/inside", "keep me");

  log::Capture capture;
  prefs.SetString("theme", "dark");
  ExpectFailedSave(capture, prefs, "Is a directory");
  EXPECT_EQ(ReadFile(file / "inside"), "keep me");
  EXPECT_EQ(Names(dir.Path()), std::vector<std::string>{"prefs.json"});
}

TEST(Prefs, AFolderAtThePathIsReportedAndNeverWrittenOver) {
  TempDir dir;
  const fs::path file = dir / "prefs.json";
  dir.Write("prefs.json/inside", "keep me");
  log::Capture capture;
  Prefs prefs(PrefsInFile(file));
  // What is at the path could not be read, which is an error and not damage: the folder is
  // reported and left in place, not set aside.
  EXPECT_TRUE(capture.Contains(Level::Error, file.string()));
  EXPECT_TRUE(capture.Contains(Level::Error, "folder"));
  EXPECT_TRUE(SetAsideFiles(dir.Path()).empty());

  // Opening has already logged an error, and ExpectFailedSave accepts just one.
  capture.Clear();
  prefs.SetString("theme", "dark");
  ExpectFailedSave(capture, prefs, "folder");
  EXPECT_EQ(ReadFile(file / "inside"), "keep me");
  EXPECT_EQ(Names(dir.Path()), std::vector<std::string>{"prefs.json"});
}

TEST(Prefs, AWriteThatFailsHalfwayLeavesTheOldFileAndNoTemporaryFile) {
  TempDir dir;
  const fs::path file = dir / "prefs.json";
  Prefs prefs(PrefsInFile(file));
  prefs.SetString("theme", "light");
  const std::string before = ReadFile(file);

  log::Capture capture;
  {
    // The new text is longer than 8 bytes, so the write breaks off partway. The inner block ends
    // the limit before the later save, which has to succeed.
    FileSizeLimit limit(8);
    prefs.SetString("theme", "dark");
  }
  ExpectFailedSave(capture, prefs, "File too large");
  // The old bytes are all still there, so a save may not write into the existing file directly.
  EXPECT_EQ(ReadFile(file), before);
  EXPECT_EQ(Names(dir.Path()), std::vector<std::string>{"prefs.json"});

  // Once writing works again, the next change saves everything held in memory.
  prefs.SetString("volume", "1");
  Prefs again(PrefsInFile(file));
  EXPECT_EQ(again.GetString("theme"), "dark");
  EXPECT_EQ(again.GetString("volume"), "1");
}

TEST(Prefs, DeletingAfterAFailedSaveStillSavesTheHeldChanges) {
  TempDir dir;
  const fs::path file = dir / "prefs.json";
  Prefs prefs(PrefsInFile(file));
  prefs.SetString("a", "1");
  {
    log::Capture capture;
    FileSizeLimit limit(4);
    prefs.SetString("b", "2");
  }
  // "never-there" changes nothing by itself. The call must still save, because "b" is held in
  // memory and missing from the file, and it has to come after the limit has ended.
  prefs.DeleteKey("never-there");
  EXPECT_EQ(Prefs(PrefsInFile(file)).GetString("b"), "2");
}

// Environment variables belong to the process, so without the restore a changed HOME would leak
// into tests that run later.
class DefaultPathTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Save("XDG_CONFIG_HOME");
    Save("HOME");
  }
  void TearDown() override {
    // An unset variable and an empty one are put back differently: nullopt is unset again, while
    // an empty string is set as an empty string.
    for (const auto& [name, value] : saved_) {
      if (value) {
        setenv(name.c_str(), value->c_str(), 1);
      } else {
        unsetenv(name.c_str());
      }
    }
  }
  // nullptr unsets the variable and "" sets it to an empty text; the path tests need both.
  static void Set(const char* name, const char* value) {
    if (value) {
      setenv(name, value, 1);
    } else {
      unsetenv(name);
    }
  }

 private:
  void Save(const char* name) {
    const char* value = std::getenv(name);
    // The text is copied at once, because the pointer from getenv may become invalid when setenv
    // changes the variable.
    saved_.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
  }
  // Filled once per test in SetUp. GoogleTest builds a new fixture object for each test, so
  // nothing has to be cleared.
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

TEST_F(DefaultPathTest, UsesTheXdgConfigFolderElseHome) {
  struct Case {
    const char* xdg;
    const char* home;
    const char* expected;
  };
  // Only an absolute XDG_CONFIG_HOME counts. Unset, empty and relative values all lead to .config
  // below HOME, so "relative/cfg" with "/home/u" gives /home/u/.config/vitrine/prefs.json.
  const Case cases[] = {
      {"/cfg", "/home/u", "/cfg/vitrine/prefs.json"},
      {nullptr, "/home/u", "/home/u/.config/vitrine/prefs.json"},
      {"", "/home/u", "/home/u/.config/vitrine/prefs.json"},
      {"relative/cfg", "/home/u", "/home/u/.config/vitrine/prefs.json"},
  };
  for (const auto& c : cases) {
    Set("XDG_CONFIG_HOME", c.xdg);
    Set("HOME", c.home);
    // The expected path changes between the first two rows, so DefaultPath has to read the
    // environment on each call and may not remember an earlier answer.
    EXPECT_EQ(PrefsFile::DefaultPath(), fs::path(c.expected)) << (c.xdg ? c.xdg : "(unset)");
  }
}

TEST_F(DefaultPathTest, WithoutHomeFallsBackToTheAccountsHomeFolder) {
  Set("XDG_CONFIG_HOME", nullptr);
  Set("HOME", nullptr);
  const fs::path path = PrefsFile::DefaultPath();
  // The home folder depends on the account that runs the tests, so only the form of the path is
  // checked: absolute, and with the usual ending.
  EXPECT_TRUE(path.is_absolute()) << path;
  EXPECT_TRUE(path.string().ends_with(".config/vitrine/prefs.json")) << path;
}

}  // namespace
}  // namespace vitrine
