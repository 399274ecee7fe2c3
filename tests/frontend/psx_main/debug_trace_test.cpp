// The write, read, device-register, call and thread traces of a driven run
// on the demo disc: each records only while armed, and what it records is
// what the demo and its kernel do each frame (the spin angle grows by 24, Up
// lowers the tilt by 16, the frame ends through gpu_end_frame once, the
// VBlank interrupt is acknowledged in I_STAT).
#include <zlib.h>

#include <cstring>

#include "tests/frontend/psx_main/debug_rows.h"

namespace {

// Writes a value the way the server writes its addresses, 0x and eight upper-case digits, so
// requests and expected replies can be compared as text. 0x1F801814 gives "0x1F801814" and 4 gives
// "0x00000004".
std::string hex32(uint32_t v) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08X", v);
  return text;
}

// The search resumes one character after the last hit, so overlapping hits count too. The tests
// use it to prove that a whole list shares a property: the count of one tag must equal the count
// of records.
size_t count_of(const std::string &text, const std::string &what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) n++;
  return n;
}

// The unsigned value of "key":"0x..." in each record of a list, in order.
std::vector<uint32_t> values_of(const std::string &reply, const std::string &key) {
  // The quotes on both sides of the key keep "pc" from matching "pc_a", and the quote after the
  // colon skips values written as plain numbers. Ten characters are read, the width of "0x" and
  // eight digits. Without a match the list is empty, so callers that index it check the size
  // first. Lists taken from one reply line up by index as long as its records carry both keys.
  std::vector<uint32_t> out;
  const std::string tag = "\"" + key + "\":\"";
  for (size_t at = reply.find(tag); at != std::string::npos; at = reply.find(tag, at + 1))
    out.push_back((uint32_t)std::stoul(reply.substr(at + tag.size(), 10), nullptr, 16));
  return out;
}

// Adds nothing to the fixture; it gives the trace tests a suite name of their own.
class DebugTraces : public DebugMachine {};

TEST_F(DebugTraces, WriteAndReadTracesRecordTheDemosStoresOnlyWhileArmed) {
  const uint32_t spin = symbol("s_spin"), tilt = symbol("s_tilt");
  ASSERT_NE(spin, 0u);
  ASSERT_NE(tilt, 0u);
  // Clearing the top three bits turns a guest virtual address into the physical one: 0x80012340
  // becomes 0x00012340. The server takes either form in requests, but answers with physical
  // addresses for the trace ranges.
  const uint32_t spin_phys = spin & 0x1FFFFFFFu;
  // Both variables have to be there when the program starts. The first limits the recorded reads
  // to the spin word. The second has a good first entry and a bad second one, and the checks below
  // show that one bad entry refuses the whole list: env_ranges is 0, not 1.
  start({}, {"PSX_READ_WATCH=" + hex32(spin_phys) + "," + hex32(spin_phys + 4), "PSX_WTRACE_BOOT_RANGES=10-20,zz"});
  ASSERT_EQ(field(run_to(150), "frame"), "150");

  // Nothing recorded before arming; the default ranges are listed.
  EXPECT_EQ(ask("wtrace_dump"), "{\"id\":5,\"ok\":false,\"error\":\"trace not initialized\"}\n");
  // The two rings word this error differently, and either can be seen only before its ring is
  // first set up, so these requests must stay ahead of the arming below.
  EXPECT_EQ(ask("wtrace_all_dump"), "{\"id\":5,\"ok\":false,\"error\":\"wtrace_all not initialized\"}\n");
  const std::string defaults = ask("wtrace_ranges");
  EXPECT_EQ(field(defaults, "count"), "22");
  EXPECT_NE(defaults.find("[{\"slot\":0,\"lo\":\"0x00079EB0\",\"hi\":\"0x00079EC0\"},"), std::string::npos);
  const std::string boot = ask("wtrace_boot_stats");
  EXPECT_EQ(field(boot, "env_ranges"), "0");
  EXPECT_EQ(field(boot, "env_error"), "range 2: expected hex lo-hi");
  EXPECT_NE(log().find("morvathen: PSX_WTRACE_BOOT_RANGES refused (range 2: expected hex lo-hi); no extra write-ring "
                       "ranges armed\n"),
            std::string::npos);

  // The spin word and the tilt word are watched (virtual addresses are
  // kept as physical ones); the reads of the spin word during frame 150.
  EXPECT_EQ(ask("wtrace_range", "\"lo\":\"" + hex32(spin) + "\",\"hi\":\"" + hex32(spin + 4) + "\""),
            "{\"id\":5,\"ok\":true,\"lo\":\"" + hex32(spin_phys) + "\",\"hi\":\"" + hex32(spin_phys + 4) + "\"}\n");
  // Slot 1 shows that wtrace_range above replaced the 22 default ranges with its own in slot 0,
  // while wtrace_arm adds to the list. That is why the statistics below count two ranges, not 24.
  EXPECT_EQ(field(ask("wtrace_arm", "\"lo\":\"" + hex32(tilt) + "\",\"hi\":\"" + hex32(tilt + 4) + "\""), "slot"), "1");
  // A machine held at 150 has not run frame 150 yet, so this must be armed before the next run.
  // That run, up to 160, covers frames 150 to 159.
  EXPECT_EQ(field(ask("record_frame", "\"frame\":150"), "armed_frame"), "150");
  ASSERT_TRUE(ok_reply(ask("press", "\"buttons\":16,\"frames\":5")));
  ASSERT_EQ(field(run_to(160), "frame"), "160");

  // Ten frames of the scene: ten spin stores of +24, five tilt stores of -16.
  const std::string stats = ask("wtrace_stats");
  // Ten spin stores and five tilt stores. Any other store inside the two ranges would show up
  // here, before the filtered dumps look at one word at a time.
  EXPECT_EQ(field(stats, "total"), "15") << stats;
  EXPECT_EQ(field(stats, "ranges"), "2");
  const std::string spins =
      ask("wtrace_dump", "\"addr_lo\":\"" + hex32(spin) + "\",\"addr_hi\":\"" + hex32(spin + 4) + "\"");
  EXPECT_EQ(field(spins, "emitted"), "10") << spins;
  const std::vector<uint32_t> olds = values_of(spins, "old"), news = values_of(spins, "new");
  // Fatal on a wrong size, because the loop and news.back() below index the list.
  ASSERT_EQ(news.size(), 10u);
  for (size_t i = 0; i < news.size(); i++) {
    // Unsigned subtraction keeps the step at 24 even if the angle wraps past 32 bits. The check
    // after it, that a store's old value is the new value of the store before, shows that no store
    // in between was missed.
    EXPECT_EQ(news[i] - olds[i], 24u) << i;
    if (i) {
      EXPECT_EQ(olds[i], news[i - 1]) << i;
    }
  }
  // The machine is still held at 160, so RAM must hold what the newest recorded store wrote.
  EXPECT_EQ((int32_t)news.back(), ram_word(spin));
  const std::string tilts =
      ask("wtrace_dump", "\"addr_lo\":\"" + hex32(tilt) + "\",\"addr_hi\":\"" + hex32(tilt + 4) + "\"");
  EXPECT_EQ(field(tilts, "emitted"), "5");
  for (uint32_t d : values_of(tilts, "new")) EXPECT_EQ(d % 16, 0u);
  // Also right when the tilt drops below zero: 0 minus 0xFFFFFFF0 is 16 in unsigned arithmetic.
  EXPECT_EQ(values_of(tilts, "old")[0] - values_of(tilts, "new")[0], 16u);
  const std::string last = ask("wtrace_dump", "\"newest\":1,\"count\":1");
  EXPECT_EQ(field(last, "emitted"), "1");
  // Records are numbered from 0, so the newest of 15 is 14.
  EXPECT_EQ(field(last, "seq"), "14");
  EXPECT_EQ(field(last, "w"), "4");
  EXPECT_EQ(field(last, "dma_ch"), "-1");
  // Generated code leaves the pc word 0: the entered function stands for it.
  EXPECT_NE(last.find("\"cpu_pc_from\":\"pc word, or the entered function's address while generated code runs\","),
            std::string::npos);
  EXPECT_NE(field(last, "func"), "0x00000000");
  EXPECT_EQ(field(last, "cpu_pc"), field(last, "func"));
  // Both frame bounds are inclusive, unlike the address bounds: 158 to 159 yields two spin stores,
  // one a frame. The five-frame press is over by then, so no tilt store joins them.
  EXPECT_EQ(field(ask("wtrace_dump", "\"frame_lo\":158,\"frame_hi\":159"), "emitted"), "2");  // spin stores only

  // The recorded reads: words of the watched spin range, in frame 150 only.
  const std::string reads = ask("record_frame_dump", "\"kind\":4");
  EXPECT_GT(std::stoi(field(reads, "total")), 0) << reads;
  // As many "ramr" kinds as records means that kind 4 let no other kind through. The addresses
  // checked next must be the spin word's own, since the watched range ends before spin + 4.
  EXPECT_EQ(count_of(reads, "\"kind\":\"ramr\""), count_of(reads, "\"i\":"));
  for (uint32_t a : values_of(reads, "addr")) EXPECT_EQ(a, spin_phys);

  // All writes: one frame armed holds that frame's one spin store; disarmed,
  // nothing more comes.
  const std::string armed = ask("wtrace_all_reset", "\"arm\":1");
  // The buffer is 128 MiB and comes with this request, which is why the dump near the top of the
  // test still answered that the ring was not initialized.
  EXPECT_EQ(armed, "{\"id\":5,\"ok\":true,\"armed\":1,\"bytes\":134217728}\n");
  ASSERT_EQ(field(run_to(161), "frame"), "161");
  const std::string all =
      ask("wtrace_all_dump", "\"addr_lo\":\"" + hex32(spin) + "\",\"addr_hi\":\"" + hex32(spin + 4) + "\"");
  EXPECT_EQ(field(all, "emitted"), "1") << all;
  EXPECT_EQ(field(all, "new"), hex32((uint32_t)ram_word(spin)));
  // Held at 160 and run to 161, the machine executed frame 160, so that is the number in the
  // record. The ring took the other writes of that frame as well; the address filter leaves the
  // one spin store.
  EXPECT_EQ(field(all, "frame"), "160");
  EXPECT_TRUE(ok_reply(ask("wtrace_all_reset", "\"arm\":0")));
  EXPECT_TRUE(ok_reply(ask("wtrace_disarm_all")));
  // Joining the two totals with a slash lets one comparison cover both rings. They are taken after
  // disarming while the machine is held; the two frames that follow would add at least two spin
  // stores to a ring that was still armed.
  const std::string totals = field(ask("wtrace_all_stats"), "total") + "/" + field(ask("wtrace_stats"), "total");
  ASSERT_EQ(field(run_to(163), "frame"), "163");
  EXPECT_EQ(field(ask("wtrace_all_stats"), "total") + "/" + field(ask("wtrace_stats"), "total"), totals);
  EXPECT_EQ(field(ask("wtrace_ranges"), "count"), "0");

  // A row holds a command, its request keys and the reply keys looked for. The statistics rows
  // stand before the clearing ones, and the total of 0 checked afterwards depends on those having
  // run.
  check_rows({
      {"wtrace_stats", "", {"total", "capacity", "oldest_seq", "newest_seq", "ranges"}},
      {"wtrace_all_stats", "", {"total", "capacity", "oldest_seq", "newest_seq"}},
      {"wtrace_boot_summary", "", {"total", "stored", "distinct", "overflow", "entries"}},
      {"wtrace_boot_stats",
       "",
       {"total", "stored", "capacity", "newest_seq", "ranges", "full", "env_ranges", "env_error"}},
      {"wtrace_trans_stats",
       "",
       {"total", "capacity", "oldest_seq", "newest_seq", "ranges", "env_ranges", "env_error"}},
      {"wtrace_clear", "", {}},
      {"wtrace_reset", "", {}},
      {"wtrace_boot_reset", "", {}},
      {"wtrace_trans_reset", "", {}},
  });
  EXPECT_EQ(field(ask("wtrace_stats"), "total"), "0");  // cleared

  // The rows run in order on one shared list. The first range ends at 0x80000100, physically
  // 0x100, so it is empty and leaves no slot to delete. Of the two ranges added next, slot 0 is
  // disarmed and 0x400 moves down into its place, which makes slot 1 invalid. Watching the spin
  // word twice takes two slots, and unwatch frees one at a time, the lower first: 0x80010000 then
  // gets slot 0, and the third unwatch finds nothing.
  const struct {
    std::string cmd, keys, reply;
  } rows[] = {
      {"wtrace_range", "\"lo\":\"0x100\",\"hi\":\"0x80000100\"",
       "{\"id\":5,\"ok\":true,\"lo\":\"0x00000100\",\"hi\":\"0x00000100\"}"},
      {"wtrace_range", "\"hi\":\"0x100\"", "{\"id\":5,\"ok\":false,\"error\":\"missing lo\"}"},
      {"wtrace_add", "\"lo\":\"0x100\"", "{\"id\":5,\"ok\":false,\"error\":\"missing hi\"}"},
      {"wtrace_del", "\"slot\":0", "{\"id\":5,\"ok\":false,\"error\":\"invalid slot\"}"},  // lo == hi left none
      {"wtrace_add", "\"lo\":\"0x300\",\"hi\":\"0x200\"",
       "{\"id\":5,\"ok\":true,\"slot\":0,\"lo\":\"0x00000300\",\"hi\":\"0x00000200\"}"},
      {"wtrace_add", "\"lo\":\"0x400\",\"hi\":\"0x500\"",
       "{\"id\":5,\"ok\":true,\"slot\":1,\"lo\":\"0x00000400\",\"hi\":\"0x00000500\"}"},
      {"wtrace_disarm", "\"slot\":0", "{\"id\":5,\"ok\":true}"},
      {"wtrace_ranges", "",
       "{\"id\":5,\"ok\":true,\"count\":1,\"ranges\":[{\"slot\":0,\"lo\":\"0x00000400\",\"hi\":\"0x00000500\"}]}"},
      {"wtrace_del", "\"slot\":1", "{\"id\":5,\"ok\":false,\"error\":\"invalid slot\"}"},
      {"wtrace_boot_dump", "", "{\"id\":5,\"ok\":false,\"error\":\"boot trace not initialized\"}"},
      {"wtrace_trans_dump", "", "{\"id\":5,\"ok\":false,\"error\":\"wtrace_trans not initialized\"}"},
      {"watch", "", "{\"id\":5,\"ok\":false,\"error\":\"missing addr\"}"},
      {"watch", "\"addr\":\"" + hex32(spin) + "\"",
       "{\"id\":5,\"ok\":true,\"slot\":0,\"addr\":\"" + hex32(spin) + "\"}"},
      {"watch", "\"addr\":\"" + hex32(spin) + "\"",
       "{\"id\":5,\"ok\":true,\"slot\":1,\"addr\":\"" + hex32(spin) + "\"}"},
      {"unwatch", "\"addr\":\"" + hex32(spin) + "\"", "{\"id\":5,\"ok\":true}"},
      {"watch", "\"addr\":\"0x80010000\"", "{\"id\":5,\"ok\":true,\"slot\":0,\"addr\":\"0x80010000\"}"},
      {"unwatch", "\"addr\":\"" + hex32(spin) + "\"", "{\"id\":5,\"ok\":true}"},
      {"unwatch", "\"addr\":\"" + hex32(spin) + "\"", "{\"id\":5,\"ok\":false,\"error\":\"watchpoint not found\"}"},
  };
  for (const auto &r : rows) EXPECT_EQ(ask(r.cmd, r.keys), r.reply + "\n") << r.cmd << " " << r.keys;
  // The rows above leave one watchpoint, 0x80010000 in slot 0. Seven more fill slots 1 to 7,
  // although they all name the same address, and the ninth request is refused.
  for (int i = 1; i < 8; i++) EXPECT_TRUE(ok_reply(ask("watch", "\"addr\":\"0x80010004\""))) << i;
  EXPECT_EQ(ask("watch", "\"addr\":\"0x80010008\""),
            "{\"id\":5,\"ok\":false,\"error\":\"all watchpoint slots full (max 8)\"}\n");
}

