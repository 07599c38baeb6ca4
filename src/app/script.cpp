/*
 * Turns the text of a script, one command to a line, into a list of checked commands; none is
 * carried out here. ParseScript cuts the text into lines, skips blank ones and those starting with
 * #, and hands the others to ParseLine, which picks the command by its first word, has Split cut
 * the rest into arguments and checks them by that command's rules. The first bad line ends the
 * parse with its number and a reason. ReadScriptFile supplies the text from a file, and
 * ScriptErrorLine joins file, line and reason into one message.
 */
#include "app/script.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "app/inspect.h"
#include "platform/ar/tracking.h"
#include "platform/base/number.h"
#include "platform/base/read_file.h"
#include "platform/log/log.h"

namespace vitrine::app {
namespace {

// The newline is left out because ParseScript has already split at it; '\r' is in, so a file with
// CRLF line ends parses the same. Bytes of a UTF-8 character beyond ASCII never match, so such
// characters stay inside their word.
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
  // Empty on success. When set, `words` holds just the words read before the bad one.
  std::string error;
};

// Expects `s` to start at the opening quote and, on success, leaves it just past the closing one.
// On failure `out` may hold part of the string; Split then drops it.
bool ReadQuoted(std::string_view& s, std::string& out, std::string& error) {
  s.remove_prefix(1);  // the opening quote
  while (!s.empty()) {
    char c = s.front();
    s.remove_prefix(1);
    if (c == '"') {
      // Without this, "a"b would silently become two words, a and b.
      if (!s.empty() && !IsSpace(s.front())) {
        error = "a closing quote must be followed by a space or the end of the line";
        return false;
      }
      return true;
    }
    if (c == '\\') {
      // A backslash as the last character has nothing to escape, so this ends in the "not closed"
      // error below.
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
        // Both characters have already been taken off `s`, but they still lie in the line's buffer
        // just before it, so stepping back two shows the backslash with its letter.
        error = "unknown escape " + log::Quote(std::string_view(s.data() - 2, 2)) + " in a quoted argument";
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
    // Trimming both ends here means the remainder taken below has no outer spaces, and a line with
    // only spaces left ends the loop.
    s = Trim(s);
    if (s.empty()) return w;
    std::string word;
    if (s.front() == '"') {
      // An empty pair of quotes still adds a word, an empty one: this is how `type PATH ""` passes
      // an empty text.
      if (!ReadQuoted(s, word, w.error)) return w;
    } else if (w.words.size() == wordsBeforeRest) {
      // Taken literally: quotes and backslashes further in are kept. With wordsBeforeRest 1, `Name
      // say "hi"` gives Name and `say "hi"`. A remainder that starts with a quote goes through
      // ReadQuoted instead, and whatever follows it becomes further words, which the caller's
      // count then rejects.
      word = std::string(s);
      s = {};
    } else {
      // A quote counts only at the start of a word, so a"b is one plain word of three characters.
      auto end = std::find_if(s.begin(), s.end(), IsSpace);
      word.assign(s.begin(), end);
      s.remove_prefix(std::size_t(end - s.begin()));
    }
    w.words.push_back(std::move(word));
  }
}

// A finite number, as `device pose` takes it.
std::optional<float> ParseNumber(std::string_view v) {
  return ParseFiniteFloat(v);
}

// Both ends are allowed; a number outside is refused, not clamped: 1 passes, 1.01 does not.
std::optional<float> ParseFraction(std::string_view v) {
  std::optional<float> f = ParseNumber(v);
  if (!f || *f < 0 || *f > 1) return std::nullopt;
  return f;
}

// Needs a trimmed, non-empty line, as ParseScript passes it, so that the name is never empty.
// Every return of nullopt has set `error` first.
std::optional<ScriptCommand> ParseLine(std::string_view line, std::string& error) {
  auto spaceAt = std::find_if(line.begin(), line.end(), IsSpace);
  std::string name(line.begin(), spaceAt);
  std::string_view rest = line.substr(std::size_t(spaceAt - line.begin()));
  ScriptCommand c;

  // Callers test this result before calling `count`, so a quoting error is reported as such and
  // not replaced by the usage text.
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
    // 99 is far above any command's argument count, so no remainder is gathered: `click A B` gives
    // two words and fails the count. A path with spaces therefore needs quotes.
    auto w = words(99);
    if (!w || !count(*w, 1, 1, "frames N")) return std::nullopt;
    auto value = ParseFrameCount((*w)[0]);
    if (!value) {
      error = "frames: " + log::Quote((*w)[0]) + " is not a whole number of frames (0 to " +
              std::to_string(kMaxFrames) + ")";
      return std::nullopt;
    }
    c.kind = ScriptCommand::Kind::Frames;
    c.frames = *value;
  } else if (name == "click" || name == "submit") {
    auto w = words(99);
    if (!w || !count(*w, 1, 1, name == "click" ? "click PATH" : "submit PATH")) return std::nullopt;
    c.kind = name == "click" ? ScriptCommand::Kind::Click : ScriptCommand::Kind::Submit;
    c.path = (*w)[0];
  } else if (name == "type") {
    // Only the path is split off, so the text may hold spaces without quotes: `type Field two
    // words` types "two words".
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
  } else if (name == "screenshot") {
    auto w = words(99);
    if (!w || !count(*w, 1, 1, "screenshot OUT.png")) return std::nullopt;
    c.kind = ScriptCommand::Kind::Screenshot;
    c.path = (*w)[0];
  } else if (name == "expect" || name == "wait") {
    // Path and field are split off; the rest of the line is the value, spaces included.
    auto w = words(2);
    if (!w || !count(*w, 3, 3, name == "expect" ? "expect PATH FIELD VALUE" : "wait PATH FIELD VALUE")) return std::nullopt;
    c.kind = name == "expect" ? ScriptCommand::Kind::Expect : ScriptCommand::Kind::Wait;
    c.path = (*w)[0];
    c.field = (*w)[1];
    c.value = (*w)[2];
    const auto& fields = ExpectFields();
    // Field and value are checked while parsing, so a misspelt field is reported with its line
    // number even if the script would reach it late.
    if (std::find(fields.begin(), fields.end(), c.field) == fields.end()) {
      error = name + ": unknown field " + log::Quote(c.field) + " (one of:";
      for (const auto& f : fields) error += " " + f;
      error += ")";
      return std::nullopt;
    }
    if (std::string bad = CheckExpectedValue(c.field, c.value); !bad.empty()) {
      error = name + ": " + bad;
      return std::nullopt;
    }
  } else if (name == "tap") {
    auto w = words(99);
    if (!w || !count(*w, 2, 2, "tap X Y")) return std::nullopt;
    float at[2];
    for (int i = 0; i < 2; ++i) {
      std::optional<float> v = ParseFraction((*w)[std::size_t(i)]);
      if (!v) {
        error = "tap: " + log::Quote((*w)[std::size_t(i)]) + " is not a fraction of the screen (0 to 1)";
        return std::nullopt;
      }
      at[i] = *v;
    }
    c.kind = ScriptCommand::Kind::Tap;
    c.point = {at[0], at[1]};
  } else if (name == "scroll") {
    auto w = words(99);
    if (!w || !count(*w, 2, 2, "scroll PATH NOTCHES")) return std::nullopt;
    std::optional<float> notches = ParseNumber((*w)[1]);
    // A wheel turns a bounded amount in a frame; past that a number is a typo, not a scroll.
    if (!notches || std::fabs(*notches) > kMaxScrollNotches) {
      error = "scroll: " + log::Quote((*w)[1]) + " is not a number of wheel notches (-" +
              std::to_string(int(kMaxScrollNotches)) + " to " + std::to_string(int(kMaxScrollNotches)) + ")";
      return std::nullopt;
    }
    c.kind = ScriptCommand::Kind::Scroll;
    c.path = (*w)[0];
    c.numbers = {*notches};
  } else if (name == "device") {
    auto w = words(99);
    if (!w || w->empty()) {
      error = "expected: device pose X Y Z YAW PITCH, device status STATUS INFO, device status auto, "
              "device tracking on|off";
      return std::nullopt;
    }
    const std::string& what = (*w)[0];
    c.kind = ScriptCommand::Kind::Device;
    c.field = what;
    if (what == "pose") {
      if (!count(*w, 6, 6, "device pose X Y Z YAW PITCH")) return std::nullopt;
      // Word 0 is "pose", so the numbers are stored from index 0 in the order X, Y, Z, YAW, PITCH.
      for (std::size_t i = 1; i < 6; ++i) {
        std::optional<float> v = ParseNumber((*w)[i]);
        if (!v) {
          error = "device pose: " + log::Quote((*w)[i]) + " is not a number";
          return std::nullopt;
        }
        c.numbers.push_back(*v);
      }
    } else if (what == "status") {
      if (w->size() == 2 && (*w)[1] == "auto") {
        // Auto is told from a fixed status by `value`; `numbers` stays empty.
        c.value = "auto";
      } else {
        if (!count(*w, 3, 3, "device status STATUS INFO (or: device status auto)")) return std::nullopt;
        ar::TrackingStatus status;
        ar::TrackingStatusInfo info;
        if (!ar::ParseStatus((*w)[1], status)) {
          error = "device status: " + log::Quote((*w)[1]) + " is not a tracking status (NO_POSE, LIMITED, "
                  "DETECTED, TRACKED, EXTENDED_TRACKED or 0 to 4)";
          return std::nullopt;
        }
        if (!ar::ParseStatusInfo((*w)[2], info)) {
          error = "device status: " + log::Quote((*w)[2]) + " is not a status info (NORMAL ... WRONG_SCALE or 0 to 9)";
          return std::nullopt;
        }
        // Status first, then info; both are small whole numbers, which a float holds exactly.
        c.numbers = {float(int(status)), float(int(info))};
      }
    } else if (what == "tracking") {
      if (!count(*w, 2, 2, "device tracking on|off")) return std::nullopt;
      if ((*w)[1] != "on" && (*w)[1] != "off") {
        error = "device tracking: " + log::Quote((*w)[1]) + " is not on or off";
        return std::nullopt;
      }
      c.value = (*w)[1];
    } else {
      error = "device: unknown setting " + log::Quote(what) + " (one of: pose, status, tracking)";
      return std::nullopt;
    }
  } else {
    error = "unknown command " + log::Quote(name) +
            " (one of: frames, click, type, submit, back, dump, expect, wait, screenshot, tap, scroll, device)";
    return std::nullopt;
  }
  // The kinds listed have no path or, for dump, an optional one. All others are checked here
  // because `""` counts as a word and passes the count above; a new command without a path must be
  // added to this list.
  if (c.kind != ScriptCommand::Kind::Frames && c.kind != ScriptCommand::Kind::Dump &&
      c.kind != ScriptCommand::Kind::Back && c.kind != ScriptCommand::Kind::Tap &&
      c.kind != ScriptCommand::Kind::Device && c.path.empty()) {
    error = name + ": the path is empty";
    return std::nullopt;
  }
  return c;
}

}  // namespace

