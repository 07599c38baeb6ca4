/*
 * Feeds the parser argument lists without a program name and reads back either the parsed fields
 * or the error text. A failed parse yields a Result that converts to false and carries a message,
 * and the tests look for fragments of that message. Other tests cover the lookups that stand in
 * for an absent flag: they build folders in a temporary directory and pass an executable path that
 * need not exist, because the answer depends on which folders are there at the moment of the call.
 * The order in which folders and the environment variable are set up therefore matters within
 * those tests.
 */
#include "app/command_line.h"

#include <gtest/gtest.h>

#include "support/testing.h"

namespace vitrine::app {
namespace {

using Mode = CommandLine::Mode;

TEST(CommandLineParse, HeadlessWithEveryOption) {
  Result<CommandLine> p = ParseCommandLine({"--headless", "--frames", "5", "--script", "a.vtscript",
                                            "--resources", "res", "--prefs", "p.json", "--culture", "tr"});
  ASSERT_TRUE(p) << p.Error();
  EXPECT_EQ(p->mode, Mode::Headless);
  EXPECT_EQ(p->frames, 5);
  EXPECT_EQ(p->script, std::filesystem::path("a.vtscript"));
  EXPECT_EQ(p->resources, std::filesystem::path("res"));
  EXPECT_EQ(p->prefs, std::filesystem::path("p.json"));
  EXPECT_EQ(p->culture, "tr");
}

TEST(CommandLineParse, TheBucketComesFromTheFlagThenTheVariableThenTheBundledFolder) {
  Result<CommandLine> p = ParseCommandLine({"--headless", "--bucket", "s3://videos/v1"});
  ASSERT_TRUE(p) << p.Error();
  EXPECT_EQ(p->bucket, "s3://videos/v1");
  // An empty value is refused just like a missing one, so it cannot pass for "no flag given". The
  // check mode does not take the option at all, however well formed the address is.
  EXPECT_FALSE(ParseCommandLine({"--headless", "--bucket", ""}));
  EXPECT_FALSE(ParseCommandLine({"--headless", "--bucket"}));
  EXPECT_FALSE(ParseCommandLine({"check", "--bucket", "file:///x"}));

  // Only the folder is created. The executable's path merely tells the lookup where to search, so
  // no file has to exist there.
  vitrine::testing::TempDir dir;
  std::filesystem::create_directories(dir / "bin/bucket");
  const auto exe = dir / "bin/vitrine";
  ::setenv("VITRINE_BUCKET", "http://127.0.0.1:9/v", 1);
  // The variable is set during this call, which shows that the flag outranks it. These are
  // EXPECTs, so a mismatch still lets the test reach the unsetenv below; the environment belongs
  // to the whole process, and a leftover value would also hide the bundled folder in the last
  // lookup.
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
  Result<CommandLine> headless = ParseCommandLine({"--headless"});
  ASSERT_TRUE(headless) << headless.Error();
  EXPECT_EQ(headless->mode, Mode::Headless);
  EXPECT_EQ(headless->frames, 1);
  // Each of the four converts to true once it holds a value, so a single option set without being
  // asked for fails the line.
  EXPECT_FALSE(headless->script || headless->resources || headless->prefs || headless->culture);

  // No word or flag picks a mode here, and an ordinary option does not change that: the window is
  // what remains.
  Result<CommandLine> window = ParseCommandLine({"--resources", "res"});
  ASSERT_TRUE(window) << window.Error();
  EXPECT_EQ(window->mode, Mode::Window);

  Result<CommandLine> check = ParseCommandLine({"check", "--resources", "res"});
  ASSERT_TRUE(check) << check.Error();
  EXPECT_EQ(check->mode, Mode::Check);
  EXPECT_EQ(check->resources, std::filesystem::path("res"));

  EXPECT_EQ(ParseCommandLine({"--help"})->mode, Mode::Help);
  // A request for the version overrides the chosen mode and also silences errors: "--bogus" alone
  // would be refused, yet after --version the line still parses. It works after "check" too,
  // although that mode accepts few options.
  for (const auto& args : std::vector<std::vector<std::string>>{
           {"--version"}, {"--headless", "--version"}, {"check", "--version"}, {"--version", "--bogus"}}) {
    Result<CommandLine> v = ParseCommandLine(args);
    EXPECT_TRUE(v) << args.size() << ": " << v.Error();
    EXPECT_EQ(v->mode, Mode::Version) << args.size();
  }
}

// Kiosk is a group of settings laid over the window or headless mode, not a mode of its own, so
// both the mode and kiosk.on are checked.
TEST(CommandLineParse, KioskModeTakesADisplayAndAnIdleTime) {
  Result<CommandLine> window = ParseCommandLine({"--kiosk", "--display", "1", "--idle-seconds", "30"});
  ASSERT_TRUE(window) << window.Error();
  EXPECT_EQ(window->mode, CommandLine::Mode::Window);
  EXPECT_TRUE(window->kiosk.on);
  EXPECT_EQ(window->kiosk.display, 1);
  EXPECT_EQ(window->kiosk.idleSeconds, 30);
  Result<CommandLine> plain = ParseCommandLine({"--kiosk"});
  ASSERT_TRUE(plain);
  EXPECT_EQ(plain->kiosk.display, 0);
  EXPECT_EQ(plain->kiosk.idleSeconds, kDefaultIdleSeconds);
  // An empty argument list is valid, and the result is dereferenced directly on that assumption.
  EXPECT_FALSE(ParseCommandLine({})->kiosk.on);
  // The parser can judge that a setting lacks --kiosk only after reading the whole line;
  // complaining as soon as it met --idle-seconds would refuse this order.
  Result<CommandLine> headless = ParseCommandLine({"--headless", "--idle-seconds", "2", "--kiosk"});
  ASSERT_TRUE(headless) << "the settings may come before --kiosk: " << headless.Error();
  EXPECT_EQ(headless->mode, CommandLine::Mode::Headless);
  EXPECT_EQ(headless->kiosk.idleSeconds, 2);
}

TEST(CommandLineParse, BadCommandLinesSayWhatIsWrong) {
  struct Case {
    std::vector<std::string> args;
    // A fragment of the message, not the whole of it.
    const char* what;
  };
  // Limits are probed from just outside: 1000001 frames against a top of 1000000, display 64
  // against 63, 86401 seconds against 86400. Numbers must use up their whole text, so "3m" and
  // "1.5x" fail instead of being read as 3 and 1.5. The check and view modes have their own option
  // sets, and an option known elsewhere is reported there as unknown, with the mode's name in
  // front. "view --size 10x10" shows that an option is not mistaken for the file.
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
      {{"--display", "1"}, "--display needs --kiosk"},
      {{"--headless", "--idle-seconds", "30"}, "--idle-seconds needs --kiosk"},
      {{"--kiosk", "--idle-seconds", "0"}, "--idle-seconds: \"0\" is not a whole number from 1 to 86400"},
      {{"--kiosk", "--idle-seconds", "86401"}, "from 1 to 86400"},
      {{"--kiosk", "--idle-seconds", "3m"}, "from 1 to 86400"},
      {{"--kiosk", "--idle-seconds"}, "--idle-seconds needs a value"},
      {{"--kiosk", "--display", "-1"}, "--display: \"-1\" is not a whole number from 0 to 63"},
      {{"--kiosk", "--display", "64"}, "from 0 to 63"},
      {{"check", "--kiosk"}, "check: unknown argument \"--kiosk\""},
      {{"view", "a.glb", "--kiosk"}, "view: unknown argument \"--kiosk\""},
      {{"view", "a.glb", "--exposure", "0"}, "--exposure: \"0\" is not a number from 0.0625 to 16"},
      {{"view", "a.glb", "--exposure", "17"}, "is not a number from 0.0625 to 16"},
      {{"view", "a.glb", "--exposure", "1.5x"}, "is not a number"},
      {{"view", "a.glb", "--exposure", "nan"}, "is not a number"},
      {{"view", "a.glb", "--exposure", "1.2.3"}, "is not a number"},
      {{"view", "a.glb", "--exposure", "."}, "is not a number"},
      {{"view", "a.glb", "--exposure"}, "--exposure needs a value"},
      {{"--headless", "--exposure", "2"}, "--exposure"},
  };
  for (const Case& c : cases) {
    Result<CommandLine> p = ParseCommandLine(c.args);
    // Searching instead of comparing lets an entry quote just the words that tell its refusal from
    // others. On a mismatch both the wanted fragment and the real message are printed.
    EXPECT_NE(p.Error().find(c.what), std::string::npos) << c.what << " -> '" << p.Error() << "'";
  }
}

TEST(CommandLineParse, ErrorsEchoArgumentsBoundedOnOneLine) {
  // Far longer than the 400 characters allowed below, so echoing the argument whole cannot pass.
  const std::string huge(100'000, 'a');
  for (const auto& args : std::vector<std::vector<std::string>>{
           {"--headless", "--" + huge}, {"--headless", "--frames", huge}, {"check", "x\n\x01" + huge}}) {
    Result<CommandLine> p = ParseCommandLine(args);
    ASSERT_FALSE(p);
    EXPECT_LT(p.Error().size(), 400u) << p.Error().substr(0, 100);
    // The newline and the control character stand near the front of the third argument, where
    // shortening the tail would leave them in; they have to be replaced or escaped as well.
    EXPECT_EQ(p.Error().find_first_of("\n\x01"), std::string::npos) << p.Error();
  }
}

TEST(CommandLineParse, ViewAndScreenshotsTakeASizeAndAPictureFile) {
  Result<CommandLine> view = ParseCommandLine({"view", "Objects/globe.glb", "--size", "300x200", "--screenshot", "g.png"});
  ASSERT_TRUE(view) << view.Error();
  EXPECT_EQ(view->mode, Mode::View);
  EXPECT_EQ(view->viewFile, std::filesystem::path("Objects/globe.glb"));
  EXPECT_EQ(view->width, 300);
  EXPECT_EQ(view->height, 200);
  EXPECT_EQ(view->screenshot, std::filesystem::path("g.png"));
  // No --exposure was given, so this is the default.
  EXPECT_EQ(view->exposure, 1.0f);
  // Both ends of the range are accepted, whereas 0 and 17 are refused in the table of bad lines.
  // Digits may be missing on one side of the point, as in ".5" and "2.", but not on both.
  for (auto [text, want] : {std::pair{"1.5", 1.5f}, std::pair{"0.0625", 0.0625f}, std::pair{"16", 16.0f},
                            std::pair{".5", 0.5f}, std::pair{"2.", 2.0f}}) {
    Result<CommandLine> set = ParseCommandLine({"view", "a.glb", "--exposure", text});
    ASSERT_TRUE(set) << set.Error();
    EXPECT_FLOAT_EQ(set->exposure, want) << text;
  }

  Result<CommandLine> headless = ParseCommandLine({"--headless", "--screenshot", "s.png"});
  ASSERT_TRUE(headless) << headless.Error();
  EXPECT_EQ(headless->mode, Mode::Headless);
  EXPECT_EQ(headless->width, 540);  // the portrait default
  EXPECT_EQ(headless->height, 960);
}

TEST(DefaultResources, PrefersTheInstalledFolderThenTheOneBesideTheExecutable) {
  testing::TempDir dir;
  std::filesystem::path exe = dir / "bin/vitrine";
  std::filesystem::create_directories(exe.parent_path());
  // Paths compare element by element, not by the folder they lead to, so a result still containing
  // "bin/.." would not match this normalised form.
  const std::filesystem::path installed = (dir / "share/vitrine/resources").lexically_normal();

  // Outside the build tree, with neither folder there: the installed one, never the source tree.
  EXPECT_EQ(DefaultResources(exe), installed);
  EXPECT_EQ(DefaultBucket(exe), (dir / "share/vitrine/bucket").lexically_normal());

  // The folders appear in an order that tests each rank: with neither, the installed path is the
  // answer; with only this one, it wins; once the installed one exists too, it takes over again.
  // Creating the installed folder first would leave the middle case unseen.
  std::filesystem::create_directories(dir / "bin/resources");
  EXPECT_EQ(DefaultResources(exe), (dir / "bin/resources").lexically_normal());

  std::filesystem::create_directories(dir / "share/vitrine/resources");
  EXPECT_EQ(DefaultResources(exe), installed);
}

TEST(DefaultResources, ABinaryInItsBuildTreeFallsBackToTheSourceTree) {
  // The made-up folder places the executable inside the build tree but with no resources or bucket
  // folder near it, so the source tree is the remaining choice.
  const std::filesystem::path exe = std::filesystem::path(VITRINE_BINARY_DIR) / "no-such-folder" / "vitrine";
  EXPECT_EQ(DefaultResources(exe), std::filesystem::path(VITRINE_SOURCE_DIR) / "resources");
  EXPECT_EQ(DefaultBucket(exe), std::filesystem::path(VITRINE_SOURCE_DIR) / "bucket");
}

}  // namespace
}  // namespace vitrine::app
