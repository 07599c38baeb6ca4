// Reference pictures: each sample 3D object and each showcase object (tools/assetgen/
// showcase.py) through `vitrine view`, and the app's screens with their text (the first-start
// language page, the start screen in German and in Turkish, a search, a model's description and
// the about page) through `vitrine --headless --screenshot`, compared with the pictures kept in tests/render/reference/. A pixel counts as
// different when a channel is off by more than kChannelTolerance (llvmpipe's rounding and edge
// coverage stay well inside it); an object's picture fails when more than kDifferentShare of
// its pixels differ, far less than any object covers; a screen's also when more than
// kTileShare of one tile's pixels do, which a missing label does (support/pictures.h).
//
// Regenerate after an intended change, then look at every picture before committing it:
//   VITRINE_UPDATE_REFERENCES=1 build/tests/app/app_reference_image_tests
#include <gtest/gtest.h>

#include <cstdlib>

#include "app/command_line.h"
#include "app/runner.h"
#include "platform/font/layout.h"
#include "platform/prefs/desktop_file.h"
#include "platform/render/offscreen.h"
#include "support/pictures.h"
#include "support/testing.h"

namespace vitrine::app {
namespace {

namespace fs = std::filesystem;
const fs::path kSource = VITRINE_SOURCE_DIR;
const fs::path kReference = kSource / "tests/render/reference";
using vitrine::testing::kDifferentShare;

int RunMain(std::vector<std::string> args) {
  args.insert(args.begin(), "vitrine");
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  return Main(int(argv.size()), argv.data());
}

// The share of pixels that differ clearly between two pictures of one size.
double DifferentShare(const render::Picture& a, const render::Picture& b) {
  return vitrine::testing::ComparePictures(a, b).share;
}

struct Case {
  const char* name;
  const char* file;  // relative to the source tree
  friend void PrintTo(const Case& c, std::ostream* os) { *os << c.file; }
};

class ReferenceImage : public ::testing::TestWithParam<Case> {};

TEST_P(ReferenceImage, MatchesTheKeptPicture) {
  const Case& c = GetParam();
  vitrine::testing::TempDir dir;
  fs::path shot = dir / "shot.png";
  ASSERT_EQ(RunMain({"view", (kSource / c.file).string(), "--size", "180x320", "--screenshot", shot.string()}), 0);
  fs::path kept = kReference / (std::string(c.name) + ".png");
  if (std::getenv("VITRINE_UPDATE_REFERENCES")) {
    fs::copy_file(shot, kept, fs::copy_options::overwrite_existing);
    GTEST_SKIP() << "wrote " << kept;
  }
  auto now = render::ReadPicture(shot);
  ASSERT_TRUE(now) << now.Error();
  auto want = render::ReadPicture(kept);
  ASSERT_TRUE(want) << want.Error() << " (see the top of this file to regenerate)";
  double share = DifferentShare(*now, *want);
  if (share > kDifferentShare) {
    ADD_FAILURE() << c.name << ": " << share * 100 << "% of the pixels differ from " << kept << "; the new picture is "
                  << vitrine::testing::KeepForInspection(*now, c.name);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Objects, ReferenceImage,
    ::testing::Values(Case{"clock_tower", "resources/Objects/clock_tower.glb"}, Case{"globe", "resources/Objects/globe.glb"},
                      Case{"lighthouse", "resources/Objects/lighthouse.glb"}, Case{"rocket", "resources/Objects/rocket.glb"},
                      Case{"sailing_ship", "resources/Objects/sailing_ship.glb"},
                      Case{"steam_engine", "resources/Objects/steam_engine.glb"},
                      Case{"telescope", "resources/Objects/telescope.glb"}, Case{"windmill", "resources/Objects/windmill.glb"},
                      Case{"materials", "tests/render/reference/objects/materials.glb"},
                      Case{"transparency", "tests/render/reference/objects/transparency.glb"},
                      Case{"two_sided", "tests/render/reference/objects/two_sided.glb"},
                      Case{"spheres", "tests/render/reference/objects/spheres.glb"},
                      Case{"glass", "tests/render/reference/objects/glass.glb"},
                      Case{"glow", "tests/render/reference/objects/glow.glb"}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

TEST(ReferenceComparison, ToleratesNoiseButNotAMissingObject) {
  // The comparison itself: a picture with a missing part must fail it, noise must not.
  auto globe = render::ReadPicture(kReference / "globe.png");
  ASSERT_TRUE(globe) << globe.Error();
  render::Picture noisy = *globe;
  for (std::size_t i = 0; i < noisy.rgba.size(); i += 7) noisy.rgba[i] = std::uint8_t(std::min(255, noisy.rgba[i] + 12));
  EXPECT_LE(DifferentShare(noisy, *globe), kDifferentShare);
  // The background colour painted over the object: what a scene drawing nothing would give.
  render::Picture empty = *globe;
  for (std::size_t i = 0; i < empty.rgba.size(); i += 4)
    for (std::size_t c = 0; c < 4; ++c) empty.rgba[i + c] = globe->rgba[c];
  EXPECT_GT(DifferentShare(empty, *globe), kDifferentShare * 5);
  // A part left out of the comparison may differ whole; the rest still counts.
  const vitrine::testing::PixelRect all{0, 0, globe->width, globe->height};
  EXPECT_TRUE(vitrine::testing::SameScreen(vitrine::testing::ComparePictures(empty, *globe, {all})));
  const vitrine::testing::PixelRect top{0, 0, globe->width, globe->height / 2};
  EXPECT_FALSE(vitrine::testing::SameScreen(vitrine::testing::ComparePictures(empty, *globe, {top})));
}

// The app's screens, each from a first start with a fresh preferences file; a language is
// picked through a script, as a user would pick it.
struct Screen {
  const char* name;
  const char* language;  // the button clicked on the language page; "" for none
  const char* then = "";  // script lines run after the pick (fades are given frames to end)
  const char* bucket = "";  // the storage bucket, relative to the source tree; "" for the default
  std::vector<vitrine::testing::PixelRect> ignored = {};  // parts that depend on real time
  friend void PrintTo(const Screen& c, std::ostream* os) { *os << c.name; }
};

// The model tab with the first model (the steam engine), and AR on the simulated device
// looking down at the floor before and after a tap places the copy.
constexpr const char* kModelTab = "click Canvas/StartScreen/List/Entries/0\nframes 10\n";
constexpr const char* kArAiming =
    "click Canvas/StartScreen/List/Entries/0\n"
    "device pose 0.2 1.3 -2.4 -8 38\n"
    "click Canvas/DetailMenu/Pages/Root/Model/ShowAR\n"
    "frames 40\n";
constexpr const char* kArPlaced =
    "click Canvas/StartScreen/List/Entries/0\n"
    "device pose 0.2 1.3 -2.4 -8 38\n"
    "click Canvas/DetailMenu/Pages/Root/Model/ShowAR\n"
    "frames 40\n"
    "tap 0.5 0.5\n"
    "frames 5\n";

// The video tab: a sample clip playing (paused once its first picture is there, so that the
// slider stands still) and the error panel of a bucket without the clip.
constexpr const char* kVideoPlaying =
    "click Canvas/StartScreen/List/Entries/0\n"
    "click Canvas/DetailMenu/Tabs/ShortVideo\n"
    "wait Canvas/DetailMenu/Pages/Root/Video/Screen/Picture picture 320x180\n"
    "click Canvas/DetailMenu/Pages/Root/Video/Controls/Play\n";
// How far the clip had played when the pause took effect depends on real time (a loaded
// machine pauses it later): the progress slider's row is left out of the comparison.
const vitrine::testing::PixelRect kProgressRow{80, 420, 460, 50};
constexpr const char* kVideoError =
    "click Canvas/StartScreen/List/Entries/0\n"
    "click Canvas/DetailMenu/Tabs/ShortVideo\n"
    "wait Canvas/DetailMenu/Pages/Root/Video/Error active true\n";

class ScreenReference : public ::testing::TestWithParam<Screen> {};

TEST_P(ScreenReference, MatchesTheKeptPicture) {
  const Screen& c = GetParam();
  vitrine::testing::TempDir dir;
  fs::path shot = dir / "shot.png";
  std::vector<std::string> args = {"--headless", "--resources", (kSource / "resources").string(), "--prefs",
                                   (dir / "prefs.json").string(), "--screenshot", shot.string()};
  if (*c.language) {
    fs::path script =
        dir.Write("pick.vtscript", std::string("click Canvas/LanguagePage/Buttons/") + c.language + "\n" + c.then);
    args.insert(args.end(), {"--script", script.string()});
  }
  if (*c.bucket) args.insert(args.end(), {"--bucket", (kSource / c.bucket).string()});
  ASSERT_EQ(RunMain(args), 0);
  fs::path kept = kReference / "screens" / (std::string(c.name) + ".png");
  if (vitrine::testing::UpdatingReferences()) {
    fs::create_directories(kept.parent_path());
    fs::copy_file(shot, kept, fs::copy_options::overwrite_existing);
    GTEST_SKIP() << "wrote " << kept;
  }
  auto now = render::ReadPicture(shot);
  ASSERT_TRUE(now) << now.Error();
  auto want = render::ReadPicture(kept);
  ASSERT_TRUE(want) << want.Error() << " (see the top of this file to regenerate)";
  auto d = vitrine::testing::ComparePictures(*now, *want, c.ignored);
  EXPECT_TRUE(vitrine::testing::SameScreen(d))
      << c.name << ": " << d.share * 100 << "% of the pixels and " << d.worstTile * 100
      << "% of one tile's differ from " << kept << "; the new picture is "
      << vitrine::testing::KeepForInspection(*now, c.name);
}

INSTANTIATE_TEST_SUITE_P(Screens, ScreenReference,
                         ::testing::Values(
                             Screen{"language_page", ""}, Screen{"start_german", "German"},
                             Screen{"start_turkish", "Turkish"},
                             Screen{"search_german", "German",
                                    "type Canvas/StartScreen/Search dampf\nsubmit Canvas/StartScreen/Search\nframes 30\n"},
                             Screen{"description_turkish", "Turkish",
                                    "click Canvas/StartScreen/List/Entries/0\nframes 30\n"
                                    "click Canvas/DetailMenu/Tabs/Description\nframes 30\n"},
                             Screen{"about_german", "German", "click Canvas/StartScreen/About\nframes 30\n"},
                             Screen{"model_tab", "English", kModelTab},
                             Screen{"ar_before_placing", "English", kArAiming},
                             Screen{"ar_after_placing", "English", kArPlaced},
                             Screen{"video_playing", "English", kVideoPlaying, "bucket", {kProgressRow}},
                             Screen{"video_error", "English", kVideoError, "tests/scenario/data/empty_bucket"}),
                         [](const ::testing::TestParamInfo<Screen>& info) { return std::string(info.param.name); });

// The screen comparison itself, on real pictures: the German start screen drawn again matches
// its reference, and the same screen with any one short label missing does not.
TEST(ScreenComparison, FailsWhenOneLabelIsMissing) {
  if (vitrine::testing::UpdatingReferences()) GTEST_SKIP() << "references are being written";
  auto want = render::ReadPicture(kReference / "screens/start_german.png");
  ASSERT_TRUE(want) << want.Error();
  std::shared_ptr<font::FontSet> fonts = font::DiscoverFonts();
  ASSERT_TRUE(fonts);
  vitrine::testing::TempDir dir;
  HeadlessRunner runner({kSource / "resources", PrefsInFile(dir / "prefs.json")}, fonts);
  runner.GetEngine().SetScreenSize({540, 960});
  ASSERT_TRUE(runner.Start());
  runner.Step();
  ASSERT_EQ(runner.Click("Canvas/LanguagePage/Buttons/German"), "");
  auto made = render::OffscreenRenderer::Create(fonts);
  ASSERT_TRUE(made) << made.Error();
  auto& offscreen = *made;
  auto shoot = [&] { return offscreen->Capture(*runner.ActiveScene(), 540, 960); };
  EXPECT_TRUE(vitrine::testing::SameScreen(vitrine::testing::ComparePictures(shoot(), *want)));
  // The shortest title, the button's label and the screen's title, each left out in turn.
  for (const char* path : {"Canvas/StartScreen/List/Entries/6/Title", "Canvas/StartScreen/Language/Label", "Canvas/StartScreen/Title"}) {
    SceneObject* label = runner.Find(path);
    ASSERT_TRUE(label) << path;
    label->SetActive(false);
    auto d = vitrine::testing::ComparePictures(shoot(), *want);
    EXPECT_FALSE(vitrine::testing::SameScreen(d)) << path << " missing: " << d.share * 100 << "% of the pixels, "
                                                  << d.worstTile * 100 << "% of the worst tile";
    label->SetActive(true);
  }
}

}  // namespace
}  // namespace vitrine::app
