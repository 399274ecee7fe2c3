// The first-run setup wizard of the real program (bin/morvathen on a private
// X server, driven with xdotool through the launcher's boot-timing marks)
// over a stand-in project whose tool generates and rebuilds: the wizard opens
// on a first start, its link opens in the browser, its disc pick and the
// open BIOS go to the generate run,
// the progress dialog shows while the window keeps drawing frames, the
// rebuilt product is started in the wizard's place and starts the game
// from the wizard's disc, leaving the choices where a next start reads them;
// a recent generate that left the sources incomplete is explained instead.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/config/temp_files.h"
#include "tests/frontend/window/xvfb_server.h"
#include "tests/launcher/window/launcher_driver.h"

namespace fs = std::filesystem;

namespace {

/* The project tool: records each call, reports phases as JSON lines; its
   generate waits for "go" beside it (so the test sees the job running) and
   writes the generated sources, its rebuild installs "product.sh" as the
   product. */
constexpr const char *kTool = R"(#!/usr/bin/env python3
import json, os, shutil, sys, time
here = os.path.dirname(os.path.abspath(__file__))
root = os.path.dirname(here)
a = sys.argv
with open(os.path.join(root, "calls.log"), "a") as f:
    f.write("\t".join(a[1:]) + "\n")
def phase(message, pct):
    print(json.dumps({"event": "phase", "message": message, "pct": pct}, separators=(",", ":")), flush=True)
def put(rel, text):
    os.makedirs(os.path.dirname(os.path.join(root, rel)), exist_ok=True)
    with open(os.path.join(root, rel), "w") as f:
        f.write(text)
if a[1] == "generate":
    phase("Translating code", 0.25)
    while not os.path.exists(os.path.join(root, "go")):
        time.sleep(0.05)
    put("generated/SLUS_007.43_dispatch.c", "/* generated */\n")
    put("morvathen/generated/OpenBIOS_full.c", "")
    put("morvathen/generated/OpenBIOS_dispatch.c", "OpenBIOS_psx_bios_backend\n")
elif a[1] == "rebuild":
    phase("Compiling", 0.5)
    build = a[a.index("--build-dir") + 1]
    os.makedirs(build, exist_ok=True)
    product = os.path.join(build, a[a.index("--exe-basename") + 1])
    shutil.copy(os.path.join(root, "product.sh"), product)
    os.chmod(product, 0o755)
)";

