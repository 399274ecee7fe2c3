// Write traces: the watched ranges and their ring, the all-writes ring and
// the byte watchpoints' commands.
#include <string.h>

#include <string>

#include "core/memory.h"
#include "debug/debug_handlers.h"
#include "debug/debug_match_guard.h"
#include "debug/debug_protocol.h"
#include "debug/debug_reply.h"
#include "debug/debug_server.h"
#include "debug/debug_text.h"
#include "debug/debug_watchpoints.h"
#include "debug/debug_write_trace.h"
#include "debug/debug_write_walk.h"

namespace {

/* lo and hi of a range request, masked; false with the error sent. */
bool range_keys(int id, const char *line, DebugWriteRange *r) {
  // Both keys are required. When hi is missing, lo has already been written, so callers must drop
  // the range on false.
  if (!debug_json_get_hex(line, "lo", &r->lo)) {
    debug_reply_error(id, "missing lo");
    return false;
  }
  if (!debug_json_get_hex(line, "hi", &r->hi)) {
    debug_reply_error(id, "missing hi");
    return false;
  }
  // Drops the segment bits, so that 0x80010000 and 0xA0010000 both become 0x00010000. The replies
  // show the masked values, not those sent.
  r->lo &= 0x1FFFFFFFu;
  r->hi &= 0x1FFFFFFFu;
  return true;
}

// Copies every slot, beyond the active count too. Commands edit this copy and hand it to
// set_table, so the live table stays as it is until a request has passed its checks.
void table(DebugWriteRange *out) {
  for (int i = 0; i < DEBUG_WTRACE_RANGES; i++) out[i] = debug_wtrace_range(i);
}

/* Sets the table; false with the error sent. */
bool set_table(int id, const DebugWriteRange *ranges, int count, bool arm) {
  // Only arming is held back during a match; deleting a range or disarming passes arm as false and
  // skips the guard.
  if (arm && debug_refuse_in_match(id, "write trace")) return false;
  if (debug_wtrace_set_ranges(ranges, count, arm)) return true;
  debug_reply_error(id, "alloc failed (watched-write ring)");
  return false;
}

}  // namespace

// Replaces the watched set with a single range: it goes into slot 0 and the count becomes 1, so
// ranges added earlier are no longer watched. Equal ends, such as lo and hi both 0x1000, give a
// count of 0 and watch nothing.
void cmd_wtrace_range(int id, const char *line) {
  DebugWriteRange r, t[DEBUG_WTRACE_RANGES];
  if (!range_keys(id, line, &r)) return;
  table(t);
  t[0] = r;
  if (!set_table(id, t, r.lo != r.hi ? 1 : 0, true)) return;
  debug_server_send_fmt("{\"id\":%d,\"ok\":true,\"lo\":\"0x%08X\",\"hi\":\"0x%08X\"}", id, r.lo, r.hi);
}

void cmd_wtrace_add(int id, const char *line) {
  const int count = debug_wtrace_range_count();
  if (count >= DEBUG_WTRACE_RANGES) return debug_reply_error(id, "max ranges reached (8)");
  DebugWriteRange r, t[DEBUG_WTRACE_RANGES];
  if (!range_keys(id, line, &r)) return;
  table(t);
  // Active ranges fill the slots from 0 without gaps, so the count is also the index of the next
  // free slot. cmd_wtrace_del keeps it that way.
  t[count] = r;
  if (!set_table(id, t, count + 1, true)) return;
  debug_server_send_fmt("{\"id\":%d,\"ok\":true,\"slot\":%d,\"lo\":\"0x%08X\",\"hi\":\"0x%08X\"}", id, count, r.lo,
                        r.hi);
}

void cmd_wtrace_del(int id, const char *line) {
  const int slot = debug_json_get_int(line, "slot", -1), count = debug_wtrace_range_count();
  if (slot < 0 || slot >= count) return debug_reply_error(id, "invalid slot");
  DebugWriteRange t[DEBUG_WTRACE_RANGES];
  table(t);
  // Closes the gap by moving later ranges down one. With four ranges and slot 1 deleted, slots 2
  // and 3 become 1 and 2, so a client must not go on using its old slot numbers. Deleting the last
  // slot moves nothing.
  memmove(t + slot, t + slot + 1, sizeof(DebugWriteRange) * (size_t)(count - slot - 1));
  t[count - 1] = debug_wtrace_range(count - 1);
  if (set_table(id, t, count - 1, false)) debug_reply_ok(id);
}

void cmd_wtrace_disarm_all(int id, const char *) {
  DebugWriteRange t[DEBUG_WTRACE_RANGES];
  table(t);
  // A count of 0 is what disarms; the addresses are still handed over with it, as the table held
  // them.
  if (set_table(id, t, 0, false)) debug_reply_ok(id);
}

