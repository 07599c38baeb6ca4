#pragma once
// The desktop's composition root: the backends the app runs on here, chosen in this one
// place. The `vitrine` executable hands it to Main.
//
//   int main(int argc, char** argv) { return app::Main(argc, argv, app::DesktopBackends); }
//
// The window is SDL2's (platform/desktop), the video backend libmpv's (loaded on first use),
// the bucket and the preferences file as HeadlessBackends finds them; headless runs (tests and
// scripts) play no sound.
#include <filesystem>

#include "app/backends.h"

namespace vitrine::app {

Backends DesktopBackends(const CommandLine& line, const std::filesystem::path& executable);

}  // namespace vitrine::app
