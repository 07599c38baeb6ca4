/*
 * Checks how script text becomes commands, how errors are worded, and how a script's bytes are
 * read from disk or a pipe. The parsing tests pass literal text to ParseScript and look at either
 * its commands or its single error, which carries a line number and a message; the error is
 * asserted first because the command list is indexed afterwards. The file tests call
 * ReadScriptFile, which does not parse: it returns the bytes or an error text that is empty on
 * success. They share a fixture with a temporary folder, and a helper class feeds pipes from a
 * second thread so that reading and writing can overlap.
 */
#include "app/script.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <fstream>
#include <thread>

#include "support/testing.h"

namespace vitrine::app {
namespace {

using Kind = ScriptCommand::Kind;

TEST(ScriptParse, ReadsEveryCommandSkippingCommentsAndBlankLines) {
  // The sample mixes a CRLF ending, leading and trailing blanks, a tab before a comment and quoted
  // words, so one pass covers the ways a line may be laid out.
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
  // Stops the test on a wrong count, since the checks below index up to commands[7].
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
  // The path of dump is optional; leaving it out gives an empty path, not an error.
  EXPECT_EQ(s.commands[4].path, "");
  EXPECT_EQ(s.commands[5].path, "Canvas/LanguagePage");
  EXPECT_EQ(s.commands[6].kind, Kind::Expect);
  EXPECT_EQ(s.commands[6].field, "text");
  EXPECT_EQ(s.commands[6].value, "Old Steam Engine");
  EXPECT_EQ(s.commands[6].line, 10);
  EXPECT_EQ(s.commands[7].path, "Canvas/A B");
  // Quotes keep the two leading blanks and the trailing one that trimming would remove, and each
  // \" inside them becomes a plain quote.
  EXPECT_EQ(s.commands[7].value, "  padded \"quoted\" ");
}

TEST(ScriptParse, AnEmptyScriptHasNoCommands) {
  // The last text starts with a UTF-8 byte order mark. It has to be skipped before the line is
  // examined, otherwise the # would not be the first character and the line would be taken for a
  // command.
  for (const char* text : {"", "\n\n", "# only a comment", "\xEF\xBB\xBF# with a byte order mark\n"}) {
    ParsedScript s = ParseScript(text);
    EXPECT_FALSE(s.error) << text;
    EXPECT_TRUE(s.commands.empty()) << text;
  }
}

TEST(ScriptParse, AQuotedEmptyValueIsAllowed) {
  // Quotes are what tells an empty value from a missing one: the same line without them fails with
  // "expected: expect PATH FIELD VALUE".
  ParsedScript s = ParseScript("expect Canvas/Title text \"\"\n");
  ASSERT_FALSE(s.error) << s.error->what;
  EXPECT_EQ(s.commands[0].value, "");
}

TEST(ScriptParse, ABadLineIsReportedWithItsNumberAndWhatIsWrong) {
  struct Case {
    const char* line;
    const char* what;  // a fragment of the message
  };
  // Number rows sit on both sides of a rule: 1000001 is one past the frame limit, the twenty nines
  // do not fit in 64 bits, and 1.5 and -0.1 fall outside the 0 to 1 range of a screen fraction.
  // Forms that C's number parsing would accept, such as nan, inf and 0x1p-1, must be refused too.
  // In the escape row the message shows the backslash escaped, so the input \q is echoed as \\q.
  const Case cases[] = {
      {"jump Canvas", "unknown command \"jump\""},
      {"frames", "expected: frames N"},
      {"frames -1", "not a whole number"},
      {"frames 2x", "not a whole number"},
      {"frames 1 2", "expected: frames N"},
      {"frames 1000001", "not a whole number of frames (0 to 1000000)"},
      {"frames 99999999999999999999", "not a whole number"},
      {"frames +3", "not a whole number"},
      {"click", "expected: click PATH"},
      {"click A B", "expected: click PATH"},
      {"submit", "expected: submit PATH"},
      {"type Canvas/Field", "expected: type PATH TEXT"},
      {"dump A B", "expected: dump [PATH]"},
      {"expect Canvas/Title text", "expected: expect PATH FIELD VALUE"},
      {"expect Canvas/Title colour #FFFFFF", "unknown field \"colour\""},
      {"wait Canvas/Video/Loading active", "expected: wait PATH FIELD VALUE"},
      {"wait Canvas/Video/Loading shown false", "wait: unknown field \"shown\""},
      {"wait Canvas/Video/Loading active maybe", "wait: active: \"maybe\" is not true or false"},
      // Every value's form, checked before anything runs.
      {"expect Canvas/Page alpha notanumber", "expect: alpha: \"notanumber\" is not a number"},
      {"expect Canvas/Page alpha nan", "alpha: \"nan\" is not a number"},
      {"expect Canvas/Page alpha inf", "alpha: \"inf\" is not a number"},
      {"expect Canvas/Page alpha -infinity", "is not a number"},
      {"expect Canvas/Page alpha 1e999", "is not a number"},
      {"expect Canvas/Page alpha 0x1p-1", "is not a number"},
      {"expect Canvas/Page alpha \" 1\"", "is not a number"},
      {"expect Canvas/Page active maybe", "active: \"maybe\" is not true or false"},
      {"expect Canvas/Page exists True", "exists: \"True\" is not true or false"},
      {"expect Canvas/Page blocksPointer 1", "is not true or false"},
      {"expect Canvas/Page interactable \"\"", "interactable: \"\" is not true or false"},
      {"expect Canvas/Title color #GGG", "color: \"#GGG\" is not #RRGGBB or #RRGGBBAA"},
      {"expect Canvas/Title color #GGGGGG", "is not #RRGGBB"},
      {"expect Canvas/Title color FFFFFF", "is not #RRGGBB"},
      {"expect Canvas/Title color #FFFFFFF", "is not #RRGGBB"},
      {"expect Canvas/Page childCount -1", "childCount: \"-1\" is not a count"},
      {"expect Canvas/Page childCount 2.5", "is not a count"},
      {"expect Canvas/Page childCount many", "is not a count"},
      {"expect Canvas/Page childCount 99999999999999999999999", "is not a count"},
      {"click \"Canvas/Title", "not closed"},
      {"click \"Canvas\"/Title", "closing quote"},
      {"expect A text \"\\q\"", "unknown escape \"\\\\q\""},
      {"click \"\"", "the path is empty"},
      {"tap 0.5", "expected: tap X Y"},
      {"tap 0.5 1.5", "tap: \"1.5\" is not a fraction of the screen"},
      {"tap -0.1 0.5", "is not a fraction"},
      {"tap nan 0.5", "is not a fraction"},
      {"scroll Canvas/List", "expected: scroll PATH NOTCHES"},
      {"scroll Canvas/List down", "scroll: \"down\" is not a number of wheel notches"},
      {"scroll Canvas/List 1e9", "is not a number of wheel notches"},
      {"scroll Canvas/List nan", "is not a number of wheel notches"},
      {"scroll \"\" 1", "the path is empty"},
      {"device", "expected: device pose"},
      {"device fly", "device: unknown setting \"fly\""},
      {"device pose 0 1 2 3", "expected: device pose X Y Z YAW PITCH"},
      {"device pose 0 1 2 3 inf", "device pose: \"inf\" is not a number"},
      {"device status TRACKED", "expected: device status STATUS INFO"},
      {"device status TRACKING NORMAL", "\"TRACKING\" is not a tracking status"},
      {"device status 5 NORMAL", "\"5\" is not a tracking status"},
      {"device status TRACKED 10", "\"10\" is not a status info"},
      {"device tracking maybe", "\"maybe\" is not on or off"},
      {"expect Canvas/Model position 0 0", "position: \"0 0\" is not three numbers"},
      {"expect Canvas/Model localScale 1 1 1 1", "is not three numbers"},
      {"expect Canvas/Model position 0 nan 0", "is not three numbers"},
      {"expect Canvas/Model rendered yes", "rendered: \"yes\" is not true or false"},
  };
  for (const Case& c : cases) {
    std::string text = "frames 1\n# comment\n" + std::string(c.line) + "\nframes 1\n";
    ParsedScript s = ParseScript(text);
    ASSERT_TRUE(s.error) << c.line;
    EXPECT_EQ(s.error->line, 3) << c.line;
    // Compares a fragment, so a row can pin just the part of the message that matters to it; the
    // full message is printed on a mismatch.
    EXPECT_NE(s.error->what.find(c.what), std::string::npos) << c.line << " -> " << s.error->what;
  }
}

TEST(ScriptParse, TapAndDeviceCommandsCarryTheirValues) {
  ParsedScript s = ParseScript(
      "tap 0.5 0.7\n"
      "device pose 0 1.4 -2.5 10 35\n"
      "device status LIMITED 5\n"
      "device status auto\n"
      "device tracking off\n"
      "expect ARPanel/AnchorStage position 0 0 -1.25\n"
      "scroll Canvas/StartScreen/List -2.5\n");
  ASSERT_FALSE(s.error) << s.error->line << ": " << s.error->what;
  ASSERT_EQ(s.commands.size(), 7u);
  EXPECT_EQ(s.commands[6].kind, Kind::Scroll);
  EXPECT_EQ(s.commands[6].path, "Canvas/StartScreen/List");
  // Vector equality compares floats exactly. That holds here because -2.5 has an exact binary
  // form; 1.4 below must round to the same float as the literal 1.4f.
  EXPECT_EQ(s.commands[6].numbers, (std::vector<float>{-2.5f}));
  EXPECT_EQ(s.commands[0].kind, Kind::Tap);
  EXPECT_FLOAT_EQ(s.commands[0].point.x, 0.5f);
  EXPECT_FLOAT_EQ(s.commands[0].point.y, 0.7f);
  EXPECT_EQ(s.commands[1].kind, Kind::Device);
  EXPECT_EQ(s.commands[1].field, "pose");
  EXPECT_EQ(s.commands[1].numbers, (std::vector<float>{0, 1.4f, -2.5f, 10, 35}));
  // The status name is stored as its number beside the info number, so both words of the line end
  // up in numbers, while auto, on and off stay as text in value.
  EXPECT_EQ(s.commands[2].numbers, (std::vector<float>{1, 5}));  // LIMITED, EXCESSIVE_MOTION
  EXPECT_EQ(s.commands[3].value, "auto");
  EXPECT_EQ(s.commands[4].value, "off");
  // A position is checked to be three numbers during parsing, yet the command keeps it as the text
  // that was written.
  EXPECT_EQ(s.commands[5].value, "0 0 -1.25");
}

TEST(ScriptParse, ValuesOfEveryFormThatCompareAreAccepted) {
  // These are the accepted neighbours of the refused forms above: an exponent, a trailing point,
  // mixed-case hex digits with and without alpha, and a count with leading zeros. A # after the
  // value has begun belongs to the value and does not start a comment.
  ParsedScript s = ParseScript(
      "expect P alpha 0\nexpect P alpha -0.25\nexpect P alpha 1e-3\nexpect P alpha 1.\n"
      "expect P active true\nexpect P exists false\n"
      "expect P color #a0B1c2\nexpect P color #A0B1C2D3\n"
      "expect P childCount 0\nexpect P childCount 0012\n"
      "expect P text \"\"\nexpect P sprite none\nexpect P text maybe # not a comment\n"
      "frames 1000000\n");
  ASSERT_FALSE(s.error) << s.error->line << ": " << s.error->what;
  EXPECT_EQ(s.commands.size(), 14u);
  EXPECT_EQ(s.commands.back().frames, kMaxFrames);
}

// What a hostile line echoes stays short, on one line and valid UTF-8, however long the line.
TEST(ScriptParse, ErrorsEchoTheirInputBounded) {
  // Must stay below the 65536-byte line limit. A longer line would be refused for its length, and
  // the messages that echo a word, field or value would not be reached.
  const std::string huge(60'000, 'x');  // within the line limit
  const std::string lines[] = {
      "jump" + huge,
      "frames " + huge,
      "expect P " + huge + " 1",
      "expect P alpha " + huge,
      "expect P color #" + huge,
      "expect P active \"" + huge + "\"",
      "expect P text \"\\\xff" + huge + "\"",   // an escape of a byte that is not UTF-8
      "jump\x01\xc3\n",
  };
  // Each line is parsed as a whole script of its own, because parsing reports one error per
  // script.
  for (const std::string& line : lines) {
    ParsedScript s = ParseScript(line);
    ASSERT_TRUE(s.error) << line.substr(0, 40);
    EXPECT_LT(s.error->what.size(), 600u) << s.error->what.substr(0, 200);
    EXPECT_EQ(s.error->what.find('\n'), std::string::npos) << s.error->what;
    // The control byte from the last line may appear in the message only in some escaped form, not
    // raw; the same goes below for 0xFF, a byte that cannot occur in UTF-8.
    EXPECT_EQ(s.error->what.find('\x01'), std::string::npos) << s.error->what;
    EXPECT_EQ(s.error->what.find('\xff'), std::string::npos) << s.error->what;
  }
}

TEST(ScriptParse, ALineLongerThanTheLimitIsABadLineWhateverItHolds) {
  // Blanks, a valid command and a comment would each be accepted if shorter, so a failure here can
  // come only from the length. This means the length is checked even for lines that yield no
  // command.
  for (const std::string& line :
       {std::string(kMaxScriptLineBytes + 1, ' '), "type Canvas/Field " + std::string(kMaxScriptLineBytes, 'a'),
        "# " + std::string(kMaxScriptLineBytes, '#')}) {
    ParsedScript s = ParseScript("frames 1\n" + line + "\nframes 1\n");
    ASSERT_TRUE(s.error);
    EXPECT_EQ(s.error->line, 2);
    EXPECT_NE(s.error->what.find("a line may hold at most 65536"), std::string::npos) << s.error->what;
  }
  // Up to the limit a line is read as usual.
  std::string longest = "type F " + std::string(kMaxScriptLineBytes - 7, 'a');
  // The prefix "type F " is 7 bytes, so with kMaxScriptLineBytes - 7 letters the line is exactly
  // at the limit, which is still allowed. It also ends without a newline.
  ParsedScript s = ParseScript(longest);
  ASSERT_FALSE(s.error) << s.error->what;
  EXPECT_EQ(s.commands[0].value.size(), kMaxScriptLineBytes - 7);
}

TEST(ScriptErrorLine, IsOneBoundedLineWhateverTheNameAndMessageHold) {
  EXPECT_EQ(ScriptErrorLine("a.vtscript", 3, "no object at Canvas/X"), "script a.vtscript:3: no object at Canvas/X");
  // Both parts hold a real newline and are very long. The newline in the name must come out as a
  // backslash and an n, and the 100,000-byte message has to be cut for the line to stay under 6000
  // bytes.
  std::string line = ScriptErrorLine("odd\nname" + std::string(5000, 'n'), 1, "what\n" + std::string(100'000, 'w'));
  EXPECT_LT(line.size(), 6000u);
  EXPECT_EQ(line.find('\n'), std::string::npos);
  // rfind with position 0 can match only at the start, so this is a prefix test.
  EXPECT_EQ(line.rfind("script odd\\nname", 0), 0u) << line.substr(0, 40);
}

// GoogleTest builds a new fixture object for each test, so files written by one test do not meet
// those of another.
class ScriptFileTest : public ::testing::Test {
 protected:
  testing::TempDir dir;
};

TEST_F(ScriptFileTest, ReadsARegularFileWholeAndThroughASymbolicLink) {
  // The middle line is longer than a script line may be, but ReadScriptFile looks only at bytes;
  // the line limit belongs to ParseScript.
  std::string text = "frames 1\n" + std::string(100'000, '#') + "\nexpect A text \xc3\xa9\n";
  dir.Write("a.vtscript", text);
  Result<std::string> f = ReadScriptFile(dir / "a.vtscript");
  EXPECT_EQ(f.Error(), "");
  EXPECT_EQ(*f, text);
  std::filesystem::create_symlink(dir / "a.vtscript", dir / "link.vtscript");
  EXPECT_EQ(*ReadScriptFile(dir / "link.vtscript"), text);
  dir.Write("empty.vtscript", "");
  // An empty file is a successful read of no bytes, not an error.
  Result<std::string> empty = ReadScriptFile(dir / "empty.vtscript");
  EXPECT_EQ(empty.Error(), "");
  EXPECT_EQ(*empty, "");
}

TEST_F(ScriptFileTest, RefusesWhatIsNotAReadableRegularFileOfBoundedSize) {
  std::filesystem::create_directories(dir / "folder");
  // The link points at itself, so following it never reaches a file.
  std::filesystem::create_symlink(dir / "loop", dir / "loop");
  {
    std::ofstream big(dir / "big.vtscript", std::ios::binary);
    // Seeking to offset 16777216 and writing one byte gives a size of 16777217 without writing the
    // bytes before it.
    big.seekp(std::streamoff(kMaxScriptBytes));  // one byte past the limit, sparse
    big.put('\n');
  }
  struct Case {
    std::filesystem::path path;
    const char* why;
  };
  const Case cases[] = {
      {dir / "folder", "cannot be read: is a folder, not a file"},
      {"/dev/null", "cannot be read: not a regular file, a pipe or a terminal"},
      {dir / "missing.vtscript", "cannot be read: no such file"},
      {dir / "folder/missing/a.vtscript", "cannot be read: no such file"},
      {dir / "loop", "cannot be read: its symbolic links go round in a loop"},
      {dir / "big.vtscript", "cannot be read: holds 16777217 bytes, more than the 16777216 allowed; a script may hold at most 16777216 bytes"},
  };
  for (const Case& c : cases) {
    Result<std::string> f = ReadScriptFile(c.path);
    EXPECT_NE(f.Error().find(c.why), std::string::npos) << c.path << ": '" << f.Error() << "'";
    EXPECT_FALSE(f) << c.path;
  }
}

// Writes `text` into a new pipe from a thread and returns the reading end's /proc path.
class PipeWriter {
 public:
  explicit PipeWriter(std::string text) : text_(std::move(text)) {
    int fds[2];
    // A constructor cannot use ASSERT_EQ, which returns from the function, so a failed pipe call
    // is recorded with EXPECT_EQ.
    EXPECT_EQ(::pipe(fds), 0);
    read_ = fds[0];
    // Writing needs its own thread: a pipe holds a limited amount, so a large text written before
    // the reader starts would block for good. The write end is captured by value because fds ends
    // with the constructor.
    writer_ = std::thread([this, w = fds[1]] {
      std::size_t done = 0;
      while (done < text_.size()) {
        // A write may take only part of the text, hence the loop. With the reading end gone it
        // returns -1 only because the test ignores SIGPIPE; by default that signal would end the
        // process.
        ssize_t n = ::write(w, text_.data() + done, text_.size() - done);
        if (n <= 0) break;  // the reader stopped (refused): EPIPE
        done += std::size_t(n);
      }
      ::close(w);
    });
  }
  ~PipeWriter() {
    ::close(read_);  // first: a writer blocked on a full pipe then fails and ends
    // Destroying a thread that is still joinable terminates the program, and the thread reads
    // text_, so it must finish before the members go.
    writer_.join();
  }
  int ReadEnd() const { return read_; }
  std::filesystem::path Path() const { return "/proc/self/fd/" + std::to_string(read_); }

 private:
  std::string text_;
  int read_ = -1;
  std::thread writer_;
};

// A pipe is read to its end however the data comes, as a file or as standard input ("-"),
// and refused as soon as it holds more than a script may.
TEST_F(ScriptFileTest, ReadsAPipeAndStandardInputUpToTheLimit) {
  ::signal(SIGPIPE, SIG_IGN);
  // More than the 64 KiB a Linux pipe usually holds, so the reader has to collect it over several
  // reads.
  const std::string script = "frames 1\n" + std::string(300'000, '#') + "\nexpect A text \xc3\xa9\n";
  struct Case {
    std::string text;
    bool refused;
  } cases[] = {{script, false},
               {"", false},
               {std::string(kMaxScriptBytes, '#'), false},
               {std::string(kMaxScriptBytes + 1, '#'), true}};
  for (const Case& c : cases) {
    for (bool standardInput : {false, true}) {
      PipeWriter pipe(c.text);
      // Begins as a failure, so a branch that did not assign it would show up as "not read".
      Result<std::string> f = Fail("not read");
      if (standardInput) {
        // Standard input belongs to the whole process, so it is saved and put back before the
        // checks. Putting it back also drops the second handle on the pipe's reading end; if that
        // stayed open, a blocked writer would not fail and the destructor's join would hang.
        int saved = ::dup(STDIN_FILENO);
        ASSERT_EQ(::dup2(pipe.ReadEnd(), STDIN_FILENO), STDIN_FILENO);
        f = ReadScriptFile("-");
        ::dup2(saved, STDIN_FILENO);
        ::close(saved);
      } else {
        f = ReadScriptFile(pipe.Path());
      }
      const std::string what = std::to_string(c.text.size()) + " bytes" + (standardInput ? " on standard input" : "");
      if (c.refused) {
        // A pipe has no size to ask for beforehand, so the message says "more than" where the one
        // for a regular file gives the exact count.
        EXPECT_EQ(f.Error(), "cannot be read: holds more than the 16777216 bytes allowed; a script may hold at most 16777216 bytes")
            << what;
        EXPECT_FALSE(f) << what;
      } else {
        EXPECT_EQ(f.Error(), "") << what;
        // The && keeps a failed result from being dereferenced, and testing a bool keeps up to 16
        // MiB of text out of a failure message.
        EXPECT_TRUE(f && *f == c.text) << what;
      }
    }
  }
}

// A named pipe is waited on until a writer opens it, then read to its end.
TEST_F(ScriptFileTest, ANamedPipeIsReadOnceAWriterOpensIt) {
  ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
  std::thread writer([&] {
    // Usually after the reader has started waiting; either order gives the same result.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    // The temporary stream is destroyed at the end of this statement, which closes the pipe; that
    // is what lets the reader see the end.
    std::ofstream(dir / "fifo", std::ios::binary) << "frames 2\n";
  });
  // Blocks until the thread above opens the other end, so the writer must already have been
  // started.
  Result<std::string> f = ReadScriptFile(dir / "fifo");
  writer.join();
  EXPECT_EQ(f.Error(), "");
  EXPECT_EQ(*f, "frames 2\n");
}

TEST_F(ScriptFileTest, AFileWithoutReadPermissionIsRefused) {
  // Permission bits do not stop root from reading, so the refusal could not be seen there.
  if (::geteuid() == 0) GTEST_SKIP() << "root reads every file";
  dir.Write("locked.vtscript", "frames 1\n");
  std::filesystem::permissions(dir / "locked.vtscript", std::filesystem::perms::none);
  EXPECT_EQ(ReadScriptFile(dir / "locked.vtscript").Error(), "cannot be read: permission denied");
}

}  // namespace
}  // namespace vitrine::app
