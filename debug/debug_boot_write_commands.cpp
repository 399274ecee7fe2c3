// The boot-range and transition write rings: the stores inside the ranges
// PSX_WTRACE_BOOT_RANGES gave, from the server's start.
#include <memory>
#include <new>
#include <string>

#include "debug/debug_handlers.h"
#include "debug/debug_protocol.h"
#include "debug/debug_reply.h"
#include "debug/debug_server.h"
#include "debug/debug_text.h"
#include "debug/debug_write_trace.h"
#include "debug/debug_write_walk.h"

namespace {

// The first caps how many entries one dump may ask for; the second is how many value changes a
// summary keeps per address.
constexpr int kBootDumpMax = 1024, kTransitions = 8;

/* The environment list's part of both stats replies. */
std::string env_keys() {
  char error[128];
  debug_json_escape(error, sizeof error, debug_wtrace_env_error());
  std::string out;
  debug_text_appendf(out, "\"env_ranges\":%d,\"env_error\":\"%s\"", debug_wtrace_env_ranges(), error);
  return out;
}

/* One address of the boot summary. */
struct BootAggregate {
  u32 addr;
  // The first_ fields are set once by the address's first record in the walk, the last_ fields by
  // every record, so with a single write both sets agree.
  u64 writes, first_seq, last_seq;
  u32 first_new, last_new, first_pc, last_pc, first_ra, last_ra, first_func, last_func, first_frame, last_frame;
  u8 first_w, last_w;
  u32 nonzero_writes, min_new, max_new, or_new;
  bool has_ff, has_ffff;
  // Meaningful only when nonzero_writes is above 0; the summary leaves these keys out otherwise.
  u64 first_nonzero_seq;
  u32 first_nonzero_new, first_nonzero_pc, first_nonzero_frame;
  // The array keeps the first eight values, while the count goes on past them and so tells how
  // many were left out.
  u32 transitions[kTransitions], transition_count;
};

// Folds one record into its group; records must arrive in the order they are to be summarised. The
// values 0, 5, 5, 0 give writes 4, nonzero_writes 2, or_new 5, transitions 0, 5, 0 and a
// transition_count of 3.
void aggregate(BootAggregate &g, const DebugWriteRecord &e, bool first) {
  if (first) {
    // The groups come from a plain array new and start uninitialised, so the first record has to
    // clear everything before the counters below are increased.
    g = BootAggregate{};
    g.addr = e.addr;
    g.first_seq = e.seq, g.first_new = e.new_value, g.first_pc = e.pc, g.first_ra = e.ra, g.first_func = e.func;
    g.first_frame = e.frame, g.first_w = e.w;
    g.min_new = g.max_new = e.new_value;
    g.transitions[0] = e.new_value;
    // The first value counts as a transition, so transition_count is at least 1 for every group.
    g.transition_count = 1;
  } else if (e.new_value != g.last_new) {
    if (g.transition_count < kTransitions) g.transitions[g.transition_count] = e.new_value;
    g.transition_count++;
  }
  g.writes++;
  // Must follow the comparison above, which still needs the previous value in last_new.
  g.last_seq = e.seq, g.last_new = e.new_value, g.last_pc = e.pc, g.last_ra = e.ra, g.last_func = e.func;
  g.last_frame = e.frame, g.last_w = e.w;
  g.min_new = e.new_value < g.min_new ? e.new_value : g.min_new;
  g.max_new = e.new_value > g.max_new ? e.new_value : g.max_new;
  g.or_new |= e.new_value;
  // Tests the whole stored value, not its bytes: 0x12FF sets neither flag, and 0xFFFF sets only
  // has_ffff.
  g.has_ff = g.has_ff || e.new_value == 0xFFu;
  g.has_ffff = g.has_ffff || e.new_value == 0xFFFFu;
  // The short circuit keeps zero writes out of the count, and the post-increment makes the body
  // run for the first nonzero write only.
  if (e.new_value && !g.nonzero_writes++) {
    g.first_nonzero_seq = e.seq, g.first_nonzero_new = e.new_value, g.first_nonzero_pc = e.pc;
    g.first_nonzero_frame = e.frame;
  }
}

const char *yes(bool b) {
  return b ? "true" : "false";
}

}  // namespace

