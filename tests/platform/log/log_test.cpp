/*
 * Checks that text of any content and length comes out of the log as one bounded line of valid
 * UTF-8. Excerpt and Quote are tested directly on a table of inputs and on very long ones. Error,
 * Warning and Info are then tested through a Capture, which collects lines while it lives, and
 * through a sink set for the whole process. A hand-written UTF-8 check judges the results, so the
 * tests don't lean on the code they test.
 */
#include "platform/log/log.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace vitrine::log {
namespace {

bool IsValidUtf8OneLine(const std::string& s);

struct ExcerptCase {
  const char* name;
  std::string input;
  std::string excerpt;
  std::string quoted;
};

class ExcerptTable : public ::testing::TestWithParam<ExcerptCase> {};

TEST_P(ExcerptTable, EchoesInputAsOneLineOfValidUtf8) {
  const ExcerptCase& c = GetParam();
  EXPECT_EQ(Excerpt(c.input), c.excerpt);
  EXPECT_EQ(Quote(c.input), c.quoted);
}

// Literals are split after \x9F because a hex escape swallows every hex digit that follows, and
// the "e" of the word is one. The NUL case passes its length, 5, since a plain literal would end
// at the NUL.
INSTANTIATE_TEST_SUITE_P(
    Log, ExcerptTable,
    ::testing::Values(
        ExcerptCase{"plain", "steam engine", "steam engine", "\"steam engine\""},
        ExcerptCase{"empty", "", "", "\"\""},
        ExcerptCase{"letters_pass", "Gr\xC3\xBC\xC3\x9F" "e \xC4\xB0stanbul", "Gr\xC3\xBC\xC3\x9F" "e \xC4\xB0stanbul",
                    "\"Gr\xC3\xBC\xC3\x9F" "e \xC4\xB0stanbul\""},
        ExcerptCase{"line_breaks", "a\nb\r\tc", "a\\nb\\r\\tc", "\"a\\nb\\r\\tc\""},
        ExcerptCase{"nul_and_controls", std::string("a\0b\x1b\x7f", 5), "a\\x00b\\x1B\\x7F", "\"a\\x00b\\x1B\\x7F\""},
        ExcerptCase{"invalid_bytes", "\xFF\xC3(\xED\xA0\x80\xC0\xAF", "\\xFF\\xC3(\\xED\\xA0\\x80\\xC0\\xAF",
                    "\"\\xFF\\xC3(\\xED\\xA0\\x80\\xC0\\xAF\""},
        ExcerptCase{"truncated_sequence_at_end", "ab\xE2\x82", "ab\\xE2\\x82", "\"ab\\xE2\\x82\""},
        ExcerptCase{"quotes_escaped_only_when_quoted", "say \"hi\" \\", "say \"hi\" \\", "\"say \\\"hi\\\" \\\\\""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Log, ExcerptCutsLongInputAtACharacterBoundaryAndSaysHowLongItWas) {
  std::string big;
  for (int i = 0; i < 100000; ++i) big += "\xC3\xBC";  // ü, two bytes each
  // Five two-byte letters fill 10 of the 11 bytes; a sixth would end at 12, so the cut falls back
  // to 10 and leaves no half letter.
  std::string e = Excerpt(big, 11);
  EXPECT_EQ(e, "\xC3\xBC\xC3\xBC\xC3\xBC\xC3\xBC\xC3\xBC... (200000 bytes in all)");
  EXPECT_TRUE(IsValidUtf8OneLine(e));
  // The 40 bytes leave room for the quotes and the note on the full length.
  EXPECT_LE(Quote(std::string(1 << 20, 'x')).size(), kExcerptBytes + 40);
}

TEST(Log, EveryWrittenLineIsOneBoundedLineOfValidUtf8) {
  Capture capture;
  Error(std::string("bad byte \xFF then\nsecond line"));
  Warning(std::string(10 * 1024 * 1024, 'y'));
  Info("fine");
  ASSERT_EQ(capture.Lines().size(), 3u);
  EXPECT_EQ(capture.Lines()[0].text, "bad byte \\xFF then\\nsecond line");
  EXPECT_LE(capture.Lines()[1].text.size(), kMaxLineBytes + 40);
  EXPECT_NE(capture.Lines()[1].text.find("10485760 bytes in all"), std::string::npos);
  EXPECT_EQ(capture.Lines()[2].text, "fine");
  for (const auto& line : capture.Lines()) EXPECT_TRUE(IsValidUtf8OneLine(line.text));
}

TEST(Log, APlatformsSinkGetsTheCleanedLinesAndACaptureStillComesFirst) {
  std::vector<std::pair<Level, std::string>> got;
  SetSink([&got](Level level, std::string_view line) { got.emplace_back(level, std::string(line)); });
  // Declared after `got`, so it is destroyed first: the sink, which holds a reference to `got`, is
  // gone before the vector is, even when an assertion returns early.
  struct Restore {
    ~Restore() { SetSink(nullptr); }
  } restore;
  Warning("two\nlines");
  Error("plain");
  {
    // While this capture lives it takes the line, so `got` still holds two entries afterwards.
    Capture capture;
    Info("captured");
    EXPECT_EQ(capture.Lines().size(), 1u);
  }
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0], (std::pair<Level, std::string>{Level::Warning, "warning: two\\nlines"}));
  EXPECT_EQ(got[1], (std::pair<Level, std::string>{Level::Error, "error: plain"}));
}

// An independent check: decode every sequence by hand.
bool IsValidUtf8OneLine(const std::string& s) {
  for (std::size_t i = 0; i < s.size();) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    if (c == '\n' || c == '\r') return false;
    // The top bits of the first byte give the length: 0xC3 >> 5 is 6, so two bytes; 0xE2 >> 4 is
    // 14, so three. A stray continuation byte such as 0x82 matches none and gives 0, which is
    // refused.
    int n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    if (n == 0 || i + std::size_t(n) > s.size()) return false;
    // Each following byte must have the form 10xxxxxx, which shifted right by 6 is 2.
    for (int k = 1; k < n; ++k)
      if ((static_cast<unsigned char>(s[i + std::size_t(k)]) >> 6) != 2) return false;
    i += std::size_t(n);
  }
  return true;
}

}  // namespace
}  // namespace vitrine::log
