// Records, text resources and path resolution of the packaged-resource loader.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>

#include "platform/assets/assets.h"
#include "platform/log/log.h"
#include "image_writer.h"
#include "support/testing.h"
#include "support/unreadable_folder.h"

namespace vitrine {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using testing::TempDir;

// Builds a small resource folder on disk for each test, points an Assets loader at it, and checks
// what comes back along with what was logged and kept in Problems(). The usual order is: write the
// files, construct Assets on the root, register the record types, start a log::Capture, then load.
// Registration has to come before the first load of a type, and the capture before the calls whose
// lines are counted. Many checks compare pointers, because sharing one object per file is part of
// what the loader promises.
struct Language {
  std::string englishName;
  std::shared_ptr<const Language> fallback;
};

// One field for each way of reading a key: a required text, optional values with defaults,
// references to files, and another record.
struct Entry {
  std::string title;
  std::string description;
  float scale = 1;
  // Holds a checked path until Get() is called. A missing file fails the whole record while it is
  // read, but a damaged one shows only at Get().
  AssetRef<Sprite> icon;
  AssetRef<SceneObject> object;
  // Null when the record has no such key. It points to the shared object, so two entries naming
  // one language hold the same pointer.
  std::shared_ptr<const Language> language;
};

// Ties each C++ type to a type name and a function that builds it. The name decides which files
// belong to the type: "entry" stands for files ending in ".entry.json".
void Register(Assets& assets) {
  assets.RegisterRecordType<Language>("language", [](RecordReader& r) {
    // Braces evaluate their contents from left to right, so the name is read before the fallback,
    // which may in turn load another language record.
    return Language{r.String("englishName"), r.Record<Language>("fallback")};
  });
  assets.RegisterRecordType<Entry>("entry", [](RecordReader& r) {
    Entry e;
    // The one required key: without it, or with a value such as 5, the record is dropped and the
    // problem names the key.
    e.title = r.String("title");
    // The default is a word and not an empty text, so a test can tell that it was applied.
    e.description = r.OptionalString("description", "none");
    e.scale = r.Float("scale", 1);
    // An absent key leaves the reference unset and the record valid; a path that is refused or
    // leads to no file drops the record.
    e.icon = r.Sprite("icon");
    // Only the ending (.glb or .gltf) and the presence of the file count at this point, so a file
    // with nonsense inside still passes.
    e.object = r.Template("object");
    // Unlike the file references above, this loads the other record at once, so a fault in finding
    // it becomes a fault of this entry.
    e.language = r.Record<Language>("language");
    return e;
  });
}

// A record with a sprite and a texture, which may name the same file.
struct TypedEntry {
  AssetRef<Sprite> icon;
  AssetRef<Texture> texture;
};

// Both keys are optional here too, so records that name only an icon still load.
void RegisterTyped(Assets& assets) {
  assets.RegisterRecordType<TypedEntry>("typed", [](RecordReader& r) {
    return TypedEntry{r.Sprite("icon"), r.Texture("texture")};
  });
}

// Added to failure messages so that they show the lines actually logged; gives an empty string
// when there are none.
std::string Dump(const log::Capture& capture) {
  std::string out;
  for (auto& line : capture.Lines()) out += "\n  " + line.text;
  return out;
}

// The title is pasted in without escaping, so it must not hold quotes or backslashes. Titled("a")
// gives {"title": "a"}.
std::string Titled(const std::string& title) { return R"({"title": ")" + title + R"("})"; }

// Keeps the order of the list, so comparing with ElementsAre checks the sorting as well as the
// content. It reads through each pointer and so relies on failed records being left out, not
// returned as null.
std::vector<std::string> Titles(const std::vector<std::shared_ptr<const Entry>>& entries) {
  std::vector<std::string> out;
  for (auto& e : entries) out.push_back(e->title);
  return out;
}

// A resource folder inside a temporary folder, so that files can be placed just outside it.
struct Fixture {
  // Must stay declared before root: members are initialized in the order of declaration, and root
  // is built from this one.
  TempDir dir;
  fs::path root = dir / "root";
  // Made even for tests that write nothing inside it, so that the loader is given a folder that
  // exists.
  Fixture() { fs::create_directories(root); }
  // Puts files under the root; tests that need one outside it call dir.Write directly.
  void Write(const std::string& rel, const std::string& content) const { dir.Write("root/" + rel, content); }
};

TEST(AssetsRecords, LoadAllSearchesRecursivelyAndSortsByPath) {
  Fixture f;
  f.Write("ModelData/English/b.entry.json", Titled("b"));
  f.Write("ModelData/English/a.entry.json", Titled("a"));
  f.Write("ModelData/English/sub/c.entry.json", Titled("sub/c"));
  f.Write("ModelData/English/notes.txt", "not a record");
  f.Write("ModelData/English/x.language.json", R"({"englishName": "X"})");  // another type
  f.Write("ModelData/English/entry.json", Titled("no stem"));                // no ".entry.json" ending
  f.Write("ModelData/German/d.entry.json", Titled("d"));
  // Shares its first letters with ModelData/English, so a search that compared bare string
  // prefixes would wrongly return it.
  f.Write("ModelData/EnglishExtra/e.entry.json", Titled("e"));

  Assets assets(f.root);
  Register(assets);
  log::Capture capture;
  EXPECT_THAT(Titles(assets.LoadAll<Entry>("ModelData/English")), ElementsAre("a", "b", "sub/c"));
  EXPECT_THAT(Titles(assets.LoadAll<Entry>("ModelData/English/")), ElementsAre("a", "b", "sub/c"));
  // The whole paths are sorted, not the titles: English/ comes before EnglishExtra/, and German/
  // last, which puts "e" ahead of "d".
  EXPECT_THAT(Titles(assets.LoadAll<Entry>("ModelData/")), ElementsAre("a", "b", "sub/c", "e", "d"));
  // A folder that does not exist gives an empty list and, as the check on the capture below shows,
  // no log line.
  EXPECT_TRUE(assets.LoadAll<Entry>("ModelData/Missing").empty());
  EXPECT_TRUE(assets.LoadAll<Entry>("ModelData/English/notes.txt").empty());  // not a folder
  EXPECT_TRUE(capture.Lines().empty());

  // Copying the pointer keeps the record alive after the temporary list is gone.
  auto e = assets.LoadAll<Entry>("ModelData/German")[0];
  EXPECT_EQ(e->description, "none");
  EXPECT_EQ(e->scale, 1);
  EXPECT_FALSE(e->icon.IsSet());
  EXPECT_FALSE(e->object.IsSet());
  EXPECT_EQ(e->language, nullptr);
}

// Compares addresses, not contents: equal pointers show that a later call returned the kept object
// and did not parse a second one.
TEST(AssetsRecords, EachFileIsParsedOnceAndShared) {
  Fixture f;
  f.Write("ModelData/English/a.entry.json", Titled("a"));
  f.Write("ModelData/English/bad.entry.json", "{");
  Assets assets(f.root);
  Register(assets);
  log::Capture capture;
  auto first = assets.LoadAll<Entry>("ModelData/English");
  auto again = assets.LoadAll<Entry>("ModelData/English/");
  auto wider = assets.LoadAll<Entry>("ModelData");
  ASSERT_EQ(first.size(), 1u);
  EXPECT_EQ(first[0].get(), again[0].get());
  EXPECT_EQ(first[0].get(), wider[0].get());
  // Asking by path and searching a folder draw on the same kept records.
  EXPECT_EQ(first[0].get(), assets.LoadRecord<Entry>("ModelData/English/a.entry.json").get());
  // The file is not read again, even when it changes on disk.
  f.Write("ModelData/English/a.entry.json", Titled("changed"));
  EXPECT_EQ(assets.LoadAll<Entry>("ModelData/English")[0]->title, "a");
  // The broken record was reported once, not once per call.
  EXPECT_EQ(capture.Count(log::Level::Error), 1u);
}

// Large folders are read ahead on several threads; what comes out must not show it.
TEST(AssetsRecords, ALargeFolderLoadsInPathOrderWithItsFailuresLoggedInOrder) {
  Fixture f;
  // Reading a record checks only that its icon exists; nothing here calls Get(), so any content
  // will do.
  f.Write("Icons/ok.png", "exists");
  std::vector<std::string> expectedTitles, expectedErrors;
  // More records than the loader reads ahead at once, so that order and logging hold across
  // its batches too.
  for (int i = 0; i < 9000; ++i) {
    char name[32];
    // Spreads the records over 90 folders of 100, from G00/r0000 to G89/r8999. The padding with
    // zeros makes path order the same as number order, so the expected lists can simply be filled
    // as the loop runs.
    std::snprintf(name, sizeof name, "G%02d/r%04d", i / 100, i);
    std::string key = std::string("R/") + name + ".entry.json";
    // Two kinds of failure are mixed in: broken JSON at 5, 102, 199 and so on, and a missing icon
    // at 7, 96, 185 and so on. Number 6504 fits both tests and is written as broken JSON, since
    // this branch comes first. That makes 194 failures and 8806 good records.
    if (i % 97 == 5) {
      f.Write(key, R"({"title": )");
      expectedErrors.push_back(key);
    } else if (i % 89 == 7) {
      f.Write(key, R"({"title": "x", "icon": "Icons/missing.png"})");
      expectedErrors.push_back(key);
    } else {
      f.Write(key, R"({"title": ")" + std::string(name) + R"(", "icon": "Icons/ok.png"})");
      expectedTitles.push_back(name);
    }
  }
  Assets assets(f.root);
  Register(assets);
  log::Capture capture;
  EXPECT_EQ(Titles(assets.LoadAll<Entry>("R")), expectedTitles);
  // The counts must match before the loop below indexes the captured lines by the position of the
  // expected errors.
  ASSERT_EQ(capture.Lines().size(), expectedErrors.size()) << Dump(capture);
  for (std::size_t i = 0; i < expectedErrors.size(); ++i)
    EXPECT_THAT(capture.Lines()[i].text, HasSubstr(expectedErrors[i]));
  EXPECT_EQ(assets.LoadAll<Entry>("R").size(), expectedTitles.size());
  EXPECT_EQ(capture.Lines().size(), expectedErrors.size()) << "failures are not read or logged again";
}

TEST(AssetsRecords, FilesMadeAfterTheirFolderWasReadAreFound) {
  Fixture f;
  f.Write("Icons/a.png", "exists");
  f.Write("R/a.entry.json", R"({"title": "a", "icon": "Icons/a.png"})");
  Assets assets(f.root);
  Register(assets);
  log::Capture capture;
  ASSERT_EQ(assets.LoadAll<Entry>("R").size(), 1u);
  // Asks for the folder before it exists, so that the later call shows its absence was not
  // remembered.
  EXPECT_TRUE(assets.LoadAll<Entry>("Later").empty());
  f.Write("Icons/b.png", "exists");
  // Both the record and the icon it names are new in folders that were already looked into, so an
  // old listing of either would lose this entry.
  f.Write("R/b.entry.json", R"({"title": "b", "icon": "Icons/b.png"})");
  f.Write("Later/c.entry.json", Titled("c"));
  EXPECT_THAT(Titles(assets.LoadAll<Entry>("R")), ElementsAre("a", "b"));
  EXPECT_THAT(Titles(assets.LoadAll<Entry>("Later")), ElementsAre("c"));
  EXPECT_TRUE(capture.Lines().empty()) << Dump(capture);
}

// Once a folder's records are read, what the loader kept of its listings is let go; whatever
// asks for a file in it afterwards finds it (or its absence) as before.
TEST(AssetsRecords, FilesBesideRecordsReadEarlierAreFoundAsBefore) {
  Fixture f;
  f.Write("R/S/icon.png", testing::EncodePng(2, 2));
  f.Write("R/S/a.entry.json", R"({"title": "a", "icon": "R/S/icon.png"})");
  f.Write("R/S/kept.txt", "beside");
  // The target is relative to the link's own folder, so the link stays inside the root and is
  // accepted.
  ASSERT_EQ(::symlink("a.entry.json", (f.root / "R/S/linked.entry.json").c_str()), 0);
  f.Write("Other/b.entry.json", R"({"title": "b", "icon": "R/S/icon.png"})");
  f.Write("Other/c.entry.json", R"({"title": "c", "icon": "R/S/none.png"})");
  Assets assets(f.root);
  Register(assets);
  log::Capture capture;
  auto first = assets.LoadAll<Entry>("R");
  // "a" appears twice because the link counts as a record of its own path, although both names
  // lead to the same bytes.
  ASSERT_THAT(Titles(first), ElementsAre("a", "a"));
  EXPECT_EQ(assets.LoadRecord<Entry>("R/S/a.entry.json").get(), first[0].get());
  // The "./" is removed before the lookup, so this finds the object the search kept for the link.
  EXPECT_EQ(assets.LoadRecord<Entry>("R/./S/linked.entry.json").get(), first[1].get());
  EXPECT_NE(first[0]->icon.Get(), nullptr);
  EXPECT_EQ(assets.LoadAll<Entry>("R")[0].get(), first[0].get());
  EXPECT_THAT(Titles(assets.LoadAll<Entry>("Other")), ElementsAre("b"));
  // The missing icon is reported for a folder whose listing was already let go: absence has to be
  // found out afresh, just as presence is for b.
  EXPECT_TRUE(capture.Contains(log::Level::Error, "R/S/none.png")) << Dump(capture);
  EXPECT_EQ(capture.Count(log::Level::Error), 1u) << Dump(capture);
}

TEST(AssetsRecords, SpecialFilesAreRefusedWithoutWaitingOnThem) {
  Fixture f;
  // Opening a pipe for reading normally waits for a writer, and there is none here. A loader that
  // opened it before checking its kind would hang the test.
  ASSERT_EQ(::mkfifo((f.root / "pipe.entry.json").c_str(), 0600), 0);
  ASSERT_EQ(::mkfifo((f.root / "pipe.png").c_str(), 0600), 0);
  f.Write("R/a.entry.json", R"({"title": "a", "icon": "pipe.png"})");
  Assets assets(f.root);
  Register(assets);
  log::Capture capture;
  // The empty path searches the root itself. This call accounts for the first two lines checked
  // below: the warning about the pipe and the error for R/a, whose icon is a pipe.
  EXPECT_TRUE(assets.LoadAll<Entry>("").empty());  // a pipe is no record file to read...
  EXPECT_EQ(assets.LoadRecord<Entry>("pipe.entry.json"), nullptr);
  ASSERT_EQ(capture.Lines().size(), 3u) << Dump(capture);
  // ... but one named like a record is worth a warning
  EXPECT_EQ(capture.Lines()[0].level, log::Level::Warning);
  EXPECT_THAT(capture.Lines()[0].text, HasSubstr("pipe.entry.json is named like a record but is not a regular file"));
  EXPECT_THAT(capture.Lines()[1].text, HasSubstr("\"pipe.png\" does not exist"));
  EXPECT_THAT(capture.Lines()[2].text, HasSubstr("pipe.entry.json skipped: cannot be read: not a regular file"));
}

struct BadRecord {
  const char* name;
  std::string content;
  const char* problem;  // expected in the log line
};

class AssetsBadRecords : public ::testing::TestWithParam<BadRecord> {};

// The good record uses the same kinds of reference as the bad ones, so its loading without a log
// line shows that each failure comes from the faulty text and not from the setup.
TEST_P(AssetsBadRecords, AreSkippedWithOneLineNamingTheFile) {
  Fixture f;
  std::string png = testing::EncodePng(4, 4);
  f.Write("Icons/ok.png", png);
  // A real picture, so a path leading here can be refused only for where it lies, not for what it
  // holds.
  f.dir.Write("outside.png", png);
  fs::create_symlink(f.dir / "outside.png", f.root / "Icons/link.png");
  f.Write("Objects/thing.glb", "not really a glb, but it exists");
  f.Write("Languages/English.language.json", R"({"englishName": "English"})");
  f.Write("Records/good.entry.json",
          R"({"title": "good", "icon": "Icons/ok.png", "object": "Objects/thing.glb",
              "language": "Languages/English.language.json"})");
  f.Write("Records/bad.entry.json", GetParam().content);

