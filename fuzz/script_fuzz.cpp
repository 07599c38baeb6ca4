// Runner scripts: any bytes parse to commands or to one error naming a line. What the parser
// accepts, the runner can use: every expect value has the form its field needs (so comparing it
// on a scene never fails for its form), every frame count is within the limit. An error's text,
// and the line the runner prints for it, stay short, on one line and valid UTF-8 however long
// and whatever bytes the input held. A tap lies on the screen, and a device command holds the
// values the runner reads.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "app/inspect.h"
#include "app/script.h"
#include "platform/scene/engine.h"
#include "platform/scene/scene.h"
#include "platform/ui/graphic.h"
#include "platform/ui/group.h"
#include "platform/ui/text.h"

namespace {

// One line of valid UTF-8 without control characters.
bool IsCleanLine(std::string_view s) {
  for (std::size_t i = 0; i < s.size();) {
    auto c = static_cast<unsigned char>(s[i]);
    if (c < 0x20 || c == 0x7F) return false;
    std::size_t n = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
    if (n == 0 || i + n > s.size()) return false;
    for (std::size_t k = 1; k < n; ++k)
      if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
    i += n;
  }
  return true;
}

// A scene with one object of each kind that `expect` reads: a group, a label and an image.
vitrine::Scene& Stage() {
  static vitrine::Engine engine;
  static vitrine::Scene* scene = &engine.LoadScene([](vitrine::Scene& s) {
    vitrine::SceneObject& root = s.CreateObject("P");
    root.AddComponent<vitrine::ui::Group>();
    root.AddComponent<vitrine::ui::Image>();
    s.CreateObject("L", &root.GetTransform()).AddComponent<vitrine::ui::Label>().SetText("text");
  });
  return *scene;
}

void Check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using vitrine::app::ScriptCommand;
  std::string_view text(reinterpret_cast<const char*>(data), size);
  vitrine::app::ParsedScript parsed = vitrine::app::ParseScript(text);
  if (parsed.error) {
    const std::string& what = parsed.error->what;
    Check(what.size() <= 1024 && IsCleanLine(what));
    Check(parsed.error->line > 0);
    std::string line = vitrine::app::ScriptErrorLine(text.substr(0, 300), parsed.error->line, what);
    Check(line.size() <= 2048 && IsCleanLine(line));
  }
  int previous = 0;
  for (const ScriptCommand& c : parsed.commands) {
    Check(c.line > previous);
    previous = c.line;
    Check(c.text.size() <= vitrine::app::kMaxScriptLineBytes);
    switch (c.kind) {
      case ScriptCommand::Kind::Frames: Check(c.frames >= 0 && c.frames <= vitrine::app::kMaxFrames); break;
      case ScriptCommand::Kind::Dump: break;
      case ScriptCommand::Kind::Back: Check(c.path.empty()); break;
      case ScriptCommand::Kind::Expect:
      case ScriptCommand::Kind::Wait: {
        Check(!c.path.empty());
        Check(vitrine::app::CheckExpectedValue(c.field, c.value).empty());
        for (const char* path : {"P", "P/L", "missing"}) {
          vitrine::app::FieldCheck r = vitrine::app::CheckField(Stage(), path, c.field, c.value);
          // Failing is fine (the value differs); failing over the value's form is not.
          Check(r.message.find(c.field + ": \"") != 0);
          Check(r.message.size() <= 1024 && IsCleanLine(r.message));
        }
        break;
      }
      case ScriptCommand::Kind::Tap:
        Check(c.point.x >= 0 && c.point.x <= 1 && c.point.y >= 0 && c.point.y <= 1);
        break;
      case ScriptCommand::Kind::Device: {
        // What the runner indexes is there: five finite numbers for a pose, two statuses in
        // range (or auto), on or off for tracking.
        for (float v : c.numbers) Check(std::isfinite(v));
        if (c.field == "pose") {
          Check(c.numbers.size() == 5);
        } else if (c.field == "status") {
          Check(c.value == "auto" || (c.numbers.size() == 2 && c.numbers[0] >= 0 && c.numbers[0] <= 4 &&
                                      c.numbers[1] >= 0 && c.numbers[1] <= 9));
        } else {
          Check(c.field == "tracking" && (c.value == "on" || c.value == "off"));
        }
        break;
      }
      default: Check(!c.path.empty());
    }
  }
  return 0;
}
