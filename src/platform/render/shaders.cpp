#include "platform/render/shaders.h"

namespace vitrine::render {

namespace {

const char* kMeshVertex = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUv;
uniform mat4 uModel;
uniform mat4 uViewProjection;
uniform mat3 uNormalMatrix;
out vec3 vWorldPos;
out vec3 vNormal;
out vec2 vUv;
void main() {
  vec4 world = uModel * vec4(aPosition, 1.0);
  vWorldPos = world.xyz;
  vNormal = uNormalMatrix * aNormal;
  vUv = aUv;
  gl_Position = uViewProjection * world;
}
)";

// Metallic-roughness shading, built for the material textures a material has (TEXTURES: 1
// base, 2 metal-rough, 4 normal, 8 occlusion, 16 emissive): a driver that compiles on the CPU
// spends far less on a program that samples only what it needs, and it builds the program
// again for each set of bound textures anyway. One directional light (GGX distribution, Smith
// visibility, Schlick Fresnel) and the studio around the object (studio_light.h): its irradiance as
// spherical harmonics for the diffuse part, its blurred latitude-longitude levels and the
// split-sum table for the specular part. Colours in linear light throughout (sRGB textures are
// decoded by the sampler); the result is scaled by the exposure and brought into the
// displayable range by a neutral tone curve, which keeps hues and leaves colours below about
// 0.76 nearly as they are; the sRGB framebuffer (on ES the present pass) encodes it.
const char* kMeshFragment = R"(
in vec3 vWorldPos;
in vec3 vNormal;
in vec2 vUv;
uniform vec4 uBaseColor;
uniform float uMetallic;
uniform float uRoughness;
uniform vec3 uEmissive;
uniform float uNormalScale;
uniform float uOcclusionStrength;
uniform sampler2D uBaseTexture;
uniform sampler2D uMetalRoughTexture;
uniform sampler2D uNormalTexture;
uniform sampler2D uOcclusionTexture;
uniform sampler2D uEmissiveTexture;
uniform sampler2D uStudio;      // latitude-longitude, one level per roughness step
uniform sampler2D uBrdfTable;   // split-sum scale and bias by (n.v, roughness)
uniform sampler2D uShadowPicture;  // the backdrop's ground shadow (red), filtered
uniform int uAlphaMode;  // 0 opaque, 1 mask, 2 blend
uniform float uAlphaCutoff;
uniform vec3 uCameraPos;
uniform vec3 uLightDirection;  // the way the light travels
uniform vec3 uLightColor;
uniform vec3 uIrradiance[9];   // over pi
uniform float uStudioStrength;
uniform float uStudioLevels;   // the last level's index
uniform float uExposure;
uniform int uToneMapped;
// The backdrop (uBackdrop 1): a quad across the viewport at the far plane, drawn after the
// opaque surfaces so that only what they leave bare is shaded: a gradient from uBottom at the
// foot of the viewport to uTop at BACKDROP_FADE of its height (linear light, shown as it is;
// above that the camera's clear, uTop, shows and the quad need not reach), darkened where the
// ray through the pixel meets the ground inside the shadow picture (unit 7). uGroundFromScreen
// takes the pixel's place in the viewport (0..1, and 1) to where that ray meets the ground
// plane, in the picture's coordinates, homogeneous: its third part is positive only in front
// of the camera. It is drawn by this program in the opaque surfaces' own state so that the
// driver needs no other program for it.
uniform int uBackdrop;
uniform vec3 uTop;
uniform vec3 uBottom;
uniform vec4 uViewport;        // x, y, width, height in pixels
uniform mat3 uGroundFromScreen;
uniform float uShadowDarkness; // 0: no shadow
out vec4 fragColor;

const float PI = 3.14159265;

vec3 SurfaceNormal() {
  vec3 n = normalize(vNormal);
  if (!gl_FrontFacing) n = -n;  // the back of a double-sided face
#if (TEXTURES & 4) != 0
  // The tangent frame from screen-space derivatives: no tangents need to be stored.
  vec3 dp1 = dFdx(vWorldPos);
  vec3 dp2 = dFdy(vWorldPos);
  vec2 duv1 = dFdx(vUv);
  vec2 duv2 = dFdy(vUv);
  float det = duv1.x * duv2.y - duv2.x * duv1.y;
  if (abs(det) < 1e-12) return n;
  vec3 t = (dp1 * duv2.y - dp2 * duv1.y) / det;   // along +u
  vec3 b = (dp2 * duv1.x - dp1 * duv2.x) / det;   // along +v, which is down the picture
  t = normalize(t - n * dot(n, t));
  b = -normalize(b - n * dot(n, b) - t * dot(t, b));
  vec3 m = texture(uNormalTexture, vUv).xyz * 2.0 - 1.0;
  m.xy *= uNormalScale;
  return normalize(t * m.x + b * m.y + n * m.z);
#else
  return n;
#endif
}

vec3 Irradiance(vec3 n) {
  return uIrradiance[0] + uIrradiance[1] * (0.488603 * n.y) + uIrradiance[2] * (0.488603 * n.z) +
         uIrradiance[3] * (0.488603 * n.x) + uIrradiance[4] * (1.092548 * n.x * n.y) +
         uIrradiance[5] * (1.092548 * n.y * n.z) + uIrradiance[6] * (0.315392 * (3.0 * n.z * n.z - 1.0)) +
         uIrradiance[7] * (1.092548 * n.x * n.z) + uIrradiance[8] * (0.546274 * (n.x * n.x - n.y * n.y));
}

// Neutral tone curve: a small toe takes the darkest channel's floor off, and a peak above
// 0.76 is rolled off towards 1 with the colour scaled along (so its hue stays), drifting to
// white as it grows.
vec3 ToneMapped(vec3 c) {
  float low = min(c.r, min(c.g, c.b));
  c -= low < 0.08 ? low - 6.25 * low * low : 0.04;
  float peak = max(c.r, max(c.g, c.b));
  const float knee = 0.76;
  if (peak < knee) return c;
  const float room = 1.0 - knee;
  float rolled = 1.0 - room * room / (peak + room - knee);
  c *= rolled / peak;
  float towardsWhite = 1.0 - 1.0 / (0.15 * (peak - rolled) + 1.0);
  return mix(c, vec3(rolled), towardsWhite);
}

vec4 Backdrop() {
  vec2 at = (gl_FragCoord.xy - uViewport.xy) / uViewport.zw;
  vec3 color = mix(uBottom, uTop, smoothstep(0.0, BACKDROP_FADE, at.y));
  if (uShadowDarkness > 0.0) {
    vec3 ground = uGroundFromScreen * vec3(at, 1.0);
    vec2 uv = ground.xy / ground.z;
    if (ground.z > 0.0 && all(greaterThanEqual(uv, vec2(0.0))) && all(lessThanEqual(uv, vec2(1.0))))
      color *= 1.0 - uShadowDarkness * texture(uShadowPicture, uv).r;
  }
  return vec4(color, 1.0);
}

void main() {
  if (uBackdrop != 0) {
    fragColor = Backdrop();
    return;
  }
  vec4 base = uBaseColor;
#if (TEXTURES & 1) != 0
  base *= texture(uBaseTexture, vUv);
#endif
  if (uAlphaMode == 1 && base.a < uAlphaCutoff) discard;
  float metallic = uMetallic;
  float roughness = uRoughness;
#if (TEXTURES & 2) != 0
  vec4 mr = texture(uMetalRoughTexture, vUv);
  roughness *= mr.g;
  metallic *= mr.b;
#endif
  metallic = clamp(metallic, 0.0, 1.0);
  roughness = clamp(roughness, 0.04, 1.0);
  vec3 n = SurfaceNormal();
  vec3 v = normalize(uCameraPos - vWorldPos);
  vec3 l = normalize(-uLightDirection);
  vec3 h = normalize(l + v);
  float nl = max(dot(n, l), 0.0);
  float nv = max(dot(n, v), 1e-4);
  float nh = max(dot(n, h), 0.0);
  float vh = max(dot(v, h), 0.0);

  vec3 f0 = mix(vec3(0.04), base.rgb, metallic);
  vec3 diffuse = base.rgb * (1.0 - metallic);
  float a = roughness * roughness;
  float a2 = a * a;
  float d = nh * nh * (a2 - 1.0) + 1.0;
  float distribution = a2 / (PI * d * d);
  float k = a2 * 0.5;
  float visibility = 0.25 / ((nl * (1.0 - k) + k) * (nv * (1.0 - k) + k));
  vec3 fresnel = f0 + (1.0 - f0) * pow(1.0 - vh, 5.0);
  vec3 direct = ((1.0 - fresnel) * diffuse / PI + fresnel * distribution * visibility) * uLightColor * nl;

  // The studio: what the surface's normal gathers for the matte part, and what the reflection
  // sees in the level blurred for this roughness for the shiny part.
  vec3 r = reflect(-v, n);
  vec2 uv = vec2(atan(r.x, r.z) * (0.5 / PI) + 0.5, acos(clamp(r.y, -1.0, 1.0)) * (1.0 / PI));
  vec3 reflected = textureLod(uStudio, uv, roughness * uStudioLevels).rgb * uStudioStrength;
  vec2 split = texture(uBrdfTable, vec2(nv, roughness)).rg;
  vec3 ambient = Irradiance(n) * uStudioStrength * diffuse + reflected * (f0 * split.x + split.y);
  vec3 emissive = uEmissive;
#if (TEXTURES & 8) != 0
  ambient *= 1.0 + uOcclusionStrength * (texture(uOcclusionTexture, vUv).r - 1.0);
#endif
#if (TEXTURES & 16) != 0
  emissive *= texture(uEmissiveTexture, vUv).rgb;
#endif

  vec3 color = direct + ambient + emissive;
  if (uToneMapped != 0) color = ToneMapped(color * uExposure);
  fragColor = vec4(color, uAlphaMode == 2 ? base.a : 1.0);
}
)";

