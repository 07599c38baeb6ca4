#include "platform/text/text.h"

#include <gtest/gtest.h>
#include <unicode/locid.h>

#include <cstdlib>
#include <optional>
#include <ostream>
#include <string>

#include "platform/log/log.h"
#include "support/testing.h"

namespace vitrine::text {
namespace {

// Saves and restores the locale variables and drops any override, so every test starts from
// the same environment and leaves it as it found it.
class TextCulture : public ::testing::Test {
 protected:
  void SetUp() override {
    for (auto& [name, value] : saved_) {
      const char* v = std::getenv(name);
      if (v) value = v;
    }
  }
  void TearDown() override {
    for (auto& [name, value] : saved_) {
      if (value) setenv(name, value->c_str(), 1);
      else unsetenv(name);
    }
    SetCultureOverride("");
  }
  // Sets the three variables (nullptr unsets one) and makes the culture follow them again.
  static void UseEnvironment(const char* lcAll, const char* lcMessages, const char* lang) {
    auto put = [](const char* name, const char* value) {
      if (value) setenv(name, value, 1);
      else unsetenv(name);
    };
    put("LC_ALL", lcAll);
    put("LC_MESSAGES", lcMessages);
    put("LANG", lang);
    SetCultureOverride("");
  }

 private:
  std::pair<const char*, std::optional<std::string>> saved_[3] = {
      {"LC_ALL", {}}, {"LC_MESSAGES", {}}, {"LANG", {}}};
};

struct TitleCase {
  const char* input;
  const char* expected;
};

// Test names show the input, with bytes outside printable ASCII as \xNN.
void PrintTo(const TitleCase& c, std::ostream* os) {
  static const char kHex[] = "0123456789ABCDEF";
  *os << '"';
  for (const char* p = c.input; *p; ++p) {
    const auto b = static_cast<unsigned char>(*p);
    if (b >= 0x20 && b < 0x7F) *os << *p;
    else *os << "\\x" << kHex[b >> 4] << kHex[b & 15];
  }
  *os << '"';
}

class TextTitleCase : public TextCulture, public ::testing::WithParamInterface<TitleCase> {};

TEST_P(TextTitleCase, FollowsTheWordRulesUnderEnglish) {
  SetCultureOverride("en_US");
  EXPECT_EQ(ToTitleCase(GetParam().input), GetParam().expected) << "input: " << GetParam().input;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TextTitleCase,
    ::testing::Values(
        TitleCase{"", ""},
        TitleCase{"steam engine", "Steam Engine"},
        TitleCase{"steam", "Steam"},
        TitleCase{"STEAM", "STEAM"},                    // no lower-case letter: kept as typed
        TitleCase{"STEAM engine", "STEAM Engine"},      // each word decides for itself
        TitleCase{"sTEAM", "Steam"},                    // the first letter counts as lower case
        TitleCase{"mCdonald", "Mcdonald"},
        TitleCase{"McDonald", "Mcdonald"},
        TitleCase{"  two  spaces ", "  Two  Spaces "},
        // Digits continue a word but do not begin one.
        TitleCase{"3d model", "3D Model"},
        TitleCase{"x3 y", "X3 Y"},
        TitleCase{"r2D2 unit", "R2d2 Unit"},
        // Punctuation and symbols end a word.
        TitleCase{"hello-world", "Hello-World"},
        TitleCase{"a.b", "A.B"},
        TitleCase{"c++ code", "C++ Code"},
        TitleCase{"a+b=c", "A+B=C"},
        TitleCase{"(big) wheel", "(Big) Wheel"},
        // Control and format characters and other spaces end a word.
        TitleCase{"a\tb\nc", "A\tB\nC"},
        TitleCase{"foo\u200Bbar", "Foo\u200BBar"},
        TitleCase{"a\u00A0b\u2028c", "A\u00A0B\u2028C"},
        // Combining marks continue a word; before any letter they are copied.
        TitleCase{"e\u0301cole", "E\u0301cole"},
        TitleCase{"\u0301abc", "\u0301Abc"},
        TitleCase{"na\u00EFve caf\u00E9", "Na\u00EFve Caf\u00E9"},
        TitleCase{"\u00C9COLE", "\u00C9COLE"},
        // Apostrophes divide a word: the head follows the rule, the tail is lower-cased.
        TitleCase{"o'neil", "O'neil"},
        TitleCase{"O'NEIL", "O'neil"},
        TitleCase{"o'Neil", "O'neil"},
        TitleCase{"DON'T", "DON't"},
        TitleCase{"don't", "Don't"},
        TitleCase{"rock'n'roll", "Rock'n'roll"},
        TitleCase{"ROCK'N'ROLL", "ROCK'n'roll"},
        TitleCase{"'quoted'", "'Quoted'"},
        TitleCase{"it\u2019s", "It\u2019S"},  // only U+0027 is an apostrophe here
        // Conversions may change the length; upper case, not title case, for the first letter.
        TitleCase{"stra\u00DFe", "Stra\u00DFe"},
        TitleCase{"\u00DFa", "SSa"},
        TitleCase{"\u01C6emal", "\u01C4emal"},
        // Greek: the lowered rest keeps its final sigma.
        TitleCase{"\u03BF\u0394\u039F\u03A3", "\u039F\u03B4\u03BF\u03C2"}),
    vitrine::testing::NameFrom(&TitleCase::input, true));

TEST_F(TextCulture, TitleCaseFollowsTurkishCasing) {
  SetCultureOverride("tr");
  EXPECT_EQ(ToTitleCase("istanbul"), "\u0130stanbul");
  EXPECT_EQ(ToTitleCase("\u0131spanak"), "Ispanak");        // dotless ı uppers to I
  EXPECT_EQ(ToTitleCase("aIb"), "A\u0131b");                 // I lowers to dotless ı
  EXPECT_EQ(ToTitleCase("\u0130STANBUL'DA"), "\u0130STANBUL'da");
  SetCultureOverride("en_US");
  EXPECT_EQ(ToTitleCase("istanbul"), "Istanbul");
  EXPECT_EQ(ToTitleCase("aIb"), "Aib");
}

TEST_F(TextCulture, CaseConversionsFollowTheCulture) {
  SetCultureOverride("tr");
  EXPECT_EQ(ToLower("I"), "\u0131");
  EXPECT_EQ(ToLower("\u0130"), "i");
  EXPECT_EQ(ToUpper("i"), "\u0130");
  EXPECT_EQ(ToLower("ISPARTA"), "\u0131sparta");
  SetCultureOverride("de_DE");
  EXPECT_EQ(ToLower("I"), "i");
  EXPECT_EQ(ToLower("\u0130"), "i\u0307");  // keeps the dot as a combining mark
  EXPECT_EQ(ToUpper("i"), "I");
  EXPECT_EQ(ToUpper("stra\u00DFe"), "STRASSE");
  EXPECT_EQ(ToLower(""), "");
  EXPECT_EQ(ToUpper("\xFF"), "\uFFFD");  // malformed UTF-8 reads as the replacement character
}

TEST_F(TextCulture, EnvironmentVariablesAreReadInOrder) {
  UseEnvironment("tr_TR.UTF-8", "de_DE.UTF-8", "fr_FR.UTF-8");
  EXPECT_EQ(CurrentCulture(), "tr_TR");
  EXPECT_EQ(ToLower("I"), "\u0131");

  UseEnvironment(nullptr, "de_DE.UTF-8", "fr_FR.UTF-8");
  EXPECT_EQ(CurrentCulture(), "de_DE");

  UseEnvironment("", "", "fr_FR.UTF-8");  // empty counts as unset
  EXPECT_EQ(CurrentCulture(), "fr_FR");

  UseEnvironment(nullptr, nullptr, "sr_RS.UTF-8@latin");
  EXPECT_EQ(CurrentCulture(), "sr_RS");
}

TEST_F(TextCulture, CAndPosixAndNothingAreEnUsPosix) {
  for (const char* lang : {"C", "C.UTF-8", "POSIX"}) {
    UseEnvironment(nullptr, nullptr, lang);
    EXPECT_EQ(CurrentCulture(), "en_US_POSIX") << "LANG=" << lang;
    EXPECT_EQ(SystemLanguageName(), "English") << "LANG=" << lang;
  }
  UseEnvironment(nullptr, nullptr, nullptr);
  EXPECT_EQ(CurrentCulture(), "en_US_POSIX");
}

TEST_F(TextCulture, UnreadableEnvironmentFallsBackWithAWarning) {
  log::Capture capture;
  UseEnvironment(nullptr, nullptr, "???");
  EXPECT_EQ(CurrentCulture(), "en_US_POSIX");
  EXPECT_TRUE(capture.Contains(log::Level::Warning, "LANG=\"???\"")) << ::testing::PrintToString(capture.Texts(log::Level::Warning));
}

TEST_F(TextCulture, OverrideWinsOverTheEnvironmentUntilCleared) {
  UseEnvironment("de_DE.UTF-8", nullptr, nullptr);
  SetCultureOverride("tr");
  EXPECT_EQ(CurrentCulture(), "tr");
  EXPECT_EQ(ToLower("I"), "\u0131");
  EXPECT_EQ(std::string(icu::Locale::getDefault().getName()), "tr");  // ICU's default follows

  SetCultureOverride("pt-BR");
  EXPECT_EQ(CurrentCulture(), "pt_BR");

  SetCultureOverride("");
  EXPECT_EQ(CurrentCulture(), "de_DE");
  EXPECT_EQ(ToLower("I"), "i");
  EXPECT_EQ(std::string(icu::Locale::getDefault().getName()), "de_DE");
}

TEST_F(TextCulture, BadOverrideIsRefusedAndChangesNothing) {
  SetCultureOverride("tr_TR");
  log::Capture capture;
  SetCultureOverride("!!!");
  EXPECT_EQ(CurrentCulture(), "tr_TR");
  EXPECT_TRUE(capture.Contains(log::Level::Warning, "\"!!!\""));
}

TEST_F(TextCulture, SystemLanguageNameIsTheLanguageInEnglish) {
  const std::pair<const char*, const char*> cases[] = {
      {"en_US", "English"}, {"en_GB", "English"}, {"de_DE", "German"}, {"tr", "Turkish"},
      {"fr_CA", "French"},  {"ja_JP", "Japanese"}, {"xx", "Unknown"},   {"zz_ZZ", "Unknown"},
  };
  for (const auto& [culture, language] : cases) {
    SetCultureOverride(culture);
    EXPECT_EQ(SystemLanguageName(), language) << culture;
  }
  UseEnvironment(nullptr, nullptr, "de_AT.UTF-8");
  EXPECT_EQ(SystemLanguageName(), "German");
}

TEST(TextWhiteSpace, TrimsUnicodeWhiteSpaceAtBothEndsOnly) {
  const std::pair<std::string, std::string> cases[] = {
      {" \t\n\r\v\fName\t", "Name"},
      {"\xE3\x80\x80\xC2\xA0" "Dampf maschine\xE2\x80\xA8\xC2\x85", "Dampf maschine"},  // U+3000 U+00A0 | U+2028 U+0085
      {"\xE2\x80\x8Bx\xE2\x80\x8B", "\xE2\x80\x8Bx\xE2\x80\x8B"},  // U+200B is not white space
      {"  \xE3\x80\x80 ", ""},
      {"", ""},
      {"\xC0\xA0x\xC0\xA0", "\xC0\xA0x\xC0\xA0"},  // an overlong space is no space
      {" x \xE2\x82", "x \xE2\x82"},                 // a cut character at the end stays whole
      {"\x80 ", "\x80"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(TrimWhiteSpace(in), out) << log::Quote(in);
}

}  // namespace
}  // namespace vitrine::text