std::string slurp(const fs::path &p) {
  std::ifstream in(p, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void executable(const fs::path &p, const std::string &body) {
  fs::create_directories(p.parent_path());
  std::ofstream(p) << body;
  chmod(p.c_str(), 0755);
}

class LauncherSetup : public LauncherProgram {
 public:
  void SetUp() override {
    LauncherProgram::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    project = t / "project";
    link_system_toolchain(project / "toolchain");
    t.write("project/game.toml", "[game]\nid = \"SLUS_007.43\"\n");
    /* The program's own game: the setup host serves a game. */
    fs::copy_file(SHIPPED_GAME_TOML, t / "game.toml");
    executable(project / "morvathen/morvathen_cli.py", kTool);
    /* The rebuilt product is the program itself, started from its folder. */
    executable(project / "product.sh", "#!/bin/sh\necho \"$PWD $*\" > \"" + (t / "relaunched.txt").string() +
                                           "\"\nexec \"" + (t / "morvathen").string() + "\" \"$@\"\n");
    fs::create_directories(t / "discs");
    const fs::path demo(DEMO_DISC);
    fs::copy_file(demo, t / "discs" / demo.filename());
    fs::copy_file(fs::path(demo).replace_extension(".bin"),
                  t / "discs" / fs::path(demo).replace_extension(".bin").filename());
    disc = (t / "discs" / demo.filename()).string();
    executable(t / "bin/zenity", "#!/bin/sh\necho " + disc + "\n");
    executable(t / "bin/xdg-open", "#!/bin/sh\nprintf '%s\\n' \"$*\" >> \"" + (t / "opened.txt").string() + "\"\n");
  }

  bool click(const std::string &name) { return click_item(program, xdo, server.display(), window, name); }

  /* Waits (two minutes at most) until `text` occurs `n` times in the output. */
  bool wait_for_count(const std::string &text, size_t n) { return wait_for_output_count(program, text, n, 120); }

  fs::path project;
  std::string disc, window;
};

TEST_F(LauncherSetup, TheWizardRunsFromFirstStartToThePlayedGame) {
  std::vector<std::string> env = marked_env();
  env.insert(env.end(), {"HOME=" + (t / "home").string(), "CINDER_HOLLOW_PORT_PROJECT_ROOT=" + project.string()});
  ASSERT_TRUE(program.start({(t / "morvathen").string()}, env, t.path(), t / "out.txt"));
  window = wait_for_launcher(program);
  ASSERT_FALSE(window.empty()) << program.output();

  /* No disc and no generated sources: the wizard stands in front, with the
     open BIOS already chosen. */
  ASSERT_TRUE(program.wait_for_output("zel:item setup_browse_medium ")) << program.output();
  click("setup_redumper");
  ASSERT_TRUE(click("setup_browse_medium"));
  ASSERT_TRUE(program.wait_for_output("zel:item setup_medium_ok ")) << program.output();
  /* At 1100 x 880 the page scrolls above the wizard's buttons, which stay
     in view; the generate step is scrolled to. */
  const auto quit = marked_item(program, "setup_quit");
  const auto medium = marked_item(program, "setup_browse_medium");
  ASSERT_GE(quit.second, 0);
  /* The wizard is centred and at most 0.92 x 880 tall: its buttons (34 tall) end above 440 + 404. */
  EXPECT_LE(quit.second + 17, 440 + 880 * 46 / 100) << "the button row lies inside the wizard";
  xdotool(xdo, server.display(),
          {"mousemove", "--window", window, std::to_string(medium.first), std::to_string(medium.second)});
  xdotool(xdo, server.display(), {"click", "--repeat", "10", "--delay", "50", "5"});
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  ASSERT_TRUE(click("setup_generate"));
  ASSERT_TRUE(program.wait_for_output("zel:item setup_progress_bar")) << program.output();
  EXPECT_TRUE(program.wait_for_output("zel:job_frame 30")) << "frames keep coming while the job runs";
  t.write("project/go", "");

  /* Generate, rebuild, then the product in the program's place. */
  ASSERT_TRUE(program.wait_for_output("morvathen: relaunch after generate/rebuild")) << program.output();
  ASSERT_TRUE(wait_for_count("[launcher] SDL runtime", 2)) << program.output();
  EXPECT_EQ(slurp(t / "relaunched.txt"), project.string() + " --launcher\n");
  const std::string calls = slurp(project / "calls.log");
  EXPECT_NE(calls.find("generate\t--project-root\t" + project.string()), std::string::npos) << calls;
  EXPECT_NE(calls.find("\t--disc\t" + disc + "\t"), std::string::npos) << calls;
  EXPECT_EQ(calls.find("--bios"), std::string::npos) << "the open BIOS goes without --bios\n" << calls;
  EXPECT_NE(calls.find("\nrebuild\t"), std::string::npos) << calls;
  EXPECT_EQ(slurp(project / "disc.cfg"), disc + "\n");
  EXPECT_EQ(slurp(project / "build-release/disc.cfg"), disc + "\n") << "beside the rebuilt product";
  EXPECT_EQ(output_count(program, "morvathen-codegen: relaunching " +
                                      (project / "build-release/Cinder_Hollow__Port").string() + "\n"),
            1u)
      << program.output();
  EXPECT_EQ(slurp(t / "opened.txt"), "https://github.com/superg/redumper\n") << "the wizard's link";

  /* The relaunched launcher has its sources and the wizard's disc: PLAY. */
  window = wait_for_launcher(program);
  ASSERT_FALSE(window.empty()) << program.output();
  ASSERT_TRUE(click_play(program, xdo, server.display(), window));
  EXPECT_TRUE(program.wait_for_output("tty: demo: Cinder Hollow demo starting")) << program.output();
  program.signal(SIGTERM);
  EXPECT_EQ(program.wait_exit(), 0) << program.output();
  /* The choices where the program reads them at its next start: the disc
     beside it, the open BIOS as no BIOS path in settings.toml. */
  EXPECT_EQ(slurp(t / "disc.cfg"), disc + "\n");
  const std::string settings = slurp(t / "settings.toml");
  EXPECT_NE(settings.find("[disc]\nselected = 1\n"), std::string::npos) << settings;
  EXPECT_EQ(settings.find("bios"), std::string::npos) << settings;
}

/* With the sources generated and a disc chosen, the settings page's
   "Optimize FMV Playback" asks first, then runs the project tool's
   profile-guided rebuild and starts the rebuilt product. */
TEST_F(LauncherSetup, OptimizeFmvPlaybackAsksThenRebuildsWithProfilesAndRelaunches) {
  t.write("project/generated/SLUS_007.43_dispatch.c", "/* generated */\n");
  t.write("project/morvathen/generated/OpenBIOS_full.c", "");
  t.write("project/morvathen/generated/OpenBIOS_dispatch.c", "OpenBIOS_psx_bios_backend\n");
  t.write("disc.cfg", disc + "\n");
  /* The sources are complete: the stamp of the generate that made them goes. */
  t.write("project/.morvathen_last_generate", std::to_string((long long)std::time(nullptr) - 60) + "\n");
  std::vector<std::string> env = marked_env();
  env.insert(env.end(), {"HOME=" + (t / "home").string(), "CINDER_HOLLOW_PORT_PROJECT_ROOT=" + project.string()});
  ASSERT_TRUE(program.start({(t / "morvathen").string()}, env, t.path(), t / "out.txt"));
  window = wait_for_launcher(program);
  ASSERT_FALSE(window.empty()) << program.output();
  EXPECT_FALSE(fs::exists(project / ".morvathen_last_generate"));
  ASSERT_TRUE(click("settings"));
  ASSERT_TRUE(program.wait_for_output("zel:item fmv_optimize ")) << program.output();
  /* The button takes a click once the disc has been read. */
  ASSERT_TRUE(click("fmv_optimize")) << program.output();
  ASSERT_TRUE(program.wait_for_output("zel:item pgo_accept ")) << program.output();
  EXPECT_FALSE(fs::exists(project / "calls.log")) << "nothing runs before the answer";
  ASSERT_TRUE(click("pgo_accept"));
  ASSERT_TRUE(program.wait_for_output("morvathen: relaunch after generate/rebuild")) << program.output();
  const std::string calls = slurp(project / "calls.log");
  EXPECT_NE(calls.find("rebuild\t"), std::string::npos) << calls;
  EXPECT_NE(calls.find("\t--force-pgo\t--pgo-video\t"), std::string::npos) << calls;
  EXPECT_EQ(calls.find("generate"), std::string::npos) << "the generated sources are reused\n" << calls;
  ASSERT_TRUE(wait_for_count("[launcher] SDL runtime", 2)) << program.output();
  program.signal(SIGTERM);
  EXPECT_EQ(program.wait_exit(), 0) << program.output();
}

/* A generate an hour ago left the game's code but no BIOS backend: the
   wizard opens again and says why instead of looping. */
TEST_F(LauncherSetup, ARecentGenerateWithoutBiosBackendsIsExplained) {
  t.write("project/generated/SLUS_007.43_dispatch.c", "/* generated */\n");
  t.write("project/.morvathen_last_generate", std::to_string((long long)std::time(nullptr) - 3600) + "\n");
  std::vector<std::string> env = marked_env();
  env.insert(env.end(), {"HOME=" + (t / "home").string(), "CINDER_HOLLOW_PORT_PROJECT_ROOT=" + project.string()});
  ASSERT_TRUE(program.start({(t / "morvathen").string()}, env, t.path(), t / "out.txt"));
  window = wait_for_launcher(program);
  ASSERT_FALSE(window.empty()) << program.output();
  ASSERT_TRUE(program.wait_for_output("zel:item setup_browse_medium ")) << program.output();
  const std::string note =
      "morvathen-codegen: A Generate completed here recently, yet the launcher still cannot find the BIOS backends "
      "under morvathen/generated/. generated/ contains: SLUS_007.43_dispatch.c. Running Generate again will very "
      "likely loop — Generate produced the game code but no BIOS backend, which normally means it had no retail BIOS "
      "to work from. Select the PlayStation BIOS dump this port requires (named in the README; it must be exactly "
      "512 KB) in the launcher, then run Generate again.\n";
  EXPECT_EQ(output_count(program, note), 1u) << program.output();
  EXPECT_TRUE(fs::exists(project / ".morvathen_last_generate"));
  program.signal(SIGTERM);
  program.wait_exit();
}

/* Without a toolchain the wizard opens on its toolchain page, which links to
   the release site the program is given; a file address there is refused,
   said so in the log, and never reaches the browser (the xdg-open stand-in
   records no call). */
TEST_F(LauncherSetup, ALinkToAFileAddressIsRefusedAndNeverOpened) {
  fs::remove_all(project / "toolchain");
  std::vector<std::string> env = marked_env();
  env.insert(env.end(), {"HOME=" + (t / "home").string(), "CINDER_HOLLOW_PORT_PROJECT_ROOT=" + project.string(),
                         "DUNMERE_TOOLCHAIN_RELEASE_WEB=file:///etc"});
  ASSERT_TRUE(program.start({(t / "morvathen").string()}, env, t.path(), t / "out.txt"));
  window = wait_for_launcher(program);
  ASSERT_FALSE(window.empty()) << program.output();
  ASSERT_TRUE(click("setup_tc_repo"));
  const std::string refused = "[launcher] refusing to open file:///etc/dunmere/cmake-clang-v1: only http and https "
                              "addresses are opened\n";
  EXPECT_TRUE(program.wait_for_output(refused)) << program.output();
  EXPECT_EQ(output_count(program, refused), 1u) << program.output();
  program.signal(SIGTERM);
  EXPECT_EQ(program.wait_exit(), 0) << program.output();
  EXPECT_FALSE(fs::exists(t / "opened.txt")) << slurp(t / "opened.txt");
}

}  // namespace
