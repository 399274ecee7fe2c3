// The program driven through its debug server on the demo disc: frames run
// and stop exactly where asked, guest memory reads as the guest prints it,
// pressed buttons reach the guest, save states taken through the server load
// back to the same machine, and every bad request gets its error while the
// server keeps answering.
#include <cstring>
#include <vector>

#include "tests/frontend/psx_main/debug_client.h"

namespace {

bool ok(const std::string &reply) {
  return reply.find("\"ok\":true") != std::string::npos;
}

TEST_F(DebugProgram, NothingListensUnlessAsked) {
  const int p = free_port();
  std::thread probe([p] {
    for (int i = 0; i < 200; i++) {
      EXPECT_EQ(debug_exchange(p, "{\"cmd\":\"ping\"}\n"), "");
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  });
  const Outcome r = run({}, {"XDG_STATE_HOME=" + (t / "xdg").string()});
  probe.join();
  EXPECT_EQ(r.status, 0) << r.output;
  EXPECT_FALSE(r.says("debug server")) << r.output;
  EXPECT_FALSE(fs::exists(t / "xdg" / "morvathen" / "debug_token"));
}

TEST_F(DebugProgram, RunsToAFrameAndReadsMemoryAsTheGuestPrintsIt) {
  ASSERT_EQ(run({"--memcard-dir", (t / "cards").string()}).status, 0);  // a save of run 1 on the card
  start({});
  const std::string held = run_to(150);
  EXPECT_EQ(field(held, "frame"), "150") << held;
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_EQ(field(ask("frame"), "frame"), "150");  // still there
  EXPECT_NE(log().find("demo: memory card save found, run 1\n"), std::string::npos) << log();
  const uint32_t save = symbol("s_save");
  ASSERT_NE(save, 0u);
  EXPECT_EQ(ram_word(save + 4), 1);  // the run count the guest printed
  const std::string regs = ask("get_registers");
  EXPECT_TRUE(ok(regs)) << regs;
  EXPECT_EQ(field(regs, "frame"), "150");
  EXPECT_EQ(field(ask("step", "\"frames\":3"), "ok"), "true");
  EXPECT_EQ(field(wait_held(), "frame"), "153");
  EXPECT_EQ(ask("run_to_frame", "\"frame\":100"), "{\"id\":5,\"ok\":false,\"error\":\"frame already reached\"}\n");
}

// Up tilts the cube by 16 a frame; Start ends the scene early.
TEST_F(DebugProgram, PressedButtonsReachTheGuest) {
  start({});
  run_to(150);
  const uint32_t tilt = symbol("s_tilt");
  ASSERT_NE(tilt, 0u);
  const int32_t before = ram_word(tilt);
  EXPECT_TRUE(ok(ask("press", "\"buttons\":16,\"frames\":5"))) << log();
  run_to(160);
  EXPECT_EQ(ram_word(tilt) - before, -5 * 16);
  EXPECT_TRUE(ok(ask("press", "\"buttons\":8,\"frames\":3")));
  EXPECT_TRUE(ok(ask("continue")));
  EXPECT_EQ(finish(), 0) << log();
  const std::string out = log();
  const size_t at = out.find("demo: scene ran ");
  ASSERT_NE(at, std::string::npos) << out;
  EXPECT_LT(std::atoi(out.c_str() + at + std::strlen("demo: scene ran ")), 100) << out;  // not the idle end
}

TEST_F(DebugProgram, ARunNobodyDrivesEndsAsUsual) {
  const Outcome r = run({"--debug-port", std::to_string(free_port())}, {"XDG_STATE_HOME=" + (t / "xdg").string()});
  EXPECT_EQ(r.status, 0) << r.output;
  EXPECT_TRUE(r.says("morvathen: debug server LISTENING on 127.0.0.1:")) << r.output;
  EXPECT_TRUE(r.says("demo: done")) << r.output;
  EXPECT_FALSE(fs::exists(t / "xdg" / "morvathen" / "debug_token"));
}

// The port is the command line's, else settings.toml's ([debug] port 0 is
// off), else game.toml's.
TEST_F(DebugProgram, ThePortIsTheCommandLinesElseTheUsersElseTheGames) {
  const int game = free_port(), user = free_port(), option = free_port();
  const struct {
    int user, option, listening;  // user -1: no [debug] table; listening 0: none
  } cases[] = {{-1, 0, game}, {user, 0, user}, {user, option, option}, {0, 0, 0}, {0, option, option}};
  write_game_toml("[runtime]\ndebug_port = " + std::to_string(game) + "\n");
  for (const auto &c : cases) {
    fs::remove(t / "settings.toml");
    if (c.user >= 0) t.write("settings.toml", "[debug]\nport = " + std::to_string(c.user) + "\n");
    std::vector<std::string> args;
    if (c.option) args = {"--debug-port", std::to_string(c.option)};
    const Outcome r = run(args, {"XDG_STATE_HOME=" + (t / "xdg").string()});
    const std::string name = "user " + std::to_string(c.user) + ", option " + std::to_string(c.option);
    EXPECT_EQ(r.status, 0) << name << "\n" << r.output;
    if (c.listening)
      EXPECT_TRUE(r.says("morvathen: debug server LISTENING on 127.0.0.1:" + std::to_string(c.listening) + " ("))
          << name << "\n" << r.output;
    else
      EXPECT_FALSE(r.says("debug server")) << name << "\n" << r.output;
  }
}

// game.toml's movie table and hold are the ones the movie skip works with.
TEST_F(DebugProgram, TheGamesMovieTableIsTheMovieSkips) {
  write_game_toml("[video]\nfmv_skip_total_table = 0x800A1000\nfmv_skip_movie_id = 0x800A0F00\n"
                  "fmv_skip_no_xa_hold = 90\n");
  start({});
  const std::string fmv = ask("fmv_state");
  EXPECT_EQ(field(fmv, "fmv_skip_total_table"), "0x800A1000") << fmv;
  EXPECT_EQ(field(fmv, "fmv_skip_movie_id"), "0x800A0F00") << fmv;
  EXPECT_EQ(field(fmv, "fmv_skip_no_xa_hold"), "90") << fmv;
  EXPECT_EQ(field(fmv, "auto_skip_fmv"), "0") << fmv;
}

TEST_F(DebugProgram, QuitEndsTheRunInOrder) {
  start({});
  run_to(60);
  EXPECT_EQ(ask("quit"), "{\"id\":5,\"ok\":true}\n");
  EXPECT_EQ(finish(), 0) << log();
  EXPECT_NE(log().find("morvathen: orderly exit (tcp_quit)"), std::string::npos) << log();
  EXPECT_EQ(size_of(t / "cards" / "card1.mcd"), 131072u);
  EXPECT_FALSE(fs::exists(t / "xdg" / "morvathen" / "debug_token"));  // a run's token ends with it
}

TEST_F(DebugProgram, BadRequestsGetTheirErrorsAndTheServerKeepsAnswering) {
  start({});
  run_to(30);
  const std::string wrong = "{\"cmd\":\"frame\",\"id\":4,\"token\":\"" + std::string(32, '0') + "\"}\n";
  const struct {
    std::string request, reply;
  } rows[] = {
      {"{\"cmd\":\"frame\",\"id\":4}\n", "{\"id\":4,\"ok\":false,\"error\":\"missing token\"}\n"},
      {wrong, "{\"id\":4,\"ok\":false,\"error\":\"bad token\"}\n"},
      {"{\"cmd\":\"frame\",\n", "{\"id\":0,\"ok\":false,\"error\":\"malformed JSON request\"}\n"},
      {"frame\n", "{\"id\":0,\"ok\":false,\"error\":\"malformed JSON request\"}\n"},
      {"{\"id\":3,\"token\":\"x\"}\n", "{\"id\":3,\"ok\":false,\"error\":\"missing cmd\"}\n"},
      {"{\"cmd\":\"frame\",\"pad\":\"" + std::string(9000, 'a') + "\"}\n",
       "{\"id\":0,\"ok\":false,\"error\":\"request line too long (at most 8191 bytes)\"}\n"},
      {"{\"cmd\":\"ping\",\"id\":7}\n", "{\"id\":0,\"ok\":true,\"pong\":true,\"io_thread\":true}\n"},
  };
  for (const auto &r : rows) {
    EXPECT_EQ(debug_exchange(port, r.request), r.reply) << r.request.substr(0, 80);
    EXPECT_EQ(field(ask("frame"), "frame"), "30");
  }
  const struct {
    std::string cmd, keys, error;
  } refused[] = {
      {"nonsense", "", "unknown command"},
      {"screenshot", "\"path\":\"/tmp/x.png\"", "path must be relative to the debug folder"},
      {"dump_buffer", "\"path\":\"../x.png\"", "path leaves the debug folder"},
      {"wide_shot", "\"path\":\"/tmp/x.png\"", "path must be relative to the debug folder"},
      {"screenshot_wide_hires", "\"path\":\"a/../../x.png\"", "path leaves the debug folder"},
      {"wide_full", "\"path\":\"../x.png\"", "path leaves the debug folder"},
      // Without the widescreen package nothing draws side columns.
      {"wide_shot", "", "native-wide not engaged (extra=0; need a wide game frame)"},
      {"screenshot_wide_hires", "", "no wide surface (native-wide not engaged?)"},
      {"wide_full", "", "no wide surface (SW backend? native-wide engaged?)"},
      {"present_shot", "",
       "present_shot unavailable (headless, or the Vulkan backend which has no present readback)"},
      {"savestate", "\"slot\":0,\"op\":\"Save\"", "op must be save|load"},
      {"read_ram", "", "missing addr"},
      {"gl_vram_diff", "", "GL pipeline inactive"},  // headless: no OpenGL renderer
      {"gl_fbo_peek", "", "GL pipeline inactive or rect out of range"},
  };
  for (const auto &r : refused) {
    EXPECT_EQ(ask(r.cmd, r.keys), "{\"id\":5,\"ok\":false,\"error\":\"" + r.error + "\"}\n") << r.cmd;
    EXPECT_EQ(field(ask("frame"), "frame"), "30");
  }
  EXPECT_FALSE(fs::exists(t / "xdg" / "morvathen" / "x.png"));
}

TEST_F(DebugProgram, ScreenshotsGoToTheDebugFolder) {
  start({});
  run_to(150);
  const std::string shot = ask("screenshot", "\"path\":\"shots/a \\\"b\\\".png\"");
  ASSERT_TRUE(ok(shot)) << shot;
  const fs::path dir = t / "xdg" / "morvathen" / "debug";
  EXPECT_NE(shot.find("\"path\":\"" + fs::canonical(dir).string() + "/shots/a \\\"b\\\".png\""), std::string::npos)
      << shot;
  EXPECT_GT(size_of(dir / "shots" / "a \"b\".png"), 100u);
  const std::string buffer = ask("dump_buffer", "\"y\":-1,\"x\":9999");
  ASSERT_TRUE(ok(buffer)) << buffer;
  EXPECT_NE(buffer.find("\"x\":512,\"y\":511}"), std::string::npos) << buffer;
}

// A dump that cannot be written whole answers an error and leaves no file.
TEST_F(DebugProgram, AFailedDumpWriteIsAnErrorAndLeavesNothing) {
  // Files may not grow past one block (dash counts 512 bytes, bash 1 KiB:
  // either is below each dump); an ignored SIGXFSZ makes the write fail.
  start({}, {}, "trap '' XFSZ && ulimit -f 1");
  run_to(150);
  const struct {
    const char *cmd, *file;
  } dumps[] = {{"dump_buffer", "big.png"}, {"event_ring_dump", "events.json"}};
  const fs::path dir = t / "xdg" / "morvathen" / "debug";
  for (const auto &d : dumps) {
    const std::string reply = ask(d.cmd, std::string("\"path\":\"") + d.file + "\"");
    EXPECT_NE(reply.find("\"ok\":false,\"error\":\""), std::string::npos) << d.cmd << " " << reply;
    EXPECT_FALSE(fs::exists(dir / d.file)) << d.cmd;
  }
  for (const auto &e : fs::directory_iterator(dir, fs::directory_options::skip_permission_denied))
    EXPECT_EQ(e.path().filename().string().find(".tmp"), std::string::npos) << e.path();
  EXPECT_EQ(field(ask("frame"), "frame"), "150");
}

size_t bytes_differing(const std::string &a, const std::string &b) {
  size_t differ = 0;
  for (size_t i = 0; i < a.size() && i < b.size(); i += 2) differ += a.compare(i, 2, b, i, 2) != 0;
  return differ;
}

class DebugSaves : public DebugProgram {
 protected:
  // Guest RAM as the server reads it.
  std::string guest_ram() { return field(ask("read_ram", "\"addr\":\"0x80000000\",\"len\":2097152"), "hex"); }

  // Saves slot 0 through the server at frame 100 and answers guest RAM at
  // frame 170 of that run.
  std::string save_slot_zero_at_frame_100() {
    start({});
    run_to(100);
    const std::string before = ask("savestate_status");
    const std::string save = ask("savestate", "\"slot\":0,\"op\":\"save\"");
    EXPECT_TRUE(ok(save)) << save << log();
    EXPECT_TRUE(ok(ask("step")));  // the save is written at the next safe point
    EXPECT_EQ(field(wait_held(), "frame"), "101");
    const std::string done = wait_savestate(before);
    EXPECT_EQ(field(done, "last_ok"), "1") << done << log();
    run_to(170);
    const std::string ram = guest_ram();
    EXPECT_EQ(ram.size(), 4194304u);
    ask("quit");
    EXPECT_EQ(finish(), 0) << log();
    return ram;
  }
};

// The whole-surface picture asks for a 256 MiB buffer: when it cannot be
// had (here: pictures limited to 64 MiB) the command answers an error, says
// the size in the log, writes nothing, and the smaller pictures still work.
TEST_F(DebugProgram, AWidePictureWhoseBufferCannotBeHadIsAnError) {
  enable_widescreen_mod();
  start({}, {"PSX_DEBUG_PICTURE_LIMIT_MB=64"});
  run_to(200);
  EXPECT_EQ(ask("screenshot_wide_hires", "\"path\":\"band.png\""),
            "{\"id\":5,\"ok\":false,\"error\":\"alloc failed\"}\n");
  EXPECT_NE(log().find("morvathen: screenshot_wide_hires: cannot allocate 268435456 bytes of pixels\n"),
            std::string::npos)
      << log();
  const fs::path dir = t / "xdg" / "morvathen" / "debug";
  EXPECT_FALSE(fs::exists(dir / "band.png"));
  EXPECT_FALSE(fs::exists(dir / "band.png.tmp"));
  const std::string wide = ask("wide_shot", "\"path\":\"wide.png\"");
  EXPECT_NE(wide.find("\"width\":426,\"height\":240}"), std::string::npos) << wide;
  EXPECT_GT(size_of(dir / "wide.png"), 100u);
  EXPECT_EQ(field(ask("frame"), "frame"), "200");
}

// The freeze check reports every counter in its fixed order; no
// function-entry trace is kept, so its histogram is empty.
TEST_F(DebugProgram, TheFreezeCheckReportsTheLivenessCounters) {
  start({});
  run_to(120);
  const std::string r = ask("freeze_check", "\"window\":0");
  ASSERT_TRUE(ok(r)) << r;
  const char *keys[] = {"current_func", "last_store_pc", "total_checks", "dispatch_count", "in_exception",
                        "post_exception_cooldown", "exception_entries", "exception_reentry_blocks",
                        "sio_irq_pending", "sio_irq_countdown", "sio_stat", "sio_ctrl", "sio_card_active", "i_stat",
                        "i_mask", "async_rfe_resume_pc", "dirty_safe_resume_pc", "async_rfe_set", "async_rfe_fire",
                        "reach_dirty", "reach_traps", "reach_async", "dirty_ram_blocks", "dirty_ram_insns",
                        "dirty_ram_aborts", "dirty_ram_guard_yields", "slice_fired", "slice_irq_taken", "slice_block",
                        "slice_first_pc", "slice_first_insn", "slice_committed", "slice_istat", "slice_imask",
                        "slice_sr", "slice_entry_deliverable", "fn_entry_total", "sio_irq_total", "sio_byte_seq",
                        "mc_max_state", "mc_aborts", "mc_read_done", "tx_writes", "psx_cycle_count", "frame_count",
                        "paused", "step_count", "run_to", "client_connected", "window", "recent_func_min",
                        "recent_func_max", "recent_total", "pczero_count", "pczero_addr", "pczero_ra",
                        "pczero_in_exc", "pczero_async_rfe", "pczero_dirty_safe", "nestgate_depth",
                        "nestgate_rfepend", "nestgate_escreason", "nestgate_iec", "hist"};
  size_t at = 0;
  for (const char *k : keys) {
    const size_t next = r.find("\"" + std::string(k) + "\":", at);
    EXPECT_NE(next, std::string::npos) << k << " after offset " << at << ": " << r;
    if (next != std::string::npos) at = next;
  }
  EXPECT_EQ(field(r, "window"), "1");  // clamped up from 0
  EXPECT_EQ(field(r, "frame_count"), "120");
  EXPECT_EQ(field(r, "paused"), "1");
  EXPECT_EQ(field(r, "sio_stat").size(), 6u) << r;  // "0x%04X"
  EXPECT_EQ(field(r, "i_mask").size(), 10u) << r;
  EXPECT_NE(r.find("\"recent_total\":0,"), std::string::npos);
  EXPECT_NE(r.find("\"hist\":[]}\n"), std::string::npos) << r;
  EXPECT_EQ(field(ask("freeze_check", "\"window\":100000"), "window"), "65536");
  EXPECT_NE(field(r, "psx_cycle_count"), "0");
}

// A fatal stop of a driven run writes the freeze dump once, beside the
// install's other reports and nowhere else; the trace rings it lists are
// empty arrays but the frame history.
TEST_F(DebugProgram, AFatalStopWritesTheFreezeDumpBesideTheReports) {
  start({});
  run_to(60);
  ASSERT_EQ(kill(pid, SIGABRT), 0);
  finish();
  std::vector<fs::path> dumps;
  for (const auto &e : fs::recursive_directory_iterator(t.path()))
    if (e.path().filename().string().rfind("psx_freeze_dump_", 0) == 0) dumps.push_back(e.path());
  ASSERT_EQ(dumps.size(), 1u) << log();
  EXPECT_EQ(dumps[0].parent_path(), t.path());
  const std::string dump = read_file(dumps[0]);
  EXPECT_NE(dump.find("\"frame_count\":60,"), std::string::npos) << dump.substr(0, 200);
  // The frame history holds the 60 frames recorded, oldest first.
  const size_t history = dump.find("\"frame_history\":[");
  ASSERT_NE(history, std::string::npos) << dump;
  const size_t after = dump.find("}],\"sio_pc_trace\":", history);
  ASSERT_NE(after, std::string::npos) << dump;
  const std::string frames = dump.substr(history, after - history);
  EXPECT_NE(frames.find("[{\"frame\":0,\"verify\":-1,"), std::string::npos) << frames.substr(0, 300);
  EXPECT_NE(frames.find("{\"frame\":59,"), std::string::npos);
  EXPECT_EQ(frames.find("{\"frame\":60,"), std::string::npos);
  EXPECT_NE(frames.find("\"last_func\":\"(no tracking)\""), std::string::npos);
}

// A state saved through the server at frame 100 and loaded in a second run
// gives the same guest memory 60 frames on as the run that saved it.
TEST_F(DebugSaves, ASaveStateTakenThroughTheServerLoadsToTheSameMachine) {
  const std::string saved_run = save_slot_zero_at_frame_100();
  ASSERT_FALSE(HasFailure());

  start({});
  run_to(20);
  const std::string before = ask("savestate_status");
  const std::string load = ask("savestate", "\"slot\":0,\"op\":\"load\"");
  ASSERT_TRUE(ok(load)) << load << log();
  EXPECT_TRUE(ok(ask("step")));
  wait_held();
  const std::string done = wait_savestate(before);
  ASSERT_EQ(field(done, "last_ok"), "1") << done << log();
  const std::string now = run_to(170);
  ASSERT_EQ(field(now, "frame"), "170") << now;
  const std::string loaded_run = guest_ram();
  ASSERT_EQ(loaded_run.size(), saved_run.size());
  EXPECT_EQ(bytes_differing(saved_run, loaded_run), 0u);
  ask("quit");
  EXPECT_EQ(finish(), 0) << log();
}

// PSX_POST_LOAD_PROBE=1 logs the VBlanks after a state load; with load
// acceleration on, the load also arms the drive's boost (its delays capped),
// which keeps the console's timing otherwise.
TEST_F(DebugSaves, AStateLoadRunsThePostLoadProbeAndWithLoadAccelerationTheCdBoost) {
  save_slot_zero_at_frame_100();
  ASSERT_FALSE(HasFailure());
  for (const bool turbo : {false, true}) {
    SCOPED_TRACE(turbo ? "load acceleration" : "console timing");
    start({}, {"PSX_POST_LOAD_PROBE=1"});
    EXPECT_EQ(field(ask("turbo_loads", std::string("\"n\":") + (turbo ? "1" : "0")), "enabled"), turbo ? "1" : "0");
    run_to(20);
    const std::string before = ask("savestate_status");
    ASSERT_TRUE(ok(ask("savestate", "\"slot\":0,\"op\":\"load\""))) << log();
    EXPECT_TRUE(ok(ask("step")));
    wait_held();
    ASSERT_EQ(field(wait_savestate(before), "last_ok"), "1") << log();
    ASSERT_EQ(field(run_to(140), "frame"), "140");
    ask("quit");
    EXPECT_EQ(finish(), 0) << log();
    const std::string out = log();
    EXPECT_NE(out.find("savestate: post_load_probe armed (300 vblanks;"), std::string::npos) << out;
    EXPECT_NE(out.find("post_load_probe #1: "), std::string::npos) << out;
    EXPECT_NE(out.find("post_load_probe #30: "), std::string::npos) << out;
    // The cycle core counted that VBlank's advances and device services.
    const size_t line = out.find("post_load_probe #30: ");
    const size_t adv = out.find(" adv(n=", line), svc = out.find(" svc=", adv);
    ASSERT_NE(svc, std::string::npos) << out.substr(line, 600);
    EXPECT_LT(adv, out.find('\n', line));
    EXPECT_GT(std::stoull(out.substr(adv + 7)), 0u) << out.substr(line, 600);
    EXPECT_GT(std::stoull(out.substr(svc + 5)), 0u) << out.substr(line, 600);
    EXPECT_EQ(out.find("cdrom: savestate boost armed for 180 vblanks (delay cap 4096)\n") != std::string::npos, turbo)
        << out;
  }
}

// PSX_LOAD_SLOT loads its slot at the first safe point: the run continues
// from the saved machine. Slot 12 does not exist and is ignored.
TEST_F(DebugSaves, TheSlotNamedAtStartIsLoadedBeforeTheRunGoesOn) {
  const std::string saved_run = save_slot_zero_at_frame_100();
  ASSERT_FALSE(HasFailure());

  start({}, {"PSX_LOAD_SLOT=0"});
  const std::string now = run_to(170);
  ASSERT_EQ(field(now, "frame"), "170") << now;
  EXPECT_NE(log().find("morvathen: PSX_LOAD_SLOT=0 staged\n"), std::string::npos) << log();
  EXPECT_EQ(field(ask("savestate_status"), "last_ok"), "1");
  EXPECT_EQ(bytes_differing(saved_run, guest_ram()), 0u);
  ask("quit");
  EXPECT_EQ(finish(), 0) << log();

  start({}, {"PSX_LOAD_SLOT=12"});
  run_to(20);
  EXPECT_EQ(log().find("PSX_LOAD_SLOT"), std::string::npos) << log();
  ask("quit");
  EXPECT_EQ(finish(), 0) << log();
}

// The sectors of a cue sheet's image: its files' bytes in raw sectors.
uint64_t cue_sectors(const fs::path &cue) {
  const std::string text = read_file(cue);
  uint64_t bytes = 0;
  for (size_t at = text.find("FILE \""); at != std::string::npos; at = text.find("FILE \"", at + 1)) {
    const size_t name = at + 6;
    bytes += fs::file_size(cue.parent_path() / text.substr(name, text.find('"', name) - name));
  }
  return bytes / 2352;
}

// A game of two discs, the demo and its European release, after the demo's
// last load. A swap asked of the held machine waits for its next safe point
// and shows a frame on: the drive holds the other disc behind an open lid.
// A state saved right after the swap loads back to the same machine, the
// lid still open. A disc not in the roster changes nothing.
TEST_F(DebugSaves, ADiscSwapActsAtTheNextSafePointAndAStateSavedAfterItLoads) {
  t.write("game.toml",
          "[game]\nname = \"Cinder Hollow\"\nid = \"CH\"\nexe = \"SLUS_007.43\"\nload_address = \"0x80010000\"\n"
          "entry_pc = \"0x80010000\"\ntext_size = \"0x1000\"\nstack_base = \"0x801FFFF0\"\n"
          "discs = [\"" DEMO_DISC "\", \"" PAL_DEMO_DISC "\"]\n[recompiler]\nseeds = \"seeds.txt\"\n");
  start({});
  ASSERT_EQ(field(run_to(160), "frame"), "160");
  const std::string listed = ask("disc_select");
  EXPECT_EQ(listed.rfind("{\"id\":5,\"ok\":true,\"count\":2,\"selected\":1,\"discs\":[", 0), 0u) << listed;
  EXPECT_NE(listed.find("\"" DEMO_DISC "\",\"" PAL_DEMO_DISC "\"],\"has_disc\":true,"), std::string::npos) << listed;
  EXPECT_EQ(field(listed, "pending"), "-1");
  const std::string outside = ask("disc_select", "\"n\":3");
  EXPECT_EQ(outside.rfind("{\"id\":5,\"ok\":false,\"count\":2,\"selected\":1,", 0), 0u) << outside;
  EXPECT_EQ(field(outside, "pending"), "-1");

  const std::string asked = ask("disc_select", "\"n\":2");
  EXPECT_EQ(asked.rfind("{\"id\":5,\"ok\":true,\"count\":2,\"selected\":1,", 0), 0u) << asked;
  EXPECT_EQ(field(asked, "pending"), "2");
  EXPECT_EQ(field(asked, "has_disc"), "true");
  ASSERT_EQ(field(run_to(161), "frame"), "161");
  const std::string swapped = ask("disc_select");
  EXPECT_EQ(field(swapped, "selected"), "2") << swapped << log();
  EXPECT_EQ(field(swapped, "has_disc"), "false");
  EXPECT_EQ(field(swapped, "sectors"), std::to_string(cue_sectors(PAL_DEMO_DISC)));
  EXPECT_EQ(field(swapped, "tracks"), "2");
  EXPECT_EQ(field(swapped, "pending"), "-1");

  const std::string before = ask("savestate_status");
  ASSERT_TRUE(ok(ask("savestate", "\"slot\":0,\"op\":\"save\""))) << log();
  ASSERT_EQ(field(run_to(162), "frame"), "162");
  ASSERT_EQ(field(wait_savestate(before), "last_ok"), "1") << log();
  ASSERT_EQ(field(run_to(220), "frame"), "220");
  const std::string saved_run = guest_ram();
  ASSERT_EQ(saved_run.size(), 4194304u);

  const std::string loading = ask("savestate_status");
  ASSERT_TRUE(ok(ask("savestate", "\"slot\":0,\"op\":\"load\""))) << log();
  EXPECT_TRUE(ok(ask("step")));
  wait_held();
  ASSERT_EQ(field(wait_savestate(loading), "last_ok"), "1") << log();
  const std::string reloaded = ask("disc_select");
  EXPECT_EQ(field(reloaded, "selected"), "2") << reloaded;
  EXPECT_EQ(field(reloaded, "has_disc"), "false");
  ASSERT_EQ(field(run_to(220), "frame"), "220");
  EXPECT_EQ(bytes_differing(saved_run, guest_ram()), 0u);
  ask("quit");
  EXPECT_EQ(finish(), 0) << log();
}

// The client tool in tools/ drives a run through every action it offers.
TEST_F(DebugProgram, TheClientToolDrivesARun) {
  start({});
  const std::string tool = "env XDG_STATE_HOME=" + quoted((t / "xdg").string()) + " python3 " +
                           quoted(std::string(MORV_SOURCE_DIR) + "/tools/debug_client/morvathen_debug.py") +
                           " --port " + std::to_string(port) + " ";
  int rc = -1;
  const uint32_t spin = symbol("s_spin");  // the demo's spin angle, +24 a frame
  ASSERT_NE(spin, 0u);
  char spin_hex[16];
  std::snprintf(spin_hex, sizeof spin_hex, "0x%08X", spin);
  const struct {
    std::string action, says;
  } rows[] = {
      {"run-to 120", "\"frame\": 120"},
      {"run 5", "\"frame\": 125"},
      {"cmd watch addr=" + std::to_string(spin), "\"slot\": 0"},
      {"run 1", "{\"event\": \"watchpoint\", \"addr\": \"" + std::string(spin_hex) + "\", \"old\": "},
      {"ram 0x80010000 4", "\"len\": 4"},
      {"regs", "\"gpr\": ["},
      {"press 16 2", "\"ok\": true"},
      {"shot tool.png", "tool.png"},
      {"save 1", "\"last_ok\": 1"},
      {"cmd mem_words addr=0x80010000 count=2", "\"words\": ["},
      {"quit", "\"ok\": true"},
  };
  for (const auto &r : rows) {
    const std::string out = command_output(tool + r.action + " 2>&1", &rc);
    EXPECT_EQ(rc, 0) << r.action << ": " << out;
    EXPECT_NE(out.find(r.says), std::string::npos) << r.action << ": " << out;
  }
  EXPECT_EQ(finish(), 0) << log();
  EXPECT_TRUE(fs::exists(t / "xdg" / "morvathen" / "debug" / "tool.png"));
}

}  // namespace
