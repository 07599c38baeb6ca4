#pragma once
// The browser build's composition root: the backends the app runs on in a page, chosen in
// this one place, and the process's set-up for it. The page's main() hands them to Main.
//
//   int main() {
//     app::PrepareWebProcess();                       // no threads, the console as the log
//     return app::Main(argc, argv, app::WebBackends);  // returns; the page's frames go on
//   }
//
// The window is the page's canvas (platform/web); the fonts are the files bundled with the
// site (/fonts in the packaged files). The page's address sets these:
//   ?bucket=ADDRESS   the bucket (absolute, or relative to the page); default the site's own
//                     bucket/ folder beside index.html. Look-ups are the page's fetch; an
//                     s3:// setting is refused (its keys would be in the page)
//   ?model=NAME       opens that model record's detail menu (model_link.h), in the stored
//                     language, else the first of the browser's languages with a record
//   ?script=NAME      runs that scenario script (script.h) at start, before any frame: fetched
//                     relative to the page, or a path inside the packaged files when it
//                     begins with '/'; window.vitrine.runScript(text, name) runs one later
//   ?size=WxH         the size a script runs and takes its screenshots at; default the canvas's
// Videos play in the page's own video element, muted (platform/media/video_web.h); the
// preferences are kept in the page's local storage under "vitrine.prefs"
// (platform/prefs/web_storage.h).
#include <filesystem>

#include "app/backends.h"

namespace vitrine::app {

// Thread-free mode (work runs in later turns of the page's event loop) and the log in the
// browser's console. First thing in main.
void PrepareWebProcess();

Backends WebBackends(const CommandLine& line, const std::filesystem::path& executable);

// The page's canvas as the app's window, or null with NoWindowMessage logged.
std::unique_ptr<AppWindow> OpenWebAppWindow(const std::string& title, Vector2 size);

}  // namespace vitrine::app
