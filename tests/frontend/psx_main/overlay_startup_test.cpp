// The program with game.toml's overlay_cache on: the start-up overlay worker
// prepares the capture store beside the executable and the loader over the
// install's cache, and the shut-down writes the interpreted code overlay of
// the demo into the store; a run that lasts while the bundled compile tool
// builds its module leaves it for the next run, which calls it natively.
#include <algorithm>

#include "tests/frontend/psx_main/debug_client.h"

namespace {

class ProgramOverlays : public Program {};

TEST_F(ProgramOverlays, OverlayCacheStartsTheOverlayWorkerAndKeepsTheCaptures) {
  write_game_toml("[runtime]\noverlay_cache = true\n");
  const Outcome r = run({}, {"PSX_OVERLAY_CAPTURES=", "PSX_OVERLAY_CAPTURE_ROOT=", "PSX_OVERLAY_CACHE_INVENTORY=1"});
  ASSERT_EQ(r.status, 0) << r.output;
  /* The loader was started over the install's cache. */
  EXPECT_TRUE(r.says("overlay cache scan: 0 shared library file(s) indexed")) << r.output;
  const fs::path store = t / "overlay_captures.json";
  EXPECT_TRUE(r.says("morvathen: additive overlay capture store = " + store.string() + " (+ .d history)\n")) << r.output;
  EXPECT_TRUE(r.says("demo: done")) << r.output;
  const std::string captures = read_file(store);
  EXPECT_NE(captures.find("\"load_addr\": \"0x80180000\""), std::string::npos) << captures.substr(0, 1000);
  EXPECT_TRUE(fs::is_directory(t / "overlay_captures.json.d"));
}

unsigned long long report_count(const std::string &report, const std::string &name) {
  const size_t at = report.find("\"" + name + "\": ");
  return at == std::string::npos ? ~0ull : std::stoull(report.substr(at + name.size() + 4));
}

// The program's own loop: automatic capture commits the interpreted overlay
// and starts the bundled compile tool while the demo runs (a held button
// keeps the scene going until the tool is through); the rescan indexes the
// new module, and the next run calls it natively, ending as a run without
// the cache does.
class ProgramOverlayLoop : public DebugProgram {
 protected:
  // The guest's TTY lines and the end-of-run digest of a run's output.
  static std::string tty_and_digest(const std::string &out) {
    std::string kept;
    for (size_t at = 0; at < out.size();) {
      const size_t end = std::min(out.find('\n', at), out.size());
      const std::string line = out.substr(at, end - at);
      if (line.rfind("tty: ", 0) == 0 || line.rfind("morvathen: run digest ", 0) == 0) kept += line + "\n";
      at = end + 1;
    }
    return kept;
  }

  bool log_says(const std::string &text) const { return log().find(text) != std::string::npos; }

  static size_t overlay_modules(const fs::path &cache) {
    size_t n = 0;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(cache, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec))
      n += it->path().filename().string().rfind("00180000_", 0) == 0 && it->path().extension() == ".so";
    return n;
  }
};

