/*
 * Makes and deletes GL names one at a time, as plain functions that GlObject takes as template
 * arguments, so its header needs no GL header.
 */
#include "platform/render/gl_objects.h"

#include "platform/render/gl.h"

namespace vitrine::render::gl_detail {

unsigned MakeBuffer() {
  // Stays 0, the empty owner's name, if GL reports an error and writes nothing.
  GLuint id = 0;
  glGenBuffers(1, &id);
  return id;
}
unsigned MakeTexture() {
  GLuint id = 0;
  glGenTextures(1, &id);
  return id;
}
unsigned MakeVertexArray() {
  GLuint id = 0;
  glGenVertexArrays(1, &id);
  return id;
}
unsigned MakeFramebuffer() {
  GLuint id = 0;
  glGenFramebuffers(1, &id);
  return id;
}
unsigned MakeRenderbuffer() {
  GLuint id = 0;
  glGenRenderbuffers(1, &id);
  return id;
}
unsigned MakeProgram() { return glCreateProgram(); }

void FreeBuffer(unsigned id) { glDeleteBuffers(1, &id); }
void FreeTexture(unsigned id) { glDeleteTextures(1, &id); }
void FreeVertexArray(unsigned id) { glDeleteVertexArrays(1, &id); }
void FreeFramebuffer(unsigned id) { glDeleteFramebuffers(1, &id); }
void FreeRenderbuffer(unsigned id) { glDeleteRenderbuffers(1, &id); }
// A program still current is only flagged here; GL deletes it once no context uses it.
void FreeProgram(unsigned id) { glDeleteProgram(id); }

}  // namespace vitrine::render::gl_detail
