#pragma once
// A folder that cannot be read, for as long as the object lives, also when the tests run as
// root: root lists any folder whatever its mode, so the calling thread also sets aside the
// two capabilities that let it (and takes them back afterwards). Threads started meanwhile
// inherit the reduced set.
//
//   UnreadableFolder locked(root / "ModelData/Locked");
//   if (!locked.Works()) GTEST_SKIP() << "cannot make a folder unreadable here";
#include <dirent.h>
#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <filesystem>
#include <string>

namespace vitrine::testing {

class UnreadableFolder {
 public:
  explicit UnreadableFolder(std::filesystem::path folder) : folder_(std::move(folder)) {
    std::filesystem::create_directories(folder_);
    header_.version = _LINUX_CAPABILITY_VERSION_3;
    header_.pid = 0;
    if (::syscall(SYS_capget, &header_, saved_) == 0) {
      __user_cap_data_struct reduced[2] = {saved_[0], saved_[1]};
      for (int cap : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH}) reduced[cap / 32].effective &= ~(1u << (cap % 32));
      dropped_ = ::syscall(SYS_capset, &header_, reduced) == 0;
    }
    ::chmod(folder_.c_str(), 0);
    if (DIR* d = ::opendir(folder_.c_str())) {
      ::closedir(d);
    } else {
      works_ = true;
    }
  }
  ~UnreadableFolder() {
    ::chmod(folder_.c_str(), 0755);
    if (dropped_) ::syscall(SYS_capset, &header_, saved_);
  }
  UnreadableFolder(const UnreadableFolder&) = delete;
  UnreadableFolder& operator=(const UnreadableFolder&) = delete;

  // False when this process can read the folder anyway (a test then has nothing to show).
  bool Works() const { return works_; }

 private:
  std::filesystem::path folder_;
  __user_cap_header_struct header_{};
  __user_cap_data_struct saved_[2]{};
  bool dropped_ = false;
  bool works_ = false;
};

}  // namespace vitrine::testing
