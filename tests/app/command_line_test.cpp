#include "app/command_line.h"

#include <gtest/gtest.h>

#include "support/testing.h"

namespace vitrine::app {
namespace {

using Mode = CommandLine::Mode;

TEST(CommandLineParse, HeadlessWithEveryOption) {
  ParsedCommandLine p = ParseCommandLine({"--headless", "--frames", "5", "--script", "a.vtscript",
                                          "--resources", "res", "--prefs", "p.json", "--culture", "tr"});
  ASSERT_EQ(p.error, "");
  EXPECT_EQ(p.line.mode, Mode::Headless);
  EXPECT_EQ(p.line.frames, 5);
  EXPECT_EQ(p.line.script, std::filesystem::path("a.vtscript"));
  EXPECT_EQ(p.line.resources, std::filesystem::path("res"));
  EXPECT_EQ(p.line.prefs, std::filesystem::path("p.json"));
  EXPECT_EQ(p.line.culture, "tr");
}

TEST(CommandLineParse, TheBucketComesFromTheFlagThenTheVariableThenTheBundledFolder) {
  ParsedCommandLine p = ParseCommandLine({"--headless", "--bucket", "s3://videos/v1"});
  ASSERT_EQ(p.error, "");
  EXPECT_EQ(p.line.bucket, "s3://videos/v1");
  EXPECT_NE(ParseCommandLine({"--headless", "--bucket", ""}).error, "");
  EXPECT_NE(ParseCommandLine({"--headless", "--bucket"}).error, "");
  EXPECT_NE(ParseCommandLine({"check", "--bucket", "file:///x"}).error, "");

  vitrine::testing::TempDir dir;
  std::filesystem::create_directories(dir / "bin/bucket");
  const auto exe = dir / "bin/vitrine";
  ::setenv("VITRINE_BUCKET", "http://127.0.0.1:9/v", 1);
  EXPECT_EQ(BucketAddress(std::string("s3://videos"), exe), "s3://videos");
  EXPECT_EQ(BucketAddress(std::nullopt, exe), "http://127.0.0.1:9/v");
  ::unsetenv("VITRINE_BUCKET");
  // The folder beside the executable, as a file:// address encoded once.
  EXPECT_EQ(BucketAddress(std::nullopt, exe), "file://" + (dir / "bin/bucket").string());
  std::filesystem::create_directories(dir / "my videos");
  EXPECT_EQ(BucketAddress((dir / "my videos").string(), exe),
            "file://" + dir.Path().string() + "/my%20videos");
}

TEST(CommandLineParse, Defaults) {
  ParsedCommandLine headless = ParseCommandLine({"--headless"});
  ASSERT_EQ(headless.error, "");
  EXPECT_EQ(headless.line.mode, Mode::Headless);
  EXPECT_EQ(headless.line.frames, 1);
  EXPECT_FALSE(headless.line.script || headless.line.resources || headless.line.prefs || headless.line.culture);

  ParsedCommandLine window = ParseCommandLine({"--resources", "res"});
  ASSERT_EQ(window.error, "");
  EXPECT_EQ(window.line.mode, Mode::Window);

  ParsedCommandLine check = ParseCommandLine({"check", "--resources", "res"});
  ASSERT_EQ(check.error, "");
  EXPECT_EQ(check.line.mode, Mode::Check);
  EXPECT_EQ(check.line.resources, std::filesystem::path("res"));

  EXPECT_EQ(ParseCommandLine({"--help"}).line.mode, Mode::Help);
  for (const auto& args : std::vector<std::vector<std::string>>{
           {"--version"}, {"--headless", "--version"}, {"check", "--version"}, {"--version", "--bogus"}}) {
    ParsedCommandLine v = ParseCommandLine(args);
    EXPECT_EQ(v.error, "") << args.size();
    EXPECT_EQ(v.line.mode, Mode::Version) << args.size();
  }
}

TEST(CommandLineParse, BadCommandLinesSayWhatIsWrong) {
  struct Case {
    std::vector<std::string> args;
    const char* what;
  };
  const Case cases[] = {
      {{"--headless", "--frames"}, "--frames needs a value"},
      {{"--headless", "--frames", "-2"}, "not a whole number"},
      {{"--headless", "--frames", "ten"}, "not a whole number"},
      {{"--headless", "--resources"}, "--resources needs a value"},
      {{"--headless", "--script", ""}, "--script needs a value"},
      {{"--headless", "--bogus"}, "unknown argument \"--bogus\""},
      {{"--headless", "--frames", "1000001"}, "not a whole number of frames (0 to 1000000)"},
      {{"--frames", "3"}, "need --headless"},
      {{"--script", "a.vtscript"}, "need --headless"},
      {{"check", "--headless"}, "check: unknown argument \"--headless\""},
      {{"check", "--prefs", "p"}, "check: unknown argument \"--prefs\""},
      {{"headless"}, "unknown argument \"headless\""},
      {{"view"}, "view needs the .glb or .gltf file"},
      {{"view", "--size", "10x10"}, "view needs the .glb or .gltf file"},
      {{"view", "a.glb", "--frames", "3"}, "view: unknown argument \"--frames\""},
      {{"view", "a.glb", "--size", "540"}, "--size: \"540\" is not WIDTHxHEIGHT"},
      {{"--headless", "--size", "0x960"}, "is not WIDTHxHEIGHT"},
      {{"--headless", "--size", "540x9999"}, "is not WIDTHxHEIGHT"},
      {{"--headless", "--size", "540x-9"}, "is not WIDTHxHEIGHT"},
      {{"--headless", "--size", "x960"}, "is not WIDTHxHEIGHT"},
      {{"--headless", "--screenshot"}, "--screenshot needs a value"},
      {{"--screenshot", "a.png"}, "--screenshot needs --headless or view"},
      {{"check", "--screenshot", "a.png"}, "check: unknown argument \"--screenshot\""},
  };
  for (const Case& c : cases) {
    ParsedCommandLine p = ParseCommandLine(c.args);
    EXPECT_NE(p.error.find(c.what), std::string::npos) << c.what << " -> '" << p.error << "'";
  }
}

TEST(CommandLineParse, ErrorsEchoArgumentsBoundedOnOneLine) {
  const std::string huge(100'000, 'a');
  for (const auto& args : std::vector<std::vector<std::string>>{
           {"--headless", "--" + huge}, {"--headless", "--frames", huge}, {"check", "x\n\x01" + huge}}) {
    ParsedCommandLine p = ParseCommandLine(args);
    ASSERT_NE(p.error, "");
    EXPECT_LT(p.error.size(), 400u) << p.error.substr(0, 100);
    EXPECT_EQ(p.error.find_first_of("\n\x01"), std::string::npos) << p.error;
  }
}

TEST(CommandLineParse, ViewAndScreenshotsTakeASizeAndAPictureFile) {
  ParsedCommandLine view = ParseCommandLine({"view", "Objects/globe.glb", "--size", "300x200", "--screenshot", "g.png"});
  ASSERT_EQ(view.error, "");
  EXPECT_EQ(view.line.mode, Mode::View);
  EXPECT_EQ(view.line.viewFile, std::filesystem::path("Objects/globe.glb"));
  EXPECT_EQ(view.line.width, 300);
  EXPECT_EQ(view.line.height, 200);
  EXPECT_EQ(view.line.screenshot, std::filesystem::path("g.png"));

  ParsedCommandLine headless = ParseCommandLine({"--headless", "--screenshot", "s.png"});
  ASSERT_EQ(headless.error, "");
  EXPECT_EQ(headless.line.mode, Mode::Headless);
  EXPECT_EQ(headless.line.width, 540);  // the portrait default
  EXPECT_EQ(headless.line.height, 960);
}

TEST(DefaultResources, PrefersTheInstalledFolderThenTheOneBesideTheExecutableThenTheSourceTree) {
  testing::TempDir dir;
  std::filesystem::path exe = dir / "bin/vitrine";
  std::filesystem::create_directories(exe.parent_path());
  const std::filesystem::path source = std::filesystem::path(VITRINE_SOURCE_DIR) / "resources";

  EXPECT_EQ(DefaultResources(exe), source);

  std::filesystem::create_directories(dir / "bin/resources");
  EXPECT_EQ(DefaultResources(exe), (dir / "bin/resources").lexically_normal());

  std::filesystem::create_directories(dir / "share/vitrine/resources");
  EXPECT_EQ(DefaultResources(exe), (dir / "share/vitrine/resources").lexically_normal());
}

}  // namespace
}  // namespace vitrine::app
