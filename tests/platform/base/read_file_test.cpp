// The one bounded file reader: what it reads, what it refuses and in which words, and that
// nothing it is pointed at can make it wait or read past its bound.
#include "platform/base/read_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "support/testing.h"
#include "support/unreadable_folder.h"

namespace vitrine::testing {
namespace {

namespace fs = std::filesystem;
using files::ReadBounded;
using files::ReadLimits;
using Kind = files::ReadResult::Kind;

// Writes `text` into a fresh pipe from a thread of its own; the read end is open while it lives.
class Pipe {
 public:
  explicit Pipe(std::string text) : text_(std::move(text)) {
    int fds[2];
    EXPECT_EQ(::pipe(fds), 0);
    read_ = fds[0];
    writer_ = std::thread([this, w = fds[1]] {
      std::size_t done = 0;
      while (done < text_.size()) {
        ssize_t n = ::write(w, text_.data() + done, text_.size() - done);
        if (n <= 0) break;  // the reader stopped
        done += std::size_t(n);
      }
      ::close(w);
    });
  }
  ~Pipe() {
    ::close(read_);
    writer_.join();
  }
  std::string Path() const { return "/proc/self/fd/" + std::to_string(read_); }

 private:
  std::string text_;
  int read_ = -1;
  std::thread writer_;
};

class ReadFileTest : public ::testing::Test {
 protected:
  void SetUp() override { ::signal(SIGPIPE, SIG_IGN); }
  TempDir dir_;
};

TEST_F(ReadFileTest, ReadsARegularFileUpToItsBoundAndRefusesOneBytePast) {
  dir_.Write("empty", "");
  dir_.Write("ten", "0123456789");
  struct Case {
    const char* name;
    std::uint64_t max;
    Kind kind;
    const char* reason;
  } cases[] = {
      {"empty", 0, Kind::Read, ""},
      {"ten", 10, Kind::Read, ""},
      {"ten", UINT64_MAX, Kind::Read, ""},
      {"ten", 9, Kind::TooLarge, "holds 10 bytes, more than the 9 allowed"},
      {"ten", 0, Kind::TooLarge, "holds 10 bytes, more than the 0 allowed"},
  };
  for (const Case& c : cases) {
    auto got = ReadBounded((dir_ / c.name).string(), {.maxBytes = c.max});
    EXPECT_EQ(got.kind, c.kind) << c.name << " " << c.max;
    EXPECT_EQ(got.reason, c.reason) << c.name << " " << c.max;
    if (c.kind == Kind::Read) {
      EXPECT_EQ(got.bytes, ReadFile(dir_ / c.name));
    } else {
      EXPECT_TRUE(got.bytes.empty());
    }
    // Into an array of bytes: the same answer, the array holding the file or nothing (what it
    // held before is gone either way).
    std::vector<unsigned char> array = {'o', 'l', 'd'};
    auto into = ReadBounded((dir_ / c.name).string(), {.maxBytes = c.max}, array);
    EXPECT_EQ(into.kind, c.kind) << c.name << " " << c.max;
    EXPECT_EQ(into.reason, c.reason) << c.name << " " << c.max;
    EXPECT_TRUE(into.bytes.empty());
    EXPECT_EQ(std::string(array.begin(), array.end()), c.kind == Kind::Read ? ReadFile(dir_ / c.name) : "")
        << c.name << " " << c.max;
  }
}

TEST_F(ReadFileTest, RefusesWhatIsNotAFileItReadsInOneWordingWhateverTheCaller) {
  dir_.Write("file", "x");
  fs::create_directories(dir_ / "folder");
  fs::create_symlink(dir_ / "file", dir_ / "link");
  fs::create_symlink(dir_ / "loop", dir_ / "loop");
  ASSERT_EQ(::mkfifo((dir_ / "fifo").c_str(), 0600), 0);
  struct Case {
    fs::path path;
    ReadLimits limits;
    Kind kind;
    const char* reason;
  } cases[] = {
      {dir_ / "missing", {}, Kind::Absent, "no such file"},
      {dir_ / "file/below", {}, Kind::Absent, "no such file"},
      {dir_ / "folder", {}, Kind::Refused, "is a folder, not a file"},
      {dir_ / "folder", {.streams = true}, Kind::Refused, "is a folder, not a file"},
      {"/dev/null", {}, Kind::Refused, "not a regular file"},
      {"/dev/null", {.streams = true}, Kind::Refused, "not a regular file, a pipe or a terminal (a device or a socket)"},
      // Without streams a FIFO is refused at once: the open does not wait for a writer.
      {dir_ / "fifo", {}, Kind::Refused, "not a regular file"},
      {dir_ / "link", {.noFollow = true}, Kind::Refused, "is a symbolic link"},
      {dir_ / "link", {}, Kind::Read, ""},
      {dir_ / "loop", {}, Kind::Refused, "its symbolic links go round in a loop"},
      {dir_ / "loop", {.noFollow = true}, Kind::Refused, "is a symbolic link"},
      // "-" is standard input only when streams are read; otherwise it is a file name.
      {"-", {}, Kind::Absent, "no such file"},
  };
  for (const Case& c : cases) {
    auto got = ReadBounded(c.path.string(), c.limits);
    EXPECT_EQ(got.kind, c.kind) << c.path;
    EXPECT_EQ(got.reason, c.reason) << c.path;
  }
}

TEST_F(ReadFileTest, AFileItMayNotOpenIsRefusedAsSuch) {
  // A file in a folder that cannot be searched: refused by the system, whoever runs the test.
  auto file = dir_.Write("locked/file", "secret");
  UnreadableFolder locked(dir_ / "locked");
  if (!locked.Works()) GTEST_SKIP() << "cannot make a folder unreadable here";
  auto got = ReadBounded(file.string(), {});
  EXPECT_EQ(got.kind, Kind::Refused);
  EXPECT_EQ(got.reason, "permission denied");
  EXPECT_TRUE(got.bytes.empty());
}

TEST_F(ReadFileTest, StreamsAreReadToTheirEndButNeverPastTheBound) {
  const std::string big(200'000, 'p');  // more than one pipe buffer and one first read
  struct Case {
    std::string text;
    std::uint64_t max;
    Kind kind;
  } cases[] = {
      {"", 10, Kind::Read},
      {big, big.size(), Kind::Read},
      {big, big.size() - 1, Kind::TooLarge},
      {big, 5, Kind::TooLarge},
  };
  for (const Case& c : cases) {
    Pipe pipe(c.text);
    auto got = ReadBounded(pipe.Path(), {.maxBytes = c.max, .streams = true});
    EXPECT_EQ(got.kind, c.kind) << c.text.size() << " " << c.max;
    if (c.kind == Kind::Read) {
      EXPECT_TRUE(got.bytes == c.text) << c.text.size();
    } else {
      EXPECT_EQ(got.reason, "holds more than the " + std::to_string(c.max) + " bytes allowed");
      EXPECT_TRUE(got.bytes.empty());
    }
  }
}

TEST_F(ReadFileTest, ANamedPipeIsWaitedOnUntilItsWriterComes) {
  const fs::path fifo = dir_ / "fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  std::thread writer([&] { std::ofstream(fifo, std::ios::binary) << "frames 1\n"; });
  auto got = ReadBounded(fifo.string(), {.maxBytes = 100, .streams = true});
  writer.join();
  EXPECT_EQ(got.kind, Kind::Read) << got.reason;
  EXPECT_EQ(got.bytes, "frames 1\n");
}

}  // namespace
}  // namespace vitrine::testing
