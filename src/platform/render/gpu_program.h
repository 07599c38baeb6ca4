#pragma once
// The renderer's GL programs, built from shaders.h and with every uniform's location looked
// up once, when the program is linked (a frame sets uniforms by location, never by name).
//
//   MeshProgram mesh(GlslFlavor::Desktop330);    // throws when it does not build
//   glUseProgram(mesh.program.Id());
//   glUniform1f(mesh.metallic, 0.5f);
//
// A uniform the driver optimised away has location -1, which GL ignores when set.
#include "platform/render/gl_objects.h"
#include "platform/render/shaders.h"

namespace vitrine::render {

// Compiles and links one program; throws std::runtime_error naming the shader, the stage and
// GL's message when it does not build.
GlProgram LinkProgram(const ShaderSource& source);

// Surfaces lit by one light and the studio around them; its five material samplers are bound
// to units 0..4 (base colour, metal-rough, normal, occlusion, emissive), the studio's
// levels to unit 5, the split-sum table to unit 6 and the backdrop's shadow picture to unit 7.
// Built for the material textures in `textures` (MeshShader); it samples no others.
struct MeshProgram {
  MeshProgram(GlslFlavor flavor, int textures);
  GlProgram program;
  int model = -1, viewProjection = -1, normalMatrix = -1;
  int baseColor = -1, metallic = -1, roughness = -1, emissive = -1, normalScale = -1, occlusionStrength = -1;
  int alphaMode = -1, alphaCutoff = -1;
  int cameraPos = -1, lightDirection = -1, lightColor = -1;
  int irradiance = -1, studioStrength = -1, studioLevels = -1, exposure = -1, toneMapped = -1;
  int backdrop = -1, top = -1, bottom = -1, viewport = -1, groundFromScreen = -1, shadowDarkness = -1;
};

// Ground shadows laid over a floor of the scene (shaders.cpp, "stage"); its sampler is on
// unit 0.
struct StageProgram {
  explicit StageProgram(GlslFlavor flavor);
  GlProgram program;
  int viewProjection = -1, footprint = -1, ground = -1, darkness = -1;
};

// Flat quads of the user interface; its one sampler is on unit 0.
struct UiProgram {
  explicit UiProgram(GlslFlavor flavor);
  GlProgram program;
  int projection = -1, textured = -1;
};

// The finished picture copied onto a surface that does not encode sRGB itself (ES: a browser
// canvas); its sampler is on unit 0.
struct PresentProgram {
  explicit PresentProgram(GlslFlavor flavor);
  GlProgram program;
};

// Desktop GL only: the multisampled picture (a multisampled texture on unit 0) resolved into
// the framebuffer drawn to, pixel for pixel.
// `encode`: the pass encodes to sRGB itself, for a target that stores bytes as they come.
struct ResolveProgram {
  ResolveProgram(int samples, bool encode);
  GlProgram program;
};

}  // namespace vitrine::render
