// `vitrine view` and the headless screenshot, through the real command line: what they write,
// how they fail, and that a headless run without a screenshot makes no GL context.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "app/command_line.h"
#include "platform/log/log.h"
#include "platform/render/offscreen.h"
#include "support/testing.h"

namespace vitrine::app {
namespace {

namespace fs = std::filesystem;
const fs::path kSource = VITRINE_SOURCE_DIR;

int RunMain(std::vector<std::string> args) {
  args.insert(args.begin(), "vitrine");
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  return Main(int(argv.size()), argv.data());
}

// How many pixels differ clearly from the top-left corner's colour (the background).
int Foreground(const render::Picture& p) {
  int n = 0;
  for (std::size_t i = 0; i < p.rgba.size(); i += 4)
    for (int c = 0; c < 3; ++c)
      if (std::abs(int(p.rgba[i + std::size_t(c)]) - int(p.rgba[std::size_t(c)])) > 24) {
        ++n;
        break;
      }
  return n;
}

bool GlLoaded() {
  std::ifstream maps("/proc/self/maps");
  std::stringstream all;
  all << maps.rdbuf();
  std::string text = all.str();
  return text.find("libEGL_mesa") != std::string::npos || text.find("_dri.so") != std::string::npos;
}

TEST(View, WritesAPictureOfTheObjectFramedInTheMiddle) {
  testing::TempDir dir;
  fs::path out = dir / "globe.png";
  ASSERT_EQ(RunMain({"view", (kSource / "resources/Objects/globe.glb").string(), "--size", "120x200", "--screenshot",
                 out.string()}),
            0);
  std::string error;
  auto p = render::ReadPicture(out, error);
  ASSERT_TRUE(p) << error;
  EXPECT_EQ(p->width, 120);
  EXPECT_EQ(p->height, 200);
  int lit = Foreground(*p);
  EXPECT_GT(lit, 120 * 200 / 10);  // the object fills a fair part of the picture
  EXPECT_LT(lit, 120 * 200 / 2);   // and is framed with room around it
}

TEST(View, AFileThatDoesNotLoadExitsOneWithTheLoadersMessageAndWritesNothing) {
  testing::TempDir dir;
  fs::path bad = dir.Write("broken.glb", "glTF not really");
  fs::path out = dir / "never.png";
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(RunMain({"view", bad.string(), "--screenshot", out.string()}), 1);
  std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("broken.glb"), std::string::npos) << err;
  EXPECT_FALSE(fs::exists(out));
  // No --screenshot: there is no window yet, and the line says how to render offscreen.
  log::Capture capture;
  EXPECT_EQ(RunMain({"view", (kSource / "resources/Objects/globe.glb").string()}), 1);
  EXPECT_TRUE(capture.Contains(log::Level::Error, "--screenshot"));
}

TEST(HeadlessScreenshot, AnUnwritablePictureFailsWithOneLineNamingIt) {
  testing::TempDir dir;
  log::Capture capture;
  fs::path out = dir / "no/such/folder/shot.png";
  EXPECT_EQ(RunMain({"--headless", "--resources", (kSource / "resources").string(), "--prefs",
                 (dir / "prefs.json").string(), "--size", "90x160", "--screenshot", out.string()}),
            1);
  EXPECT_TRUE(capture.Contains(log::Level::Error, "shot.png"));
}

TEST(HeadlessScreenshot, ARunWithoutAScreenshotOpensNoGlContext) {
  testing::TempDir dir;
  ASSERT_FALSE(GlLoaded());
  EXPECT_EQ(RunMain({"--headless", "--frames", "3", "--resources", (kSource / "resources").string(), "--prefs",
                 (dir / "prefs.json").string()}),
            0);
  EXPECT_FALSE(GlLoaded());
  // The check itself can see a context when there is one.
  EXPECT_EQ(RunMain({"--headless", "--resources", (kSource / "resources").string(), "--prefs",
                 (dir / "prefs.json").string(), "--size", "90x160", "--screenshot", (dir / "s.png").string()}),
            0);
  EXPECT_TRUE(GlLoaded());
  EXPECT_TRUE(fs::exists(dir / "s.png"));
}

}  // namespace
}  // namespace vitrine::app
