/*
 * Turns a draw list into OpenGL calls, one item at a time and in list order, so that later items
 * blend over earlier ones. Each quad becomes six vertices in a shared list, which is uploaded,
 * drawn and emptied before the next item or texture. Positions stay in screen pixels and the
 * projection stretches them over the target; only scissor rects, which GL takes in target pixels,
 * are converted by hand. The GL state set at the start is set again after each camera view,
 * because drawing one may change it.
 */
#include "platform/render/ui_pass.h"

#include "platform/render/gl.h"

#include <algorithm>
#include <cmath>

#include "platform/scene/scene_object.h"

namespace vitrine::render {

// Scales each axis on its own: with a 1000 x 2000 screen and a 500 x 1000 target, x 100 becomes
// 50.
Rect FrameSize::ToTarget(const Rect& r) const {
  if (width == screenWidth && height == screenHeight) return r;
  const float sx = float(width) / float(screenWidth), sy = float(height) / float(screenHeight);
  return {r.x * sx, r.y * sy, r.width * sx, r.height * sy};
}

UiPass::UiPass(GlslFlavor flavor, std::unique_ptr<TextPainter> text)
    : program_(flavor), vao_(GlVertexArray::Make()), buffer_(GlBuffer::Make()), text_(std::move(text)) {
  glBindVertexArray(vao_.Id());
  // The buffer must be bound before the attribute pointers are set, since each pointer records the
  // buffer bound at that moment. The offsets follow the order of Vertex: position, texture
  // coordinates, colour.
  glBindBuffer(GL_ARRAY_BUFFER, buffer_.Id());
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<void*>(0));
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<void*>(2 * sizeof(float)));
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<void*>(4 * sizeof(float)));
  glBindVertexArray(0);
}

void UiPass::AddQuad(const Rect& r, const Rect& uv, Color c, const Matrix4x4& m) {
  // Corners with y up on screen; v runs down the picture, so the top edge takes uv.y.
  Vector3 p[4] = {{r.x, r.y, 0}, {r.x + r.width, r.y, 0}, {r.x + r.width, r.y + r.height, 0}, {r.x, r.y + r.height, 0}};
  Vector2 t[4] = {{uv.x, uv.y + uv.height}, {uv.x + uv.width, uv.y + uv.height}, {uv.x + uv.width, uv.y}, {uv.x, uv.y}};
  bool identity = m.IsIdentity();
  int order[6] = {0, 1, 2, 0, 2, 3};
  for (int i : order) {
    Vector3 q = identity ? p[i] : m.MultiplyPoint3x4(p[i]);
    vertices_.push_back({q.x, q.y, t[i].x, t[i].y, c.r, c.g, c.b, c.a});
  }
}

// Draws what AddQuad has gathered, with the UI program already in use. Mode 0 is solid, 1 a
// picture and 2 text coverage; without a texture the cache's white one is bound.
void UiPass::Flush(unsigned texture, int mode, GpuCache& cache) {
  if (vertices_.empty()) return;
  glUniform1i(program_.textured, mode);
  glBindTexture(GL_TEXTURE_2D, texture ? texture : cache.White());
  glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(vertices_.size() * sizeof(Vertex)), vertices_.data(), GL_STREAM_DRAW);
  glDrawArrays(GL_TRIANGLES, 0, GLsizei(vertices_.size()));
  quads += vertices_.size() / 6;
  vertices_.clear();
}

bool UiPass::CoversTheScreen(const ui::DrawItem& item, const FrameSize& size) {
  // Written as a negated comparison so that a NaN alpha does not count as opaque.
  if (item.kind != ui::DrawKind::Quad || item.texture || !(item.color.a >= 1) || !item.transform.IsIdentity())
    return false;
  // An item whose handle no longer leads anywhere is not drawn, so it cannot hide what lies before
  // it.
  if (item.handle.IsSet() && !item.handle.Get()) return false;
  auto covers = [&](const Rect& r) {
    return r.x <= 0 && r.y <= 0 && r.x + r.width >= float(size.screenWidth) &&
           r.y + r.height >= float(size.screenHeight);
  };
  return covers(item.picture) && (!item.clip || covers(*item.clip));
}

