// Generate and rebuild end to end: a project beside the program with the
// project tool, the recompiler and a toolchain pack made of the system's own
// tools; the host generates the demo's sources from its disc, rebuilds the
// product with cmake and relaunches the new executable.
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include "overlays/codegen_host.h"
#include "tests/overlays/toolchain_env.h"

namespace fs = std::filesystem;

namespace {

std::string read_file(const fs::path &p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

class GenerateAndRebuild : public ToolchainEnv {
 protected:
  void SetUp() override {
    ToolchainEnv::SetUp();
    old_cwd = fs::current_path();
    root = d / "project";
    fs::current_path(root);
    /* The demo's own game.toml: its widescreen site tables go to the recompiler. */
    fs::copy_file(SHIPPED_GAME_TOML, root / "game.toml");
    /* The product: a program that records how it was started, built after
       the game's generated dispatch unit so a bad generate fails the build. */
    d.write("project/CMakeLists.txt",
            "cmake_minimum_required(VERSION 3.20)\nproject(port C)\n"
            "add_library(game_units OBJECT generated/SLUS_007.43_dispatch.c)\n"
            "target_include_directories(game_units PRIVATE \"" MORV_SOURCE_DIR "\")\n"
            "add_executable(psx-runtime main.c)\n"
            "add_dependencies(psx-runtime game_units)\n"
            "set_target_properties(psx-runtime PROPERTIES OUTPUT_NAME Cinder_Hollow__Port)\n");
    d.write("project/main.c",
            "#include <stdio.h>\n#include <unistd.h>\nint main(int argc, char **argv) {\n"
            "  char cwd[4096];\n  FILE *f = fopen(\"relaunched.txt\", \"w\");\n"
            "  fprintf(f, \"%s\\n\", getcwd(cwd, sizeof cwd));\n"
            "  for (int i = 1; i < argc; i++) fprintf(f, \"%s\\n\", argv[i]);\n  return fclose(f) != 0;\n}\n");
    fs::create_directories(root / "morvathen");
    fs::create_directories(root / "bios");
    fs::create_symlink(MORV_SOURCE_DIR "/tools/morvathen_cli/morvathen_cli.py", root / "morvathen/morvathen_cli.py");
    fs::create_symlink(OVL_RECOMP, root / "morvathen/psxrecomp");
    fs::create_symlink(OVL_BIOS, root / "bios/OpenBIOS.BIN");
    const fs::path bin = pack("project/toolchain");
    fs::create_directories(bin.parent_path() / "python/bin");
    fs::create_symlink("/usr/bin/python3", bin.parent_path() / "python/bin/python3");
    d.write("project/toolchain/dunmere-toolchain.json", "{\"version\": \"1.0.14\"}");
    setenv("CINDER_HOLLOW_PORT_PROJECT_ROOT", root.c_str(), 1);
    codegen_host_discover(kCodegenConfig);
  }
  void TearDown() override {
    fs::current_path(old_cwd);
    unsetenv("CINDER_HOLLOW_PORT_PROJECT_ROOT");
    ToolchainEnv::TearDown();
  }
  // Every generated game source, concatenated.
  std::string generated_sources() const {
    std::string all;
    for (const auto &e : fs::directory_iterator(root / "generated"))
      if (e.path().extension() == ".c") all += read_file(e.path());
    return all;
  }
  fs::path root, old_cwd;
};

TEST_F(GenerateAndRebuild, DiscToSourcesToProductToRelaunch) {
  ASSERT_TRUE(codegen_host().ready);
  EXPECT_TRUE(morvathen_codegen_host_sources_missing(kCodegenConfig, root));
  std::string out, error;
  ASSERT_TRUE(host_prepare_generate(OVL_DISC, &out, &error, nullptr, nullptr)) << error;
  EXPECT_FALSE(morvathen_codegen_host_sources_missing(kCodegenConfig, root));
  /* The site tables reached the recompiler: the demo's screen-edge test (a
     BLTZ and an SLTI 320) asks the site queries, and so do the backdrop
     band's two stores; no other instruction does. */
  const std::string code = generated_sources();
  EXPECT_NE(code.find("psx_ws_site_branch("), std::string::npos);
  EXPECT_NE(code.find("psx_ws_site_slti("), std::string::npos);
  size_t calls = 0;
  for (size_t at = code.find("psx_ws_site_"); at != std::string::npos; at = code.find("psx_ws_site_", at + 1)) calls++;
  EXPECT_EQ(calls, 4u);
  /* The tool reported the pack it used. */
  EXPECT_EQ(codegen_host().cli_toolchain_bin, root / "toolchain/bin");
  ASSERT_TRUE(host_rebuild_game_ex(OVL_DISC, false, &out, &error, nullptr, nullptr)) << error;
  const fs::path product = root / "build-release/Cinder_Hollow__Port";
  ASSERT_EQ(out, product.string());
  const pid_t child = fork();
  if (child == 0) codegen_host_relaunch(out, OVL_DISC);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(read_file(root / "relaunched.txt"), root.string() + "\n--launcher\n");
  EXPECT_EQ(read_file(root / "build-release/disc.cfg"), std::string(OVL_DISC) + "\n");
}

TEST_F(GenerateAndRebuild, AnotherGamesDiscFailsVerification) {
  d.write("project/game.toml", "[game]\nid = \"SLUS_999.99\"\nexe = \"SLUS_999.99\"\n");
  std::string out, error;
  EXPECT_FALSE(host_prepare_generate(OVL_DISC, &out, &error, nullptr, nullptr));
  EXPECT_EQ(error, "Disc verification failed: the disc boots SLUS_007.43, not this game's SLUS_999.99");
  EXPECT_FALSE(fs::exists(root / ".morvathen_last_generate"));
}

}  // namespace
