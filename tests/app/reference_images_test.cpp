// Reference pictures: each sample 3D object and each showcase object (tools/assetgen/
// showcase.py) through `vitrine view`, compared with the picture kept in
// tests/render/reference/. A pixel counts as different when a channel is off by more than
// kChannelTolerance (llvmpipe's rounding and edge coverage stay well inside it); a picture
// fails when more than kDifferentShare of its pixels differ, far less than any object covers.
//
// Regenerate after an intended change, then look at every picture before committing it:
//   VITRINE_UPDATE_REFERENCES=1 build/tests/app/app_reference_image_tests
#include <gtest/gtest.h>

#include <cstdlib>

#include "app/command_line.h"
#include "platform/render/offscreen.h"
#include "support/testing.h"

namespace vitrine::app {
namespace {

namespace fs = std::filesystem;
const fs::path kSource = VITRINE_SOURCE_DIR;
const fs::path kReference = kSource / "tests/render/reference";
constexpr int kChannelTolerance = 40;
constexpr double kDifferentShare = 0.01;

int RunMain(std::vector<std::string> args) {
  args.insert(args.begin(), "vitrine");
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  return Main(int(argv.size()), argv.data());
}

// The share of pixels that differ clearly between two pictures of one size.
double DifferentShare(const render::Picture& a, const render::Picture& b) {
  if (a.width != b.width || a.height != b.height) return 1;
  std::size_t different = 0;
  for (std::size_t i = 0; i < a.rgba.size(); i += 4)
    for (std::size_t c = 0; c < 3; ++c)
      if (std::abs(int(a.rgba[i + c]) - int(b.rgba[i + c])) > kChannelTolerance) {
        ++different;
        break;
      }
  return double(different) / double(a.width * a.height);
}

struct Case {
  const char* name;
  const char* file;  // relative to the source tree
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
  std::string error;
  auto now = render::ReadPicture(shot, error);
  ASSERT_TRUE(now) << error;
  auto want = render::ReadPicture(kept, error);
  ASSERT_TRUE(want) << error << " (see the top of this file to regenerate)";
  double share = DifferentShare(*now, *want);
  if (share > kDifferentShare) {
    fs::path keep = fs::temp_directory_path() / ("vitrine-reference-" + std::string(c.name) + ".png");
    fs::copy_file(shot, keep, fs::copy_options::overwrite_existing);
    ADD_FAILURE() << c.name << ": " << share * 100 << "% of the pixels differ from " << kept << "; the new picture is "
                  << keep;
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
                      Case{"two_sided", "tests/render/reference/objects/two_sided.glb"}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

TEST(ReferenceComparison, ToleratesNoiseButNotAMissingObject) {
  // The comparison itself: a picture with a missing part must fail it, noise must not.
  std::string error;
  auto globe = render::ReadPicture(kReference / "globe.png", error);
  ASSERT_TRUE(globe) << error;
  render::Picture noisy = *globe;
  for (std::size_t i = 0; i < noisy.rgba.size(); i += 7) noisy.rgba[i] = std::uint8_t(std::min(255, noisy.rgba[i] + 12));
  EXPECT_LE(DifferentShare(noisy, *globe), kDifferentShare);
  // The background colour painted over the object: what a scene drawing nothing would give.
  render::Picture empty = *globe;
  for (std::size_t i = 0; i < empty.rgba.size(); i += 4)
    for (std::size_t c = 0; c < 4; ++c) empty.rgba[i + c] = globe->rgba[c];
  EXPECT_GT(DifferentShare(empty, *globe), kDifferentShare * 5);
}

}  // namespace
}  // namespace vitrine::app
