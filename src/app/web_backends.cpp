#include "app/web_backends.h"

#include <emscripten/console.h>
#include <emscripten/emscripten.h>
#include <emscripten/wget.h>

#include <cmath>
#include <optional>
#include <sstream>
#include <memory>
#include <string_view>

#include "app/inspect.h"
#include "app/runner.h"
#include "app/script.h"
#include "app/script_run.h"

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
#include "platform/ui/canvas.h"
#include "platform/ui/group.h"
#include "platform/ui/text.h"
#include "platform/web/web_window.h"
#include "platform/web/xr_device_web.h"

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
// Those of the fallbacks that are not in the data package: the site serves them as files of
// its fonts/ folder, fetched once the first frame is shown, so that the page's first picture
// does not wait for megabytes of scripts its first screens do not use.
#ifndef VITRINE_WEB_LATER_FONTS
#error "the build names the fallback fonts fetched after the first frame (VITRINE_WEB_LATER_FONTS)"
#endif
constexpr const char* kFontFolder = "/fonts/";
constexpr const char* kFontAddress = "fonts/";  // the site's folder, relative to the page

std::vector<std::string> Split(std::string_view list, const char* folder = kFontFolder) {
  std::vector<std::string> out;
  while (!list.empty()) {
    std::size_t bar = list.find('|');
    std::string_view name = list.substr(0, bar);
    if (!name.empty()) out.push_back(folder + std::string(name));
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
  files.later = Split(VITRINE_WEB_LATER_FONTS);
  return files;
}

// Fetches the later fonts one after another, in the fallback order (so a character two of
// them have is taken from the one fontconfig puts first, as on the desktop), each into
// /fonts/ whole or not at all, and tells the font set as each arrives. A font that cannot be
// fetched is an error line naming it and its address; its characters stay boxes.
struct LaterFonts {
  std::weak_ptr<font::FontSet> fonts;
  std::vector<std::string> names;  // file names, in the fallback order
  std::size_t next = 0;
  double startedMs = 0;

  static void Start(const std::shared_ptr<font::FontSet>& fonts) {
    auto* later = new LaterFonts{fonts, {}, 0, 0};
    for (const std::string& path : Split(VITRINE_WEB_LATER_FONTS, "")) later->names.push_back(path);
    later->FetchNext();
  }

  void FetchNext() {
    if (next >= names.size() || fonts.expired()) {
      delete this;
      return;
    }
    const std::string address = kFontAddress + names[next];
    const std::string file = kFontFolder + names[next];
    startedMs = emscripten_get_now();
    emscripten_async_wget2(
        address.c_str(), file.c_str(), "GET", "", this,
        [](unsigned, void* data, const char* path) {
          auto* self = static_cast<LaterFonts*>(data);
          if (auto fonts = self->fonts.lock()) {
            log::Info("font: " + log::Quote(path) + " arrived " +
                      std::to_string(int(emscripten_get_now() - self->startedMs)) + " ms after it was asked for");
            fonts->FallbackArrived(path);
          }
          ++self->next;
          self->FetchNext();
        },
        [](unsigned, void* data, int status) {
          auto* self = static_cast<LaterFonts*>(data);
          const std::string& name = self->names[self->next];
          log::Error("font: the fallback font " + log::Quote(name) + " could not be fetched from " +
                     log::Quote(kFontAddress + name) + " (" +
                     (status > 0 ? "HTTP " + std::to_string(status) : std::string("no answer")) +
                     "); characters only it has are drawn as boxes");
          ++self->next;
          self->FetchNext();
        },
        nullptr);
  }
};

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

// The page's side of scripted runs: window.vitrine.runScript(text, name) starts one and
// returns a promise of { status, output, errors }; window.vitrine.screenshots maps each
// `screenshot NAME` to its PNG in base64; window.vitrine.pageScript is the promise of the run
// ?script= asked for. Each call of the page's functions below goes into the app's exports.
EM_JS(void, vitrine_page_install_scripts, (), {
  const v = (window.vitrine = window.vitrine || {});
  v.screenshots = new Map();
  v.runs = new Map();
  v.nextRun = 1;
  const text = (value) => {
    const size = lengthBytesUTF8(value) + 1;
    const at = _malloc(size);
    stringToUTF8(value, at, size);
    return at;
  };
  v.start = (id, script, name) => {
    const s = text(script), n = text(name);
    try { _vitrine_page_script_start(id, s, n); } finally { _free(s); _free(n); }
  };
  // An object of the running scene as it stands, between frames and whoever has them (an XR
  // session's included): { active, position: [x, y, z] (world, metres), children: [names] },
  // or null where `path` names nothing.
  v.inspect = (path) => {
    const p = text(String(path));
    try { return JSON.parse(UTF8ToString(_vitrine_page_inspect(p))); } finally { _free(p); }
  };
  v.runScript = (script, name) => new Promise((resolve) => {
    const id = v.nextRun++;
    v.runs.set(id, resolve);
    v.start(id, String(script), name === undefined ? "page script" : String(name));
  });
});

// Fetches `address` (relative to the page) and starts it as run `id`; a failed fetch ends the
// run with status 2 and an error line naming the address and why. `name` must stay valid
// until the fetch ends (it is the page's parameter, kept by the window).
EM_JS(void, vitrine_page_fetch_script, (int id, const char* address, const char* name), {
  const v = window.vitrine;
  const shown = UTF8ToString(name);
  let url;
  try { url = new URL(UTF8ToString(address), document.baseURI).href; } catch (e) { url = null; }
  const fail = (why) => {
    const at = lengthBytesUTF8(why) + 1, message = _malloc(at);
    stringToUTF8(why, message, at);
    try { _vitrine_page_script_refuse(id, name, message); } finally { _free(message); }
  };
  if (!url) return fail("not an address");
  fetch(url, { cache: "no-store" })
    .then((response) => {
      if (!response.ok) throw new Error("HTTP " + response.status);
      return response.text();
    })
    .then((script) => v.start(id, script, shown), (error) => fail(error.message || String(error)));
});

EM_JS(int, vitrine_page_new_run, (), {
  const v = window.vitrine;
  const id = v.nextRun++;
  v.pageScript = new Promise((resolve) => v.runs.set(id, resolve));
  return id;
});

EM_JS(void, vitrine_page_script_ended, (int id, int status, const char* output, const char* errors), {
  const v = window.vitrine;
  const resolve = v.runs.get(id);
  v.runs.delete(id);
  if (resolve) resolve({ status: status, output: UTF8ToString(output), errors: UTF8ToString(errors) });
});

EM_JS(void, vitrine_page_picture, (const char* name, const unsigned char* bytes, int size), {
  const data = HEAPU8.subarray(bytes, bytes + size);
  let binary = "";
  for (let i = 0; i < data.length; i += 0x8000) binary += String.fromCharCode.apply(null, data.subarray(i, i + 0x8000));
  window.vitrine.screenshots.set(UTF8ToString(name), btoa(binary));
});

// One scripted run at a time, over the runner behind the page's engine, Advance called once per
// animation frame. Dumps and errors go to the console line by line as they come, and all of
// them to the run's promise; its end is the console line "script NAME: exit status N".
class PageScripts {
 public:
  PageScripts(web::WebWindow& window, std::shared_ptr<HeadlessRunner> runner) : window_(window), runner_(std::move(runner)) {}

  // The run's size, ?size=WxH, else the canvas's.
  void SetSize(std::optional<Vector2> size) { size_ = size; }

  // Holds the frames until the script `start` will bring arrives, so that it runs from the
  // state a headless run starts in (the start scene created, no frame run).
  void Hold() {
    held_ = true;
    window_.Drive([] {}, RunSize());
  }

  // Ends run `id` before it began, with status 2 and the line "script NAME: why"; frames held
  // for it go back to the page.
  void Refuse(int id, const std::string& name, const std::string& why) {
    const std::string line = "script " + log::Excerpt(name, 1024) + ": " + why;
    log::Error(line);
    if (held_ && !active_) window_.Drive(nullptr, {});
    held_ = false;
    Finish(id, name, 2, "", line + "\n");
  }

  void Start(int id, std::string text, std::string name) {
    if (active_) return Refuse(id, name, "another script is running; this one was not started");
    if (text.size() > kMaxScriptBytes)
      return Refuse(id, name, "holds more than " + std::to_string(kMaxScriptBytes) + " bytes");
    auto run = std::make_unique<Active>();
    run->id = id;
    run->name = name;
    ParsedScript script = ParseScript(text);
    const Vector2 size = RunSize();
    run->run = std::make_unique<ScriptRun>(
        *runner_, std::move(script), name, run->out, run->err,
        [this](const Scene& scene, Vector2 at, std::string_view shot) { return Screenshot(scene, at, shot); });
    active_ = std::move(run);
    log::Info("script " + log::Excerpt(name, 1024) + ": running at " + std::to_string(int(size.x)) + "x" +
              std::to_string(int(size.y)) + " pixels");
    window_.Drive([this] { Frame(); }, size);
    // A headless run's first frame, before the first command (--frames 1).
    if (held_) runner_->Step(1);
    held_ = false;
  }

 private:
  struct Active {
    int id = 0;
    std::string name;
    std::ostringstream out, err;
    std::size_t outShown = 0, errShown = 0;
    std::unique_ptr<ScriptRun> run;
  };

  Vector2 RunSize() const { return size_ ? *size_ : window_.DrawableSize(); }

 public:
  // window.vitrine.inspect's answer, JSON.
  std::string Inspect(std::string_view path) const {
    const SceneObject* object = runner_->Find(path);
    if (!object) return "null";
    const Vector3 p = object->GetTransform().Position();
    const Vector3 s = object->GetTransform().LocalScale();
    std::ostringstream out;
    out.precision(9);
    out << "{\"active\":" << (object->ActiveInHierarchy() ? "true" : "false") << ",\"position\":[" << p.x << ","
        << p.y << "," << p.z << "],\"localScale\":[" << s.x << "," << s.y << "," << s.z
        << "],\"rendered\":" << (IsRendered(*object) ? "true" : "false");
    if (const auto* text = object->GetComponent<ui::TextGraphic>()) out << ",\"text\":" << Quote(text->PlainText());
    // Whether a UI object shows on screen: active, its canvas enabled, not faded out.
    if (const auto* canvas = object->GetComponentInParent<ui::Canvas>())
      out << ",\"shown\":"
          << (object->ActiveInHierarchy() && canvas->IsActiveAndEnabled() && ui::EffectiveGroup(*object).alpha > 0 ? "true"
                                                                                                                  : "false");
    out << ",\"children\":[";
    const char* comma = "";
    for (const auto& child : object->Children()) {
      out << comma << Quote(child->Name());
      comma = ",";
    }
    out << "]}";
    return out.str();
  }

 private:

  void Frame() {
    if (!active_) return;
    std::optional<int> status = active_->run->Advance(emscripten_get_now() / 1000.0);
    Show(active_->out, active_->outShown, false);
    Show(active_->err, active_->errShown, true);
    if (!status) return;
    std::unique_ptr<Active> ended = std::move(active_);
    window_.Drive(nullptr, {});
    Finish(ended->id, ended->name, *status, ended->out.str(), ended->err.str());
  }

  // The lines of `stream` from `shown` on that are complete, to the console.
  static void Show(std::ostringstream& stream, std::size_t& shown, bool error) {
    const std::string all = stream.str();
    for (std::size_t end; (end = all.find('\n', shown)) != std::string::npos; shown = end + 1) {
      const std::string line = all.substr(shown, end - shown);
      if (error) emscripten_console_error(line.c_str());
      else emscripten_console_log(line.c_str());
    }
  }

  void Finish(int id, const std::string& name, int status, const std::string& out, const std::string& err) {
    emscripten_console_log(("script " + log::Excerpt(name, 1024) + ": exit status " + std::to_string(status)).c_str());
    vitrine_page_script_ended(id, status, out.c_str(), err.c_str());
  }

  Result<void> Screenshot(const Scene& scene, Vector2 size, std::string_view name) {
    const std::string shown = "screenshot " + log::Quote(std::string(name));
    Result<render::Picture> picture = window_.Capture(scene, int(std::lround(size.x)), int(std::lround(size.y)));
    if (!picture) return Fail(shown + ": " + picture.Error());
    Result<std::string> png = render::EncodePng(*picture);
    if (!png) return Fail(shown + ": " + png.Error());
    vitrine_page_picture(std::string(name).c_str(), reinterpret_cast<const unsigned char*>(png->data()), int(png->size()));
    log::Info(shown + ": " + std::to_string(picture->width) + "x" + std::to_string(picture->height) + ", " +
              std::to_string(png->size()) + " bytes, in window.vitrine.screenshots");
    return {};
  }

  web::WebWindow& window_;
  std::shared_ptr<HeadlessRunner> runner_;
  std::optional<Vector2> size_;
  std::unique_ptr<Active> active_;
  bool held_ = false;
};

PageScripts* gScripts = nullptr;  // the page's one, once its window runs

class WebAppWindow : public AppWindow {
 public:
  explicit WebAppWindow(std::unique_ptr<web::WebWindow> window) : window_(std::move(window)) {}
  ~WebAppWindow() override {
    if (gScripts == scripts_.get()) gScripts = nullptr;
  }
  Vector2 DrawableSize() const override { return window_->DrawableSize(); }
  void TakeRunner(std::shared_ptr<HeadlessRunner> runner) override { runner_ = std::move(runner); }
  // Returns at once: the page's animation frames run the loop, and `ended` is kept with it.
  void Run(Engine& engine, std::shared_ptr<font::FontSet> fonts, std::function<void(int)> ended) override {
    std::weak_ptr<font::FontSet> later = fonts;
    window_->Run(engine, std::move(fonts), std::move(ended));
    window_->AfterFirstFrame([later] {
      FitTextureSideToGl();  // the textures loaded from now on also fit what this WebGL takes
      if (auto fonts = later.lock()) LaterFonts::Start(fonts);
    });
    if (!runner_) return;
    scripts_ = std::make_unique<PageScripts>(*window_, runner_);
    gScripts = scripts_.get();
    vitrine_page_install_scripts();
    std::string size = PageParameter("size");
    int width = 0, height = 0;
    if (!size.empty()) {
      if (ParseScreenSize(size, width, height)) scripts_->SetSize(Vector2{float(width), float(height)});
      else log::Error("script: the size " + log::Quote(size) + " (?size=) is not WIDTHxHEIGHT in pixels (each 1 to 8192); the canvas's size is used");
    }
    std::string script = PageParameter("script");
    if (script.empty()) return;
    const int id = vitrine_page_new_run();
    scripts_->Hold();
    if (script.front() == '/') {
      // A path inside the packaged files.
      Result<std::string> text = ReadScriptFile(script);
      if (!text) scripts_->Refuse(id, script, text.Error());
      else scripts_->Start(id, std::move(*text), script);
    } else {
      pageScript_ = script;
      vitrine_page_fetch_script(id, pageScript_.c_str(), pageScript_.c_str());
    }
  }

 private:
  std::unique_ptr<web::WebWindow> window_;
  std::shared_ptr<HeadlessRunner> runner_;
  std::unique_ptr<PageScripts> scripts_;
  std::string pageScript_;  // ?script=, while its fetch runs
};

}  // namespace

}  // namespace vitrine::app

