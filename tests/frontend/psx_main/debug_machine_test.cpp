// The debug server's views of the running machine on the demo disc: every
// command of a family answers its keys in order, and the values agree with
// what the demo does (the registers it programs, the sound it plays, the
// movie it prints) and with the machine's own state image.
#include <algorithm>
#include <cstring>
#include <vector>

#include "tests/frontend/psx_main/debug_rows.h"

namespace {

// The root counters' section of a state image (little-endian: 36-byte
// header, then sections of id, compression flag and 64-bit length): three
// counts (16 bits), modes, targets (16 bits), toggles and fractions.
struct TimerSection {
  // Element n belongs to root counter n. The 16-bit counts and targets are widened to 32 bits here
  // so that all fields compare and print alike; toggle is what the test below sets against the
  // irq_line key.
  uint32_t count[3], mode[3], target[3], toggle[3], frac[3];
};

// Walks the section headers until it meets the counters' section and fills out from it. It returns
// false for a file that is too short, has another signature, lacks the section, or holds it
// compressed or in another size; out is written just before the true return, so a false result
// leaves it untouched.
bool timers_of_image(const std::string &image, TimerSection *out) {
  // Copying through memcpy allows fields at unaligned offsets. The bytes are taken in host order,
  // so the little-endian image reads correctly on a little-endian host. The offset is not checked
  // here; the caller has to keep it inside the image.
  auto u32_at = [&](size_t at) {
    uint32_t v;
    std::memcpy(&v, image.data() + at, 4);
    return v;
  };
  // Two-byte fields go through their own reader: a four-byte read of counter 0's count would also
  // pick up counter 1's count in the upper half.
  auto u16_at = [&](size_t at) {
    uint16_t v;
    std::memcpy(&v, image.data() + at, 2);
    return (uint32_t)v;
  };
  // The 36-byte minimum covers the section count read at offset 28 next. It also turns the empty
  // string the caller holds when no state file was found into a plain false.
  if (image.size() < 36 || image.compare(0, 4, "BXSP") != 0) return false;
  const uint32_t sections = u32_at(28);
  size_t at = 36;
  // The 16-byte section header must fit before its id and length are read. An image that ends
  // early therefore leaves the loop and returns false, even if the header promised more sections.
  for (uint32_t i = 0; i < sections && at + 16 <= image.size(); i++) {
    uint64_t length;
    std::memcpy(&length, image.data() + at + 8, 8);
    if (u32_at(at) == 5) {
      // The offsets below hold for an uncompressed section of exactly 48 bytes: 3 counts of 2, 3
      // modes of 4, 3 targets of 2, 3 toggles of 4 and 3 fractions of 4, which is 6 + 12 + 6 + 12
      // + 12.
      if (u32_at(at + 4) != 0 || length != 48) return false;
      const size_t d = at + 16;
      // The fields lie array after array, not counter after counter: counts from 0, modes from 6,
      // targets from 18, toggles from 24, fractions from 36. For counter 2 the count is at 4, the
      // mode at 14 and the target at 22.
      for (int n = 0; n < 3; n++) {
        out->count[n] = u16_at(d + 2 * n);
        out->mode[n] = u32_at(d + 6 + 4 * n);
        out->target[n] = u16_at(d + 18 + 2 * n);
        out->toggle[n] = u32_at(d + 24 + 4 * n);
        out->frac[n] = u32_at(d + 36 + 4 * n);
      }
      return true;
    }
    // The stored length excludes the 16-byte header, so both are added to reach the next section.
    // For example, a section at 36 with 100 bytes of data is followed by one at 152.
    at += 16 + length;
  }
  return false;
}

// The checks compare separate replies with each other and with memory reads, which works because
// the machine is held at frame 150 between commands. The one step in the middle moves it on, so
// the counters are asked for afresh after it.
TEST_F(DebugMachine, TimerInterruptExecutionAndGteCommandsReportTheLiveMachine) {
  start({});
  ASSERT_EQ(field(run_to(150), "frame"), "150");
  // The arguments in these rows are chosen to change nothing: an idle_skip value other than 0 or
  // 1, and a lockstep window with one bound. The switch checks further down therefore still start
  // from the initial settings.
  check_rows({
      {"timers_state", "", {"timers", "ch", "counter", "mode", "target", "irq_line", "frac"}},
      {"cycles_to_next_event", "", {"i_stat", "i_mask", "cycles_to_next_event", "timers", "cdrom", "dma", "sio"}},
      {"irq_state", "", {"i_stat", "i_mask", "pending", "cop0_sr", "IEc", "IM2", "BEV", "dpcr", "dicr"}},
      {"vblank_rate",
       "",
       {"cycle_paced_raise", "delivered", "pollhack_raise", "doff_min", "doff_max", "doff_cnt", "video_standard",
        "vblank_cycles", "hblank_cycles", "lines_per_frame", "video_standard_changes"}},
      {"idle_skip", "\"enable\":5", {"enabled", "skips", "cycles_skipped", "last_pc", "last_quantum"}},
      {"lockstep", "\"lo\":10", {"lockstep", "found", "window"}},
      {"lockstep_func", "", {"lockstep_func", "found", "window"}},
      {"vsync_query_hle", "", {"enabled", "horizon_enabled", "extra_horizon_enabled"}},
      {"disp_ring", "\"count\":3", {"total", "entries", "seq", "cycle", "target", "ra", "sp"}},
      {"gte_state", "", {"gte_exec", "gte_ctrl", "gte_data"}},
  });
  // The demo leaves these GTE traces empty, so the whole reply can be compared. The rows also pin
  // the argument handling: an offset of -4 comes back as 0, while 7 is returned as given although
  // there is nothing to skip.
  const struct {
    std::string cmd, keys, reply;
  } empty_gte[] = {
      {"gte_ring_dump", "\"count\":9999,\"newest\":1", "\"total\":0,\"emitted\":0,\"entries\":[]}"},
      {"gte_intpl_dump", "\"offset\":-4", "\"total\":0,\"emitted\":0,\"offset\":0,\"entries\":[]}"},
      {"gte_intpl_dump", "\"offset\":7", "\"total\":0,\"emitted\":0,\"offset\":7,\"entries\":[]}"},
      {"gte_latch_dump", "", "\"latch_total\":0,\"emitted\":0,\"entries\":[]}"},
      {"gte_frame_stats", "\"frames\":0", "\"emitted\":0,\"frames\":[]}"},
  };
  for (const auto &g : empty_gte)
    EXPECT_EQ(ask(g.cmd, g.keys), "{\"id\":5,\"ok\":true," + g.reply + "\n") << g.cmd;

  // The scene's last projection is the right marker: identity rotation,
  // TR (0, 0, 576), H 256, offsets (160, 120), V0 (414, 0, 0). SZ3 = 576;
  // the GTE's division 256/576 (clz 6, d 0x9000, seed unr[0x20] = 0xC6, u
  // 455, reciprocal 116508) gives n = 29127, so SX = (29127 * 414 + 160 <<
  // 16) >> 16 = 343 and SY = 120.
  const std::string gte = ask("gte_state");
  EXPECT_EQ(field(gte, "gte_exec"), "0");
  // Register 14 packs the last screen point as Y above X: 0x0078 is 120 and 0x0157 is 343. Exact
  // arithmetic would give 160 + 256 * 414 / 576 = 344, so the 343 also proves the hardware's
  // rounded reciprocal is used. Control 24 and 25 hold the offsets 160 and 120 in 16.16 form, and
  // 0x1000 is a rotation element of 1.0.
  const struct {
    const char *array;
    int reg;
    const char *value;
  } regs[] = {
      {"gte_ctrl", 0, "0x00001000"},  {"gte_ctrl", 7, "0x00000240"},  {"gte_ctrl", 24, "0x00A00000"},
      {"gte_ctrl", 25, "0x00780000"}, {"gte_ctrl", 26, "0x00000100"}, {"gte_data", 0, "0x0000019E"},
      {"gte_data", 9, "0x0000019E"},  {"gte_data", 11, "0x00000240"}, {"gte_data", 14, "0x00780157"},
      {"gte_data", 19, "0x00000240"},
  };
  for (const auto &r : regs) EXPECT_EQ(array_item(gte, r.array, r.reg), r.value) << r.array << " " << r.reg;

  // I_STAT 0x1F801070 and I_MASK 0x1F801074 as the guest bus reads them.
  const std::string irq = ask("irq_state");
  // The two registers are read after the irq_state reply was taken. The held machine runs nothing
  // in between, so their AND must equal the pending value of that earlier reply.
  const uint32_t stat = (uint32_t)ram_word(0x1F801070), mask = (uint32_t)ram_word(0x1F801074);
  char hex[16];
  std::snprintf(hex, sizeof hex, "0x%08X", stat & mask);
  EXPECT_EQ(field(irq, "pending"), hex) << irq;
  // The status register is the reference for the single-bit keys: bit 30 enables COP2, bit 0 is
  // IEc and bit 10 is IM2. Taking the bits from the same reply keeps the comparison free of any
  // change between two commands.
  const uint32_t sr = (uint32_t)std::stoul(field(irq, "cop0_sr"), nullptr, 16);
  EXPECT_NE(sr & 0x40000000u, 0u) << irq;  // the scene made COP2 usable
  EXPECT_EQ(field(irq, "IEc"), std::to_string(sr & 1));
  // The shift binds tighter than the mask, so this reads bit 10 as 0 or 1, the same form the reply
  // uses.
  EXPECT_EQ(field(irq, "IM2"), std::to_string(sr >> 10 & 1));

  // Only the lines of I_MASK count; a device with none answers "none".
  const std::string next = ask("cycles_to_next_event");
  const uint32_t next_mask = (uint32_t)std::stoul(field(next, "i_mask"), nullptr, 16);
  // The starting value is the same 4294967295 that stands for no event. If all four sources answer
  // none, the minimum stays there and the comparison below still holds.
  uint64_t least = 0xFFFFFFFFu;
  for (const char *k : {"timers", "cdrom", "dma", "sio"}) least = std::min<uint64_t>(least, std::stoull(field(next, k)));
  // At most, not equal: the overall figure may come from an event that is not one of these four
  // sources, and such an event can be nearer than each of them.
  EXPECT_LE(std::stoull(field(next, "cycles_to_next_event")), least);
  // Bits 4 to 6 of I_MASK are the three root counters, so the timers figure is checked when all
  // three are masked. With one of them enabled the value depends on the moment, and nothing is
  // asserted.
  if (!(next_mask & 0x70)) {
    EXPECT_EQ(field(next, "timers"), "4294967295");
  }
  // Bit 2 is the CD-ROM line; the same rule applies to the drive as to the counters.
  if (!(next_mask & 0x4)) {
    EXPECT_EQ(field(next, "cdrom"), "4294967295");
  }

  // An NTSC disc: 263 lines a frame; every frame raised one VBlank.
  const std::string vblank = ask("vblank_rate");
  EXPECT_EQ(field(vblank, "video_standard"), "NTSC");
  EXPECT_EQ(field(vblank, "lines_per_frame"), "263");
  // A lower bound, because raises from before the counted frames may add to the total; fewer than
  // 150 would mean a frame passed without its VBlank.
  EXPECT_GE(std::stoull(field(vblank, "cycle_paced_raise")), 150u) << vblank;

  // Switches: values other than 0 and 1 keep; a window needs both bounds.
  EXPECT_EQ(field(ask("idle_skip", "\"enable\":5"), "enabled"), "0");
  // On and then off again, so that the frame stepped later in this test runs with idle skipping
  // off, as at the start.
  EXPECT_EQ(field(ask("idle_skip", "\"enable\":1"), "enabled"), "1");
  EXPECT_EQ(field(ask("idle_skip", "\"enable\":0"), "enabled"), "0");
  // With the upper bound absent the window stays [0,0], which also shows that the earlier row with
  // the same argument left no half-set window behind.
  EXPECT_NE(ask("lockstep", "\"lo\":10").find("\"window\":[0,0]"), std::string::npos);
  EXPECT_NE(ask("lockstep", "\"lo\":10,\"hi\":20").find("\"window\":[10,20]"), std::string::npos);
  EXPECT_NE(ask("lockstep_func", "\"lo\":3,\"hi\":4").find("\"window\":[3,4]"), std::string::npos);
  EXPECT_EQ(field(ask("vsync_query_hle", "\"enable\":0"), "enabled"), "0");
  // The switch was just set to 0, so a server that took each non-zero value as on would answer 1
  // here.
  EXPECT_EQ(field(ask("vsync_query_hle", "\"enable\":2"), "enabled"), "0");

  // The newest dispatches, oldest first, numbered up to the total.
  const std::string ring = ask("disp_ring", "\"count\":3");
  const uint64_t total = std::stoull(field(ring, "total"));
  // Guards the unsigned subtraction in the next check: with a total of 2, total - 3 would wrap to
  // a huge sequence number instead of failing clearly.
  ASSERT_GE(total, 3u);
  EXPECT_NE(ring.find("[{\"seq\":" + std::to_string(total - 3) + ","), std::string::npos) << ring;
  EXPECT_NE(ring.find("{\"seq\":" + std::to_string(total - 1) + ","), std::string::npos) << ring;
  // Sequence numbers start at 0, so the newest entry is total - 1. With a total of 1000 and a
  // count of 3 the entries are 997, 998 and 999, and 1000 must not appear.
  EXPECT_EQ(ring.find("{\"seq\":" + std::to_string(total) + ","), std::string::npos) << ring;
  const std::string one = ask("disp_ring", "\"count\":0");  // clamped to 1
  // Two entries would be joined by a closing brace, a comma and an opening brace; the absence of
  // that text means at most one entry came back.
  EXPECT_EQ(one.find("},{"), std::string::npos) << one;

  // The counters as a state image taken at the next safe point holds them:
  // the demo leaves all three free-running from the system clock.
  const std::string before = ask("savestate_status");
  // The save is merely requested here. The status was read first, so that the wait below can tell
  // this save's completion from the state before it.
  ASSERT_TRUE(field(ask("savestate", "\"slot\":0,\"op\":\"save\""), "ok") == "true");
  // A held machine reaches no safe point by itself, and the requested save would stay pending. One
  // frame of running lets it be taken, and the wait that follows brings the machine back to rest
  // before the file is read.
  ask("step");
  wait_held();
  ASSERT_EQ(field(wait_savestate(before), "last_ok"), "1");
  std::string image;
  // The directory layout below the card folder is left open; the file is found by the slot part of
  // its name. Without a match the image stays empty and the assertion after the parse reports size
  // 0.
  for (const auto &e : fs::recursive_directory_iterator(t / "cards"))
    if (e.path().filename().string().find("slot00.pst") != std::string::npos) image = read_file(e.path());
  TimerSection saved{};
  ASSERT_TRUE(timers_of_image(image, &saved)) << image.size();
  const std::string timers = ask("timers_state");
  // Mode, target, toggle and fraction must agree between the image and the live reply. The count
  // is different: the frame may run on after the image was taken, so live counts are compared with
  // live counts here and saved ones with saved ones after the loop.
  for (int n = 0; n < 3; n++) {
    const std::string ch = record(timers, "{\"ch\":" + std::to_string(n) + ",");
    std::snprintf(hex, sizeof hex, "0x%04X", saved.mode[n]);
    EXPECT_EQ(field(ch, "mode"), hex) << ch;
    EXPECT_EQ(field(ch, "target"), std::to_string(saved.target[n])) << ch;
    EXPECT_EQ(field(ch, "irq_line"), std::to_string(saved.toggle[n])) << ch;
    EXPECT_EQ(field(ch, "frac"), std::to_string(saved.frac[n])) << ch;
    // All three counters run from the system clock without a reset of their own, so channels 1 and
    // 2 must show the count of channel 0. For n = 0 the comparison is trivially true.
    EXPECT_EQ(field(ch, "counter"), field(record(timers, "{\"ch\":0,"), "counter")) << timers;
  }
  EXPECT_EQ(saved.count[0], saved.count[1]);
  EXPECT_EQ(saved.count[1], saved.count[2]);
}

// Upper-case hexadecimal of the first `n` bytes of a file.
std::string file_hex(const fs::path &path, size_t n) {
  // A file shorter than n gives a shorter text rather than an error, so a comparison with a full
  // dump then fails by length.
  const std::string bytes = read_file(path);
  std::string hex;
  char b[3];
  for (size_t i = 0; i < n && i < bytes.size(); i++) {
    // The cast matters where char is signed: 0x80 would otherwise be widened to FFFFFF80, and the
    // three-byte buffer would keep just FF.
    std::snprintf(b, sizeof b, "%02X", (unsigned char)bytes[i]);
    hex += b;
  }
  return hex;
}

// The demo moves EFFECT.VAG's ADPCM blocks to sound RAM 0x1000 and keys
// voice 0 on once with volumes 0x3FFF, pitch 0x1000 (44.1 kHz) and ADSR
// 0x00FF/0x1FC0; the opening movie's frames go through the MDEC.
TEST_F(DebugMachine, SoundAudioAndMdecCommandsReportWhatTheDemoPlayed) {
  // The read-only checks come before the resets. Clearing the SPU events and the MDEC trace
  // discards the evidence the earlier comparisons use, so a new check on either history belongs
  // above its reset.
  start({});
  ASSERT_EQ(field(run_to(150), "frame"), "150");
  // Keys of nested objects are listed flat, in the order of the reply. A name given twice, such as
  // underruns in audio_stats, stands for two places: once among the taps and once under out.
  check_rows({
      {"spu_status",
       "",
       {"ctrl", "active_mask", "main_l", "main_r", "cd_l", "cd_r", "key_on_count", "render_frames", "nonzero_frames",
        "last_peak", "peak", "cd_frames", "cd_push_frames", "cd_overflow_frames", "cd_underflow_frames", "pmon", "non",
        "eon", "endx", "irq_flag", "irq_addr", "reverb_on", "reverb_mbase", "reverb_cur", "capture_pos", "noise_lfsr",
        "sweep_l_mask", "sweep_r_mask", "sweep_main"}},
      {"spu_voices",
       "",
       {"ctrl", "main_l", "main_r", "kon", "koff", "pmon", "non", "eon", "endx", "active_mask", "voices", "v", "active",
        "vol_l", "vol_r", "pitch", "start", "loop", "adsr_lo", "adsr_hi", "cur_addr", "repeat_addr", "flags",
        "sample_idx", "phase", "env", "env_phase", "vol_cur_l", "vol_cur_r"}},
      {"spu_ram", "", {"addr", "len", "hex"}},
      {"spu_events", "", {"total", "count", "events", "seq", "frame", "kind", "v", "pitch", "addr", "adsr_lo",
                          "adsr_hi", "vol_l", "vol_r"}},
      {"audio_stats",
       "",
       {"taps", "name", "frames", "nonzero", "audible", "peak", "rate", "pump_calls", "pump_skips", "underruns",
        "queue_hiwater", "queue_lowater", "mutes", "unmutes", "events_total", "out", "active", "mode", "host_rate",
        "fill_ms", "target_ms", "underruns", "overflow_drops", "correction"}},
      {"audio_events", "\"count\":2", {"total", "count", "events", "seq", "smp", "frame", "kind", "a", "b"}},
      {"mdec_state",
       "",
       {"command", "expected_halfwords", "input_count", "output_size", "output_pos", "output_depth", "output_signed",
        "output_bit15", "busy", "input_full", "enable_dma_in", "enable_dma_out", "last_status", "decode_macroblocks",
        "decode_blocks", "decode_stop_reason", "decode_input_pos", "decode_input_end", "dma_in_words",
        "dma_out_words", "dma_read_underflows", "trace_total"}},
      {"mdec_trace", "", {"total", "oldest", "seq_lo", "seq_hi", "entries", "emitted"}},
      {"fmv_state",
       "",
       {"config_path", "auto_skip_fmv", "fmv_skip_no_xa_hold", "fmv_skip_total_table", "fmv_skip_movie_id",
        "mdec_decode_count", "mdec_decode_macroblocks", "mdec_dma_out_words", "xa_stream_active",
        "cd_dataready_fires", "cd_irq_delivered", "pad1"}},
  });

  const std::string voice = record(ask("spu_voices"), "{\"v\":0,");
  // Sound RAM addresses are printed with five digits and the other registers with four, and the
  // comparison is by text, so the width is part of what is checked.
  const struct {
    const char *key, *value;
  } programmed[] = {{"vol_l", "0x3FFF"},   {"vol_r", "0x3FFF"},   {"pitch", "0x1000"},
                    {"start", "0x01000"},  {"adsr_lo", "0x00FF"}, {"adsr_hi", "0x1FC0"}};
  for (const auto &p : programmed) EXPECT_EQ(field(voice, p.key), p.value) << voice;
  // One key-on in 150 frames: the movie's sound and the scene must not key a voice, or this count
  // rises above 1.
  EXPECT_EQ(field(ask("spu_status"), "key_on_count"), "1");
  const std::string events = ask("spu_events");
  // Sequence 0 is the first event since boot, so the key-on must come before each other recorded
  // voice event. Its values repeat the voice registers, which shows the event captured them at the
  // moment of the key-on.
  const std::string keyon = record(events, "{\"seq\":0,");
  EXPECT_EQ(field(keyon, "kind"), "KEYON") << events;
  EXPECT_EQ(field(keyon, "v"), "0");
  EXPECT_EQ(field(keyon, "pitch"), "0x1000");
  EXPECT_EQ(field(keyon, "addr"), "0x01000");
  EXPECT_EQ(field(keyon, "vol_l"), "0x3FFF");
  // Address 4096 is 0x1000, where the demo put the sample. The file is compared from its very
  // first byte, so the disc's EFFECT.VAG holds bare ADPCM blocks with no header in front.
  EXPECT_EQ(ask("spu_ram", "\"addr\":4096,\"len\":64"),
            "{\"id\":5,\"ok\":true,\"addr\":\"0x01000\",\"len\":64,\"hex\":\"" +
                file_hex(fs::path(DEMO_DISC_TREE) / "EFFECT.VAG", 64) + "\"}\n");
  // Two digits are one byte: a length of 0 is raised to 1 instead of giving an empty dump.
  EXPECT_EQ(field(ask("spu_ram", "\"addr\":4096,\"len\":0"), "hex").size(), 2u);
  // Some commands end their reply with one newline and others with two. The full-text comparisons
  // pin which is which, as a client that reads by lines would see the difference.
  EXPECT_EQ(ask("spu_events_reset"), "{\"id\":5,\"ok\":true}\n\n");
  EXPECT_EQ(ask("spu_events"), "{\"id\":5,\"ok\":true,\"total\":0,\"count\":0,\"events\":[]}\n");

  // The SPU's output and CD input run at 44.1 kHz; a headless run opens no
  // audio device.
  const std::string stats = ask("audio_stats");
  EXPECT_NE(stats.find("{\"name\":\"spu_out\","), std::string::npos) << stats;
  EXPECT_EQ(field(record(stats, "{\"name\":\"cd_in\","), "rate"), "44100");
  EXPECT_EQ(field(record(stats, "{\"name\":\"spu_out\","), "rate"), "44100");
  EXPECT_NE(stats.find("\"out\":{\"active\":0,\"mode\":\"bridge-pull\","), std::string::npos) << stats;

  // The guest counted the movie frames it decoded.
  const std::string out = log();
  const size_t at = out.find("demo: movie played, ");
  // Must hold before the count is parsed: adding 20 to npos would point the parser at an unrelated
  // place in the log.
  ASSERT_NE(at, std::string::npos) << out;
  const std::string fmv = ask("fmv_state");
  // The searched text is 20 characters long, so the number starts at offset 20, and atoi stops at
  // the first character that is no digit. The guest's own count is thereby compared with the
  // decoder's.
  EXPECT_EQ(field(fmv, "mdec_decode_count"), std::to_string(std::atoi(out.c_str() + at + 20))) << fmv;
  EXPECT_EQ(field(fmv, "config_path"), "(null)");  // the scratch install has no game.toml
  EXPECT_EQ(field(fmv, "pad1"), "0xFFFF");          // nothing pressed (active low)
  // One bound is sent as text and the other as a number, and both forms are accepted. The range is
  // wider than the trace, so the reply must show it cut to the oldest entry below and the total
  // above.
  const std::string trace = ask("mdec_trace", "\"seq_lo\":\"0\",\"seq_hi\":99999999");
  EXPECT_EQ(field(trace, "seq_lo"), field(trace, "oldest")) << trace;
  EXPECT_EQ(field(trace, "seq_hi"), field(trace, "total")) << trace;
  EXPECT_EQ(ask("mdec_trace_clear"), "{\"id\":5,\"ok\":true}\n");
  EXPECT_EQ(field(ask("mdec_state"), "trace_total"), "0");

  // The sink can be enabled in a headless run, but it stays inactive and discards nothing, as no
  // audio device is open.
  EXPECT_EQ(ask("turbo_audio_sink", "\"n\":1"),
            "{\"id\":5,\"ok\":true,\"enabled\":1,\"active\":0,\"discarded_spu_frames\":0}\n\n");
  // 7 leaves the switch at 1 and 0 turns it off, so the test ends with the sink off again.
  EXPECT_EQ(field(ask("turbo_audio_sink", "\"n\":7"), "enabled"), "1");
  EXPECT_EQ(field(ask("turbo_audio_sink", "\"n\":0"), "enabled"), "0");

  // Each row is refused for its own reason. Tap 1 is inside the range 0 to 3 and gets as far as
  // the missing samples, while tap 4 fails on the range; the last path climbs out of the debug
  // folder.
  const struct {
    std::string keys, reply;
  } wav[] = {
      {"", "{\"id\":5,\"ok\":false,\"error\":\"missing path\"}\n"},
      {"\"path\":\"a.wav\",\"tap\":1",
       "{\"id\":5,\"ok\":false,\"error\":\"no samples to write: the audio trace keeps counters only\"}\n"},
      {"\"path\":\"a.wav\",\"tap\":4", "{\"id\":5,\"ok\":false,\"error\":\"tap must be 0..3\"}\n"},
      {"\"path\":\"../a.wav\"", "{\"id\":5,\"ok\":false,\"error\":\"path leaves the debug folder\"}\n"},
  };
  for (const auto &w : wav) EXPECT_EQ(ask("audio_wav", w.keys), w.reply) << w.keys;
  // Both places a refused request could have written to are checked: the debug folder for a.wav
  // and its parent, where ../a.wav would land.
  EXPECT_FALSE(fs::exists(t / "xdg" / "morvathen" / "debug" / "a.wav"));
  EXPECT_FALSE(fs::exists(t / "xdg" / "morvathen" / "a.wav"));
}

// A file of the demo disc's root directory read from the image itself
// (2,352-byte sectors, Mode 2 Form 1 user data at byte 24; the primary
// volume descriptor at sector 16 holds the root's record at 156, whose
// extent is at +2 and length at +10).
bool disc_file(const std::string &name, uint32_t *lba, uint32_t *size) {
  // The image lies beside the cue sheet under the same name, so the last four characters of
  // DEMO_DISC, its extension, are swapped for .bin. The path therefore has to end in a dot and
  // three letters.
  std::string cue = DEMO_DISC;
  const std::string image = read_file(cue.replace(cue.size() - 4, 4, ".bin"));
  // The 24 skipped bytes are 12 of sync, 4 of header and 8 of subheader. Sector 16 starts at
  // 37,632, so its user data starts at 37,656. A sector beyond the end of the image makes substr
  // throw.
  auto user = [&](uint32_t sector) { return image.substr((size_t)sector * 2352 + 24, 2048); };
  // ISO 9660 stores these numbers twice, little-endian first and then big-endian. Reading four
  // bytes at the field's start takes the little-endian copy, which suits a little-endian host.
  auto word = [](const std::string &b, size_t at) {
    uint32_t v;
    std::memcpy(&v, b.data() + at, 4);
    return v;
  };
  // Seventeen sectors are needed for sector 16, the volume descriptor, to be complete.
  if (image.size() < 17 * 2352) return false;
  // One sector of the root directory is read, so the file looked for has to have its record within
  // the directory's first 2,048 bytes.
  const std::string root = user(word(user(16), 156 + 2));
  // Each record starts with its own length. A zero length marks the unused rest of the sector and
  // ends the search; it would otherwise keep the loop at the same place for ever.
  for (size_t at = 0; at < root.size() && root[at];) {
    // Byte 0 is the record's length and byte 32 the length of the name, which starts at byte 33.
    // The casts keep lengths above 127 positive.
    const size_t len = (unsigned char)root[at], name_len = (unsigned char)root[at + 32];
    // Names on the disc carry a version, so OVERLAY.EXE is stored as the 13 characters
    // OVERLAY.EXE;1. The whole stored name is compared, so a name that merely begins alike does
    // not match.
    if (root.compare(at + 33, name_len, name + ";1") == 0) {
      *lba = word(root, at + 2);
      *size = word(root, at + 10);
      return true;
    }
    at += len;
  }
  return false;
}

// The code overlay is the last file the demo reads before the scene: the
// drive's seek target is its first sector, the last sector delivered its
// last, and that sector's user data is the file's tail.
TEST_F(DebugMachine, CdromAndDmaCommandsReportTheDemosLastLoad) {
  uint32_t lba = 0, size = 0;
  ASSERT_TRUE(disc_file("OVERLAY.EXE", &lba, &size));
  // Rounds up to whole sectors and steps back to the last one. A file of 5,000 bytes takes (5000 +
  // 2047) / 2048 = 3 sectors, so the last is lba + 2. An empty file would give the sector before
  // its start.
  const uint32_t last = lba + (size + 2047) / 2048 - 1;
  start({});
  ASSERT_EQ(field(run_to(150), "frame"), "150");
  // The guest prints this line for the overlay it loaded, so finding it confirms that the load
  // lies within the 150 frames; the drive's state would otherwise describe an earlier file.
  EXPECT_NE(log().find("demo: code overlay CRC-32 "), std::string::npos) << log();
  // These rows need the histories as the demo left them. They have to stay ahead of
  // dma_trace_clear and cd_reinsert further down, which empty the trace and take the disc out.
  check_rows({
      {"cdrom_state",
       "",
       {"seq", "has_disc", "index", "stat", "request", "irq_enable", "irq_flag", "mode", "param_count",
        "response_read", "response_count", "sector_available", "sector_read_pos", "sector_size", "reading", "read_msf",
        "read_cmd", "read_delay", "read_hold_cycles", "read_hold_events", "int1_pended", "int1_lost",
        "int1_pending_now", "accel_consumer_waits", "accel_consumer_wait_cycles", "ring_starved", "ring_dropped",
        "filter_file", "filter_channel", "muted", "seek_msf", "pending", "cmd", "active", "delay", "phase",
        "last_sector", "lba", "size", "frame", "mode", "have_raw", "i_stat"}},
      {"dma_state",
       "",
       {"dpcr", "dicr", "channels", "ch", "madr", "bcr", "chcr", "active", "remaining_words", "cycles_accum",
        "gpu_ot", "starts", "starts_dropped", "completes", "cancels", "nodes_last", "nodes_max", "words_last",
        "words_max", "cycles_last", "cycles_max", "active", "gpu_ot_chcr", "reads_total", "reads_in_walk",
        "cancel_ring_count", "initiator_pc", "gpu_ot_cancels"}},
      {"dma_trace_dump",
       "\"count\":2",
       {"total", "oldest", "entries", "seq", "frame", "kind", "ch", "words", "madr", "bcr", "chcr", "dpcr",
        "dicr_before", "dicr_after", "i_stat_before", "i_stat_after", "func", "pc", "emitted"}},
      {"dma_cdrom_history",
       "\"count\":1,\"newest\":1",
       {"total", "oldest", "entries", "seq", "frame_start", "frame_end", "start_addr", "final_addr",
        "requested_words", "moved_words", "bcr", "chcr", "dpcr", "dicr_start", "dicr_end", "i_stat_start",
        "i_stat_end", "func", "pc", "lba", "sector_size", "sector_read_pos_start", "sector_read_pos_end", "mode",
        "sector_available_start", "sector_available_end", "completed", "first_words", "last_words", "emitted"}},
      {"cd_read_log", "\"tail\":2", {"total", "count", "entries", "lba", "dest", "size"}},
      {"cdrom_trace_dump",
       "\"count\":2",
       {"total", "oldest", "entries", "seq", "kind", "addr", "val", "w", "func", "pc", "frame", "i_stat", "index",
        "stat", "request", "irq_enable", "irq_flag", "mode", "param", "resp_read", "resp_count", "sector_avail",
        "sector_pos", "sector_size", "pending_cmd", "pending", "pending_delay", "reading", "read_cmd", "read_delay",
        "emitted"}},
      {"cdrom_command_history",
       "\"count\":1",
       {"total", "oldest", "entries", "seq", "cycle", "frame", "kind", "cmd", "param_count", "params", "stat",
        "request", "irq_enable", "irq_flag", "mode", "seek_msf", "read_msf", "read_cmd", "reading", "pending_cmd",
        "pending", "queued_cmd", "queued", "func", "pc", "i_stat", "response", "emitted"}},
      {"cdrom_sector_history",
       "\"count\":1",
       {"total", "oldest", "entries", "seq", "lba", "size", "frame", "mode", "have_raw", "raw_mode", "xa_file",
        "xa_channel", "xa_submode", "xa_coding", "data_delivered", "xa_audio_delivered", "skip_reason", "bytes_len",
        "hex", "emitted"}},
      {"cdrom_sector_dump", "", {"current", "available", "read_pos", "size", "last", "lba", "offset", "len", "hex"}},
      {"cdrom_timing", "", {"records"}},
      {"cdrom_timing_dump",
       "\"tail\":1",
       {"total", "entries", "seq", "lba", "frame", "due", "buffer", "irq_arm", "intc", "data", "dma", "pended",
        "lost", "irq_armed", "intc_seen"}},
      {"cdrom_bursts",
       "",
       {"total", "instant_max_per_frame", "bursts", "start_frame", "end_frame", "frames", "ms", "sectors", "rate",
        "divisor"}},
      {"cdrom_instant_rate", "", {"instant_max_per_frame"}},
      {"cd_overwrite",
       "",
       {"overwrites", "first", "prev_int", "new_int", "frame", "last", "prev_int", "new_int", "frame"}},
      {"warm_cd_route", "", {"enabled"}},
      {"data_shards", "", {"enabled"}},
  });

  const std::string cd = ask("cdrom_state");
  // Minute, second and sector addresses start 150 sectors, two seconds, before logical block 0. At
  // 75 sectors a second a minute is 4,500: block 1000 becomes 1150, which is 0 minutes, 15
  // seconds, sector 25.
  const uint32_t at = lba + 150;  // the seek is by minute, second and sector
  EXPECT_NE(cd.find("\"seek_msf\":[" + std::to_string(at / 4500) + "," + std::to_string(at / 75 % 60) + "," +
                    std::to_string(at % 75) + "]"),
            std::string::npos)
      << "OVERLAY.EXE at " << lba << ": " << cd;
  EXPECT_EQ(field(cd, "has_disc"), "1");
  // The record starts at the nested object, so that its lba and size are read and not keys of the
  // same name that stand earlier in the reply.
  const std::string last_sector = record(cd, "\"last_sector\":{");
  EXPECT_EQ(field(last_sector, "lba"), std::to_string(last)) << cd;
  EXPECT_EQ(field(last_sector, "size"), "2340");  // the whole sector after its sync bytes

  // The sector's user data (after its 4 header and 8 subheader bytes) is
  // the file's last sector.
  const std::string tail = read_file(fs::path(DEMO_DISC_TREE) / "OVERLAY.EXE").substr((last - lba) * 2048, 32);
  std::string want;
  for (unsigned char c : tail) {
    char b[3];
    // Lower-case digits, since this dump answers in lower case while the sound RAM dump answers in
    // upper case.
    std::snprintf(b, sizeof b, "%02x", c);
    want += b;
  }
  EXPECT_EQ(field(ask("cdrom_sector_dump", "\"offset\":12,\"len\":32"), "hex"), want);
  // An offset past the sector's end is no error: it is returned unchanged with length 0 and no
  // data. A negative offset, in the check after this one, is raised to 0 and still yields the byte
  // asked for.
  const std::string past = ask("cdrom_sector_dump", "\"offset\":5000");
  EXPECT_NE(past.find("\"offset\":5000,\"len\":0,\"hex\":\"\"}"), std::string::npos) << past;
  EXPECT_NE(ask("cdrom_sector_dump", "\"offset\":-3,\"len\":1").find("\"offset\":0,\"len\":1,"), std::string::npos);

  // The same records by a hexadecimal text or a decimal number.
  char hex_lba[16];
  std::snprintf(hex_lba, sizeof hex_lba, "0x%X", last);
  const std::string by_text = ask("cdrom_sector_history", "\"count\":4,\"lba\":\"" + std::string(hex_lba) + "\"");
  // Whole replies are compared, so the two ways of giving the sector number must select the same
  // records and print them identically.
  EXPECT_EQ(by_text, ask("cdrom_sector_history", "\"count\":4,\"lba\":" + std::to_string(last)));
  EXPECT_EQ(field(by_text, "lba"), std::to_string(last)) << by_text;
  EXPECT_EQ(field(record(by_text, "{\"seq\":"), "data_delivered"), "1");

  // The CD-ROM channel's last transfer moved that sector to where channel
  // 3's address register ended.
  const std::string moved = ask("dma_cdrom_history", "\"count\":1,\"newest\":1");
  EXPECT_EQ(field(moved, "lba"), std::to_string(last)) << moved;
  // After a transfer the channel's address register points past the last word moved. No CD-ROM
  // transfer followed the overlay's, so the live register of channel 3 must still equal the
  // recorded end address.
  EXPECT_EQ(field(moved, "final_addr"), field(record(ask("dma_state"), "{\"ch\":3,"), "madr"));
  // A window whose lower bound lies above its upper bound matches nothing; it is not swapped into
  // 50 to 100.
  EXPECT_EQ(ask("cd_read_log", "\"lba_lo\":100,\"lba_hi\":50").find("{\"lba\""), std::string::npos);
  EXPECT_EQ(ask("dma_trace_clear"), "{\"id\":5,\"ok\":true}\n");
  EXPECT_EQ(ask("dma_trace_dump"), "{\"id\":5,\"ok\":true,\"total\":0,\"oldest\":0,\"entries\":[],\"emitted\":0}\n");
  // The limit per frame is capped at 4,096, and the reply shows the stored value rather than the
  // 9,000 sent.
  EXPECT_EQ(ask("cdrom_instant_rate", "\"n\":9000"), "{\"id\":5,\"ok\":true,\"instant_max_per_frame\":4096}\n\n");

  // The only interrupt the drive replaces is a held data-ready that a newer
  // sector took the place of (INT1 by INT1), which the drive counts as lost.
  const std::string over = ask("cd_overwrite");
  EXPECT_EQ(over.substr(over.size() - 3), "}\n\n") << over;
  const std::string first_over = record(over, "\"first\":{"), last_over = record(over, "\"last\":{");
  const uint64_t overwrites = std::stoull(field(over, "overwrites"));
  // Two separate counters, one in the overwrite record and one in the drive's state, must agree on
  // how many data-ready interrupts were replaced.
  EXPECT_EQ(overwrites, std::stoull(field(ask("cdrom_state"), "int1_lost"))) << over;
  // Whether a sector was overtaken depends on how the demo's reads fell, so both outcomes are
  // accepted and each has its exact form: INT1 by INT1 within the frames run, or records of zeros.
  if (overwrites) {
    for (const std::string &r : {first_over, last_over}) {
      EXPECT_EQ(field(r, "prev_int"), "1") << over;
      EXPECT_EQ(field(r, "new_int"), "1") << over;
    }
    // The first record may equal the last when there was a single overwrite, hence not strictly
    // less. Neither can lie beyond frame 150, where the machine is held.
    EXPECT_LE(std::stoull(field(first_over, "frame")), std::stoull(field(last_over, "frame"))) << over;
    EXPECT_LE(std::stoull(field(last_over, "frame")), 150u) << over;
  } else {
    EXPECT_EQ(first_over, "\"first\":{\"prev_int\":0,\"new_int\":0,\"frame\":0}") << over;
    EXPECT_EQ(last_over, "\"last\":{\"prev_int\":0,\"new_int\":0,\"frame\":0}") << over;
  }

  // One disc and no roster. The re-insert waits for the machine's next safe
  // point; a frame on, the disc is out until the lid closes.
  EXPECT_EQ(ask("disc_select"), "{\"id\":5,\"ok\":false,\"error\":\"no multi-disc roster registered\"}\n");
  // has_disc is still true in this reply because the held machine has not yet acted on the
  // request; pending says that it is waiting.
  EXPECT_EQ(ask("cd_reinsert"), "{\"id\":5,\"ok\":true,\"has_disc\":true,\"pending\":true}\n");
  // Running one frame provides the safe point. Asking cdrom_state without it would still show the
  // disc in the drive.
  EXPECT_EQ(field(run_to(151), "frame"), "151");
  EXPECT_EQ(field(ask("cdrom_state"), "has_disc"), "0");
}

// A reply sent in pieces joined into the one JSON text it is.
std::string joined(std::string reply) {
  // Dropping each newline loses no content, since JSON text cannot hold a raw newline inside a
  // string. Without the joining, a search for text that spans two pieces would miss it.
  std::string out;
  for (char c : reply)
    if (c != '\n') out += c;
  return out;
}

// A run with a save on the card: the demo reads frame 0 (the "MC" header),
// its directory frame 1 and its save in frame 68 (block 1, frame 4), each
// with the card's read command 0x52; the 128 data bytes follow the ten
// command bytes of the exchange.
TEST_F(DebugMachine, SioAndCardCommandsShowTheCardTheDemoRead) {
  // The first, complete run leaves the save on the card for the second one to find. Both must use
  // the same cards folder, or the demo under the debug server would have no save to read.
  ASSERT_EQ(run({"--memcard-dir", (t / "cards").string()}).status, 0);
  // Read before the second start, so the comparisons below use the card as the demo found it.
  const std::string card = read_file(t / "cards" / "card1.mcd");
  // 131,072 bytes are 1,024 frames of 128 bytes. The fixed offsets used below, up to 131,000,
  // depend on this size.
  ASSERT_EQ(card.size(), 131072u);
  start({});
  ASSERT_EQ(field(run_to(150), "frame"), "150");
  // Several of these rings stay empty in the demo, so their rows name the outer keys and no entry
  // fields. A row that lists fields such as tx or func relies on the card reads at the start of
  // the run.
  check_rows({
      {"sio_state",
       "",
       {"sio_stat", "sio_ctrl", "sio_rx", "pad_buttons", "mc_probes", "mc_acks", "mc_cmds", "mc_reads",
        "mc_read_done", "mc_last_caller", "mc_aborts", "mc_abort_state", "mc_abort_ctrl", "mc_max_state", "tx_writes",
        "tx_gated", "last_ctrl_on_tx"}},
      {"pace_state",
       "",
       {"sio_model", "sio_quantum_cycles", "timing_active", "shift_active", "shift_remaining", "tx_buffered",
        "ack_active", "ack_remaining", "bus_owner", "bus_byte_index", "tx_writes_buffered", "tx_writes_dropped_busy",
        "tx_writes_dropped_cross_device", "tx_buffer_promoted", "tx_buffer_promoted_during_card",
        "pad_byte_processed_in_card_data", "cross_device_pad_during_card"}},
      {"sio_burst_stats",
       "",
       {"calls", "iters_total", "iter_max", "break_idle", "break_mode_clear", "break_capped", "fires_in_burst",
        "last_iters", "last_break_reason"}},
      {"sio_arm_audit",
       "",
       {"countdown_after_last_card", "by_device", "card", "tx_total", "armed", "no_ack", "no_ackirqen", "ctrl_last",
        "stat_pre_last", "stat_post_last", "pad", "none"}},
      {"sio_trace",
       "\"count\":2",
       {"total", "count", "entries", "seq", "tx", "rx", "mc_pre", "mc_post", "dev_pre", "dev_post", "ctrl", "func",
        "abort", "irq_cd", "in_exc", "ctr", "sr", "slot0", "slot1"}},
      {"sio_trace_window", "\"seq\":5", {"total", "oldest", "seq", "entries", "emitted"}},
      {"sio_irq_dump",
       "\"count\":4",
       {"total", "shown", "src_filter", "entries", "seq", "src", "slot", "delay", "byte_seq", "mc_state",
        "active_device", "ctrl", "func", "counter_7514", "i_stat_before", "i_stat_after", "emitted"}},
      {"sio_irq_window", "\"byte_seq\":10", {"total", "available", "byte_seq", "src_filter", "entries", "emitted"}},
      {"sio_pc_trace", "", {"total", "available", "entries"}},
      {"sio_pc_window", "\"byte_seq\":1", {"total", "available", "byte_seq", "entries", "emitted"}},
      {"sio_ctrl_reg_trace", "", {"total", "available", "entries"}},
      {"sio_ctrl_reg_window", "\"byte_seq\":1", {"total", "available", "byte_seq", "entries", "emitted"}},
      {"mc_status", "", {"slot0", "present", "dirty", "path", "magic", "magic_hex", "slot1"}},
      {"card_buffer_dump", "", {"slot", "offset", "len", "hex"}},
      {"card_handoff", "", {"armed", "total", "count", "entries"}},
      {"card_txn_dump",
       "",
       {"total_closed", "open", "slot_filter", "count", "entries", "txn_seq", "slot", "cmd", "sector", "bytes",
        "acks", "start_byte_seq", "end_byte_seq", "start_func", "end_func", "end_reason", "terminal_state", "live",
        "tx", "rx", "emitted"}},
      {"card_data_writes", "", {"total_seq", "avail", "count", "entries"}},
      {"card_read_summary", "", {"count", "cap", "entries"}},
      {"card_trace_dump", "", {"total", "count", "filtered", "entries"}},
      {"card_mgr_trace", "", {"total", "oldest", "entries"}},
  });

  const std::string status = ask("mc_status");
  const std::string slot0 = record(status, "\"slot0\":{");
  EXPECT_EQ(field(slot0, "present"), "true") << status;
  // The magic is the first two bytes of the file as text, and the next check has the same bytes in
  // hexadecimal: M is 4D and C is 43.
  EXPECT_EQ(field(slot0, "magic"), card.substr(0, 2));
  EXPECT_EQ(field(slot0, "magic_hex"), "4D43");
  EXPECT_EQ(field(slot0, "path"), (t / "cards" / "card1.mcd").string());

  // The card dump answers in lower case and the transaction lists in upper case, so one helper
  // makes both. Iterating as unsigned char keeps bytes from 0x80 up at two digits.
  auto hex_of = [](const std::string &bytes, bool upper) {
    std::string out;
    char b[8];
    for (unsigned char c : bytes) {
      std::snprintf(b, sizeof b, upper ? "%02X" : "%02x", c);
      out += b;
    }
    return out;
  };
  // Offset 8192 is frame 64, the first frame of block 1, at 64 * 128.
  EXPECT_EQ(field(ask("card_buffer_dump", "\"offset\":8192,\"len\":128"), "hex"),
            hex_of(card.substr(8192, 128), false));
  // The length is cut at the end of the card: 131,072 - 131,000 leaves 72 of the 256 bytes asked
  // for.
  EXPECT_EQ(field(ask("card_buffer_dump", "\"offset\":131000,\"len\":256"), "len"), "72");
  // The offset equal to the card's size passes the range check and then fails because nothing is
  // left to read; one more is refused as a bad offset. A length of 0 is an error here, unlike
  // spu_ram, which raises it to 1.
  const struct {
    std::string keys, error;
  } refused[] = {
      {"\"offset\":131072", "slot empty or read failed"},
      {"\"slot\":2", "bad slot"},
      {"\"offset\":-1", "bad offset"},
      {"\"offset\":131073", "bad offset"},
      {"\"len\":0", "bad len"},
  };
  for (const auto &r : refused)
    EXPECT_EQ(ask("card_buffer_dump", r.keys), "{\"id\":5,\"ok\":false,\"error\":\"" + r.error + "\"}\n") << r.keys;
  for (const char *cmd : {"sio_irq_window", "sio_pc_window", "sio_ctrl_reg_window"})
    EXPECT_EQ(ask(cmd), "{\"id\":5,\"ok\":false,\"error\":\"missing byte_seq\"}\n") << cmd;
  // A negative sequence number is treated as if the key had not been sent, hence the same message
  // as for a missing one.
  EXPECT_EQ(ask("sio_trace_window", "\"seq\":-2"), "{\"id\":5,\"ok\":false,\"error\":\"missing seq\"}\n");

  // The three reads, in order; the last one's data is frame 68 of the file.
  const std::string txns = joined(ask("card_txn_dump", "\"count\":3"));
  EXPECT_NE(txns.find("\"total_closed\":3,\"open\":false,\"slot_filter\":-1,\"count\":3,"), std::string::npos) << txns;
  // The position is carried from one search to the next, so the three sectors must appear in this
  // order, and afterwards it stays at the third transaction for the checks on its data.
  size_t at = 0;
  for (const char *sector : {"0x0000", "0x0001", "0x0044"}) {
    // 0x0044 is frame 68. The 140 bytes of a successful read are the 10 command bytes, 128 of data
    // and 2 closing bytes.
    at = txns.find("\"cmd\":\"0x52\",\"sector\":\"" + std::string(sector) + "\",\"bytes\":140,", at);
    ASSERT_NE(at, std::string::npos) << sector << ": " << txns;
  }
  // Starting at the third transaction keeps an earlier successful read from satisfying the check.
  EXPECT_NE(txns.find("\"end_reason\":\"success\"", at), std::string::npos);
  // The opening text is six characters long, so rx is the position of the first array element, the
  // quote before its 0x.
  const size_t rx = txns.find("\"rx\":[", at) + 6;
  std::string data;
  // Each element takes seven characters, two quotes, 0x, two digits and a comma, and the digits
  // start at the fourth. 138 elements cover the 10 command bytes and the 128 data bytes and leave
  // out the 2 at the end.
  for (int i = 0; i < 138; i++) data += txns.substr(rx + (size_t)i * 7 + 3, 2);
  // Twenty digits are the ten command bytes; what remains is the frame's data, compared with the
  // file in upper case.
  EXPECT_EQ(data.substr(20), hex_of(card.substr(68 * 128, 128), true)) << txns.substr(rx, 400);
  EXPECT_NE(txns.find("\"emitted\":3}"), std::string::npos);
  // The demo's traffic went to the first slot, so a filter on slot 1 must leave no transaction.
  EXPECT_NE(joined(ask("card_txn_dump", "\"slot\":1")).find("\"entries\":[],\"emitted\":0}"), std::string::npos);

  // The newest bytes, oldest first; a window past the newest ends there.
  const std::string bytes = joined(ask("sio_trace", "\"count\":2"));
  const uint64_t total = std::stoull(field(bytes, "total"));
  // Also keeps total - 2 from wrapping below.
  ASSERT_GE(total, 420u);  // three reads of 140 bytes at least
  EXPECT_NE(bytes.find("[{\"seq\":" + std::to_string(total - 2) + ","), std::string::npos) << bytes;
  EXPECT_NE(bytes.find(",{\"seq\":" + std::to_string(total - 1) + ","), std::string::npos) << bytes;
  // The window's centre lies past the newest byte on purpose: it reaches back into the ring by its
  // 7 bytes before and has to stop at the end instead of inventing entries.
  const std::string past = joined(ask("sio_trace_window", "\"seq\":" + std::to_string(total + 5) + ",\"before\":7"));
  // From total + 5 - 7 = total - 2 to the newest, total - 1.
  EXPECT_NE(past.find("[{\"seq\":" + std::to_string(total - 2) + ","), std::string::npos) << past;
  EXPECT_NE(past.find(",{\"seq\":" + std::to_string(total - 1) + ","), std::string::npos) << past;
  EXPECT_NE(past.find("\"emitted\":2}"), std::string::npos) << past;

  // Card interrupts only: never more than all of them.
  const std::string all = joined(ask("sio_irq_dump", "\"count\":1000000"));
  const std::string cards = joined(ask("sio_irq_dump", "\"count\":1000000,\"src\":1"));
  // shown counts the records looked at and emitted those that passed the filter. Without a filter
  // the two are equal; with the card filter emitted must be smaller, as the pad raised interrupts
  // too.
  EXPECT_EQ(field(all, "emitted"), field(all, "shown"));
  // Without this lower bound an empty list would pass the remaining checks, which ask for fewer
  // records and for none from the pad.
  EXPECT_GT(std::stoull(field(cards, "emitted")), 0u) << cards.substr(0, 300);
  EXPECT_LT(std::stoull(field(cards, "emitted")), std::stoull(field(cards, "shown")));
  EXPECT_EQ(cards.find("\"src\":\"pad\""), std::string::npos);
  EXPECT_EQ(ask("card_data_writes_reset"), "{\"id\":5,\"ok\":true}\n\n");
  // One bound alone is enough to mark the dump as filtered. The count of 200 is the limit in force
  // when none is sent, not the number of entries, of which there are none.
  EXPECT_EQ(ask("card_trace_dump", "\"addr_lo\":\"0x10\""),
            "{\"id\":5,\"ok\":true,\"total\":0,\"count\":200,\"filtered\":1,\"entries\":[]}\n\n");
}

// The demo's GPU set-up: display range 0x260..0xC60 by 16..256 lines,
// 320 x 240 15-bit NTSC; each frame clears its buffer with RGB (8, 8, 24)
// (15-bit 0x0C21), draws the HUD bar in amber BGR 0x20B0F0 (0x12DE) from
// (8, 8) and has copied 16 x 2 words of 0x7C00001F to VRAM (960, 256).
TEST_F(DebugMachine, GpuCommandsReportTheDemosDisplayAndVram) {
  // Positions are taken relative to the buffer the GPU reports as displayed, since the demo
  // alternates between two and either may be shown when the machine is held.
  start({});
  ASSERT_EQ(field(run_to(150), "frame"), "150");
  check_rows({
      {"gpu_state",
       "",
       {"display_x", "display_y", "width", "height", "screen_offset_y", "depth", "depth24", "disabled", "h_display",
        "v_display", "hres1", "hres2", "gpustat", "gp0_writes", "gp0_nop", "gp0_fill", "gp0_draw", "gp0_env",
        "gp0_copy", "draw_area", "draw_offset", "vertical_split", "active", "left_age", "right_age", "ws",
        "configured", "active", "game_mode", "present_native_43", "x_margin", "activation_margin", "squash", "mode",
        "nw_extra", "view_anchor", "view_left", "view_right", "view_shift", "view_padding", "bg2d_generations",
        "cur_frame", "last_tag_frame", "last_3d_frame", "gte_verts", "last_world3d_frame", "ovh_prims",
        "last_ovh_frame", "auto_ui", "configured", "dense", "ot_rank", "candidates", "transforms", "aspect_cone",
        "calls", "identity_43", "vanilla_keep", "visible_keep", "guard_keep", "hysteresis_keep", "outside_reject",
        "queue_reject", "queue_highwater", "terrain_angle", "calls", "identity_43", "max_vanilla", "max_widened"}},
      {"gpu_opcodes", "", {"opcodes"}},
      {"gpu_ring_stats", "", {"total", "capacity", "max_words", "oldest_frame", "newest_frame"}},
      {"gpu_frame_dump", "\"frame\":10", {"frame", "count", "max_words", "entries"}},
      {"gp1_dump", "", {"total", "available", "entries", "emitted"}},
      {"vram_peek", "", {"x", "y", "w", "h", "hex"}},
      {"geom_correction",
       "",
       {"geometry_correction", "geometry_vertex_hits", "perspective_triangles", "texcorr", "attempts", "armed",
        "no_correction", "no_source", "no_depth", "lookups", "miss_unrecorded", "miss_ambiguous", "pgxp", "enabled",
        "cpu_mode", "tolerance", "lookups", "dataflow_hit", "fallback_hit", "native", "value_mismatch",
        "trunc_reject", "tolerance_reject", "w_valid", "produced", "swc2_stores"}},
      {"pgxp", "", {"enabled", "cpu_mode", "tolerance", "suppress", "active"}},
  });

  const std::string gpu = ask("gpu_state");
  // 608 and 3168 are 0x260 and 0xC60. In the 320-dot mode a pixel lasts 8 GPU clocks, so (3168 -
  // 608) / 8 gives the width of 320, and 256 - 16 gives the 240 lines.
  const struct {
    const char *text;
  } shown[] = {{"\"width\":320,\"height\":240,"}, {"\"depth\":15,\"depth24\":0,\"disabled\":0,"},
               {"\"h_display\":[608,3168],\"v_display\":[16,256],"}};
  for (const auto &s : shown) EXPECT_NE(gpu.find(s.text), std::string::npos) << s.text << ": " << gpu;
  const int top = std::stoi(field(gpu, "display_y"));
  // The two buffers lie one above the other, 240 lines apart, so other values mean the display
  // points outside both.
  EXPECT_TRUE(top == 0 || top == 240) << gpu;
  EXPECT_EQ(field(gpu, "display_x"), "0");
  const size_t area = gpu.find("\"draw_area\":[0,");
  ASSERT_NE(area, std::string::npos) << gpu;
  // The searched text is 15 characters long, so the number after it is the drawing area's top
  // line; stoi stops at the comma.
  const int draw_top = std::stoi(gpu.substr(area + 15));
  // The area's right and bottom edges are inclusive and the offset has to follow the area. With a
  // top of 240 the expected values are [0,240,319,479] and [0,240].
  EXPECT_NE(gpu.find("\"draw_area\":[0," + std::to_string(draw_top) + ",319," + std::to_string(draw_top + 239) +
                     "],\"draw_offset\":[0," + std::to_string(draw_top) + "]"),
            std::string::npos)
      << gpu;

  // Each pixel is four digits. The background is 8 / 8 = 1 for red and green and 24 / 8 = 3 for
  // blue: 1 + 1 * 32 + 3 * 1024 = 0x0C21. The bar has red 30, green 22 and blue 4, which gives
  // 0x12DE.
  const struct {
    int x, y, w;
    std::string hex;
  } pixels[] = {
      {2, top + 2, 1, "0c21"},            // background
      {8, top + 8, 2, "12de12de"},        // HUD bar
      {960, 256, 4, "001f7c00001f7c00"},  // the uploaded words, low halfword first
      {1023, 0, 2, ""},                   // x 1024 is outside VRAM
  };
  for (const auto &p : pixels) {
    // No height is sent, and the expected texts hold one row, so the default height is 1.
    const std::string r = ask("vram_peek", "\"x\":" + std::to_string(p.x) + ",\"y\":" + std::to_string(p.y) +
                                               ",\"w\":" + std::to_string(p.w));
    if (!p.hex.empty()) {
      EXPECT_EQ(field(r, "hex"), p.hex) << p.x << "," << p.y;
    } else {
      // The first pixel, x 1023, may hold anything and is skipped; the second lies outside VRAM
      // and must read as 0 rather than wrap to another column.
      EXPECT_EQ(field(r, "hex").substr(4), "0000") << r;
    }
  }
  // The width of 1,000 is cut to 128 and the height of 0 raised to 1, which makes 128 pixels of
  // four digits.
  EXPECT_EQ(field(ask("vram_peek", "\"w\":1000,\"h\":0"), "hex").size(), 128u * 4);

  // Fills, flat quads, rectangles, the sprite and the upload of each frame.
  const std::string ops = ask("gpu_opcodes");
  for (const char *op : {"0x02", "0x28", "0x60", "0x65", "0xA0", "0xE5"})
    EXPECT_GT(std::stoull(field(ops, op)), 0u) << op << ": " << ops;
  // An opcode that was not used is left out of the list instead of being shown as 0, so the lookup
  // finds no value.
  EXPECT_EQ(field(ops, "0x38"), "");  // no shaded quads: the capture stays empty
  EXPECT_EQ(ask("capture_quads"), "{\"id\":5,\"ok\":true}\n");
  // The capture request covers frames drawn after it, so the held machine has to draw one before
  // the result is asked for.
  ask("step");
  wait_held();
  EXPECT_EQ(ask("get_quads"), "{\"id\":5,\"ok\":true,\"count\":0,\"quads\":[]}\n");

  EXPECT_EQ(ask("gpu_frame_dump"), "{\"id\":5,\"ok\":false,\"error\":\"missing frame\"}\n");
  const std::string tol = field(ask("pgxp"), "tolerance");
  // Text that is no number leaves the tolerance as it was. The old value is read first, so the
  // test does not depend on the default.
  EXPECT_EQ(field(ask("pgxp", "\"tolerance\":\"abc\""), "tolerance"), tol);
  EXPECT_EQ(field(ask("pgxp", "\"tolerance\":1.25"), "tolerance"), "1.250");
  EXPECT_TRUE(ok_reply(ask("pgxp", "\"geometry\":1")));
  // The switch was set through pgxp and is read back through geom_correction, which shows both
  // commands work on the same setting.
  EXPECT_EQ(field(ask("geom_correction"), "geometry_correction"), "1");
}

// The demo opens one event, VBlank (class 0xF2000003, spec 2, mode 0x1000)
// with its handler on_vblank: the first EvCB of the table the kernel's
// words at 0x120 (base) and 0x124 (size) describe.
TEST_F(DebugMachine, StackInterruptMaskAndEventViewsShowTheKernelsTables) {
  start({});
  ASSERT_EQ(field(run_to(150), "frame"), "150");
  check_rows({
      {"sp_ring", "\"count\":2", {"total", "entries", "seq", "cycle", "frame", "prev_sp", "new_sp", "target", "ra",
                                  "tcb"}},
      {"irqctx_ring",
       "\"count\":1",
       {"total", "entries", "seq", "cycle", "frame", "vblank", "d44", "cdrom_active", "dma_depth", "sr", "istat",
        "imask", "take_pc", "real_epc", "exit_pc", "exit_reason", "same_thread", "restored", "v0_exit", "v0_saved",
        "v1_exit", "v1_saved", "ra_exit", "ra_saved", "redirects", "entry_sp", "pump_site", "emitted"}},
      {"d44_ring", "", {"total", "entries"}},
      {"imask_trace", "", {"bit7_sets", "bit7_clears", "total", "count", "entries", "old", "new", "func", "pc", "w",
                           "b7s", "b7c", "exc"}},
      {"evcb_snapshot",
       "",
       {"snapshot", "seq", "fn_entry_seq", "tag", "evcb_base", "evcb_total_bytes", "entry_count", "a0", "a1", "v0",
        "counter_7514", "flag_755A", "flag_75C0", "frame", "entries", "i", "class", "status", "spec", "mode",
        "fhandler"}},
      {"evcb_walk_dump", "", {"total", "entry_count", "exit_count", "shown", "snapshots"}},
      {"evcb_walk_stats", "", {"total", "entry_count", "exit_count", "unwound_count", "pending_active", "ring_cap",
                               "max_entries"}},
      {"chain_trace", "", {"total", "available", "entries"}},
  });
  // The event table is long enough to arrive in pieces, so it is joined before the searches for
  // whole entries.
  const std::string evcb = joined(ask("evcb_snapshot"));
  char base[16];
  std::snprintf(base, sizeof base, "0x%08X", (uint32_t)ram_word(0x80000120));
  EXPECT_EQ(field(evcb, "evcb_base"), base) << evcb.substr(0, 300);
  const uint32_t bytes = (uint32_t)ram_word(0x80000124);
  EXPECT_EQ(field(evcb, "evcb_total_bytes"), std::to_string(bytes));
  // An event control block is 28 bytes and the snapshot holds at most 32. 923 is the largest size
  // that still divides to 32; from 924, which is 33 blocks, the cap applies. A table of 448 bytes
  // gives 16.
  EXPECT_EQ(field(evcb, "entry_count"), std::to_string(bytes > 923 ? 32 : bytes / 28));
  EXPECT_EQ(field(evcb, "frame"), "150");
  const uint32_t handler = symbol("on_vblank");
  // Without the symbol the expected handler would be 0, and an unset entry could pass for the
  // demo's event.
  ASSERT_NE(handler, 0u);
  char tail[96];
  std::snprintf(tail, sizeof tail, "\"spec\":\"0x00000002\",\"mode\":\"0x00001000\",\"fhandler\":\"0x%08X\"}", handler);
  const std::string record0 = record(evcb, "{\"i\":0,");
  // Finding the text at position 0 is a check of the beginning. The status value itself is not
  // compared; the next check resumes at spec.
  EXPECT_EQ(record0.rfind("{\"i\":0,\"class\":\"0xF2000003\",\"status\":\"", 0), 0u) << record0;
  // The expected text ends with the closing brace, so fhandler also has to be the entry's last
  // key.
  EXPECT_EQ(record0.substr(record0.find("\"spec\"")), tail) << record0;

  // The kernel and the demo enabled interrupts by writing I_MASK; the last
  // write left the mask the interrupt controller holds.
  const std::string masks = joined(ask("imask_trace", "\"count\":4096"));
  ASSERT_GT(std::stoi(field(masks, "total")), 0) << masks;
  char mask[8];
  // The mask is compared as the trace prints it: the lower 11 bits, one for each interrupt line,
  // in three digits.
  std::snprintf(mask, sizeof mask, "0x%03X", (uint32_t)ram_word(0x1F801074) & 0x7FF);
  // The search starts at the last entry, so the mask must be the one written most recently; an
  // older entry with the same value does not count, since nothing follows the last one.
  EXPECT_NE(masks.find("\"new\":\"" + std::string(mask) + "\",", masks.rfind("{\"old\"")), std::string::npos)
      << masks;
  // Whether bit 7 was ever cleared depends on the kernel's and the demo's writes. The filter's
  // empty result is asserted in the one case where it is certain.
  if (field(masks, "bit7_clears") == "0") {
    EXPECT_NE(joined(ask("imask_trace", "\"only_b7c\":1")).find("\"entries\":[]}"), std::string::npos);
  }

  // One VBlank interrupt taken a frame, with SR.IEc and SR.IM2 set, about
  // one NTSC frame of CPU cycles (~571,212) apart.
  const std::string irqs = ask("irqctx_ring", "\"frame_lo\":145,\"frame_hi\":149");
  // Five frames, 145 to 149 inclusive, and one interrupt context for each. A second interrupt of
  // another kind in a frame would raise the number.
  EXPECT_EQ(field(irqs, "emitted"), "5") << irqs;
  const uint64_t irq_total = std::stoull(field(irqs, "total"));
  EXPECT_NE(irqs.find("{\"seq\":" + std::to_string(irq_total - 1) + ","), std::string::npos) << irqs;
  std::vector<double> cycles;
  for (int f = 145; f <= 149; f++) {
    const std::string e = record(irqs, "\"frame\":" + std::to_string(f) + ",");
    // The record begins at its frame key, in the middle of the entry, so a brace is put in front
    // to make it look like the start of an object.
    EXPECT_EQ(field("{" + e, "vblank"), "1") << e;
    // 0x401 is bit 0, IEc, together with bit 10, IM2. Both must be set for a hardware interrupt to
    // be taken.
    EXPECT_EQ(std::stoul(field("{" + e, "sr"), nullptr, 16) & 0x401u, 0x401u) << e;
    EXPECT_EQ(field("{" + e, "imask"), field(ask("irq_state"), "i_mask")) << e;
    const size_t at = irqs.find("\"frame\":" + std::to_string(f) + ",");
    // The cycle stands before the frame in each entry, so it is searched backwards from the frame
    // key; a forward search would find the cycle of the following entry.
    const size_t c = irqs.rfind("\"cycle\":", at);
    cycles.push_back(std::stod(irqs.substr(c + 8)));
  }
  // The start of an interrupt shifts with what the CPU is doing, so the distance may differ by 2
  // percent, about 11,424 cycles. A missed or doubled VBlank is far outside that.
  for (size_t i = 1; i < cycles.size(); i++) EXPECT_NEAR(cycles[i] - cycles[i - 1], 571212.0, 571212.0 * 0.02);
  char d44[16];
  std::snprintf(d44, sizeof d44, "0x%08X", (uint32_t)ram_word(0x80079D44));
  EXPECT_EQ(field(ask("irqctx_ring", "\"count\":1"), "d44"), d44);
  // The machine is held at frame 150 before an interrupt of that frame was taken, so a window
  // starting there is empty although the ring is not.
  EXPECT_EQ(field(ask("irqctx_ring", "\"frame_lo\":150"), "emitted"), "0");

  const std::string sp = ask("sp_ring", "\"count\":2");
  const uint64_t total = std::stoull(field(sp, "total"));
  ASSERT_GE(total, 2u);
  EXPECT_NE(sp.find("[{\"seq\":" + std::to_string(total - 2) + ","), std::string::npos) << sp;
  // The demo does not trigger this walk trace, so all counts are 0. The limit of 32 entries is the
  // same one the snapshot above is cut to.
  EXPECT_EQ(ask("evcb_walk_stats"), "{\"id\":5,\"ok\":true,\"total\":0,\"entry_count\":0,\"exit_count\":0,"
                                    "\"unwound_count\":0,\"pending_active\":0,\"ring_cap\":4096,\"max_entries\":32}\n\n");
}

// The scratch install configures no autocompile: the tier is idle and a run
// asked for does not start. The event ring holds the GPU DMA completions the
// demo's frames end with (channel 2, the same kick the DMA trace shows).
TEST_F(DebugMachine, OverlayTierAndEventRingCommandsAnswerForTheDemo) {
  // The switches are used in sequence on one program, and later replies show what earlier commands
  // set. Moving or removing a command means following its effect down to the end of the test.
  start({});
  ASSERT_EQ(field(run_to(150), "frame"), "150");
  check_rows({
      {"autocompile_status",
       "",
       {"autocapture_enabled", "triggers", "futile_skips", "backoff_mult", "last_pressure", "last_insns_pressure",
        "autocapture", "wedged", "gate", "ms_since_sample", "capture_active", "write_state", "write_job_pending",
        "write_job_attempts", "provider_pending", "provider_attempts", "compile", "configured"}},
      {"event_ring_tail", "\"n\":2", {"ring", "total", "events"}},
  });
  const std::string status = ask("autocompile_status");
  EXPECT_EQ(field(status, "autocapture_enabled"), "0");
  EXPECT_EQ(field(record(status, "\"compile\":{"), "configured"), "0") << status;
  // The command itself succeeds; started 0 tells that no compile run began, in line with the
  // compile object's configured 0.
  EXPECT_EQ(ask("autocompile_run"), "{\"id\":5,\"ok\":true,\"started\":0,\"backend\":\"gcc\"}\n\n");
  EXPECT_EQ(ask("overlay_static_entries"),
            "{\"id\":5,\"ok\":false,\"error\":\"no static overlay dispatcher linked (GAME_OVERLAY_STATIC_C unset)\"}\n");
  EXPECT_EQ(ask("overlay_rescan"), "{\"id\":5,\"ok\":true}\n\n");
  // The switches as the loader's own dumps report them.
  const struct {
    // The rows run in order and build on each other. The first leaves native execution on for the
    // ring check after the loop, blocking the same physical address twice keeps the count at 1,
    // and a rate limit of 0 is raised to 1.
    std::string cmd, keys, reply;
  } rows[] = {
      {"overlay_native_on", "", "{\"id\":5,\"ok\":true,\"native_exec\":1}"},
      {"overlay_diff_on", "", "{\"id\":5,\"ok\":true,\"diff_mode\":1}"},
      {"overlay_native_block", "\"addr\":\"0x80012345\"",
       "{\"id\":5,\"ok\":true,\"count\":1,\"hits\":0,\"blocked\":[\"0x00012345\"]}"},
      {"overlay_native_block", "\"addr\":\"0x00012345\"",  // the same physical address
       "{\"id\":5,\"ok\":true,\"count\":1,\"hits\":0,\"blocked\":[\"0x00012345\"]}"},
      {"overlay_native_block", "\"clear\":1", "{\"id\":5,\"ok\":true,\"count\":0,\"hits\":0,\"blocked\":[]}"},
      {"overlay_capture_dump", "", "{\"id\":5,\"ok\":true,\"capture_entries\":0}"},
      {"overlay_irq_suppress_on", "", "{\"id\":5,\"ok\":true,\"irq_suppress\":1}"},
      {"overlay_irq_ratelimit", "\"n\":0", "{\"id\":5,\"ok\":true,\"irq_suppress\":1,\"ratelimit\":1}"},
      {"overlay_irq_ratelimit", "\"n\":3", "{\"id\":5,\"ok\":true,\"irq_suppress\":1,\"ratelimit\":3}"},
      // No native code ran in the demo: nothing was held back.
      {"overlay_irq_suppress_off", "", "{\"id\":5,\"ok\":true,\"irq_suppress\":0,\"was_suppressed\":0}"},
      // Nothing compared yet, and a probe armed but not reached.
      {"overlay_shadow_detail", "",
       "{\"id\":5,\"ok\":true,\"detail\":{\"captured\":0,\"addr\":\"0x00000000\",\"regs\":[],\"hi\":{\"native\":"
       "\"0x00000000\",\"interp\":\"0x00000000\"},\"lo\":{\"native\":\"0x00000000\",\"interp\":\"0x00000000\"}}}"},
      {"overlay_cps_probe", "\"addr\":\"0x80100000\"",
       "{\"id\":5,\"ok\":true,\"probe_pc\":\"0x00100000\",\"count\":0,\"chosen_addr\":\"0x00000000\",\"ci\":-2,"
       "\"chosen_nranges\":-1,\"cands_in_range\":0,\"crc_matched\":-1,\"outcome\":-1}"},
  };
  // Each of these replies ends in two newlines, added here so that the table holds the JSON text
  // alone.
  for (const auto &r : rows) EXPECT_EQ(ask(r.cmd, r.keys), r.reply + "\n\n") << r.cmd << " " << r.keys;
  EXPECT_NE(ask("overlay_native_ring").find("\"ring\":{\"native_exec\":1,"), std::string::npos);
  // The fingerprint log is off: an empty file.
  const std::string fp = ask("overlay_fp_dump");
  // The reply names the resolved path, so the expected one is resolved as well; a scratch folder
  // reached through a symbolic link would otherwise not compare equal.
  const fs::path fp_file = t / "xdg" / "morvathen" / "debug" / "overlay_fp.json";
  EXPECT_EQ(field(fp, "file"), fs::weakly_canonical(fp_file).string()) << fp;
  EXPECT_EQ(field(fp, "entries"), "0") << fp;
  // An empty log still produces a valid JSON array, so a reader of the file need not treat it as a
  // special case.
  EXPECT_EQ(read_file(fp_file), "[]\n");
  EXPECT_NE(ask("overlay_shadow_dump").find("\"shadow\":{\"diff_mode\":1,"), std::string::npos);
  // Both switches turned on by the table are turned off again, and the last ring dump confirms it
  // for native execution.
  ask("overlay_diff_off");
  EXPECT_EQ(ask("overlay_native_off"), "{\"id\":5,\"ok\":true,\"native_exec\":0}\n\n");
  EXPECT_NE(ask("overlay_native_ring").find("\"ring\":{\"native_exec\":0,"), std::string::npos);

  const std::string dma = joined(ask("dma_trace_dump", "\"count\":16384"));
  // The last completion in the DMA trace gives the channel that the event ring's last DMA_DONE
  // must name. Both rings are read while the machine is held, so their ends describe the same
  // moment.
  const size_t last_complete = dma.rfind("\"kind\":\"complete\",\"ch\":");
  ASSERT_NE(last_complete, std::string::npos) << dma.substr(0, 300);
  const std::string channel = field(dma.substr(last_complete), "ch");
  const std::string tail = ask("event_ring_tail", "\"n\":4000");
  const size_t done = tail.rfind("\"kind\":\"DMA_DONE\"");
  ASSERT_NE(done, std::string::npos) << tail.substr(0, 300);
  EXPECT_EQ(field(tail.substr(done), "detail"), channel) << tail.substr(done, 200);

  const uint64_t total = std::stoull(field(tail, "total"));
  const std::string dumped = ask("event_ring_dump", "\"path\":\"rings/events.json\"");
  const fs::path file = t / "xdg" / "morvathen" / "debug" / "rings" / "events.json";
  EXPECT_EQ(field(dumped, "file"), fs::weakly_canonical(file).string()) << dumped;
  // The ring keeps at most 65,536 events while the total counts all since boot. With a total of
  // 70,000 the file holds 65,536 records, with 1,000 it holds 1,000.
  const uint64_t held = std::min<uint64_t>(total, 65536);
  EXPECT_EQ(field(dumped, "entries"), std::to_string(held)) << dumped;
  const std::string text = read_file(file);
  size_t records = 0;
  // Counts the records in the file itself, so the number in the reply is checked against what was
  // really written.
  for (size_t at = text.find("{\"seq\":"); at != std::string::npos; at = text.find("{\"seq\":", at + 1)) records++;
  EXPECT_EQ(records, held);
  // An absolute path is refused with its own message, distinct from the one for a relative path
  // that climbs out of the folder.
  EXPECT_EQ(ask("event_ring_dump", "\"path\":\"/tmp/events.json\""),
            "{\"id\":5,\"ok\":false,\"error\":\"path must be relative to the debug folder\"}\n");
  EXPECT_EQ(ask("event_ring_clear"), "{\"id\":5,\"ok\":true,\"cleared\":true}\n\n");
  // Right after the clear the held machine adds no event, so the ring must be completely empty and
  // its total back at 0.
  EXPECT_EQ(ask("event_ring_tail"), "{\"id\":5,\"ok\":true,\"ring\":{\"total\":0,\"events\":[]}}\n");
}

// The host's switches and its loading edges: the last edge with a data read
// is the frame the drive delivered its last sector (the code overlay's).
TEST_F(DebugMachine, HostSwitchesAndLoadingEdgesAnswerThroughTheServer) {
  start({});
  ASSERT_EQ(field(run_to(150), "frame"), "150");
  // The starting values are taken from the server instead of being assumed, so the table below
  // works with each default.
  const std::string before = ask("scanline");
  const std::string pct = field(before, "strength_pct");
  // Each row starts from what the previous one left. In the second, a strength of 150 is dropped
  // while the flag in the same request is still applied; the last turns the flag off and keeps the
  // 40.
  const struct {
    std::string keys, scanlines, strength_pct;
  } rows[] = {
      {"", field(before, "scanlines"), pct},
      {"\"on\":1,\"pct\":150", "1", pct},  // out of range: only the flag changes
      {"\"pct\":40", "1", "40"},
      {"\"on\":0", "0", "40"},
  };
  for (const auto &r : rows) {
    const std::string reply = ask("scanline", r.keys);
    EXPECT_EQ(field(reply, "scanlines"), r.scanlines) << r.keys;
    EXPECT_EQ(field(reply, "strength_pct"), r.strength_pct) << r.keys;
  }
  // 2 is neither on nor off and serves as a query. The later pair shows it: after 1 has set the
  // switch, 2 still answers 1.
  const std::string turbo = ask("turbo_loads", "\"n\":2");
  EXPECT_EQ(missing_key(turbo, {"enabled", "load_active", "game_started", "turbo_frames"}), "") << turbo;
  EXPECT_EQ(field(turbo, "game_started"), "1");
  EXPECT_EQ(field(ask("turbo_loads", "\"n\":1"), "enabled"), "1");
  EXPECT_EQ(field(ask("turbo_loads", "\"n\":2"), "enabled"), "1");
  EXPECT_EQ(field(ask("turbo_loads", "\"n\":0"), "enabled"), "0");

  const std::string edges = joined(ask("load_transitions", "\"count\":512"));
  const uint64_t total = std::stoull(field(edges, "total"));
  ASSERT_GE(total, 2u) << edges;
  EXPECT_EQ(missing_key(edges, {"total", "edges", "seq", "frame", "host_ms", "read", "load", "turbo", "load_run"}),
            "");
  EXPECT_NE(edges.find("{\"seq\":" + std::to_string(total - 1) + ","), std::string::npos) << edges;
  // The search runs from the end, so it finds the latest edge at which a data read was active;
  // going back to the opening of that entry then yields the whole edge.
  const size_t last_read = edges.rfind("\"read\":1,");
  ASSERT_NE(last_read, std::string::npos) << edges;
  const std::string edge = edges.substr(edges.rfind("{\"seq\":", last_read));
  const std::string last_sector = record(ask("cdrom_state"), "\"last_sector\":{");
  // The frames come from two sources, the list of loading edges and the drive's record of its last
  // sector, and must agree.
  EXPECT_EQ(field(edge, "frame"), field(last_sector, "frame")) << edge << "\n" << last_sector;
  // The closing brackets are part of the searched text, so it can match the final edge alone: no
  // load, no turbo and a run length of 0.
  EXPECT_NE(edges.find("\"load\":0,\"turbo\":0,\"load_run\":0}]}"), std::string::npos) << edges;  // loading ended
}

// With the demo's widescreen package the 240 lines are drawn 426 columns
// wide at 16:9: 53 more on each side of the 320, the margin the GPU reports.
TEST_F(DebugMachine, WidescreenTuningCommandsSetAndReadBack) {
  // The package is enabled before the program starts, so the whole run up to frame 200 is drawn
  // with it.
  enable_widescreen_mod();
  start({});
  ASSERT_EQ(field(run_to(200), "frame"), "200");
  // -1 removes a forced margin, so the reply shows the computed one: 240 * 16 / 9 gives 426 whole
  // columns, and (426 - 320) / 2 is 53.
  const std::string margin = ask("ws_margin", "\"value\":-1");
  EXPECT_EQ(field(margin, "x_margin"), "53") << margin;
  EXPECT_EQ(field(ask("ws_margin", "\"value\":20"), "x_margin"), "20");
  // The forced 20 is taken back, so that the rows below run with the computed margin.
  ask("ws_margin", "\"value\":-1");
  // The order matters where a row without arguments reads back the one before it, as with
  // ws_backdrop_margin. The margin's mode follows from its value: -2 adaptive, -1 whole-row, 0
  // off, and 6 widen-cols. Turning ws_nw off and on again must restore the 106 columns.
  const struct {
    std::string cmd, keys, reply;
  } rows[] = {
      {"ws_margin", "", "{\"id\":5,\"ok\":false,\"error\":\"missing value (>=0 to force, -1 to clear)\"}"},
      {"ws_hud_mode", "", "{\"id\":5,\"ok\":false,\"error\":\"missing tag_rects (0|1)\"}"},
      {"ws_hud_mode", "\"tag_rects\":3", "{\"id\":5,\"ok\":true,\"tag_rects\":1}"},
      {"ws_aspect", "\"num\":16,\"den\":0", "{\"id\":5,\"ok\":false,\"error\":\"need num>0 den>0 (4 3 = squash off)\"}"},
      {"ws_aspect", "\"num\":16,\"den\":9", "{\"id\":5,\"ok\":true,\"num\":16,\"den\":9}"},
      {"ws_aspect_cone_site", "", "{\"id\":5,\"ok\":false,\"error\":\"missing address\"}"},
      {"ws_aspect_cone_site", "\"address\":\"0x80010000\"",
       "{\"id\":5,\"ok\":false,\"error\":\"aspect-cone site not configured\"}"},
      {"ws_backdrop_margin", "\"m\":-2", "{\"id\":5,\"ok\":true,\"margin\":-2,\"mode\":\"adaptive\"}"},
      {"ws_backdrop_margin", "", "{\"id\":5,\"ok\":true,\"margin\":-2,\"mode\":\"adaptive\"}"},
      {"ws_backdrop_margin", "\"m\":-1", "{\"id\":5,\"ok\":true,\"margin\":-1,\"mode\":\"whole-row\"}"},
      {"ws_backdrop_margin", "\"m\":6", "{\"id\":5,\"ok\":true,\"margin\":6,\"mode\":\"widen-cols\"}"},
      {"ws_backdrop_margin", "\"m\":0", "{\"id\":5,\"ok\":true,\"margin\":0,\"mode\":\"off\"}"},
      {"ws_dome", "\"on\":0", "{\"id\":5,\"ok\":true,\"on\":0,\"num\":16,\"den\":9}"},
      {"gl_ws_ablate", "\"mode\":2", "{\"id\":5,\"ok\":true,\"mode\":2}"},
      {"gl_ws_ablate", "\"mode\":7", "{\"id\":5,\"ok\":true,\"mode\":0}"},  // other values store 0
      {"gl_wide_fast", "\"on\":0", "{\"id\":5,\"ok\":true,\"on\":0}"},
      {"gl_wide_fast", "\"on\":1", "{\"id\":5,\"ok\":true,\"on\":1}"},
      // 106 extra columns: the 53 on each side.
      {"ws_nw", "", "{\"id\":5,\"ok\":true,\"native_wide\":1,\"mode\":2,\"nw_extra\":106}"},
      {"ws_nw", "\"on\":0", "{\"id\":5,\"ok\":true,\"native_wide\":0,\"mode\":1,\"nw_extra\":0}"},
      {"ws_nw", "\"on\":1", "{\"id\":5,\"ok\":true,\"native_wide\":1,\"mode\":2,\"nw_extra\":106}"},
      {"display_aspect", "\"num\":1,\"den\":1", "{\"id\":5,\"ok\":false,\"error\":\"invalid display aspect (4:3 through 32:9)\"}"},
      {"display_aspect", "\"num\":16,\"den\":9", "{\"id\":5,\"ok\":true,\"num\":16,\"den\":9,\"adaptive\":0}"},
      {"ws_census", "", "{\"id\":5,\"ok\":false,\"error\":\"missing start/end (or action on|off)\"}"},
      {"ws_census", "\"start\":0,\"end\":9,\"out\":\"../c.csv\"",
       "{\"id\":5,\"ok\":false,\"error\":\"path leaves the debug folder\"}"},
  };
  for (const auto &r : rows) EXPECT_EQ(ask(r.cmd, r.keys), r.reply + "\n") << r.cmd << " " << r.keys;
  const std::string far = ask("ws_far_threshold", "\"t\":700");
  EXPECT_EQ(missing_key(far, {"threshold", "sz_min", "sz_max", "sz_n", "sz_far"}), "") << far;
  EXPECT_EQ(field(far, "threshold"), "700");
  // Asked without a value, the command must return the stored threshold and not set a new one.
  EXPECT_EQ(field(ask("ws_far_threshold"), "threshold"), "700");
  EXPECT_EQ(missing_key(ask("ws_ui_groups"), {"active", "squash", "dense", "rank", "n"}), "");
  EXPECT_EQ(missing_key(ask("ws_backdrop_ring"), {"seq", "n", "ents"}), "");

  // The census counts what is drawn while it is on; the CSV has a header
  // line and one line a record.
  EXPECT_EQ(field(ask("ws_census", "\"action\":\"on\""), "on"), "1");
  // Two frames are drawn while the census is on; without them there would be no records to write.
  ask("step", "\"frames\":2");
  wait_held();
  // The frame range is far wider than the run, so the recorded frames all fall inside it. The path
  // names a subfolder, which shows that the command accepts one inside the debug folder.
  const std::string dump = ask("ws_census", "\"start\":0,\"end\":100000,\"out\":\"census/c.csv\"");
  const fs::path csv = t / "xdg" / "morvathen" / "debug" / "census" / "c.csv";
  EXPECT_EQ(field(dump, "path"), fs::weakly_canonical(csv).string()) << dump;
  const int census_rows = std::stoi(field(dump, "rows"));
  EXPECT_GT(census_rows, 0) << dump;
  const std::string text = read_file(csv);
  // One more newline than records: the header line, with the last record ending in a newline too.
  EXPECT_EQ((int)std::count(text.begin(), text.end(), '\n'), census_rows + 1);
  EXPECT_EQ(text.rfind("frame,", 0), 0u);
  EXPECT_EQ(field(ask("ws_census", "\"action\":\"off\""), "on"), "0");
}

// The backdrop stretch starts on, automatic, in phase mode with a 24-pixel
// threshold; -1 keeps a setting. A debug gate mode turns the stretch on in
// phase mode. Without a window nothing is presented, so the figures of the
// last presented frame keep their form only.
TEST_F(DebugMachine, BackdropStretchAndItsDebugGateSetAndReadBack) {
  enable_widescreen_mod();
  start({});
  ASSERT_EQ(field(run_to(120), "frame"), "120");
  // The two commands share their settings, so the rows must stay in order. The gate's mode 1 with
  // percentage 0 shows up in the later ws_backdrop_stretch reply as on 1, pct 0 and mode 1, while
  // the threshold of 30 set earlier is kept. Returning the gate to mode 0 does not turn the
  // stretch off.
  const struct {
    std::string cmd, keys, head;
  } rows[] = {
      {"ws_backdrop_stretch", "", "{\"id\":5,\"ok\":true,\"on\":1,\"pct\":0,\"thresh\":24,\"mode\":1,\"dbg\":{"},
      {"ws_backdrop_stretch", "\"pct\":150,\"thresh\":30",
       "{\"id\":5,\"ok\":true,\"on\":1,\"pct\":150,\"thresh\":30,\"mode\":1,\"dbg\":{"},
      {"ws_backdrop_stretch", "\"on\":0,\"pct\":-1,\"thresh\":-1,\"mode\":0",
       "{\"id\":5,\"ok\":true,\"on\":0,\"pct\":150,\"thresh\":30,\"mode\":0,\"dbg\":{"},
      // Addresses masked to 29 bits; "0x" optional; 8 and 4 lower-case digits back.
      {"ws_dbg_stretch", "\"lo\":\"0x80100000\",\"hi\":\"A01004C0\",\"clut\":\"0x7FC0\"",
       "{\"id\":5,\"ok\":true,\"mode\":0,\"on\":0,\"pct\":150,\"lo\":\"00100000\",\"hi\":\"001004c0\","
       "\"clut\":\"7fc0\",\"matched\":0,\"matched_tagged\":0,\"applied\":0}"},
      {"ws_dbg_stretch", "\"mode\":1,\"pct\":0",
       "{\"id\":5,\"ok\":true,\"mode\":1,\"on\":1,\"pct\":0,\"lo\":\"00100000\",\"hi\":\"001004c0\","
       "\"clut\":\"7fc0\",\"matched\":0,\"matched_tagged\":0,\"applied\":0}"},
      {"ws_dbg_stretch", "\"mode\":-1,\"pct\":-1,\"clut\":\"12\"",
       "{\"id\":5,\"ok\":true,\"mode\":1,\"on\":1,\"pct\":0,\"lo\":\"00100000\",\"hi\":\"001004c0\","
       "\"clut\":\"0012\",\"matched\":0,\"matched_tagged\":0,\"applied\":0}"},
      {"ws_backdrop_stretch", "",
       "{\"id\":5,\"ok\":true,\"on\":1,\"pct\":0,\"thresh\":30,\"mode\":1,\"dbg\":{\"applied\":0,\"prims\":0,"
       "\"wide_cur\":0,\"base\":0,\"wide_w\":0,\"off\":0,\"bd_lo\":\""},
      {"ws_dbg_stretch", "\"mode\":0", "{\"id\":5,\"ok\":true,\"mode\":0,\"on\":1,"},
  };
  for (const auto &r : rows) {
    const std::string reply = ask(r.cmd, r.keys);
    // Just the beginning of each reply is compared, since what follows may hold figures of the
    // last presented frame. Rows whose expected text runs to the closing brace cover the whole
    // object.
    EXPECT_EQ(reply.rfind(r.head, 0), 0u) << r.cmd << " " << r.keys << ": " << reply;
  }
  const std::string stretch = ask("ws_backdrop_stretch");
  EXPECT_EQ(missing_key(stretch, {"on", "pct", "thresh", "mode", "dbg", "applied", "prims", "wide_cur", "base", "wide_w",
                                  "off", "bd_lo", "bd_hi", "src_lo", "src_hi"}),
            "")
      << stretch;
  // Checked for form alone: eight lower-case digits without 0x. The length check comes with it
  // because an empty text would also contain no wrong character.
  for (const char *key : {"bd_lo", "bd_hi", "src_lo", "src_hi"}) {
    const std::string v = field(stretch, key);
    EXPECT_EQ(v.size(), 8u) << key << ": " << stretch;
    EXPECT_EQ(v.find_first_not_of("0123456789abcdef"), std::string::npos) << key << ": " << stretch;
  }
  // Two closing braces, for the nested dbg object and the reply, and a single newline.
  EXPECT_EQ(stretch.substr(stretch.size() - 3), "}}\n");
}

// The demo's spinning scene projects its vertices with RTPS/RTPT from guest
// code: armed with a depth threshold of 1, the probe counts every such
// projection under the guest's return-address register, largest count first.
TEST_F(DebugMachine, DomeProbeCountsTheDemosProjectionsPerCaller) {
  enable_widescreen_mod();
  start({});
  ASSERT_EQ(field(run_to(150), "frame"), "150");
  // Arming answers with an empty table, so the counts read below come from the three frames
  // stepped after it.
  EXPECT_EQ(ask("ws_dome_probe", "\"on\":1,\"thr\":1"), "{\"id\":5,\"ok\":true,\"n\":0,\"funcs\":[]}\n");
  ask("step", "\"frames\":3");
  wait_held();
  // Turning the probe off returns the table collected so far, and this text is the reference for
  // the last check of the test.
  const std::string reply = ask("ws_dome_probe", "\"on\":0");
  const int n = std::stoi(field(reply, "n"));
  ASSERT_GT(n, 0) << reply;
  // The largest possible value lets the first entry pass the descending check without a special
  // case.
  uint64_t last = UINT64_MAX;
  size_t at = 0;
  for (int i = 0; i < n; ++i) {
    // Searching from one past the previous match moves on to the next entry. If the table holds
    // fewer entries than n says, the assertion below stops the test.
    at = reply.find("{\"ra\":", at + 1);
    ASSERT_NE(at, std::string::npos) << reply;
    // An entry has no nested object, so the first closing brace after its start is its own.
    const std::string entry = reply.substr(at, reply.find('}', at) - at + 1);
    const std::string ra = field(entry, "ra");
    // Ten characters are 0x and the eight digits of a full 32-bit address.
    EXPECT_TRUE(ra.size() == 10 && ra.rfind("0x", 0) == 0) << entry;
    const uint64_t count = std::stoull(field(entry, "n"));
    EXPECT_GT(count, 0u) << entry;
    // Equal counts may follow one another; a larger one after a smaller one breaks the order.
    EXPECT_LE(count, last) << reply;
    // The probe was armed with a threshold of 1, so the greatest depth recorded for a caller
    // cannot be below it.
    EXPECT_GE(std::stoi(field(entry, "max_sz")), 1) << entry;
    last = count;
  }
  // Disarmed, the table stays as it was.
  EXPECT_EQ(ask("ws_dome_probe"), reply);
}

}  // namespace
