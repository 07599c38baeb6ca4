#include "app/screenshot.h"

#include <cmath>
#include <exception>

#include "platform/log/log.h"
#include "platform/render/offscreen.h"

namespace vitrine::app {

int WriteScreenshot(const Scene& scene, Vector2 size, const std::filesystem::path& file) {
  std::string error;
  auto offscreen = render::OffscreenRenderer::Create(error);
  if (!offscreen) {
    log::Error("screenshot " + log::Quote(file.string()) + ": no offscreen GL context: " + error);
    return 1;
  }
  render::Picture picture;
  try {
    picture = offscreen->Capture(scene, int(std::lround(size.x)), int(std::lround(size.y)));
  } catch (const std::exception& e) {
    log::Error("screenshot " + log::Quote(file.string()) + ": drawing failed: " + e.what());
    return 1;
  }
  if (!render::WritePng(file, picture, error)) {
    log::Error(error);
    return 1;
  }
  return 0;
}

}  // namespace vitrine::app
