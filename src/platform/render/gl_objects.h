#pragma once
// GL objects that delete themselves: one owner per name, moved and never copied, deleted when
// the owner goes (a context must be current then, as for every GL call of the renderer).
//
//   GlTexture texture = GlTexture::Make();      // glGenTextures
//   glBindTexture(GL_TEXTURE_2D, texture.Id());
//   GlTexture other = std::move(texture);       // `texture` now owns nothing
//   other.Reset();                              // glDeleteTextures, now rather than later
//
// Name 0 is "none": an empty owner deletes nothing.
#include <utility>

namespace vitrine::render {

namespace gl_detail {
// Each calls its GL pair (glGen*/glDelete*, or glCreateProgram/glDeleteProgram).
unsigned MakeBuffer();
unsigned MakeTexture();
unsigned MakeVertexArray();
unsigned MakeFramebuffer();
unsigned MakeRenderbuffer();
unsigned MakeProgram();
void FreeBuffer(unsigned id);
void FreeTexture(unsigned id);
void FreeVertexArray(unsigned id);
void FreeFramebuffer(unsigned id);
void FreeRenderbuffer(unsigned id);
void FreeProgram(unsigned id);
}  // namespace gl_detail

template <unsigned (*MakeName)(), void (*FreeName)(unsigned)>
class GlObject {
 public:
  GlObject() = default;
  // Takes over a name made elsewhere (a linked program).
  explicit GlObject(unsigned id) : id_(id) {}
  static GlObject Make() { return GlObject(MakeName()); }
  ~GlObject() { Reset(); }
  GlObject(const GlObject&) = delete;
  GlObject& operator=(const GlObject&) = delete;
  GlObject(GlObject&& other) noexcept : id_(std::exchange(other.id_, 0)) {}
  GlObject& operator=(GlObject&& other) noexcept {
    if (this != &other) {
      Reset();
      id_ = std::exchange(other.id_, 0);
    }
    return *this;
  }

  unsigned Id() const { return id_; }
  explicit operator bool() const { return id_ != 0; }
  void Reset() {
    if (id_) FreeName(id_);
    id_ = 0;
  }

 private:
  unsigned id_ = 0;
};

using GlBuffer = GlObject<gl_detail::MakeBuffer, gl_detail::FreeBuffer>;
using GlTexture = GlObject<gl_detail::MakeTexture, gl_detail::FreeTexture>;
using GlVertexArray = GlObject<gl_detail::MakeVertexArray, gl_detail::FreeVertexArray>;
using GlFramebuffer = GlObject<gl_detail::MakeFramebuffer, gl_detail::FreeFramebuffer>;
using GlRenderbuffer = GlObject<gl_detail::MakeRenderbuffer, gl_detail::FreeRenderbuffer>;
using GlProgram = GlObject<gl_detail::MakeProgram, gl_detail::FreeProgram>;

}  // namespace vitrine::render
