#pragma once
// Pictures of a running app with no window: the current frame of a scene drawn offscreen and
// written as a PNG. Only a run that asks for a screenshot makes a GL context, and only one.
#include <filesystem>
#include <memory>

#include "platform/log/result.h"
#include "platform/math/math.h"

namespace vitrine {
class Scene;
}

namespace vitrine::font {
class FontSet;
}

namespace vitrine::app {

// The exit status of a run whose picture could not be made or written.
inline constexpr int kScreenshotFailed = 3;

// Draws `scene` as it is now at `size` pixels and writes it to `file` as a PNG; a failure
// names the file and says why (no offscreen GL could be made, drawing failed, the file cannot
// be written). The first call makes the run's one offscreen GL context; later calls draw in it.
// Text is drawn in `fonts` (those the scene's text measure uses); the first call's fonts stay
// with the context.
Result<void> DrawToPngFile(const Scene& scene, Vector2 size, const std::filesystem::path& file,
                           const std::shared_ptr<font::FontSet>& fonts);

// DrawToPngFile for a run's exit status: 0 on success; kScreenshotFailed with its failure as
// one error line otherwise.
int WriteScreenshot(const Scene& scene, Vector2 size, const std::filesystem::path& file,
                    const std::shared_ptr<font::FontSet>& fonts);

}  // namespace vitrine::app
