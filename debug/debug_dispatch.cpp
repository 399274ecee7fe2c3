/*
 * Keeps two histories in memory, one of dispatches to unknown targets and one of BIOS calls, and
 * answers debug requests about them and about related state held by other modules. Each recorder
 * writes to a ring that is allocated on first use, then counts the event in a fixed hash table:
 * the ring gives recent order, the table gives counts per key. The running sequence number is both
 * the total and the next write position, so handlers find the last n records by counting back from
 * it. Asking for the unknown-dispatch summary rebuilds that table from its ring, and
 * debug_dispatch_reset empties both histories.
 */
#include "debug/debug_dispatch.h"

#include <stdio.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "core/fntrace.h"
#include "core/guest_tty.h"
#include "core/memory.h"
#include "core/psx_bios_backend.h"
#include "core/psx_bios_hle.h"
#include "core/psx_bios_image.h"
#include "core/psx_generated.h"
#include "core/psx_irq_check.h"
#include "core/psx_kernel_bless.h"
#include "debug/debug_handlers.h"
#include "debug/debug_protocol.h"
#include "debug/debug_reply.h"
#include "debug/debug_server.h"
#include "gpu/gpu_diag.h"

namespace {

// Slot of the open-addressed target table. A phys of zero marks a free slot.
struct UniqueCount {
  u32 phys;
  u64 count;
};

// One BIOS call as it was made. The current function, the frame and the exception state are
// sampled by the recorder; the other values come from its caller.
struct BiosCallRecord {
  u64 seq;
  u32 table, index, func, a0, a1, a2, a3, ra, current_func, frame;
  u8 in_exc;
};

// Slot of the call table. Here a count of zero marks a free slot, so a table or index of zero can
// still be a key.
struct BiosCallCount {
  u32 table, index;
  u64 count;
};

// Empty until the first record arrives. Handlers index it only when s_unknown_seq is above zero,
// so the two must be cleared together.
std::vector<UnknownDispatchRecord> s_unknown;
u64 s_unknown_seq;
UniqueCount s_unique[DEBUG_UNKNOWN_UNIQUE];
u32 s_unique_count;

// Follows the same rule as s_unknown: empty for as long as s_bioscall_seq is zero.
std::vector<BiosCallRecord> s_bioscall;
u64 s_bioscall_seq;
BiosCallCount s_bioscall_unique[DEBUG_BIOSCALL_UNIQUE];
u32 s_bioscall_unique_count;

/* Counts phys from its start slot; false when the table is full. */
bool count_target(u32 phys) {
  for (u32 k = 0; k < DEBUG_UNKNOWN_UNIQUE; k++) {
    // Linear probing from a start slot that ignores the low two address bits, so 0x1000 and 0x1004
    // start in neighbouring slots. The mask acts as a modulo only if the table size is a power of
    // two.
    UniqueCount &c = s_unique[((phys >> 2) + k) & (DEBUG_UNKNOWN_UNIQUE - 1)];
    if (c.phys && c.phys == phys) {
      c.count++;
      return true;
    }
    // Slots are not freed one by one, so the first free slot proves that the target is not stored
    // further along. Removing single entries would break this search.
    if (!c.phys) {
      c = UniqueCount{phys, 1};
      s_unique_count++;
      return true;
    }
  }
  return false;
}

// The smaller of the two values. Nested calls bound a count by the ring size and then by the
// requested tail.
u64 available(u64 total, u64 ring) {
  return total < ring ? total : ring;
}

// Writes into the caller's buffer, which needs 12 bytes, and returns it for direct use as a %s
// argument. Calls within one argument list need separate buffers, or the last one written would
// show everywhere.
const char *hex_of(u32 v, char *buf) {
  snprintf(buf, 12, "0x%08X", v);
  return buf;
}

}  // namespace

