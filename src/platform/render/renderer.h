#pragma once
// The OpenGL renderer: draws a scene's cameras and its user interface into a multisampled
// framebuffer of its own, then hands the picture to a surface (a window's framebuffer, or
// pixels read back for a PNG). It reads the scene and never changes it.
//
//   auto context = OffscreenContext::Create(error);         // or the window's context
//   Renderer renderer(context->Flavor(), fonts);            // with that context current
//   engine.SetService<ui::FrameDrawList>(&drawList);
//   engine.drawHook = [&](Scene& s) {
//     renderer.Draw(s, drawList.Build(s), width, height);   // the frame's one draw list
//     renderer.Present(0);                                  // into the window
//   };
//   std::vector<std::uint8_t> rgba = renderer.ReadPixels(); // or back into memory
//
// A frame: every camera of CamerasInDrawOrder that is not shownInView into its viewport
// (cleared as it says), drawing
// the active mesh renderers it sees (opaque and masked first, then blended ones back to
// front with depth writes off; double-sided materials without culling); then the UI items back
// to front (images, text through the TextPainter, the focused text field's caret, and a
// ui::CameraView's camera drawn into the view's rect in its turn), each clipped by its scissor
// rect; items under a solid opaque image that covers the whole screen are not drawn. Light is linear; textures glTF marks as colour (base colour,
// emissive) and UI pictures are decoded as sRGB; the framebuffer stores sRGB.
//
// GPU resources: one texture per shared Texture and one vertex buffer per shared Mesh, made
// on first draw and keyed by the asset's identity (clones of an object share them); freed at
// the start of the first frame after the asset is gone, and all of them with the renderer. A
// Texture whose version changed is uploaded again. Main thread only, its context current.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/math/math.h"
#include "platform/render/shaders.h"
#include "platform/render/text_painter.h"
#include "platform/scene/graphics.h"
#include "platform/scene/render_components.h"
#include "platform/ui/camera_view.h"
#include "platform/ui/graphic.h"

namespace vitrine {
class Scene;
}

namespace vitrine::font {
class FontSet;
}

namespace vitrine::render {

// The one light of a scene and the ambient around it, in linear light.
struct Lighting {
  Vector3 direction{0.35f, -0.8f, 0.5f};  // the way the light travels
  Vector3 color{2.6f, 2.5f, 2.35f};       // colour times intensity
  Vector3 sky{0.42f, 0.46f, 0.55f};       // ambient from above
  Vector3 ground{0.16f, 0.14f, 0.12f};    // ambient from below
};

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
  void SetTextPainter(std::unique_ptr<TextPainter> painter) { text_ = std::move(painter); }

  // One frame of `width` x `height` pixels; `ui` is the frame's draw list of the scene.
  void Draw(const Scene& scene, const std::vector<ui::DrawItem>& ui, int width, int height);
  // Copies the last frame into a framebuffer (0: the window's default one) of the same size.
  // One that stores sRGB (a window asked for an sRGB-capable one) takes it in one blit.
  void Present(unsigned framebuffer);
  // The last frame as 8-bit RGBA (sRGB-encoded), rows top to bottom, of DrawnWidth() x
  // DrawnHeight() pixels.
  std::vector<std::uint8_t> ReadPixels();
  // The size the last frame was drawn at: the size asked for, unless that is larger than this
  // GL draws (its viewport, renderbuffer and texture limits); then it is scaled down to fit,
  // keeping its proportions, with a warning each time the screen grows past the limit (not on
  // every frame of a resize). The UI and the cameras are laid out for the size asked for
  // either way, and Present stretches the picture over it.
  int DrawnWidth() const { return width_; }
  int DrawnHeight() const { return height_; }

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
  struct GpuTexture {
    std::weak_ptr<const Texture> owner;
    unsigned id = 0;
    std::uint64_t version = 0;
    int width = 0, height = 0;  // of the last upload
    bool changes = false;       // uploaded more than once: a changeable texture, no mipmaps
  };
  struct GpuMesh {
    std::weak_ptr<const Mesh> owner;
    unsigned vao = 0, vertices = 0, indices = 0;
  };
  struct Program {
    unsigned id = 0;
    std::map<std::string, int> uniforms;
    int Uniform(const char* name);
  };
  struct UiVertex {
    float x, y, u, v, r, g, b, a;
  };

  void Target(int width, int height);
  // A rect in screen pixels as pixels of the target it is drawn into.
  Rect ToTarget(const Rect& r) const;
  bool DirectPresent(unsigned framebuffer);
  void FreeTarget();
  void Sweep();
  unsigned TextureFor(const std::shared_ptr<const Texture>& texture, bool srgb);
  const GpuMesh* MeshFor(const std::shared_ptr<const Mesh>& mesh);
  void DrawCameras(const Scene& scene);
  // One camera into the viewport (x, y, w, h), drawing only inside the scissor rect.
  void DrawCamera(const Camera& camera, int x, int y, int w, int h, int sx, int sy, int sw, int sh);
  void DrawCameraView(const ui::CameraView& view, const ui::DrawItem& item);
  // A solid, opaque, unturned image over the whole screen: nothing before it can be seen.
  bool CoversTheScreen(const ui::DrawItem& item) const;
  void DrawUi(const Scene& scene, const std::vector<ui::DrawItem>& items);
  void DrawQuads(const std::vector<UiVertex>& vertices, unsigned texture, int mode);
  static void AddQuad(std::vector<UiVertex>& out, const Rect& r, const Rect& uv, Color c, const Matrix4x4& m);

  GlslFlavor flavor_;
  Program mesh_, ui_;
  unsigned uiVao_ = 0, uiBuffer_ = 0, white_ = 0;
  unsigned msaaFbo_ = 0, msaaColor_ = 0, msaaDepth_ = 0, resolveFbo_ = 0, resolveColor_ = 0;
  int width_ = 0, height_ = 0, samples_ = 0;  // of the target
  int screenWidth_ = 0, screenHeight_ = 0;      // of the screen the frame was laid out for
  int maxWidth_ = 1, maxHeight_ = 1;            // the largest target this GL takes
  bool clamped_ = false;                        // the last frame was drawn smaller: warned
  std::map<std::pair<const Texture*, bool>, GpuTexture> textures_;
  std::map<const Mesh*, GpuMesh> meshes_;
  std::unique_ptr<TextPainter> text_;
  std::vector<MeshRenderer*> renderers_;  // this frame's drawable mesh renderers
  Stats stats_;
  enum class Direct { Unknown, Yes, No };
  Direct direct_ = Direct::Unknown;  // whether Present's target takes the one-blit resolve
};

}  // namespace vitrine::render
