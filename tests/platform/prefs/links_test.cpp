// A preferences path that is a symbolic link (as dotfile managers make them) is written
// through: the file at the end of the chain changes, the links stay.
#include <sys/stat.h>

#include <map>
#include <string>
#include <vector>

#include "platform/log/log.h"
#include "platform/prefs/desktop_file.h"
#include "platform/prefs/prefs.h"
#include "prefs_testing.h"
#include "support/testing.h"

namespace vitrine {
namespace {

namespace fs = std::filesystem;
using log::Level;
using prefs_testing::SetAsideFiles;
using testing::ReadFile;
using testing::TempDir;

// A link to make: where it sits (below the test folder) and what it says; a target starting
// with "@" is made absolute below the test folder.
struct Link {
  std::string at;
  std::string to;
};

// Links are made in list order, each after the folder it sits in, since create_symlink fails when
// that folder is missing. Targets need not exist, so dangling links and circles can be built. For
// "@config/prefs.json" the "@" is cut off and the test folder put in front; other text goes into
// the link unchanged, so "../dotfiles/prefs.json" stays relative to the link's own folder.
void MakeLinks(const TempDir& dir, const std::vector<Link>& links) {
  for (const Link& link : links) {
    fs::create_directories((dir / link.at).parent_path());
    fs::create_symlink(link.to.starts_with("@") ? dir / link.to.substr(1) : fs::path(link.to),
                       dir / link.at);
  }
}

// Every regular file below `root` (links not followed), relative to it, sorted.
std::vector<std::string> RegularFiles(const fs::path& root) {
  std::vector<std::string> found;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    // symlink_status looks at the entry itself; a plain status would follow a link to a file and
    // count the link as a regular file.
    if (fs::is_regular_file(entry.symlink_status())) {
      found.push_back(entry.path().lexically_relative(root).string());
    }
  }
  // Directory iteration has no fixed order, so the names are sorted before they are compared with
  // a literal list.
  std::sort(found.begin(), found.end());
  return found;
}

// Every link below `root`, relative to it, with what it says.
std::map<std::string, std::string> LinksBelow(const fs::path& root) {
  std::map<std::string, std::string> found;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    if (entry.is_symlink()) {
      found[entry.path().lexically_relative(root).string()] = fs::read_symlink(entry).string();
    }
  }
  return found;
}

struct WriteThroughCase {
  const char* name;
  std::vector<Link> links;  // the first one sits at config/prefs.json
  const char* target;       // where the file's bytes live
};

// GoogleTest finds PrintTo by argument-dependent lookup, so it has to stay in the namespace of the
// case type; without it a failure would print the parameter as raw bytes.
void PrintTo(const WriteThroughCase& c, std::ostream* os) { *os << c.name; }

class LinkedFile : public ::testing::TestWithParam<WriteThroughCase> {};

TEST_P(LinkedFile, IsReplacedAtTheEndOfTheChainWithItsPermissions) {
  const WriteThroughCase& c = GetParam();
  TempDir dir;
  const fs::path target = dir.Write(c.target, R"({"language": "Deutsch"})");
  // 0640 differs from the 0600 that a newly created file gets in the next test, so the permission
  // check below fails if a replacement does not take over the old mode.
  fs::permissions(target, fs::perms(0640));
  MakeLinks(dir, c.links);
  const auto links = LinksBelow(dir.Path());

  log::Capture capture;
  Prefs prefs(PrefsInFile(dir / "config/prefs.json"));
  EXPECT_EQ(prefs.GetString("language"), "Deutsch");
  prefs.SetString("theme", "dark");
  EXPECT_TRUE(capture.Lines().empty());

  EXPECT_EQ(LinksBelow(dir.Path()), links);
  // A file that took the place of a link, a leftover temporary file or a write to the wrong target
  // would show up here as another name.
  EXPECT_EQ(RegularFiles(dir.Path()), std::vector<std::string>{c.target});
  EXPECT_EQ(fs::status(target).permissions(), fs::perms(0640));
  // Opening the target by its own path bypasses the links: the new entry must have arrived there
  // and the old one must have survived.
  Prefs direct(PrefsInFile(target));
  EXPECT_EQ(direct.GetString("language"), "Deutsch");
  EXPECT_EQ(direct.GetString("theme"), "dark");
}

