/*
 * Runs the resource checker over copies of the sample catalogue, each damaged in a known way, and
 * compares the findings with what a user should read. CheckResources returns the findings as a
 * CheckReport, while RunCheck writes them to a stream and returns an exit code, so several tests
 * call both on the same folder. A test points the fixture's `resources` at a fresh copy, damages
 * files there, then runs the check and searches the report by fragment or by whole line. The
 * damage has to be done before the check, and fragments with line or column numbers depend on the
 * exact bytes written.
 */
#include "app/check.h"

#include <gmock/gmock.h>
#include <nlohmann/json.hpp>
#include <sys/stat.h>

#include <fstream>
#include <cstring>
#include <functional>
#include <set>
#include <sstream>

#include "app_fixture.h"
#include "platform/scene/engine.h"
#include "support/unreadable_folder.h"

namespace vitrine::app::test {
namespace {

// Keeps the report's order, which the ElementsAre test relies on. The texts come without the
// "error: " or "warning: " prefix that FormatFinding puts in front.
std::vector<std::string> Lines(const CheckReport& r, Finding::Severity s) {
  std::vector<std::string> out;
  for (const Finding& f : r.findings)
    if (f.severity == s) out.push_back(f.text);
  return out;
}

// Both fragments must be in the same line, in either order; two findings that hold one each do not
// count.
bool AnyContains(const std::vector<std::string>& lines, const std::string& a, const std::string& b = "") {
  for (const auto& l : lines)
    if (l.find(a) != std::string::npos && l.find(b) != std::string::npos) return true;
  return false;
}

// Printed when an expectation fails, so that the whole report can be read beside the one line that
// was looked for.
std::string Dump(const CheckReport& r) {
  std::string s;
  for (const Finding& f : r.findings) s += FormatFinding(f) + "\n";
  return s;
}

// Binary mode writes the bytes exactly as given, which the line and column numbers expected in the
// tests depend on.
void Overwrite(const std::filesystem::path& p, const std::string& text) {
  std::ofstream(p, std::ios::binary | std::ios::trunc) << text;
}

// What holds for every finding of every check: one line of valid UTF-8, in our words (no
// loader prefix, no JSON reader text), starting with a file or folder that is there, named
// relative to the resources folder; and no finding twice.
void ExpectFindingsWellFormed(const CheckReport& r, const std::filesystem::path& root) {
  // Holds formatted findings, severity included, so the same text as an error and as a warning
  // would count as two different ones.
  std::set<std::string> seen;
  for (const Finding& f : r.findings) {
    const std::string& t = f.text;
    // Excerpt is used as the judge here: a text it hands back unchanged has nothing in it that had
    // to be cut or escaped.
    EXPECT_EQ(log::Excerpt(t, log::kMaxLineBytes), t);
    EXPECT_EQ(t.find("json.exception"), std::string::npos) << t;
    // rfind with position 0 matches at the start only, so "assets:" further inside a text is
    // allowed.
    EXPECT_EQ(t.rfind("assets:", 0), std::string::npos) << t;
    EXPECT_EQ(t.find(root.string()), std::string::npos) << t;
    // The path ends at the first ": ". A finding without that separator is taken whole as a path,
    // and so fails the existence check below.
    std::string file = t.substr(0, t.find(": "));
    std::error_code ec;
    // symlink_status does not follow a link, so a link leading elsewhere counts as present by
    // itself. A finding about a file that was removed fails here, so a test that deletes a table
    // cannot use this helper.
    EXPECT_TRUE(std::filesystem::exists(std::filesystem::symlink_status(root / file, ec))) << t;
    EXPECT_TRUE(seen.insert(FormatFinding(f)).second) << "twice: " << t;
  }
}

// Compares the complete formatted line, severity prefix included, so a changed word anywhere gives
// 0. Each comparison adds 0 or 1.
size_t Occurrences(const CheckReport& r, const std::string& line) {
  size_t n = 0;
  for (const Finding& f : r.findings) n += FormatFinding(f) == line;
  return n;
}

using CheckTest = AppTest;

// Warnings alone leave the exit code at 0; the sample has at least one, for the telescope that
// German lacks.
TEST_F(CheckTest, TheSampleCataloguePassesWithGermansMissingModelAsAWarning) {
  std::ostringstream out;
  EXPECT_EQ(RunCheck(resources, out), 0) << out.str();
  CheckReport r = CheckResources(resources);
  EXPECT_EQ(r.Errors(), 0) << Dump(r);
  EXPECT_TRUE(AnyContains(Lines(r, Finding::Severity::Warning), "ModelData/German", "\"telescope\""))
      << Dump(r);
  ExpectFindingsWellFormed(r, resources);
  // The last line sums up.
  std::string text = out.str();
  // The newline is part of the pattern so that the singular is really tested: with one warning "1
  // warning\n" must appear, and "1 warnings\n" does not match it.
  EXPECT_NE(text.find("check: 0 errors, " + std::to_string(r.Warnings()) +
                      (r.Warnings() == 1 ? " warning\n" : " warnings\n")),
            std::string::npos)
      << text;
}

// Breaks five files of different kinds in one copy, to show that the check goes on after the first
// error and names each of them.
TEST_F(CheckTest, ABrokenCopyFailsNamingEveryBrokenFile) {
  resources = CopyOfSampleResources(dir);
  Overwrite(resources / "Turkish_Locales.xml", "<Language>\n<LocaleResource Name=\"A\">\n</Language>\n");
  // The text is 10 characters long and stops where a value should begin, so the error is at column
  // 11, one past the end.
  Overwrite(resources / "ModelData/English/02_globe.model.json", "{\"title\": ");
  Overwrite(resources / "Objects/windmill.glb", "glTF but not really");
  Overwrite(resources / "Icons/rocket.png", "not a picture");
  std::string clock = testing::ReadFile(resources / "ModelData/German/08_clock_tower.model.json");
  auto at = clock.find("Icons/clock_tower.png");
  // Stops the test if the sample no longer names this icon; replace would throw on npos.
  ASSERT_NE(at, std::string::npos);
  Overwrite(resources / "ModelData/German/08_clock_tower.model.json",
            clock.replace(at, std::string("Icons/clock_tower.png").size(), "../../outside.png"));

  std::ostringstream out;
  EXPECT_EQ(RunCheck(resources, out), 1);
  CheckReport r = CheckResources(resources);
  auto errors = Lines(r, Finding::Severity::Error);
  EXPECT_TRUE(AnyContains(errors, "Turkish_Locales.xml", "line 3")) << Dump(r);
  EXPECT_TRUE(AnyContains(errors, "ModelData/English/02_globe.model.json: is not valid JSON at line 1, column 11"))
      << Dump(r);
  EXPECT_TRUE(AnyContains(errors, "Objects/windmill.glb")) << Dump(r);
  EXPECT_TRUE(AnyContains(errors, "Icons/rocket.png")) << Dump(r);
  EXPECT_TRUE(AnyContains(errors, "ModelData/German/08_clock_tower.model.json", "outside.png")) << Dump(r);
  // Each shared file is reported once, however many records name it.
  int windmill = 0;
  for (const auto& e : errors) windmill += e.find("windmill.glb") != std::string::npos;
  EXPECT_EQ(windmill, 1) << Dump(r);
  // The plural is fixed in the pattern because the files broken above give more than one error.
  EXPECT_NE(out.str().find("check: " + std::to_string(r.Errors()) + " errors"), std::string::npos);
  ExpectFindingsWellFormed(r, resources);
}

// Each damaged record shows one kind of problem, and the finding is compared word for word, so
// rewording a message in the checker means changing it here too.
TEST_F(CheckTest, EveryRecordProblemIsOneLineNamingItsFileOnceInOurWords) {
  resources = CopyOfSampleResources(dir);
  const std::filesystem::path english = resources / "ModelData/English";
  // The opening {"title": " takes 11 columns and "Steam " six more, which puts the byte \xFF at
  // column 18. The control character after it gets no finding of its own, since reading stops at
  // the first bad byte.
  Overwrite(english / "01_steam_engine.model.json", "{\"title\": \"Steam \xff\x01\n");
  Overwrite(english / "02_globe.model.json",
            R"({"title": "Globe", "languageInfo": "Languages/English.language.json", "prefab": "Objects/globe.glb",
                "icon": "Icons/globe.png", "descriptionVideoURL": "globe"})");
  std::string windmill = testing::ReadFile(english / "03_windmill.model.json");
  windmill.replace(windmill.find("Icons/windmill.png"), 18, "Icons/wind\\u0000mill.png");
  Overwrite(english / "03_windmill.model.json", windmill);
  Overwrite(english / "05_lighthouse.model.json", "{\n  \"title\": \"Lighthouse\",\n  \"zoom\": 1e999\n}\n");
  // The link's target is a real record that could be read, so the error can only come from where
  // the link leads.
  std::filesystem::copy(english / "06_sailing_ship.model.json", dir / "outside.model.json");
  std::filesystem::create_symlink(dir / "outside.model.json", english / "99_outside.model.json");
  // Opening a pipe for reading waits for a writer, and there is none. The checker must therefore
  // look at the file type before it opens anything, or this test would hang.
  ASSERT_EQ(::mkfifo((english / "98_pipe.model.json").c_str(), 0600), 0);
  std::filesystem::create_directory(english / "97_folder.model.json");

