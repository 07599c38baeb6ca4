// A site's config.json: the bucket it names, and what a damaged or misspelt file says.
#include "app/site_config.h"

#include <gtest/gtest.h>

#include "platform/log/log.h"

namespace vitrine::app {
namespace {

const std::string kName = "config.json (\"http://museum.test/config.json\")";

TEST(SiteConfig, ReadsTheBucketAndSaysWhatIsWrongNamingTheFile) {
  // For rows where says is null the level is not compared. A row that logs an error also expects
  // an empty bucket.
  struct Case {
    const char* text;
    std::string bucket;
    log::Level level;
    const char* says;  // nullptr: nothing is logged
  };
  // Columns count from 1. In the fourth row the opening quote is column 13, the address fills 14
  // to 27, its closing quote is 28, the comma 29 and the brace 31, so the error points at the
  // brace. Without the closing quote the text runs out at column 28. A missing key is silent,
  // while an empty value is an error and a misspelt key a warning.
  const Case cases[] = {
      {R"({ "bucket": "https://media.museum.test/vitrine" })", "https://media.museum.test/vitrine", log::Level::Info, nullptr},
      {R"({ "bucket": "media/" })", "media/", log::Level::Info, nullptr},
      {"{}", "", log::Level::Info, nullptr},
      {R"({ "bucket": "https://a.test", })", "", log::Level::Error, "is not JSON: line 1, column 31: a comma before '}'"},
      {R"({ "bucket": "https://a.test)", "", log::Level::Error, "is not JSON: line 1, column 28: the text that starts at line 1, column 13 has no closing quote"},
      {"", "", log::Level::Error, "is not JSON: line 1, column 1: "},
      {R"(["https://a.test"])", "", log::Level::Error, "is not a JSON object"},
      {R"({ "bucket": 7 })", "", log::Level::Error, "\"bucket\" is not a text"},
      {R"({ "bucket": "" })", "", log::Level::Error, "\"bucket\" is empty"},
      {R"({ "buckt": "https://a.test" })", "", log::Level::Warning, "the key \"buckt\" is not a setting"},
  };
  for (const Case& c : cases) {
    // A new capture for each row keeps one row's lines out of the next row's count.
    log::Capture capture;
    SiteConfig config = ReadSiteConfig(c.text, kName);
    EXPECT_EQ(config.bucket, c.bucket) << c.text;
    if (!c.says) {
      EXPECT_TRUE(capture.Lines().empty()) << c.text;
      continue;
    }
    // Exactly one line is wanted, and the checks below index the first.
    ASSERT_EQ(capture.Lines().size(), 1u) << c.text;
    EXPECT_EQ(capture.Lines()[0].level, c.level) << c.text;
    EXPECT_NE(capture.Lines()[0].text.find("page: " + kName), std::string::npos) << capture.Lines()[0].text;
    EXPECT_NE(capture.Lines()[0].text.find(c.says), std::string::npos) << capture.Lines()[0].text;
  }
}

}  // namespace
}  // namespace vitrine::app
