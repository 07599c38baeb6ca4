#pragma once
// The renderer's shaders, written once for both GL flavours it runs on: desktop OpenGL 3.3
// core (GLSL 3.30) and OpenGL ES 3.0 (GLSL ES 3.00, the phone build). The bodies use only what
// both languages share; the version line (and the ES precision line) is chosen at start from
// the context the surface made.
//
//   for (const ShaderSource& s : Shaders(GlslFlavor::Es300)) Compile(s.vertex, s.fragment);
#include <string>
#include <vector>

namespace vitrine::render {

enum class GlslFlavor { Desktop330, Es300 };

// The share of a camera's viewport, from its foot, over which a gradient backdrop fades from
// the colour below to the one above (Camera::backgroundBelow, Camera::background).
constexpr float kBackdropFade = 0.55f;

struct ShaderSource {
  std::string name;  // "mesh", "mesh-plain", "mesh-N", "ui", "present", "stage", "resolve"
  std::string vertex;
  std::string fragment;
};

// Every program the renderer uses, with the version line of the flavour (desktop GL has one
// more: the multisample resolve).
std::vector<ShaderSource> Shaders(GlslFlavor flavor);
// The mesh program for the material textures in the mask `textures` (1 base colour, 2
// metal-rough, 4 normal, 8 occlusion, 16 emissive): "mesh" samples all five, "mesh-plain"
// none (both are among Shaders()), "mesh-N" the others.
constexpr int kAllMaterialTextures = 31;
ShaderSource MeshShader(GlslFlavor flavor, int textures);
// The multisample resolve of desktop GL for this many samples (at least 1), encoding the
// mean to sRGB itself when `encode` (for a target that does not).
ShaderSource ResolveShader(int samples, bool encode);
// One of them by name (empty sources when there is none of that name).
ShaderSource Shader(GlslFlavor flavor, const std::string& name);

}  // namespace vitrine::render
