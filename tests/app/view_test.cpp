// `vitrine view` and the headless screenshot, through the real command line: what they write,
// how they fail, and that a headless run without a screenshot makes no GL context.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>

#include "app/command_line.h"
#include "platform/log/log.h"
#include "platform/render/offscreen.h"
#include "support/own_process.h"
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

// How many pixels differ clearly from the background, a vertical gradient: each row's colour
// at its left edge, which a framed object leaves clear.
int Foreground(const render::Picture& p) {
  int n = 0;
  const std::size_t row = std::size_t(p.width) * 4;
  for (std::size_t i = 0; i < p.rgba.size(); i += 4) {
    const std::size_t left = i - i % row;
    for (int c = 0; c < 3; ++c)
      if (std::abs(int(p.rgba[i + std::size_t(c)]) - int(p.rgba[left + std::size_t(c)])) > 24) {
        ++n;
        break;
      }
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
  auto p = render::ReadPicture(out);
  ASSERT_TRUE(p) << p.Error();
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

TEST(HeadlessScreenshot, APictureThatCannotBeWrittenExitsThreeWithOneLineNamingIt) {
  testing::TempDir dir;
  fs::create_directories(dir / "folder.png");
  for (const char* target : {"no/such/folder/shot.png", "folder.png"}) {
    log::Capture capture;
    fs::path out = dir / target;
    EXPECT_EQ(RunMain({"--headless", "--resources", (kSource / "resources").string(), "--prefs",
                   (dir / "prefs.json").string(), "--size", "90x160", "--screenshot", out.string()}),
              3)
        << target;
    EXPECT_EQ(capture.Count(log::Level::Error), 1u) << target;
    EXPECT_TRUE(capture.Contains(log::Level::Error, out.filename().string())) << target;
  }
  EXPECT_TRUE(fs::is_directory(dir / "folder.png"));
}

TEST(HeadlessScreenshot, ARunMakesOneGlContextHoweverManyPicturesItTakes) {
  testing::TempDir dir;
  fs::path script = dir.Write("shots.vtscript", "screenshot " + (dir / "a.png").string() + "\nframes 1\nscreenshot " +
                                                    (dir / "b.png").string() + "\nscreenshot " +
                                                    (dir / "c.png").string() + "\n");
  auto run = [&] {
    return RunMain({"--headless", "--resources", (kSource / "resources").string(), "--prefs", (dir / "prefs.json").string(),
                    "--size", "90x160", "--script", script.string(), "--screenshot", (dir / "last.png").string()});
  };
  const int before = render::OffscreenContext::Made();
  ASSERT_EQ(run(), 0);
  EXPECT_LE(render::OffscreenContext::Made(), std::max(before, 1));
  ASSERT_EQ(run(), 0);
  EXPECT_LE(render::OffscreenContext::Made(), std::max(before, 1));
  for (const char* name : {"a.png", "b.png", "c.png", "last.png"}) EXPECT_TRUE(fs::exists(dir / name)) << name;
}

// Objects the renderer could only draw black: refused with a line saying why, nothing written.
TEST(View, AnObjectThatOverflowsAFloatIsRefusedWithTheReason) {
  testing::TempDir dir;
  auto object = [&](const std::string& name, const std::string& positions, const std::string& node) {
    // One triangle (base64 of its positions) under one node.
    std::string json = R"({"asset":{"version":"2.0"},"scene":0,"scenes":[{"nodes":[0]}],"nodes":[{"mesh":0)" + node +
                       R"(}],"meshes":[{"primitives":[{"attributes":{"POSITION":0}}]}],)"
                       R"("accessors":[{"bufferView":0,"componentType":5126,"count":3,"type":"VEC3"}],)"
                       R"("bufferViews":[{"buffer":0,"byteLength":36}],"buffers":[{"byteLength":36,)"
                       R"("uri":"data:application/octet-stream;base64,)" + positions + R"("}]})";
    return dir.Write(name, json);
  };
  // (0,0,0) (1,0,0) (0,1,0), and (-3e38,0,0) (3e38,0,0) (0,1,0) as little-endian floats.
  const std::string unit = "AAAAAAAAAAAAAAAAAACAPwAAAAAAAAAAAAAAAAAAgD8AAAAA";
  const std::string wide = "5rFh/wAAAAAAAAAA5rFhfwAAAAAAAAAAAAAAAAAAgD8AAAAA";
  struct Case {
    fs::path file;
    const char* reason;
  } cases[] = {
      {object("wide.gltf", wide, ""), "span more than a float can hold"},
      {object("scaled.gltf", unit, R"(,"scale":[1e38,1e38,1e38])"), "too large to frame"},
  };
  for (auto& c : cases) {
    fs::path out = dir / "never.png";
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(RunMain({"view", c.file.string(), "--size", "60x100", "--screenshot", out.string()}), 1) << c.file;
    std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find(c.file.filename().string()), std::string::npos) << err;
    EXPECT_NE(err.find(c.reason), std::string::npos) << err;
    EXPECT_FALSE(fs::exists(out)) << c.file;
  }
  // Large but framed: drawn.
  fs::path big = object("big.gltf", unit, R"(,"scale":[1e15,1e15,1e15])");
  EXPECT_EQ(RunMain({"view", big.string(), "--size", "60x100", "--screenshot", (dir / "big.png").string()}), 0);
  auto p = render::ReadPicture(dir / "big.png");
  ASSERT_TRUE(p) << p.Error();
  EXPECT_GT(Foreground(*p), 60 * 100 / 20);
}

// The GL driver stays mapped once any run of this process has drawn: the check needs a process
// of its own.
TEST(HeadlessScreenshot, ARunWithoutAScreenshotOpensNoGlContext) {
  vitrine::testing::ExpectInOwnProcess([]() -> std::string {
    testing::TempDir dir;
    if (GlLoaded()) return "GL was loaded before any run";
    if (RunMain({"--headless", "--frames", "3", "--resources", (kSource / "resources").string(), "--prefs",
                 (dir / "prefs.json").string()}) != 0)
      return "the run without a screenshot failed";
    if (GlLoaded()) return "a run without a screenshot loaded GL";
    // The check itself can see a context when there is one.
    if (RunMain({"--headless", "--resources", (kSource / "resources").string(), "--prefs",
                 (dir / "prefs.json").string(), "--size", "90x160", "--screenshot", (dir / "s.png").string()}) != 0 ||
        !fs::exists(dir / "s.png"))
      return "the run with a screenshot failed";
    if (!GlLoaded()) return "a run with a screenshot shows no GL";
    return "";
  });
}

}  // namespace
}  // namespace vitrine::app
