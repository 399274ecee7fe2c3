// The last-record log commands over records set here: the whole reply, the
// half-open bounds, changed_only and an empty log.
#include <gtest/gtest.h>

#include <string>

#include "core/dirty_ram_dispatch.h"
#include "core/insn_log.h"
#include "debug/debug_handlers.h"
#include "debug/debug_reply.h"

namespace {

// Runs the log commands on a record planted in g_insn_log and compares their reply text. The
// fixture fills the last record of both logs and sets each sequence counter one past it; a command
// lists that record if the counter is nonzero and the request's filters let it through. run must
// open the reply before the handler writes and close it before the text is read. The counters are
// zeroed after each test, because the log is global.
std::string run(void (*handler)(int, const char *), const char *line) {
  debug_reply_begin();
  handler(1, line);
  debug_reply_end();
  return debug_reply_text();
}

// Skips the 10 characters of the key and returns one digit, which is enough because a log here
// lists at most one record. A reply without the key gives an empty string.
std::string field_emitted(const std::string &reply) {
  const size_t at = reply.find("\"emitted\":");
  return at == std::string::npos ? "" : reply.substr(at + 10, 1);
}

// The total is the sequence counter, 8, while "available" is 1 because just the last record is
// kept. The bounds shown are the defaults when the request gives none.
const char kInsnHead[] =
    "{\"id\":1,\"ok\":true,\"total\":8,\"available\":1,\"pc_lo\":\"0x00000000\",\"pc_hi\":\"0xFFFFFFFF\",";
// Addresses and registers are printed as eight hex digits; seq, frame and transferred are printed
// in decimal.
const char kInsn[] =
    "{\"seq\":7,\"pc\":\"0x80010008\",\"insn\":\"0x03E00008\",\"next_pc\":\"0x80020000\",\"target\":\"0x80010000\","
    "\"before_s0\":\"0x00000005\",\"after_s0\":\"0x00000005\",\"sp\":\"0x801FFF00\",\"ra\":\"0x80020000\","
    "\"v0\":\"0x00000002\",\"v1\":\"0x00000003\",\"a0\":\"0x00000004\",\"a1\":\"0x00000005\",\"a2\":\"0x00000006\","
    "\"a3\":\"0x00000007\",\"t0\":\"0x00000008\",\"t1\":\"0x00000009\",\"t2\":\"0x0000000A\",\"at\":\"0x00000001\","
    "\"k0\":\"0x0000001A\",\"k1\":\"0x0000001B\",\"current_tcb\":\"0x80006F54\",\"task_ptr\":\"0x80006F50\","
    "\"task_mode\":\"0x00000000\",\"task_submode\":\"0x00004000\",\"frame\":12,\"transferred\":1}";

struct DirtyLogs : ::testing::Test {
  void SetUp() override {
    // Most registers hold their own MIPS number, such as v0 = 2, t2 = 10 and k0 = 26 (0x1A), so a
    // value printed under the wrong name would show. s0 is the same before and after, which the
    // changed_only test relies on.
    g_insn_log.insn_last = PsxInsnLogRecord{.seq = 7,
                                            .pc = 0x80010008u,
                                            .insn = 0x03E00008u,
                                            .next_pc = 0x80020000u,
                                            .target = 0x80010000u,
                                            .before_s0 = 5,
                                            .after_s0 = 5,
                                            .sp = 0x801FFF00u,
                                            .ra = 0x80020000u,
                                            .v0 = 2,
                                            .v1 = 3,
                                            .a0 = 4,
                                            .a1 = 5,
                                            .a2 = 6,
                                            .a3 = 7,
                                            .t0 = 8,
                                            .t1 = 9,
                                            .t2 = 10,
                                            .at = 1,
                                            .k0 = 26,
                                            .k1 = 27,
                                            .current_tcb = 0x80006F54u,
                                            .task_ptr = 0x80006F50u,
                                            .task_mode = 0,
                                            .task_submode = 0x4000,
                                            .frame = 12,
                                            .transferred = 1};
    g_insn_log.insn_seq = 8;
    // Filled by position: seq, pc, target, ra, a0 to a3, sp and frame.
    g_insn_log.flow_last = PsxFlowLogRecord{3, 0x80010008u, 0x80020000u, 0x80020000u, 4, 5, 6, 7, 0x801FFF00u, 12};
    g_insn_log.flow_seq = 4;
  }
  void TearDown() override {
    // A zero counter is enough to empty a log; the stale record may stay in place.
    g_insn_log.insn_seq = 0;
    g_insn_log.flow_seq = 0;
  }
};

TEST_F(DirtyLogs, TheInstructionLogListsItsRecordWithinTheBounds) {
  // The reply echoes changed_only even when the request leaves it out, so the two expected texts
  // differ there as well as in the entries.
  const std::string listed = std::string(kInsnHead) + "\"changed_only\":0,\"entries\":[" + kInsn + "],\"emitted\":1}\n";
  const std::string none = std::string(kInsnHead) + "\"changed_only\":1,\"entries\":[],\"emitted\":0}\n";
  EXPECT_EQ(run(cmd_dirty_insn_log, "{}"), listed + "\n");
  // s0 left unchanged: changed_only lists nothing.
  EXPECT_EQ(run(cmd_dirty_insn_log, "{\"changed_only\":1}"), none + "\n");
  // s0 now goes from 5 to 6, so the same request that listed nothing lists the record.
  g_insn_log.insn_last.after_s0 = 6;
  EXPECT_EQ(field_emitted(run(cmd_dirty_insn_log, "{\"changed_only\":1}")), "1");
  // The lower bound is included and the upper one is not: pc 0x80010008 lies in [0x80010008,
  // 0x80010009), but not in a range that starts at 0x80010009 or ends at 0x80010008.
  const struct {
    const char *keys, *emitted;
  } bounds[] = {
      {"{\"pc_lo\":\"0x80010008\",\"pc_hi\":\"0x80010009\"}", "1"},
      {"{\"pc_lo\":\"0x80010009\"}", "0"},
      {"{\"pc_hi\":\"0x80010008\"}", "0"},
  };
  for (const auto &b : bounds) EXPECT_EQ(field_emitted(run(cmd_dirty_insn_log, b.keys)), b.emitted) << b.keys;
}

TEST_F(DirtyLogs, TheFlowLogListsItsRecordByTarget) {
  const std::string head =
      "{\"id\":1,\"ok\":true,\"total\":4,\"available\":1,\"target_lo\":\"0x80020000\",\"target_hi\":\"0xFFFFFFFF\","
      "\"entries\":[";
  // The filter looks at the target, not the pc: 0x80010008 is below the lower bound, yet the
  // record is listed because its target equals that bound. A count of 3 still gives the one record
  // there is.
  EXPECT_EQ(
      run(cmd_dirty_flow_log, "{\"target_lo\":\"0x80020000\",\"count\":3}"),
      head +
          "{\"seq\":3,\"pc\":\"0x80010008\",\"target\":\"0x80020000\",\"ra\":\"0x80020000\",\"a0\":\"0x00000004\","
          "\"a1\":\"0x00000005\",\"a2\":\"0x00000006\",\"a3\":\"0x00000007\",\"sp\":\"0x801FFF00\",\"frame\":12}],"
          "\"emitted\":1}\n\n");
  // An upper bound equal to the target shuts the record out, so this range is half-open too.
  EXPECT_EQ(field_emitted(run(cmd_dirty_flow_log, "{\"target_hi\":\"0x80020000\"}")), "0");
}

// Nothing recorded yet: not available and nothing listed.
TEST_F(DirtyLogs, AnEmptyLogListsNothing) {
  // The record from SetUp is still in flow_last with seq 3, so an empty list shows that the
  // counter decides, not the record's contents.
  g_insn_log.flow_seq = 0;
  EXPECT_EQ(run(cmd_dirty_flow_log, "{}"),
            "{\"id\":1,\"ok\":true,\"total\":0,\"available\":0,\"target_lo\":\"0x00000000\",\"target_hi\":"
            "\"0xFFFFFFFF\",\"entries\":[],\"emitted\":0}\n\n");
}

}  // namespace