// A ground shadow where no backdrop takes it (over a floor of the scene): a quad of four
// corners on the plane y = uGround around an object's footprint, dark where its shadow
// picture (shadow_picture.h, on unit 0, filtered) says. No vertex data.
const char* kStageVertex = R"(
uniform mat4 uViewProjection;
uniform vec4 uFootprint;  // centre x, z; half sizes x, z
uniform float uGround;
out vec2 vAt;             // 0..1 over the quad
void main() {
  vAt = vec2(float(gl_VertexID & 1), float(gl_VertexID >> 1));
  vec2 world = uFootprint.xy + (vAt * 2.0 - 1.0) * uFootprint.zw;
  gl_Position = uViewProjection * vec4(world.x, uGround, world.y, 1.0);
}
)";

const char* kStageFragment = R"(
in vec2 vAt;
uniform sampler2D uPicture;
uniform float uDarkness;
out vec4 fragColor;
void main() {
  fragColor = vec4(0.0, 0.0, 0.0, uDarkness * texture(uPicture, vAt).r);
}
)";

// The user interface: quads in screen pixels, a solid colour or a picture times the colour.
// Colours arrive as sRGB values, as they were authored; they are taken to linear light so
// that the sRGB framebuffer (on ES the present pass) writes them back unchanged.
const char* kUiVertex = R"(
layout(location = 0) in vec2 aPosition;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
uniform mat4 uProjection;
out vec2 vUv;
out vec4 vColor;
void main() {
  vUv = aUv;
  vColor = aColor;
  gl_Position = uProjection * vec4(aPosition, 0.0, 1.0);
}
)";