TEST_F(DebugTraces, CallAndThreadViewsShowTheDemosFrames) {
  const uint32_t end_frame = symbol("gpu_end_frame");
  ASSERT_NE(end_frame, 0u);
  start({});
  ASSERT_EQ(field(run_to(150), "frame"), "150");
  // Armed while held at 150, the trace sees frames 150 to 153 before the next hold at 154: four
  // entries, numbered 0 to 3.
  EXPECT_EQ(ask("fntrace_arm", "\"target\":\"" + hex32(end_frame) + "\""),
            "{\"id\":5,\"ok\":true,\"target\":\"" + hex32(end_frame) + "\",\"armed\":1}\n");
  EXPECT_EQ(ask("fntrace_armed"), "{\"id\":5,\"ok\":true,\"count\":1,\"targets\":[\"" + hex32(end_frame) + "\"]}\n");
  ASSERT_EQ(field(run_to(154), "frame"), "154");

  // One dispatch of the frame's end each frame, newest first by default.
  const std::string newest = ask("fntrace_dump");
  EXPECT_EQ(field(newest, "total"), "4") << newest;
  EXPECT_EQ(field(newest, "emitted"), "4");
  EXPECT_NE(newest.find("\"entries\":[{\"seq\":3,\"target\":\"" + hex32(end_frame) + "\""), std::string::npos)
      << newest;
  EXPECT_NE(newest.find("\"frame\":153}"), std::string::npos);
  // Giving a sequence bound turns the order round to oldest first, and a seq_hi of 0 stands for no
  // upper bound: the reply shows it as 4, one past the newest entry.
  const std::string window = ask("fntrace_dump", "\"seq_hi\":\"0\"");  // the whole window, oldest first
  EXPECT_NE(window.find("\"seq_lo\":0,\"seq_hi\":4,"), std::string::npos) << window;
  EXPECT_NE(window.find("\"entries\":[{\"seq\":0,"), std::string::npos);
  EXPECT_NE(window.find("\"frame\":150}"), std::string::npos);
  EXPECT_EQ(field(ask("fntrace_dump", "\"seq_lo\":\"2\",\"count\":1"), "seq"), "2");
  // The lower target bound lies one instruction past the traced function, so its four entries are
  // filtered out.
  EXPECT_EQ(field(ask("fntrace_dump", "\"target_lo\":\"" + hex32(end_frame + 4) + "\""), "emitted"), "0");
  // Target 0 is not an address to trace but empties the target list, and the reply then carries no
  // target. The entries recorded so far stay, as the unchanged total of 4 shows two frames later.
  EXPECT_EQ(ask("fntrace_arm", "\"target\":\"0\""), "{\"id\":5,\"ok\":true}\n");
  EXPECT_EQ(ask("fntrace_armed"), "{\"id\":5,\"ok\":true,\"count\":0,\"targets\":[]}\n");
  ASSERT_EQ(field(run_to(156), "frame"), "156");
  EXPECT_EQ(field(ask("fntrace_dump"), "total"), "4");  // disarmed: nothing more
  EXPECT_EQ(ask("fntrace_clear"), "{\"id\":5,\"ok\":true}\n");
  EXPECT_EQ(field(ask("fntrace_dump"), "total"), "0");
  EXPECT_EQ(ask("fntrace_arm"), "{\"id\":5,\"ok\":false,\"error\":\"missing target\"}\n");

  // The host's stack samples, taken every 128 frames.
  const std::string stack = ask("stack_profile");
  // The current reading is from frame 156, and the oldest listed sample is from 128. The next
  // sample would fall at 256, beyond this test's run.
  EXPECT_NE(stack.find("{\"id\":5,\"ok\":true,\"sp\":{\"now\":{\"f\":156,"), std::string::npos) << stack;
  EXPECT_NE(stack.find("\"samples\":[{\"f\":128,"), std::string::npos) << stack;

  check_rows({
      {"fntrace_arm_clear", "", {}},
      {"fn_stats",
       "",
       {"entry_total", "exit_total", "stack_top", "unmatched_returns", "stack_overflows", "tail_calls",
        "entry_capacity", "exit_capacity", "filter_lo", "filter_hi", "active", "direct_seen", "direct_no_cpu",
        "direct_filtered"}},
      {"fn_entry_dump", "", {"total", "oldest", "seq_lo", "seq_hi", "entries", "emitted"}},
      {"fn_exit_dump", "", {"total", "oldest", "seq_lo", "seq_hi", "entries", "emitted"}},
      {"fn_entry_tail", "\"count\":10", {"total", "entries", "emitted"}},
      {"fn_clear", "", {}},
      {"call_focus_dump", "", {"total", "available", "oldest", "seq_lo", "seq_hi", "entries", "emitted"}},
      {"call_focus_stats", "", {"total", "capacity", "oldest_seq", "newest_seq"}},
      {"call_focus_reset", "", {}},
      {"ce_profile", "", {"ce", "cur_frame", "cur_entries", "cur_max_kb", "trip", "frames"}},
      {"thread_ctx_ring", "\"count\":0", {"total", "available", "entries"}},
      {"thread_trace", "\"tcb\":\"0x100\"", {"total", "available", "entries", "emitted", "oldest_seq"}},
      {"thread_trace_clear", "", {}},
      {"restore_trace", "", {"total", "available", "entries"}},
      {"restore_trace_window", "\"byte_seq\":3", {"total", "available", "byte_seq", "entries", "emitted"}},
      {"restore_trace_clear", "", {}},
      {"sreg_trace_dump", "", {"total", "available", "oldest_seq", "entries", "emitted"}},
      {"sreg_trace_find", "\"window\":0", {"found", "total", "entries"}},
      {"sreg_trace_stats", "", {"total", "available", "capacity"}},
      {"sreg_trace_clear", "", {}},
  });
  // With hi left out the filter reaches up to 0xFFFFFFFF. This reply and the one to fn_disable end
  // in two newlines, and the comparison covers both.
  EXPECT_EQ(ask("fn_filter", "\"lo\":\"0x80010000\""),
            "{\"id\":5,\"ok\":true,\"lo\":\"0x80010000\",\"hi\":\"0xFFFFFFFF\",\"active\":1}\n\n");
  EXPECT_NE(ask("fn_stats").find("\"filter_lo\":\"0x80010000\",\"filter_hi\":\"0xFFFFFFFF\",\"active\":1,"),
            std::string::npos);
  EXPECT_EQ(ask("fn_disable"), "{\"id\":5,\"ok\":true,\"active\":0}\n\n");
  EXPECT_EQ(ask("restore_trace_window"), "{\"id\":5,\"ok\":false,\"error\":\"missing byte_seq\"}\n");
  // A count of 0 is taken literally and lists nothing; it does not stand for a default count.
  const std::string ctx = ask("thread_ctx_ring", "\"count\":0");
  EXPECT_NE(ctx.find("\"entries\":[]}"), std::string::npos) << ctx;
}

}  // namespace