void debug_unknown_dispatch_record(u32 addr, u32 phys, u32 ra, u32 a0, u32 a1) {
  // The ring is allocated on the first event. If that fails, the event is dropped without an
  // exception reaching the dispatcher, and the sequence number stays put, so the next event tries
  // again.
  if (s_unknown.empty()) {
    try {
      s_unknown.assign(DEBUG_UNKNOWN_RING, UnknownDispatchRecord{});
    } catch (...) {
      return;
    }
  }
  // The masked sequence number is the slot, so new records overwrite the oldest. The ring size
  // must be a power of two, and the increment has to follow the store for record and slot to
  // agree.
  s_unknown[s_unknown_seq & (DEBUG_UNKNOWN_RING - 1)] =
      UnknownDispatchRecord{s_unknown_seq, addr, phys, ra, a0, a1, (u32)debug_server_frame_count()};
  s_unknown_seq++;
  // The result is ignored: when the table is full a new target goes uncounted there, but its
  // record is already in the ring.
  count_target(phys);
}

u64 debug_unknown_dispatch_total() {
  return s_unknown_seq;
}

// Number of occupied slots, not of all targets seen: those that found no room are missing, and a
// summary request reduces it to what the ring still holds.
u32 debug_unknown_dispatch_unique() {
  return s_unique_count;
}

void psx_bioscall_record(u32 table, u32 index, u32 func, u32 a0, u32 a1, u32 a2, u32 a3, u32 ra) {
  if (s_bioscall.empty()) {
    try {
      // Allocated on first use as for unknown dispatches, and a failure drops the call in the same
      // way without advancing the sequence number.
      s_bioscall.assign(DEBUG_BIOSCALL_RING, BiosCallRecord{});
    } catch (...) {
      return;
    }
  }
  s_bioscall[s_bioscall_seq & (DEBUG_BIOSCALL_RING - 1)] = BiosCallRecord{s_bioscall_seq,
                                                                          table,
                                                                          index,
                                                                          func,
                                                                          a0,
                                                                          a1,
                                                                          a2,
                                                                          a3,
                                                                          ra,
                                                                          g_cpu_where.func_addr,
                                                                          (u32)debug_server_frame_count(),
                                                                          (u8)(psx_get_in_exception() ? 1 : 0)};
  s_bioscall_seq++;
  // Table and index are mixed into one start slot with wrapping 32-bit arithmetic, so neighbouring
  // indices land far apart. Index 0 with table 0xA0, for example, starts at 0x28 before masking.
  const u32 start = (index * 0x9E3779B1u) ^ (table >> 2);
  // Both parts of the key must match, since different tables use the same indices. If the loop
  // ends without finding a slot, the call is left out of the counts but stays in the ring.
  for (u32 k = 0; k < DEBUG_BIOSCALL_UNIQUE; k++) {
    BiosCallCount &c = s_bioscall_unique[(start + k) & (DEBUG_BIOSCALL_UNIQUE - 1)];
    if (c.count && c.table == table && c.index == index) {
      c.count++;
      return;
    }
    if (!c.count) {
      c = BiosCallCount{table, index, 1};
      s_bioscall_unique_count++;
      return;
    }
  }
}

// Rings, sequence numbers and tables go together. Clearing a ring while its sequence number stayed
// above zero would send the handlers into an empty vector. The next event allocates the ring
// again.
void debug_dispatch_reset() {
  s_unknown.clear();
  s_unknown_seq = 0;
  for (UniqueCount &c : s_unique) c = UniqueCount{};
  s_unique_count = 0;
  s_bioscall.clear();
  s_bioscall_seq = 0;
  for (BiosCallCount &c : s_bioscall_unique) c = BiosCallCount{};
  s_bioscall_unique_count = 0;
}

