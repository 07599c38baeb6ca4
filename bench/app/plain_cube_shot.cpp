// The least a screenshot of one cube can cost on this machine: a plain program with no engine
// that makes an EGL surfaceless context, draws a lit cube of 24 vertices without multisampling
// into a framebuffer of its own, reads it back and writes it as a PNG with libpng at the settings
// the app uses (compression level 1, the Sub or Up row filter; the app deflates strips of the
// picture on several threads). screenshot_floor_bench runs it as a process beside
// `vitrine view cube.glb --screenshot`; it is the floor the app is measured against.
//
//   plain_cube_shot OUT.png [WIDTH HEIGHT]      (540 x 960 by default)
#include <epoxy/egl.h>
#include <epoxy/gl.h>
#include <png.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <utility>
#include <vector>

namespace {

// There is no model matrix: the cube's vertices are already in world space, and the normals pass
// through unchanged.
const char* kVertex = R"(#version 330 core
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
uniform mat4 uViewProjection;
out vec3 vNormal;
void main() {
  vNormal = aNormal;
  gl_Position = uViewProjection * vec4(aPosition, 1.0);
}
)";

// Works in linear light and leaves the sRGB encoding to the framebuffer. A face turned away from
// the light keeps a quarter of the base colour; the top face has lit of about 0.78 and gets about
// 0.84 of it.
const char* kFragment = R"(#version 330 core
in vec3 vNormal;
out vec4 fragColor;
void main() {
  vec3 base = vec3(0.9, 0.45, 0.1);
  vec3 l = normalize(vec3(0.4, 0.8, 0.5));
  float lit = max(dot(normalize(vNormal), l), 0.0);
  fragColor = vec4(base * (0.25 + 0.75 * lit), 1.0);
}
)";

// Returns the exit status, so that main can report and leave in one statement; what was created by
// then is left to the end of the process.
int Fail(const char* what) {
  std::fprintf(stderr, "plain_cube_shot: %s\n", what);
  return 1;
}

// Returns 0 on a compile error, which GL does not use as a shader name, so the caller can test for
// it.
GLuint Compile(GLenum stage, const char* source) {
  GLuint s = glCreateShader(stage);
  glShaderSource(s, 1, &source, nullptr);
  glCompileShader(s);
  GLint ok = 0;
  glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
  return ok ? s : 0;
}

// Column-major perspective times look-at, the camera at `eye` looking at the origin.
void ViewProjection(float aspect, float out[16]) {
  // Moving the eye straight above or below the origin would make the cross product with up zero,
  // and the division by its length would fail.
  const float eye[3] = {0, 1.0f, 3.4f};
  float f[3] = {-eye[0], -eye[1], -eye[2]};
  float n = std::sqrt(f[0] * f[0] + f[1] * f[1] + f[2] * f[2]);
  for (float& v : f) v /= n;
  float s[3] = {-f[2], 0, f[0]};  // f x up, up = (0, 1, 0)
  n = std::sqrt(s[0] * s[0] + s[2] * s[2]);
  s[0] /= n;
  s[2] /= n;
  // s x f; both are unit length and perpendicular, so the result needs no normalising.
  float u[3] = {s[1] * f[2] - s[2] * f[1], s[2] * f[0] - s[0] * f[2], s[0] * f[1] - s[1] * f[0]};
  // Stored by columns: the rows of the rotation are s, u and -f, because the camera looks down its
  // own -z.
  float view[16] = {s[0], u[0], -f[0], 0, s[1], u[1], -f[1], 0, s[2], u[2], -f[2], 0, 0, 0, 0, 1};
  view[12] = -(s[0] * eye[0] + s[1] * eye[1] + s[2] * eye[2]);
  view[13] = -(u[0] * eye[0] + u[1] * eye[1] + u[2] * eye[2]);
  // The third row is -f, so minus its product with the eye turns into a plus.
  view[14] = f[0] * eye[0] + f[1] * eye[1] + f[2] * eye[2];
  // Half the vertical field of view is 20 degrees, so the whole is 40 and t is about 2.75. At
  // 540x960 the x scale t / aspect is about 4.88, which keeps the cube from being stretched.
  const float nearClip = 0.1f, farClip = 20, t = 1 / std::tan(20 * 3.14159265f / 180);
  float proj[16] = {t / aspect, 0, 0, 0, 0, t, 0, 0, 0, 0, (farClip + nearClip) / (nearClip - farClip), -1,
                    0, 0, 2 * farClip * nearClip / (nearClip - farClip), 0};
  // Element (r, c) lies at c * 4 + r in each of the matrices, so main uploads the result without
  // transposing it.
  for (int c = 0; c < 4; ++c)
    for (int r = 0; r < 4; ++r) {
      float sum = 0;
      for (int k = 0; k < 4; ++k) sum += proj[k * 4 + r] * view[c * 4 + k];
      out[c * 4 + r] = sum;
    }
}

