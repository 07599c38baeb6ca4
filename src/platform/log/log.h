#pragma once
// The engine's log: one line per message, starting with its level, written to stderr.
//
//   vitrine::log::Warning("prefs: " + path + " is damaged; set aside");
//
// Tests capture the lines instead (log::Capture below); nothing is printed while one is alive.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace vitrine::log {

enum class Level { Info, Warning, Error };

std::string_view LevelName(Level level);  // "info", "warning", "error"

void Write(Level level, std::string_view message);
inline void Info(std::string_view message) { Write(Level::Info, message); }
inline void Warning(std::string_view message) { Write(Level::Warning, message); }
inline void Error(std::string_view message) { Write(Level::Error, message); }

struct Line {
  Level level;
  std::string text;
  bool operator==(const Line&) const = default;
};

// Collects every line written while it lives (nested captures: the innermost gets them).
// Only the main thread writes to the log, so no locking is needed.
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