// What the page's window.vitrine calls to start a run (the script's whole text and its name).
extern "C" EMSCRIPTEN_KEEPALIVE void vitrine_page_script_start(int id, const char* text, const char* name) {
  if (vitrine::app::gScripts) vitrine::app::gScripts->Start(id, text, name);
}

// What window.vitrine.inspect calls; the answer lasts until the next call.
extern "C" EMSCRIPTEN_KEEPALIVE const char* vitrine_page_inspect(const char* path) {
  static std::string answer;
  answer = vitrine::app::gScripts ? vitrine::app::gScripts->Inspect(path) : "null";
  return answer.c_str();
}

// What it calls when the script could not be had (a fetch that failed): `why`.
extern "C" EMSCRIPTEN_KEEPALIVE void vitrine_page_script_refuse(int id, const char* name, const char* why) {
  if (vitrine::app::gScripts) vitrine::app::gScripts->Refuse(id, name, std::string("cannot be fetched: ") + why);
}

namespace vitrine::app {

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
  // AR on the browser's WebXR where it offers immersive-ar (its answer comes before any tap
  // can open the panel), else the simulated device (a desktop browser, one without WebXR).
  // ?ar=simulated keeps the simulated device even where WebXR is there.
  const std::string arChoice = PageParameter("ar");
  if (arChoice == "simulated") {
    log::Info("AR: the simulated device, as the page asks (?ar=simulated)");
    return b;
  }
  if (!arChoice.empty() && arChoice != "webxr")
    log::Warning("page: ?ar=" + log::Quote(arChoice) + " is not a choice of AR device (webxr or simulated); WebXR where the browser has it");
  web::ProbeXr();
  ar::SetDeviceChooser([]() -> std::unique_ptr<ar::ArDevice> {
    if (!web::XrAvailable()) return nullptr;
    return web::MakeXrDevice();
  });
  return b;
}

}  // namespace vitrine::app
