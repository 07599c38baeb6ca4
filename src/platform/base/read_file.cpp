#include "platform/base/read_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <system_error>

namespace vitrine::files {
namespace {

std::string OsText(int error) { return std::generic_category().message(error); }

ReadResult Fail(ReadResult::Kind kind, std::string reason) { return {kind, {}, std::move(reason)}; }

}  // namespace

namespace {

// ReadBounded into `data` (std::string or a vector of bytes); `result.bytes` stays empty.
template <class Bytes>
ReadResult ReadInto(const std::string& path, const ReadLimits& limits, Bytes& data) {
  using Kind = ReadResult::Kind;
  const std::uint64_t max = limits.maxBytes;
  const std::string bound = std::to_string(max);
  // "-" is standard input (a copy of it, so that closing ours leaves the process's own).
  const bool standardInput = limits.streams && path == "-";
  int fd = standardInput ? ::fcntl(STDIN_FILENO, F_DUPFD_CLOEXEC, 0)
                         : ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY |
                                                    (limits.noFollow ? O_NOFOLLOW : 0));
  if (fd < 0) {
    const int e = errno;
    if (standardInput) return Fail(Kind::Refused, "standard input is not open (" + OsText(e) + ")");
    // ENOTDIR: some parent is not a folder, so there is no file here either.
    if (e == ENOENT || e == ENOTDIR) return Fail(Kind::Absent, "no such file");
    if (e == ELOOP && limits.noFollow) return Fail(Kind::Refused, "is a symbolic link");
    if (e == ELOOP) return Fail(Kind::Refused, "its symbolic links go round in a loop");
    if (e == EACCES || e == EPERM) return Fail(Kind::Refused, "permission denied");
    return Fail(Kind::Refused, "cannot be opened (" + OsText(e) + ")");
  }
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  struct stat st {};
  if (::fstat(fd, &st) != 0) return Fail(Kind::Refused, "its type cannot be read (" + OsText(errno) + ")");
  const bool regular = S_ISREG(st.st_mode);
  const bool stream = limits.streams && (S_ISFIFO(st.st_mode) || (S_ISCHR(st.st_mode) && ::isatty(fd)));
  if (S_ISDIR(st.st_mode)) return Fail(Kind::Refused, "is a folder, not a file");
  if (!regular && !stream)
    return Fail(Kind::Refused, limits.streams ? "not a regular file, a pipe or a terminal (a device or a socket)"
                                              : "not a regular file");
  if (regular && std::uint64_t(st.st_size) > max)
    return Fail(Kind::TooLarge, "holds " + std::to_string(st.st_size) + " bytes, more than the " + bound + " allowed");
  if (S_ISFIFO(st.st_mode) && !standardInput) {
    // A named pipe opened without waiting has no writer yet, and reads from it would end at
    // once: open it again through our own descriptor, which waits for a writer as any reader
    // of a pipe does. An anonymous pipe (/dev/stdin, <(...)) already has its writer.
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    int waited = ::open(self.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (waited >= 0) {
      ::close(fd);
      closer.fd = fd = waited;
    }
  }
  if (stream) {
    // Read as it comes: blocking, so a pipe or a terminal is read until its end.
    int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0 && (flags & O_NONBLOCK)) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  }

  // Read until the end, never past the bound, whatever the size said. One byte past the bound
  // is enough to refuse; the rest is not read.
  const std::uint64_t keep = max == UINT64_MAX ? max : max + 1;
  auto capped = [&](std::uint64_t n) { return std::size_t(std::min<std::uint64_t>(n, keep)); };
  data.assign(capped(regular ? std::uint64_t(st.st_size) + 1 : std::uint64_t(64) << 10), 0);
  std::size_t have = 0;
  auto overBound = [&] {
    return Fail(Kind::TooLarge, stream ? "holds more than the " + bound + " bytes allowed"
                                       : "grew past the " + bound + " bytes allowed while read");
  };
  for (;;) {
    if (have == data.size()) {
      if (have > max) return overBound();
      data.resize(capped(std::uint64_t(data.size()) * 2));
    }
    ssize_t n = ::read(fd, data.data() + have, data.size() - have);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return Fail(Kind::Refused, "read error after " + std::to_string(have) + " bytes: " + OsText(errno));
    if (n == 0) break;
    have += std::size_t(n);
  }
  if (have > max) return overBound();
  data.resize(have);
  return {Kind::Read, {}, {}};
}

}  // namespace

ReadResult ReadBounded(const std::string& path, const ReadLimits& limits) {
  std::string data;
  ReadResult got = ReadInto(path, limits, data);
  if (got.Ok()) got.bytes = std::move(data);
  return got;
}

ReadResult ReadBounded(const std::string& path, const ReadLimits& limits, std::vector<unsigned char>& bytes) {
  bytes.clear();
  ReadResult got = ReadInto(path, limits, bytes);
  if (!got.Ok()) bytes = {};
  return got;
}

}  // namespace vitrine::files
