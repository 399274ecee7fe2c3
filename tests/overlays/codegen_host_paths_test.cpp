// Discovery of the generate-and-rebuild host: project roots from the
// variable, the working directory, release layouts and the executable's
// directory; build directories and the product name.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "overlays/codegen_host_paths.h"
#include "tests/config/temp_files.h"

namespace fs = std::filesystem;

namespace {

// Lays out throwaway folder trees and checks which project root, build directory and product name
// the host derives from them. The environment belongs to the whole process, so the four variables
// are cleared before and after each test; a leftover value would steer the next lookup. project()
// plants game.toml and the tool script, and the tests then change one variable, folder or file at
// a time.
class CodegenPaths : public ::testing::Test {
 protected:
  TempDir dir;
  void SetUp() override {
    for (const char *v : {"CINDER_HOLLOW_PORT_PROJECT_ROOT", "MORVATHEN_PROJECT_ROOT", "CINDER_HOLLOW_PORT_BUILD_DIR",
                          "CINDER_HOLLOW_PORT_FORCE_SETUP"})
      unsetenv(v);
  }
  void TearDown() override { SetUp(); }
  fs::path project(const std::string &rel) {
    dir.write(rel + "/game.toml", "[game]\n");
    dir.write(rel + "/morvathen/morvathen_cli.py", "");
    return dir / rel;
  }
};

TEST_F(CodegenPaths, ProjectRootDiscovery) {
  const fs::path proj = project("proj");
  fs::create_directories(dir / "proj/a/b");
  fs::create_directories(dir / "elsewhere");
  // The search climbs from either start folder: a/b has no game.toml, nor has a, so proj answers.
  // The next check swaps the two arguments.
  EXPECT_EQ(discover_project_root(kCodegenConfig, dir / "proj/a/b", dir / "elsewhere"), proj);
  EXPECT_EQ(discover_project_root(kCodegenConfig, dir / "elsewhere", dir / "proj/a"), proj);
  EXPECT_FALSE(discover_project_root(kCodegenConfig, dir / "elsewhere", dir / "elsewhere").has_value());
  /* A folder without game.toml is ignored and discovery goes on. */
  dir.write("notproj/morvathen/morvathen_cli.py", "");
  setenv("CINDER_HOLLOW_PORT_PROJECT_ROOT", (dir / "notproj").c_str(), 1);
  EXPECT_EQ(discover_project_root(kCodegenConfig, dir / "proj/a", dir / "elsewhere"), proj);
  /* The game's own variable is the one read, the generic one is not. */
  const fs::path other = project("other");
  setenv("MORVATHEN_PROJECT_ROOT", other.c_str(), 1);
  // The first variable still names notproj, so an empty result shows that the valid folder in
  // MORVATHEN_PROJECT_ROOT was not consulted.
  EXPECT_EQ(discover_project_root(kCodegenConfig, dir / "elsewhere", dir / "elsewhere"), std::nullopt);
  setenv("CINDER_HOLLOW_PORT_PROJECT_ROOT", other.c_str(), 1);
  // The start folder is a project itself, so getting the other one proves that the variable wins.
  EXPECT_EQ(discover_project_root(kCodegenConfig, dir / "proj", dir / "elsewhere"), other);
}

TEST_F(CodegenPaths, ReleaseLayoutFindsSrcCurrent) {
  const fs::path current = project("X/src/current");
  fs::create_directories(dir / "X/releases/1.2.3");
  // Two levels above releases/1.2.3 is X, and src/current below it holds the project.
  EXPECT_EQ(discover_project_root(kCodegenConfig, dir.path(), dir / "X/releases/1.2.3"), current);
}

TEST_F(CodegenPaths, BuildDirectoriesAndProductName) {
  const fs::path root = project("p");
  auto b = resolve_build_paths(kCodegenConfig, root);
  ASSERT_TRUE(b);
  EXPECT_EQ(b->build_dir, root / "build-release"); /* none exists yet */
  EXPECT_EQ(b->exe_path, root / "build-release/Cinder_Hollow__Port");
  fs::create_directories(root / "build");
  // Creating build first and build-release second shows the order: build serves only while
  // build-release is absent.
  EXPECT_EQ(resolve_build_paths(kCodegenConfig, root)->build_dir, root / "build");
  fs::create_directories(root / "build-release");
  EXPECT_EQ(resolve_build_paths(kCodegenConfig, root)->build_dir, root / "build-release");
  // A name file with nothing but white space counts as no name; below, the trailing blank and CRLF
  // are trimmed from "Renamed".
  dir.write("p/build-release/morvathen_exe_name-psx-runtime.txt", "  \n");
  EXPECT_EQ(resolve_build_paths(kCodegenConfig, root)->exe_basename, "Cinder_Hollow__Port");
  dir.write("p/build-release/morvathen_exe_name-psx-runtime.txt", "Renamed \r\n");
  EXPECT_EQ(resolve_build_paths(kCodegenConfig, root)->exe_path, root / "build-release/Renamed");
  // The variable wins over the existing build-release, even though the folder it names was not
  // created.
  setenv("CINDER_HOLLOW_PORT_BUILD_DIR", (dir / "out").c_str(), 1);
  EXPECT_EQ(resolve_build_paths(kCodegenConfig, root)->build_dir, dir / "out");
}

TEST_F(CodegenPaths, ForceSetupSwitchAndFallbacks) {
  struct Case {
    const char *value;
    bool on;
  } cases[] = {{nullptr, false}, {"", false}, {"0", false}, {"1", true}, {"yes", true}};
  for (const Case &c : cases) {
    if (c.value) setenv("CINDER_HOLLOW_PORT_FORCE_SETUP", c.value, 1);
    else unsetenv("CINDER_HOLLOW_PORT_FORCE_SETUP");
    EXPECT_EQ(codegen_force_setup(kCodegenConfig), c.on) << (c.value ? c.value : "(unset)");
  }
  CodegenHostConfig bare{};
  bare.display_name = "";
  // Text index 0 falls back when the field is empty, index 1 when it is null.
  EXPECT_EQ(codegen_cfg_text(bare, 0), "Game");
  EXPECT_EQ(codegen_cfg_text(bare, 1), "MORVATHEN_PROJECT_ROOT");
  EXPECT_EQ(codegen_cfg_text(kCodegenConfig, 7), "generated/SLUS_007.43_dispatch.c");
}

}  // namespace
