/*
 * Turns each message into one bounded line and sends it to a single place: the innermost living
 * Capture, else the sink, else stderr. Write is the path that Info, Warning and Error take; it
 * cleans a message only when IsClean refuses it, with the same code that serves Excerpt and Quote.
 * captureMutex covers the capture pointer and the storing of lines, not the call to the sink.
 */
#include "platform/log/log.h"

#include <algorithm>
#include <cstdio>
#include <mutex>

#include "platform/text/utf8.h"

namespace vitrine::log {
namespace {
// Guards activeCapture and the captures' lines: a worker may log (a continuation that threw).
std::mutex captureMutex;
Capture* activeCapture = nullptr;

// Writes the high four bits, then the low four: 0x1B gives 1 and 11, so "\x1B".
void AppendHex(std::string& out, unsigned char c) {
  static const char* kDigits = "0123456789ABCDEF";
  out += "\\x";
  out += kDigits[c >> 4];
  out += kDigits[c & 15];
}

// Writes `text` into `out` as one line of valid UTF-8, stopping before `max` bytes of output.
// Returns how many bytes of `text` were taken.
std::size_t AppendClean(std::string& out, std::string_view text, std::size_t max, bool quoted) {
  // The limit counts from here, so an opening quote already in `out` does not use up any of `max`.
  std::size_t start = out.size(), i = 0;
  while (i < text.size()) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    std::size_t n = Utf8Length(text, i);
    std::string piece;
    if (n == 0) {
      AppendHex(piece, c);
      // Only the bad byte is skipped, so decoding resumes at the very next one and a valid
      // character after it survives.
      n = 1;
    } else if (c == '\n') {
      piece = "\\n";
    } else if (c == '\r') {
      piece = "\\r";
    } else if (c == '\t') {
      piece = "\\t";
    } else if (c < 0x20 || c == 0x7F) {
      AppendHex(piece, c);
    } else if (quoted && (c == '"' || c == '\\')) {
      piece = {'\\', char(c)};
    } else {
      piece.assign(text.substr(i, n));
    }
    // A piece goes in whole or not at all, so neither an escape nor a character is split. With max
    // 4, "abc" and a line break stop after "abc", since the two-byte escape would make 5; the
    // return value is then 3.
    if (out.size() - start + piece.size() > max) break;
    out += piece;
    i += n;
  }
  return i;
}

std::string Clean(std::string_view text, std::size_t max, bool quoted) {
  std::string out;
  out.reserve(std::min(text.size(), max) + 24);
  if (quoted) out += '"';
  std::size_t taken = AppendClean(out, text, max, quoted);
  if (quoted) out += '"';
  if (taken < text.size()) out += "... (" + std::to_string(text.size()) + " bytes in all)";
  return out;
}

// False only means the slower path: valid non-ASCII text is refused here, yet Excerpt leaves it
// unchanged if it fits.
bool IsClean(std::string_view text) {
  if (text.size() > kMaxLineBytes) return false;
  for (unsigned char c : text)
    if (c < 0x20 || c >= 0x7F) return false;
  return true;
}

}  // namespace

std::size_t Utf8Length(std::string_view s, std::size_t i) { return text::Utf8SequenceLength(s, i); }


std::string_view LevelName(Level level) {
  switch (level) {
    case Level::Info: return "info";
    case Level::Warning: return "warning";
    case Level::Error: return "error";
  }
  return "info";
}

std::string Excerpt(std::string_view text, std::size_t max) { return Clean(text, max, false); }
std::string Quote(std::string_view text, std::size_t max) { return Clean(text, max, true); }

namespace {
Sink& TheSink() {
  static Sink sink;
  return sink;
}
}  // namespace

void Write(Level level, std::string_view message) {
  // Plain ASCII of a sane length is the common case and passes untouched.
  std::string cleaned;
  if (!IsClean(message)) {
    cleaned = Excerpt(message, kMaxLineBytes);
    // The view now points into `cleaned`, which is declared outside this block so that it lives
    // until the line is written.
    message = cleaned;
  }
  {
    // The lock ends with this block, before the sink runs; a sink that itself logs would otherwise
    // block on the same mutex.
    std::lock_guard<std::mutex> lock(captureMutex);
    if (activeCapture) {
      activeCapture->lines_.push_back({level, std::string(message)});
      return;
    }
  }
  // One write per line so that lines from a child process or thread do not interleave mid-line.
  std::string line;
  line.reserve(message.size() + 10);
  line.append(LevelName(level)).append(": ").append(message).push_back('\n');
  if (const Sink& sink = TheSink()) {
    line.pop_back();
    sink(level, line);
    return;
  }
  std::fwrite(line.data(), 1, line.size(), stderr);
}

void SetSink(Sink sink) { TheSink() = std::move(sink); }

Capture::Capture() {
  std::lock_guard<std::mutex> lock(captureMutex);
  // Captures form a stack through previous_, so they must be destroyed in reverse order of
  // construction.
  previous_ = activeCapture;
  activeCapture = this;
}
Capture::~Capture() {
  std::lock_guard<std::mutex> lock(captureMutex);
  activeCapture = previous_;
}

std::vector<std::string> Capture::Texts(Level level) const {
  std::vector<std::string> out;
  for (const auto& l : lines_)
    if (l.level == level) out.push_back(l.text);
  return out;
}

bool Capture::Contains(Level level, std::string_view fragment) const {
  for (const auto& l : lines_)
    if (l.level == level && l.text.find(fragment) != std::string::npos) return true;
  return false;
}

std::size_t Capture::Count(Level level) const {
  std::size_t n = 0;
  for (const auto& l : lines_) n += l.level == level;
  return n;
}

}  // namespace vitrine::log