namespace {

TEST_F(DebugTraces, DeviceRegisterTracesSeeTheKernelsInterruptHandling) {
  // The requested 5000 hits are cut to 1024, as the log line below shows. The probe list takes a
  // blank as separator. All three settings are applied at the start, before the server sends
  // anything.
  start({}, {"PSX_CYC_WATCH=0x80010000-0x80010100", "PSX_CYC_WATCH_N=5000", "PSX_PC_PROBE=0x80010000 0x80010004"});
  ASSERT_EQ(field(run_to(150), "frame"), "150");
  EXPECT_NE(log().find("morvathen: pc_probe armed (2 pcs)\n"), std::string::npos);
  EXPECT_NE(log().find("morvathen: cyc_watch armed from boot pc=0x80010000 end=0x80010100 n=1024\n"),
            std::string::npos);
  EXPECT_EQ(ask("rtrace_dump"), "{\"id\":5,\"ok\":false,\"error\":\"rtrace not initialized\"}\n");
  EXPECT_EQ(ask("mmio_dump"), "{\"id\":5,\"ok\":false,\"error\":\"mmio trace not initialized\"}\n");

  // One frame with both rings armed: the kernel acknowledges the VBlank
  // interrupt (I_STAT written with bit 0 clear) and reads I_STAT and I_MASK.
  EXPECT_EQ(ask("mmio_clear", "\"arm\":1"), "{\"id\":5,\"ok\":true,\"armed\":1,\"bytes\":20971520}\n");
  // Slot 2 means two ranges were there already. The I_MASK reads dumped below lie outside this new
  // range, so they come from one of those two. The address is given in the uncached segment,
  // 0xBF801814, and kept as physical 0x1F801814.
  EXPECT_EQ(ask("rtrace_arm", "\"lo\":\"0xBF801814\",\"hi\":\"0xBF801818\""),
            "{\"id\":5,\"ok\":true,\"slot\":2,\"lo\":\"0x1F801814\",\"hi\":\"0x1F801818\"}\n");
  ASSERT_EQ(field(run_to(151), "frame"), "151");
  // A clear with arm 0 stops the recording but keeps the records: the dumps below still read frame
  // 150. Stopping first also makes the totals final before they are compared.
  EXPECT_TRUE(ok_reply(ask("mmio_clear", "\"arm\":0")));
  EXPECT_TRUE(ok_reply(ask("rtrace_clear", "\"arm\":0")));
  const std::string acks = ask("mmio_dump", "\"addr\":\"0x1F801070\"");
  ASSERT_GT(std::stoi(field(acks, "emitted")), 0) << acks;
  // Writing I_STAT clears the bits written as 0 and leaves those written as 1, so a value with bit
  // 0 clear acknowledges the VBlank. 0xFFFFFFFE would acknowledge it alone. One such write among
  // the frame's writes is enough.
  bool vblank_ack = false;
  for (uint32_t v : values_of(acks, "val")) vblank_ack = vblank_ack || (v & 1) == 0;
  EXPECT_TRUE(vblank_ack) << acks;
  EXPECT_EQ(count_of(acks, "\"frame\":150,"), count_of(acks, "{\"seq\":"));
  // The count is far above what one frame writes. Total equal to emitted then means the list is
  // complete and nothing was overwritten.
  const std::string writes = ask("mmio_dump", "\"count\":262144");
  EXPECT_EQ(field(writes, "total"), field(writes, "emitted"));
  // The last value the kernel read from I_MASK must be the one the interrupt state reports now.
  // Equality also needs that no later write in the frame changed the mask.
  const std::string masks = ask("rtrace_dump", "\"addr\":\"0x1F801074\",\"newest\":1,\"count\":1");
  ASSERT_EQ(field(masks, "emitted"), "1") << masks;
  EXPECT_EQ(field(masks, "val"), field(ask("irq_state"), "i_mask"));
  EXPECT_GT(std::stoi(field(ask("rtrace_dump", "\"addr\":\"0x1F801814\""), "emitted")), 0);  // GPUSTAT polls
  const std::string totals = field(ask("rtrace_stats"), "total") + "/" + field(writes, "total");
  ASSERT_EQ(field(run_to(153), "frame"), "153");
  EXPECT_EQ(field(ask("rtrace_stats"), "total") + "/" + field(ask("mmio_dump"), "total"), totals);  // disarmed

  check_rows({
      {"rtrace_ranges", "", {"count", "ranges", "slot", "lo", "hi"}},
      {"rtrace_stats", "", {"total", "capacity", "oldest_seq", "newest_seq", "ranges"}},
      {"pc_probe_dump", "", {"armed", "n_pcs", "sample_max", "samples_n", "slots", "pc", "count", "samples"}},
      {"cyc_watch_dump",
       "",
       {"anchor", "anchor_phys", "end", "end_phys", "region", "armed", "max_hits", "hits", "entries"}},
      {"probe_trace", "", {"total", "available", "entries"}},
      {"ra_load_watch",
       "\"value\":\"0x80012345\"",
       {"watch", "valid", "load_pc", "insn", "before_ra", "src_addr", "regs"}},
      {"probe_clear", "", {}},
      {"rtrace_clear", "", {}},
  });
  // Twenty addresses, four more than the probe has slots for, running from 0x80020000 to
  // 0x8002004C.
  std::string twenty;
  for (int i = 0; i < 20; i++) twenty += (i ? "," : "") + hex32(0x80020000u + 4u * (uint32_t)i);
  // The limits in numbers: qv_intro 4 brings eight addresses and the list one, nine in all, with
  // 32 samples when n is missing. An n of 99 is cut to 64, and twenty addresses to 16. Address 0
  // counts as none, so the third request has nothing to arm. For cyc_watch an n of 0 becomes 1,
  // and an end of 0 means no region. The order matters: the dumps checked after the loop show what
  // the two clears left behind.
  const struct {
    std::string cmd, keys, reply;
  } rows[] = {
      {"pc_probe_arm", "\"qv_intro\":4,\"pcs\":\"0x80044580\"",
       "{\"id\":5,\"ok\":true,\"armed\":1,\"n_pcs\":9,\"sample_max\":32,\"qv_intro\":4}"},
      {"pc_probe_arm", "\"n\":99,\"pcs\":\"" + twenty + "\"",
       "{\"id\":5,\"ok\":true,\"armed\":1,\"n_pcs\":16,\"sample_max\":64,\"qv_intro\":0}"},
      {"pc_probe_arm", "\"pcs\":\"0\"",
       "{\"id\":5,\"ok\":false,\"error\":\"pc_probe_arm needs pcs=... and/or qv_intro=1..5\"}"},
      {"pc_probe_clear", "", "{\"id\":5,\"ok\":true}"},
      {"cyc_watch", "", "{\"id\":5,\"ok\":false,\"error\":\"cyc_watch requires pc\"}"},
      {"cyc_watch", "\"pc\":\"0x80010000\",\"end\":\"0\",\"n\":0",
       "{\"id\":5,\"ok\":true,\"anchor\":\"0x80010000\",\"anchor_phys\":\"0x00010000\",\"end\":\"0x00000000\","
       "\"end_phys\":\"0x00000000\",\"region\":0,\"max_hits\":1}"},
      {"cyc_watch_clear", "", "{\"id\":5,\"ok\":true}"},
      {"s3_smear_watch", "\"lo\":\"0x100\"",
       "{\"id\":5,\"ok\":true,\"armed\":false,\"lo\":\"0x00000100\",\"hi\":\"0x00000000\",\"excl\":\"0x00000000\","
       "\"valid\":0,\"pc\":\"0x00000000\",\"insn\":\"0x00000000\",\"s3_old\":\"0x00000000\",\"s3_new\":\"0x00000000\","
       "\"call_target\":\"0x00000000\",\"frame\":0}\n"},
      {"rtrace_arm", "\"lo\":\"0x1F801100\"", "{\"id\":5,\"ok\":false,\"error\":\"missing hi\"}"},
  };
  for (const auto &r : rows) EXPECT_EQ(ask(r.cmd, r.keys), r.reply + "\n") << r.cmd << " " << r.keys;
  // Clearing disarms the cycle watch but keeps its last limit of 1, while clearing the probe also
  // empties its address list.
  EXPECT_NE(ask("cyc_watch_dump").find("\"armed\":0,\"max_hits\":1,"), std::string::npos);
  EXPECT_NE(ask("pc_probe_dump").find("\"armed\":0,\"n_pcs\":0,"), std::string::npos);
  // Slots 0 and 1 came with the program and slot 2 was armed above; clearing the trace did not
  // remove them, and the request without hi took none. Five more ranges fill slots 3 to 7, so the
  // next one is refused.
  for (int i = 3; i < 8; i++) EXPECT_TRUE(ok_reply(ask("rtrace_arm", "\"lo\":\"0x1F801100\",\"hi\":\"0x1F801104\"")));
  EXPECT_EQ(ask("rtrace_arm", "\"lo\":\"0x1F801100\",\"hi\":\"0x1F801104\""),
            "{\"id\":5,\"ok\":false,\"error\":\"max ranges reached\"}\n");
}

// The boot-range rings hold every store to the spin angle from the start:
// after its first value, +24 a frame.
TEST_F(DebugTraces, BootRangeRingsHoldTheDemosStoresFromTheStart) {
  const uint32_t spin = symbol("s_spin");
  ASSERT_NE(spin, 0u);
  const uint32_t phys = spin & 0x1FFFFFFFu;
  char env[96];
  // The option takes bare hex bounds as lo-hi, without 0x. The end is exclusive, so the range
  // covers just the spin word.
  std::snprintf(env, sizeof env, "PSX_WTRACE_BOOT_RANGES=%X-%X", phys, phys + 4);
  start({}, {env});
  ASSERT_EQ(field(run_to(150), "frame"), "150");
  // The expected values below are worked out from this one reading, which holds because the
  // machine stays at 150. It must be above 0 because the newest store's old value is checked as
  // now - 24.
  const uint32_t now = (uint32_t)ram_word(spin);
  ASSERT_GT(now, 0u);

  const std::string stats = ask("wtrace_boot_stats");
  const std::string total = field(stats, "total");
  // Stored equal to total, with "full" false, means the ring still holds the stores from the very
  // start and has not dropped one.
  EXPECT_EQ(field(stats, "stored"), total) << stats;
  EXPECT_NE(stats.find("\"full\":false,\"env_ranges\":1,\"env_error\":\"\"}"), std::string::npos) << stats;

  // One address; its values 0, 24, 48, ... up to the one in RAM now.
  const std::string sum = ask("wtrace_boot_summary");
  EXPECT_EQ(field(sum, "distinct"), "1") << sum;
  EXPECT_EQ(field(sum, "addr"), hex32(phys));
  EXPECT_EQ(field(sum, "writes"), total);
  EXPECT_EQ(field(sum, "last_new"), hex32(now));
  // The value 0 counts as a transition too, hence the extra one: a current angle of 48 means 0, 24
  // and 48, three transitions. The loop below checks the first eight listed, 0 to 168.
  EXPECT_EQ(field(sum, "transition_count"), std::to_string(now / 24 + 1));
  for (int k = 0; k < 8; k++) EXPECT_EQ(array_item(sum, "transitions", k), hex32(24u * (uint32_t)k)) << sum;

  // The newest store in both rings: the last +24.
  const std::string last = ask("wtrace_boot_dump", "\"count\":1,\"newest\":1");
  // Numbering starts at 0, so the newest record is total - 1. It belongs to frame 149, the last
  // one run before the hold at 150.
  EXPECT_EQ(field(last, "seq"), std::to_string(std::stoull(total) - 1)) << last;
  EXPECT_EQ(field(last, "new"), hex32(now));
  EXPECT_EQ(field(last, "old"), hex32(now - 24));
  EXPECT_EQ(field(last, "frame"), "149");
  EXPECT_EQ(field(ask("wtrace_trans_stats"), "total"), total);
  const std::string trans = ask("wtrace_trans_dump", "\"count\":1,\"newest\":1");
  // The two rings are separate but took the same stores, as the equal totals show, so their newest
  // records must agree field by field.
  for (const char *key : {"seq", "addr", "old", "new", "pc", "ra", "sp", "frame", "w"})
    EXPECT_EQ(field(trans, key), field(last, key)) << key << ": " << trans;
  // The bound is accepted as hex here and as decimal in the next request. A bound beyond the
  // newest record gives an empty list and not an error, and so does an address bound one word past
  // the spin angle.
  const std::string first = ask("wtrace_trans_dump", "\"seq_lo\":\"0x1\",\"count\":1");
  EXPECT_EQ(field(first, "seq"), "1") << first;
  EXPECT_EQ(field(ask("wtrace_trans_dump", "\"seq_lo\":\"999999\""), "emitted"), "0");
  EXPECT_EQ(field(ask("wtrace_boot_dump", "\"addr_lo\":\"" + hex32(phys + 4) + "\""), "emitted"), "0");

  // Reset, the boot ring fills again from the next store.
  EXPECT_TRUE(ok_reply(ask("wtrace_boot_reset")));
  EXPECT_TRUE(ok_reply(ask("wtrace_trans_reset")));
  ASSERT_EQ(field(run_to(152), "frame"), "152");
  const std::string again = ask("wtrace_boot_dump");
  // Frames 150 and 151 each store once. The older record comes first, and its old value is the
  // angle read before the reset, so the ring lost nothing between the reset and the next store.
  EXPECT_EQ(field(again, "emitted"), "2") << again;
  EXPECT_EQ(field(again, "old"), hex32(now));
  EXPECT_EQ(field(ask("wtrace_trans_stats"), "total"), "2");
}

// The probes armed on the demo's frame end (entered once a frame through the
// dispatcher) and a watchpoint on the spin angle's low byte (+24 a frame).
TEST_F(DebugTraces, ProbesAndWatchpointsAreHitByTheDemosFrames) {
  const uint32_t end_frame = symbol("gpu_end_frame"), spin = symbol("s_spin");
  ASSERT_NE(end_frame, 0u);
  ASSERT_NE(spin, 0u);
  const std::string phys = hex32(end_frame & 0x1FFFFFFFu);
  start({});
  ASSERT_EQ(field(run_to(150), "frame"), "150");
  // 0x80000004 serves as the counter-check: it must stay at a count of 0 while the frame end is
  // counted. The limit of 3 samples is below the four arrivals to come, so counting and sampling
  // can be told apart.
  EXPECT_EQ(ask("pc_probe_arm", "\"n\":3,\"pcs\":\"" + hex32(end_frame) + " 0x80000004\""),
            "{\"id\":5,\"ok\":true,\"armed\":1,\"n_pcs\":2,\"sample_max\":3,\"qv_intro\":0}\n");
  ASSERT_TRUE(ok_reply(ask("cyc_watch", "\"pc\":\"" + hex32(end_frame) + "\",\"n\":3")));
  // The range covers a single instruction, the function's entry. Like the two watches before it,
  // it has to be set while the machine is held at 150.
  EXPECT_TRUE(ok_reply(ask("dirty_break_range", "\"lo\":\"" + hex32(end_frame) + "\",\"hi\":\"" +
                                                    hex32(end_frame + 4) + "\"")));
  EXPECT_EQ(ask("watch", "\"addr\":\"" + hex32(spin) + "\""),
            "{\"id\":5,\"ok\":true,\"slot\":0,\"addr\":\"" + hex32(spin) + "\"}\n");
  // The guest is little-endian, so the byte at the spin word's address is its low byte, which is
  // what the cast keeps. It must be read before the run, as it is the old value of the first
  // event.
  const uint8_t spin_before = (uint8_t)ram_word(spin);

  // Every reply while the machine runs to 154: no event among them.
  std::string replies = ask("run_to_frame", "\"frame\":154");
  // Polls up to 12000 times with 10 ms pauses, about two minutes, until the machine reports that
  // it is paused. The check after the loop catches both a timeout and a stop at some other frame.
  for (int i = 0; i < 12000; i++) {
    const std::string r = ask("frame");
    replies += r;
    if (r.find("\"paused\":true") != std::string::npos) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_EQ(field(ask("frame"), "frame"), "154");
  EXPECT_EQ(replies.find("\"event\""), std::string::npos) << replies.substr(0, 2000);
  // The events are fetched after the replies were searched: they must have arrived, but apart from
  // the answers to the commands.
  const std::string events = waiting_events();
  const uint8_t spin_after = (uint8_t)ram_word(spin);

  // Four frame ends: counted in slot 0, the first three sampled.
  const std::string probe = ask("pc_probe_dump");
  // The count goes on to 4 after the sample list is full at 3. The samples are therefore from
  // frames 150 to 152, while last_frame says 153.
  EXPECT_NE(probe.find("\"samples_n\":3,\"slots\":[\n{\"pc\":\"" + phys + "\",\"count\":4,"), std::string::npos)
      << probe;
  EXPECT_NE(probe.find("\"last_frame\":153}\n,{\"pc\":\"0x00000004\",\"count\":0,"), std::string::npos) << probe;
  for (int f = 150; f < 153; f++)
    EXPECT_NE(probe.find("{\"pc\":\"" + phys + "\",\"frame\":" + std::to_string(f) + ","), std::string::npos) << f;

  // Three arrivals, one NTSC frame apart (about 571,212 CPU cycles), then
  // the watch disarms itself.
  const std::string cyc = ask("cyc_watch_dump");
  EXPECT_NE(cyc.find("\"armed\":0,\"max_hits\":3,\"hits\":3,"), std::string::npos) << cyc;
  std::vector<double> at;
  // These cycle numbers are readings of a running counter, so the frame length is the difference
  // between neighbours. The tolerance of 2 percent is about 11,424 cycles either way.
  for (size_t p = cyc.find("\"cycles\":"); p != std::string::npos; p = cyc.find("\"cycles\":", p + 1))
    at.push_back(std::stod(cyc.substr(p + 9)));
  ASSERT_EQ(at.size(), 3u) << cyc;
  for (size_t i = 1; i < at.size(); i++) EXPECT_NEAR(at[i] - at[i - 1], 571212.0, 571212.0 * 0.02) << cyc;
  EXPECT_NE(cyc.find("{\"hit_index\":2,\"pc\":\"" + phys + "\","), std::string::npos);

  // The dirty break fired once, at the first frame end, and disarmed.
  const std::string brk = ask("dirty_break_state");
  // The frame end was reached four times, yet hits stays at 1: the break turned itself off after
  // frame 150. Its bounds remain readable.
  EXPECT_NE(brk.find("\"active\":false,\"lo\":\"" + hex32(end_frame) + "\",\"hi\":\"" + hex32(end_frame + 4) +
                     "\",\"hits\":1,\"target\":\"" + hex32(end_frame) + "\","),
            std::string::npos)
      << brk;
  EXPECT_EQ(field(brk, "frame"), "150");
  EXPECT_NE(field(brk, "sp"), "0x00000000");

  // A region from the frame end to the next: one frame's cycles per hit.
  ASSERT_TRUE(
      ok_reply(ask("cyc_watch", "\"pc\":\"" + hex32(end_frame) + "\",\"end\":\"" + hex32(end_frame) + "\",\"n\":2")));
  ASSERT_EQ(field(run_to(159), "frame"), "159");
  const std::string region = ask("cyc_watch_dump");
  EXPECT_NE(region.find("\"region\":1,\"armed\":0,\"max_hits\":2,\"hits\":2,"), std::string::npos) << region;
  for (size_t p = region.find("\"cycles\":"); p != std::string::npos; p = region.find("\"cycles\":", p + 1))
    EXPECT_NEAR(std::stod(region.substr(p + 9)), 571212.0, 571212.0 * 0.02) << region;

  // The spin byte changed in frames 150 to 153, each time by 24, and its
  // last new value is the byte in RAM at 154: one event a line.
  std::vector<uint32_t> olds, news;
  // Cuts the events into lines. A line ending in a closing brace is a complete event that does not
  // run into its neighbour. The frame expected is 150 plus the events already taken, so a missing
  // or doubled event shifts the numbers and fails here.
  for (size_t p = events.find("{\"event\":\"watchpoint\",\"addr\":\"" + hex32(spin) + "\","); p != std::string::npos;
       p = events.find("{\"event\":\"watchpoint\"", p + 1)) {
    const std::string e = events.substr(p, events.find('\n', p) - p);
    EXPECT_EQ(e.back(), '}') << e;
    olds.push_back((uint32_t)std::stoul(field(e, "old"), nullptr, 16));
    news.push_back((uint32_t)std::stoul(field(e, "new"), nullptr, 16));
    EXPECT_EQ(field(e, "frame"), std::to_string(150 + news.size() - 1)) << e;
  }
  ASSERT_EQ(news.size(), 4u) << events.substr(0, 2000);
  EXPECT_EQ(olds[0], spin_before);
  // The difference is masked to a byte because the watched low byte wraps: from 0xF0 it goes to
  // 0x08, and 0x08 - 0xF0 is 24 in eight bits.
  for (size_t i = 0; i < news.size(); i++) EXPECT_EQ((news[i] - olds[i]) & 0xFF, 24u) << i;
  EXPECT_EQ(news.back(), spin_after);

  // Cleared and unwatched, nothing is hit any more.
  EXPECT_TRUE(ok_reply(ask("pc_probe_clear")));
  EXPECT_TRUE(ok_reply(ask("unwatch", "\"addr\":\"" + hex32(spin) + "\"")));
  // This has to come after the unwatch and before the next run, or the hits still waiting would be
  // taken for new ones in the check that nothing arrives.
  waiting_events();  // the hits of frames 154 to 158, while still watched
  const std::string quiet = run_to(161);
  EXPECT_EQ(quiet.find("\"event\""), std::string::npos) << quiet;
  EXPECT_EQ(waiting_events(), "");
  EXPECT_NE(ask("pc_probe_dump").find("\"armed\":0,\"n_pcs\":0,\"sample_max\":3,\"samples_n\":0,"), std::string::npos);
}

}  // namespace

namespace {

// The pages the guest rewrote (the kernel's low RAM) as files whose bytes
// are the guest's RAM and whose names are their CRC-32; the interpreter that
// ran them counted its blocks.
class DebugDirtyRam : public DebugMachine {};

TEST_F(DebugDirtyRam, CommandsShowThePagesTheGuestRewrote) {
  start({});
  ASSERT_EQ(field(run_to(150), "frame"), "150");
  const std::string stats = ask("dirty_ram_stats", "\"skip\":1");
  ASSERT_TRUE(ok_reply(stats)) << stats.substr(0, 200);
  EXPECT_EQ(missing_key(stats, {"blocks_run", "insns_run", "aborts", "guard_yields", "native_handoffs", "dirty_bitmap",
                                "per_pc", "per_pc_matching", "per_pc_skipped", "per_pc_emitted", "dirty_bitmap_words",
                                "text_native_blocked", "text_diverged_pages", "text_exact_mismatches",
                                "text_modified_bitmap_words", "text_diverged_bitmap_words"}),
            "");
  EXPECT_EQ(field(stats, "per_pc_skipped"), "1");
  // The skipped entry still counts as matching: of ten matching entries with one skipped, nine are
  // listed.
  EXPECT_EQ(std::stoi(field(stats, "per_pc_matching")), std::stoi(field(stats, "per_pc_emitted")) + 1);
  const uint32_t bitmap = (uint32_t)std::stoul(field(stats, "dirty_bitmap"), nullptr, 16);
  // Bit 0 is the page at RAM offset 0. It must be set, or the first dirty run would start
  // elsewhere and the region expected below at address 0 would be wrong. One bit stands for 4096
  // bytes: a bitmap ending in 0111 gives three pages and a region of 12288 bytes.
  ASSERT_NE(bitmap & 1, 0u) << stats.substr(0, 300);

  // The first run of dirty pages from RAM offset 0.
  uint32_t pages = 0;
  while (pages < 32 && (bitmap >> pages & 1)) pages++;
  const std::string dump = ask("overlay_dump", "\"lo\":\"0\",\"dir\":\"pages\"");
  ASSERT_TRUE(ok_reply(dump)) << dump;
  EXPECT_NE(dump.find("\"regions\":[{\"addr\":\"0x00000000\",\"size\":" + std::to_string(pages * 4096) + ","),
            std::string::npos)
      << dump;
  const std::string name = field(dump, "file");
  // Eight hex digits and ".bin" make twelve characters. The digits are checked below against the
  // CRC-32 of the file's own bytes.
  ASSERT_EQ(name.size(), 12u) << dump;
  const std::string bytes = read_file(t / "xdg" / "morvathen" / "debug" / "pages" / name);
  ASSERT_EQ(bytes.size(), pages * 4096u);
  char crc[16];
  std::snprintf(crc, sizeof crc, "%08lX.bin", crc32(0, (const Bytef *)bytes.data(), (uInt)bytes.size()));
  EXPECT_EQ(name, crc);
  // RAM is unchanged since the dump because the machine is held. One byte in 64 over the first
  // page is compared, 64 bytes in all; each byte takes two hex digits, hence the factor 2.
  const std::string hex = field(ask("read_ram", "\"addr\":\"0x80000000\",\"len\":4096"), "hex");
  ASSERT_EQ(hex.size(), 8192u);
  for (size_t i = 0; i < 4096; i += 64)
    ASSERT_EQ((uint8_t)std::stoul(hex.substr(i * 2, 2), nullptr, 16), (uint8_t)bytes[i]) << i;
  EXPECT_EQ(ask("overlay_dump", "\"lo\":\"0\",\"dir\":\"../out\""),
            "{\"id\":5,\"ok\":false,\"error\":\"path leaves the debug folder\"}\n");

  // The block log: the latest of the interpreter's runs, one on a dirty page.
  const std::string block = ask("dirty_block_log");
  EXPECT_EQ(field(block, "total"), field(stats, "blocks_run")) << block;
  EXPECT_EQ(field(block, "emitted"), "1");
  // The target loses its segment bits, and bits 12 and up are then its page number. It must be
  // below 32 to have a bit in this 32-bit word, and also for the shift below to be defined. A
  // target of 0x80001C80, for instance, is page 1.
  const uint32_t target = (uint32_t)std::stoul(field(block, "target"), nullptr, 16) & 0x1FFFFFFFu;
  ASSERT_LT(target >> 12, 32u) << block;
  EXPECT_NE(bitmap >> (target >> 12) & 1, 0u) << block;
  // A lower bound one instruction past the latest target leaves that record out. The log still has
  // it, as the file written next shows.
  EXPECT_EQ(field(ask("dirty_block_log", "\"target_lo\":\"" + hex32(0x80000000u | (target + 4)) + "\""), "emitted"),
            "0");
  EXPECT_EQ(ask("dirty_block_dump_file", "\"path\":\"blocks/last.json\""),
            "{\"id\":5,\"ok\":true,\"file\":\"blocks/last.json\",\"entries\":1}\n\n");
  const std::string file = read_file(t / "xdg" / "morvathen" / "debug" / "blocks" / "last.json");
  // The file is a bare JSON array without the reply's id and ok. It must start with the very
  // record the command listed, which holds because the guest did not run in between.
  EXPECT_EQ(file.rfind("[{\"seq\":" + field(block, "seq") + ",\"target\":\"" + field(block, "target") + "\",", 0), 0u)
      << file;
  EXPECT_EQ(file.substr(file.size() - 3), "}]\n");
  EXPECT_EQ(ask("dirty_block_dump_file", "\"path\":\"../x.json\""),
            "{\"id\":5,\"ok\":false,\"error\":\"path leaves the debug folder\"}\n");

  check_rows({
      {"dirty_ram_unsupported",
       "",
       {"aborts", "midblock", "entry", "entry_ra", "entry_sp", "entry_insns", "last_pc", "last_insn", "reason"}},
      {"overlay_loader_status",
       "",
       {"active",
        "registered",
        "regions_checked",
        "last_crc",
        "file_found",
        "cache_dir",
        "game_id",
        "last_msg",
        "regions",
        "loads",
        "invalidations",
        "revalidations",
        "dispatch_native",
        "dispatch_interp_fallback",
        "stale_blocked",
        "last_write_pc",
        "last_write_addr",
        "last_write_size",
        "gen_fastpath",
        "range_links",
        "range_index_overflow",
        "lazy_manifests",
        "lazy_manifest_overflow",
        "candidate_overflow",
        "pair_aliases",
        "segment_alias_interp",
        "segment_native"}},
      {"overlay_candidates", "", {"candidates"}},
      {"dirty_break_state",
       "",
       {"active", "lo", "hi", "hits", "target", "ra", "a0", "a1", "a2", "a3", "sp", "frame", "paused"}},
  });
  // The mode word is case-sensitive: "Conservative" is answered with normal and without an error.
  // For the break range, equal bounds are refused as empty. Some expected replies carry a newline
  // of their own because those commands end with two, and the loop adds the other one.
  const struct {
    std::string cmd, keys, reply;
  } rows[] = {
      {"overlay_candidates", "\"pc\":\"0x80100000\"", "{\"id\":5,\"ok\":true,\"candidates\":[]}\n"},
      {"overlay_native_event_granularity", "",
       "{\"id\":5,\"ok\":false,\"error\":\"missing mode (conservative|normal)\"}"},
      {"overlay_native_event_granularity", "\"mode\":\"Conservative\"",
       "{\"id\":5,\"ok\":true,\"event_granularity\":\"normal\"}\n"},
      {"overlay_native_event_granularity", "\"mode\":\"conservative\"",
       "{\"id\":5,\"ok\":true,\"event_granularity\":\"conservative\"}\n"},
      {"overlay_native_event_granularity", "\"mode\":\"normal\"",
       "{\"id\":5,\"ok\":true,\"event_granularity\":\"normal\"}\n"},
      {"dirty_break_range", "\"lo\":\"0x100\",\"hi\":\"0x100\"", "{\"id\":5,\"ok\":false,\"error\":\"invalid range\"}"},
      {"dirty_break_range", "\"hi\":\"0x100\"", "{\"id\":5,\"ok\":false,\"error\":\"missing lo\"}"},
      {"dirty_break_range", "\"lo\":\"0x100\",\"hi\":\"0x200\"",
       "{\"id\":5,\"ok\":true,\"active\":true,\"lo\":\"0x00000100\",\"hi\":\"0x00000200\"}"},
      {"dirty_break_clear", "", "{\"id\":5,\"ok\":true}"},
      {"dirty_insn_gate", "\"lo\":\"0x10\"",
       "{\"id\":5,\"ok\":true,\"gate_lo\":\"0x00000010\",\"gate_hi\":\"0x00000000\"}\n"},
  };
  for (const auto &r : rows) EXPECT_EQ(ask(r.cmd, r.keys), r.reply + "\n") << r.cmd << " " << r.keys;
  // Clearing the break turns it off but leaves the last bounds readable.
  EXPECT_NE(ask("dirty_break_state").find("\"active\":false,\"lo\":\"0x00000100\",\"hi\":\"0x00000200\""),
            std::string::npos);
  // The kernel keeps running the same way in conservative stepping.
  ASSERT_EQ(field(run_to(152), "frame"), "152");
}

// At a frame's VBlank the kernel's last interpreted run is its exception
// handler's epilogue, which ends in jr ra: the instruction log holds that
// transfer, the flow log the same transfer with the call registers, both of
// the run the block log began. The run came before the VBlank: frame 149.
// The current thread is the boot thread the kernel lists at 0x108: in use
// (0x4000), mode 0.
TEST_F(DebugDirtyRam, InstructionAndFlowLogsHoldTheKernelsLastRun) {
  start({});
  ASSERT_EQ(field(run_to(150), "frame"), "150");
  // The three logs are read during one hold, so their latest records can be compared as views of
  // the same interpreter run.
  const std::string insn = ask("dirty_insn_log"), block = ask("dirty_block_log"), flow = ask("dirty_flow_log");
  ASSERT_EQ(field(insn, "emitted"), "1") << insn;
  // The total equals the number of blocks run: the log gains one record a run, not one an
  // instruction. Here that record is the run's closing jump.
  EXPECT_EQ(field(insn, "total"), field(ask("dirty_ram_stats"), "blocks_run"));
  EXPECT_EQ(field(insn, "total"), field(block, "total"));
  EXPECT_EQ(std::stoull(field(insn, "seq")) + 1, std::stoull(field(insn, "total")));
  EXPECT_EQ(field(insn, "target"), field(block, "target"));
  const uint32_t pc = (uint32_t)std::stoul(field(insn, "pc"), nullptr, 16);
  EXPECT_EQ(field(insn, "insn"), "0x03E00008") << insn;  // jr ra
  // The logged instruction must be the word in RAM at the logged pc. Together with next_pc equal
  // to ra below, this ties the record to a jr ra that was really taken.
  EXPECT_EQ(field(insn, "insn"), hex32((uint32_t)ram_word(pc)));
  EXPECT_EQ(field(insn, "transferred"), "1");
  EXPECT_EQ(field(insn, "next_pc"), field(insn, "ra"));
  EXPECT_EQ(field(insn, "frame"), "149");
  // Two steps lead to the thread: the word at 0x80000108 points to the process block, and that
  // block's first word points to the current thread. The record's task_ptr and current_tcb must
  // match them.
  const uint32_t pcb = (uint32_t)ram_word(0x80000108u);
  EXPECT_EQ(field(insn, "task_ptr"), hex32(pcb));
  EXPECT_EQ(field(insn, "current_tcb"), hex32((uint32_t)ram_word(pcb)));
  EXPECT_EQ(field(insn, "task_submode"), "0x00004000");
  EXPECT_EQ(field(insn, "task_mode"), "0x00000000");

  ASSERT_EQ(field(flow, "emitted"), "1") << flow;
  // The expected flow record is put together from the instruction log's fields, so this checks the
  // two logs against each other as well as the order of the keys. The sequence number is the flow
  // log's own and is taken from the flow reply.
  EXPECT_EQ(record(flow, "{\"seq\":"),
            "{\"seq\":" + field(flow, "seq") + ",\"pc\":\"" + hex32(pc) + "\",\"target\":\"" + field(insn, "next_pc") +
                "\",\"ra\":\"" + field(insn, "ra") + "\",\"a0\":\"" + field(insn, "a0") + "\",\"a1\":\"" +
                field(insn, "a1") + "\",\"a2\":\"" + field(insn, "a2") + "\",\"a3\":\"" + field(insn, "a3") +
                "\",\"sp\":\"" + field(insn, "sp") + "\",\"frame\":149}");
  EXPECT_EQ(std::stoull(field(flow, "seq")) + 1, std::stoull(field(flow, "total")));

  // The bounds are half-open; changed_only lists the record when s0 changed.
  const std::string at = hex32(pc), after = hex32(pc + 4);
  // Traced for a jump at pc: from pc to pc + 4 includes it, a lower bound of pc + 4 is past it,
  // and an upper bound of pc stops just before it. Whether s0 changed depends on the run, so that
  // row works out its expected count from the record itself.
  const struct {
    std::string cmd, keys, emitted;
  } bounds[] = {
      {"dirty_insn_log", "\"pc_lo\":\"" + at + "\",\"pc_hi\":\"" + after + "\"", "1"},
      {"dirty_insn_log", "\"pc_lo\":\"" + after + "\"", "0"},
      {"dirty_insn_log", "\"pc_hi\":\"" + at + "\"", "0"},
      {"dirty_insn_log", "\"changed_only\":1", field(insn, "before_s0") != field(insn, "after_s0") ? "1" : "0"},
      {"dirty_flow_log", "\"target_hi\":\"" + field(insn, "next_pc") + "\"", "0"},
      {"dirty_flow_log", "\"target_lo\":\"" + field(insn, "next_pc") + "\"", "1"},
  };
  for (const auto &b : bounds) EXPECT_EQ(field(ask(b.cmd, b.keys), "emitted"), b.emitted) << b.cmd << " " << b.keys;
  EXPECT_EQ(field(ask("dirty_insn_log", "\"changed_only\":1"), "changed_only"), "1");

  // The file: the default name, the record without at, k0, k1 and the thread.
  EXPECT_EQ(ask("dirty_insn_dump_file"), "{\"id\":5,\"ok\":true,\"file\":\"dirty_insn_log.json\",\"entries\":1}\n\n");
  const fs::path dir = t / "xdg" / "morvathen" / "debug";
  const std::string file = read_file(dir / "dirty_insn_log.json");
  const std::string listed = record(insn, "{\"seq\":");
  // The expected file is the listed record cut before its "at" field, with the frame and the
  // transfer flag put back at the end. This relies on the order in which the record lists its
  // keys.
  EXPECT_EQ(file, "[" + listed.substr(0, listed.find(",\"at\":")) + ",\"frame\":149,\"transferred\":1}]\n");
  fs::create_directories(dir / "taken");
  // A folder already standing at the path makes the opening fail. The check after it shows that
  // the failed dump did not remove or replace the folder.
  EXPECT_EQ(ask("dirty_insn_dump_file", "\"path\":\"taken\""), "{\"id\":5,\"ok\":false,\"error\":\"open failed\"}\n\n");
  EXPECT_TRUE(fs::is_directory(dir / "taken"));
  EXPECT_EQ(ask("dirty_insn_dump_file", "\"path\":\"/tmp/x.json\""),
            "{\"id\":5,\"ok\":false,\"error\":\"path must be relative to the debug folder\"}\n");

  // The tarvo fix: on at start; the demo never refills; switched off it stays off.
  EXPECT_EQ(ask("tarvo_freshfix"),
            "{\"id\":5,\"ok\":true,\"freshfix\":1,\"last_refill_cols\":0,\"validate_total\":0,\"validate_bad\":-1}\n");
  // The first request sets the switch. The second one sends no key and must only report it, not
  // switch it back on. The -1 above stands for no validation done, as distinct from 0 wrong tiles.
  EXPECT_EQ(field(ask("tarvo_freshfix", "\"on\":0"), "freshfix"), "0");
  EXPECT_EQ(field(ask("tarvo_freshfix"), "freshfix"), "0");
}

// The refill fix's validation over the default layout (three layers of
// 84-byte records from 0x800971F8, rings from 0x800A21B8, the ring stride
// at 0x8008EC10, the map size at 0x800CD338), written into the paused
// machine: a one-tile map per layer, scrolled to column 0, tiles 0x11, 0x12
// and 0x13 (tile base 0x10); the second layer's ring holds a stale tile.
TEST_F(DebugDirtyRam, TheRefillFixValidatesTheRingsAgainstTheMaps) {
  start({});
  ASSERT_EQ(field(run_to(30), "frame"), "30");
  // Writes a value one byte at a time, lowest byte first, which is the guest's byte order:
  // 0x00010001 in four bytes becomes 01 00 01 00. The machine must be held meanwhile, or the guest
  // could run between two bytes.
  const auto poke = [&](uint32_t address, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; i++)
      ASSERT_TRUE(ok_reply(ask("write_ram", "\"addr\":\"" + hex32(address + (uint32_t)i) + "\",\"val\":\"" +
                                                hex32(value >> (8 * i) & 0xFFu) + "\"")));
  };
  poke(0x8008EC10u, 0x100, 4);        // ring stride
  poke(0x800CD338u, 0x00010001, 4);   // 1 row, 1 column
  poke(0x1F800004u, 0x800E0000u, 4);  // map pointer
  poke(0x1F800008u, 0x10, 4);         // tile base
  // The ring should hold the map's entry plus the tile base. The maps get 1, 2 and 3, and the base
  // is 0x10, so 0x11, 0x12 and 0x13 are right and 0x99 is the one mismatch.
  const uint32_t rings[] = {0x11, 0x99, 0x13};
  // For the second layer, i = 1, the record starts at 0x8009724C, the map entry is at 0x800E0002
  // and the ring is at 0x800A22B8. With scroll and start column both 0, the first ring entry is
  // the one compared.
  for (uint32_t i = 0; i < 3; i++) {
    poke(0x800971F8u + 84 * i + 10, 0, 2);  // scroll x
    poke(0x800971F8u + 84 * i + 77, 0, 1);  // ring start column
    poke(0x800E0000u + 2 * i, i + 1, 2);
    poke(0x800A21B8u + 0x100 * i, rings[i], 2);
  }
  // One tile is checked per layer, three in total, and one is wrong. The refill count stays 0:
  // validating compares the rings and does not refill them.
  EXPECT_EQ(ask("tarvo_freshfix", "\"validate\":1"),
            "{\"id\":5,\"ok\":true,\"freshfix\":1,\"last_refill_cols\":0,\"validate_total\":3,\"validate_bad\":1}\n");
}

}  // namespace