void cmd_wtrace_ranges(int id, const char *) {
  std::string r;
  const int count = debug_wtrace_range_count();
  debug_text_appendf(r, "{\"id\":%d,\"ok\":true,\"count\":%d,\"ranges\":[", id, count);
  for (int i = 0; i < count; i++) {
    const DebugWriteRange w = debug_wtrace_range(i);
    debug_text_appendf(r, "%s{\"slot\":%d,\"lo\":\"0x%08X\",\"hi\":\"0x%08X\"}", i ? "," : "", i, w.lo, w.hi);
  }
  r += "]}";
  debug_server_send_line(r.c_str());
}

// Sequence numbers start at 0, so the newest is total - 1. Before the first record both oldest_seq
// and newest_seq are 0, the same as after exactly one; only total tells the two apart.
void cmd_wtrace_stats(int id, const char *) {
  const u64 total = debug_wtrace_total();
  debug_server_send_fmt(
      "{\"id\":%d,\"ok\":true,\"total\":%llu,\"capacity\":%u,\"oldest_seq\":%llu,\"newest_seq\":%llu,"
      "\"ranges\":%d}",
      id, (unsigned long long)total, DEBUG_WTRACE_RING, (unsigned long long)debug_ring_oldest(total, DEBUG_WTRACE_RING),
      (unsigned long long)(total ? total - 1 : 0), debug_wtrace_range_count());
}

void cmd_wtrace_clear(int id, const char *) {
  debug_wtrace_clear();
  debug_reply_ok(id);
}

// Formats the watched-write records that pass the address and frame filters. total and available
// describe the whole ring, emitted only the entries that passed.
void cmd_wtrace_dump(int id, const char *line) {
  if (!debug_wtrace_allocated()) return debug_reply_error(id, "trace not initialized");
  const DebugAddrFilter a = debug_addr_filter(line);
  const int frame_lo = debug_json_get_int(line, "frame_lo", -1), frame_hi = debug_json_get_int(line, "frame_hi", -1);
  const int count = debug_json_get_clamped(line, "count", 256, 1, 2048);
  // 512 bytes are allowed for each entry, which holds one even with its longest numbers. The extra
  // 256 leave room for the head and the closing text.
  const size_t budget = (size_t)count * 512;
  std::string r;
  if (!debug_text_reserve(r, budget + 256)) return debug_reply_error(id, "oom");
  const u64 total = debug_wtrace_total();
  debug_text_appendf(r, "{\"id\":%d,\"ok\":true,\"total\":%llu,\"available\":%u," DEBUG_CPU_PC_FROM "\"entries\":[", id,
                     (unsigned long long)total, (u32)debug_ring_available(total, DEBUG_WTRACE_RING));
  int emitted = 0;
  // The callback returns true to go on to the next record, so one that fails a filter is passed
  // over without using up count. It returns false once count entries are written or the text
  // reaches the budget.
  debug_ring_walk(total, DEBUG_WTRACE_RING, debug_json_get_int(line, "newest", 0) != 0, 0, [&](u64 seq) {
    const DebugWriteRecord *e = debug_wtrace_at(seq);
    // Both frame bounds are inclusive: 10 and 12 list frames 10, 11 and 12. A negative bound, the
    // default, leaves that side open, and the sign test must come before the cast to unsigned.
    if (!a.pass(e->addr) || (frame_lo >= 0 && e->frame < (u32)frame_lo) || (frame_hi >= 0 && e->frame > (u32)frame_hi))
      return true;
    debug_text_appendf(
        r,
        "%s{\"seq\":%llu,\"addr\":\"0x%08X\",\"old\":\"0x%08X\",\"new\":\"0x%08X\",\"ra\":\"0x%08X\",\"func\":\"0x%"
        "08X\","
        "\"pc\":\"0x%08X\",\"cpu_pc\":\"0x%08X\",\"sp\":\"0x%08X\",\"v0\":\"0x%08X\",\"v1\":\"0x%08X\",\"a0\":\"0x%"
        "08X\","
        "\"a1\":\"0x%08X\",\"a2\":\"0x%08X\",\"a3\":\"0x%08X\",\"t0\":\"0x%08X\",\"t1\":\"0x%08X\",\"s0\":\"0x%08X\","
        "\"s1\":\"0x%08X\",\"s2\":\"0x%08X\",\"s3\":\"0x%08X\",\"s4\":\"0x%08X\",\"s5\":\"0x%08X\",\"frame\":%u,\"w\":%"
        "u,"
        "\"dma_ch\":%d}",
        emitted++ ? "," : "", (unsigned long long)e->seq, e->addr, e->old, e->new_value, e->ra, e->func, e->pc,
        e->cpu_pc, e->sp, e->v0, e->v1, e->a0, e->a1, e->a2, e->a3, e->t0, e->t1, e->s0, e->s1, e->s2, e->s3, e->s4,
        e->s5, e->frame, e->w, e->dma_ch);
    return emitted < count && r.size() < budget;
  });
  debug_text_appendf(r, "],\"emitted\":%u}", (unsigned)emitted);
  debug_server_send_line(r.c_str());
}

