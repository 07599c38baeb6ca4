// Every shader compiles both as desktop GLSL 3.30 core and as GLSL ES 3.00 (the phone build),
// checked by the reference compiler rather than by whichever driver runs the tests.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/render/shaders.h"
#include "support/testing.h"

namespace vitrine::render {
namespace {

namespace fs = std::filesystem;

struct Checked {
  int status;
  std::string output;
};

// The validator's verdict on a file, or (`preprocessed`) the text its preprocessor leaves.
Checked Validate(const fs::path& file, bool preprocessed = false) {
  std::string command = std::string(GLSLANG_VALIDATOR) + (preprocessed ? " -E " : " ") + file.string() + " 2>&1";
  Checked out{-1, {}};
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return out;
  char buffer[512];
  while (std::fgets(buffer, sizeof buffer, pipe)) out.output += buffer;
  out.status = pclose(pipe);
  return out;
}

TEST(Shaders, EveryProgramIsValidInBothFlavours) {
  if (std::string(GLSLANG_VALIDATOR).find("NOTFOUND") != std::string::npos)
    FAIL() << "glslangValidator is missing (Debian package glslang-tools, in tools/packages.txt)";
  vitrine::testing::TempDir dir;
  for (GlslFlavor flavor : {GlslFlavor::Desktop330, GlslFlavor::Es300}) {
    auto shaders = Shaders(flavor);
    ASSERT_GE(shaders.size(), 2u);
    for (const ShaderSource& s : shaders) {
      const char* version = flavor == GlslFlavor::Desktop330 ? "#version 330 core\n" : "#version 300 es\n";
      EXPECT_EQ(s.vertex.rfind(version, 0), 0u) << s.name;
      for (auto [stage, text] : {std::pair{"vert", &s.vertex}, std::pair{"frag", &s.fragment}}) {
        fs::path file = dir.Path() / (s.name + (flavor == GlslFlavor::Es300 ? "_es." : "_core.") + stage);
        std::ofstream(file) << *text;
        Checked c = Validate(file);
        EXPECT_EQ(c.status, 0) << file.filename() << ":\n" << c.output;
      }
    }
  }
}

// The mesh program for every set of material textures, which the renderer builds as materials
// ask for them: valid in both flavours, and sampling just the textures in its set.
TEST(Shaders, TheMeshProgramForEverySetOfTexturesIsValidAndSamplesOnlyThose) {
  if (std::string(GLSLANG_VALIDATOR).find("NOTFOUND") != std::string::npos)
    FAIL() << "glslangValidator is missing (Debian package glslang-tools, in tools/packages.txt)";
  vitrine::testing::TempDir dir;
  const char* samplers[] = {"uBaseTexture, vUv", "uMetalRoughTexture, vUv", "uNormalTexture, vUv",
                            "uOcclusionTexture, vUv", "uEmissiveTexture, vUv"};
  for (GlslFlavor flavor : {GlslFlavor::Desktop330, GlslFlavor::Es300})
    for (int textures = 0; textures <= kAllMaterialTextures; ++textures) {
      const ShaderSource s = MeshShader(flavor, textures);
      fs::path file = dir.Path() / (s.name + (flavor == GlslFlavor::Es300 ? "_es.frag" : "_core.frag"));
      std::ofstream(file) << s.fragment;
      Checked c = Validate(file);
      EXPECT_EQ(c.status, 0) << file.filename() << ":\n" << c.output;
      const std::string text = Validate(file, true).output;
      for (int i = 0; i < 5; ++i)
        EXPECT_EQ(text.find(std::string("texture(") + samplers[i]) != std::string::npos, (textures & (1 << i)) != 0)
            << s.name << ", texture " << i;
    }
  EXPECT_EQ(MeshShader(GlslFlavor::Es300, 0).name, "mesh-plain");
  EXPECT_EQ(MeshShader(GlslFlavor::Es300, kAllMaterialTextures).name, "mesh");
}

TEST(Shaders, TheValidatorRejectsWhatOnlyDesktopGlAccepts) {
  // The check above means something only if the validator tells the two languages apart.
  vitrine::testing::TempDir dir;
  fs::path file = dir.Path() / "desktop_only.frag";
  std::ofstream(file) << "#version 300 es\nout vec4 c;\nvoid main() { c = vec4(1.0); }\n";
  EXPECT_NE(Validate(file).status, 0);  // no default float precision in an ES fragment shader
  EXPECT_TRUE(Shader(GlslFlavor::Es300, "none").vertex.empty());
}

}  // namespace
}  // namespace vitrine::render