// ChainOfRelativeLinks holds a trap. dotfiles/current.json says "versions/prefs.json", which means
// dotfiles/versions/prefs.json. Resolved against config/ instead, it would hit the third link,
// config/versions/prefs.json, and the save would end in decoy.json at the top of the test folder.
INSTANTIATE_TEST_SUITE_P(
    Prefs, LinkedFile,
    ::testing::Values(
        WriteThroughCase{"Absolute", {{"config/prefs.json", "@dotfiles/prefs.json"}},
                         "dotfiles/prefs.json"},
        WriteThroughCase{"Relative", {{"config/prefs.json", "../dotfiles/prefs.json"}},
                         "dotfiles/prefs.json"},
        // The second link is relative to its own folder, not to the first link's.
        WriteThroughCase{"ChainOfRelativeLinks",
                         {{"config/prefs.json", "../dotfiles/current.json"},
                          {"dotfiles/current.json", "versions/prefs.json"},
                          {"config/versions/prefs.json", "../../decoy.json"}},
                         "dotfiles/versions/prefs.json"},
        WriteThroughCase{"ThroughALinkedFolder",
                         {{"config/prefs.json", "../linked/prefs.json"}, {"linked", "dotfiles"}},
                         "dotfiles/prefs.json"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Prefs, ALinkToAFileNotYetThereCreatesIt) {
  TempDir dir;
  // Only the file may be missing, not its folder; the next test covers a missing folder.
  fs::create_directories(dir / "dotfiles");
  MakeLinks(dir, {{"config/prefs.json", "../dotfiles/prefs.json"}});
  log::Capture capture;
  Prefs prefs(PrefsInFile(dir / "config/prefs.json"));
  // A link whose target is absent opens like an absent file, without a log line.
  EXPECT_TRUE(capture.Lines().empty());
  prefs.SetString("language", "English");
  EXPECT_TRUE(capture.Lines().empty());

  EXPECT_TRUE(fs::is_symlink(dir / "config/prefs.json"));
  EXPECT_EQ(RegularFiles(dir.Path()), std::vector<std::string>{"dotfiles/prefs.json"});
  EXPECT_EQ(fs::status(dir / "dotfiles/prefs.json").permissions(), fs::perms(0600));
  EXPECT_EQ(Prefs(PrefsInFile(dir / "config/prefs.json")).GetString("language"), "English");
}

TEST(Prefs, ALinkIntoAMissingFolderMakesNoFolderThere) {
  TempDir dir;
  MakeLinks(dir, {{"config/prefs.json", "../unmounted/drive/prefs.json"}});
  log::Capture capture;
  Prefs prefs(PrefsInFile(dir / "config/prefs.json"));
  prefs.SetString("language", "English");

  // The capture began before the store was opened, so opening and saving together may log just one
  // error. The ASSERT also guards the [0] on the next line.
  ASSERT_EQ(capture.Count(Level::Error), 1u);
  const std::string error = capture.Texts(Level::Error)[0];
  EXPECT_NE(error.find((dir / "config/prefs.json").string()), std::string::npos) << error;
  EXPECT_NE(error.find("does not exist"), std::string::npos) << error;
  EXPECT_EQ(prefs.GetString("language"), "English");  // kept for the run
  EXPECT_FALSE(fs::exists(dir / "unmounted"));
  EXPECT_TRUE(RegularFiles(dir.Path()).empty());
}

struct BrokenChainCase {
  const char* name;
  std::vector<Link> links;
  const char* problem;  // a fragment of the error
};

void PrintTo(const BrokenChainCase& c, std::ostream* os) { *os << c.name; }

// Builds `links` links for any count from 1 up. LongChain(41) gives prefs.json to l1, then l1 to
// l2 and so on up to l40 to l41; l41 itself is no link, and the test writes it as a regular file.
std::vector<Link> LongChain(int links) {
  std::vector<Link> chain = {{"config/prefs.json", "l1"}};
  for (int i = 1; i < links; ++i) {
    chain.push_back({"config/l" + std::to_string(i), "l" + std::to_string(i + 1)});
  }
  return chain;
}

class BrokenChain : public ::testing::TestWithParam<BrokenChainCase> {};

TEST_P(BrokenChain, IsAnErrorAndNothingIsWrittenOrLost) {
  TempDir dir;
  MakeLinks(dir, GetParam().links);
  dir.Write("config/l41", R"({"language": "Deutsch"})");  // the end of the long chain
  const auto links = LinksBelow(dir.Path());

  log::Capture capture;
  Prefs prefs(PrefsInFile(dir / "config/prefs.json"));
  ASSERT_EQ(capture.Count(Level::Error), 1u);
  const std::string error = capture.Texts(Level::Error)[0];
  EXPECT_NE(error.find((dir / "config/prefs.json").string()), std::string::npos) << error;
  EXPECT_NE(error.find(GetParam().problem), std::string::npos) << error;
  // In the long chain the key does exist in l41, so this shows that a chain over the limit is not
  // read at all.
  EXPECT_FALSE(prefs.HasKey("language"));

  // Separates the error from opening from the one that the save has to log by itself.
  capture.Clear();
  prefs.SetString("theme", "dark");
  EXPECT_EQ(capture.Count(Level::Error), 1u);
  EXPECT_EQ(prefs.GetString("theme"), "dark");
  EXPECT_EQ(LinksBelow(dir.Path()), links);
  EXPECT_EQ(RegularFiles(dir.Path()), std::vector<std::string>{"config/l41"});
  EXPECT_EQ(ReadFile(dir / "config/l41"), R"({"language": "Deutsch"})");
}

// 41 links is the shortest chain over the limit of 40, so the last case tests the boundary and not
// just a very long chain.
INSTANTIATE_TEST_SUITE_P(
    Prefs, BrokenChain,
    ::testing::Values(
        BrokenChainCase{"ToItself", {{"config/prefs.json", "prefs.json"}}, "loops back"},
        // Relative links that spell the same places differently each time round.
        BrokenChainCase{"TwoLinksInACircle",
                        {{"config/prefs.json", "./other.json"}, {"config/other.json", "./prefs.json"}},
                        "loops back"},
        BrokenChainCase{"ThroughAnotherFolder",
                        {{"config/prefs.json", "../dotfiles/prefs.json"},
                         {"dotfiles/prefs.json", "@config/prefs.json"}},
                        "loops back"},
        BrokenChainCase{"LongerThanTheKernelFollows", LongChain(41), "more than 40"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Prefs, ADamagedFileBehindALinkIsSetAsideBesideItself) {
  const std::vector<std::pair<const char*, std::string>> damages = {
      {"not JSON", "{\"language\": \"Deutsch\""},
      {"a value of the wrong type", R"({"language": "Deutsch", "volume": 1})"},
  };
  for (const auto& [what, bytes] : damages) {
    SCOPED_TRACE(what);
    TempDir dir;
    dir.Write("dotfiles/prefs.json", bytes);
    MakeLinks(dir, {{"config/prefs.json", "../dotfiles/prefs.json"}});
    log::Capture capture;
    Prefs prefs(PrefsInFile(dir / "config/prefs.json"));
    prefs.SetString("theme", "dark");
    EXPECT_EQ(capture.Count(Level::Error), 0u);

    EXPECT_TRUE(fs::is_symlink(dir / "config/prefs.json"));
    // The copy is looked for beside the real file; config/ must hold nothing but the link, which
    // the count of regular files there confirms.
    auto aside = SetAsideFiles(dir / "dotfiles");
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_EQ(ReadFile(aside[0]), bytes);
    EXPECT_EQ(RegularFiles(dir / "config").size(), 0u);
    EXPECT_EQ(Prefs(PrefsInFile(dir / "config/prefs.json")).GetString("theme"), "dark");
  }
}

}  // namespace
}  // namespace vitrine
