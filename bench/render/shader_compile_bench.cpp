// What each of the renderer's programs costs the GL driver to build, as a first run pays it:
// the driver's disk cache of compiled shaders is off (MESA_SHADER_CACHE_DISABLE) unless
// --warm is given. For each program: compile and link, then its first draw (a CPU rasteriser
// compiles the code it runs there, for the state of that draw: a target of four samples with a
// depth test, 8-bit textures on the material units, a half-float mip chain on unit 5 and a
// half-float table on unit 6, as the mesh pass binds them), each the median of RUNS fresh
// builds.
//
// With --dump DIR each program's fragment shader is written to DIR/NAME.frag; with --try DIR
// a DIR/NAME.frag found there is built in its place (to weigh a change without a rebuild).
//
//   build/bench/render/shader_compile_bench [RUNS] [--warm] [--dump DIR | --try DIR]   (5 runs)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/render/gl.h"
#include "platform/render/gpu_program.h"
#include "platform/render/offscreen_context.h"

namespace {

using namespace vitrine::render;
using Clock = std::chrono::steady_clock;

double Ms(Clock::time_point from) { return std::chrono::duration<double, std::milli>(Clock::now() - from).count(); }

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

unsigned Texture(GLenum format, GLenum type, int levels) {
  GLuint id = 0;
  glGenTextures(1, &id);
  glBindTexture(GL_TEXTURE_2D, id);
  const GLenum base = format == GL_RG16F ? GL_RG : GL_RGBA;
  std::vector<std::uint8_t> zeros(16 * 16 * 8, 0);
  for (int l = 0; l < levels; ++l) glTexImage2D(GL_TEXTURE_2D, l, GLint(format), 16 >> l, 16 >> l, 0, base, type, zeros.data());
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, levels - 1);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, levels > 1 ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR);
  return id;
}

}  // namespace

int main(int argc, char** argv) {
  int runs = 5;
  bool warm = false;
  std::string dump, tryDir;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--warm") == 0) warm = true;
    else if (std::strcmp(argv[i], "--dump") == 0 && i + 1 < argc) dump = argv[++i];
    else if (std::strcmp(argv[i], "--try") == 0 && i + 1 < argc) tryDir = argv[++i];
    else runs = std::max(1, std::atoi(argv[i]));
  }
  if (!warm) setenv("MESA_SHADER_CACHE_DISABLE", "true", 1);
  auto context = OffscreenContext::Create();
  if (!context) {
    std::printf("shader_compile_bench: skipped: %s\n", context.Error().c_str());
    return 0;
  }
  std::printf("%s, driver cache %s, median of %d\n", (*context)->Description().c_str(), warm ? "on" : "off", runs);
  GLuint fbo = 0, color = 0, vao = 0;
  glGenFramebuffers(1, &fbo);
  glBindFramebuffer(GL_FRAMEBUFFER, fbo);
  glGenRenderbuffers(1, &color);
  glBindRenderbuffer(GL_RENDERBUFFER, color);
  // As the renderer draws: four samples, a depth buffer, the depth test on.
  glRenderbufferStorageMultisample(GL_RENDERBUFFER, 4, GL_SRGB8_ALPHA8, 16, 16);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, color);
  GLuint depth = 0;
  glGenRenderbuffers(1, &depth);
  glBindRenderbuffer(GL_RENDERBUFFER, depth);
  glRenderbufferStorageMultisample(GL_RENDERBUFFER, 4, GL_DEPTH_COMPONENT24, 16, 16);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  glEnable(GL_FRAMEBUFFER_SRGB);
  glViewport(0, 0, 16, 16);
  glGenVertexArrays(1, &vao);
  glBindVertexArray(vao);
  for (int unit = 0; unit < 5; ++unit) {
    glActiveTexture(GLenum(GL_TEXTURE0 + unit));
    Texture(GL_RGBA8, GL_UNSIGNED_BYTE, 1);
  }
  glActiveTexture(GL_TEXTURE5);
  Texture(GL_RGBA16F, GL_HALF_FLOAT, 5);
  glActiveTexture(GL_TEXTURE6);
  Texture(GL_RG16F, GL_HALF_FLOAT, 1);
  glActiveTexture(GL_TEXTURE0);

  std::vector<ShaderSource> programs = Shaders(GlslFlavor::Desktop330);
  double totalLink = 0, totalDraw = 0;
  std::printf("%-18s %10s %12s\n", "program", "link ms", "1st draw ms");
  for (ShaderSource& source : programs) {
    if (source.name.rfind("resolve", 0) == 0) continue;  // needs a multisampled texture to draw
    if (!dump.empty()) std::ofstream(dump + "/" + source.name + ".frag") << source.fragment;
    if (!tryDir.empty()) {
      std::ifstream in(tryDir + "/" + source.name + ".frag");
      if (!in) continue;
      std::stringstream text;
      text << in.rdbuf();
      source.fragment = text.str();
    }
    std::vector<double> link, draw;
    for (int r = 0; r < runs; ++r) {
      auto start = Clock::now();
      GlProgram p = LinkProgram(source);
      link.push_back(Ms(start));
      glUseProgram(p.Id());
      start = Clock::now();
      glDrawArrays(GL_TRIANGLES, 0, 3);
      glFinish();
      draw.push_back(Ms(start));
      glUseProgram(0);
    }
    std::printf("%-18s %10.1f %12.1f\n", source.name.c_str(), Median(link), Median(draw));
    totalLink += Median(link);
    totalDraw += Median(draw);
  }
  std::printf("%-18s %10.1f %12.1f\n", "all", totalLink, totalDraw);
  return 0;
}
