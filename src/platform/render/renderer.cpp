#include "platform/render/renderer.h"

#include "platform/render/gl.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

#include "platform/font/layout.h"
#include "platform/log/log.h"
#include "platform/render/font_text_painter.h"
#include "platform/scene/render_components.h"

namespace vitrine::render {

namespace {

#if defined(__EMSCRIPTEN__)
// WebGL 2 has no multisampled textures; the ES flavour never makes one.
constexpr GLenum kMultisampledTexture = 0x9100;
void MakeMultisampledTexture(unsigned, int, GLenum, int, int) {}
int MaxTextureSamples() { return 0; }
#else
constexpr GLenum kMultisampledTexture = GL_TEXTURE_2D_MULTISAMPLE;
// Fixed sample locations: the depth renderbuffer beside it must have the same.
void MakeMultisampledTexture(unsigned id, int samples, GLenum format, int width, int height) {
  glBindTexture(GL_TEXTURE_2D_MULTISAMPLE, id);
  glTexImage2DMultisample(GL_TEXTURE_2D_MULTISAMPLE, samples, format, width, height, GL_TRUE);
  glBindTexture(GL_TEXTURE_2D_MULTISAMPLE, 0);
}
int MaxTextureSamples() {
  GLint samples = 0;
  glGetIntegerv(GL_MAX_COLOR_TEXTURE_SAMPLES, &samples);
  return int(samples);
}
#endif

}  // namespace

// Text in the fonts handed in (the ones the UI measures with); bars without any.
Renderer::Renderer(GlslFlavor flavor, std::shared_ptr<font::FontSet> fonts)
    : flavor_(flavor), mesh_(flavor), ui_(flavor, MakeTextPainter(std::move(fonts))) {
  // The largest picture this GL draws: its viewport, renderbuffer and texture limits.
  GLint viewport[2] = {0, 0}, renderbuffer = 0, texture = 0;
  glGetIntegerv(GL_MAX_VIEWPORT_DIMS, viewport);
  glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &renderbuffer);
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &texture);
  maxWidth_ = std::max(1, std::min({int(viewport[0]), int(renderbuffer), int(texture)}));
  maxHeight_ = std::max(1, std::min({int(viewport[1]), int(renderbuffer), int(texture)}));
}

Renderer::~Renderer() = default;

void Renderer::MakeTarget(int width, int height) {
  if (width == size_.width && height == size_.height && target_.msaa) return;
  target_ = Target{};
  size_.width = size_.height = 0;
  GLint maxSamples = 0;
  glGetIntegerv(GL_MAX_SAMPLES, &maxSamples);
  samples_ = std::min(4, int(maxSamples));
  const bool ownResolve = flavor_ == GlslFlavor::Desktop330;
  if (ownResolve) {
    samples_ = std::max(1, std::min(samples_, MaxTextureSamples()));
  }
  // The desktop keeps the picture as sRGB bytes, blended in linear light by the framebuffer.
  // On ES the picture is kept in linear light at 10 bits a channel instead, and the present
  // pass encodes it: a browser on a CPU rasteriser spends several times as long drawing into
  // and resolving a multisampled sRGB buffer as a plain one (at 540 x 960, about 60 ms of its
  // GPU thread a frame against 13). The blending is the same, in linear light; an 8-bit sRGB
  // colour comes back from 10 linear bits as it was above level 33 and within one or two
  // levels below it. Two bits of alpha are enough: every draw blends with its own alpha and
  // the picture stays opaque.
  const bool linear = flavor_ == GlslFlavor::Es300;
  const GLenum colorFormat = linear ? GL_RGB10_A2 : GL_SRGB8_ALPHA8;
  Target t;
  // On the desktop the samples are kept in a texture, which our resolve pass reads: the
  // driver's own resolve (a blit) compiles shaders of its own in every process on a CPU
  // rasteriser, about 90 ms. ES (WebGL 2) has no multisampled textures and blits.
  if (ownResolve) {
    t.msaaTexture = GlTexture::Make();
    MakeMultisampledTexture(t.msaaTexture.Id(), samples_, colorFormat, width, height);
  } else {
    t.msaaColor = GlRenderbuffer::Make();
    glBindRenderbuffer(GL_RENDERBUFFER, t.msaaColor.Id());
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples_, colorFormat, width, height);
  }
  t.msaaDepth = GlRenderbuffer::Make();
  glBindRenderbuffer(GL_RENDERBUFFER, t.msaaDepth.Id());
  glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples_, GL_DEPTH_COMPONENT24, width, height);
  t.msaa = GlFramebuffer::Make();
  glBindFramebuffer(GL_FRAMEBUFFER, t.msaa.Id());
  if (ownResolve)
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, kMultisampledTexture, t.msaaTexture.Id(), 0);
  else
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, t.msaaColor.Id());
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, t.msaaDepth.Id());
  if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
    throw std::runtime_error("renderer: the multisampled framebuffer of " + std::to_string(width) + " x " +
                             std::to_string(height) + " pixels is not complete");
  t.resolveColor = GlTexture::Make();
  glBindTexture(GL_TEXTURE_2D, t.resolveColor.Id());
  glTexImage2D(GL_TEXTURE_2D, 0, GLint(colorFormat), width, height, 0, GL_RGBA,
               linear ? GL_UNSIGNED_INT_2_10_10_10_REV : GL_UNSIGNED_BYTE, nullptr);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glBindTexture(GL_TEXTURE_2D, 0);
  t.resolve = GlFramebuffer::Make();
  glBindFramebuffer(GL_FRAMEBUFFER, t.resolve.Id());
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, t.resolveColor.Id(), 0);
  if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
    throw std::runtime_error("renderer: the resolve framebuffer is not complete");
  target_ = std::move(t);
  size_.width = width;
  size_.height = height;
}

