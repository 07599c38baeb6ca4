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
//   expect PATH FIELD VALUE  check one field of the object at PATH (see inspect.h for fields)
//   screenshot OUT.png       draw the current frame offscreen at the run's --size, write a PNG
//                            (a page is handed the PNG under that name instead)
//   tap X Y                  press and release at a point given as fractions of the screen
//                            (0 0 the top-left corner, 1 1 the bottom-right)
//   scroll PATH NOTCHES      turn the mouse wheel by NOTCHES (a number; forward, towards the
//                            top, positive) over the centre of the element at PATH, in one frame
//   device pose X Y Z YAW PITCH   move the simulated AR device (metres, degrees)
//   device status STATUS INFO     force its tracking state (names or numbers); `auto` ends it
//   device tracking on|off        whether its tracking holds
//   wait PATH FIELD VALUE    step frames, each after some real time has passed (5 ms on the
//                            desktop, one turn of its loop in a page), until the field holds
//                            the value (for what finishes outside the frame loop: a download,
//                            a video starting); fails after kWaitSeconds of real time
// `#` starts a comment line; blank lines are skipped. Every argument is checked here, before
// anything runs: a frame count, an expect's field and the form of its value (`alpha half`,
// `active maybe`, `color #GGG` are bad lines).
//
// Limits, so that a hostile script cannot exhaust memory, time or the log: a script file of at
// most kMaxScriptBytes, a line of at most kMaxScriptLineBytes, kMaxFrames frames a command.
// Error texts echo the input bounded (log::Quote, log::Excerpt).
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/log/result.h"

namespace vitrine::app {

inline constexpr std::size_t kMaxScriptBytes = 16u << 20;
inline constexpr std::size_t kMaxScriptLineBytes = 64u << 10;
// About 4.6 hours at 60 frames a second; also the limit of --frames.
inline constexpr int kMaxFrames = 1'000'000;
// How long `wait` waits, in seconds of real time.
inline constexpr double kWaitSeconds = 15;
// The most wheel notches one `scroll` turns: far more than any list here needs to reach an end.
inline constexpr float kMaxScrollNotches = 100'000;

struct ScriptCommand {
  enum class Kind { Frames, Click, Type, Submit, Back, Dump, Expect, Wait, Screenshot, Tap, Device, Scroll };
  Kind kind = Kind::Frames;
  int line = 0;                    // 1-based line in its file
  std::string text;                // the line as written, trimmed
  int frames = 0;                  // Frames
  std::string path;                // every command but Frames and Back (empty for a whole-scene dump;
                                   // the PNG file for Screenshot)
  std::string field;               // Expect, Wait
  std::string value;               // Type (the text), Expect and Wait (the expected value); Device: auto, on, off
  // Tap: the point as fractions of the screen from the top-left. Device: the setting in
  // `field` (pose, status, tracking) and its numbers (x y z yaw pitch; status, info).
  struct {
    float x = 0, y = 0;
  } point;
  // Scroll: the wheel notches in numbers[0].
  std::vector<float> numbers;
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

// A frame count as scripts and the command line take it: decimal digits, 0 to kMaxFrames.
std::optional<int> ParseFrameCount(std::string_view text);

// Reads a script: a readable regular file (a symbolic link to one is fine), a pipe (a named
// one, /dev/stdin, <(...)), a terminal, or "-" for standard input, of at most kMaxScriptBytes;
// a pipe or a terminal is read until its end, and refused as soon as it holds more. A folder,
// another device or a socket is refused at once without reading from it; a named pipe is
// waited on until a writer opens it (the rules are files::ReadBounded's, with streams). The
// whole script, or a failure that says why in words for a person ("cannot be read: is a
// folder, not a file", ...).
Result<std::string> ReadScriptFile(const std::filesystem::path& path);

// The one line a failed script prints: "script FILE:LINE: what", bounded and on one line
// whatever the file name and the message hold.
std::string ScriptErrorLine(std::string_view fileName, int line, std::string_view what);

// The fields `expect` knows.
const std::vector<std::string>& ExpectFields();

}  // namespace vitrine::app
