#include "app/script_run.h"

#include <ostream>
#include <utility>

#include "app/inspect.h"
#include "app/runner.h"
#include "platform/log/log.h"
#include "platform/scene/scene.h"

namespace vitrine::app {

ScriptRun::ScriptRun(HeadlessRunner& runner, ParsedScript script, std::string fileName, std::ostream& out,
                     std::ostream& err, ScreenshotFunction screenshot)
    : runner_(runner),
      script_(std::move(script)),
      fileName_(std::move(fileName)),
      out_(out),
      err_(err),
      screenshot_(std::move(screenshot)) {}

int ScriptRun::EndWithError(int line, std::string_view what) {
  out_.flush();
  err_ << ScriptErrorLine(fileName_, line, what) << "\n";
  err_.flush();
  status_ = 2;
  return 2;
}

std::optional<int> ScriptRun::Advance(double now) {
  if (status_) return status_;
  // A bad line anywhere stops the script before anything runs.
  if (script_.error) return EndWithError(script_.error->line, script_.error->what);

  for (; next_ < script_.commands.size(); ++next_) {
    const ScriptCommand& c = script_.commands[next_];
    if (c.kind != ScriptCommand::Kind::Wait) {
      if (std::string error = CarryOut(c); !error.empty()) return EndWithError(c.line, error);
      continue;
    }
    // A wait looks at its field once when reached, then once a frame after each pending
    // return, until the field holds its value or kWaitSeconds have passed since it was reached.
    if (waitStarted_) runner_.Step(1);
    else waitStarted_ = now;
    Scene* scene = runner_.ActiveScene();
    FieldCheck check = scene ? CheckField(*scene, c.path, c.field, c.value) : FieldCheck{false, "no scene is loaded"};
    if (check.ok) {
      waitStarted_.reset();
      continue;
    }
    if (now - *waitStarted_ >= kWaitSeconds) {
      waitStarted_.reset();
      return EndWithError(c.line, log::Excerpt(c.text) + ": still not so after " + std::to_string(int(kWaitSeconds)) +
                                      " s: " + check.message);
    }
    return std::nullopt;
  }
  out_.flush();
  status_ = 0;
  return status_;
}

std::string ScriptRun::CarryOut(const ScriptCommand& c) {
  using Kind = ScriptCommand::Kind;
  switch (c.kind) {
    // A large count is stepped here at once: a page takes that as one long frame of its loop,
    // as a desktop run takes it as one long command.
    case Kind::Frames: runner_.Step(c.frames); return {};
    case Kind::Click: return runner_.Click(c.path);
    case Kind::Type: return runner_.Type(c.path, c.value);
    case Kind::Submit: return runner_.Submit(c.path);
    case Kind::Back: runner_.Back(); return {};
    case Kind::Tap: return runner_.Tap(c.point.x, c.point.y);
    case Kind::Scroll: return runner_.Scroll(c.path, c.numbers[0]);
    case Kind::Device: return runner_.Device(c);
    case Kind::Dump: {
      Scene* scene = runner_.ActiveScene();
      if (!scene) return "no scene is loaded";
      if (c.path.empty()) {
        out_ << DumpScene(*scene);
      } else if (SceneObject* o = scene->Find(c.path)) {
        out_ << DumpTree(*o);
      } else {
        return "no object at " + log::Excerpt(c.path);
      }
      return {};
    }
    case Kind::Screenshot: {
      Scene* scene = runner_.ActiveScene();
      if (!scene) return "no scene is loaded";
      if (Result<void> shot = screenshot_(*scene, runner_.GetEngine().ScreenSize(), c.path); !shot) {
        log::Error(shot.Error());
        return "screenshot " + log::Excerpt(c.path) + " was not written (the line before says why)";
      }
      return {};
    }
    case Kind::Expect: {
      Scene* scene = runner_.ActiveScene();
      if (!scene) return "no scene is loaded";
      FieldCheck check = CheckField(*scene, c.path, c.field, c.value);
      if (!check.ok) return log::Excerpt(c.text) + ": " + check.message;
      return {};
    }
    case Kind::Wait: break;  // Advance's own: it may leave the run pending
  }
  return {};
}

}  // namespace vitrine::app