// ParseLine both checks against this list and prints it in its error, so a name added here is
// accepted and shown at once. CheckExpectedValue must know it too.
const std::vector<std::string>& ExpectFields() {
  static const std::vector<std::string> fields = {
      "active", "alpha",      "blocksPointer", "interactable", "text",     "color",  "sprite",
      "picture", "childCount", "exists",        "rendered",     "position", "localScale", "target"};
  return fields;
}

// On an error the commands before the bad line stay in the result, so a caller has to look at
// `error` before using them.
ParsedScript ParseScript(std::string_view text) {
  ParsedScript out;
  // Left in place, the mark would become part of the first command's name, or hide a leading #.
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);  // a byte order mark
  int lineNumber = 0;
  std::size_t pos = 0;
  for (;;) {
    ++lineNumber;
    std::size_t nl = text.find('\n', pos);
    std::size_t end = nl == std::string_view::npos ? text.size() : nl;
    // Measured before trimming, so indentation, a trailing '\r' and comment lines count too.
    if (end - pos > kMaxScriptLineBytes) {
      out.error = ScriptError{lineNumber, "the line is " + std::to_string(end - pos) +
                                              " bytes long; a line may hold at most " +
                                              std::to_string(kMaxScriptLineBytes)};
      return out;
    }
    std::string_view line = Trim(text.substr(pos, end - pos));
    // A # starts a comment only at the start of a line; later on it belongs to an argument.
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
    // Tested after the line is handled, so a last line without a newline is still parsed; a text
    // ending in one just yields a final empty line, which is skipped.
    if (nl == std::string_view::npos) break;
    pos = nl + 1;
  }
  return out;
}