const char* kUiFragment = R"(
in vec2 vUv;
in vec4 vColor;
uniform sampler2D uTexture;
uniform int uTextured;   // 0 solid, 1 a picture (sRGB), 2 a coverage mask in red (glyphs)
out vec4 fragColor;
vec3 ToLinear(vec3 c) {
  return mix(c / 12.92, pow((c + 0.055) / 1.055, vec3(2.4)), step(0.04045, c));
}
void main() {
  vec4 c = vec4(ToLinear(vColor.rgb), vColor.a);
  if (uTextured == 1) c *= texture(uTexture, vUv);
  else if (uTextured == 2) c.a *= texture(uTexture, vUv).r;
  fragColor = c;
}
)";

// The finished picture onto a surface that stores bytes as they come (a browser canvas): the
// picture, kept in linear light, is encoded to sRGB here, so the surface receives the bytes
// an sRGB framebuffer would have stored. One triangle covers the surface; it needs no vertex data.
const char* kPresentVertex = R"(
out vec2 vUv;
void main() {
  vec2 corner = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2));
  vUv = corner;
  gl_Position = vec4(corner * 2.0 - 1.0, 0.0, 1.0);
}
)";

const char* kPresentFragment = R"(
in vec2 vUv;
uniform sampler2D uPicture;
out vec4 fragColor;
vec3 ToSrgb(vec3 c) {
  return mix(c * 12.92, 1.055 * pow(c, vec3(1.0 / 2.4)) - 0.055, step(0.0031308, c));
}
void main() {
  vec4 c = texture(uPicture, vUv);
  fragColor = vec4(ToSrgb(clamp(c.rgb, 0.0, 1.0)), c.a);
}
)";