void Renderer::Draw(const ui::DrawFrame& frame, int width, int height) {
  if (width <= 0 || height <= 0) return;
  cache_.Sweep();
  // A screen larger than GL can draw is drawn smaller, in the same proportions, and stretched
  // back over the screen by Present.
  double fit = std::min({1.0, double(maxWidth_) / width, double(maxHeight_) / height});
  int w = std::clamp(int(std::floor(width * fit)), 1, maxWidth_), h = std::clamp(int(std::floor(height * fit)), 1, maxHeight_);
  const bool clamped = w != width || h != height;
  if (clamped && !clamped_)
    log::Warning("renderer: the screen of " + std::to_string(width) + " x " + std::to_string(height) +
                 " pixels is drawn at " + std::to_string(w) + " x " + std::to_string(h) + ": this GL draws at most " +
                 std::to_string(maxWidth_) + " x " + std::to_string(maxHeight_));
  clamped_ = clamped;
  size_.screenWidth = width;
  size_.screenHeight = height;
  MakeTarget(w, h);
  mesh_.draws = ui_.quads = 0;
  glBindFramebuffer(GL_FRAMEBUFFER, target_.msaa.Id());
  if (flavor_ == GlslFlavor::Desktop330) glEnable(GL_FRAMEBUFFER_SRGB);
  glDisable(GL_SCISSOR_TEST);
  glViewport(0, 0, width, height);
  glClearColor(0, 0, 0, 1);
  glDepthMask(GL_TRUE);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

  Vector2 screen{float(size_.screenWidth), float(size_.screenHeight)};
  for (Camera* camera : frame.cameras) {
    if (camera->shownInView) continue;  // drawn where its view lies in the UI
    Rect px = size_.ToTarget(camera->PixelRect(screen));
    int x = int(std::lround(px.x)), y = int(std::lround(px.y));
    PixelBox box{x, y, int(std::lround(px.x + px.width)) - x, int(std::lround(px.y + px.height)) - y};
    mesh_.Draw(*camera, box, box, frame.meshRenderers, lighting, cache_);
  }
  ui_.Draw(frame.items, size_, cache_, [&](const ui::DrawItem& item) { DrawCameraView(item, frame.meshRenderers); });
}

void Renderer::DrawCameraView(const ui::DrawItem& item, const std::vector<MeshRenderer*>& renderers) {
  const Rect r = size_.ToTarget(item.screenRect);
  int x = int(std::lround(r.x)), y = int(std::lround(r.y));
  PixelBox view{x, y, int(std::lround(r.x + r.width)) - x, int(std::lround(r.y + r.height)) - y};
  PixelBox scissor = view;
  if (item.clip) {
    const Rect c = size_.ToTarget(*item.clip);
    int x0 = std::max(x, int(std::floor(c.x))), y0 = std::max(y, int(std::floor(c.y)));
    int x1 = std::min(x + view.width, int(std::ceil(c.x + c.width)));
    int y1 = std::min(y + view.height, int(std::ceil(c.y + c.height)));
    scissor = {x0, y0, x1 - x0, y1 - y0};
  }
  glDisable(GL_BLEND);
  mesh_.Draw(*item.camera, view, scissor, renderers, lighting, cache_);
}

void Renderer::Present(unsigned framebuffer) {
  if (!target_.msaa) return;
  const unsigned resolve = target_.resolve.Id();
  const int w = size_.width, h = size_.height;
  const bool stretched = size_.screenWidth != w || size_.screenHeight != h;
  if (flavor_ == GlslFlavor::Desktop330) {
    if (framebuffer != resolve && !stretched) {
      // Straight into the target, encoded by it when it stores sRGB and by the pass otherwise.
      DrawResolvePass(framebuffer, StoresSrgb(framebuffer));
    } else {
      DrawResolvePass(resolve, true);
      if (framebuffer != resolve) {
        // Drawn smaller than the screen: the resolved sRGB bytes stretched over it as they are.
        glDisable(GL_FRAMEBUFFER_SRGB);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, resolve);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, framebuffer);
        glBlitFramebuffer(0, 0, w, h, 0, 0, size_.screenWidth, size_.screenHeight, GL_COLOR_BUFFER_BIT, GL_LINEAR);
      }
    }
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    return;
  }
  glBindFramebuffer(GL_READ_FRAMEBUFFER, target_.msaa.Id());
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, resolve);
  glBlitFramebuffer(0, 0, w, h, 0, 0, w, h, GL_COLOR_BUFFER_BIT, GL_NEAREST);
  if (framebuffer != resolve) DrawPresentPass(framebuffer, size_.screenWidth, size_.screenHeight, stretched);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

