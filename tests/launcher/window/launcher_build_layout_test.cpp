// The setup host of a fresh build (bin/morvathen on a private X server,
// driven with xdotool through the launcher's boot-timing marks): a copy of
// the build folder as the build lays it out, the program in its bin/ and the
// project (game.toml, the project tool, the recompiler, the build's generated
// sources, the toolchain pack, the product's CMake project) above it. The
// first-run wizard installs the pack and takes the disc once; Generate &
// rebuild recompiles the demo from its disc, relinks the product through the
// build and relaunches into it.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/config/temp_files.h"
#include "tests/frontend/window/xvfb_server.h"
#include "tests/launcher/window/launcher_driver.h"

namespace fs = std::filesystem;

namespace {

std::string slurp(const fs::path &p) {
  std::ifstream in(p, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

class LauncherBuildLayout : public LauncherProgram {
 public:
  void SetUp() override {
    LauncherProgram::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    const fs::path bin = fs::path(MORVATHEN_EXE).parent_path(), build = bin.parent_path();
    project = t / "proj";
    constexpr auto how = fs::copy_options::recursive | fs::copy_options::copy_symlinks;
    fs::create_directories(project / "bin");
    for (const char *name : {"CMakeLists.txt", "game.toml", "bios", "morvathen", "toolchain_pack"})
      fs::copy(build / name, project / name, how);
    fs::create_directories(project / "generated");
    for (const fs::directory_entry &e : fs::directory_iterator(build / "generated"))
      if (e.is_regular_file() && e.path().extension() == ".c") fs::copy_file(e.path(), project / "generated" / e.path().filename());
    /* The program's own files, none a run has written. */
    for (const char *name : {"morvathen", "assets", "bios", "game.toml", "mods", "tools", "xdelta3", "CinderHollow.cue",
                             "CinderHollow.bin"})
      fs::copy(bin / name, project / "bin" / name, how);
    disc = (project / "bin/CinderHollow.cue").string();
    zip = (project / "toolchain_pack/cmake-clang-v1-linux-x64.zip").string();
    t.write("bin/zenity", "#!/bin/sh\ncase \"$*\" in *toolchain*) echo '" + zip + "' ;; *) echo '" + disc + "' ;; esac\n");
    chmod((t / "bin/zenity").c_str(), 0755);
  }

  std::vector<std::string> env() const {
    std::vector<std::string> e = marked_env();
    e.push_back("HOME=" + (t / "home").string());
    return e;
  }
  bool click(const std::string &name) { return click_item(program, xdo, server.display(), window, name); }
  /* The wait of a step that compiles: up to twelve minutes. */
  bool wait_long(const std::string &text) {
    for (int i = 0; i < 4; i++)
      if (program.wait_for_output(text)) return true;
    return false;
  }

  fs::path project;
  std::string disc, zip, window;
};

TEST_F(LauncherBuildLayout, TheFirstRunWizardInstallsThePackTakesTheDiscAndDoesNotShowAgain) {
  const std::string program_path = (project / "bin/morvathen").string();
  ASSERT_TRUE(program.start({program_path, "--launcher"}, env(), t.path(), t / "out.txt"));
  window = wait_for_launcher(program);
  ASSERT_FALSE(window.empty()) << program.output();
  /* No toolchain yet: the wizard's first page, the build's own pack chosen
     in place of a download. */
  ASSERT_TRUE(click("setup_tc_download")) << program.output();
  ASSERT_TRUE(click("setup_tc_browse")) << program.output();
  ASSERT_TRUE(click("setup_tc_next")) << program.output();
  ASSERT_TRUE(program.wait_for_output("zel:job_done")) << program.output();
  /* Then the disc; the build's sources are there, so nothing is generated. */
  ASSERT_TRUE(click("setup_browse_medium")) << program.output();
  ASSERT_TRUE(program.wait_for_output("zel:item setup_medium_ok ")) << program.output();
  ASSERT_TRUE(click("setup_finish")) << program.output();
  ASSERT_TRUE(click("quit")) << program.output();
  EXPECT_EQ(program.wait_exit(), 0) << program.output();
  EXPECT_NE(program.output().find("; setup host present;"), std::string::npos) << program.output();
  EXPECT_EQ(slurp(project / "bin/disc.cfg"), disc + "\n");
  EXPECT_FALSE(fs::exists(project / "build-release")) << "nothing was rebuilt";

  /* The next start opens on the dashboard. */
  ASSERT_TRUE(program.start({program_path, "--launcher"}, env(), t.path(), t / "out2.txt"));
  window = wait_for_launcher(program);
  ASSERT_FALSE(window.empty()) << program.output();
  ASSERT_TRUE(program.wait_for_output("zel:item play ")) << program.output();
  ASSERT_TRUE(program.wait_for_output("zel:idle")) << program.output();
  EXPECT_EQ(output_count(program, "zel:item setup_"), 0u) << program.output();
  program.signal(SIGTERM);
  EXPECT_EQ(program.wait_exit(), 0) << program.output();
}

TEST_F(LauncherBuildLayout, GenerateAndRebuildRecompilesTheDemoAndRelaunchesIntoTheProduct) {
  link_system_toolchain(project / "toolchain");
  ASSERT_TRUE(program.start({(project / "bin/morvathen").string(), "--launcher", "--disc", disc}, env(), t.path(),
                            t / "out.txt"));
  window = wait_for_launcher(program);
  ASSERT_FALSE(window.empty()) << program.output();
  ASSERT_TRUE(click("convert_dump")) << program.output();
  ASSERT_TRUE(program.wait_for_output("zel:item setup_progress_bar")) << program.output();
  ASSERT_TRUE(wait_long("morvathen: relaunch after generate/rebuild")) << program.output();
  const fs::path product = project / "build-release/Cinder_Hollow__Port";
  EXPECT_TRUE(program.wait_for_output("morvathen-codegen: relaunching " + product.string() + "\n")) << program.output();
  /* The units were written from the disc's boot executable, not kept from the build. */
  EXPECT_EQ(slurp(project / "generated/SLUS_007.43_full_00.c").rfind("/* Game functions, generated by psxrecomp from "
                                                                     "SLUS_007.43.", 0),
            0u);
  EXPECT_EQ(slurp(project / "morvathen/generated/OpenBIOS_full_00.c")
                .rfind("/* BIOS functions, generated by psxrecomp from OpenBIOS.BIN.", 0),
            0u);

  /* The product's launcher, then its game. */
  ASSERT_TRUE(wait_for_output_count(program, "[launcher] SDL runtime", 2, 180)) << program.output();
  window = wait_for_launcher(program);
  ASSERT_FALSE(window.empty()) << program.output();
  ASSERT_TRUE(click_play(program, xdo, server.display(), window)) << program.output();
  EXPECT_TRUE(program.wait_for_output("tty: demo: Cinder Hollow demo starting")) << program.output();
  program.signal(SIGTERM);
  EXPECT_EQ(program.wait_exit(), 0) << program.output();
}

}  // namespace