// A tail of 1 or more lists single records from the ring; otherwise the reply is a summary by
// target.
void cmd_unknown_dispatch_log(int id, const char *line) {
  const int tail = debug_json_get_int(line, "tail", 0);
  if (tail >= 1) {
    const u64 n = available(available(s_unknown_seq, DEBUG_UNKNOWN_RING), (u64)tail);
    debug_server_send_fmt("{\"id\":%d,\"ok\":true,\"total\":%llu,\"unique\":%d,\"tail\":%d,\"entries\":[", id,
                          (unsigned long long)s_unknown_seq, (int)s_unique_count, (int)n);
    // Five buffers, because the five hex strings are in use at the same time within one send call.
    char a[12], p[12], r[12], x[12], y[12];
    for (u64 i = 0; i < n; i++) {
      // Walks from oldest to newest. With 10 records made and a tail of 3, the sequence numbers
      // are 7, 8 and 9.
      const UnknownDispatchRecord &e = s_unknown[(s_unknown_seq - n + i) & (DEBUG_UNKNOWN_RING - 1)];
      debug_server_send_fmt("%s{\"seq\":%llu,\"addr\":\"%s\",\"phys\":\"%s\",\"ra\":\"%s\",\"a0\":\"%s\",\"a1\":\"%s\","
                            "\"frame\":%u}",
                            i ? "," : "", (unsigned long long)e.seq, hex_of(e.addr, a), hex_of(e.phys, p),
                            hex_of(e.ra, r), hex_of(e.a0, x), hex_of(e.a1, y), e.frame);
    }
    debug_server_send_line("]}");
    return;
  }
  debug_server_send_fmt("{\"id\":%d,\"ok\":true,\"total\":%llu,\"unique\":%d,\"summary\":[", id,
                        (unsigned long long)s_unknown_seq, (int)s_unique_count);
  // Picks the largest remaining count on each pass, for at most 200 targets. Counts of 5, 9 and 2
  // come out as 9, 5, 2, and on a tie the lower slot goes first.
  for (int emitted = 0; emitted < 200; emitted++) {
    int best = -1;
    for (u32 i = 0; i < DEBUG_UNKNOWN_UNIQUE; i++)
      if (s_unique[i].phys && s_unique[i].count && (best < 0 || s_unique[i].count > s_unique[best].count)) best = (int)i;
    if (best < 0) break;
    debug_server_send_fmt("%s{\"phys\":\"0x%08X\",\"count\":%llu}", emitted ? "," : "", s_unique[best].phys,
                          (unsigned long long)s_unique[best].count);
    // Marks the target as sent, so the next pass finds the next largest. This destroys the counts,
    // which is why the table is rebuilt afterwards.
    s_unique[best].count = 0;
  }
  /* The counts are rebuilt from what the ring still holds. */
  for (UniqueCount &c : s_unique) c = UniqueCount{};
  // Must be zeroed before the recount, since count_target raises it for each new slot. A target
  // whose records have all left the ring drops out of later summaries and of "unique", while
  // "total" keeps its value.
  s_unique_count = 0;
  const u64 n = available(s_unknown_seq, DEBUG_UNKNOWN_RING);
  for (u64 i = 0; i < n; i++) count_target(s_unknown[(s_unknown_seq - n + i) & (DEBUG_UNKNOWN_RING - 1)].phys);
  debug_server_send_line("]}");
}

// Combines two separate sources: the miss figures come from this file's history, the segment
// figures from the segment-miss log.
void cmd_dispatch_stats(int id, const char *) {
  debug_server_send_fmt(
      "{\"id\":%d,\"ok\":true,\"static_hits\":%llu,\"miss_total\":%llu,\"miss_unique\":%d,"
      "\"segment_miss_total\":%llu,\"segment_miss_unique\":%u}",
      id, (unsigned long long)g_psx_dispatch.static_hits, (unsigned long long)s_unknown_seq, (int)s_unique_count,
      (unsigned long long)psx_segment_miss_total(), (unsigned)psx_segment_miss_unique());
}

/* Nothing fills the dispatch target set: every probe ends at an empty slot. */
void cmd_dispatch_check(int id, const char *line) {
  char text[32];
  debug_json_get_str(line, "addr", text, sizeof text);
  const u32 addr = (u32)strtoul(text, nullptr, 0);
  // With an empty set the answer depends on the address alone: 0 is reported as found, any other
  // value as not found.
  debug_server_send_fmt("{\"id\":%d,\"ok\":true,\"addr\":\"0x%08X\",\"found\":%s,\"total\":0}", id, addr,
                        addr == 0 ? "true" : "false");
}

