// Saves write a temporary file beside the preferences and rename it over them. A save killed
// mid-way must leave the file whole, and what it left behind is removed later, without ever
// touching a file that is not ours or another instance's save in progress.
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <iostream>
#include <string>
#include <vector>

#include "platform/log/log.h"
#include "platform/prefs/desktop_file.h"
#include "platform/prefs/prefs.h"
#include "prefs_testing.h"
#include "support/testing.h"

namespace vitrine {
namespace {

namespace fs = std::filesystem;
using log::Level;
using prefs_testing::Names;
using testing::ReadFile;
using testing::TempDir;

std::vector<std::string> TempNames(const fs::path& folder) {
  std::vector<std::string> found;
  for (const std::string& name : Names(folder)) {
    if (name.starts_with(".prefs.json.tmp-")) found.push_back(name);
  }
  return found;
}

// A temporary file that another instance is still writing: it holds the lock.
class FileInUse {
 public:
  explicit FileInUse(const fs::path& path)
      : fd_(::open(path.c_str(), O_CREAT | O_RDWR | O_CLOEXEC, 0600)) {
    EXPECT_GE(fd_, 0);
    EXPECT_EQ(::flock(fd_, LOCK_EX), 0);
  }
  ~FileInUse() { Release(); }
  void Release() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  int fd_;
};

TEST(Prefs, OpeningAndSavingRemoveOnlyTheStaleTemporaryFilesOfThisFile) {
  TempDir dir;
  const fs::path file = dir.Write("prefs.json", R"({"language": "Deutsch"})");
  dir.Write(".prefs.json.tmp-Ab12Cd", R"({"lang)");  // left by a killed save
  const std::vector<std::string> not_ours = {
      ".prefs.json.tmp-abc",     ".prefs.json.tmp-abcdefg", ".prefs.json.tmp-ab.cde",
      ".prefs.json.tmp-abcde~",  "prefs.json.tmp-abcdef",   ".other.json.tmp-abcdef",
      ".prefs.json.damaged-x",   "prefs.json.damaged-20240101T000000Z",
  };
  for (const std::string& name : not_ours) dir.Write(name, "someone else's");
  fs::create_directory(dir / ".prefs.json.tmp-Folder");
  dir.Write("elsewhere", "the target of a link");
  fs::create_symlink(dir / "elsewhere", dir / ".prefs.json.tmp-Linked");
  std::vector<std::string> kept = not_ours;
  kept.insert(kept.end(), {".prefs.json.tmp-Folder", ".prefs.json.tmp-Linked", "elsewhere"});
  if (::geteuid() == 0) {  // only root can give a file away
    dir.Write(".prefs.json.tmp-Others", "another user's");
    ASSERT_EQ(::chown((dir / ".prefs.json.tmp-Others").c_str(), 12345, 12345), 0);
    kept.push_back(".prefs.json.tmp-Others");
  }
  FileInUse in_use(dir / ".prefs.json.tmp-InUse1");
  kept.push_back(".prefs.json.tmp-InUse1");

  log::Capture capture;
  Prefs prefs(PrefsInFile(file));
  EXPECT_EQ(prefs.GetString("language"), "Deutsch");
  EXPECT_FALSE(fs::exists(dir / ".prefs.json.tmp-Ab12Cd"));
  for (const std::string& name : kept) EXPECT_TRUE(fs::exists(fs::symlink_status(dir / name))) << name;
  EXPECT_TRUE(capture.Contains(Level::Info, "removed 1 temporary file "));

  // A save cleans up too: once its writer is gone, and one that another save left meanwhile.
  in_use.Release();
  dir.Write(".prefs.json.tmp-Late00", "");
  prefs.SetString("theme", "dark");
  EXPECT_FALSE(fs::exists(dir / ".prefs.json.tmp-InUse1"));
  EXPECT_FALSE(fs::exists(dir / ".prefs.json.tmp-Late00"));
  for (const std::string& name : not_ours) EXPECT_EQ(ReadFile(dir / name), "someone else's") << name;
  EXPECT_EQ(ReadFile(dir / "elsewhere"), "the target of a link");
  EXPECT_EQ(Prefs(PrefsInFile(file)).GetString("theme"), "dark");
}

// Runs `child` in a forked process that never returns into the test.
template <typename F>
pid_t Fork(F child) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    child();
    ::_exit(0);
  }
  EXPECT_GT(pid, 0);
  return pid;
}

