#pragma once
// Drawing frames with no window: an offscreen GL context, the renderer and the frame's draw
// list together, and PNG files of the pictures.
//
//   auto offscreen = OffscreenRenderer::Create(fonts);   // fails when no GL is to be had
//   if (!offscreen) { log::Error(offscreen.Error()); return; }
//   Picture shot = (*offscreen)->Capture(*engine.ActiveScene(), 540, 960);
//   if (Result<void> written = WritePng("shot.png", shot); !written) log::Error(written.Error());
//
// Nothing here opens a display: the context is EGL's surfaceless one. Text is drawn in the
// fonts handed to Create (those the UI measures with), as bars when there are none.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/log/result.h"
#include "platform/render/offscreen_context.h"
#include "platform/render/renderer.h"
#include "platform/ui/graphic.h"

namespace vitrine {
class Scene;
}

namespace vitrine::render {

// 8-bit RGBA, rows top to bottom.
struct Picture {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgba;
};

class OffscreenRenderer {
 public:
  // Fails, saying why, when no context or no renderer can be made. Text is drawn in `fonts`
  // (the UI's measure's), as bars without them.
  static Result<std::unique_ptr<OffscreenRenderer>> Create(std::shared_ptr<font::FontSet> fonts);
  ~OffscreenRenderer();

  // Draws the scene as it is now (layout brought up to date, the draw list kept as the
  // frame's, see ui::FrameDrawList) and reads the picture back.
  Picture Capture(const Scene& scene, int width, int height);
  Renderer& GetRenderer() { return *renderer_; }
  ui::FrameDrawList& DrawList() { return drawList_; }
  std::string Description() const { return context_->Description(); }

 private:
  OffscreenRenderer() = default;
  std::unique_ptr<OffscreenContext> context_;
  std::unique_ptr<Renderer> renderer_;  // made and destroyed with the context current
  ui::FrameDrawList drawList_;
};

// Writes a PNG through a temporary file made exclusively beside it (never through a link),
// flushed and renamed into place only when complete, so a failure never leaves a half-written
// or damaged file at `path`. A symbolic link at `path` is followed; what it ends at must be a
// regular file or nothing: a folder, a device, a FIFO or a socket there is refused and left
// alone. A failure names the file and the problem.
Result<void> WritePng(const std::filesystem::path& path, const Picture& picture);
// The PNG bytes of a picture, encoded as WritePng encodes them (for a picture that goes
// somewhere other than a file: a page hands it to its script); a failure says why.
Result<std::string> EncodePng(const Picture& picture);
// Reads a PNG (or any picture stb_image reads) as RGBA; a failure names the file.
Result<Picture> ReadPicture(const std::filesystem::path& path);

}  // namespace vitrine::render