// The target set stays empty, so the reply is constant: an empty list with zero counts.
void cmd_dispatch_tail(int id, const char *) {
  debug_server_send_fmt("{\"id\":%d,\"ok\":true,\"total\":0,\"count\":0,\"addrs\":[", id);
  debug_server_send_line("]}");
}

void cmd_bioscall_dump(int id, const char *line) {
  const int tail = debug_json_get_int(line, "tail", 0), index = debug_json_get_int(line, "index", -1);
  char table_text[32];
  // A missing "table" key means any table. This needs a flag of its own, because 0 is a table
  // value a client could ask for.
  const bool any_table = !debug_json_get_str(line, "table", table_text, sizeof table_text);
  const u32 table = any_table ? 0 : (u32)strtoul(table_text, nullptr, 0);
  // Shared by both reply forms. A negative index, the default, matches every index.
  auto matches = [&](u32 t, u32 i) { return (any_table || t == table) && (index < 0 || i == (u32)index); };
  int emitted = 0;
  if (tail < 1) {
    debug_server_send_fmt("{\"id\":%d,\"ok\":true,\"total\":%llu,\"unique\":%d,\"counts\":[", id,
                          (unsigned long long)s_bioscall_seq, (int)s_bioscall_unique_count);
    // Comes out in slot order, not sorted by count. The counts run from the last reset, so they
    // also cover calls that the ring no longer holds.
    for (const BiosCallCount &c : s_bioscall_unique)
      if (c.count && matches(c.table, c.index) && debug_reply_room(96))
        debug_server_send_fmt("%s{\"table\":\"0x%08X\",\"index\":%u,\"count\":%llu}", emitted++ ? "," : "", c.table,
                              c.index, (unsigned long long)c.count);
  } else {
    const u64 n = available(available(s_bioscall_seq, DEBUG_BIOSCALL_RING), (u64)tail);
    debug_server_send_fmt("{\"id\":%d,\"ok\":true,\"total\":%llu,\"tail\":%d,\"entries\":[", id,
                          (unsigned long long)s_bioscall_seq, (int)n);
    for (u64 i = 0; i < n; i++) {
      const BiosCallRecord &e = s_bioscall[(s_bioscall_seq - n + i) & (DEBUG_BIOSCALL_RING - 1)];
      // The filter runs inside the tail window: a tail of 100 looks at the last 100 calls and
      // lists those that match. An entry that no longer fits in the reply is left out, while
      // "total" and "tail" keep their values.
      if (!matches(e.table, e.index) || !debug_reply_room(320)) continue;
      debug_server_send_fmt("%s{\"seq\":%llu,\"table\":\"0x%08X\",\"index\":%u,\"func\":\"0x%08X\",\"a0\":\"0x%08X\","
                            "\"a1\":\"0x%08X\",\"a2\":\"0x%08X\",\"a3\":\"0x%08X\",\"ra\":\"0x%08X\","
                            "\"current_func\":\"0x%08X\",\"in_exc\":%u,\"frame\":%u}",
                            emitted++ ? "," : "", (unsigned long long)e.seq, e.table, e.index, e.func, e.a0, e.a1,
                            e.a2, e.a3, e.ra, e.current_func, e.in_exc, e.frame);
    }
  }
  debug_server_send_line("]}");
}

