#pragma once
// The user interface part of a frame: a draw list's items back to front over what the cameras
// drew, each clipped by its scissor rect. Quads (solid or textured), text through the
// TextPainter, a focused field's caret, and camera views, which it hands back to the renderer
// to draw in their turn. Items under an opaque solid picture that covers the whole screen are
// not drawn. It reads only the items (ui::DrawKind), never the widgets behind them.
//
//   UiPass pass(flavor, MakeTextPainter(fonts));
//   pass.Draw(frame.items, size, cache, [&](const ui::DrawItem& view) { /* its camera */ });
#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

#include "platform/math/math.h"
#include "platform/render/gl_objects.h"
#include "platform/render/gpu_cache.h"
#include "platform/render/gpu_program.h"
#include "platform/render/text_painter.h"
#include "platform/ui/graphic.h"

namespace vitrine::render {

// The picture drawn and the screen it was laid out for: the target may be smaller than the
// screen (scaled down to what GL draws), never larger.
struct FrameSize {
  int width = 0, height = 0;              // of the target, in its pixels
  int screenWidth = 0, screenHeight = 0;  // of the screen the UI and the cameras were laid out for
  // A rect in screen pixels as pixels of the target.
  Rect ToTarget(const Rect& r) const;
};

class UiPass {
 public:
  UiPass(GlslFlavor flavor, std::unique_ptr<TextPainter> text);  // throws when the program does not build

  void SetTextPainter(std::unique_ptr<TextPainter> painter) { text_ = std::move(painter); }

  // Draws the items into the bound framebuffer; `drawView` draws a camera view's camera
  // (item.kind == CameraView with a camera), after which the UI's state is set again.
  void Draw(const std::vector<ui::DrawItem>& items, const FrameSize& size, GpuCache& cache,
            const std::function<void(const ui::DrawItem&)>& drawView);

  std::size_t quads = 0;  // quads drawn since the count was last reset

 private:
  struct Vertex {
    float x, y, u, v, r, g, b, a;
  };

  // A solid, opaque, unturned quad over the whole screen: nothing before it can be seen.
  static bool CoversTheScreen(const ui::DrawItem& item, const FrameSize& size);
  void Begin(const FrameSize& size);
  void Flush(unsigned texture, int mode, GpuCache& cache);
  void AddQuad(const Rect& r, const Rect& uv, Color c, const Matrix4x4& m);

  UiProgram program_;
  GlVertexArray vao_;
  GlBuffer buffer_;
  std::unique_ptr<TextPainter> text_;
  std::vector<Vertex> vertices_;  // of the quads being gathered; kept from frame to frame
};

}  // namespace vitrine::render
