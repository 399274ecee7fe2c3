// The parity and device traces, the unknown-dispatch record, device events
// in the event ring, the phase sampler, the freeze-dump writers and the
// reply cap.
#include <gtest/gtest.h>
#include <time.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "core/interrupts.h"
#include "core/memory.h"
#include "core/psx_cycles.h"
#include "core/psx_debug_hooks.h"
#include "debug/debug_dispatch.h"
#include "debug/debug_freeze.h"
#include "debug/debug_freeze_dump.h"
#include "debug/debug_handlers.h"
#include "debug/debug_reply.h"
#include "debug/debug_traces.h"
#include "debug/device_trace.h"
#include "debug/parity_trace.h"
#include "devices/dma.h"
#include "overlays/event_ring.h"

namespace {

// Feeds the debug traces by calling their note and record functions directly, then reads them
// back, mostly through command handlers that answer in JSON text. The traces are global and
// outlive a test, so a test resets its trace before it counts anything. This helper wraps a
// handler in one reply and copies the text out; its id 2 shows in the replies that are compared
// whole. Where trace hooks are needed, a test installs them itself and takes them out again.
std::string run(void (*handler)(int, const char *), const char *line) {
  debug_reply_begin();
  handler(2, line);
  debug_reply_end();
  return debug_reply_text();
}

std::map<u32, u32> g_words;
// Stands in for memory. A lookup of an address not yet in the map inserts a zero, so tests need
// not fill the map before they record.
u32 reader(CPUState *, u32 address) {
  return g_words[address];
}

// Each test starts armed, with an empty trace, one watched word at 0x80010000 and 0xBEEF as the
// trigger value. Disarming at the end keeps later tests from recording into it.
struct Parity : ::testing::Test {
  void SetUp() override {
    g_words.clear();
    parity_trace_reset();
    const u32 watch[] = {0x80010000u};
    parity_trace_config(0, 0xBEEFu, 136, 0, watch, 1);
    ASSERT_TRUE(parity_trace_arm(1));
  }
  void TearDown() override { parity_trace_arm(0); }
};

TEST_F(Parity, AStoreTouchingTheLastByteOfAWatchedWordIsItsWriter) {
  // The watch is set on 0x80010000 and the store goes to 0x00010003. Only the top bits differ, so
  // both name the same physical word, whose bytes run from 0x10000 to 0x10003.
  parity_trace_note_write(0x00010003u, 1, 0x1111u);  // physical overlap of the last byte
  // Four bytes from 0x8000FFFC end at 0x8000FFFF, one short of the watched word. This store comes
  // second, so if it were counted it would replace 0x1111 as the last writer.
  parity_trace_note_write(0x8000FFFCu, 4, 0x2222u);  // ends just before the word
  parity_trace_record(PARITY_DISPATCH, 0x80020000u, 0, 0, 0x80020000u, reader, nullptr);
  ParityTraceRecord r[1];
  ASSERT_EQ(parity_trace_get(r, 1), 1u);
  EXPECT_EQ(r[0].wwpc[0], 0x1111u);
}

TEST_F(Parity, TheTriggerFreezesTheTrace) {
  // The record that carries the trigger value is still kept, and the freeze takes effect after it.
  // The second record is dropped, so the total is 1.
  parity_trace_record(PARITY_DISPATCH, 1, 0, 0, 0xBEEFu, reader, nullptr);
  parity_trace_record(PARITY_DISPATCH, 2, 0, 0, 5, reader, nullptr);
  EXPECT_EQ(parity_trace_total(), 1u);
  EXPECT_EQ(parity_trace_is_frozen(), 1);
  const std::string dump = run(cmd_parity_dump, "{\"count\":4}");
  EXPECT_NE(dump.find("\"kind\":\"trigger\""), std::string::npos) << dump;
  // Arming again does not thaw the trace: frozen and total stay at 1. Reset clears both and leaves
  // it armed.
  EXPECT_EQ(run(cmd_parity_ctl, "{\"arm\":2}"), "{\"id\":2,\"ok\":true,\"armed\":1,\"frozen\":1,\"total\":1}\n");
  EXPECT_EQ(run(cmd_parity_ctl, "{\"reset\":1}"), "{\"id\":2,\"ok\":true,\"armed\":1,\"frozen\":0,\"total\":0}\n");
}

TEST_F(Parity, TransitionsFoldRunsOfIdenticalDispatches) {
  // The three dispatches differ in their second argument, 10 to 12, and still fold into one entry
  // with reps 3. With the two yields that makes three emitted entries.
  for (int i = 0; i < 3; i++) parity_trace_record(PARITY_DISPATCH, 10u + i, 0, 0, 0, reader, nullptr);
  parity_trace_record(PARITY_YIELD, 20, 0, 0, 0, reader, nullptr);
  parity_trace_record(PARITY_YIELD, 21, 0, 0, 0, reader, nullptr);
  const std::string dump = run(cmd_parity_dump, "{\"transitions\":1}");
  EXPECT_NE(dump.find("\"reps\":3,\"kind\":\"dispatch\""), std::string::npos) << dump;
  EXPECT_NE(dump.find("\"emitted\":3"), std::string::npos) << dump;  // yields never fold
}

TEST(DeviceTrace, TheDumpFiltersBySource) {
  ASSERT_TRUE(device_trace_arm(1));
  device_trace_reset();
  device_trace_note(DEVICE_VBLANK, 0);
  device_trace_note(DEVICE_DMA, 4);
  device_trace_note(DEVICE_SPU, 8);
  // Source 3 selects the dma note alone, so one of the three recorded events is emitted. The
  // filter works on the dump and takes nothing out of the trace.
  const std::string dump = run(cmd_devtrace_dump, "{\"src\":3}");
  EXPECT_NE(dump.find("\"srcn\":3,\"src\":\"dma\",\"detail\":4}"), std::string::npos) << dump;
  EXPECT_NE(dump.find("\"emitted\":1,"), std::string::npos) << dump;
  device_trace_arm(0);
  // A note made while disarmed is not counted, so the total stays at three.
  device_trace_note(DEVICE_DMA, 1);
  EXPECT_EQ(device_trace_total(), 3u);
}

TEST(UnknownDispatch, TheLogAndItsSummary) {
  debug_dispatch_reset();
  // The product moves only the last address: 0x30000, 0x30000, 0x30004. That gives three records
  // and two distinct addresses, counted 2 and 1. The tail of 10 asked for below is cut to the
  // three there are.
  for (u32 i = 0; i < 3; i++) debug_unknown_dispatch_record(0x80030000u, 0x30000u + (i == 2) * 4, 0, 0, 0);
  const std::string tail = run(cmd_unknown_dispatch_log, "{\"tail\":10}");
  EXPECT_NE(tail.find("\"total\":3,\"unique\":2,\"tail\":3,"), std::string::npos) << tail;
  const std::string first = run(cmd_unknown_dispatch_log, "{}");
  EXPECT_NE(first.find("{\"phys\":\"0x00030000\",\"count\":2}\n,{\"phys\":\"0x00030004\",\"count\":1}"),
            std::string::npos)
      << first;
  // A summary that added to the counts of the call before would show 4 and 2 here.
  EXPECT_EQ(run(cmd_unknown_dispatch_log, "{}"), first);  // rebuilt from the ring
}

TEST(Reply, ALineThatWouldPassTheCapMarksTheReplyTruncated) {
  debug_reply_begin();
  // Each line takes half the limit plus a newline, so one fits, and two would come to the limit
  // plus 2.
  const std::string big(DEBUG_REPLY_LIMIT / 2, 'x');
  EXPECT_EQ(debug_server_send_line(big.c_str()), 1);
  EXPECT_EQ(debug_reply_truncated(), 0);
  EXPECT_EQ(debug_server_send_line(big.c_str()), 0);
  EXPECT_EQ(debug_reply_truncated(), 1);
  // The refused line leaves no part of itself behind: the length is that of the first line and its
  // newline.
  EXPECT_EQ(debug_reply_length(), big.size() + 1);
  debug_reply_end();
  EXPECT_EQ(debug_server_send_line("outside a command"), 0);
}

TEST(Reply, ErrorsAreEscaped) {
  debug_reply_begin();
  debug_reply_error(9, "bad \"path\"\\x\n");
  debug_reply_end();
  // The quote and the backslash each gain a backslash, and the newline in the message becomes a
  // space. The only real newline is the one that ends the reply.
  EXPECT_STREQ(debug_reply_text(), "{\"id\":9,\"ok\":false,\"error\":\"bad \\\"path\\\"\\\\x \"}\n");
}

// With the trace hooks installed, a device's events land in the event ring:
// an ordering-table clear of three words on channel 6 is kicked (trigger bit
// cleared), queued with its length, done and dequeued (busy bit cleared).
TEST(EventHooks, AChannelStartAndItsCompletionAreRecorded) {
  memory_reset();
  psx_cycles_reset_for_boot();
  interrupts_init();
  dma_init();
  // The devices are reset before the hooks go in and the ring is cleared afterwards, so the four
  // events counted below come from the register writes alone.
  PsxDebugHooks hooks{};
  debug_traces_fill_hooks(&hooks);
  psx_debug_set_hooks(&hooks);
  event_ring_clear();
  dma_write(0x1F8010F0u, dma_read(0x1F8010F0u) | 0x08000000u);  // DPCR: channel 6 on
  dma_write(0x1F8010E0u, 0x00001000u);
  dma_write(0x1F8010E4u, 3);
  // This write starts the channel, so address and length have to be set before it. 0x11000002
  // holds the trigger bit 0x10000000 and the busy bit 0x01000000; the kick shows 0x01000002, the
  // completion 0x00000002.
  dma_write(0x1F8010E8u, 0x11000002u);
  // The hooks come out before the first ASSERT, because a failing one leaves the test at once and
  // would skip this call.
  psx_debug_set_hooks(nullptr);
  ASSERT_EQ(event_ring_total(), 4u);
  char buf[4096];
  event_ring_dump_json(buf, sizeof buf, 4);
  const std::string dump = buf;
  const char *expected[] = {
      "\"kind\":\"DMA_KICK\",\"mode\":\"STATIC\"", "\"detail\":6,\"aux\":\"0x01000002\"",
      "\"kind\":\"ENQ\"",                          "\"detail\":7,\"aux\":\"0x00000003\"",
      "\"kind\":\"DMA_DONE\"",                     "\"detail\":6,\"aux\":\"0x00000002\"",
      "\"kind\":\"DEQ\"",                          "\"detail\":7,\"aux\":\"0x00000002\"",
  };
  size_t at = 0;
  for (const char *e : expected) {
    // Each search begins at the previous hit, so the pieces have to appear in this order and not
    // merely somewhere in the dump.
    at = dump.find(e, at);
    ASSERT_NE(at, std::string::npos) << e << " in " << dump;
  }
}

}  // namespace

