#pragma once
// Small helpers shared by the tests.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <string_view>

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

// A name for one case of a parameterised test, made of `text`: letters, digits and '_' are
// kept, any other run of characters starts a new word with a capital ("a clean table" gives
// "ACleanTable"), a point between digits becomes '_' and a minus before a digit "Minus"
// ("SetZoom(true) at -0.8" gives "SetZoomTrueAtMinus0_8"). Empty when nothing is left.
inline std::string CaseName(std::string_view text) {
  auto alnum = [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
  };
  auto digit = [](char c) { return c >= '0' && c <= '9'; };
  std::string name;
  bool capital = true;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    const bool digitNext = i + 1 < text.size() && digit(text[i + 1]);
    if (alnum(c)) {
      name += capital && c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c;
      capital = false;
    } else if (c == '.' && digitNext && i > 0 && digit(text[i - 1])) {
      name += '_';
    } else {
      if (c == '-' && digitNext) name += "Minus";
      capital = true;
    }
  }
  return name;
}

// Names the cases of a table after one of their fields, a string:
//   INSTANTIATE_TEST_SUITE_P(Cases, Table, ::testing::Values(...), vitrine::testing::NameFrom(&Case::what));
// With `numbered`, each name starts with the case's place in the table, for tables whose texts
// are alike once cut to letters and digits. A text with nothing left is "Empty".
template <class Case, class Field>
auto NameFrom(Field Case::*field, bool numbered = false) {
  return [field, numbered](const ::testing::TestParamInfo<Case>& info) {
    std::string name = CaseName(std::string_view(info.param.*field));
    if (name.empty()) name = "Empty";
    return numbered ? std::to_string(info.index) + "_" + name : name;
  };
}

// Names the cases of a table after how they print (their PrintTo).
struct NameFromPrint {
  template <class Case>
  std::string operator()(const ::testing::TestParamInfo<Case>& info) const {
    std::string name = CaseName(::testing::PrintToString(info.param));
    return name.empty() ? std::to_string(info.index) : name;
  }
};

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