// Expects tightly packed RGBA rows, the bottom one first, as glReadPixels delivers them.
bool WritePng(const char* path, int width, int height, const std::vector<unsigned char>& rows) {
  FILE* file = std::fopen(path, "wb");
  if (!file) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  // A libpng error in a later call jumps back to this setjmp, which then returns non-zero, so one
  // branch cleans up after both kinds of failure. The null tests have to come first, because
  // png_jmpbuf reads through `png`.
  if (!png || !info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    std::fclose(file);
    return false;
  }
  png_init_io(png, file);
  png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_set_compression_level(png, 1);
  // With two filters allowed, libpng picks one for each row by its own estimate.
  png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_SUB | PNG_FILTER_UP);
  png_write_info(png, info);
  const std::size_t stride = std::size_t(width) * 4;
  for (int y = height - 1; y >= 0; --y) png_write_row(png, rows.data() + std::size_t(y) * stride);  // GL: bottom up
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  // Closing flushes what stdio still holds, so a full disk may show up only here.
  return std::fclose(file) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2 && argc != 4) return Fail("usage: plain_cube_shot OUT.png [WIDTH HEIGHT]");
  // atoi gives 0 for text that is not a number, which the check below then refuses.
  const int width = argc == 4 ? std::atoi(argv[2]) : 540, height = argc == 4 ? std::atoi(argv[3]) : 960;
  if (width <= 0 || height <= 0) return Fail("the size must be positive");

  // The surfaceless platform needs no window system, so this runs without a display server.
  EGLDisplay display = eglGetPlatformDisplayEXT(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
  if (display == EGL_NO_DISPLAY || !eglInitialize(display, nullptr, nullptr)) return Fail("no EGL display");
  const EGLint configAttributes[] = {EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT, EGL_NONE};
  EGLConfig config = nullptr;
  EGLint count = 0;
  // eglChooseConfig can succeed with no match, hence the test of count as well.
  if (!eglChooseConfig(display, configAttributes, &config, 1, &count) || count < 1) return Fail("no EGL config");
  // Has to precede eglCreateContext: EGL's default API is OpenGL ES, and the attributes below ask
  // for a desktop core profile.
  eglBindAPI(EGL_OPENGL_API);
  const EGLint contextAttributes[] = {EGL_CONTEXT_MAJOR_VERSION, 3, EGL_CONTEXT_MINOR_VERSION, 3,
                                      EGL_CONTEXT_OPENGL_PROFILE_MASK, EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT, EGL_NONE};
  EGLContext context = eglCreateContext(display, config, EGL_NO_CONTEXT, contextAttributes);
  if (context == EGL_NO_CONTEXT || !eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, context))
    return Fail("no GL 3.3 core context");

  // The cube of side 1 about the origin: four corners per face, each face with its normal.
  std::vector<float> vertices;
  // 16 bits are ample for 24 vertices; the draw call's GL_UNSIGNED_SHORT has to agree with this
  // type.
  std::vector<unsigned short> indices;
  for (int axis = 0; axis < 3; ++axis)
    for (int sign : {1, -1}) {
      float n[3] = {0, 0, 0};
      n[axis] = float(sign);
      // The other two axes in cyclic order, so that axis, a and b form a right-handed set.
      const int a = (axis + 1) % 3, b = (axis + 2) % 3;
      // A vertex is six floats, so the third face starts at 48 / 6 = 8 and its indices are 8,9,10
      // and 8,10,11.
      const unsigned short first = static_cast<unsigned short>(vertices.size() / 6);
      for (auto [da, db] : {std::pair{-1, -1}, std::pair{1, -1}, std::pair{1, 1}, std::pair{-1, 1}}) {
        float p[3];
        p[axis] = 0.5f * float(sign);
        // Multiplying by the sign mirrors the corners on the negative faces, so both faces of an
        // axis run counter-clockwise seen from outside.
        p[a] = 0.5f * float(da * sign);
        p[b] = 0.5f * float(db);
        vertices.insert(vertices.end(), {p[0], p[1], p[2], n[0], n[1], n[2]});
      }
      for (int i : {0, 1, 2, 0, 2, 3}) indices.push_back(static_cast<unsigned short>(first + i));
    }

  GLuint vs = Compile(GL_VERTEX_SHADER, kVertex), fs = Compile(GL_FRAGMENT_SHADER, kFragment);
  if (!vs || !fs) return Fail("a shader does not compile");
  GLuint program = glCreateProgram();
  glAttachShader(program, vs);
  glAttachShader(program, fs);
  glLinkProgram(program);

  // A core profile draws only with a vertex array bound. It is bound first because it records the
  // index buffer and the attribute layout set below.
  GLuint vao = 0, buffers[2] = {0, 0};
  glGenVertexArrays(1, &vao);
  glBindVertexArray(vao);
  glGenBuffers(2, buffers);
  glBindBuffer(GL_ARRAY_BUFFER, buffers[0]);
  glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(vertices.size() * sizeof(float)), vertices.data(), GL_STATIC_DRAW);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffers[1]);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(indices.size() * sizeof(unsigned short)), indices.data(),
               GL_STATIC_DRAW);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 6 * sizeof(float), nullptr);
  glEnableVertexAttribArray(1);
  // The last argument is a byte offset into the bound array buffer: normals start at byte 12 of
  // each 24-byte vertex.
  glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, 6 * sizeof(float), reinterpret_cast<void*>(3 * sizeof(float)));

  // Renderbuffers are enough, as the picture is read back and not sampled by a shader.
  GLuint color = 0, depth = 0, framebuffer = 0;
  glGenRenderbuffers(1, &color);
  glBindRenderbuffer(GL_RENDERBUFFER, color);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_SRGB8_ALPHA8, width, height);
  glGenRenderbuffers(1, &depth);
  glBindRenderbuffer(GL_RENDERBUFFER, depth);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, width, height);
  glGenFramebuffers(1, &framebuffer);
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, color);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth);
  if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) return Fail("incomplete framebuffer");

  // Has to be on before the clear as well as the drawing, since both supply linear values to an
  // sRGB buffer. The clear colour below is then stored as about 41, 43, 51.
  glEnable(GL_FRAMEBUFFER_SRGB);
  glViewport(0, 0, width, height);
  glClearColor(0.0222f, 0.0242f, 0.0331f, 1);  // the app's background, in linear light
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glEnable(GL_DEPTH_TEST);
  glUseProgram(program);
  float viewProjection[16];
  ViewProjection(float(width) / float(height), viewProjection);
  // glUniform acts on the program in use, so glUseProgram has to come first.
  glUniformMatrix4fv(glGetUniformLocation(program, "uViewProjection"), 1, GL_FALSE, viewProjection);
  glDrawElements(GL_TRIANGLES, GLsizei(indices.size()), GL_UNSIGNED_SHORT, nullptr);

  std::vector<unsigned char> rows(std::size_t(width) * std::size_t(height) * 4);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  // Waits for the drawing to finish, so no glFinish is needed. At 540x960 it fills 2160 bytes a
  // row, 2,073,600 in total.
  glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rows.data());
  if (!WritePng(argv[1], width, height, rows)) return Fail("the PNG cannot be written");
  return 0;
}