// The multisampled picture resolved by a pass of ours (desktop GL; ES has no multisampled
// textures and resolves by a blit): the mean of each pixel's samples in linear light (the
// samples are stored as sRGB and decoded as they are fetched). An sRGB target encodes the mean
// itself; for one that stores bytes as they come, ENCODE has it encoded here. The sample count
// and the choice are fixed when the program is built: on a CPU rasteriser a loop of unknown
// length and an unused encode cost several milliseconds a frame.
const char* kResolveFragment = R"(
uniform sampler2DMS uPicture;
out vec4 fragColor;
void main() {
  ivec2 p = ivec2(gl_FragCoord.xy);
  vec4 c = texelFetch(uPicture, p, 0);
  for (int i = 1; i < SAMPLES; ++i) c += texelFetch(uPicture, p, i);
  c *= 1.0 / float(SAMPLES);
#if ENCODE
  c.rgb = clamp(c.rgb, 0.0, 1.0);
  c.rgb = mix(c.rgb * 12.92, 1.055 * pow(c.rgb, vec3(1.0 / 2.4)) - 0.055, step(0.0031308, c.rgb));
#endif
  fragColor = c;
}
)";

std::string Versioned(GlslFlavor flavor, const char* body, bool fragment) {
  std::string out = flavor == GlslFlavor::Desktop330 ? "#version 330 core\n" : "#version 300 es\n";
  if (flavor == GlslFlavor::Es300) out += fragment ? "precision highp float;\nprecision highp int;\n" : "precision highp float;\n";
  out += body;
  return out;
}

}  // namespace

ShaderSource MeshShader(GlslFlavor flavor, int textures) {
  const std::string defines = "#define BACKDROP_FADE " + std::to_string(kBackdropFade) + "\n#define TEXTURES " +
                              std::to_string(textures & kAllMaterialTextures) + "\n";
  return {textures == 0 ? "mesh-plain" : textures == kAllMaterialTextures ? "mesh" : "mesh-" + std::to_string(textures),
          Versioned(flavor, kMeshVertex, false), Versioned(flavor, (defines + kMeshFragment).c_str(), true)};
}

std::vector<ShaderSource> Shaders(GlslFlavor flavor) {
  std::vector<ShaderSource> out = {
      MeshShader(flavor, kAllMaterialTextures),
      MeshShader(flavor, 0),
      {"ui", Versioned(flavor, kUiVertex, false), Versioned(flavor, kUiFragment, true)},
      {"present", Versioned(flavor, kPresentVertex, false), Versioned(flavor, kPresentFragment, true)},
      {"stage", Versioned(flavor, kStageVertex, false), Versioned(flavor, kStageFragment, true)},
  };
  if (flavor == GlslFlavor::Desktop330) {
    out.push_back(ResolveShader(4, false));
    out.push_back(ResolveShader(4, true));
    out.back().name = "resolve-encoding";
  }
  return out;
}

ShaderSource ResolveShader(int samples, bool encode) {
  std::string defines = "#define SAMPLES " + std::to_string(samples) + "\n#define ENCODE " + (encode ? "1" : "0") + "\n";
  return {"resolve", Versioned(GlslFlavor::Desktop330, kPresentVertex, false),
          Versioned(GlslFlavor::Desktop330, (defines + kResolveFragment).c_str(), true)};
}

ShaderSource Shader(GlslFlavor flavor, const std::string& name) {
  for (ShaderSource& s : Shaders(flavor))
    if (s.name == name) return s;
  return {name, {}, {}};
}

}  // namespace vitrine::render
