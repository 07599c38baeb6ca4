// The glTF validator's own test assets, each with a report of what is wrong with it: the
// loader never crashes or hangs, refuses the files whose damage makes them unusable, and
// loads the valid ones. Run under the sanitizer build as well.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <nlohmann/json.hpp>
#include <map>

#include "platform/assets/gltf_loader.h"
#include "platform/log/log.h"
#include "platform/scene/render_components.h"
#include "support/testing.h"

namespace vitrine {
namespace {

namespace fs = std::filesystem;

// Errors that leave nothing trustworthy to read: the container, the JSON, or data ranges. A
// byte order mark before the JSON is reported as invalid JSON, but the document after it is
// whole: the loader ignores the mark with a warning.
bool MakesUnusable(const std::string& code, const std::string& message) {
  if (code == "INVALID_JSON") return message.find("BOM") == std::string::npos;
  return code.rfind("GLB_", 0) == 0 || code == "BUFFER_VIEW_TOO_LONG" || code == "ACCESSOR_TOO_LONG";
}

// Valid files we refuse on purpose, with the reason.
const std::map<std::string, std::string> kRefusedOnPurpose = {
    {"base/data/buffer/non_relative_uri.gltf", "its buffer is on the web; nothing is downloaded"},
};

TEST(GltfValidatorSet, NeverCrashesRefusesTheUnusableAndLoadsTheValid) {
  VITRINE_REQUIRE_TESTDATA("gltf-validator/test");
  fs::path root = testing::TestData("gltf-validator/test");
  std::vector<fs::path> reports;
  for (auto& e : fs::recursive_directory_iterator(root)) {
    std::string name = e.path().filename().string();
    if (name.size() > 12 && name.substr(name.size() - 12) == ".report.json") reports.push_back(e.path());
  }
  std::sort(reports.begin(), reports.end());
  ASSERT_FALSE(reports.empty());

  int valid = 0, validLoaded = 0, unusable = 0, unusableRefused = 0, other = 0, otherLoaded = 0;
  std::vector<std::string> validFailures, unusableLoaded;
  double slowest = 0;
  std::string slowestName;
  for (const fs::path& reportPath : reports) {
    std::string reportName = reportPath.string();
    fs::path asset = reportName.substr(0, reportName.size() - 12);
    if (!fs::exists(asset)) continue;
    nlohmann::json report = nlohmann::json::parse(testing::ReadFile(reportPath));
    int errors = report["issues"]["numErrors"].get<int>();
    bool mustRefuse = false;
    for (auto& m : report["issues"]["messages"])
      if (m["severity"].get<int>() == 0 && MakesUnusable(m["code"].get<std::string>(), m["message"].get<std::string>())) mustRefuse = true;

    log::Capture quiet;
    auto start = std::chrono::steady_clock::now();
    Result<LoadedGltf> r = LoadGltf(asset, root);
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (seconds > slowest) slowest = seconds, slowestName = asset.lexically_relative(root).string();
    std::string rel = asset.lexically_relative(root).string();
    bool loaded = r.Ok();
    if (loaded) {
      // Whatever loaded is consistent: every renderer's indices stay inside its vertices.
      for (auto* mr : r->root->GetComponentsInChildren<MeshRenderer>(true)) {
        ASSERT_NE(mr->mesh, nullptr) << rel;
        EXPECT_EQ(mr->materials.size(), mr->mesh->subMeshes.size()) << rel;
        for (auto i : mr->mesh->indices) ASSERT_LT(i, mr->mesh->positions.size()) << rel;
        EXPECT_TRUE(mr->mesh->bounds.center.IsFinite() && mr->mesh->bounds.extents.IsFinite()) << rel;
      }
    } else {
      EXPECT_NE(r.Error().find(asset.filename().string()), std::string::npos) << rel << ": " << r.Error();
    }
    if (errors == 0) {
      ++valid;
      if (loaded) {
        ++validLoaded;
        EXPECT_FALSE(kRefusedOnPurpose.count(rel)) << rel << " should have been refused";
      } else if (auto on = kRefusedOnPurpose.find(rel); on != kRefusedOnPurpose.end()) {
        std::printf("  valid, refused on purpose: %s (%s)\n", rel.c_str(), on->second.c_str());
      } else {
        validFailures.push_back(rel + ": " + r.Error());
      }
    } else if (mustRefuse) {
      ++unusable;
      if (!loaded) ++unusableRefused;
      else unusableLoaded.push_back(rel);
    } else {
      ++other;
      if (loaded) ++otherLoaded;
    }
  }
  std::printf("glTF validator set: %d assets\n", valid + unusable + other);
  std::printf("  valid (no errors):            %d, loaded %d\n", valid, validLoaded);
  std::printf("  unusable (container, JSON, ranges): %d, refused %d\n", unusable, unusableRefused);
  std::printf("  other errors:                 %d, loaded %d, refused %d\n", other, otherLoaded, other - otherLoaded);
  std::printf("  slowest: %s, %.1f ms\n", slowestName.c_str(), slowest * 1000);
  for (auto& f : validFailures) std::printf("  valid but not loaded: %s\n", f.c_str());
  EXPECT_TRUE(validFailures.empty());
  EXPECT_TRUE(unusableLoaded.empty()) << "loaded although unusable: " << ::testing::PrintToString(unusableLoaded);
}

}  // namespace
}  // namespace vitrine
