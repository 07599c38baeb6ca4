#include "app/desktop_backends.h"

#include "app/window_app.h"
#include "platform/ar/device.h"

namespace vitrine::app {

Backends DesktopBackends(const CommandLine& line, const std::filesystem::path& executable) {
  Backends b = HeadlessBackends(line, executable);
  ar::SetDeviceChooser(nullptr);  // no AR hardware here: the simulated device plays
  b.openWindow = [kiosk = line.kiosk](const std::string& title, Vector2 size) {
    return OpenAppWindow(title, size, kiosk);
  };
  b.video = nullptr;  // the real player
  if (line.mode != CommandLine::Mode::Headless) b.audioOutput = "";
  return b;
}

}  // namespace vitrine::app
