#include "app/script.h"

#include <gtest/gtest.h>

namespace vitrine::app {
namespace {

using Kind = ScriptCommand::Kind;

TEST(ScriptParse, ReadsEveryCommandSkippingCommentsAndBlankLines) {
  ParsedScript s = ParseScript(
      "# a comment\n"
      "\n"
      "frames 3\r\n"
      "   click Canvas/StartScreen/Language   \n"
      "type Canvas/Search/Field steam engine  \n"
      "submit Canvas/Search/Field\n"
      "dump\n"
      "dump Canvas/LanguagePage\n"
      "\t# indented comment\n"
      "expect Canvas/StartScreen/Title text Old Steam Engine\n"
      "expect \"Canvas/A B\" text \"  padded \\\"quoted\\\" \"\n");
  ASSERT_FALSE(s.error) << s.error->what;
  ASSERT_EQ(s.commands.size(), 8u);
  EXPECT_EQ(s.commands[0].kind, Kind::Frames);
  EXPECT_EQ(s.commands[0].frames, 3);
  EXPECT_EQ(s.commands[0].line, 3);
  EXPECT_EQ(s.commands[1].kind, Kind::Click);
  EXPECT_EQ(s.commands[1].path, "Canvas/StartScreen/Language");
  EXPECT_EQ(s.commands[1].line, 4);
  EXPECT_EQ(s.commands[2].kind, Kind::Type);
  EXPECT_EQ(s.commands[2].value, "steam engine");  // the rest of the line, trimmed
  EXPECT_EQ(s.commands[3].kind, Kind::Submit);
  EXPECT_EQ(s.commands[4].kind, Kind::Dump);
  EXPECT_EQ(s.commands[4].path, "");
  EXPECT_EQ(s.commands[5].path, "Canvas/LanguagePage");
  EXPECT_EQ(s.commands[6].kind, Kind::Expect);
  EXPECT_EQ(s.commands[6].field, "text");
  EXPECT_EQ(s.commands[6].value, "Old Steam Engine");
  EXPECT_EQ(s.commands[6].line, 10);
  EXPECT_EQ(s.commands[7].path, "Canvas/A B");
  EXPECT_EQ(s.commands[7].value, "  padded \"quoted\" ");
}

TEST(ScriptParse, AnEmptyScriptHasNoCommands) {
  for (const char* text : {"", "\n\n", "# only a comment", "\xEF\xBB\xBF# with a byte order mark\n"}) {
    ParsedScript s = ParseScript(text);
    EXPECT_FALSE(s.error) << text;
    EXPECT_TRUE(s.commands.empty()) << text;
  }
}

TEST(ScriptParse, AQuotedEmptyValueIsAllowed) {
  ParsedScript s = ParseScript("expect Canvas/Title text \"\"\n");
  ASSERT_FALSE(s.error) << s.error->what;
  EXPECT_EQ(s.commands[0].value, "");
}

TEST(ScriptParse, ABadLineIsReportedWithItsNumberAndWhatIsWrong) {
  struct Case {
    const char* line;
    const char* what;  // a fragment of the message
  };
  const Case cases[] = {
      {"jump Canvas", "unknown command 'jump'"},
      {"frames", "expected: frames N"},
      {"frames -1", "not a whole number"},
      {"frames 2x", "not a whole number"},
      {"frames 1 2", "expected: frames N"},
      {"click", "expected: click PATH"},
      {"click A B", "expected: click PATH"},
      {"submit", "expected: submit PATH"},
      {"type Canvas/Field", "expected: type PATH TEXT"},
      {"dump A B", "expected: dump [PATH]"},
      {"expect Canvas/Title text", "expected: expect PATH FIELD VALUE"},
      {"expect Canvas/Title colour #FFFFFF", "unknown field 'colour'"},
      {"click \"Canvas/Title", "not closed"},
      {"click \"Canvas\"/Title", "closing quote"},
      {"expect A text \"\\q\"", "unknown escape"},
      {"click \"\"", "the path is empty"},
  };
  for (const Case& c : cases) {
    std::string text = "frames 1\n# comment\n" + std::string(c.line) + "\nframes 1\n";
    ParsedScript s = ParseScript(text);
    ASSERT_TRUE(s.error) << c.line;
    EXPECT_EQ(s.error->line, 3) << c.line;
    EXPECT_NE(s.error->what.find(c.what), std::string::npos) << c.line << " -> " << s.error->what;
  }
}

}  // namespace
}  // namespace vitrine::app
