#pragma once
// Scenario scripts for the headless runner: one command a line.
//
//   # first start: the language page is up and cannot be left
//   frames 2
//   expect Canvas/LanguagePage alpha 1
//   expect Canvas/LanguagePage/Back active false
//   click Canvas/LanguagePage/Buttons/German
//   dump Canvas/StartScreen
//
// Commands (arguments are separated by spaces; a quoted "argument" may hold spaces, with \"
// and \\ as escapes; the last argument of `type` and `expect` is the rest of the line unless
// quoted):
//   frames N                 step N frames (N >= 0)
//   click PATH               press and release at the centre of the element at PATH
//   type PATH TEXT           click PATH to focus it, then type TEXT in one frame
//   submit PATH              press Return while the text field at PATH has the focus
//   back                     press the back key (Escape) in one frame
//   dump [PATH]              print the subtree at PATH (the whole scene without one)
//   expect PATH FIELD VALUE  check one field of the object at PATH (see dump.h for fields)
// `#` starts a comment line; blank lines are skipped.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vitrine::app {

struct ScriptCommand {
  enum class Kind { Frames, Click, Type, Submit, Back, Dump, Expect };
  Kind kind = Kind::Frames;
  int line = 0;                    // 1-based line in its file
  std::string text;                // the line as written, trimmed
  int frames = 0;                  // Frames
  std::string path;                // every command but Frames and Back (empty for a whole-scene dump)
  std::string field;               // Expect
  std::string value;               // Type (the text) and Expect (the expected value)
};

struct ScriptError {
  int line = 0;
  std::string what;
};

struct ParsedScript {
  std::vector<ScriptCommand> commands;
  std::optional<ScriptError> error;  // the first bad line; commands then holds those before it
};

// Parses a whole script. Stops at the first bad line.
ParsedScript ParseScript(std::string_view text);

// The fields `expect` knows.
const std::vector<std::string>& ExpectFields();

}  // namespace vitrine::app