// The size limit stops the child exactly where a write passes it: at the first byte, in the
// middle, near the end of the temporary file.
TEST(Prefs, ASaveKilledMidWriteLeavesTheFileWholeAndItsLeftoverIsRemovedOnOpen) {
  const std::string big(64 * 1024, 'x');
  for (rlim_t limit : {rlim_t{0}, rlim_t{1}, rlim_t{4096}, rlim_t{60000}}) {
    SCOPED_TRACE(limit);
    TempDir dir;
    const fs::path file = dir / "prefs.json";
    Prefs(PrefsInFile(file)).SetString("language", "Deutsch");
    const std::string before = ReadFile(file);

    const pid_t pid = Fork([&] {
      rlimit no_core{0, 0};
      ::setrlimit(RLIMIT_CORE, &no_core);
      ::signal(SIGXFSZ, SIG_DFL);  // passing the limit ends the process
      rlimit size;
      ::getrlimit(RLIMIT_FSIZE, &size);
      size.rlim_cur = limit;
      ::setrlimit(RLIMIT_FSIZE, &size);
      Prefs prefs(PrefsInFile(file));
      prefs.SetString("theme", big);
    });
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ) << status;
    EXPECT_EQ(ReadFile(file), before);
    EXPECT_EQ(TempNames(dir.Path()).size(), 1u);

    log::Capture capture;
    Prefs again(PrefsInFile(file));
    EXPECT_EQ(again.GetString("language"), "Deutsch");
    EXPECT_FALSE(again.HasKey("theme"));
    EXPECT_TRUE(capture.Contains(Level::Info, "removed 1 temporary file "));
    EXPECT_EQ(Names(dir.Path()), std::vector<std::string>{"prefs.json"});
  }
}

// SIGKILL at times that sweep across every step of a save (writing, flushing, renaming, the
// clean-up). After each kill the file is whole and opening it leaves no temporary file.
TEST(Prefs, KilledSavesNeverBreakTheFileAndLeaveNothingBehindOnceOpened) {
  TempDir dir;
  const fs::path file = dir / "prefs.json";
  Prefs(PrefsInFile(file)).SetString("language", "Deutsch");
  std::size_t leftovers = 0, rounds = 150;
  for (std::size_t round = 0; round < rounds; ++round) {
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t pid = Fork([&] {
      ::close(ready[0]);
      Prefs prefs(PrefsInFile(file));
      (void)!::write(ready[1], "r", 1);
      for (std::size_t i = 0;; ++i) {
        prefs.SetString("counter", std::to_string(i) + std::string(16384 + i % 4096, 'x'));
      }
    });
    ::close(ready[1]);
    char byte;
    ASSERT_EQ(::read(ready[0], &byte, 1), 1);
    ::close(ready[0]);
    ::usleep(static_cast<useconds_t>(round * 137 % 4000));
    ::kill(pid, SIGKILL);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    leftovers += TempNames(dir.Path()).size();

    log::Capture capture;
    Prefs after(PrefsInFile(file));
    ASSERT_EQ(capture.Count(Level::Warning) + capture.Count(Level::Error), 0u) << round;
    ASSERT_EQ(after.GetString("language"), "Deutsch") << round;
    ASSERT_EQ(Names(dir.Path()), std::vector<std::string>{"prefs.json"}) << round;
  }
  std::cout << rounds << " killed saves left " << leftovers << " temporary files, all removed\n";
}

// Two instances saving as fast as they can: each one's clean-up runs while the other is
// mid-save, and must never take the other's temporary file away (its save would fail).
TEST(Prefs, TwoInstancesSavingAtOnceNeverDisturbEachOther) {
  TempDir dir;
  const fs::path file = dir / "prefs.json";
  Prefs(PrefsInFile(file)).SetString("language", "Deutsch");
  int go[2];
  ASSERT_EQ(::pipe(go), 0);
  std::vector<pid_t> pids;
  for (int instance = 0; instance < 2; ++instance) {
    pids.push_back(Fork([&] {
      ::close(go[1]);
      char byte;
      (void)!::read(go[0], &byte, 1);  // both start together when the pipe closes
      log::Capture capture;
      Prefs prefs(PrefsInFile(file));
      for (int i = 0; i < 400; ++i) {
        prefs.SetString("instance" + std::to_string(instance), std::to_string(i));
      }
      ::_exit(capture.Count(Level::Error) + capture.Count(Level::Warning) == 0 ? 0 : 1);
    }));
  }
  ::close(go[0]);
  ::close(go[1]);
  for (pid_t pid : pids) {
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  }
  EXPECT_EQ(Names(dir.Path()), std::vector<std::string>{"prefs.json"});
  EXPECT_EQ(Prefs(PrefsInFile(file)).GetString("language"), "Deutsch");
}

}  // namespace
}  // namespace vitrine
