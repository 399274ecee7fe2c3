// The display panel's shader list: the files found under a shader folder,
// their display names and order, the files left out, and matching a stored
// path to its entry.
#include "launcher/screens/shader_presets.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/config/temp_files.h"

namespace fs = std::filesystem;

namespace {

// A display name is built from the path below the folder: the extension goes, '/', '-' and '_'
// become spaces and each word gets a capital, so crt/crt-royale_fast.glslp becomes "Crt Crt Royale
// Fast". Left out are names that begin with '.', the _private folder and other extensions;
// UPPER.GLSLP shows that the extension's case does not matter.
TEST(ShaderPresets, TheFolderGivesNamedSortedEntries) {
  TempDir d;
  for (const char *f : {"crt/crt-royale_fast.glslp", "monochrome.glsl", "UPPER.GLSLP", "_private/hidden.glsl",
                        ".dotted.glsl", "crt/.also-hidden.glslp", "notes.txt", "modern.slangp", "a-b/c_d.glsl"})
    d.write(std::string("shaders/") + f, "x");
  // A folder whose name ends like a shader must not be listed as one.
  fs::create_directories(d / "shaders/folder.glsl");
  refresh_shader_presets((d / "shaders").c_str());
  std::vector<std::pair<std::string, std::string>> got;
  for (const ShaderPresetEntry &e : g_shader_presets) got.emplace_back(e.name, e.path);
  const std::string root = (d / "shaders").generic_string();
  const std::vector<std::pair<std::string, std::string>> want = {
      {"A B C D", root + "/a-b/c_d.glsl"},
      {"Crt Crt Royale Fast", root + "/crt/crt-royale_fast.glslp"},
      {"Monochrome", root + "/monochrome.glsl"},
      {"UPPER", root + "/UPPER.GLSLP"},
  };
  EXPECT_EQ(got, want);

  // The list is global and each refresh replaces it, so the four entries from above must be gone.
  refresh_shader_presets((d / "nowhere").c_str());
  EXPECT_TRUE(g_shader_presets.empty()) << "a missing folder lists nothing";
}

TEST(ShaderPresets, AStoredPathMatchesItsEntryInAnyEquivalentForm) {
  TempDir d;
  const fs::path file = d.write("shaders/crt/soft.glslp", "x");
  const fs::path old_cwd = fs::current_path();
  // The relative paths in the table resolve against the working directory, which belongs to the
  // whole process; it is put back at the end for the tests that follow.
  fs::current_path(d.path());
  const struct {
    const char *selected;
    bool match;
  } cases[] = {
      {"shaders/crt/soft.glslp", true},   {"./shaders/crt/../crt/soft.glslp", true}, {"", false}, {nullptr, false},
      {"shaders/crt/other.glslp", false},
  };
  for (const auto &c : cases)
    EXPECT_EQ(shader_path_matches(file.generic_string(), c.selected), c.match) << (c.selected ? c.selected : "null");
  EXPECT_TRUE(shader_path_matches(file.generic_string(), file.c_str()));
  fs::current_path(old_cwd);
}

}  // namespace
