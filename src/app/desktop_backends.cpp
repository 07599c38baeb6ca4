#include "app/desktop_backends.h"

#include "app/window_app.h"

namespace vitrine::app {

Backends DesktopBackends(const CommandLine& line, const std::filesystem::path& executable) {
  Backends b = HeadlessBackends(line, executable);
  b.openWindow = OpenAppWindow;
  b.video = nullptr;  // the real player
  if (line.mode != CommandLine::Mode::Headless) b.audioOutput = "";
  return b;
}

}  // namespace vitrine::app