void cmd_hle_dump(int id, const char *line) {
  const int tail = debug_json_get_int(line, "tail", 0), fn = debug_json_get_int(line, "fn", -1),
            route = debug_json_get_int(line, "route", -1), since = debug_json_get_int(line, "since", -1);
  const u64 total = psx_hle_ring_seq();
  // Without a positive tail the reply is just a status line, even if "since" is given. A client
  // that reads by sequence number must therefore send a tail as well.
  if (tail <= 0) {
    // Each pointer on the way to the name is tested, so the reply says "none" when no backend is
    // active or it has no image name.
    const char *backend = psx_bios_active && psx_bios_active->image && psx_bios_active->image->image_id
                              ? psx_bios_active->image->image_id
                              : "none";
    char escaped[128];
    debug_json_escape(escaped, sizeof escaped, backend);
    debug_server_send_fmt("{\"id\":%d,\"ok\":true,\"backend\":\"%s\",\"boot_skip\":%d,\"boot_turbo_active\":%d,"
                          "\"total\":%llu}",
                          id, escaped, psx_bios_hle_boot_skip_enabled(), psx_bios_hle_boot_turbo_active(),
                          (unsigned long long)total);
    return;
  }
  u64 start;
  // "since" takes precedence over the size of the tail. A value older than the ring moves up to
  // the oldest record kept: with a ring of 1024, total 5000 and since 100, the start is 3976. A
  // value at or past the total gives an empty list.
  if (since >= 0)
    start = (u64)since + PSX_HLE_RING_SIZE < total ? total - PSX_HLE_RING_SIZE : (u64)since;
  else
    start = total - available(available(total, PSX_HLE_RING_SIZE), (u64)tail);
  debug_server_send_fmt("{\"id\":%d,\"ok\":true,\"total\":%llu,\"start\":%llu,\"entries\":[", id,
                        (unsigned long long)total, (unsigned long long)start);
  int emitted = 0, truncated = 0;
  for (u64 s = start; s < total; s++) {
    PsxHleRingEntry e;
    if (!psx_hle_ring_entry(s, &e) || (fn >= 0 && e.fn != (u32)fn) || (route >= 0 && e.route != (u32)route)) continue;
    // Tested after the filters, so "truncated" is set only when a matching entry did not fit. The
    // client can go on by sending "since" with the last sequence number plus one.
    if (!debug_reply_room(400)) {
      truncated = 1;
      break;
    }
    debug_server_send_fmt("%s{\"seq\":%llu,\"cycle\":%llu,\"cycle_last\":%llu,\"vec\":\"0x%X\",\"fn\":\"0x%02X\","
                          "\"a0\":\"0x%08X\",\"a1\":\"0x%08X\",\"a2\":\"0x%08X\",\"a3\":\"0x%08X\",\"ra\":\"0x%08X\","
                          "\"v0\":\"0x%08X\",\"repeat\":%u,\"tcb\":\"0x%08X\",\"exc\":%u,\"route\":%u}",
                          emitted++ ? "," : "", (unsigned long long)e.seq, (unsigned long long)e.cycle,
                          (unsigned long long)e.cycle_last, e.vec, e.fn, e.a0, e.a1, e.a2, e.a3, e.ra, e.v0, e.repeat,
                          e.tcb, e.exc, e.route);
  }
  debug_server_send_fmt("],\"truncated\":%d}", truncated);
}

void cmd_guest_tty_dump(int id, const char *line) {
  int tail = debug_json_get_int(line, "tail", 4096);
  // Bounds both the buffer and the reply: 65536 bytes of text already become 131072 hex digits.
  tail = tail < 0 ? 0 : tail > 65536 ? 65536 : tail;
  std::string text((size_t)tail + 1, '\0');
  u64 total = 0;
  size_t n = psx_guest_tty_snapshot(text.data(), (size_t)tail, &total);
  // Keeps the loop below inside the buffer even if the returned length is larger than the space
  // offered.
  if (n > (size_t)tail) n = (size_t)tail;
  std::string hex;
  static const char kHex[] = "0123456789abcdef";
  for (size_t i = 0; i < n; i++) {
    // Hex lets any byte pass through JSON unchanged, so "A" is sent as 41. The cast to unsigned
    // matters: a byte of 0x80 or above could otherwise be negative and index outside the digit
    // table.
    hex += kHex[(unsigned char)text[i] >> 4];
    hex += kHex[(unsigned char)text[i] & 15];
  }
  // "tail" is the number of bytes returned, half the length of "hex", and not the number
  // requested.
  debug_server_send_fmt("{\"id\":%d,\"ok\":true,\"total\":%llu,\"tail\":%llu,\"hex\":\"%s\"}", id,
                        (unsigned long long)total, (unsigned long long)n, hex.c_str());
}