  Assets assets(f.root);
  Register(assets);
  log::Capture capture;
  auto entries = assets.LoadAll<Entry>("Records");
  EXPECT_THAT(Titles(entries), ElementsAre("good"));
  // Exactly one line: the bad record is reported once, and the good one adds nothing.
  ASSERT_EQ(capture.Lines().size(), 1u) << Dump(capture);
  const log::Line& line = capture.Lines()[0];
  EXPECT_EQ(line.level, log::Level::Error);
  EXPECT_THAT(line.text, HasSubstr("Records/bad.entry.json"));
  EXPECT_THAT(line.text, HasSubstr(GetParam().problem));
  // The same problem is kept for tools, naming the file by its key, in our words and already
  // one line of valid UTF-8 before the log cleans anything.
  ASSERT_EQ(assets.Problems().size(), 1u);
  const AssetProblem& p = assets.Problems()[0];
  EXPECT_EQ(p.level, log::Level::Error);
  EXPECT_EQ(p.file, "Records/bad.entry.json");
  EXPECT_THAT(p.what, HasSubstr(GetParam().problem));
  EXPECT_EQ(log::Excerpt(p.what, log::kMaxLineBytes), p.what);
  // The JSON library marks its exception messages with this text; finding it would mean that its
  // wording had been passed on to the author.
  EXPECT_THAT(p.what, ::testing::Not(HasSubstr("json.exception")));
  // Reading the same bytes from memory gives the same verdict.
  auto parsed = assets.ParseRecord<Entry>("Records/bad.entry.json", GetParam().content);
  EXPECT_FALSE(parsed);
  // The in-memory call has to give the same words, so a tool that checks unsaved text reports what
  // a load from disk would.
  EXPECT_EQ(parsed.Error(), p.what);
}

