// The program's start-up seen from outside: each case runs the real program
// headless on the demo disc from a scratch install and checks its exit
// status, its lines and the files it leaves. The demo reports its memory card
// (guest/demo/main.c): "no memory card in port 1", "memory card has no save
// yet", "memory card save found, run N", then "... written and read back, run N".
#include "tests/frontend/psx_main/program_fixture.h"

namespace {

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

  t.write(".gitignore", "");
  t.write("game.toml",
          "[game]\nname = \"Cinder Hollow\"\nid = \"CH\"\nexe = \"SLUS_007.43\"\nload_address = \"0x80010000\"\n"
          "entry_pc = \"0x80010000\"\ntext_size = \"0x1000\"\nstack_base = \"0x801FFFF0\"\n"
          "[recompiler]\nseeds = \"seeds.txt\"\n[video]\nrenderer = \"vulkan\"\n");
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