void cmd_bios_info(int id, const char *) {
  const PsxBiosImage &b = psx_bios_image_active()->image;
  char image_id[96], sha[80];
  debug_json_escape(image_id, sizeof image_id, b.image_id ? b.image_id : "");
  debug_json_escape(sha, sizeof sha, b.sha256 ? b.sha256 : "");
  // Checksum reported for the BIOS in memory. "match" is 1 when it equals the word sum recorded in
  // the active image's description.
  const u32 loaded = memory_get_bios_checksum();
  debug_server_send_fmt("{\"id\":%d,\"ok\":true,\"image_id\":\"%s\",\"sha256\":\"%s\",\"crc32\":\"%08X\",\"size\":%u,"
                        "\"bundled\":%d,\"kbless_ram_lo\":\"0x%X\",\"kbless_ram_hi\":\"0x%X\",\"kbless_rom_off\":\"0x%X\","
                        "\"shell_entry_phys\":\"0x%X\",\"deliver_event_ret\":\"0x%X\",\"image_wordsum\":\"%08X\","
                        "\"loaded_wordsum\":\"%08X\",\"match\":%d}",
                        id, image_id, sha, b.crc32, b.size, (int)b.bundled, b.kbless_ram_lo, b.kbless_ram_hi,
                        b.kbless_rom_off, b.shell_entry_phys, b.deliver_event_ret, b.image_wordsum, loaded,
                        b.image_wordsum == loaded ? 1 : 0);
}

void cmd_kernel_bless(int id, const char *) {
  PsxKernelBlessStats k{};
  psx_kernel_bless_stats(&k);
  debug_server_send_fmt("{\"id\":%d,\"ok\":true,\"entries\":%llu,\"clean\":%llu,\"mismatch\":%llu,\"native_hits\":%llu,"
                        "\"verifies\":%llu,\"invalidations\":%llu,\"patch_ranges\":%llu,\"patch_skips\":%llu}",
                        id, (unsigned long long)k.entries, (unsigned long long)k.clean, (unsigned long long)k.mismatch,
                        (unsigned long long)k.native_hits, (unsigned long long)k.verifies,
                        (unsigned long long)k.invalidations, (unsigned long long)k.patch_ranges,
                        (unsigned long long)k.patch_skips);
}

// Both reply forms share this opening and the closing brackets. Each branch must therefore end
// with its array still open.
void cmd_segment_misses(int id, const char *line) {
  const int tail = debug_json_get_int(line, "tail", 0);
  const u64 total = psx_segment_miss_total();
  debug_server_send_fmt("{\"id\":%d,\"ok\":true,\"total\":%llu,\"unique\":%u,", id, (unsigned long long)total,
                        (unsigned)psx_segment_miss_unique());
  int emitted = 0;
  if (tail < 1) {
    debug_server_send_line("\"summary\":[");
    u32 pcs[200], homes[200], kinds[200];
    u64 counts[200];
    // The array length is passed as the limit, so the four parallel arrays are filled for at most
    // 200 entries, and index i describes the same miss in each.
    const int n = psx_segment_miss_summary(pcs, homes, counts, kinds, 200);
    for (int i = 0; i < n; i++)
      debug_server_send_fmt("%s{\"pc\":\"0x%08X\",\"home\":\"0x%08X\",\"count\":%llu,\"kind\":\"%s\"}",
                            emitted++ ? "," : "", pcs[i], homes[i], (unsigned long long)counts[i],
                            psx_segment_miss_kind_name(kinds[i]));
  } else {
    // Goes back 4096 records at most. With total 5000 and a tail of 100 the loop asks for records
    // 4900 to 4999.
    const u64 n = available(available(total, 4096), (u64)tail);
    debug_server_send_fmt("\"tail\":%d,\"entries\":[", (int)n);
    for (u64 i = 0; i < n; i++) {
      // Zeroed first because the result of the getter is not tested, so fields it does not fill
      // print as zero.
      PsxSegmentMissRecord r{};
      psx_segment_miss_get(&r, (u32)(total - n + i));
      debug_server_send_fmt("%s{\"seq\":%llu,\"pc\":\"0x%08X\",\"home\":\"0x%08X\",\"ra\":\"0x%08X\",\"sp\":\"0x%08X\","
                            "\"frame\":%u,\"kind\":\"%s\"}",
                            emitted++ ? "," : "", (unsigned long long)r.seq, r.target, r.resolved, r.ra, r.sp, r.frame,
                            psx_segment_miss_kind_name(r.kind));
    }
  }
  debug_server_send_line("]}");
}

