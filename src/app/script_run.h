#pragma once
// A script run that can be resumed: it carries out a script's commands against a started
// runner as far as it can without waiting for time to pass, then hands control back, so that a
// caller whose loop must keep turning (a browser page: fetches, video decoding and painting
// progress only between its frames) runs it a slice at a time. RunScript (runner.h) is the
// same run in one call.
//
//   ScriptRun run(runner, ParseScript(text), "pick.vtscript", out, err, screenshots);
//   // each frame of the caller's loop:
//   if (std::optional<int> status = run.Advance(SecondsNow())) Finish(*status);
//
// Dumps go to `out`; a bad line, an unknown path, a failed expect or a wait that timed out
// prints "script FILE:LINE: what" to `err` and ends the run with status 2; 0 when every
// command succeeded. The run keeps references to the runner and the two streams: they must
// outlive it.
#include <functional>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>

#include "app/script.h"
#include "platform/log/result.h"
#include "platform/math/math.h"

namespace vitrine {
class Scene;
}

namespace vitrine::app {

class HeadlessRunner;

// What a script's `screenshot NAME` does: draw `scene` as it is now at `size` pixels and
// deliver the picture as NAME (on the desktop a PNG file at that path; a page hands it to the
// page under that name). A failure says why and names NAME; the run logs it as an error line.
using ScreenshotFunction = std::function<Result<void>(const Scene& scene, Vector2 size, std::string_view name)>;

class ScriptRun {
 public:
  // `script` may hold a bad line: the run then ends at its first Advance with that line's
  // error, having run nothing. Screenshots are drawn at the runner's screen size.
  ScriptRun(HeadlessRunner& runner, ParsedScript script, std::string fileName, std::ostream& out,
            std::ostream& err, ScreenshotFunction screenshot);

  // Carries out commands until one must wait for time to pass (a `wait` whose field is not so
  // yet: nullopt, "pending") or the script ends (its exit status). `now` is in seconds on any
  // clock that does not go back; a `wait` times out kWaitSeconds after the `now` of the call
  // that reached it. The call after a pending one steps one frame before it looks again. Once
  // ended, every further call returns the same status and runs nothing.
  std::optional<int> Advance(double now);

  bool Ended() const { return status_.has_value(); }

 private:
  // Carries out one command; "" when it succeeded, otherwise what went wrong.
  std::string CarryOut(const ScriptCommand& c);
  // Ends the run with status 2 and the error line for `line`.
  int EndWithError(int line, std::string_view what);

  HeadlessRunner& runner_;
  ParsedScript script_;
  std::string fileName_;
  std::ostream& out_;
  std::ostream& err_;
  ScreenshotFunction screenshot_;
  std::size_t next_ = 0;                // the command to carry out next
  std::optional<double> waitStarted_;   // the `now` at which the pending wait began
  std::optional<int> status_;           // set once the run has ended
};

}  // namespace vitrine::app