namespace {

// The demo's code overlay, interpreted here, computes the CRC-32 of
// "123456789": nine calls of the game's byte callback through JALR, each
// returning one character, and nine calls of its own byte step through JAL,
// the last returning the CRC before its final inversion (~0xCBF43926).
TEST_F(DebugTraces, CallReturnWindowFollowsTheOverlaysCallsAndTheFreezeCommandsAnswer) {
  const uint32_t check_byte = symbol("check_byte");
  ASSERT_NE(check_byte, 0u);
  start({});
  // Must be armed before the run to 150, because the overlay makes its calls on the way there.
  EXPECT_EQ(ask("callret_watch", "\"lo\":\"0x80180000\",\"hi\":\"0x80190000\""),
            "{\"id\":5,\"ok\":true,\"lo\":\"0x80180000\",\"hi\":\"0x80190000\",\"armed\":true}\n\n");
  ASSERT_EQ(field(run_to(150), "frame"), "150");
  const std::string calls = ask("callret_watch");
  EXPECT_EQ(
      calls.rfind("{\"id\":5,\"ok\":true,\"armed\":true,\"lo\":\"0x80180000\",\"hi\":\"0x80190000\",\"total\":18,", 0),
      0u)
      << calls;
  // Lists from one reply, so index i is the same call in all of them. The loops and v0s[17] below
  // index up to 17, hence the fatal size checks.
  const std::vector<uint32_t> pcs = values_of(calls, "pc"), tgts = values_of(calls, "tgt"),
                              v0s = values_of(calls, "v0_a");
  const std::vector<uint32_t> ra_b = values_of(calls, "ra_b"), pc_a = values_of(calls, "pc_a");
  const std::vector<uint32_t> sp_b = values_of(calls, "sp_b"), sp_a = values_of(calls, "sp_a");
  ASSERT_EQ(pcs.size(), 18u) << calls;
  ASSERT_EQ(v0s.size(), 18u);
  for (size_t i = 0; i < 18; i++) {
    // The return address before the call must be where execution stood after it, with the stack
    // pointer back at its old value. A call that never came back properly would fail one of the
    // two.
    EXPECT_EQ(pc_a[i], ra_b[i]) << i;  // each call came back to its return address
    EXPECT_EQ(sp_a[i], sp_b[i]) << i;
    EXPECT_GE(pcs[i], 0x80180000u) << i;
    EXPECT_LT(pcs[i], 0x80190000u) << i;
  }
  // The game's code returned through the dispatcher; the interpreter ran the
  // overlay's own returns.
  EXPECT_EQ(count_of(calls, "\"tgt\":\"" + hex32(check_byte) + "\",\"path\":13,"), 9u) << calls;
  EXPECT_EQ(count_of(calls, "\"path\":14,"), 9u);
  // The calls alternate: even indices are the callback fetching a character, odd ones the
  // overlay's own byte step. For k = 0 the callback returns '1', 0x31, and for k = 8 '9', 0x39.
  // Index 17 is thus the ninth byte step, and its result is 0x340BC6D9.
  for (size_t k = 0; k < 9; k++) {
    EXPECT_EQ(tgts[2 * k], check_byte) << k;
    EXPECT_EQ(v0s[2 * k], (uint32_t)'1' + k) << k;
    EXPECT_EQ(tgts[2 * k + 1], tgts[1]) << k;
  }
  EXPECT_EQ(v0s[17], ~0xCBF43926u);

  // Without native overlay code no candidate is dispatched: nothing arrives
  // at the freeze address and the log goes on with every interpreter run.
  const std::string status = ask("insn_freeze_status");
  EXPECT_EQ(field(status, "frozen"), "0") << status;
  EXPECT_EQ(field(status, "insn_log_seq"), field(ask("dirty_ram_stats"), "blocks_run"));
  // No snapshot has been taken, so its 32 registers read as zero. Their names are spelled out here
  // in the order the reply must have.
  const std::string zero_regs = [] {
    std::string r;
    for (const char *n :
         {"zero", "at", "v0", "v1", "a0", "a1", "a2", "a3", "t0", "t1", "t2", "t3", "t4", "t5", "t6", "t7",
          "s0",   "s1", "s2", "s3", "s4", "s5", "s6", "s7", "t8", "t9", "k0", "k1", "gp", "sp", "fp", "ra"})
      r += std::string(r.empty() ? "" : ",") + "\"" + n + "\":\"0x00000000\"";
    return r;
  }();
  // The rows build on each other. insn_freeze without an address keeps the earlier one but sets
  // nth back to 1. Its address is stored as physical, the freeze target as given. An inverted
  // window is stored without arming, and a lo without hi leaves it untouched, so 0x200 and 0x100
  // keep showing up until lo 0 resets them. The window is armed once more before the last row, so
  // that disarming has something to turn off.
  const struct {
    std::string cmd, keys, reply;
  } rows[] = {
      {"insn_freeze", "\"addr\":\"0x80180000\",\"nth\":3",
       "{\"id\":5,\"ok\":true,\"freeze_addr\":\"0x00180000\",\"nth\":3}\n"},
      {"insn_freeze", "", "{\"id\":5,\"ok\":true,\"freeze_addr\":\"0x00180000\",\"nth\":1}\n"},
      {"insn_freeze_target", "\"target\":\"0x80012E10\"",
       "{\"id\":5,\"ok\":true,\"freeze_on_target\":\"0x80012E10\"}\n"},
      {"insn_freeze_target", "", "{\"id\":5,\"ok\":true,\"freeze_on_target\":\"0x80012E10\"}\n"},
      {"insn_freeze_snapshot", "",
       "{\"id\":5,\"ok\":true,\"valid\":0,\"pc\":\"0x00000000\",\"insn\":\"0x00000000\",\"tcb\":\"0x00000000\","
       "\"target\":\"0x80012E10\",\"regs\":{" +
           zero_regs + "}}\n"},
      {"callret_watch", "\"lo\":\"0x200\",\"hi\":\"0x100\"",
       "{\"id\":5,\"ok\":true,\"lo\":\"0x00000200\",\"hi\":\"0x00000100\",\"armed\":false,"
       "\"note\":\"empty window (hi <= lo) - NOT recording\"}\n"},
      {"callret_watch", "",
       "{\"id\":5,\"ok\":true,\"armed\":false,\"lo\":\"0x00000200\",\"hi\":\"0x00000100\",\"total\":0,"
       "\"entries\":[]}\n"},
      {"callret_watch", "\"lo\":\"0x300\"",
       "{\"id\":5,\"ok\":false,\"error\":\"lo without hi\",\"armed\":false,\"lo\":\"0x00000200\",\"hi\":\"0x00000100\","
       "\"note\":\"pass BOTH lo and hi (hi > lo) to arm, or disarm=true to stop; window left unchanged\"}\n"},
      // true is no number: the window is listed, not disarmed.
      {"callret_watch", "\"disarm\":true",
       "{\"id\":5,\"ok\":true,\"armed\":false,\"lo\":\"0x00000200\",\"hi\":\"0x00000100\","
       "\"total\":0,\"entries\":[]}\n"},
      {"callret_watch", "\"lo\":\"0\"",
       "{\"id\":5,\"ok\":true,\"armed\":false,\"lo\":\"0x00000000\",\"hi\":\"0x00000000\","
       "\"note\":\"disarmed (legacy lo=0 spelling; prefer disarm=true)\"}\n"},
      {"callret_watch", "\"lo\":\"0x80180000\",\"hi\":\"0x80190000\"",
       "{\"id\":5,\"ok\":true,\"lo\":\"0x80180000\",\"hi\":\"0x80190000\",\"armed\":true}\n"},
      {"callret_watch", "\"disarm\":1",
       "{\"id\":5,\"ok\":true,\"armed\":false,\"lo\":\"0x00000000\",\"hi\":\"0x00000000\"}\n"},
  };
  for (const auto &r : rows) EXPECT_EQ(ask(r.cmd, r.keys), r.reply + "\n") << r.cmd << " " << r.keys;
  // Taken while held, with a freeze address and target still set. Two frames later the log must
  // have grown, which shows that the freeze did not trigger and stop it.
  const uint64_t seq = std::stoull(field(ask("insn_freeze_status"), "insn_log_seq"));
  ASSERT_EQ(field(run_to(152), "frame"), "152");
  const std::string later = ask("insn_freeze_status");
  EXPECT_EQ(field(later, "count"), "0") << later;
  EXPECT_GT(std::stoull(field(later, "insn_log_seq")), seq) << later;
}

// The mixed-depth probe notes only the guest calls native code makes: with
// the overlay interpreted, watching the game's byte callback records nothing.
TEST_F(DebugTraces, MixedDepthProbeIsArmedWatchedAndReportedThroughTheServer) {
  const uint32_t check_byte = symbol("check_byte");
  ASSERT_NE(check_byte, 0u);
  // Unlike the boot write ranges, this list keeps its good entries when another is bad: "zz" is
  // dropped and the one address remains, shown as physical 0x00046264.
  start({}, {"PSX_XPROBE_WATCH=0x80046264;zz", "PSX_XPROBE_WARMUP=7"});
  // Starts after the "ok" field because two rows share it: the request that empties the list and
  // the one that then reads it back.
  const std::string none =
      ",\"count\":0,\"watching\":[],\"note\":\"no targets watched - the xprobe watched dump will be empty regardless "
      "of what the game calls; pass targets=0x... to watch\"}\n";
  const std::string report_head =
      "{\"id\":5,\"ok\":true,\"xprobe\":{\"tripped\":false,\"trip_frame\":0,\"mixed_depth_now\":0,"
      "\"first_depth_frame\":0,\"first_depth_cycle\":0,";
  const std::string empty_lists = "\n\"watched\":[],\n\"summary\":[],\n\"detail\":[]}}\n";
  // The order matters, as the run options show through only until the server sets its own values.
  // An empty target string clears the list, whereas leaving the key out just lists it. Commas,
  // blanks and semicolons separate targets. In the mixed list nothing from "junk" on is watched,
  // not even the 0x1 after it, so two remain. What is sent as stk_kb comes back in the report as
  // stk_kb_trip.
  const struct {
    std::string cmd, keys, reply;
  } rows[] = {
      // The run options' list and warm-up, until the server sets its own.
      {"xprobe_watch", "", "{\"id\":5,\"ok\":true,\"count\":1,\"watching\":[\"0x00046264\"]}\n"},
      {"xprobe", "", report_head + "\"frame_trip\":0,\"stk_kb_trip\":0,\"warmup\":7," + empty_lists},
      {"xprobe_watch", "\"targets\":\"\"", "{\"id\":5,\"ok\":true" + none},
      {"xprobe_watch", "", "{\"id\":5,\"ok\":true" + none},
      {"xprobe_watch", "\"targets\":\"" + hex32(check_byte) + ", 0xA0012E14;junk 0x1\"",
       "{\"id\":5,\"ok\":true,\"count\":2,\"watching\":[\"" + hex32(check_byte & 0x1FFFFFFFu) +
           "\",\"0x00012E14\"]}\n"},
      {"xprobe_arm", "\"frame_trip\":5,\"stk_kb\":64,\"warmup\":3",
       "{\"id\":5,\"ok\":true,\"frame_trip\":5,\"stk_kb\":64,\"warmup\":3}\n"},
      {"xprobe", "", report_head + "\"frame_trip\":5,\"stk_kb_trip\":64,\"warmup\":3," + empty_lists},
  };
  for (const auto &r : rows) EXPECT_EQ(ask(r.cmd, r.keys), r.reply) << r.cmd << " " << r.keys;
  ASSERT_EQ(field(run_to(150), "frame"), "150");
  // By now the overlay has called the callback nine times (see the call-return
  // test). The started game's code is entered through the dispatcher as
  // compiled code: holding in its frame, one such function is active.
  std::string later = report_head + "\"frame_trip\":5,\"stk_kb_trip\":64,\"warmup\":3," + empty_lists;
  // The 19 characters are the length of the key with its value, "mixed_depth_now":0. The rest of
  // the report must be unchanged after 150 frames, including the empty lists, although the watched
  // callback has been called.
  later.replace(later.find("\"mixed_depth_now\":0"), 19, "\"mixed_depth_now\":1");
  EXPECT_EQ(ask("xprobe"), later);
  // Missing keys count as 0 here, so a bare xprobe_arm resets the limits and does not merely
  // report them. The watched targets are not affected.
  EXPECT_EQ(ask("xprobe_arm"), "{\"id\":5,\"ok\":true,\"frame_trip\":0,\"stk_kb\":0,\"warmup\":0}\n");
  EXPECT_EQ(field(ask("xprobe_watch"), "count"), "2");
}

}  // namespace
