#include "app/script.h"

#include <algorithm>
#include <charconv>

namespace vitrine::app {
namespace {

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v'; }

std::string_view Trim(std::string_view s) {
  while (!s.empty() && IsSpace(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsSpace(s.back())) s.remove_suffix(1);
  return s;
}

// Reads the words of one line. A word is either a run of non-space characters or a quoted
// string; after `wordsBeforeRest` words the remainder of the line (trimmed) is one more word
// unless it is quoted.
struct Words {
  std::vector<std::string> words;
  std::string error;
};

bool ReadQuoted(std::string_view& s, std::string& out, std::string& error) {
  s.remove_prefix(1);  // the opening quote
  while (!s.empty()) {
    char c = s.front();
    s.remove_prefix(1);
    if (c == '"') {
      if (!s.empty() && !IsSpace(s.front())) {
        error = "a closing quote must be followed by a space or the end of the line";
        return false;
      }
      return true;
    }
    if (c == '\\') {
      if (s.empty()) break;
      char e = s.front();
      s.remove_prefix(1);
      if (e == '"' || e == '\\') {
        out += e;
      } else if (e == 'n') {
        out += '\n';
      } else if (e == 't') {
        out += '\t';
      } else {
        error = std::string("unknown escape \\") + e + " in a quoted argument";
        return false;
      }
      continue;
    }
    out += c;
  }
  error = "a quoted argument is not closed";
  return false;
}

Words Split(std::string_view s, std::size_t wordsBeforeRest) {
  Words w;
  for (;;) {
    s = Trim(s);
    if (s.empty()) return w;
    std::string word;
    if (s.front() == '"') {
      if (!ReadQuoted(s, word, w.error)) return w;
    } else if (w.words.size() == wordsBeforeRest) {
      word = std::string(s);
      s = {};
    } else {
      auto end = std::find_if(s.begin(), s.end(), IsSpace);
      word.assign(s.begin(), end);
      s.remove_prefix(std::size_t(end - s.begin()));
    }
    w.words.push_back(std::move(word));
  }
}

std::optional<ScriptCommand> ParseLine(std::string_view line, std::string& error) {
  auto spaceAt = std::find_if(line.begin(), line.end(), IsSpace);
  std::string name(line.begin(), spaceAt);
  std::string_view rest = line.substr(std::size_t(spaceAt - line.begin()));
  ScriptCommand c;

  auto words = [&](std::size_t beforeRest) -> std::optional<std::vector<std::string>> {
    Words w = Split(rest, beforeRest);
    if (!w.error.empty()) {
      error = w.error;
      return std::nullopt;
    }
    return std::move(w.words);
  };
  auto count = [&](const std::vector<std::string>& w, std::size_t lo, std::size_t hi,
                   const char* usage) {
    if (w.size() < lo || w.size() > hi) {
      error = std::string("expected: ") + usage;
      return false;
    }
    return true;
  };

  if (name == "frames") {
    auto w = words(99);
    if (!w || !count(*w, 1, 1, "frames N")) return std::nullopt;
    const std::string& n = (*w)[0];
    int value = -1;
    auto [end, ec] = std::from_chars(n.data(), n.data() + n.size(), value);
    if (ec != std::errc() || end != n.data() + n.size() || value < 0) {
      error = "frames: '" + n + "' is not a whole number of frames (0 or more)";
      return std::nullopt;
    }
    c.kind = ScriptCommand::Kind::Frames;
    c.frames = value;
  } else if (name == "click" || name == "submit") {
    auto w = words(99);
    if (!w || !count(*w, 1, 1, name == "click" ? "click PATH" : "submit PATH")) return std::nullopt;
    c.kind = name == "click" ? ScriptCommand::Kind::Click : ScriptCommand::Kind::Submit;
    c.path = (*w)[0];
  } else if (name == "type") {
    auto w = words(1);
    if (!w || !count(*w, 2, 2, "type PATH TEXT")) return std::nullopt;
    c.kind = ScriptCommand::Kind::Type;
    c.path = (*w)[0];
    c.value = (*w)[1];
  } else if (name == "back") {
    auto w = words(99);
    if (!w || !count(*w, 0, 0, "back")) return std::nullopt;
    c.kind = ScriptCommand::Kind::Back;
  } else if (name == "dump") {
    auto w = words(99);
    if (!w || !count(*w, 0, 1, "dump [PATH]")) return std::nullopt;
    c.kind = ScriptCommand::Kind::Dump;
    if (!w->empty()) c.path = (*w)[0];
  } else if (name == "expect") {
    auto w = words(2);
    if (!w || !count(*w, 3, 3, "expect PATH FIELD VALUE")) return std::nullopt;
    c.kind = ScriptCommand::Kind::Expect;
    c.path = (*w)[0];
    c.field = (*w)[1];
    c.value = (*w)[2];
    const auto& fields = ExpectFields();
    if (std::find(fields.begin(), fields.end(), c.field) == fields.end()) {
      error = "expect: unknown field '" + c.field + "' (one of:";
      for (const auto& f : fields) error += " " + f;
      error += ")";
      return std::nullopt;
    }
  } else {
    error = "unknown command '" + name + "' (one of: frames, click, type, submit, back, dump, expect)";
    return std::nullopt;
  }
  if (c.kind != ScriptCommand::Kind::Frames && c.kind != ScriptCommand::Kind::Dump &&
      c.kind != ScriptCommand::Kind::Back &&
      c.path.empty()) {
    error = name + ": the path is empty";
    return std::nullopt;
  }
  return c;
}

}  // namespace

const std::vector<std::string>& ExpectFields() {
  static const std::vector<std::string> fields = {
      "active", "alpha", "blocksPointer", "interactable", "text",
      "color",  "sprite", "childCount",   "exists"};
  return fields;
}

ParsedScript ParseScript(std::string_view text) {
  ParsedScript out;
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);  // a byte order mark
  int lineNumber = 0;
  std::size_t pos = 0;
  for (;;) {
    ++lineNumber;
    std::size_t nl = text.find('\n', pos);
    std::size_t end = nl == std::string_view::npos ? text.size() : nl;
    std::string_view line = Trim(text.substr(pos, end - pos));
    if (!line.empty() && line.front() != '#') {
      std::string error;
      auto command = ParseLine(line, error);
      if (!command) {
        out.error = ScriptError{lineNumber, error};
        return out;
      }
      command->line = lineNumber;
      command->text = std::string(line);
      out.commands.push_back(std::move(*command));
    }
    if (nl == std::string_view::npos) break;
    pos = nl + 1;
  }
  return out;
}

}  // namespace vitrine::app
