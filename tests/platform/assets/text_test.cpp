// Text resources: what is found, and why a name that exists still gives no text.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "platform/assets/assets.h"
#include "platform/log/log.h"
#include "support/testing.h"

namespace vitrine {
namespace {

namespace fs = std::filesystem;

TEST(AssetsText, ANameThatIsNoReadableFileGivesTheTrueReasonAndNeverBlocks) {
  testing::TempDir dir;
  const fs::path root = dir / "root";
  dir.Write("root/Plain_Locales.xml", "<Language/>");
  dir.Write("root/Folder_Locales.xml/inner.xml", "<Language/>");
  dir.Write("root/Folder_Locales.txt", "never reached: the folder comes first");
  dir.Write("outside.xml", "<Language/>");
  dir.Write("root/Sub/Kept.xml", "<Kept/>");
  ASSERT_EQ(::mkfifo((root / "Pipe_Locales.xml").c_str(), 0600), 0);  // no writer: a blocking open would wait
  fs::create_symlink(dir / "outside.xml", root / "Out_Locales.xml");
  fs::create_symlink(root / "Sub/Kept.xml", root / "Inside_Locales.xml");
  fs::create_symlink(root / "nowhere.xml", root / "Dangling_Locales.xml");

  struct Case {
    const char* stem;
    const char* path;     // the file found
    const char* problem;  // "" when read (or missing)
    const char* text;     // nullptr when none
  };
  const Case cases[] = {
      {"Plain_Locales", "Plain_Locales.xml", "", "<Language/>"},
      {"Inside_Locales", "Inside_Locales.xml", "", "<Kept/>"},  // a link that stays inside
      {"Folder_Locales", "Folder_Locales.xml", "is a folder, not a file", nullptr},
      {"Pipe_Locales", "Pipe_Locales.xml", "cannot be read: not a regular file", nullptr},
      {"Out_Locales", "Out_Locales.xml", "refused: it leads out of the resource folder through a symbolic link", nullptr},
      {"Dangling_Locales", "", "", nullptr},  // leads nowhere: as if missing
      {"Missing_Locales", "", "", nullptr},
  };
  Assets assets(root);
  for (const Case& c : cases) {
    const Assets::TextFile found = assets.ReadText(c.stem);
    EXPECT_EQ(found.path, c.path) << c.stem;
    EXPECT_EQ(found.problem, c.problem) << c.stem;
    EXPECT_EQ(found.text.has_value(), c.text != nullptr) << c.stem;
    if (c.text && found.text) {
      EXPECT_EQ(*found.text, c.text) << c.stem;
    }

    // LoadText gives the same text and logs the problem as one error line naming the file.
    log::Capture capture;
    EXPECT_EQ(assets.LoadText(c.stem), found.text) << c.stem;
    if (*c.problem) {
      ASSERT_EQ(capture.Count(log::Level::Error), 1u) << c.stem;
      EXPECT_NE(capture.Lines()[0].text.find(c.path), std::string::npos) << capture.Lines()[0].text;
      EXPECT_NE(capture.Lines()[0].text.find(c.problem), std::string::npos) << capture.Lines()[0].text;
    } else {
      EXPECT_TRUE(capture.Lines().empty()) << c.stem;
    }
  }
}

}  // namespace
}  // namespace vitrine
