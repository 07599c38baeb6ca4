#pragma once
// The engine's log: one line per message, starting with its level, written to stderr (or the
// platform's sink: SetSink).
//
//   vitrine::log::Warning("prefs: " + path + " is damaged; set aside");
//   vitrine::log::Error("script line 3: unknown command " + log::Quote(word));
//
// Every message comes out as one line of valid UTF-8 of bounded length, whatever it holds: a
// line break or another control character is written as an escape (\n, \x01), a byte that is
// not UTF-8 as \xNN, and a message past kMaxLineBytes is cut. Input echoed inside a message
// goes through Quote or Excerpt, which bound it much tighter, so that a hostile file or script
// line cannot flood the log.
//
// Tests capture the lines instead (log::Capture below); nothing is printed while one is alive.
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace vitrine::log {

enum class Level { Info, Warning, Error };

std::string_view LevelName(Level level);  // "info", "warning", "error"

// A message longer than this is cut (at a character boundary) and says how much was left out.
inline constexpr std::size_t kMaxLineBytes = 4096;
// How much of an input a message quotes by default.
inline constexpr std::size_t kExcerptBytes = 160;

void Write(Level level, std::string_view message);

// Where the lines go when no Capture is alive: stderr, unless a platform sets a sink of its own
// (the browser build: its console). A sink is given each line already made safe, as stderr
// would get it but without the line break ("warning: ..."); it may be called on any thread.
// Set it at start, before other threads log; null goes back to stderr.
using Sink = std::function<void(Level level, std::string_view line)>;
void SetSink(Sink sink);
inline void Info(std::string_view message) { Write(Level::Info, message); }
inline void Warning(std::string_view message) { Write(Level::Warning, message); }
inline void Error(std::string_view message) { Write(Level::Error, message); }

// Length of the well-formed UTF-8 sequence at s[i] (i < s.size()), or 0 when the bytes there
// are not one: overlong forms, surrogates and code points past U+10FFFF are refused.
std::size_t Utf8Length(std::string_view s, std::size_t i);

// `text` made safe to echo: valid UTF-8 on one line, at most about `max` bytes of it.
// Control characters become \n, \r, \t or \xNN, bytes that are not UTF-8 become \xNN; a longer
// text is cut at a character boundary and ends in "... (N bytes in all)". Printable text,
// non-ASCII letters included, passes unchanged.
std::string Excerpt(std::string_view text, std::size_t max = kExcerptBytes);
// The same in double quotes, with `"` and `\` inside escaped, so the reader sees where the
// input starts and ends (an empty text reads "").
std::string Quote(std::string_view text, std::size_t max = kExcerptBytes);

struct Line {
  Level level;
  std::string text;
  bool operator==(const Line&) const = default;
};

// Collects every line written while it lives (nested captures: the innermost gets them).
// Any thread may write; read the lines once the threads that log have finished.
class Capture {
 public:
  Capture();
  ~Capture();
  Capture(const Capture&) = delete;
  Capture& operator=(const Capture&) = delete;

  const std::vector<Line>& Lines() const { return lines_; }
  std::vector<std::string> Texts(Level level) const;
  bool Contains(Level level, std::string_view fragment) const;
  std::size_t Count(Level level) const;
  void Clear() { lines_.clear(); }

 private:
  friend void Write(Level, std::string_view);
  std::vector<Line> lines_;
  Capture* previous_;
};

}  // namespace vitrine::log
