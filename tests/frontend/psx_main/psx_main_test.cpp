// The program's start-up seen from outside: each case runs the real program
// headless on the demo disc from a scratch install and checks its exit
// status, its lines and the files it leaves. The demo reports its memory card
// (guest/demo/main.c): "no memory card in port 1", "memory card has no save
// yet", "memory card save found, run N", then "... written and read back, run N".
#include "tests/frontend/psx_main/program_fixture.h"

namespace {

// The run digest's count of idle-loop skips.
unsigned long idle_skips(const Outcome &r) {
  // Both checks on this count rely on a missing line staying distinguishable from a count of zero:
  // the result is then ~0ul, which fails the comparisons with 0 in the runs that expect no skips.
  const std::string key = "morvathen: idle-loop skip: ";
  const size_t at = r.output.find(key);
  // std::stoul stops at the first character that is no digit, so the rest of the output after the
  // number does no harm. A key with no number after it makes stoul throw, which fails the test.
  return at == std::string::npos ? ~0ul : std::stoul(r.output.substr(at + key.size()));
}

#ifdef IDLE_WAIT_PROGRAM
// The program with a guest that waits on VBlanks and counts a register down
// (guest/tests/idle_wait) embedded: the game.toml switch reaches the skip.
TEST_F(Program, GameTomlSwitchesTheIdleSkipAndTheEnvironmentOverridesIt) {
  // The link puts the other guest's program into the scratch install under its own name, and
  // program is set before the first run so that all three runs below start it.
  fs::create_symlink(IDLE_WAIT_PROGRAM, t / "idle_wait");
  program = "idle_wait";
  write_game_toml("[runtime]\nidle_skip = true\n");
  // Each of the three runs asks for the digest, since idle_skips() reads its count from there;
  // without that line the comparisons with 0 would fail on ~0ul.
  const Outcome on = run({}, {"PSX_RUN_DIGEST=1"});
  ASSERT_EQ(on.status, 0) << on.output;
  EXPECT_TRUE(on.says("morvathen: idle_skip enabled\n")) << on.output;
  EXPECT_TRUE(on.says("PASS countdown_ends_at_zero")) << on.output;
  EXPECT_FALSE(on.says("FAIL")) << on.output;
  // Needed beside the next check: ~0ul is itself greater than 0, so a missing digest line would
  // pass that one.
  EXPECT_NE(idle_skips(on), ~0ul) << on.output;
  EXPECT_GT(idle_skips(on), 0ul) << on.output;

  // game.toml still says true here, so a count of 0 shows that the variable wins over the file,
  // and that a value such as 2 switches the skip off instead of being passed over.
  const Outcome off = run({}, {"PSX_RUN_DIGEST=1", "PSX_IDLE_SKIP=2"});  // on only for a leading "1"
  ASSERT_EQ(off.status, 0) << off.output;
  EXPECT_TRUE(off.says("morvathen: idle_skip disabled (environment override)\n")) << off.output;
  EXPECT_EQ(idle_skips(off), 0ul) << off.output;
  // The guest's countdown must end at the same value with the skip on and off: the skip may change
  // how the wait is spent, not its result.
  EXPECT_TRUE(off.says("PASS countdown_ends_at_zero")) << off.output;

  fs::remove(t / "game.toml");  // no game configuration: no line, the skip off
  const Outcome none = run({}, {"PSX_RUN_DIGEST=1"});
  ASSERT_EQ(none.status, 0) << none.output;
  // The text stops before "enabled" or "disabled", so either form of the line fails the check.
  EXPECT_FALSE(none.says("morvathen: idle_skip")) << none.output;
  EXPECT_EQ(idle_skips(none), 0ul) << none.output;
}
#endif

// Two runs with different files: the first has values that take effect, the second a speed that
// sets no divisor, an environment floor that wins, and a deprecated key.
TEST_F(Program, GameTomlSetsTheDiscSpeedWarmRoutesAndOverlayFloor) {
  // The first route names no instant_max_per_frame and is reported with 32 sectors, not with the
  // 64 of [runtime], so the two budgets are separate; the second route sets its own 8. The entry
  // counts expected below, 2 and 1, are the lengths of the lbas lists.
  write_game_toml(
      "[runtime]\ndisc_speed = \"4x\"\ninstant_max_per_frame = 64\noverlay_region_floor = \"0x80100000\"\n"
      "[[runtime.warm_cd_routes]]\narm_lba = 100\nlbas = [200, 300]\n"
      "[[runtime.warm_cd_routes]]\narm_lba = 101\nlbas = [200]\ninstant_max_per_frame = 8\n");
  // 0x8000 is bit 15 alone, just below the mask, so the file's floor stands: 0x80100000 &
  // 0x1FFF0000 = 0x100000, the value expected below without the segment bits.
  const Outcome r = run({}, {"PSX_OVERLAY_REGION_FLOOR=0x8000"});  // no bit of 0x1FFF0000: ignored
  ASSERT_EQ(r.status, 0) << r.output;
  // A game.toml that leaves idle_skip out still gets the line, saying disabled; the run without
  // any game.toml in the idle-skip test prints none.
  EXPECT_TRUE(r.says("morvathen: idle_skip disabled\n")) << r.output;
  EXPECT_TRUE(r.says("morvathen: warm CD route armed at LBA 100 (2 entries, 32 sectors/frame)\n")) << r.output;
  EXPECT_TRUE(r.says("morvathen: warm CD route armed at LBA 101 (1 entries, 8 sectors/frame)\n")) << r.output;
  EXPECT_TRUE(r.says("morvathen: disc speed divisor=4 (applied post-BIOS, instant budget 64/frame)\n")) << r.output;
  EXPECT_TRUE(r.says("morvathen: overlay_region_floor = 0x100000 (game text end)")) << r.output;
  EXPECT_TRUE(r.says("demo: done")) << r.output;

  // The counterpart of the last check of this test: the notice must come from turbo_loads in the
  // second file, not from the keys used here.
  EXPECT_FALSE(r.says("DEPRECATED")) << r.output;

  // "3x" neither stops the start-up nor yields a divisor line. The floor in the file is the same
  // as before, but 0x120000 has bits inside the mask and therefore replaces it.
  write_game_toml("[runtime]\ndisc_speed = \"3x\"\noverlay_region_floor = \"0x80100000\"\nturbo_loads = true\n");
  const Outcome native = run({}, {"PSX_OVERLAY_REGION_FLOOR=0x120000"});
  ASSERT_EQ(native.status, 0) << native.output;
  EXPECT_FALSE(native.says("morvathen: disc speed divisor=")) << native.output;
  EXPECT_FALSE(native.says("warm CD route")) << native.output;
  EXPECT_TRUE(native.says("morvathen: overlay_region_floor = 0x120000 (game text end)")) << native.output;
  EXPECT_TRUE(native.says("morvathen: game.toml [runtime] turbo_loads is DEPRECATED and ignored;")) << native.output;
}

// The two runs share nothing but the install and this folder, so the run number that the second
// one finds must have come from the card file of the first.
TEST_F(Program, MemcardDirHoldsTheCardsFromRunToRun) {
  const fs::path cards = t / "saves" / "cards";  // created with its parents
  const Outcome first = run({"--memcard-dir", cards.string()});
  ASSERT_EQ(first.status, 0) << first.output;
  // The path is expected in full as given on the command line, up to the line end, so nothing may
  // be appended to it.
  EXPECT_TRUE(first.says("morvathen: CLI writable-state directory = " + cards.string() + "\n")) << first.output;
  EXPECT_TRUE(first.says("demo: memory card has no save yet")) << first.output;
  EXPECT_TRUE(first.says("demo: memory card save written and read back, run 1")) << first.output;
  // 131072 bytes are 128 KiB, the size of a raw PlayStation memory card image. Both files must
  // have it after the first run, though the demo's messages speak of port 1.
  EXPECT_EQ(size_of(cards / "card1.mcd"), 131072u);
  EXPECT_EQ(size_of(cards / "card2.mcd"), 131072u);
  // The empty braces are the end iterator of the folder, so this counts its entries: the two cards
  // and nothing else.
  EXPECT_EQ(std::distance(fs::directory_iterator(cards), {}), 2);  // no temporary file left behind
  // The install folder is where cards go without the option, so a card there would mean that the
  // option was followed only in part.
  EXPECT_FALSE(fs::exists(t / "card1.mcd"));

  const Outcome second = run({"--memcard-dir", cards.string()});
  ASSERT_EQ(second.status, 0) << second.output;
  // The save holds 1 from the first run; the demo reports that number before it writes 2, which
  // ties the two lines to one card.
  EXPECT_TRUE(second.says("demo: memory card save found, run 1")) << second.output;
  EXPECT_TRUE(second.says("demo: memory card save written and read back, run 2")) << second.output;
}

TEST_F(Program, AFileThatIsNoCardIsNeitherBoundNorOverwritten) {
  // 1000 bytes can't be a card image, whose size is 131072. The run must still end normally, with
  // the port reported empty instead of a fresh card put in place of the user's file.
  const std::string broken(1000, 'x');
  t.write("cards/card1.mcd", broken);
  const Outcome r = run({"--memcard-dir", (t / "cards").string()});
  ASSERT_EQ(r.status, 0) << r.output;
  EXPECT_TRUE(r.says("demo: no memory card in port 1")) << r.output;
  // Compares the whole content, so a rewrite that kept the length of 1000 would be noticed too.
  EXPECT_EQ(read_file(t / "cards/card1.mcd"), broken);
}

TEST_F(Program, AnUncreatableMemcardDirStopsStartUp) {
  // A plain file as the parent makes creating the folder fail whatever rights the test's user has,
  // which a folder without write permission would not do for root.
  t.write("plain-file", "x");
  const Outcome r = run({"--memcard-dir", (t / "plain-file" / "cards").string()});
  EXPECT_EQ(r.status, 1) << r.output;
  // The expected text ends at the colon: what follows is the reason for the failure, whose wording
  // is left open.
  EXPECT_TRUE(r.says("morvathen: cannot create --memcard-dir " + (t / "plain-file" / "cards").string() + ": "))
      << r.output;
  // The guest must not have printed anything, so the stop comes before the game runs and not at
  // the first write to a card.
  EXPECT_FALSE(r.says("demo:")) << r.output;
}

TEST_F(Program, TheVulkanRendererIsSelectableAndCardsLiveBesideTheProgram) {
  const Outcome r = run({"--renderer", "vulkan"});
  ASSERT_EQ(r.status, 0) << r.output;
  // The renderer asked for and the one in use are reported on separate lines, and both are
  // checked: the request alone would not show that the backend came up.
  EXPECT_TRUE(r.says("morvathen: renderer backend requested: vulkan\n")) << r.output;
  EXPECT_TRUE(r.says("morvathen: renderer = vulkan (vulkan)\n")) << r.output;
  EXPECT_FALSE(r.says("Renderer Unavailable")) << r.output;
  EXPECT_TRUE(r.says("demo: scene ran 120 frames")) << r.output;
  EXPECT_EQ(size_of(t / "card1.mcd"), 131072u);  // without --memcard-dir: the executable's directory
  EXPECT_TRUE(r.says("demo: memory card save written and read back, run 1")) << r.output;
}

TEST_F(Program, SettingsOverrideAndTheCommandLineOverridesThem) {
  // The folder name has a blank in it and is relative, so the value must be taken whole and
  // resolved against the install. Disabling card 2 has to keep its file from being created at all.
  t.write("settings.toml", "[video]\nrenderer = \"opengl\"\n[memcard]\ndir = \"my cards\"\nenable2 = false\n");
  const Outcome from_settings = run({});
  ASSERT_EQ(from_settings.status, 0) << from_settings.output;
  EXPECT_TRUE(from_settings.says("morvathen: renderer backend requested: opengl\n")) << from_settings.output;
  EXPECT_TRUE(from_settings.says("morvathen: renderer = opengl (opengl)\n")) << from_settings.output;
  EXPECT_EQ(size_of(t / "my cards" / "card1.mcd"), 131072u);  // relative: beside the executable
  EXPECT_FALSE(fs::exists(t / "my cards" / "card2.mcd"));     // ejected
  EXPECT_FALSE(fs::exists(t / "card1.mcd"));

  // settings.toml is still in place for this run. The two options replace its renderer and its
  // folder, while enable2 = false has no option against it here and goes on applying, as the last
  // check shows.
  const Outcome from_cli = run({"--renderer", "software", "--memcard-dir", (t / "cli").string()});
  ASSERT_EQ(from_cli.status, 0) << from_cli.output;
  EXPECT_TRUE(from_cli.says("morvathen: renderer backend requested: software\n")) << from_cli.output;
  EXPECT_FALSE(from_cli.says("Renderer Unavailable")) << from_cli.output;
  EXPECT_TRUE(from_cli.says("demo: memory card has no save yet")) << from_cli.output;  // a card of its own
  EXPECT_EQ(size_of(t / "cli" / "card1.mcd"), 131072u);
  EXPECT_FALSE(fs::exists(t / "cli" / "card2.mcd"));  // still ejected: only the folder moved
}

TEST_F(Program, ABrokenSettingsFileIsSetAsideAndTheRunGoesOn) {
  // The bracket of the table header is left open. The line after it is well formed, so a reader
  // that kept what it could would choose opengl; the software renderer expected below shows that
  // it did not.
  const std::string text = "[video\nrenderer = \"opengl\"\n";
  t.write("settings.toml", text);
  // An earlier set-aside file is already there, so the move has to replace it: the final content
  // must be the new text and not "older".
  t.write("settings.toml.bad", "older");
  const Outcome r = run({});
  ASSERT_EQ(r.status, 0) << r.output;
  EXPECT_TRUE(
      r.says("Settings file ignored: settings.toml has a TOML syntax error, so ALL settings in it were "
             "ignored this run"))
      << r.output;
  // The message names the full path of the kept file, so that the user can find it wherever the
  // program was started from.
  EXPECT_TRUE(r.says("The broken file was preserved as:\n" + (t / "settings.toml.bad").string() +
                     "\n\nFix the syntax error and rename the file back to settings.toml; until then every "
                     "setting has its default."))
      << r.output;
  EXPECT_FALSE(r.says("launcher")) << r.output;  // there is none to set options in
  // Together with the next check this makes it a move and not a copy: the name is free again, and
  // the text survives byte for byte under the other one.
  EXPECT_FALSE(fs::exists(t / "settings.toml"));
  EXPECT_EQ(read_file(t / "settings.toml.bad"), text);
  EXPECT_TRUE(r.says("morvathen: renderer backend requested: software\n")) << r.output;  // nothing of it applied
  EXPECT_TRUE(r.says("demo: done")) << r.output;
}

// The demo's save record (magic, runs, frames) at s_save: its run count is a
// persistent game option, read from guest memory at exit.
TEST_F(Program, GameOptionsAreWrittenFromGuestMemoryAtExit) {
  // Starts as a failure, so that the check below passes only if the command's status was really
  // stored as 0.
  int rc = -1;
  const std::string syms = command_output(quoted(GUEST_NM) + " " + quoted(DEMO_ELF), &rc);
  ASSERT_EQ(rc, 0);
  // The symbol list has lines of the form "address type name". The blank before and the line end
  // after the name keep longer names that merely contain s_save from matching.
  const size_t at = syms.find(" s_save\n");
  ASSERT_NE(at, std::string::npos) << syms;
  // If the symbol is on the first line, rfind gives npos, and adding 1 wraps it to 0, the start of
  // the text.
  const size_t line = syms.rfind('\n', at) + 1;
  const std::string value = syms.substr(line, syms.find(' ', line) - line);  // 8 or 16 hex digits
  // The last eight digits are the 32-bit guest address. A sign-extended ffffffff80012340, for
  // example, is cut to 80012340, as is a plain 80012340.
  const unsigned long save = std::stoul(value.substr(value.size() - 8), nullptr, 16);
  char runs_addr[16];
  // The run count follows the 4-byte magic, hence + 4: a record at 0x80012340 gives "80012344".
  std::snprintf(runs_addr, sizeof runs_addr, "%08lX", save + 4);

  write_game_toml("[video]\nrenderer = \"vulkan\"\n");
  // The address comes from the symbol list of the demo just built, so the test survives a change
  // in the guest's layout. The counts 1 and 2 written below lie well inside min and max.
  t.write("game_options.toml",
          "[[option]]\nname = \"runs\"\naddr = \"" + std::string(runs_addr) + "\"\nsize = 2\nmin = 0\nmax = 100\n");
  t.write("settings.toml", "[video]\nrenderer = \"opengl\"\n");
  const fs::path cards = t / "state";
  const Outcome first = run({"--memcard-dir", cards.string()});
  ASSERT_EQ(first.status, 0) << first.output;
  // The options file is kept with the cards in the folder given by --memcard-dir, not beside the
  // executable; the count of 1 is the single [[option]] table above.
  EXPECT_TRUE(
      first.says("morvathen: game options persistence armed (1 field(s)) -> " + (cards / "CH.options").string()))
      << first.output;
  EXPECT_TRUE(first.says("morvathen: renderer backend requested: opengl\n")) << first.output;  // settings over game
  // The whole file is compared: header, format version and one line per option, here the demo's
  // count after its first save.
  EXPECT_EQ(read_file(cards / "CH.options"),
            "# Persistent game options. Written by the runtime on exit.\nformat_version=1\nruns=1\n");

  const Outcome second = run({"--memcard-dir", cards.string()});
  ASSERT_EQ(second.status, 0) << second.output;
  EXPECT_TRUE(second.says("demo: memory card save found, run 1")) << second.output;
  // The demo found run 1 on its card and counted on to 2. The file must hold the new value once,
  // in place of the old line and not after it.
  EXPECT_EQ(read_file(cards / "CH.options"),
            "# Persistent game options. Written by the runtime on exit.\nformat_version=1\nruns=2\n");
}

// Start-up cases: files in the install, the environment and the command
// line against the exit status and the lines that must (and must not) appear.
TEST_F(Program, AGameWithoutARendererChoiceRunsTheSoftwareRenderer) {
  // Leaves the [video] table out of the game's file, so neither it nor a settings file names a
  // renderer; the second half then adds the game's own choice with nothing over it.
  write_game_toml("");
  const Outcome plain = run({});
  ASSERT_EQ(plain.status, 0) << plain.output;
  EXPECT_TRUE(plain.says("morvathen: renderer backend requested: software\n")) << plain.output;
  write_game_toml("[video]\nrenderer = \"opengl\"\n");
  const Outcome gl = run({});
  ASSERT_EQ(gl.status, 0) << gl.output;
  EXPECT_TRUE(gl.says("morvathen: renderer backend requested: opengl\n")) << gl.output;
}

TEST_F(Program, StartUpTable) {
  // These are options of the env command: -u takes a variable out of the environment. Rows append
  // NAME=value to set one, and both display variables must go for the program to find no display.
  const std::string no_display = "-u DISPLAY -u WAYLAND_DISPLAY";
  // One row is one run: files are written into the install first, status is the expected exit
  // status, each text in says must appear in the output and none in never may. Switches are given
  // through lead; args is empty in each row.
  struct Case {
    const char *name;
    std::vector<std::pair<std::string, std::string>> files;
    std::string env;
    std::vector<std::string> lead, args;
    int status;
    std::vector<std::string> says, never;
  } cases[] = {
      {"no display: headless, said why",
       {},
       no_display,
       {},
       {},
       0,
       {"morvathen: no display (neither DISPLAY nor WAYLAND_DISPLAY names a display); running headless\n",
        "morvathen: headless frontend enabled\n", "demo: done", "morvathen runtime: execution completed, PC=0x",
        "morvathen runtime: [slice diag] slice_fired="},
       {"SDL_Init failed"}},
      {"--help prints the command line",
       {},
       no_display,
       {"--help"},
       {},
       0,
       {"usage: morvathen [BIOS] [options]\n", "  --headless ", "Exit status: 0 for a normal end"},
       {"morvathen: BIOS ", "demo:"}},
      {"headless flag: no display reason",
       {},
       no_display,
       {"--headless"},
       {},
       0,
       {"morvathen: headless frontend enabled\n", "demo: done"},
       {"no display ("}},
      {"PSX_HEADLESS: no display reason",
       {},
       no_display + " PSX_HEADLESS=1",
       {},
       {},
       0,
       {"morvathen: headless frontend enabled\n"},
       {"no display ("}},
      {"settings.toml absent",
       {},
       no_display,
       {"--headless"},
       {},
       0,
       {"demo: done"},
       {"Settings file ignored", "SPU float-shadow"}},
      {"settings.toml invalid: set aside, run goes on",
       {{"settings.toml", "[video\n"}},
       no_display,
       {"--headless"},
       {},
       0,
       {"Settings file ignored: settings.toml has a TOML syntax error", "demo: done"},
       {}},
      {"settings.toml wide aspect is clamped",
       {{"settings.toml", "[video]\naspect_ratio = \"16:9\"\n"}},
       no_display,
       {"--headless"},
       {},
       0,
       {"morvathen: widescreen is mod-owned on PSX; clamping display aspect 16:9 -> 4:3\n", "demo: done"},
       {}},
      {"headless: player 1's keyboard pad is in port 1",
       {},
       no_display,
       {"--headless"},
       {},
       0,
       {"demo: pad in port 1\n", "demo: done"},
       {"no pad in port 1"}},
      {"headless: a player 1 without a device has no pad",
       {{"settings.toml", "[controller]\np1_device = \"none\"\n"}},
       no_display,
       {"--headless"},
       {},
       0,
       {"demo: no pad in port 1\n", "demo: done"},
       {}},
      {"settings.toml spu_hq: the sound chip's float shadow",
       {{"settings.toml", "[audio]\nspu_hq = true\n"}},
       no_display,
       {"--headless"},
       {},
       0,
       {"morvathen: SPU float-shadow enabled (verified-enhancement)\n", "demo: done"},
       {}},
      {"game.toml that does not load",
       {{"game.toml", "[game]\nname = 5\n"}},
       no_display,
       {"--headless"},
       {},
       1,
       {"morvathen: failed to load --game "},
       {"demo:"}},
      {"PSX_EXIT_HALT on: a fatal stop at exit",
       {},
       no_display + " PSX_EXIT_HALT=1",
       {"--headless"},
       {},
       1,
       {"demo: done"},
       {"morvathen runtime: execution completed"}},
      {"PSX_EXIT_HALT 0 is off",
       {},
       no_display + " PSX_EXIT_HALT=0",
       {"--headless"},
       {},
       0,
       {"morvathen runtime: execution completed, PC=0x"},
       {"abnormal boot exit"}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // The rows share one install, so what an earlier row wrote, or the set-aside file its broken
    // settings led to, must go first; removing an absent file is no error. The memory cards stay,
    // so the demo's run number depends on the order of the rows and no row may check it.
    for (const char *f : {"settings.toml", "settings.toml.bad", "game.toml"}) fs::remove(t / f);
    for (const auto &[name, text] : c.files) t.write(name, text);
    const Outcome r = run_in(t.path(), c.env, c.lead, c.args);
    // EXPECT and not ASSERT, so that a failing row does not keep the following rows from running.
    EXPECT_EQ(r.status, c.status) << r.output;
    for (const std::string &line : c.says) EXPECT_TRUE(r.says(line)) << line << "\n" << r.output;
    for (const std::string &line : c.never) EXPECT_FALSE(r.says(line)) << line << "\n" << r.output;
  }
}

TEST_F(Program, TheExitTraceLiesBesideTheProgramNotInTheWorkingFolder) {
  const fs::path elsewhere = t / "elsewhere";
  fs::create_directories(elsewhere);
  // Started from a folder other than the install, which is the one way to tell "beside the
  // program" from "in the working folder"; in the table above the two are the same.
  const Outcome r = run_in(elsewhere, "-u DISPLAY -u WAYLAND_DISPLAY", {"--headless"}, {});
  ASSERT_EQ(r.status, 0) << r.output;
  EXPECT_FALSE(fs::exists(elsewhere / "psx_cps_exit_trace.json"));
  const std::string trace = read_file(t / "psx_cps_exit_trace.json");
  // Searching backwards from position 0 can match only at the start, so this asks whether the text
  // begins with the prefix.
  EXPECT_EQ(trace.rfind("{\n  \"final_pc\": \"0x", 0), 0u) << trace.substr(0, 200);
  EXPECT_NE(trace.find("\"stack\": [\n"), std::string::npos);
  // The six characters are two blanks, a bracket, a line end, a brace and a line end. A trace cut
  // off while being written would lack them.
  EXPECT_EQ(trace.substr(trace.size() - 6), "  ]\n}\n");
}

}  // namespace

namespace {

TEST_F(Program, APalDiscPowersTheConsoleOnInPal) {
  int status = -1;
  // The command is spelled out here because this run needs a disc of its own choice. 2>&1 joins
  // the error output to the captured text, so a line is found whichever stream it was printed on.
  const std::string pal = command_output("cd " + quoted(t.path().string()) + " && " + quoted((t / "morvathen").string()) +
                                             " --headless --disc " + quoted(PAL_DEMO_DISC) + " 2>&1",
                                         &status);
  ASSERT_EQ(status, 0) << pal;
  EXPECT_NE(pal.find("morvathen: disc region PAL (serial SLES-00743)\n"), std::string::npos) << pal;
  EXPECT_NE(pal.find("morvathen: guest video standard PAL: pacing 50.00 Hz\n"), std::string::npos) << pal;
  EXPECT_NE(pal.find("demo: done"), std::string::npos) << pal;

  // The control run: the install's usual disc must give the other region and no PAL line, so the
  // lines above depend on the disc and are not printed regardless.
  const Outcome ntsc = run({});
  ASSERT_EQ(ntsc.status, 0) << ntsc.output;
  EXPECT_TRUE(ntsc.says("morvathen: disc region NTSC-U (serial SLUS-00743)\n")) << ntsc.output;
  EXPECT_FALSE(ntsc.says("guest video standard PAL")) << ntsc.output;
}

}  // namespace

namespace {

TEST_F(Program, TheGamesControllerTableSetsThePadsUnderTheSettingsUnlessItLocksThem) {
  struct Case {
    const char *name, *game, *settings;
    // Whether the demo is to find a pad in port 1. The last two rows have the same settings and
    // differ in lock_device alone, which turns the answer round.
    bool pad;
  } cases[] = {
      {"the game's device", "[controller]\np1_device = \"none\"\n", "", false},
      {"the settings over it", "[controller]\np1_device = \"none\"\n", "[controller]\np1_device = \"keyboard\"\n", true},
      {"a locked device stays", "[controller]\np1_device = \"none\"\nlock_device = true\n",
       "[controller]\np1_device = \"keyboard\"\n", false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // Both files are written anew for each row, so no choice of the row before is left over.
    write_game_toml(c.game);
    t.write("settings.toml", c.settings);
    const Outcome r = run({});
    ASSERT_EQ(r.status, 0) << r.output;
    // The two texts can't be mistaken for each other: "demo: no pad in port 1" does not contain
    // "demo: pad in port 1".
    EXPECT_TRUE(r.says(c.pad ? "demo: pad in port 1\n" : "demo: no pad in port 1\n")) << r.output;
  }
}

}  // namespace
