#include "app/screenshot.h"

#include <cmath>
#include <exception>

#include "platform/log/log.h"
#include "platform/render/offscreen.h"

namespace vitrine::app {

namespace {

// The run's one offscreen renderer, made by the first screenshot (a GL context costs about
// 0.2 s; a script may take hundreds of pictures). It stays until the process ends: tearing a
// context down while the driver unloads is what crashes, and its GPU objects are released as
// their assets are (Renderer's sweep).
render::OffscreenRenderer* SharedRenderer(std::string& error, const std::shared_ptr<font::FontSet>& fonts) {
  static render::OffscreenRenderer* shared = nullptr;
  if (!shared) {
    if (auto made = render::OffscreenRenderer::Create(fonts)) shared = std::move(*made).release();
    else error = made.Error();
  }
  return shared;
}

}  // namespace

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
