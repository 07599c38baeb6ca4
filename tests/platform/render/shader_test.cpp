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

Checked Validate(const fs::path& file) {
  std::string command = std::string(GLSLANG_VALIDATOR) + " " + file.string() + " 2>&1";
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