TEST_F(ProgramOverlayLoop, TheRunCompilesItsCapturedOverlayAndTheNextRunCallsItNatively) {
  write_game_toml("[runtime]\noverlay_cache = true\n");
  /* The toolchain pack the build stages beside the executable. */
  fs::create_directory_symlink(OVERLAY_TOOLCHAIN, t / "overlay_toolchain");
  /* The kernel's interpreted windows are captured too; the tool leaves them
     out here to keep the compile quick. */
  const std::vector<std::string> env = {"PSX_OVERLAY_CAPTURES=", "PSX_OVERLAY_CAPTURE_ROOT=",
                                        "PSX_OVERLAY_CACHE_INVENTORY=1", "COMPILE_OVERLAYS_MIN_LOAD=0x80100000",
                                        "PSX_RUN_DIGEST=1"};
  start({}, env);
  run_to(150);  // in the scene, the overlay run
  ASSERT_EQ(field(ask("press", "\"buttons\":16,\"frames\":0"), "ok"), "true");  // Up held: the scene goes on
  ASSERT_EQ(field(ask("continue"), "ok"), "true");
  const std::string indexed = "overlay cache scan: 1 shared library file(s) indexed";
  for (int i = 0; i < 12000 && !log_says(indexed) && !log_says("demo: done"); i++)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_TRUE(log_says(indexed)) << log();
  ASSERT_EQ(field(ask("press", "\"buttons\":8,\"frames\":0"), "ok"), "true");  // Start ends the scene
  ASSERT_EQ(finish(), 0) << log();
  const std::string first = log();
  const fs::path store = t / "overlay_captures.json";
  EXPECT_NE(first.find("morvathen: additive overlay capture store = " + store.string() + " (+ .d history)\n"),
            std::string::npos)
      << first;
  EXPECT_NE(first.find("morvathen: overlay autocompile enabled (gcc); cache="), std::string::npos) << first;
  EXPECT_NE(first.find("overlay cache scan: 0 shared library file(s) indexed"), std::string::npos) << first;
  EXPECT_NE(first.find("demo: code overlay CRC-32 CBF43926\n"), std::string::npos) << first;
  EXPECT_EQ(overlay_modules(t / "cache"), 1u);

  const Outcome second = run({"--memcard-dir", (t / "cards2").string()}, env);
  ASSERT_EQ(second.status, 0) << second.output;
  EXPECT_TRUE(second.says(indexed)) << second.output;
  const std::string report = read_file(t / "psx_last_run_report.json");
  EXPECT_GT(report_count(report, "registered"), 0u) << report.substr(0, 2000);
  EXPECT_GT(report_count(report, "disp_native"), 0u) << report.substr(0, 2000);

  /* With the fingerprint log on, the native calls' registers reach the
     debug server's file. */
  std::vector<std::string> logged = env;
  logged.push_back("PSX_OVERLAY_FP_LOG=1");
  start({}, logged);
  /* The instruction log freezes at the first dispatch of the overlay's
     entry, the game's one call of it: the game's byte callback in a0 and
     the nine bytes of "123456789" in a1. */
  EXPECT_EQ(ask("insn_freeze", "\"addr\":\"0x80180000\""),
            "{\"id\":5,\"ok\":true,\"freeze_addr\":\"0x00180000\",\"nth\":1}\n\n");
  run_to(150);
  const std::string frozen = ask("insn_freeze_status");
  EXPECT_EQ(field(frozen, "count"), "1") << frozen;
  EXPECT_EQ(field(frozen, "frozen"), "1");
  const std::string snap = ask("insn_freeze_snapshot");
  EXPECT_EQ(field(snap, "valid"), "1") << snap;
  EXPECT_EQ(field(snap, "pc"), "0x80180000");
  char word[16];
  std::snprintf(word, sizeof word, "0x%08X", (uint32_t)ram_word(0x80180000u));
  EXPECT_EQ(field(snap, "insn"), word);
  std::snprintf(word, sizeof word, "0x%08X", symbol("check_byte"));
  EXPECT_EQ(field(snap, "a0"), word);
  EXPECT_EQ(field(snap, "a1"), "0x00000009");
  /* Frozen, the log keeps its record while the kernel's code is still
     interpreted. */
  const std::string blocks = field(ask("dirty_ram_stats"), "blocks_run");
  run_to(152);
  EXPECT_EQ(field(ask("insn_freeze_status"), "insn_log_seq"), field(frozen, "insn_log_seq"));
  EXPECT_GT(std::stoull(field(ask("dirty_ram_stats"), "blocks_run")), std::stoull(blocks));
  const std::string fp = ask("overlay_fp_dump", "\"path\":\"fp.json\"");
  ASSERT_EQ(field(fp, "ok"), "true") << fp;
  EXPECT_GT(std::stoull(field(fp, "entries")), 0u) << fp;
  const std::string records = read_file(t / "xdg" / "morvathen" / "debug" / "fp.json");
  EXPECT_NE(records.find(",\"native\":1,\"in_regs\":[\"0x00000000\","), std::string::npos) << records.substr(0, 400);
  ASSERT_EQ(field(ask("continue"), "ok"), "true");
  ASSERT_EQ(finish(), 0) << log();

  write_game_toml("");
  const Outcome plain = run({"--memcard-dir", (t / "cards3").string()}, {"PSX_RUN_DIGEST=1"});
  ASSERT_EQ(plain.status, 0) << plain.output;
  EXPECT_EQ(report_count(read_file(t / "psx_last_run_report.json"), "disp_native"), 0u);
  const std::string expected = tty_and_digest(plain.output);
  ASSERT_NE(expected.find("morvathen: run digest cycles="), std::string::npos) << plain.output;
  ASSERT_NE(expected.find("tty: demo: done\n"), std::string::npos) << plain.output;
  EXPECT_EQ(tty_and_digest(second.output), expected);
}

// The pack goes to other machines: its interpreter is a program that runs
// with an empty environment, not a launcher script of the builder's account.
TEST_F(ProgramOverlays, TheShippedInterpreterRunsWithoutTheBuildersEnvironment) {
  const fs::path python = fs::path(OVERLAY_TOOLCHAIN) / "python" / "bin" / "python3";
  std::error_code ec;
  const fs::path real = fs::canonical(python, ec);
  ASSERT_FALSE(ec) << python << ": " << ec.message();
  EXPECT_EQ(read_file(real).substr(0, 4), "\x7f" "ELF") << real;
  int status = -1;
  const std::string out = command_output("env -i " + quoted(python.string()) + " -c 'print(6 * 7)' 2>&1", &status);
  EXPECT_EQ(status, 0) << out;
  EXPECT_EQ(out, "42\n");
}

TEST_F(ProgramOverlays, WithoutOverlayCacheNothingIsCaptured) {
  write_game_toml("");
  const Outcome r = run({}, {"PSX_OVERLAY_CACHE_INVENTORY=1"});
  ASSERT_EQ(r.status, 0) << r.output;
  EXPECT_FALSE(r.says("overlay capture store")) << r.output;
  EXPECT_FALSE(r.says("overlay cache scan")) << r.output;
  EXPECT_FALSE(fs::exists(t / "overlay_captures.json"));
}

}  // namespace
