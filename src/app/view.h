#pragma once
// `vitrine view FILE`: one 3D object (.glb or .gltf) under the free-look camera, framed on its
// bounds, for catalogue authors; the same loader and renderer as the catalogue.
//
//   Scene& scene = engine.LoadScene([&](Scene& s) { BuildViewScene(s, *loaded.root); });
//   int status = RunView({.file = "Objects/globe.glb", .screenshot = "globe.png"});
//   int status = RunView({.file = "Objects/globe.glb", .openWindow = backends.openWindow});
//
// Framing: the object is placed so that the centre of its bounds sits at the free-look
// camera's starting height, a little below its eye line, and the camera starts in front of it
// (the object's front faces +z) at the distance that fits the front of its box into both the
// vertical and the horizontal field of view with a margin.
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "app/backends.h"
#include "platform/math/math.h"

namespace vitrine {
class Scene;
class SceneObject;
}  // namespace vitrine

namespace vitrine::font {
class FontSet;
}

namespace vitrine::app {

struct ViewOptions {
  std::filesystem::path file;
  Vector2 size{540, 960};
  std::optional<std::filesystem::path> screenshot;
  std::shared_ptr<font::FontSet> fonts;  // what text is measured and drawn in; none: the estimate
  WindowOpener openWindow;  // the platform's window (backends.h); empty: none
  float exposure = 1;       // the camera's (Camera::exposure)
};

// Adds the pivot, a copy of `object`, the camera and its free-look controller to `scene`,
// framed for a screen of `screen` pixels.
void BuildViewScene(Scene& scene, const SceneObject& object, Vector2 screen, float exposure = 1);

// Why `object` cannot be framed on a screen of `screen` pixels (the camera's distance and
// clip planes would not be finite numbers), or nothing when it can.
std::optional<std::string> FramingProblem(const SceneObject& object, Vector2 screen);

// With a screenshot: 0 when the picture was written. Without one: the object in a window
// (drag turns, the wheel and a pinch zoom, Space finds the pivot) until it is closed, then 0.
// 1 when the file does not load or its object cannot be framed (one line on stderr saying
// why) or no window can be opened; kScreenshotFailed (3) when the picture cannot be made or
// written.
int RunView(const ViewOptions& options);

}  // namespace vitrine::app
