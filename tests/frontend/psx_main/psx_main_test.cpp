// The program's start-up seen from outside: each case runs the real program
// headless on the demo disc from a scratch install and checks its exit
// status, its lines and the files it leaves. The demo reports its memory card
// (guest/demo/main.c): "no memory card in port 1", "memory card has no save
// yet", "memory card save found, run N", then "... written and read back, run N".
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/config/temp_files.h"

namespace fs = std::filesystem;

namespace {

struct Outcome {
  int status = -1;
  std::string output;  // standard output and standard error

  bool says(const std::string &text) const { return output.find(text) != std::string::npos; }
};

std::string quoted(const std::string &word) {
  std::string q = "'";
  for (char c : word) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

std::string command_output(const std::string &command, int *status) {
  FILE *p = popen(command.c_str(), "r");
  if (!p) return {};
  std::string out;
  char buf[4096];
  for (size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
  const int rc = pclose(p);
  *status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
  return out;
}

class Program : public ::testing::Test {
 protected:
  // The install: the program and its shipped BIOS linked into a scratch folder.
  void SetUp() override {
    fs::create_symlink(MORVATHEN_EXE, t / "morvathen");
    fs::create_directories(t / "bios");
    fs::create_symlink(SHIPPED_BIOS, t / "bios" / "OpenBIOS.BIN");
  }

  // Runs the program from the install, in the install folder, on the demo
  // disc (none for another program), with the environment settings `env`
  // ("NAME=VALUE") added.
  Outcome run(const std::vector<std::string> &args, const std::vector<std::string> &env = {}) const {
    std::string command = "cd " + quoted(t.path().string()) + " && env";
    for (const std::string &e : env) command += " " + quoted(e);
    command += " " + quoted((t / program).string()) + " --headless";
    if (program == "morvathen") command += " --disc " + quoted(DEMO_DISC);
    for (const std::string &a : args) command += " " + quoted(a);
    Outcome r;
    r.output = command_output(command + " 2>&1", &r.status);
    return r;
  }

  static uintmax_t size_of(const fs::path &p) {
    std::error_code ec;
    return fs::file_size(p, ec);
  }

  // A game.toml of the demo's game with `extra` appended.
  void write_game_toml(const std::string &extra) {
    t.write(".gitignore", "");
    t.write("game.toml",
            "[game]\nname = \"Cinder Hollow\"\nid = \"CH\"\nexe = \"SLUS_007.43\"\nload_address = \"0x80010000\"\n"
            "entry_pc = \"0x80010000\"\ntext_size = \"0x1000\"\nstack_base = \"0x801FFFF0\"\n"
            "[recompiler]\nseeds = \"seeds.txt\"\n" +
                extra);
  }

  TempDir t;
  std::string program = "morvathen";
};

// The run digest's count of idle-loop skips.
unsigned long idle_skips(const Outcome &r) {
  const std::string key = "morvathen: idle-loop skip: ";
  const size_t at = r.output.find(key);
  return at == std::string::npos ? ~0ul : std::stoul(r.output.substr(at + key.size()));
}

#ifdef IDLE_WAIT_PROGRAM
// The program with a guest that waits on VBlanks and counts a register down
// (guest/tests/idle_wait) embedded: the game.toml switch reaches the skip.
TEST_F(Program, GameTomlSwitchesTheIdleSkipAndTheEnvironmentOverridesIt) {
  fs::create_symlink(IDLE_WAIT_PROGRAM, t / "idle_wait");
  program = "idle_wait";
  write_game_toml("[runtime]\nidle_skip = true\n");
  const Outcome on = run({}, {"PSX_RUN_DIGEST=1"});
  ASSERT_EQ(on.status, 0) << on.output;
  EXPECT_TRUE(on.says("morvathen: idle_skip enabled\n")) << on.output;
  EXPECT_TRUE(on.says("PASS countdown_ends_at_zero")) << on.output;
  EXPECT_FALSE(on.says("FAIL")) << on.output;
  EXPECT_NE(idle_skips(on), ~0ul) << on.output;
  EXPECT_GT(idle_skips(on), 0ul) << on.output;

  const Outcome off = run({}, {"PSX_RUN_DIGEST=1", "PSX_IDLE_SKIP=2"});  // on only for a leading "1"
  ASSERT_EQ(off.status, 0) << off.output;
  EXPECT_TRUE(off.says("morvathen: idle_skip disabled (environment override)\n")) << off.output;
  EXPECT_EQ(idle_skips(off), 0ul) << off.output;
  EXPECT_TRUE(off.says("PASS countdown_ends_at_zero")) << off.output;

  fs::remove(t / "game.toml");  // no game configuration: no line, the skip off
  const Outcome none = run({}, {"PSX_RUN_DIGEST=1"});
  ASSERT_EQ(none.status, 0) << none.output;
  EXPECT_FALSE(none.says("morvathen: idle_skip")) << none.output;
  EXPECT_EQ(idle_skips(none), 0ul) << none.output;
}
#endif

TEST_F(Program, GameTomlSetsTheDiscSpeedWarmRoutesAndOverlayFloor) {
  write_game_toml(
      "[runtime]\ndisc_speed = \"4x\"\ninstant_max_per_frame = 64\noverlay_region_floor = \"0x80100000\"\n"
      "[[runtime.warm_cd_routes]]\narm_lba = 100\nlbas = [200, 300]\n"
      "[[runtime.warm_cd_routes]]\narm_lba = 101\nlbas = [200]\ninstant_max_per_frame = 8\n");
  const Outcome r = run({}, {"PSX_OVERLAY_REGION_FLOOR=0x8000"});  // no bit of 0x1FFF0000: ignored
  ASSERT_EQ(r.status, 0) << r.output;
  EXPECT_TRUE(r.says("morvathen: idle_skip disabled\n")) << r.output;
  EXPECT_TRUE(r.says("morvathen: warm CD route armed at LBA 100 (2 entries, 32 sectors/frame)\n")) << r.output;
  EXPECT_TRUE(r.says("morvathen: warm CD route armed at LBA 101 (1 entries, 8 sectors/frame)\n")) << r.output;
  EXPECT_TRUE(r.says("morvathen: disc speed divisor=4 (applied post-BIOS, instant budget 64/frame)\n")) << r.output;
  EXPECT_TRUE(r.says("morvathen: overlay_region_floor = 0x100000 (game text end)")) << r.output;
  EXPECT_TRUE(r.says("demo: done")) << r.output;

  EXPECT_FALSE(r.says("DEPRECATED")) << r.output;

  write_game_toml("[runtime]\ndisc_speed = \"3x\"\noverlay_region_floor = \"0x80100000\"\nturbo_loads = true\n");
  const Outcome native = run({}, {"PSX_OVERLAY_REGION_FLOOR=0x120000"});
  ASSERT_EQ(native.status, 0) << native.output;
  EXPECT_FALSE(native.says("morvathen: disc speed divisor=")) << native.output;
  EXPECT_FALSE(native.says("warm CD route")) << native.output;
  EXPECT_TRUE(native.says("morvathen: overlay_region_floor = 0x120000 (game text end)")) << native.output;
  EXPECT_TRUE(native.says("morvathen: game.toml [runtime] turbo_loads is DEPRECATED and ignored;")) << native.output;
}

TEST_F(Program, MemcardDirHoldsTheCardsFromRunToRun) {
  const fs::path cards = t / "saves" / "cards";  // created with its parents
  const Outcome first = run({"--memcard-dir", cards.string()});
  ASSERT_EQ(first.status, 0) << first.output;
  EXPECT_TRUE(first.says("morvathen: CLI writable-state directory = " + cards.string() + "\n")) << first.output;
  EXPECT_TRUE(first.says("demo: memory card has no save yet")) << first.output;
  EXPECT_TRUE(first.says("demo: memory card save written and read back, run 1")) << first.output;
  EXPECT_EQ(size_of(cards / "card1.mcd"), 131072u);
  EXPECT_EQ(size_of(cards / "card2.mcd"), 131072u);
  EXPECT_EQ(std::distance(fs::directory_iterator(cards), {}), 2);  // no temporary file left behind
  EXPECT_FALSE(fs::exists(t / "card1.mcd"));

  const Outcome second = run({"--memcard-dir", cards.string()});
  ASSERT_EQ(second.status, 0) << second.output;
  EXPECT_TRUE(second.says("demo: memory card save found, run 1")) << second.output;
  EXPECT_TRUE(second.says("demo: memory card save written and read back, run 2")) << second.output;
}

TEST_F(Program, AFileThatIsNoCardIsNeitherBoundNorOverwritten) {
  const std::string broken(1000, 'x');
  t.write("cards/card1.mcd", broken);
  const Outcome r = run({"--memcard-dir", (t / "cards").string()});
  ASSERT_EQ(r.status, 0) << r.output;
  EXPECT_TRUE(r.says("demo: no memory card in port 1")) << r.output;
  EXPECT_EQ(read_file(t / "cards/card1.mcd"), broken);
}

TEST_F(Program, AnUncreatableMemcardDirStopsStartUp) {
  t.write("plain-file", "x");
  const Outcome r = run({"--memcard-dir", (t / "plain-file" / "cards").string()});
  EXPECT_EQ(r.status, 1) << r.output;
  EXPECT_TRUE(r.says("morvathen: cannot create --memcard-dir " + (t / "plain-file" / "cards").string() + ": "))
      << r.output;
  EXPECT_FALSE(r.says("demo:")) << r.output;
}

TEST_F(Program, AnUnbuiltRendererFallsBackToSoftwareAndCardsLiveBesideTheProgram) {
  const Outcome r = run({"--renderer", "vulkan"});
  ASSERT_EQ(r.status, 0) << r.output;
  EXPECT_TRUE(r.says("morvathen: renderer backend requested: vulkan\n")) << r.output;
  EXPECT_TRUE(
      r.says("Renderer Unavailable: The vulkan renderer is not part of this build; the software renderer "
             "draws instead.\n"))
      << r.output;
  EXPECT_TRUE(r.says("demo: scene ran 120 frames")) << r.output;
  EXPECT_EQ(size_of(t / "card1.mcd"), 131072u);  // without --memcard-dir: the executable's directory
  EXPECT_TRUE(r.says("demo: memory card save written and read back, run 1")) << r.output;
}

TEST_F(Program, SettingsOverrideAndTheCommandLineOverridesThem) {
  t.write("settings.toml", "[video]\nrenderer = \"opengl\"\n[memcard]\ndir = \"my cards\"\nenable2 = false\n");
  const Outcome from_settings = run({});
  ASSERT_EQ(from_settings.status, 0) << from_settings.output;
  EXPECT_TRUE(from_settings.says("morvathen: renderer backend requested: opengl\n")) << from_settings.output;
  EXPECT_TRUE(from_settings.says("The opengl renderer is not part of this build")) << from_settings.output;
  EXPECT_EQ(size_of(t / "my cards" / "card1.mcd"), 131072u);  // relative: beside the executable
  EXPECT_FALSE(fs::exists(t / "my cards" / "card2.mcd"));     // ejected
  EXPECT_FALSE(fs::exists(t / "card1.mcd"));

  const Outcome from_cli = run({"--renderer", "software", "--memcard-dir", (t / "cli").string()});
  ASSERT_EQ(from_cli.status, 0) << from_cli.output;
  EXPECT_TRUE(from_cli.says("morvathen: renderer backend requested: software\n")) << from_cli.output;
  EXPECT_FALSE(from_cli.says("Renderer Unavailable")) << from_cli.output;
  EXPECT_TRUE(from_cli.says("demo: memory card has no save yet")) << from_cli.output;  // a card of its own
  EXPECT_EQ(size_of(t / "cli" / "card1.mcd"), 131072u);
  EXPECT_FALSE(fs::exists(t / "cli" / "card2.mcd"));  // still ejected: only the folder moved
}

TEST_F(Program, ABrokenSettingsFileIsSetAsideAndTheRunGoesOn) {
  const std::string text = "[video\nrenderer = \"opengl\"\n";
  t.write("settings.toml", text);
  t.write("settings.toml.bad", "older");
  const Outcome r = run({});
  ASSERT_EQ(r.status, 0) << r.output;
  EXPECT_TRUE(
      r.says("Settings file ignored: settings.toml has a TOML syntax error, so ALL settings in it were "
             "ignored this run"))
      << r.output;
  EXPECT_TRUE(r.says("The broken file was preserved as:\n" + (t / "settings.toml.bad").string())) << r.output;
  EXPECT_FALSE(fs::exists(t / "settings.toml"));
  EXPECT_EQ(read_file(t / "settings.toml.bad"), text);
  EXPECT_TRUE(r.says("morvathen: renderer backend requested: software\n")) << r.output;  // nothing of it applied
  EXPECT_TRUE(r.says("demo: done")) << r.output;
}

// The demo's save record (magic, runs, frames) at s_save: its run count is a
// persistent game option, read from guest memory at exit.
TEST_F(Program, GameOptionsAreWrittenFromGuestMemoryAtExit) {
  int rc = -1;
  const std::string syms = command_output(quoted(GUEST_NM) + " " + quoted(DEMO_ELF), &rc);
  ASSERT_EQ(rc, 0);
  const size_t at = syms.find(" s_save\n");
  ASSERT_NE(at, std::string::npos) << syms;
  const size_t line = syms.rfind('\n', at) + 1;
  const std::string value = syms.substr(line, syms.find(' ', line) - line);  // 8 or 16 hex digits
  const unsigned long save = std::stoul(value.substr(value.size() - 8), nullptr, 16);
  char runs_addr[16];
  std::snprintf(runs_addr, sizeof runs_addr, "%08lX", save + 4);

  write_game_toml("[video]\nrenderer = \"vulkan\"\n");
  t.write("game_options.toml",
          "[[option]]\nname = \"runs\"\naddr = \"" + std::string(runs_addr) + "\"\nsize = 2\nmin = 0\nmax = 100\n");
  t.write("settings.toml", "[video]\nrenderer = \"opengl\"\n");
  const fs::path cards = t / "state";
  const Outcome first = run({"--memcard-dir", cards.string()});
  ASSERT_EQ(first.status, 0) << first.output;
  EXPECT_TRUE(
      first.says("morvathen: game options persistence armed (1 field(s)) -> " + (cards / "CH.options").string()))
      << first.output;
  EXPECT_TRUE(first.says("morvathen: renderer backend requested: opengl\n")) << first.output;  // settings over game
  EXPECT_EQ(read_file(cards / "CH.options"),
            "# Persistent game options. Written by the runtime on exit.\nformat_version=1\nruns=1\n");

  const Outcome second = run({"--memcard-dir", cards.string()});
  ASSERT_EQ(second.status, 0) << second.output;
  EXPECT_TRUE(second.says("demo: memory card save found, run 1")) << second.output;
  EXPECT_EQ(read_file(cards / "CH.options"),
            "# Persistent game options. Written by the runtime on exit.\nformat_version=1\nruns=2\n");
}

}  // namespace