// The whole text must be the number: "12x", "+5", " 5", a negative or one too large for int all
// give nullopt, while 0 is accepted.
std::optional<int> ParseFrameCount(std::string_view text) {
  int value = -1;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || ec != std::errc() || end != text.data() + text.size() || value < 0 ||
      value > kMaxFrames)
    return std::nullopt;
  return value;
}

// The message built here adds no file name; only the size limit is appended, when that was the
// cause.
Result<std::string> ReadScriptFile(const std::filesystem::path& path) {
  files::ReadResult got = files::ReadBounded(path.string(), {.maxBytes = kMaxScriptBytes, .streams = true});
  if (got.Ok()) return std::move(got.bytes);
  std::string error = "cannot be read: " + got.reason;
  if (got.kind == files::ReadResult::Kind::TooLarge)
    error += "; a script may hold at most " + std::to_string(kMaxScriptBytes) + " bytes";
  return Fail(std::move(error));
}

// Gives `script NAME:LINE: WHAT`, for example `script a.txt:3: the path is empty`.
std::string ScriptErrorLine(std::string_view fileName, int line, std::string_view what) {
  // `what` is already built from bounded excerpts; the cut here is the last guard.
  return "script " + log::Excerpt(fileName, 1024) + ":" + std::to_string(line) + ": " +
         log::Excerpt(what, log::kMaxLineBytes);
}

}  // namespace vitrine::app