namespace {

// The notes need times on the clock the profile command itself counts by, or the last second here
// would not be the last second there.
uint64_t now_ms() {
  struct timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return (uint64_t)ts.tv_sec * 1000u + (uint64_t)ts.tv_nsec / 1000000u;
}

TEST(PhaseSampler, TheProfileSumsWholeSecondsBeforeThisOne) {
  phase_sampler_clear();
  // Rounds down to a whole second and steps back one: 12345 ms gives 12 - 1 = 11, so 11000 ms.
  const uint64_t last_second = (now_ms() / 1000 - 1) * 1000;
  // With the two notes after it this makes eight samples: phase 3 counts as static (6/8 = 0.7500),
  // phase 1 as interp (1/8 = 0.1250) and 9 as other. The final argument 1 marks the one exc
  // sample. A window of 0 is answered as one second.
  for (int i = 0; i < 6; i++) phase_sampler_note(last_second + 10, 3, 0x80010000u, 0);
  phase_sampler_note(last_second + 20, 1, 0, 1);
  phase_sampler_note(last_second + 30, 9, 0, 0);
  phase_sampler_note(now_ms() + 5000, 1, 0, 0);  // a later second is not summed
  const std::string p = run(cmd_phase_profile, "{\"window\":0}");
  EXPECT_NE(p.find("\"window_s\":1,\"samples\":8,\"interp_samples\":1,\"interp_share\":0.1250"), std::string::npos)
      << p;
  EXPECT_NE(p.find("\"static_samples\":6,\"static_share\":0.7500"), std::string::npos) << p;
  EXPECT_NE(p.find("\"other_samples\":1,"), std::string::npos) << p;
  EXPECT_NE(p.find("\"exc_samples\":1,"), std::string::npos) << p;
  const std::string hot = run(cmd_phase_hot, "{\"set\":\"static\",\"top\":100}");
  // The share is taken within the chosen set, so six of six static samples give 1.0000, not the
  // 0.7500 of the profile.
  EXPECT_NE(hot.find("\"set\":\"static\",\"phase_samples_total\":6,\"hash_drops\":0,"
                     "\"top\":[{\"addr\":\"0x80010000\",\"samples\":6,\"share\":1.0000}]"),
            std::string::npos)
      << hot;
  // An unknown set name is not an error; the reply falls back to native.
  EXPECT_NE(run(cmd_phase_hot, "{\"set\":\"none\"}").find("\"set\":\"native\""), std::string::npos);
}

// Nothing is compared here. The test passes when a repeated start and a repeated stop return
// without a crash or a hang.
TEST(PhaseSampler, TheThreadStartsAndStopsOnRequest) {
  phase_sampler_start();
  phase_sampler_start();  // once
  phase_sampler_stop();
  phase_sampler_stop();
  SUCCEED();
}

// What a writer puts in a file.
std::string written(void (*writer)(FILE *, unsigned)) {
  char *text = nullptr;
  size_t size = 0;
  FILE *f = open_memstream(&text, &size);
  writer(f, 65536);
  // The stream sets text and size for good only when it is flushed or closed, so the copy has to
  // wait for this. The buffer then belongs to the caller, who frees it.
  fclose(f);
  std::string out(text, size);
  free(text);
  return out;
}

// The hook the execution core's fatal dump calls reaches the writers: a
// ring number past the last writes nothing through it, and without the
// hooks the core writes an empty array itself; a null file gets nothing.
// What each ring writes is checked by crashing a process (fatal_exit_test).
TEST(FreezeDump, TheHookReachesTheWritersAndANullFileGetsNothing) {
  void (*const writers[])(FILE *, unsigned) = {
      debug_server_freeze_dump_wtrace_all_json,    debug_server_freeze_dump_wtrace_json,
      debug_server_freeze_dump_frame_history_json, debug_server_freeze_dump_sio_pc_json,
      debug_server_freeze_dump_thread_trace_json,  debug_server_freeze_dump_restore_trace_json,
      debug_server_freeze_dump_fn_entry_json,      debug_server_freeze_dump_dirty_block_json,
  };
  for (auto *w : writers) w(nullptr, 16);
  PsxDebugHooks hooks{};
  debug_traces_fill_hooks(&hooks);
  ASSERT_EQ(hooks.freeze_dump, debug_freeze_dump);
  psx_debug_set_hooks(&hooks);
  // The lambdas capture nothing, which lets them convert to the plain function pointer that the
  // helper takes. The thread ring holds no records here, so its writer gives an empty array.
  EXPECT_EQ(written([](FILE *f, unsigned n) { psx_debug_freeze_dump(PSX_FREEZE_RING_THREAD, f, n); }), "[]");
  EXPECT_EQ(written([](FILE *f, unsigned n) { psx_debug_freeze_dump(PSX_FREEZE_RINGS, f, n); }), "");
  psx_debug_set_hooks(nullptr);
  EXPECT_EQ(written([](FILE *f, unsigned n) { psx_debug_freeze_dump(PSX_FREEZE_RINGS, f, n); }), "[]");
}

}  // namespace