  CheckReport r = CheckResources(resources);
  for (const char* line : {
           "warning: ModelData/English/97_folder.model.json: is named like a record but is a folder; it is "
           "searched, not read as a record",
           "warning: ModelData/English/98_pipe.model.json: is named like a record but is not a regular file (a "
           "pipe, a device or a socket); it is not read",
           "error: ModelData/English/01_steam_engine.model.json: is not valid JSON at line 1, column 18: a byte "
           "that is not UTF-8 (\\xFF) inside a text",
           "warning: ModelData/English/02_globe.model.json: key \"description\" is absent; it reads as empty",
           "warning: ModelData/English/02_globe.model.json: key \"shortVideoURL\" is absent; it reads as empty",
           "error: ModelData/English/03_windmill.model.json: key \"icon\": sprite \"Icons/wind\\x00mill.png\" "
           "refused: it contains a NUL character",
           "error: ModelData/English/05_lighthouse.model.json: is not valid JSON at line 3, column 11: the number "
           "\"1e999\" is out of range",
           "error: ModelData/English/99_outside.model.json: leads out of the resource folder through a symbolic link",
       })
    EXPECT_EQ(Occurrences(r, line), 1u) << line << "\n" << Dump(r);
  // The four are records 01, 03, 05 and 99. The pipe, the folder and the globe's absent keys are
  // warnings and must not add to the count.
  EXPECT_EQ(r.Errors(), 4) << Dump(r);
  ExpectFindingsWellFormed(r, resources);
  // The globe loads (its texts empty), so the German globe still has its English match.
  EXPECT_FALSE(AnyContains(Lines(r, Finding::Severity::Warning), "\"globe\"")) << Dump(r);
}

TEST_F(CheckTest, AFolderThatCannotBeReadIsAnErrorAndTheRestIsStillChecked) {
  resources = CopyOfSampleResources(dir);
  // A second problem outside the locked folder, to prove that the English records are still read.
  Overwrite(resources / "ModelData/English/02_globe.model.json", "[");
  testing::UnreadableFolder locked(resources / "ModelData/German");
  // A process with enough rights, such as root, reads a folder whatever its mode bits say; the
  // error could not arise there, so the test is skipped.
  if (!locked.Works()) GTEST_SKIP() << "this process reads folders whatever their mode";
  std::ostringstream out;
  EXPECT_EQ(RunCheck(resources, out), 1);
  CheckReport r = CheckResources(resources);
  // ElementsAre fixes the whole list and its order: these two errors, the folder first, and no
  // others. The "[" is one character long, so the file ends at column 2.
  EXPECT_THAT(Lines(r, Finding::Severity::Error),
              ::testing::ElementsAre("ModelData/German: folder cannot be read: Permission denied; the records in it "
                                     "are not loaded",
                                     "ModelData/English/02_globe.model.json: is not valid JSON at line 1, column 2: "
                                     "the file ends inside the list that starts at line 1, column 1"))
      << Dump(r);
  EXPECT_TRUE(AnyContains(Lines(r, Finding::Severity::Warning), "ModelData/German: no model records for German"))
      << Dump(r);
  ExpectFindingsWellFormed(r, resources);
}

// 3D objects that once crashed the checker or took gigabytes: each is one error naming it.
TEST_F(CheckTest, HostileObjectsAreErrorsNotCrashes) {
  resources = CopyOfSampleResources(dir);
  // Builds a binary glTF file: a 12-byte header (magic, version, total length), then an 8-byte
  // chunk header (length, type), then the JSON. That is the 20 in the total. Chunks must be a
  // multiple of 4 bytes long, so 10 bytes of JSON become 12 and the file says 32.
  auto glb = [](std::string json) {  // one JSON chunk, padded with spaces
    while (json.size() % 4) json += ' ';
    // Copies the number's bytes as they lie in memory, which is the order the format wants on a
    // little-endian machine.
    auto le32 = [](std::uint32_t v) { return std::string(reinterpret_cast<const char*>(&v), 4); };
    return "glTF" + le32(2) + le32(std::uint32_t(20 + json.size())) + le32(std::uint32_t(json.size())) + "JSON" +
           json;
  };
  // 30,000 arrays inside each other in a file of about 60 KB. A reader that calls itself for each
  // level could run out of stack, so the depth has to be limited.
  std::string deep = "{\"asset\":{\"version\":\"2.0\"},\"extras\":" + std::string(30000, '[') +
                     std::string(30000, ']') + "}";
  Overwrite(resources / "Objects/windmill.glb", glb(deep));
  // Forty buffers of 60,000,000 bytes make 2.4 GB, claimed by about 1 KB of JSON with no data
  // behind it. No single buffer is the point; the limit must apply to their sum.
  std::string zeros = "{\"asset\":{\"version\":\"2.0\"},\"buffers\":[";
  for (int i = 0; i < 40; ++i) zeros += std::string(i ? "," : "") + "{\"byteLength\":60000000}";
  Overwrite(resources / "Objects/globe.glb", glb(zeros + "]}"));
  CheckReport r = CheckResources(resources);
  auto errors = Lines(r, Finding::Severity::Error);
  EXPECT_TRUE(AnyContains(errors, "Objects/windmill.glb", "levels deep")) << Dump(r);
  EXPECT_TRUE(AnyContains(errors, "Objects/globe.glb", "one 3D object may use")) << Dump(r);
  // Exactly one error per object: the records that name these files add none of their own.
  EXPECT_EQ(r.Errors(), 2) << Dump(r);
}

// Renaming one key in one table gives two warnings, because the tables are compared both ways:
// German lacks "Back", and English lacks "Zurueck". A table that is gone altogether is an error
// instead.
TEST_F(CheckTest, MissingKeysAndAMissingTableAreNamedByFile) {
  resources = CopyOfSampleResources(dir);
  std::string german = testing::ReadFile(resources / "German_Locales.xml");
  auto at = german.find("Name=\"Back\"");
  ASSERT_NE(at, std::string::npos);
  // 11 is the length of Name="Back" with its quotes.
  german.replace(at, 11, "Name=\"Zurueck\"");
  Overwrite(resources / "German_Locales.xml", german);
  std::filesystem::remove(resources / "Turkish_Locales.xml");

  CheckReport r = CheckResources(resources);
  auto warnings = Lines(r, Finding::Severity::Warning);
  EXPECT_TRUE(AnyContains(warnings, "German_Locales.xml: key \"Back\" is missing", "English_Locales.xml"))
      << Dump(r);
  EXPECT_TRUE(AnyContains(warnings, "English_Locales.xml: key \"Zurueck\" is missing")) << Dump(r);
  EXPECT_TRUE(AnyContains(Lines(r, Finding::Severity::Error), "Turkish_Locales.xml: missing")) << Dump(r);
}

// What a locale table's damage makes `check` say. Each case damages German_Locales.xml in a
// fresh copy of the sample catalogue and expects one finding about it, which like every
// finding is one line of valid UTF-8 naming the file by its path inside the folder.
const std::string kLastLine = "German_Locales.xml: line {end}: ";
// For damage that also adds a DTD. The marks in braces are filled in by the test loop, since the
// line number depends on the sample table.
const std::string kAfterDtd = "German_Locales.xml: line {end+1}: ";

// One way to damage the table and the finding it must give. `damage` gets the path of the table in
// a fresh copy and may rewrite it, delete it or put something else in its place.
struct TableCase {
  const char* what;
  std::function<void(const std::filesystem::path& table)> damage;
  Finding::Severity severity;
  std::vector<std::string> fragments;  // all in one finding that starts "German_Locales.xml: "
};

// The sample table with `entry` added as the last entry (on the line that held "</Language>",
// or the one after with a DTD); kLastLine and kAfterDtd stand for those line numbers in a fragment.
std::string WithEntry(const std::filesystem::path& table, const std::string& entry, const std::string& dtd = "") {
  std::string text = testing::ReadFile(table);
  // Searching from the back finds the closing tag, and the new entry takes over its line number.
  text.insert(text.rfind("</Language>"), entry + "\n");
  // The DTD must stand before the root element. On a line of its own it moves everything after it
  // down by one, hence {end+1}.
  if (!dtd.empty()) text.insert(text.find("<Language"), dtd + "\n");
  return text;
}

int LineOf(const std::filesystem::path& file, const std::string& fragment) {
  const std::string text = testing::ReadFile(file);
  const auto at = text.find(fragment);
  return at == std::string::npos ? 0 : 1 + int(std::count(text.begin(), text.begin() + long(at), '\n'));
}

TEST_F(CheckTest, EveryLocaleTableProblemIsOneCleanLineNamingTheFile) {
  using S = Finding::Severity;
  // An ASSERT that fails inside one of these lambdas leaves only the lambda; the loop below still
  // runs the check for that case.
  const TableCase cases[] = {
      {"a FIFO", [](auto& t) { std::filesystem::remove(t); ASSERT_EQ(::mkfifo(t.c_str(), 0600), 0); },
       S::Error, {"German_Locales.xml: cannot be read: not a regular file"}},
      {"a folder", [](auto& t) { std::filesystem::remove(t); std::filesystem::create_directory(t); },
       S::Error, {"German_Locales.xml: is a folder, not a file"}},
      {"bytes that are not UTF-8",
       [](auto& t) { Overwrite(t, WithEntry(t, "<LocaleResource Name='Bad'><Value>\xFF\xFE\n</Value></LocaleResource>")); },
       S::Error, {kLastLine, "not valid UTF-8"}},
      {"nesting past the limit",
       [](auto& t) {
         // With Language, LocaleResource and Value around them the 300 tags reach depth 303, past
         // the limit of 256. They are all on one line, so the error is on that line, and the limit
         // is met before the missing end tags matter.
         std::string deep;
         for (int i = 0; i < 300; ++i) deep += "<b>";
         Overwrite(t, WithEntry(t, "<LocaleResource Name='Deep'><Value>" + deep + "</Value></LocaleResource>"));
       },
       S::Error, {kLastLine, "nested more than 256 deep"}},
      {"an external entity in a value",
       [](auto& t) {
         // No logo.txt is created. The finding must name the entity and the key, not a file that
         // could not be opened.
         Overwrite(t, WithEntry(t, "<LocaleResource Name='Logo'><Value>&logo;</Value></LocaleResource>",
                                "<!DOCTYPE Language [<!ENTITY logo SYSTEM 'logo.txt'>]>"));
       },
       S::Error, {kAfterDtd, "\"Logo\"", "external entity \"logo\""}},
      {"an XInclude in a value",
       [](auto& t) {
         // Nor is there a hint.txt: the element itself is what gets reported, under the key it
         // stands in.
         Overwrite(t, WithEntry(t, "<LocaleResource Name='Hint'><Value><xi:include "
                                   "xmlns:xi='http://www.w3.org/2001/XInclude' href='hint.txt'/></Value></LocaleResource>"));
       },
       S::Error, {kLastLine, "\"Hint\"", "XInclude"}},
      {"a key given twice",
       [](auto& t) { Overwrite(t, WithEntry(t, "<LocaleResource Name='Back'><Value>Nochmal</Value></LocaleResource>")); },
       S::Warning, {kLastLine, "\"Back\" is given again (first on line 56)"}},
      // 166 KB whose Name expands to 2 MB: refused at the expansion limit, not expanded.
      {"an entity used 20,000 times in a Name",
       [](auto& t) {
         // Each "&big;" is 5 bytes in the file and 100 when expanded, so 100 KB of references
         // stand for 2,000,000 bytes.
         std::string name;
         for (int i = 0; i < 20'000; ++i) name += "&big;";
         Overwrite(t, WithEntry(t, "<LocaleResource Name='" + name + "'><Value>v</Value></LocaleResource>",
                                "<!DOCTYPE Language [<!ENTITY big '" + std::string(100, 'x') + "'>]>"));
       },
       S::Error, {kAfterDtd, "expanding entity \"big\" makes the document too large"}},
  };
  for (const TableCase& c : cases) {
    SCOPED_TRACE(c.what);
    testing::TempDir copyDir;
    resources = CopyOfSampleResources(copyDir);
    const std::filesystem::path table = resources / "German_Locales.xml";
    // Has to be read before the damage, which may remove the table or move its lines.
    const int end = LineOf(table, "</Language>");
    ASSERT_GT(end, 0);
    std::vector<std::string> fragments = c.fragments;
    for (std::string& f : fragments) {
      for (auto [mark, line] : {std::pair{"{end}", end}, std::pair{"{end+1}", end + 1}})
        if (auto at = f.find(mark); at != std::string::npos) f.replace(at, std::strlen(mark), std::to_string(line));
    }
    c.damage(table);
    const CheckReport r = CheckResources(resources);
    int matching = 0;
    for (const Finding& f : r.findings) {
      // The form is checked for every finding, also those about other files; only the ones about
      // this table go on to the fragments.
      EXPECT_EQ(log::Excerpt(f.text, 1 << 20), f.text) << "not one clean line";
      EXPECT_EQ(f.text.find(resources.string()), std::string::npos) << f.text;
      if (f.text.rfind("German_Locales.xml: ", 0) != 0) continue;
      bool all = true;
      for (const std::string& fragment : fragments) all = all && f.text.find(fragment) != std::string::npos;
      if (!all) continue;
      ++matching;
      // Checked after the match rather than as part of it, so a wrong severity is reported as such
      // and not as a finding that is absent.
      EXPECT_EQ(f.severity, c.severity) << f.text;
    }
    // Exactly one: no finding means the damage went unnoticed, two mean it was reported twice.
    EXPECT_EQ(matching, 1) << Dump(r);
  }
}

// A key that every table lacks, so no table-to-table comparison names it: the screen that
// uses it is named instead, once per table.
TEST_F(CheckTest, AKeyTheAppUsesThatEveryTableLacksIsAWarningForEachTable) {
  // `user` is the end of the expected warning, the part after "is missing; ".
  struct Case {
    const char* key;
    const char* user;
  } cases[] = {{"NoResults", "a label of the start scene uses it and would show the key"},
               {"ARTapToPlace", "the AR guidance uses it and would show the English text \"Tap to place Object\""}};
  for (const Case& c : cases) {
    testing::TempDir caseDir;
    resources = CopyOfSampleResources(caseDir);
    for (const char* language : {"English", "German", "Turkish"}) {
      const auto file = resources / (std::string(language) + "_Locales.xml");
      std::string xml = testing::ReadFile(file);
      // The quotes belong to the pattern, so a longer key that merely starts with this one is not
      // renamed by mistake.
      const std::string name = std::string("Name=\"") + c.key + "\"";
      auto at = xml.find(name);
      ASSERT_NE(at, std::string::npos) << language << " " << c.key;
      // All three tables get the same new name and so still agree with each other; only the app's
      // own list of keys can reveal the loss.
      xml.replace(at, name.size(), "Name=\"Renamed\"");
      Overwrite(file, xml);
    }
    CheckReport r = CheckResources(resources);
    auto warnings = Lines(r, Finding::Severity::Warning);
    for (const char* table : {"English_Locales.xml", "German_Locales.xml", "Turkish_Locales.xml"})
      EXPECT_EQ(Occurrences(r, "warning: " + std::string(table) + ": key \"" + c.key + "\" is missing; " + c.user), 1u)
          << table << "\n" << Dump(r);
    EXPECT_EQ(r.Errors(), 0) << Dump(r);
  }
  // The sample itself has every key: no such warning.
  CheckReport sample = CheckResources(SampleResources());
  // These two phrases are taken from the `user` texts above. If the wording changes there, change
  // it here as well, or these checks pass without testing anything.
  EXPECT_FALSE(AnyContains(Lines(sample, Finding::Severity::Warning), "start scene")) << Dump(sample);
  EXPECT_FALSE(AnyContains(Lines(sample, Finding::Severity::Warning), "AR guidance")) << Dump(sample);
}

// An absolute size below the page's body text is named; sizes that follow the body, or are
// no smaller, or that the page shows as text, are not.
TEST_F(CheckTest, AnAbsoluteDescriptionSizeBelowTheBodyTextIsAWarning) {
  Engine engine;
  // Stops the test if the body size changes, since 39.5 and 40 below are chosen to lie just under
  // it and exactly on it.
  ASSERT_EQ(DescriptionTextSize(engine), 40);  // the cases below are written around it
  struct Case {
    const char* description;
    // The tag is expected as the finding prints it, with inner quotes escaped. Sizes are printed
    // in whole units, so 0.5 appears as 1.
    const char* named;  // the tag named by the warning, or null for none
  } cases[] = {{"<size=24><b>Heading</b></size><br>Body", "\"<size=24>\" sets text at 24 units"},
               {"<b><SIZE = \"20\" >Heading</size></b> and <SIZE = \"20\" >again</size>", "\"<SIZE = \\\"20\\\" >\""},
               {"<size=39.5>almost</size>", "\"<size=39.5>\""},
               {"<size=0.5>tiny</size>", "sets text at 1 units"},
               {"<size=40>same</size> <size=60>larger</size>", nullptr},
               {"<size=120%>heading</size> <size=50%>small print</size> <size=-8>smaller</size>", nullptr},
               {"<size=abc>shown as text</size> <size=0>too</size> <size=12 and a lone < sign", nullptr}};
  resources = CopyOfSampleResources(dir);
  const auto record = resources / "ModelData/English/08_clock_tower.model.json";
  for (const Case& c : cases) {
    // Starts from the untouched sample each time, so one copy of the folder serves all cases and
    // no description carries over to the next.
    nlohmann::json j = nlohmann::json::parse(testing::ReadFile(SampleResources() / "ModelData/English/08_clock_tower.model.json"));
    j["description"] = c.description;
    Overwrite(record, j.dump());
    CheckReport r = CheckResources(resources);
    std::vector<std::string> found;
    // The sample has warnings of its own, so only those about the text size are collected.
    for (const auto& w : Lines(r, Finding::Severity::Warning))
      if (w.find("smaller than the page's body text (40)") != std::string::npos) found.push_back(w);
    if (!c.named) {
      EXPECT_THAT(found, ::testing::IsEmpty()) << c.description;
      continue;
    }
    ASSERT_EQ(found.size(), 1u) << c.description << "\n" << Dump(r);  // a tag used twice is named once
    EXPECT_EQ(found[0].rfind("ModelData/English/08_clock_tower.model.json: the description's ", 0), 0u) << found[0];
    EXPECT_NE(found[0].find(c.named), std::string::npos) << found[0];
    EXPECT_EQ(r.Errors(), 0) << Dump(r);
  }
  // The sample's descriptions all size their headings relative to the body.
  EXPECT_FALSE(AnyContains(Lines(CheckResources(SampleResources()), Finding::Severity::Warning), "body text"));
}

// A record whose 3D object or icon is missing is one error; its model is still there for the
// comparison of the catalogues, which adds no warning that the model is missing.
TEST_F(CheckTest, ARecordWhoseFileIsMissingGivesOneErrorAndNoFollowOnWarnings) {
  struct Case {
    const char* from;
    const char* to;
  } cases[] = {{"Objects/windmill.glb", "Objects/no_windmill.glb"}, {"Icons/windmill.png", "Icons/no_windmill.png"}};
  for (const Case& c : cases) {
    testing::TempDir caseDir;
    resources = CopyOfSampleResources(caseDir);
    // Only the German record is changed. The English one still names the real files, so a windmill
    // dropped from the German catalogue would show up in the comparison.
    const auto record = resources / "ModelData/German/03_windmill.model.json";
    std::string text = testing::ReadFile(record);
    auto at = text.find(c.from);
    ASSERT_NE(at, std::string::npos) << c.from;
    Overwrite(record, text.replace(at, std::strlen(c.from), c.to));
    CheckReport r = CheckResources(resources);
    // Gathers errors and warnings alike, and "windmill" is part of both the record's name and the
    // new file names. A single entry therefore shows that no second finding followed.
    std::vector<std::string> windmill;
    for (const Finding& f : r.findings)
      if (f.text.find("windmill") != std::string::npos) windmill.push_back(FormatFinding(f));
    ASSERT_EQ(windmill.size(), 1u) << c.to << "\n" << Dump(r);
    EXPECT_EQ(windmill[0].rfind("error: ModelData/German/03_windmill.model.json: ", 0), 0u) << windmill[0];
    EXPECT_NE(windmill[0].find(c.to), std::string::npos) << windmill[0];
  }
}

// A wrong path must give exit code 1 and say why, rather than pass as a catalogue with nothing
// wrong in it.
TEST_F(CheckTest, AFolderThatIsNotThereIsAnError) {
  std::ostringstream out;
  EXPECT_EQ(RunCheck(dir / "nothing-here", out), 1);
  EXPECT_NE(out.str().find("nothing-here: not a folder"), std::string::npos) << out.str();
}

}  // namespace
}  // namespace vitrine::app::test
