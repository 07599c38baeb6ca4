/*
 * Turns shader text into linked GL programs ready to draw with. Each constructor passes its source
 * to LinkProgram, which has CompileStage build the two stages, and any failure leaves as an
 * exception, so a constructor that returns holds a linked program. It then points the samplers at
 * fixed texture units, which stay with the program. A GL context must be current, and each
 * constructor ends with no program in use, so callers select theirs afterwards.
 */
#include "platform/render/gpu_program.h"

#include "platform/render/gl.h"

#include <stdexcept>
#include <string>

namespace vitrine::render {

namespace {

// Hands back a bare GL name that the caller must delete; on failure it deletes the shader itself
// before throwing.
unsigned CompileStage(GLenum stage, const std::string& source, const std::string& name) {
  GLuint s = glCreateShader(stage);
  const char* text = source.c_str();
  glShaderSource(s, 1, &text, nullptr);
  glCompileShader(s);
  GLint ok = 0;
  glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    // Zero-filled and one byte larger than GL is told, so the text is terminated whatever GL
    // writes; a longer log is cut short.
    char log[2048] = {};
    glGetShaderInfoLog(s, sizeof log - 1, nullptr, log);
    glDeleteShader(s);
    throw std::runtime_error("renderer: the " + name + (stage == GL_VERTEX_SHADER ? " vertex" : " fragment") +
                             " shader does not compile: " + log);
  }
  return s;
}

}  // namespace

GlProgram LinkProgram(const ShaderSource& source) {
  GLuint vs = CompileStage(GL_VERTEX_SHADER, source.vertex, source.name);
  GLuint fs = 0;
  try {
    fs = CompileStage(GL_FRAGMENT_SHADER, source.fragment, source.name);
  } catch (...) {
    // Nothing else owns the vertex shader yet, so a fragment stage that throws would leak it.
    glDeleteShader(vs);
    throw;
  }
  GlProgram p = GlProgram::Make();
  glAttachShader(p.Id(), vs);
  glAttachShader(p.Id(), fs);
  glLinkProgram(p.Id());
  // GL only marks an attached shader for deletion and frees it with the program, so this covers a
  // failed link too.
  glDeleteShader(vs);
  glDeleteShader(fs);
  GLint ok = 0;
  glGetProgramiv(p.Id(), GL_LINK_STATUS, &ok);
  if (!ok) {
    char log[2048] = {};
    glGetProgramInfoLog(p.Id(), sizeof log - 1, nullptr, log);
    throw std::runtime_error("renderer: the " + source.name + " program does not link: " + log);
  }
  return p;
}

MeshProgram::MeshProgram(GlslFlavor flavor, int textures) : program(LinkProgram(MeshShader(flavor, textures))) {
  const GLuint id = program.Id();
  // A misspelt name gives -1 and no error: rename a uniform here and in the shader together.
  auto at = [id](const char* name) { return int(glGetUniformLocation(id, name)); };
  model = at("uModel");
  viewProjection = at("uViewProjection");
  normalMatrix = at("uNormalMatrix");
  baseColor = at("uBaseColor");
  metallic = at("uMetallic");
  roughness = at("uRoughness");
  emissive = at("uEmissive");
  normalScale = at("uNormalScale");
  occlusionStrength = at("uOcclusionStrength");
  alphaMode = at("uAlphaMode");
  alphaCutoff = at("uAlphaCutoff");
  cameraPos = at("uCameraPos");
  lightDirection = at("uLightDirection");
  lightColor = at("uLightColor");
  irradiance = at("uIrradiance");
  studioStrength = at("uStudioStrength");
  studioLevels = at("uStudioLevels");
  exposure = at("uExposure");
  toneMapped = at("uToneMapped");
  backdrop = at("uBackdrop");
  top = at("uTop");
  bottom = at("uBottom");
  viewport = at("uViewport");
  groundFromScreen = at("uGroundFromScreen");
  shadowDarkness = at("uShadowDarkness");
  // glUniform1i writes to the program in use, so this must come first.
  glUseProgram(id);
  // Units 5 to 7 must match those MeshPass::BindStudio binds.
  glUniform1i(at("uStudio"), 5);
  glUniform1i(at("uBrdfTable"), 6);
  glUniform1i(at("uShadowPicture"), 7);
  // The position is both the unit and the bit MeshPass::Draw sets: the normal texture, at 2, has
  // unit 2 and flag 1 << 2 = 4.
  const char* samplers[] = {"uBaseTexture", "uMetalRoughTexture", "uNormalTexture", "uOcclusionTexture",
                            "uEmissiveTexture"};
  for (int i = 0; i < 5; ++i) glUniform1i(at(samplers[i]), i);
  glUseProgram(0);
}

StageProgram::StageProgram(GlslFlavor flavor) : program(LinkProgram(Shader(flavor, "stage"))) {
  const GLuint id = program.Id();
  auto at = [id](const char* name) { return int(glGetUniformLocation(id, name)); };
  viewProjection = at("uViewProjection");
  footprint = at("uFootprint");
  ground = at("uGround");
  darkness = at("uDarkness");
  glUseProgram(id);
  // DrawGroundShadows binds each shadow's picture to this unit.
  glUniform1i(at("uPicture"), 0);
  glUseProgram(0);
}

UiProgram::UiProgram(GlslFlavor flavor) : program(LinkProgram(Shader(flavor, "ui"))) {
  const GLuint id = program.Id();
  projection = glGetUniformLocation(id, "uProjection");
  textured = glGetUniformLocation(id, "uTextured");
  glUseProgram(id);
  glUniform1i(glGetUniformLocation(id, "uTexture"), 0);
  glUseProgram(0);
}

PresentProgram::PresentProgram(GlslFlavor flavor) : program(LinkProgram(Shader(flavor, "present"))) {
  const GLuint id = program.Id();
  glUseProgram(id);
  glUniform1i(glGetUniformLocation(id, "uPicture"), 0);
  glUseProgram(0);
}

// The sample count and encoding go into the source, not into uniforms, so another combination
// needs another program.
ResolveProgram::ResolveProgram(int samples, bool encode) : program(LinkProgram(ResolveShader(samples, encode))) {
  const GLuint id = program.Id();
  glUseProgram(id);
  glUniform1i(glGetUniformLocation(id, "uPicture"), 0);
  glUseProgram(0);
}

}  // namespace vitrine::render
