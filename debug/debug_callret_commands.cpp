// The interpreter's call/return window: armed, disarmed or listed.
#include <string>

#include "core/callret.h"
#include "debug/debug_handlers.h"
#include "debug/debug_protocol.h"
#include "debug/debug_reply.h"
#include "debug/debug_text.h"

namespace {

// These go into the replies without quotes, as JSON booleans.
const char *armed_text() {
  return callret_armed() ? "true" : "false";
}

void list(int id) {
  // The sequence counter keeps growing past the ring size, so the number of records still held is
  // the smaller of the two.
  const u64 total = g_callret.seq, n = total < PSX_CALLRET_RING ? total : PSX_CALLRET_RING;
  // Each record has 512 bytes reserved and needs fewer than that even at full width. Stopping 600
  // bytes short of the reservation leaves space for one last record and the closing brackets.
  const size_t room = (size_t)(n + 1) * 512 - 600;
  std::string r;
  if (!debug_text_reserve(r, (size_t)(n + 1) * 512)) return debug_reply_error(id, "oom");
  debug_text_appendf(
      r, "{\"id\":%d,\"ok\":true,\"armed\":%s,\"lo\":\"0x%08X\",\"hi\":\"0x%08X\",\"total\":%llu,\"entries\":[", id,
      armed_text(), g_callret.lo, g_callret.hi, (unsigned long long)total);
  // Starts at the oldest record still held and runs to the newest.
  for (u64 s = total - n; s < total && r.size() < room; s++) {
    const PsxCallRetRecord &e = g_callret.ring[s % PSX_CALLRET_RING];
    debug_text_appendf(r,
                       "%s{\"cyc\":%llu,\"f\":%u,\"pc\":\"0x%08X\",\"tgt\":\"0x%08X\",\"path\":%u,\"sp_b\":\"0x%08X\","
                       "\"ra_b\":\"0x%08X\",\"s0_b\":\"0x%08X\",\"s3_b\":\"0x%08X\",\"pc_a\":\"0x%08X\","
                       "\"ra_a\":\"0x%08X\",\"sp_a\":\"0x%08X\",\"s0_a\":\"0x%08X\",\"s3_a\":\"0x%08X\","
                       "\"v0_a\":\"0x%08X\",\"bail\":%u,\"rfe\":%u,\"esc\":%u,\"in_exc\":%u,\"dstatic\":%u,"
                       "\"dblocks\":%u,\"dexc\":%u,\"last_func\":\"0x%08X\"}",
                       s > total - n ? "," : "", (unsigned long long)e.cyc, e.f, e.pc, e.tgt, e.path, e.sp_b, e.ra_b,
                       e.s0_b, e.s3_b, e.pc_a, e.ra_a, e.sp_a, e.s0_a, e.s3_a, e.v0_a, e.bail, e.rfe, e.esc, e.in_exc,
                       e.dstatic, e.dblocks, e.dexc, e.last_func);
  }
  r += "]}\n";
  debug_server_send_line(r.c_str());
}

}  // namespace

// The order of the cases decides the meaning: disarm wins over any bounds, then a full window,
// then lo alone. Whatever is left, including hi alone, lists the records.
void cmd_callret_watch(int id, const char *line) {
  u32 lo = 0, hi = 0;
  const bool has_lo = debug_json_get_hex(line, "lo", &lo), has_hi = debug_json_get_hex(line, "hi", &hi);
  if (debug_json_get_int(line, "disarm", 0)) {
    callret_set_window(0, 0);
    return (void)debug_server_send_fmt(
        "{\"id\":%d,\"ok\":true,\"armed\":false,\"lo\":\"0x00000000\",\"hi\":\"0x00000000\"}\n", id);
  }
  // An empty window is accepted rather than refused. The armed state is read back after the
  // change, so the reply carries the note when nothing will be recorded.
  if (has_lo && has_hi) {
    callret_set_window(lo, hi);
    return (void)debug_server_send_fmt("{\"id\":%d,\"ok\":true,\"lo\":\"0x%08X\",\"hi\":\"0x%08X\",\"armed\":%s%s}\n",
                                       id, lo, hi, armed_text(),
                                       callret_armed() ? "" : ",\"note\":\"empty window (hi <= lo) - NOT recording\"");
  }
  // A nonzero lo alone changes nothing; the reply shows the window still in force.
  if (has_lo && lo) {
    return (void)debug_server_send_fmt(
        "{\"id\":%d,\"ok\":false,\"error\":\"lo without hi\",\"armed\":%s,\"lo\":\"0x%08X\",\"hi\":\"0x%08X\","
        "\"note\":\"pass BOTH lo and hi (hi > lo) to arm, or disarm=true to stop; window left unchanged\"}\n",
        id, armed_text(), g_callret.lo, g_callret.hi);
  }
  // Only lo = 0 without hi gets this far, and it disarms.
  if (has_lo) {
    callret_set_window(0, 0);
    return (void)debug_server_send_fmt(
        "{\"id\":%d,\"ok\":true,\"armed\":false,\"lo\":\"0x00000000\",\"hi\":\"0x00000000\","
        "\"note\":\"disarmed (legacy lo=0 spelling; prefer disarm=true)\"}\n",
        id);
  }
  list(id);
}