void UiPass::Begin(const FrameSize& size) {
  glViewport(0, 0, size.width, size.height);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  glEnable(GL_BLEND);
  // Alpha has its own source factor of one: half-transparent colour over an empty target leaves
  // alpha 0.5, where the colour factors would leave 0.25.
  glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  glUseProgram(program_.program.Id());
  glActiveTexture(GL_TEXTURE0);
  glBindVertexArray(vao_.Id());
  // A vertex array does not keep the GL_ARRAY_BUFFER binding, and Flush uploads to whatever is
  // bound there.
  glBindBuffer(GL_ARRAY_BUFFER, buffer_.Id());
}

void UiPass::Draw(const std::vector<ui::DrawItem>& items, const FrameSize& size, GpuCache& cache,
                  const std::function<void(const ui::DrawItem&)>& drawView) {
  // An opaque picture over the whole screen hides everything drawn before it (a page over the
  // start screen): drawing, and putting glyphs in the atlas, starts at the last one.
  std::size_t first = 0;
  for (std::size_t i = items.size(); i-- > 0;)
    if (CoversTheScreen(items[i], size)) {
      first = i;
      break;
    }
  if (first == 0) {
    text_->BeginFrame(items);
  } else {
    // The painter gets only the items that can be seen, at the price of copying them; with nothing
    // hidden the list goes through as it is.
    text_->BeginFrame(std::vector<ui::DrawItem>(items.begin() + std::ptrdiff_t(first), items.end()));
  }
  if (items.empty()) return;

  Begin(size);
  // Screen units onto the whole target, however much smaller it was drawn.
  Matrix4x4 projection = Matrix4x4::Ortho(0, float(size.screenWidth), 0, float(size.screenHeight), -1, 1);
  glUniformMatrix4fv(program_.projection, 1, GL_FALSE, projection.m);

  vertices_.clear();
  for (std::size_t index = first; index < items.size(); ++index) {
    const ui::DrawItem& item = items[index];
    if (item.handle.IsSet() && !item.handle.Get()) continue;
    // A caret has its own colour, so a field with transparent text must still get that far.
    if (item.color.a <= 0 && !item.caret) continue;  // invisible: costs nothing
    if (item.clip) {
      const Rect c = size.ToTarget(*item.clip);
      if (c.width <= 0 || c.height <= 0) continue;
      glEnable(GL_SCISSOR_TEST);
      // Rounded outwards so that partly covered pixels stay in: x 10.4 with width 5.2 ends at
      // 15.6, which gives 10 to 16, a width of 6.
      GLint x = GLint(std::floor(c.x)), y = GLint(std::floor(c.y));
      glScissor(x, y, GLsizei(std::ceil(c.x + c.width)) - x, GLsizei(std::ceil(c.y + c.height)) - y);
    } else {
      glDisable(GL_SCISSOR_TEST);
    }
    switch (item.kind) {
      case ui::DrawKind::CameraView:
        if (!item.camera) break;  // the view shows nothing, not even black
        drawView(item);
        Begin(size);  // back to the UI's state
        break;
      case ui::DrawKind::Quad: {
        unsigned id = cache.TextureFor(item.texture, true);
        if (id) {
          glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
          glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        }
        AddQuad(item.picture, {0, 0, 1, 1}, item.color, item.transform);
        Flush(id, id ? 1 : 0, cache);
        break;
      }
      case ui::DrawKind::Text: {
        if (!item.text) break;
        if (item.color.a > 0) {
          TextPicture text = text_->Paint(*item.text, item.screenRect, item.scale, item.color);
          for (const TextQuad& q : text.quads) AddQuad(q.screen, q.uv, q.color, item.transform);
          // No atlas leaves id at 0, and the quads are then drawn solid, as the placeholder's bars
          // need.
          unsigned id = text.atlas ? cache.TextureFor(text.atlas, false) : 0;
          Flush(id, id ? 2 : 0, cache);
        }
        if (item.caret) {
          AddQuad(text_->Caret(*item.text, item.screenRect, item.scale, *item.caret), {0, 0, 1, 1}, item.caretColor,
                  item.transform);
          Flush(0, 0, cache);
        }
        break;
      }
      case ui::DrawKind::Nothing:
        break;
    }
  }
  // A scissor left on would also clip later clears and draws outside this pass.
  glDisable(GL_SCISSOR_TEST);
  glDisable(GL_BLEND);
  glBindVertexArray(0);
  glUseProgram(0);
}

}  // namespace vitrine::render
