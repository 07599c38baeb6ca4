#include "app/web_backends.h"

#include <emscripten/console.h>
#include <emscripten/emscripten.h>

#include <string_view>

#include "platform/base/threads.h"
#include "platform/font/layout.h"
#include "platform/log/log.h"
#include "platform/media/video_web.h"
#include "platform/prefs/web_storage.h"
#include "platform/scene/engine.h"
#include "platform/web/web_window.h"

namespace vitrine::app {

namespace {

// The bundled fonts' file names, as the build copied them into /fonts: the family's four
// faces (regular, bold, oblique, bold oblique) and the fallbacks in the order fontconfig
// gives them on the desktop, each list joined by '|'.
#ifndef VITRINE_WEB_FONT_FACES
#error "the build names the bundled faces (VITRINE_WEB_FONT_FACES)"
#endif
#ifndef VITRINE_WEB_FALLBACK_FONTS
#error "the build names the bundled fallback fonts (VITRINE_WEB_FALLBACK_FONTS)"
#endif
constexpr const char* kFontFolder = "/fonts/";

std::vector<std::string> Split(std::string_view list) {
  std::vector<std::string> out;
  while (!list.empty()) {
    std::size_t bar = list.find('|');
    std::string_view name = list.substr(0, bar);
    if (!name.empty()) out.push_back(kFontFolder + std::string(name));
    if (bar == std::string_view::npos) break;
    list.remove_prefix(bar + 1);
  }
  return out;
}

font::FontFiles BundledFonts() {
  font::FontFiles files;
  std::vector<std::string> faces = Split(VITRINE_WEB_FONT_FACES);
  for (std::size_t i = 0; i < faces.size() && i < files.faces.size(); ++i) files.faces[i] = faces[i];
  files.fallbacks = Split(VITRINE_WEB_FALLBACK_FONTS);
  return files;
}

// The site's bucket/ folder, as an address beside the page's own.
EM_JS(int, vitrine_bucket_address, (char* buffer, int size), {
  return stringToUTF8(new URL("bucket", document.baseURI).href, buffer, size);
});

std::string SiteBucket() {
  char address[2048];
  int bytes = vitrine_bucket_address(address, int(sizeof address));
  return std::string(address, std::size_t(std::max(bytes, 0)));
}

class WebAppWindow : public AppWindow {
 public:
  explicit WebAppWindow(std::unique_ptr<web::WebWindow> window) : window_(std::move(window)) {}
  Vector2 DrawableSize() const override { return window_->DrawableSize(); }
  // Returns at once: the page's animation frames run the loop, and `ended` is kept with it.
  void Run(Engine& engine, std::shared_ptr<font::FontSet> fonts, std::function<void(int)> ended) override {
    window_->Run(engine, std::move(fonts), std::move(ended));
  }

 private:
  std::unique_ptr<web::WebWindow> window_;
};

}  // namespace

void PrepareWebProcess() {
  base::SetThreadFree([](std::function<void()> job) {
    auto* held = new std::function<void()>(std::move(job));
    emscripten_async_call(
        [](void* data) {
          std::unique_ptr<std::function<void()>> run(static_cast<std::function<void()>*>(data));
          (*run)();
        },
        held, 0);
  });
  log::SetSink([](log::Level level, std::string_view line) {
    std::string text(line);
    switch (level) {
      case log::Level::Info: emscripten_console_log(text.c_str()); break;
      case log::Level::Warning: emscripten_console_warn(text.c_str()); break;
      case log::Level::Error: emscripten_console_error(text.c_str()); break;
    }
  });
}

std::unique_ptr<AppWindow> OpenWebAppWindow(const std::string&, Vector2) {
  std::string error;
  auto window = web::WebWindow::Open({}, error);
  if (!window) {
    log::Error("vitrine: the page cannot draw: " + error);
    return nullptr;
  }
  log::Info("page: the canvas is " + std::to_string(int(window->CssSize().x)) + "x" +
            std::to_string(int(window->CssSize().y)) + " CSS pixels, drawn at " +
            std::to_string(int(window->DrawableSize().x)) + "x" + std::to_string(int(window->DrawableSize().y)) +
            " (" + window->Description() + ")");
  return std::make_unique<WebAppWindow>(std::move(window));
}

Backends WebBackends(const CommandLine&, const std::filesystem::path&) {
  Backends b;
  b.openWindow = OpenWebAppWindow;
  // The page's local storage: kept across reloads. Storage the page may not use is one error
  // line, and the preferences are kept for the visit.
  b.prefsStorage = [] { return PrefsInLocalStorage("vitrine.prefs"); };
  b.bucket = SiteBucket();
  b.video = media::WebVideoBackends();
  b.fonts = [] { return font::OpenFonts(BundledFonts()); };
  return b;
}

}  // namespace vitrine::app
