#include "app/web_backends.h"

#include <emscripten/console.h>
#include <emscripten/emscripten.h>

#include <string_view>

#include "app/site_config.h"
#include "platform/base/read_file.h"
#include "platform/base/redact.h"
#include "platform/base/threads.h"
#include "platform/cloud/http.h"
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

// The page's address parameter `name` ("" when absent), at most `size` - 1 bytes of UTF-8.
EM_JS(int, vitrine_page_parameter, (const char* name, char* buffer, int size), {
  const value = new URLSearchParams(location.search).get(UTF8ToString(name)) || "";
  return stringToUTF8(value, buffer, size);
});

// `address` resolved against the page's own address (a relative one names a folder of the site).
EM_JS(int, vitrine_page_relative, (const char* address, char* buffer, int size), {
  let resolved = "";
  try { resolved = new URL(UTF8ToString(address), document.baseURI).href; } catch (e) {}
  return stringToUTF8(resolved, buffer, size);
});

// The browser's preferred languages, best first, joined by '\n'.
EM_JS(int, vitrine_page_languages, (char* buffer, int size), {
  const list = navigator.languages && navigator.languages.length ? navigator.languages : [navigator.language || ""];
  return stringToUTF8(list.join("\n"), buffer, size);
});

// What page_files.js left in Module.vitrinePageNotes under `name` ("" for nothing).
EM_JS(int, vitrine_page_note, (const char* name, char* buffer, int size), {
  const notes = Module["vitrinePageNotes"] || {};
  const value = notes[UTF8ToString(name)];
  return stringToUTF8(value === undefined ? "" : String(value), buffer, size);
});

// Room for an address of the most the storage client takes, and one byte to tell a longer one.
constexpr int kParameterBytes = 8192;

std::string PageParameter(const char* name) {
  std::string value(kParameterBytes, '\0');
  value.resize(std::size_t(std::max(vitrine_page_parameter(name, value.data(), kParameterBytes), 0)));
  return value;
}

std::string PageNote(const char* name) {
  std::string value(kParameterBytes, '\0');
  value.resize(std::size_t(std::max(vitrine_page_note(name, value.data(), kParameterBytes), 0)));
  return value;
}

// Where page_files.js puts what it fetched before the app started.
constexpr const char* kConfigFile = "/page/config.json";
constexpr const char* kPageResources = "/page/resources";
constexpr std::size_t kMaxConfigBytes = 64 * 1024;

// config.json's address, for the log lines.
std::string ConfigName() {
  std::string resolved(kParameterBytes, '\0');
  resolved.resize(std::size_t(std::max(vitrine_page_relative("config.json", resolved.data(), kParameterBytes), 0)));
  return "config.json (" + log::Quote(RedactAddress(resolved)) + ")";
}

// The site's config.json as the page fetched it: its settings, the defaults when there is
// none (HTTP 404) and, with an error line naming it, when it cannot be read or used.
SiteConfig PageConfig() {
  if (std::string note = PageNote("config"); !note.empty()) {
    log::Error("page: " + ConfigName() + " " + note + "; the defaults are used");
    return {};
  }
  files::ReadResult got = files::ReadBounded(kConfigFile, {.maxBytes = kMaxConfigBytes});
  if (got.kind == files::ReadResult::Kind::Absent) return {};
  if (!got.Ok()) {
    log::Error("page: " + ConfigName() + " cannot be read: " + got.reason + "; the defaults are used");
    return {};
  }
  return ReadSiteConfig(got.bytes, ConfigName());
}

// The resources of the page's ?resources= package when page_files.js unpacked one, else empty
// (the bundled ones), with the reason logged when one was asked for and is not used.
std::filesystem::path PageResources() {
  std::string address = PageNote("resourcesAddress");
  if (address.empty()) return {};
  std::string what = "resources: the package " + log::Quote(RedactAddress(address)) + " (?resources=)";
  if (std::string note = PageNote("resources"); !note.empty()) {
    log::Error(what + " " + note + "; the bundled resources are used");
    return {};
  }
  std::string files = PageNote("resourcesFiles");
  if (files.empty() || files == "0") {
    log::Error(what + " was not unpacked; the bundled resources are used");
    return {};
  }
  log::Info(what + ": " + files + " files, read in place of the bundled resources");
  return kPageResources;
}

// The bucket: the page's ?bucket=, else config.json's "bucket" (either absolute, or relative
// to the page), else the site's own bucket/ folder. An s3:// one is refused here with the
// reason, and its look-ups fault with it.
std::string PageBucket(const SiteConfig& config) {
  std::string given = PageParameter("bucket");
  const char* from = "?bucket=";
  if (given.empty() && !config.bucket.empty()) {
    given = config.bucket;
    from = "config.json";
  }
  std::string address = given.empty() ? std::string("bucket") : given;
  if (address.rfind("s3://", 0) == 0) {
    log::Error("storage: the bucket setting " + log::Quote(RedactAddress(address)) + " (" + from + ") is refused: " +
               cloud::detail::SignedRequestsRefusal());
    return address;
  }
  auto resolve = [](const std::string& relative) {
    std::string resolved(kParameterBytes, '\0');
    resolved.resize(std::size_t(std::max(vitrine_page_relative(relative.c_str(), resolved.data(), kParameterBytes), 0)));
    return resolved;
  };
  std::string resolved = resolve(address);
  if (resolved.empty()) {
    log::Error("storage: the bucket setting " + log::Quote(RedactAddress(address)) + " (" + from +
               ") is not an address; using the site's bucket/ folder");
    return resolve("bucket");
  }
  if (!given.empty()) log::Info("storage: the bucket is " + log::Quote(RedactAddress(resolved)) + " (" + from + ")");
  return resolved;
}

// The page's ?model= and the browser's languages.
ModelLink PageLink() {
  ModelLink link;
  link.model = PageParameter("model");
  if (link.model.empty()) return link;
  std::string languages(4096, '\0');
  languages.resize(std::size_t(std::max(vitrine_page_languages(languages.data(), int(languages.size())), 0)));
  for (std::size_t start = 0; start < languages.size();) {
    std::size_t end = std::min(languages.find('\n', start), languages.size());
    if (end > start) link.languages.push_back(languages.substr(start, end - start));
    start = end + 1;
  }
  return link;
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
  b.bucket = PageBucket(PageConfig());
  b.resources = PageResources();
  b.link = PageLink();
  b.video = media::WebVideoBackends();
  b.fonts = [] { return font::OpenFonts(BundledFonts()); };
  return b;
}

}  // namespace vitrine::app
