#pragma once
// Pictures of a running app with no window: the current frame of a scene drawn offscreen and
// written as a PNG. Only a run that asks for a screenshot makes a GL context.
#include <filesystem>

#include "platform/math/math.h"

namespace vitrine {
class Scene;
}

namespace vitrine::app {

// Draws `scene` as it is now at `size` pixels and writes it to `file`. 0 on success; 1 with
// one error line (naming the file, or saying that no offscreen GL could be made) otherwise.
int WriteScreenshot(const Scene& scene, Vector2 size, const std::filesystem::path& file);

}  // namespace vitrine::app