// Lists the records of the boot ring that pass the address filter, up to count of them, with the
// registers captured at each store.
void cmd_wtrace_boot_dump(int id, const char *line) {
  if (!debug_wtrace_boot_allocated()) return debug_reply_error(id, "boot trace not initialized");
  const DebugAddrFilter a = debug_addr_filter(line);
  const int asked = debug_json_get_int(line, "count", 256);
  // Out-of-range requests are pulled to the nearest limit instead of refused: 0 gives 1 entry and
  // 5000 gives 1024.
  const int count = asked < 1 ? 1 : asked > kBootDumpMax ? kBootDumpMax : asked;
  const size_t budget = (size_t)count * 512;
  std::string r;
  if (!debug_text_reserve(r, budget + 256)) return debug_reply_error(id, "oom");
  const u32 stored = debug_wtrace_boot_stored();
  debug_text_appendf(r, "{\"id\":%d,\"ok\":true,\"total\":%llu,\"stored\":%u," DEBUG_CPU_PC_FROM "\"entries\":[", id,
                     (unsigned long long)debug_wtrace_boot_total(), stored);
  int emitted = 0;
  // Walks the stored number of records, not the running total, because the index is used directly
  // to fetch a record. Returning true from the callback goes on, false ends the walk.
  debug_ring_walk(stored, DEBUG_WTRACE_BOOT_RING, debug_json_get_int(line, "newest", 0) != 0, 0, [&](u64 i) {
    const DebugWriteRecord *e = debug_wtrace_boot_at((u32)i);
    // A filtered record does not use up count, so the walk looks further for matches.
    if (!a.pass(e->addr)) return true;
    debug_text_appendf(
        r,
        "%s{\"seq\":%llu,\"addr\":\"0x%08X\",\"old\":\"0x%08X\",\"new\":\"0x%08X\",\"ra\":\"0x%08X\","
        "\"func\":\"0x%08X\",\"pc\":\"0x%08X\",\"cpu_pc\":\"0x%08X\",\"sp\":\"0x%08X\",\"v0\":\"0x%08X\","
        "\"v1\":\"0x%08X\",\"a0\":\"0x%08X\",\"a1\":\"0x%08X\",\"a2\":\"0x%08X\",\"a3\":\"0x%08X\","
        "\"t0\":\"0x%08X\",\"t1\":\"0x%08X\",\"frame\":%u,\"w\":%u}",
        emitted++ ? "," : "", (unsigned long long)e->seq, e->addr, e->old, e->new_value, e->ra, e->func, e->pc,
        e->cpu_pc, e->sp, e->v0, e->v1, e->a0, e->a1, e->a2, e->a3, e->t0, e->t1, e->frame, e->w);
    // Checked after an entry has been added, so the text can pass the budget by at most one entry
    // and the JSON is not cut in the middle.
    return emitted < count && r.size() < budget;
  });
  debug_text_appendf(r, "],\"emitted\":%u}", (unsigned)emitted);
  debug_server_send_line(r.c_str());
}

