// The presentation shader files settings.toml names: a .glsl shader as it
// is, a .glslp preset naming one beside it, and every way such a file is
// refused.
#include "frontend/shader_preset.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/config/temp_files.h"

namespace {

// Compared whole with the loaded source, so the loader must hand the text on unchanged, final
// newline included.
constexpr const char *kShade = "vec4 shade(sampler2D s, vec2 uv, vec2 a, vec2 b) { return texture(s, uv); }\n";

TEST(ShaderPreset, FilesLoadOrSayWhyNot) {
  TempDir d;
  d.write("plain.glsl", kShade);
  d.write("lib/crt.glsl", kShade);
  // White space alone counts as empty.
  d.write("empty.glsl", " \n\t\n");
  d.write("sub/linear.glslp", "# a comment\nshader = \"../lib/crt.glsl\"  # trailing\nfilter_linear = true\n");
  // Extension, key and value differ in case from the file above and the path has no quotes; both
  // forms must load.
  d.write("sub/NEAREST.GLSLP", "SHADER=../lib/crt.glsl\nfilter_linear = False\n");
  d.write("sub/default.glslp", "shader = ../lib/crt.glsl\n");
  d.write("sub/none.glslp", "filter_linear = true\n");
  d.write("sub/bad_line.glslp", "shader ../lib/crt.glsl\n");
  d.write("sub/bad_filter.glslp", "shader = ../lib/crt.glsl\nfilter_linear = yes\n");
  d.write("sub/unknown.glslp", "shader = ../lib/crt.glsl\nscale0 = 2\n");
  d.write("sub/missing.glslp", "shader = gone.glsl\n");
  // The file it names is never written, yet the expected error is about its kind, so the extension
  // is judged before reading.
  d.write("sub/wrong_kind.glslp", "shader = other.glslp\n");
  d.write("shader.slangp", "shader = plain.glsl\n");
  const std::string root = d.path().string();
  const struct {
    const char *file;
    bool ok;
    // The path is expected as joined, with its ".." kept, so a loader that tidied it would fail
    // here.
    const char *shader; /* loaded file, or the error after the root */
    bool linear;
  } cases[] = {
      {"plain.glsl", true, "plain.glsl", false},
      {"sub/linear.glslp", true, "sub/../lib/crt.glsl", true},
      {"sub/NEAREST.GLSLP", true, "sub/../lib/crt.glsl", false},
      {"sub/default.glslp", true, "sub/../lib/crt.glsl", false},
      {"empty.glsl", false, "/empty.glsl: the shader is empty", false},
      {"gone.glsl", false, "cannot read @/gone.glsl", false},
      {"sub/none.glslp", false, "/sub/none.glslp: names no shader", false},
      {"sub/bad_line.glslp", false, "/sub/bad_line.glslp: line 1: expected key = value", false},
      {"sub/bad_filter.glslp", false, "/sub/bad_filter.glslp: line 2: filter_linear must be true or false", false},
      {"sub/unknown.glslp", false, "/sub/unknown.glslp: line 2: unknown key \"scale0\"", false},
      {"sub/missing.glslp", false, "cannot read @/sub/gone.glsl", false},
      {"sub/wrong_kind.glslp", false, "/sub/wrong_kind.glslp: its shader is not a .glsl file", false},
      {"shader.slangp", false, "/shader.slangp: not a .glsl shader or a .glslp preset", false},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.file);
    ShaderPreset p;
    std::string error;
    const bool ok = shader_preset_load(d / c.file, &p, &error);
    ASSERT_EQ(ok, c.ok) << error;
    if (ok) {
      EXPECT_EQ(p.shader, d / c.shader);
      EXPECT_EQ(p.source, kShade);
      EXPECT_EQ(p.linear, c.linear);
      continue;
    }
    std::string want = c.shader;
    // Most errors begin with the path, so the root goes in front. A read error has it in the
    // middle, marked by @: the 13 characters of "cannot read @" are cut, and "cannot read
    // @/gone.glsl" becomes "cannot read ", the root and "/gone.glsl".
    if (want.rfind("cannot read @", 0) == 0)
      want = "cannot read " + root + want.substr(13);
    else
      want = root + want;
    EXPECT_EQ(error, want);
  }
}

}  // namespace