void Renderer::DrawResolvePass(unsigned framebuffer, bool srgbTarget) {
  if (resolveSamples_ != samples_) {
    resolve_[0].reset();
    resolve_[1].reset();
    resolveSamples_ = samples_;
  }
  std::unique_ptr<ResolveProgram>& resolve = resolve_[srgbTarget ? 0 : 1];
  if (!resolve) resolve = std::make_unique<ResolveProgram>(samples_, !srgbTarget);
  if (!presentVao_) presentVao_ = GlVertexArray::Make();
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
  glViewport(0, 0, size_.width, size_.height);
  glDisable(GL_SCISSOR_TEST);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_BLEND);
  glDisable(GL_CULL_FACE);
  if (srgbTarget) glEnable(GL_FRAMEBUFFER_SRGB);
  else glDisable(GL_FRAMEBUFFER_SRGB);
  glUseProgram(resolve->program.Id());
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(kMultisampledTexture, target_.msaaTexture.Id());
  glBindVertexArray(presentVao_.Id());
  glDrawArrays(GL_TRIANGLES, 0, 3);
  glBindVertexArray(0);
  glBindTexture(kMultisampledTexture, 0);
  glUseProgram(0);
}

bool Renderer::StoresSrgb(unsigned framebuffer) {
  // Asked once per framebuffer (a window's is the same for its life).
  if (srgbTargetKnown_ && srgbTargetOf_ == framebuffer) return srgbTarget_;
  glGetError();  // clear what an earlier call left
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, framebuffer);
  GLint encoding = GL_LINEAR;
  glGetFramebufferAttachmentParameteriv(GL_DRAW_FRAMEBUFFER, framebuffer == 0 ? GL_BACK_LEFT : GL_COLOR_ATTACHMENT0,
                                        GL_FRAMEBUFFER_ATTACHMENT_COLOR_ENCODING, &encoding);
  srgbTarget_ = glGetError() == GL_NO_ERROR && encoding == GL_SRGB;
  srgbTargetOf_ = framebuffer;
  srgbTargetKnown_ = true;
  return srgbTarget_;
}

void Renderer::DrawPresentPass(unsigned framebuffer, int width, int height, bool stretched) {
  if (!present_) {
    present_ = std::make_unique<PresentProgram>(flavor_);
    if (!presentVao_) presentVao_ = GlVertexArray::Make();
  }
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
  glViewport(0, 0, width, height);
  glDisable(GL_SCISSOR_TEST);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_BLEND);
  glDisable(GL_CULL_FACE);
  glUseProgram(present_->program.Id());
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, target_.resolveColor.Id());
  const GLint filter = stretched ? GL_LINEAR : GL_NEAREST;
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
  glBindVertexArray(presentVao_.Id());
  glDrawArrays(GL_TRIANGLES, 0, 3);
  glBindVertexArray(0);
  glBindTexture(GL_TEXTURE_2D, 0);
  glUseProgram(0);
}

std::vector<std::uint8_t> Renderer::ReadPixels() {
  if (!target_.msaa) return {};
  Present(target_.resolve.Id());
  const int width = size_.width, height = size_.height;
  unsigned source = target_.resolve.Id();
  if (flavor_ == GlslFlavor::Es300) {
    // The resolved picture is in linear light: the present pass encodes it into 8-bit bytes,
    // the canvas's own, which are read.
    if (!target_.encoded) {
      target_.encodedColor = GlRenderbuffer::Make();
      glBindRenderbuffer(GL_RENDERBUFFER, target_.encodedColor.Id());
      glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
      target_.encoded = GlFramebuffer::Make();
      glBindFramebuffer(GL_FRAMEBUFFER, target_.encoded.Id());
      glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, target_.encodedColor.Id());
      if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        target_.encoded = GlFramebuffer{};
        target_.encodedColor = GlRenderbuffer{};
        log::Error("renderer: the framebuffer a picture is read back from is not complete");
        return {};
      }
    }
    DrawPresentPass(target_.encoded.Id(), width, height, false);
    source = target_.encoded.Id();
  }
  std::vector<std::uint8_t> rows(std::size_t(width) * std::size_t(height) * 4);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, source);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rows.data());
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  // GL's first row is the bottom one.
  std::vector<std::uint8_t> out(rows.size());
  std::size_t stride = std::size_t(width) * 4;
  for (int y = 0; y < height; ++y)
    std::copy_n(rows.data() + std::size_t(height - 1 - y) * stride, stride, out.data() + std::size_t(y) * stride);
  return out;
}

Renderer::Stats Renderer::GetStats() const {
  Stats s;
  s.textures = cache_.Textures();
  s.meshes = cache_.Meshes();
  s.uploads = cache_.Uploads();
  s.inPlaceUploads = cache_.InPlaceUploads();
  s.meshDraws = mesh_.draws;
  s.uiQuads = ui_.quads;
  return s;
}

}  // namespace vitrine::render
