#pragma once
// The shared benchmark data (large glTF files kept outside the repository): where it is, and
// one line saying what is missing and how to point at it when it is not there.
//
//   if (std::string missing = vitrine::bench::MissingBenchData("sphere100k.glb"); !missing.empty()) {
//     state.SkipWithError(missing.c_str());
//     return;
//   }
//   LoadGltf(vitrine::bench::BenchData() / "sphere100k.glb", vitrine::bench::BenchData());
#include <cstdlib>
#include <filesystem>
#include <string>

#ifndef VITRINE_TESTDATA
#error "VITRINE_TESTDATA must name the shared test data folder (set by bench/CMakeLists.txt)"
#endif

namespace vitrine::bench {

// The test data folder: the VITRINE_TESTDATA variable when it is set and not empty, else the
// folder the build was configured with (cmake -DVITRINE_TESTDATA=DIR; by default
// ../shared/testdata beside the source tree).
inline std::filesystem::path TestData() {
  const char* given = std::getenv("VITRINE_TESTDATA");
  return std::filesystem::path(given && *given ? given : VITRINE_TESTDATA);
}

// Its benchmark files.
inline std::filesystem::path BenchData() { return TestData() / "bench"; }

// Empty when the benchmark file `name` is there; else one line naming the folder or file that
// is missing and the two ways to point at another folder.
inline std::string MissingBenchData(const std::string& name) {
  namespace fs = std::filesystem;
  std::error_code ec;
  const std::string how = "; point at the folder that holds bench/" + name +
                          " with VITRINE_TESTDATA=DIR when running, or cmake -DVITRINE_TESTDATA=DIR when configuring";
  const fs::path data = TestData();
  if (!fs::is_directory(data, ec)) return "the shared test data folder " + data.string() + " is missing" + how;
  if (!fs::is_directory(BenchData(), ec))
    return "the shared test data folder " + data.string() + " has no bench/ folder" + how;
  if (!fs::is_regular_file(BenchData() / name, ec))
    return "the benchmark file " + (BenchData() / name).string() + " is missing" + how;
  return {};
}

}  // namespace vitrine::bench
