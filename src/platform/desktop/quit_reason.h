#pragma once
// Why the window's input asks to quit (DesktopInput reports it, the frame loop's caller decides
// whether it ends the app). Free of SDL, so that the app above the window layer can name it.
namespace vitrine::desktop {

enum class QuitReason {
  CloseButton,  // the window's close button or the window manager's close (e.g. Alt+F4)
  QuitKey,      // Ctrl+Q
  StaffChord,   // Ctrl+Alt+Shift+Q
  Signal,       // SDL_QUIT: SIGINT, SIGTERM or the end of the session
};

}  // namespace vitrine::desktop
