#pragma once
// Small helpers shared by the tests.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>

namespace vitrine::testing {

// A fresh folder under the system's temporary folder, removed with the object.
class TempDir {
 public:
  TempDir() {
    std::random_device rd;
    path_ = std::filesystem::temp_directory_path() /
            ("vitrine-test-" + std::to_string(rd()) + "-" + std::to_string(rd()));
    std::filesystem::create_directories(path_);
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ec);
    std::filesystem::remove_all(path_, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& Path() const { return path_; }
  std::filesystem::path operator/(const std::string& rel) const { return path_ / rel; }

  // Writes a file below the folder, making its parent folders.
  std::filesystem::path Write(const std::string& rel, const std::string& content) const {
    auto p = path_ / rel;
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << content;
    return p;
  }

 private:
  std::filesystem::path path_;
};

inline std::string ReadFile(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The external test suites beside the project; a test skips when its suite is absent.
inline std::filesystem::path TestData(const std::string& rel) {
  return std::filesystem::path(VITRINE_TESTDATA) / rel;
}

#define VITRINE_REQUIRE_TESTDATA(rel)                                                   \
  do {                                                                                  \
    if (!std::filesystem::exists(::vitrine::testing::TestData(rel)))                    \
      GTEST_SKIP() << "external test data absent: " << ::vitrine::testing::TestData(rel); \
  } while (0)

}  // namespace vitrine::testing