std::string Icon(const std::string& path) { return R"({"title": "bad", "icon": ")" + path + R"("})"; }

// Positions can be checked by counting: {"title": "bad", has 16 characters, so the text ends at
// column 17. Paths are judged by where they end up: Icons/../../outside.png goes down one folder
// and up two, which leaves the root by one. Each row's name becomes part of its test's name.
INSTANTIATE_TEST_SUITE_P(
    Cases, AssetsBadRecords,
    ::testing::Values(
        BadRecord{"InvalidJson", R"({"title": "bad",)",
                  "is not valid JSON at line 1, column 17: the file ends inside the object"},
        BadRecord{"NotAnObject", "[1, 2]", "not a JSON object (it holds a list)"},
        BadRecord{"EmptyFile", "", "is not valid JSON at line 1, column 1: the file is empty"},
        BadRecord{"NotUtf8", "{\"title\": \"a\xff\"}",
                  "is not valid JSON at line 1, column 13: a byte that is not UTF-8 (\\xFF) inside a text"},
        BadRecord{"NumberTooLarge", "{\n\"title\": \"bad\",\n \"scale\": 1e999}",
                  "is not valid JSON at line 3, column 11: the number \"1e999\" is out of range"},
        BadRecord{"NulByte", std::string(R"({"title": "bad"})") + '\0' + R"({"more": 1})",
                  "is not valid JSON at line 1, column 17: '\\x00' after the end of the JSON value"},
        BadRecord{"MissingTitle", R"({"description": "no title"})", "\"title\": missing"},
        BadRecord{"TitleNotText", R"({"title": 5})", "\"title\": not a string (it is a number)"},
        BadRecord{"ScaleNotNumber", R"({"title": "bad", "scale": "big"})", "\"scale\": not a number (it is a text)"},
        BadRecord{"IconNul", Icon("Icons/ok\\u0000.png"),
                  "sprite \"Icons/ok\\x00.png\" refused: it contains a NUL character"},
        BadRecord{"IconMissing", Icon("Icons/missing.png"), "does not exist"},
        BadRecord{"IconIsFolder", Icon("Icons"), "does not exist (it is a folder)"},
        BadRecord{"IconEscapes", Icon("../outside.png"), "leaves the resource folder"},
        BadRecord{"IconEscapesAfterDescending", Icon("Icons/../../outside.png"), "leaves the resource folder"},
        BadRecord{"IconAbsolute", Icon("/etc/hostname"), "absolute path"},
        BadRecord{"IconSymlinkOut", Icon("Icons/link.png"), "symbolic link"},
        BadRecord{"IconNotText", R"({"title": "bad", "icon": 7})", "\"icon\": not a string"},
        BadRecord{"ObjectNotGltf", R"({"title": "bad", "object": "Icons/ok.png"})", "not a .glb or .gltf"},
        BadRecord{"LanguageMissing", R"({"title": "bad", "language": "Languages/Klingon.language.json"})",
                  "does not exist"},
        BadRecord{"LanguageWrongType", R"({"title": "bad", "language": "Records/good.entry.json"})",
                  "is not a .language.json file"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(AssetsRecords, ARecordLinkedFromOutsideTheRootIsSkipped) {
  Fixture f;
  f.Write("Records/good.entry.json", Titled("good"));
  // A valid record, so its title would appear in the results if the link were followed.
  f.dir.Write("elsewhere/secret.entry.json", Titled("secret"));
  fs::create_symlink(f.dir / "elsewhere/secret.entry.json", f.root / "Records/linked.entry.json");
  Assets assets(f.root);
  Register(assets);
  log::Capture capture;
  // Asked for by path first and then found by the search: one failure, reported once.
  EXPECT_EQ(assets.LoadRecord<Entry>("Records/linked.entry.json"), nullptr);
  EXPECT_THAT(Titles(assets.LoadAll<Entry>("Records")), ElementsAre("good"));
  EXPECT_EQ(assets.LoadRecord<Entry>("Records/./linked.entry.json"), nullptr);
  ASSERT_EQ(capture.Count(log::Level::Error), 1u) << Dump(capture);
  EXPECT_THAT(capture.Lines()[0].text, HasSubstr("linked.entry.json"));
  EXPECT_THAT(capture.Lines()[0].text, HasSubstr("symbolic link"));
  // Compares the whole list, so the three ways of reaching the link must leave one problem between
  // them, filed under the plain path without the "./".
  EXPECT_THAT(assets.Problems(), ElementsAre(AssetProblem{
                                     log::Level::Error, "Records/linked.entry.json",
                                     "leads out of the resource folder through a symbolic link"}));
}

TEST(AssetsRecords, AFolderThatCannotBeReadIsAnErrorAndTheSearchGoesOn) {
  Fixture f;
  f.Write("R/a.entry.json", Titled("a"));
  f.Write("R/locked/b.entry.json", Titled("b"));
  f.Write("R/z/c.entry.json", Titled("c"));
  f.Write("Icons/locked/x.png", "exists");
  f.Write("R/icon.entry.json", R"({"title": "i", "icon": "Icons/locked/x.png"})");
  // The folders are closed only after everything has been written into them, since writing there
  // afterwards would fail.
  testing::UnreadableFolder locked(f.root / "R/locked");
  testing::UnreadableFolder icons(f.root / "Icons/locked");
  // A process with enough privilege, such as root, can read a folder despite its mode, and then
  // there would be no failure to observe.
  if (!locked.Works()) GTEST_SKIP() << "this process reads folders whatever their mode";
  Assets assets(f.root);
  Register(assets);
  log::Capture capture;
  // Lists paths without reading the records, so icon.entry.json is named here although loading it
  // fails on the next line.
  EXPECT_THAT(assets.RecordFiles<Entry>("R"), ElementsAre("R/a.entry.json", "R/icon.entry.json", "R/z/c.entry.json"));
  EXPECT_THAT(Titles(assets.LoadAll<Entry>("R")), ElementsAre("a", "c"));
  // A folder below the one that cannot be read is not simply empty: the cause is named.
  EXPECT_TRUE(assets.LoadAll<Entry>("R/locked/sub").empty());
  // The closed folder is met by the listing, the load and the search below it, yet is recorded
  // once; the second problem is the icon that could not be checked.
  ASSERT_EQ(assets.Problems().size(), 2u) << Dump(capture);
  EXPECT_EQ(assets.Problems()[0].file, "R/locked");
  EXPECT_THAT(assets.Problems()[0].what, HasSubstr("folder cannot be read: Permission denied"));
  EXPECT_EQ(assets.Problems()[1].file, "R/icon.entry.json");
  EXPECT_THAT(assets.Problems()[1].what,
              HasSubstr("sprite \"Icons/locked/x.png\" cannot be checked: the folder holding it cannot be read"));
  EXPECT_EQ(capture.Count(log::Level::Error), 2u) << Dump(capture);
}

TEST(AssetsRecords, EntriesNamedLikeRecordsThatAreNoFilesAreWarnedAboutOnce) {
  Fixture f;
  f.Write("R/a.entry.json", Titled("a"));
  // The folder's own name earns a warning, while the record inside it is still found.
  f.Write("R/folder.entry.json/inner.entry.json", Titled("inner"));  // still searched
  f.Write("R/other/plain.txt", "x");
  ASSERT_EQ(::mkfifo((f.root / "R/pipe.entry.json").c_str(), 0600), 0);
  fs::create_symlink(f.root / "R/nowhere", f.root / "R/dangling.entry.json");
  // A link to a folder is not entered by the search, unlike the real folder above.
  fs::create_directory_symlink(f.root / "R/other", f.root / "R/linked.entry.json");
  // Dangles like the link above but has an ordinary name, so it must bring no warning.
  fs::create_symlink(f.root / "R/nowhere", f.root / "R/dangling.txt");  // not named like a record
  Assets assets(f.root);
  Register(assets);
  log::Capture capture;
  EXPECT_THAT(Titles(assets.LoadAll<Entry>("R")), ElementsAre("a", "inner"));
  // Starts the search higher up and meets the same four entries again; the count at the end shows
  // that they are not warned about twice.
  EXPECT_THAT(Titles(assets.LoadAll<Entry>("")), ElementsAre("a", "inner"));
  std::vector<std::string> warned;
  for (const AssetProblem& p : assets.Problems()) {
    EXPECT_EQ(p.level, log::Level::Warning) << p.what;
    warned.push_back(p.file + ": " + p.what);
  }
  EXPECT_THAT(warned, ElementsAre(
      "R/dangling.entry.json: is named like a record but is a symbolic link that leads nowhere; it is not read",
      "R/folder.entry.json: is named like a record but is a folder; it is searched, not read as a record",
      "R/linked.entry.json: is named like a record but is a symbolic link to a folder; it is not read",
      "R/pipe.entry.json: is named like a record but is not a regular file (a pipe, a device or a socket); "
      "it is not read"));
  EXPECT_EQ(capture.Count(log::Level::Warning), 4u) << Dump(capture);
  EXPECT_EQ(capture.Count(log::Level::Error), 0u) << Dump(capture);
}

TEST(AssetsRecords, ARecordFileTooLargeIsRefusedUnread) {
  Fixture f;
  // The description alone is as long as the limit, so the 35 characters of JSON around it put the
  // file over.
  std::string big = R"({"title": "big", "description": ")" + std::string(kMaxRecordBytes, 'x') + R"("})";
  f.Write("R/big.entry.json", big);
  // The JSON around the description takes 36 characters, and the description is 40 under the
  // limit, so the file ends 4 bytes below it: a case just inside.
  f.Write("R/fits.entry.json", R"({"title": "fits", "description": ")" + std::string(kMaxRecordBytes - 40, 'x') + R"("})");
  Assets assets(f.root);
  Register(assets);
  log::Capture capture;
  EXPECT_THAT(Titles(assets.LoadAll<Entry>("R")), ElementsAre("fits"));
  ASSERT_EQ(assets.Problems().size(), 1u) << Dump(capture);
  EXPECT_EQ(assets.Problems()[0].what, "cannot be read: holds " + std::to_string(big.size()) +
                                           " bytes, more than the " + std::to_string(kMaxRecordBytes) + " allowed");
  auto parsed = assets.ParseRecord<Entry>("R/big.entry.json", big);
  EXPECT_FALSE(parsed);
  EXPECT_EQ(parsed.Error(), assets.Problems()[0].what);
}

TEST(AssetsRecords, ARecordReadFromMemoryIsCheckedLikeAFileButNeitherLoggedNorKept) {
  Fixture f;
  f.Write("Icons/ok.png", "exists");
  f.Write("Languages/English.language.json", R"({"englishName": "English"})");
  f.Write("R/a.entry.json", Titled("on disk"));
  Assets assets(f.root);
  Register(assets);
  log::Capture capture;
  // Uses the path of a file that exists with other content, so mixing up the two would show in the
  // title.
  auto parsed = assets.ParseRecord<Entry>(
      "R/a.entry.json",
      R"({"title": "in memory", "icon": "Icons/ok.png", "language": "Languages/English.language.json"})");
  ASSERT_TRUE(parsed) << parsed.Error();
  std::shared_ptr<const Entry> e = *parsed;
  EXPECT_EQ(e->title, "in memory");
  EXPECT_EQ(e->icon.Path(), "Icons/ok.png");
  ASSERT_NE(e->language, nullptr);
  EXPECT_EQ(e->language, assets.LoadRecord<Language>("Languages/English.language.json"));  // from the cache
  // The first load of this path from disk. Had the parsed text been kept under its path, this
  // would return "in memory".
  EXPECT_EQ(assets.LoadRecord<Entry>("R/a.entry.json")->title, "on disk");  // the file was not replaced
  // There is no R/b.entry.json on disk: the path only says which record the text stands for. The
  // error leaves it out, because the caller already knows it.
  EXPECT_EQ(assets.ParseRecord<Entry>("R/b.entry.json", R"({"title": "x", "icon": "Icons/none.png"})").Error(),
            "key \"icon\": sprite \"Icons/none.png\" does not exist");
  EXPECT_EQ(assets.ParseRecord<Entry>("../b.entry.json", Titled("x")).Error(),
            "refused: it leaves the resource folder");
  EXPECT_TRUE(capture.Lines().empty()) << Dump(capture);
  EXPECT_TRUE(assets.Problems().empty());
}

TEST(AssetsRecords, ReferencedRecordsComeFromTheSharedCache) {
  Fixture f;
  f.Write("Languages/English.language.json", R"({"englishName": "English"})");
  f.Write("Languages/German.language.json",
          R"({"englishName": "German", "fallback": "Languages/English.language.json"})");
  f.Write("ModelData/German/a.entry.json", R"({"title": "a", "language": "Languages/German.language.json"})");
  // The extra "./" spells the same file differently; if the cache used paths as written, this
  // entry would get a second German object.
  f.Write("ModelData/German/b.entry.json", R"({"title": "b", "language": "Languages/./German.language.json"})");
  Assets assets(f.root);
  Register(assets);
  auto entries = assets.LoadAll<Entry>("ModelData/German");
  auto languages = assets.LoadAll<Language>("Languages/");
  ASSERT_EQ(entries.size(), 2u);
  ASSERT_EQ(languages.size(), 2u);
  // Sorted by path, English is at index 0 and German at index 1.
  EXPECT_EQ(languages[1]->englishName, "German");
  EXPECT_EQ(entries[0]->language.get(), languages[1].get());
  EXPECT_EQ(entries[1]->language.get(), languages[1].get());  // the same file by another spelling
  EXPECT_EQ(languages[1]->fallback.get(), languages[0].get());
}

TEST(AssetsRecords, ALoopOfRecordsIsRefusedWithoutHanging) {
  Fixture f;
  f.Write("Languages/A.language.json", R"({"englishName": "A", "fallback": "Languages/B.language.json"})");
  f.Write("Languages/B.language.json", R"({"englishName": "B", "fallback": "Languages/A.language.json"})");
  f.Write("Languages/Self.language.json", R"({"englishName": "S", "fallback": "Languages/Self.language.json"})");
  Assets assets(f.root);
  Register(assets);
  log::Capture capture;
  EXPECT_TRUE(assets.LoadAll<Language>("Languages").empty());
  // One error for each file: A and B fail through one another, and Self through its own name.
  EXPECT_EQ(capture.Count(log::Level::Error), 3u);
  EXPECT_TRUE(capture.Contains(log::Level::Error, "refers back"));
}

TEST(AssetsRecords, ReferencedFilesLoadOnFirstGetAndFailuresReadAsAbsent) {
  Fixture f;
  // Width and height differ, so swapping them would fail the checks below.
  f.Write("Icons/ok.png", testing::EncodePng(6, 3));
  f.Write("Icons/broken.png", "this is no picture");
  f.Write("Objects/broken.glb", "glTF but nothing after");
  f.Write("R/a.entry.json", R"({"title": "a", "icon": "Icons/ok.png"})");
  f.Write("R/b.entry.json", R"({"title": "b", "icon": "Icons/broken.png", "object": "Objects/broken.glb"})");
  f.Write("R/c.entry.json", R"({"title": "c", "icon": "Icons/broken.png"})");
  Assets assets(f.root);
  Register(assets);
  log::Capture capture;
  auto entries = assets.LoadAll<Entry>("R");
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_TRUE(capture.Lines().empty()) << "nothing is decoded while records are read";
  EXPECT_FALSE(entries[0]->icon.IsLoaded());
  EXPECT_EQ(entries[0]->icon.Path(), "Icons/ok.png");

  auto sprite = entries[0]->icon.Get();
  ASSERT_NE(sprite, nullptr);
  ASSERT_NE(sprite->texture, nullptr);
  EXPECT_EQ(sprite->texture->width, 6);
  EXPECT_EQ(sprite->texture->height, 3);
  AssetRef<Sprite> copy = entries[0]->icon;
  // A copy of a reference gives the same sprite, not one decoded again.
  EXPECT_EQ(copy.Get().get(), sprite.get());
  EXPECT_EQ(assets.LoadSprite("Icons/ok.png").get(), sprite.get());

  EXPECT_EQ(entries[1]->icon.Get(), nullptr);
  EXPECT_EQ(entries[2]->icon.Get(), nullptr);  // another record, same broken file
  // Asking the same reference again after a failure gives null once more, without another log
  // line.
  EXPECT_EQ(entries[1]->icon.Get(), nullptr);
  EXPECT_EQ(entries[1]->object.Get(), nullptr);
  ASSERT_EQ(capture.Count(log::Level::Error), 2u);  // once per broken file
  // The order follows the Get() calls above: the icon was asked for before the object.
  EXPECT_THAT(capture.Lines()[0].text, HasSubstr("Icons/broken.png"));
  EXPECT_THAT(capture.Lines()[1].text, HasSubstr("Objects/broken.glb"));
}

TEST(AssetsRecords, AReferenceOutlivingItsLoaderReadsAsAbsentUnlessLoaded) {
  Fixture f;
  f.Write("Icons/ok.png", testing::EncodePng(2, 2));
  f.Write("R/a.entry.json", R"({"title": "a", "icon": "Icons/ok.png"})");
  f.Write("R/b.entry.json", R"({"title": "b", "icon": "Icons/ok.png"})");
  // Declared outside the block so that the records outlive the loader, which is destroyed at its
  // end.
  std::shared_ptr<const Entry> a, b;
  {
    Assets assets(f.root);
    Register(assets);
    auto entries = assets.LoadAll<Entry>("R");
    a = entries[0], b = entries[1];
    // Only a's icon is loaded while the loader exists. Both records name the same file, so this
    // call is the whole difference between the two results after the block.
    ASSERT_NE(a->icon.Get(), nullptr);
  }
  EXPECT_NE(a->icon.Get(), nullptr);
  EXPECT_EQ(b->icon.Get(), nullptr);
}

// Records naming one file share what is kept for it, yet each reference answers for itself:
// whether it was tried, and what it gives once the loader is gone.
TEST(AssetsRecords, ReferencesToOneFileFromManyRecordsEachKeepTheirOwnState) {
  Fixture f;
  f.Write("Icons/ok.png", testing::EncodePng(2, 2));
  f.Write("Icons/broken.png", "this is no picture");
  for (const char* name : {"a", "b", "c"})
    f.Write(std::string("R/") + name + ".typed.json",
            R"({"icon": "Icons/./ok.png", "texture": "Icons/ok.png"})");
  f.Write("R/d.typed.json", R"({"icon": "Icons/broken.png"})");
  f.Write("R/e.typed.json", R"({"icon": "Icons/broken.png"})");
  // These outlive the loader in three states: a with both references loaded, b with only its icon,
  // and c with neither.
  std::shared_ptr<const TypedEntry> a, b, c;
  {
    Assets assets(f.root);
    RegisterTyped(assets);
    log::Capture capture;
    auto entries = assets.LoadAll<TypedEntry>("R");
    ASSERT_EQ(entries.size(), 5u);
    a = entries[0], b = entries[1], c = entries[2];
    EXPECT_EQ(a->icon.Path(), "Icons/ok.png");
    auto sprite = a->icon.Get();
    ASSERT_NE(sprite, nullptr);
    EXPECT_TRUE(a->icon.IsLoaded());
    EXPECT_FALSE(b->icon.IsLoaded()) << "another record's reference to the same file was not tried";
    EXPECT_FALSE(a->texture.IsLoaded()) << "the same file as another kind of asset is its own reference";
    // Peek() reports what the reference already holds and does not start a load, so b stays
    // untried until the Get() on the next line.
    EXPECT_EQ(b->icon.Peek(), nullptr) << "a reference not tried holds nothing yet";
    EXPECT_EQ(b->icon.Get().get(), sprite.get());
    EXPECT_TRUE(b->icon.IsLoaded());
    ASSERT_NE(a->texture.Get(), nullptr);
    // The sprite and the plain texture reference end at one texture object, so the picture is held
    // once even when it is used as two kinds of asset.
    EXPECT_EQ(a->texture.Get().get(), sprite->texture.get());

    EXPECT_EQ(entries[3]->icon.Get(), nullptr);
    EXPECT_FALSE(entries[4]->icon.IsLoaded()) << "a failure seen through one record is not the other's try";
    EXPECT_EQ(entries[4]->icon.Get(), nullptr);
    EXPECT_EQ(capture.Count(log::Level::Error), 1u);  // once for the broken file
  }
  EXPECT_NE(a->icon.Get(), nullptr);
  EXPECT_NE(b->icon.Get(), nullptr);
  EXPECT_EQ(c->icon.Get(), nullptr) << "what others kept is not this reference's";
  EXPECT_FALSE(c->texture.IsLoaded());
}

TEST(AssetsRecords, RefusedFolderIsLoggedAndEmpty) {
  Fixture f;
  // The file exists just outside the root, so the empty result comes from refusing the path and
  // not from finding nothing there.
  f.dir.Write("ModelData/English/a.entry.json", Titled("outside"));
  Assets assets(f.root);
  Register(assets);
  log::Capture capture;
  EXPECT_TRUE(assets.LoadAll<Entry>("../ModelData/English").empty());
  EXPECT_TRUE(capture.Contains(log::Level::Error, "../ModelData/English"));
}

TEST(AssetsText, FindsAResourceByItsPathWithoutExtension) {
  Fixture f;
  f.Write("English_Locales.xml", "<Language/>");
  f.Write("Notes/readme.txt", "plain");
  f.Write("Notes/settings.json", "{}");
  f.Write("Both.xml", "xml wins");
  // The same path without extension as the file above; .xml is preferred to .txt.
  f.Write("Both.txt", "txt loses");
  f.Write("Folder.xml/inner.txt", "a folder named like a file");
  Assets assets(f.root);
  log::Capture capture;
  EXPECT_EQ(assets.LoadText("English_Locales"), "<Language/>");
  EXPECT_EQ(assets.LoadText("Notes/readme"), "plain");
  EXPECT_EQ(assets.LoadText("Notes/settings"), "{}");
  EXPECT_EQ(assets.LoadText("Both"), "xml wins");
  EXPECT_EQ(assets.LoadText("German_Locales"), std::nullopt);
  EXPECT_EQ(assets.LoadText("English_Locales.xml"), std::nullopt);  // the extension is added, not given
  // A text that does not exist is an ordinary answer and logs nothing, unlike the folder asked for
  // next.
  EXPECT_TRUE(capture.Lines().empty());
  EXPECT_EQ(assets.LoadText("Folder"), std::nullopt);
  EXPECT_EQ(capture.Count(log::Level::Error), 1u);  // exists, but cannot be read as text

  // Drops the earlier lines so that the check below can be met only by the refused path.
  capture.Clear();
  f.dir.Write("secret.txt", "outside");
  EXPECT_EQ(assets.LoadText("../secret"), std::nullopt);
  EXPECT_TRUE(capture.Contains(log::Level::Error, "../secret"));
}

TEST(AssetsResolve, StaysInsideTheRoot) {
  Fixture f;
  f.Write("Icons/a.png", "x");
  f.dir.Write("outside/b.png", "x");
  fs::create_directory_symlink(f.dir / "outside", f.root / "out");
  fs::create_directory_symlink(f.root / "Icons", f.root / "alias");  // a link that stays inside
  Assets assets(f.root);
  log::Capture capture;
  EXPECT_EQ(assets.Resolve("Icons/a.png"), f.root / "Icons/a.png");
  EXPECT_EQ(assets.Resolve("Icons/../Icons/./a.png"), f.root / "Icons/a.png");
  // The link is checked for where it leads, but the result keeps the path as asked for and does
  // not replace it with the link's target.
  EXPECT_EQ(assets.Resolve("alias/a.png"), f.root / "alias/a.png");
  EXPECT_EQ(assets.Resolve("Icons/new.png"), f.root / "Icons/new.png");  // need not exist
  EXPECT_TRUE(capture.Lines().empty());

  // "out/missing.png" shows that a path through an outward link is refused even when no file is
  // there. The last text is given its length, 12, because otherwise it would be cut at the NUL and
  // become the acceptable "Icons/a".
  const std::vector<std::string> refused = {"../outside/b.png", "Icons/../../outside/b.png", "/etc/passwd",
                                            "out/b.png", "out/missing.png", std::string("Icons/a\0.png", 12)};
  for (const std::string& bad : refused) {
    capture.Clear();
    EXPECT_EQ(assets.Resolve(bad), std::nullopt) << bad;
    ASSERT_EQ(capture.Count(log::Level::Error), 1u) << bad;
    // Looks for the part before a NUL, "Icons/a" in the last case. For the others find() returns
    // npos, and substr then keeps the whole path.
    EXPECT_THAT(capture.Lines()[0].text, HasSubstr(bad.substr(0, bad.find('\0')))) << bad;
  }
}

}  // namespace
}  // namespace vitrine
