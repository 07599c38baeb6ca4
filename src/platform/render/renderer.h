#pragma once
// The OpenGL renderer: draws a frame (the cameras, the mesh renderers they see and the user
// interface, ui::DrawFrame) into a multisampled framebuffer of its own, then hands the picture
// to a surface (a window's framebuffer, or pixels read back for a PNG). It reads the frame and
// never changes it; it neither walks the scene nor knows the widgets (the draw list says what
// each item draws).
//
//   auto context = OffscreenContext::Create();              // or the window's context
//   Renderer renderer((*context)->Flavor(), fonts);         // with that context current
//   engine.SetService<ui::FrameDrawList>(&drawList);
//   engine.drawHook = [&](Scene& s) {
//     drawList.Build(s);                                    // the frame's one walk
//     renderer.Draw(drawList.Frame(), width, height);
//     renderer.Present(0);                                  // into the window
//   };
//   std::vector<std::uint8_t> rgba = renderer.ReadPixels(); // or back into memory
//
// A frame: every camera of the frame that is not shownInView into its viewport (cleared as it
// says), drawing the mesh renderers it sees (mesh_pass.h); then the UI items back to front
// (ui_pass.h), a camera view's camera drawn into the view's rect in its turn. Light is linear;
// textures glTF marks as colour (base colour, emissive) and UI pictures are decoded as sRGB;
// the framebuffer stores sRGB.
//
// GPU resources live in its GpuCache (gpu_cache.h): made on first draw, keyed by the asset's
// identity, freed at the start of the first frame after the asset is gone, and all of them
// with the renderer. Main thread only, its context current.
//
// Parts: gl_objects.h (GL names that delete themselves), gpu_program.h (programs and their
// uniform locations), gpu_cache.h, mesh_pass.h, ui_pass.h; this file: the target, the frame,
// Present and ReadPixels.
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "platform/math/math.h"
#include "platform/render/gl_objects.h"
#include "platform/render/gpu_cache.h"
#include "platform/render/gpu_program.h"
#include "platform/render/mesh_pass.h"
#include "platform/render/shaders.h"
#include "platform/render/text_painter.h"
#include "platform/render/ui_pass.h"
#include "platform/ui/graphic.h"

namespace vitrine::font {
class FontSet;
}

namespace vitrine::render {

class Renderer {
 public:
  // Needs a current GL 3.3 core or ES 3.0 context of the flavour; throws std::runtime_error
  // naming the shader and GL's message when a program does not build. Text is drawn in
  // `fonts` (give it the font set the UI's text measure uses); without fonts, as bars.
  Renderer(GlslFlavor flavor, std::shared_ptr<font::FontSet> fonts);
  ~Renderer();
  Renderer(const Renderer&) = delete;
  Renderer& operator=(const Renderer&) = delete;

  Lighting lighting;
  void SetTextPainter(std::unique_ptr<TextPainter> painter) { ui_.SetTextPainter(std::move(painter)); }

  // One frame of `width` x `height` pixels.
  void Draw(const ui::DrawFrame& frame, int width, int height);
  // Copies the last frame into a framebuffer (0: the window's default one) of the same size.
  // On the desktop a pass of ours resolves the samples straight into it, in linear light,
  // encoded by a framebuffer that stores sRGB (a window asked for an sRGB-capable one) and by
  // the pass for one that does not. On ES (a browser canvas, which never stores sRGB) the
  // samples are resolved by a blit and the picture, kept in linear light there, is drawn over
  // the canvas by a small program that encodes it to sRGB bytes; a blit would copy the linear
  // values, too dark.
  void Present(unsigned framebuffer);
  // The last frame as 8-bit RGBA (sRGB-encoded), rows top to bottom, of DrawnWidth() x
  // DrawnHeight() pixels.
  std::vector<std::uint8_t> ReadPixels();
  // The size the last frame was drawn at: the size asked for, unless that is larger than this
  // GL draws (its viewport, renderbuffer and texture limits); then it is scaled down to fit,
  // keeping its proportions, with a warning each time the screen grows past the limit (not on
  // every frame of a resize). The UI and the cameras are laid out for the size asked for
  // either way, and Present stretches the picture over it.
  int DrawnWidth() const { return size_.width; }
  int DrawnHeight() const { return size_.height; }

  struct Stats {
    std::size_t textures = 0;  // live GPU textures
    std::size_t meshes = 0;    // live GPU vertex buffers
    std::size_t uploads = 0;   // texture and mesh uploads since the renderer was made
    std::size_t inPlaceUploads = 0;  // of them, pictures written into a texture of their size
    std::size_t meshDraws = 0; // sub-meshes drawn in the last frame
    std::size_t uiQuads = 0;   // quads of the last frame's user interface
  };
  Stats GetStats() const;

 private:
  // The multisampled picture (its colour a texture on the desktop, which our resolve pass
  // reads; a renderbuffer on ES) and the single-sampled one it resolves into; on ES, made on
  // the first read back, the 8-bit picture the present pass encodes it into for reading.
  struct Target {
    GlTexture msaaTexture;
    GlRenderbuffer msaaColor, msaaDepth;
    GlTexture resolveColor;  // a texture, so that the ES present pass can sample it
    GlFramebuffer msaa, resolve;
    GlRenderbuffer encodedColor;
    GlFramebuffer encoded;
  };

  void MakeTarget(int width, int height);
  void DrawResolvePass(unsigned framebuffer, bool srgbTarget);
  bool StoresSrgb(unsigned framebuffer);
  void DrawPresentPass(unsigned framebuffer, int width, int height, bool stretched);
  void DrawCameraView(const ui::DrawItem& item, const std::vector<MeshRenderer*>& renderers);

  GlslFlavor flavor_;
  GpuCache cache_;
  MeshPass mesh_;
  UiPass ui_;
  Target target_;
  FrameSize size_;                              // of the target and of the screen laid out for
  int samples_ = 0;
  int maxWidth_ = 1, maxHeight_ = 1;            // the largest target this GL takes
  bool clamped_ = false;                        // the last frame was drawn smaller: warned
  bool srgbTargetKnown_ = false, srgbTarget_ = false;  // whether the last target presented to
  unsigned srgbTargetOf_ = 0;                          // stores sRGB, and which one it was
  std::unique_ptr<PresentProgram> present_;  // ES only, made on the first Present
  // Desktop only, made when first needed: into a target that stores sRGB, and into one that
  // does not; for resolveSamples_ samples.
  std::unique_ptr<ResolveProgram> resolve_[2];
  int resolveSamples_ = 0;
  GlVertexArray presentVao_;
};

}  // namespace vitrine::render
