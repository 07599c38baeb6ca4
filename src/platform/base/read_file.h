#pragma once
// Reading a whole file with a bound, the one way every part of the app reads a file it was
// pointed at (records and resources, the preferences file, scripts):
//
//   auto got = files::ReadBounded(path, {.maxBytes = 1 << 20});
//   if (!got.Ok()) log::Error(path + ": cannot be read: " + got.reason);
//
//   files::ReadBounded("-", {.maxBytes = kLimit, .streams = true});   // standard input
//
// The rules, the same for every caller:
// - The file is opened without waiting (a FIFO with no writer, or a device, never holds the
//   open up), and its type is read from the open file, so nothing can swap it in between.
// - Only a regular file is read; with `streams`, also a pipe (named or not) or a terminal,
//   read until its end. A folder, a device or a socket is refused.
// - Never more than `maxBytes` is kept: a regular file whose size says more is refused before
//   reading, and reading stops one byte past the bound (a file that grows meanwhile, a pipe
//   that says nothing of its size). A file that shrinks meanwhile reads short.
// - With `noFollow`, a symbolic link as the last element is refused.
// Nothing here logs; the result says what happened in words that fit after "cannot be read: ".
#include <cstdint>
#include <string>
#include <vector>

namespace vitrine::files {

struct ReadLimits {
  std::uint64_t maxBytes = UINT64_MAX;
  bool noFollow = false;  // refuse a symbolic link as the last element
  bool streams = false;   // also read pipes and terminals; "-" is standard input
};

struct ReadResult {
  enum class Kind {
    Read,      // `bytes` holds the file
    Absent,    // there is no such file (or a parent is not a folder)
    TooLarge,  // more than the bound
    Refused,   // not a file this reader reads, or the system refused
  };
  Kind kind = Kind::Refused;
  std::string bytes;   // only for Read
  std::string reason;  // for everything but Read: "no such file", "not a regular file", ...
  bool Ok() const { return kind == Kind::Read; }
};

ReadResult ReadBounded(const std::string& path, const ReadLimits& limits);
// The same into `bytes` (for a reader that keeps its data in such an array: no second copy);
// the result's `bytes` stays empty, and `bytes` is empty when the read fails.
ReadResult ReadBounded(const std::string& path, const ReadLimits& limits, std::vector<unsigned char>& bytes);

}  // namespace vitrine::files