// Groups the stored boot records by address and prints one entry per address, in the order the
// addresses first appear.
void cmd_wtrace_boot_summary(int id, const char *line) {
  const DebugAddrFilter a = debug_addr_filter(line);
  const int max_addrs = debug_json_get_clamped(line, "max_addrs", 256, 1, 1024);
  // The nothrow form turns a failed allocation into a null pointer and an error reply instead of
  // an exception.
  std::unique_ptr<BootAggregate[]> groups(new (std::nothrow) BootAggregate[max_addrs]);
  if (!groups) return debug_reply_error(id, "oom");
  int distinct = 0;
  bool overflow = false;
  const u32 stored = debug_wtrace_boot_stored();
  for (u32 i = 0; i < stored; i++) {
    const DebugWriteRecord &e = *debug_wtrace_boot_at(i);
    if (!a.pass(e.addr)) continue;
    int k = 0;
    while (k < distinct && groups[k].addr != e.addr) k++;
    // A full table refuses new addresses but keeps counting the known ones, so the walk goes on.
    // With max_addrs 1 and writes to A, B, A, the reply holds A with 2 writes and overflow true.
    if (k == distinct && distinct == max_addrs) {
      overflow = true;
      continue;
    }
    // k equal to distinct marks a new address; distinct may only grow after this call, which uses
    // the comparison to decide whether to start the group afresh.
    aggregate(groups[k], e, k == distinct);
    if (k == distinct) distinct++;
  }
  // With no matching record this is 0, the loop below does not run and the entries list comes out
  // empty.
  const size_t limit = (size_t)distinct * 768;
  std::string r;
  if (!debug_text_reserve(r, limit + 512)) return debug_reply_error(id, "oom");
  debug_text_appendf(r,
                     "{\"id\":%d,\"ok\":true,\"total\":%llu,\"stored\":%u,\"distinct\":%d,\"overflow\":%s,"
                     "\"entries\":[",
                     id, (unsigned long long)debug_wtrace_boot_total(), stored, distinct, yes(overflow));
  // The text limit can end the list early, so a reader should compare the number of entries with
  // "distinct".
  for (int k = 0; k < distinct && r.size() < limit; k++) {
    const BootAggregate &g = groups[k];
    debug_text_appendf(
        r,
        "%s{\"addr\":\"0x%08X\",\"writes\":%llu,\"first_seq\":%llu,\"last_seq\":%llu,\"first_new\":\"0x%08X\","
        "\"last_new\":\"0x%08X\",\"first_pc\":\"0x%08X\",\"last_pc\":\"0x%08X\",\"first_ra\":\"0x%08X\","
        "\"last_ra\":\"0x%08X\",\"first_func\":\"0x%08X\",\"last_func\":\"0x%08X\",\"first_frame\":%u,"
        "\"last_frame\":%u,\"first_w\":%u,\"last_w\":%u,\"nonzero_writes\":%u,\"min_new\":\"0x%08X\","
        "\"max_new\":\"0x%08X\",\"or_new\":\"0x%08X\",\"has_ff\":%s,\"has_ffff\":%s",
        k ? "," : "", g.addr, (unsigned long long)g.writes, (unsigned long long)g.first_seq,
        (unsigned long long)g.last_seq, g.first_new, g.last_new, g.first_pc, g.last_pc, g.first_ra, g.last_ra,
        g.first_func, g.last_func, g.first_frame, g.last_frame, g.first_w, g.last_w, g.nonzero_writes, g.min_new,
        g.max_new, g.or_new, yes(g.has_ff), yes(g.has_ffff));
    if (g.nonzero_writes)
      debug_text_appendf(r,
                         ",\"first_nonzero_seq\":%llu,\"first_nonzero_new\":\"0x%08X\",\"first_nonzero_pc\":\"0x%08X\","
                         "\"first_nonzero_frame\":%u",
                         (unsigned long long)g.first_nonzero_seq, g.first_nonzero_new, g.first_nonzero_pc,
                         g.first_nonzero_frame);
    r += ",\"transitions\":[";
    // Bounds the read to the slots that exist: an address with 20 changes prints 8 values and a
    // transition_count of 20.
    const u32 shown = g.transition_count < kTransitions ? g.transition_count : kTransitions;
    for (u32 t = 0; t < shown && r.size() < limit + 448; t++)
      debug_text_appendf(r, "%s\"0x%08X\"", t ? "," : "", g.transitions[t]);
    debug_text_appendf(r, "],\"transition_count\":%u}", g.transition_count);
  }
  r += "]}";
  debug_server_send_line(r.c_str());
}

void cmd_wtrace_boot_stats(int id, const char *) {
  const u64 total = debug_wtrace_boot_total();
  const u32 stored = debug_wtrace_boot_stored();
  // newest_seq is total - 1, and the test for 0 stops the unsigned subtraction from wrapping. An
  // empty ring therefore shows 0, just like a ring with one record, and "total" tells them apart.
  // The string from env_keys is a temporary that lives until the call has finished.
  debug_server_send_fmt(
      "{\"id\":%d,\"ok\":true,\"total\":%llu,\"stored\":%u,\"capacity\":%u,\"newest_seq\":%llu,\"ranges\":%d,"
      "\"full\":%s,%s}",
      id, (unsigned long long)total, stored, DEBUG_WTRACE_BOOT_RING, (unsigned long long)(total ? total - 1 : 0),
      debug_wtrace_env_ranges(), yes(stored >= DEBUG_WTRACE_BOOT_RING), env_keys().c_str());
}