// Works like cmd_wtrace_dump on the all-writes ring, with the address filter alone. Its records
// carry fewer fields, hence the budget of 200 bytes each.
void cmd_wtrace_all_dump(int id, const char *line) {
  if (!debug_wtrace_all_allocated()) return debug_reply_error(id, "wtrace_all not initialized");
  const DebugAddrFilter a = debug_addr_filter(line);
  const int count = debug_json_get_clamped(line, "count", 256, 1, 2048);
  const size_t budget = (size_t)count * 200;
  std::string r;
  if (!debug_text_reserve(r, budget + 256)) return debug_reply_error(id, "oom");
  const u64 total = debug_wtrace_all_total();
  debug_text_appendf(r, "{\"id\":%d,\"ok\":true,\"total\":%llu,\"available\":%u,\"entries\":[", id,
                     (unsigned long long)total, (u32)debug_ring_available(total, DEBUG_WTRACE_ALL_RING));
  int emitted = 0;
  debug_ring_walk(total, DEBUG_WTRACE_ALL_RING, debug_json_get_int(line, "newest", 0) != 0, 0, [&](u64 seq) {
    const DebugWriteAllRecord *e = debug_wtrace_all_at(seq);
    if (!a.pass(e->addr)) return true;
    debug_text_appendf(r,
                       "%s{\"seq\":%llu,\"addr\":\"0x%08X\",\"new\":\"0x%08X\",\"pc\":\"0x%08X\",\"ra\":\"0x%08X\","
                       "\"frame\":%u,\"w\":%u}",
                       emitted++ ? "," : "", (unsigned long long)e->seq, e->addr, e->new_value, e->pc, e->ra, e->frame,
                       e->w);
    return emitted < count && r.size() < budget;
  });
  debug_text_appendf(r, "],\"emitted\":%u}", (unsigned)emitted);
  debug_server_send_line(r.c_str());
}

void cmd_wtrace_all_stats(int id, const char *) {
  const u64 total = debug_wtrace_all_total();
  debug_server_send_fmt(
      "{\"id\":%d,\"ok\":true,\"total\":%llu,\"capacity\":%u,\"oldest_seq\":%llu,\"newest_seq\":%llu}", id,
      (unsigned long long)total, DEBUG_WTRACE_ALL_RING,
      (unsigned long long)debug_ring_oldest(total, DEBUG_WTRACE_ALL_RING), (unsigned long long)(total ? total - 1 : 0));
}

/* With "arm" 1 the ring is cleared and records from here on (allocated on
   first arming, its size in the reply); "arm" 0 stops it and keeps what it
   holds. */
void cmd_wtrace_all_reset(int id, const char *line) {
  const int arm = debug_json_get_switch(line, "arm");
  // A request without arm reads as negative: it clears the ring, gets a plain ok and leaves the
  // recording state alone. Only an explicit 0 keeps the records.
  if (arm != 0) debug_wtrace_all_clear();
  if (arm < 0) return debug_reply_ok(id);
  if (arm && debug_refuse_in_match(id, "wtrace_all_reset")) return;
  const size_t bytes = debug_wtrace_all_arm(arm == 1);
  // A size of 0 means failure only when arming; after a stop it is simply reported.
  if (arm && !bytes) return debug_reply_error(id, "alloc failed (all-writes ring, 128 MiB)");
  debug_server_send_fmt("{\"id\":%d,\"ok\":true,\"armed\":%d,\"bytes\":%zu}", id, arm, bytes);
}

// The address is stored as given; debug_watch_store masks it when comparing. Watching the same
// address twice takes two slots, and a changing store then posts two events.
void cmd_watch(int id, const char *line) {
  u32 addr = 0;
  if (!debug_json_get_hex(line, "addr", &addr)) return debug_reply_error(id, "missing addr");
  const int slot = debug_watch_add(addr);
  if (slot < 0) return debug_reply_error(id, "all watchpoint slots full (max 8)");
  debug_server_send_fmt("{\"id\":%d,\"ok\":true,\"slot\":%d,\"addr\":\"0x%08X\"}", id, slot, addr);
}

void cmd_unwatch(int id, const char *line) {
  u32 addr = 0;
  if (!debug_json_get_hex(line, "addr", &addr)) return debug_reply_error(id, "missing addr");
  // Matches the address exactly as it was given to cmd_watch, so a watch on 0x80001000 is not
  // found under 0x00001000. One call frees one slot; a duplicate watch needs a second.
  if (!debug_watch_remove(addr)) return debug_reply_error(id, "watchpoint not found");
  debug_reply_ok(id);
}