// Each entry is put together from three getters that take the same index: the rectangle and first
// words, the calling context with ten stack words, and the source registers with the frame.
void cmd_a0_history(int id, const char *) {
  const int count = gpu_get_a0_count();
  debug_server_send_fmt("{\"id\":%d,\"ok\":true,\"count\":%d,\"uploads\":[", id, count);
  for (int i = 0; i < count; i++) {
    int x, y, w, h, w0, w1, words, fn, sp, ra, s1, s2, a0, a1, frame;
    u32 stk[10];
    if (!gpu_get_a0_history(i, &x, &y, &w, &h, &w0, &w1, &words)) continue;
    gpu_get_a0_extra(i, &fn, &sp, &ra, &s1, stk);
    gpu_get_a0_src(i, &s2, &a0, &a1, &frame);
    std::string st;
    char t[16];
    for (int k = 0; k < 10; k++) {
      // A quoted word with its comma takes 13 characters and a terminator, which fits the 16-byte
      // buffer.
      snprintf(t, sizeof t, "%s\"0x%08X\"", k ? "," : "", stk[k]);
      st += t;
    }
    // Addresses arrive as int and are cast back to u32 to match %X. A stored -2146435072 prints as
    // 0x80100000.
    debug_server_send_fmt("%s{\"i\":%d,\"x\":%d,\"y\":%d,\"w\":%d,\"h\":%d,\"fw0\":\"0x%08X\",\"fw1\":\"0x%08X\","
                          "\"words\":%d,\"func\":\"0x%08X\",\"sp\":\"0x%08X\",\"ra\":\"0x%08X\",\"s1\":\"0x%08X\","
                          "\"s2\":\"0x%08X\",\"a0\":\"0x%08X\",\"a1\":\"0x%08X\",\"frame\":%u,\"stk\":[%s]}",
                          i ? "," : "", i, x, y, w, h, (u32)w0, (u32)w1, words, (u32)fn, (u32)sp, (u32)ra, (u32)s1,
                          (u32)s2, (u32)a0, (u32)a1, (u32)frame, st.c_str());
  }
  debug_server_send_line("]}");
}

// Walks the history by index like the upload list, but a single getter supplies the whole entry,
// including the number of reads.
void cmd_c0_history(int id, const char *) {
  const int count = gpu_get_c0_count();
  debug_server_send_fmt("{\"id\":%d,\"ok\":true,\"count\":%d,\"reads\":[", id, count);
  for (int i = 0; i < count; i++) {
    int x, y, w, h, fn, sp, s1, w0, w1, reads;
    if (!gpu_get_c0_history(i, &x, &y, &w, &h, &fn, &sp, &s1, &w0, &w1, &reads)) continue;
    debug_server_send_fmt("%s{\"i\":%d,\"x\":%d,\"y\":%d,\"w\":%d,\"h\":%d,\"func\":\"0x%08X\",\"sp\":\"0x%08X\","
                          "\"s1\":\"0x%08X\",\"fw0\":\"0x%08X\",\"fw1\":\"0x%08X\",\"reads\":%d}",
                          i ? "," : "", i, x, y, w, h, (u32)fn, (u32)sp, (u32)s1, (u32)w0, (u32)w1, reads);
  }
  debug_server_send_line("]}");
}
