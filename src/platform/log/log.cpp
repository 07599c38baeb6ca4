#include "platform/log/log.h"

#include <cstdio>

namespace vitrine::log {
namespace {
Capture* activeCapture = nullptr;
}

std::string_view LevelName(Level level) {
  switch (level) {
    case Level::Info: return "info";
    case Level::Warning: return "warning";
    case Level::Error: return "error";
  }
  return "info";
}

void Write(Level level, std::string_view message) {
  if (activeCapture) {
    activeCapture->lines_.push_back({level, std::string(message)});
    return;
  }
  // One write per line so that lines from a child process or thread do not interleave mid-line.
  std::string line;
  line.reserve(message.size() + 10);
  line.append(LevelName(level)).append(": ").append(message).push_back('\n');
  std::fwrite(line.data(), 1, line.size(), stderr);
}

Capture::Capture() : previous_(activeCapture) { activeCapture = this; }
Capture::~Capture() { activeCapture = previous_; }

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
