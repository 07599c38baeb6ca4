#include "app/screenshot.h"

#include <cmath>
#include <exception>
#include <future>
#include <string>

#include "platform/log/log.h"
#include "platform/render/offscreen.h"

namespace vitrine::app {

namespace {

using MadeContext = Result<std::unique_ptr<render::OffscreenContext>>;

// The context PrepareScreenshots started making, until the first screenshot takes it.
std::future<MadeContext>& PendingContext() {
  static std::future<MadeContext> pending;
  return pending;
}

render::OffscreenRenderer*& Shared() {
  static render::OffscreenRenderer* shared = nullptr;
  return shared;
}

// The run's one offscreen renderer, made by the first screenshot (a GL context costs about
// 0.2 s; a script may take hundreds of pictures) in the context PrepareScreenshots made, if it
// did. It stays until the process ends: tearing a context down while the driver unloads is
// what crashes, and its GPU objects are released as their assets are (Renderer's sweep).
render::OffscreenRenderer* SharedRenderer(std::string& error, const std::shared_ptr<font::FontSet>& fonts) {
  render::OffscreenRenderer*& shared = Shared();
  if (!shared) {
    std::future<MadeContext>& pending = PendingContext();
    auto made = [&]() -> Result<std::unique_ptr<render::OffscreenRenderer>> {
      if (!pending.valid()) return render::OffscreenRenderer::Create(fonts);
      MadeContext context = pending.get();
      if (!context) return Fail(context.Error());
      return render::OffscreenRenderer::Create(fonts, std::move(*context));
    }();
    if (made) shared = std::move(*made).release();
    else error = made.Error();
  }
  return shared;
}

}  // namespace

void PrepareScreenshots() {
  if (Shared() || PendingContext().valid()) return;
  try {
    PendingContext() = std::async(std::launch::async, []() -> MadeContext {
      MadeContext made = render::OffscreenContext::Create();
      if (made) (*made)->Release();  // made current again on the thread that draws
      return made;
    });
  } catch (const std::exception&) {
    // No thread to be had: the first screenshot makes the context itself.
  }
}

void SettlePreparedScreenshots() {
  if (PendingContext().valid()) PendingContext().wait();
}

Result<void> DrawToPngFile(const Scene& scene, Vector2 size, const std::filesystem::path& file,
                           const std::shared_ptr<font::FontSet>& fonts) {
  std::string error;
  render::OffscreenRenderer* offscreen = SharedRenderer(error, fonts);
  if (!offscreen) return Fail("screenshot " + log::Quote(file.string()) + ": no offscreen GL context: " + error);
  render::Picture picture;
  try {
    picture = offscreen->Capture(scene, int(std::lround(size.x)), int(std::lround(size.y)));
  } catch (const std::exception& e) {
    return Fail("screenshot " + log::Quote(file.string()) + ": drawing failed: " + e.what());
  }
  return render::WritePng(file, picture);
}

int WriteScreenshot(const Scene& scene, Vector2 size, const std::filesystem::path& file,
                    const std::shared_ptr<font::FontSet>& fonts) {
  if (Result<void> written = DrawToPngFile(scene, size, file, fonts); !written) {
    log::Error(written.Error());
    return kScreenshotFailed;
  }
  return 0;
}

}  // namespace vitrine::app
