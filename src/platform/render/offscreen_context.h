#pragma once
// An OpenGL context with no window and no display server: EGL on Mesa's surfaceless platform,
// desktop OpenGL 3.3 core. It draws only into framebuffers the renderer makes; nothing is
// shown. The window backend makes its own context instead; the renderer does not care which.
//
//   auto context = OffscreenContext::Create();   // about 40 ms on llvmpipe
//   if (!context) { log::Error(context.Error()); return; }
//   Renderer renderer((*context)->Flavor());     // with the context current
//
// Ownership: the context lives as long as the object; destroy every GL object made in it
// (the renderer) first.
#include <memory>
#include <string>

#include "platform/log/result.h"
#include "platform/render/shaders.h"

namespace vitrine::render {

class OffscreenContext {
 public:
  // A current context, or a failure saying what went wrong.
  static Result<std::unique_ptr<OffscreenContext>> Create();
  ~OffscreenContext();
  OffscreenContext(const OffscreenContext&) = delete;
  OffscreenContext& operator=(const OffscreenContext&) = delete;

  void MakeCurrent();
  GlslFlavor Flavor() const { return GlslFlavor::Desktop330; }
  // GL_VERSION and GL_RENDERER, for a log line.
  std::string Description() const;
  // How many contexts this process has made so far.
  static int Made();

 private:
  OffscreenContext() = default;
  // EGL's display and context (the browser build has neither).
  [[maybe_unused]] void* display_ = nullptr;
  [[maybe_unused]] void* context_ = nullptr;
};

}  // namespace vitrine::render