void cmd_wtrace_boot_reset(int id, const char *) {
  debug_wtrace_boot_reset();
  debug_reply_ok(id);
}

// Works like the boot dump, but addresses records by their 64-bit sequence number and accepts a
// lower bound, seq_lo, from which a client can continue.
void cmd_wtrace_trans_dump(int id, const char *line) {
  if (!debug_wtrace_trans_allocated()) return debug_reply_error(id, "wtrace_trans not initialized");
  const DebugAddrFilter a = debug_addr_filter(line);
  const int count = debug_json_get_clamped(line, "count", 256, 1, 2048);
  // count is at least 1 here, so the subtraction cannot wrap; the smallest budget is 256.
  const size_t budget = (size_t)count * 448 - 192;
  std::string r;
  if (!debug_text_reserve(r, (size_t)count * 448 + 256)) return debug_reply_error(id, "oom");
  const u64 total = debug_wtrace_trans_total();
  // Stays 0, meaning no lower bound, when the request has no seq_lo.
  u64 seq_lo = 0;
  debug_json_get_u64(line, "seq_lo", &seq_lo);
  debug_text_appendf(r, "{\"id\":%d,\"ok\":true,\"total\":%llu,\"available\":%llu,\"entries\":[", id,
                     (unsigned long long)total,
                     (unsigned long long)debug_ring_available(total, DEBUG_WTRACE_TRANS_RING));
  int emitted = 0;
  const bool newest = debug_json_get_int(line, "newest", 0) != 0;
  // A seq_lo past the end is lowered to total: 900 with a total of 500 becomes 500, which lies
  // just after the newest record, number 499.
  debug_ring_walk(total, DEBUG_WTRACE_TRANS_RING, newest, seq_lo < total ? seq_lo : total, [&](u64 seq) {
    const DebugWriteTransRecord *e = debug_wtrace_trans_at(seq);
    if (!a.pass(e->addr)) return true;
    debug_text_appendf(r,
                       "%s{\"seq\":%llu,\"addr\":\"0x%08X\",\"old\":\"0x%08X\",\"new\":\"0x%08X\",\"pc\":\"0x%08X\","
                       "\"func\":\"0x%08X\",\"ra\":\"0x%08X\",\"sp\":\"0x%08X\",\"s0\":\"0x%08X\",\"s1\":\"0x%08X\","
                       "\"s2\":\"0x%08X\",\"s3\":\"0x%08X\",\"stk20\":\"0x%08X\",\"stk40\":\"0x%08X\",\"frame\":%u,"
                       "\"w\":%u}",
                       emitted++ ? "," : "", (unsigned long long)e->seq, e->addr, e->old, e->new_value, e->pc, e->func,
                       e->ra, e->sp, e->s0, e->s1, e->s2, e->s3, e->stk20, e->stk40, e->frame, e->w);
    return emitted < count && r.size() < budget;
  });
  debug_text_appendf(r, "],\"emitted\":%d}", emitted);
  debug_server_send_line(r.c_str());
}

// Reports oldest_seq beside newest_seq, so a client can see which sequence numbers the ring still
// holds before it asks for a dump.
void cmd_wtrace_trans_stats(int id, const char *) {
  const u64 total = debug_wtrace_trans_total();
  debug_server_send_fmt(
      "{\"id\":%d,\"ok\":true,\"total\":%llu,\"capacity\":%u,\"oldest_seq\":%llu,\"newest_seq\":%llu,\"ranges\":%d,"
      "%s}",
      id, (unsigned long long)total, DEBUG_WTRACE_TRANS_RING,
      (unsigned long long)debug_ring_oldest(total, DEBUG_WTRACE_TRANS_RING),
      (unsigned long long)(total ? total - 1 : 0), debug_wtrace_env_ranges(), env_keys().c_str());
}

void cmd_wtrace_trans_reset(int id, const char *) {
  debug_wtrace_trans_reset();
  debug_reply_ok(id);
}
