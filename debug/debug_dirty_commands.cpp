// Code the guest rewrote: the dirty-RAM interpreter's counters and per-PC
// table, its last unsupported instruction, the dirty pages as files, the
// one-shot dirty break (checked at every dispatch while armed; nothing
// pauses on it) and the instruction gate.
#include <stdio.h>
#include <stdlib.h>

#include <string>
#include <string_view>

#include "util/atomic_file.h"
#include "core/dirty_ram.h"
#include "core/dirty_ram_dispatch.h"
#include "core/interpreter.h"
#include "core/memory.h"
#include "debug/debug_files.h"
#include "debug/debug_handlers.h"
#include "debug/debug_probe.h"
#include "debug/debug_protocol.h"
#include "debug/debug_reply.h"
#include "debug/debug_server.h"
#include "debug/debug_text.h"
#include "util/crc32.h"

namespace {

// Size the statistics reply is planned for. The bitmap lists stop 64 bytes short of it, and the
// reservation adds 4096 bytes on top.
constexpr size_t kStatsReply = 65536;

// The armed range [lo, hi) together with a snapshot of the dispatch that hit it. Arming clears the
// whole struct; disarming leaves the snapshot readable.
struct DirtyBreak {
  bool active;
  u32 lo, hi;
  u64 hits;
  u32 target, ra, a0, a1, a2, a3, sp, frame;
};
DirtyBreak s_break;
// Both bounds are kept between requests, so a request may move one and leave the other as it was.
u32 s_gate_lo, s_gate_hi;

// The fallback is returned explicitly on failure, so the result does not depend on what the parser
// left in v.
u32 hex_or(const char *line, const char *key, u32 fallback) {
  u32 v = fallback;
  return debug_json_get_hex(line, key, &v) ? v : fallback;
}

// Appends one named array of bitmap words. The accessor is passed in so that the three bitmaps of
// the statistics reply share this loop and its word count.
void bitmap_words(std::string &r, const char *key, u32 (*word)(u32)) {
  debug_text_appendf(r, "\"%s\":[", key);
  const u32 n = dirty_ram_get_bitmap_word_count();
  // An element takes at most 13 characters, so stopping 64 bytes early keeps the array within
  // kStatsReply. The bracket is appended after the loop, so a shortened array is still closed.
  for (u32 i = 0; i < n && r.size() < kStatsReply - 64; i++)
    debug_text_appendf(r, "%s\"0x%08X\"", i ? "," : "", word(i));
  r += "]";
}

}  // namespace

// Lists the per-PC table a page at a time. The bounds are compared with the masked address, so
// they must be given without the segment bits, while the reply shows the address as stored.
void cmd_dirty_ram_stats(int id, const char *line) {
  const u32 lo = hex_or(line, "lo", 0), hi = hex_or(line, "hi", 0xFFFFFFFFu);
  const int skip = debug_json_get_int(line, "skip", 0);
  std::string r;
  // Memory is claimed before any text is built, so a shortage ends in a plain error reply instead
  // of a partial one.
  if (!debug_text_reserve(r, kStatsReply + 4096)) return debug_reply_error(id, "oom");
  debug_text_appendf(
      r,
      "{\"id\":%d,\"ok\":true,\"blocks_run\":%llu,\"insns_run\":%llu,\"aborts\":%llu,\"guard_yields\":%llu,"
      "\"native_handoffs\":%llu,\"dirty_bitmap\":\"0x%08X\",\"per_pc\":[",
      id, (unsigned long long)g_dirty_dispatch_diag.blocks_run, (unsigned long long)g_interp.insns_run,
      (unsigned long long)g_interp.aborts, (unsigned long long)g_dirty_dispatch_diag.guard_yields,
      (unsigned long long)g_dirty_dispatch_diag.native_handoffs, dirty_ram_get_bitmap());
  int matching = 0, skipped = 0, emitted = 0;
  const PsxDirtyPcEntry *table = dirty_ram_pc_table();
  for (u32 i = 0; i < PSX_DIRTY_PC_TABLE; i++) {
    const PsxDirtyPcEntry &e = table[i];
    // Drops the top three bits, so the mirrors of one location compare alike: 0x80012340 becomes
    // 0x00012340.
    const u32 pc = e.address & 0x1FFFFFFFu;
    if (!e.address || !e.dispatches || pc < lo || pc >= hi) continue;
    // Counted before the skip and the size cap, so the client learns how much there is in total.
    // With 900 matches, skip 0 and 400 emitted, the next request uses skip 400. This relies on
    // walking the table in the same order each time.
    matching++;
    if (skipped < skip) {
      skipped++;
      continue;
    }
    // Continues instead of breaking, so the remaining entries are still counted as matching after
    // the text is full.
    if (r.size() > 63487) continue;
    debug_text_appendf(r,
                       "%s{\"pc\":\"0x%08X\",\"hits\":%llu,\"insns\":%llu,\"entries\":%llu,\"occ_crc\":\"0x%08X\","
                       "\"occ_ok\":%u,\"ext_ra\":\"0x%08X\"}",
                       emitted++ ? "," : "", e.address, (unsigned long long)e.dispatches, (unsigned long long)e.insns,
                       (unsigned long long)e.fresh, e.resident_crc, (unsigned)e.resident, e.last_ra);
  }
  debug_text_appendf(r, "],\"per_pc_matching\":%d,\"per_pc_skipped\":%d,\"per_pc_emitted\":%d,", matching, skipped,
                     emitted);
  bitmap_words(r, "dirty_bitmap_words", dirty_ram_get_bitmap_word);
  // Both start at zero, so the reply prints defined values whatever the call below fills in.
  u64 mismatches = 0;
  PsxTextMismatchInfo last{};
  dirty_ram_text_exact_mismatch_stats(&mismatches, &last);
  debug_text_appendf(r,
                     ",\"text_native_blocked\":%llu,\"text_diverged_pages\":%u,\"text_exact_mismatches\":%llu,"
                     "\"text_exact_last_range\":\"0x%08X\",\"text_exact_last_len\":%u,"
                     "\"text_exact_last_mismatch\":\"0x%08X\",\"text_exact_last_live\":%u,\"text_exact_last_ref\":%u,",
                     (unsigned long long)dirty_ram_text_native_blocked(), dirty_ram_text_diverged_pages(),
                     (unsigned long long)mismatches, last.start, last.length, last.address, last.live, last.reference);
  bitmap_words(r, "text_modified_bitmap_words", dirty_ram_text_modified_bitmap_word);
  r += ",";
  bitmap_words(r, "text_diverged_bitmap_words", dirty_ram_text_diverged_bitmap_word);
  r += "}\n";
  debug_server_send_line(r.c_str());
}

void cmd_dirty_ram_unsupported(int id, const char *) {
  const PsxDirtyUnsupported &u = g_dirty_dispatch_diag.last_unsupported;
  // The reason is a pointer that may be null, which becomes an empty string. It is escaped because
  // it goes between JSON quotes.
  char reason[256];
  debug_json_escape(reason, sizeof reason, u.reason ? u.reason : "");
  debug_server_send_fmt(
      "{\"id\":%d,\"ok\":true,\"aborts\":%llu,\"midblock\":%llu,\"entry\":\"0x%08X\","
      "\"entry_ra\":\"0x%08X\",\"entry_sp\":\"0x%08X\",\"entry_insns\":%u,\"last_pc\":\"0x%08X\","
      "\"last_insn\":\"0x%08X\",\"reason\":\"%s\"}\n",
      id, (unsigned long long)g_interp.aborts, (unsigned long long)g_dirty_dispatch_diag.unsupported_midblock, u.entry,
      u.entry_ra, u.entry_sp, (u32)u.insns, u.pc, u.word, reason);
}

/* Every run of dirty pages from page lo>>12 on, as "<crc>.bin" files in the
   debug folder's "dir" (a failed write is an error: nothing half-written). */
void cmd_overlay_dump(int id, const char *line) {
  char text[32], dir[512];
  // Base 0 accepts both hexadecimal with 0x and decimal. The shift rounds down to a 4096-byte
  // page: 0x12345 starts at page 18. Without "lo" the scan starts at page 152, address 0x98000.
  const u32 start = debug_json_get_str(line, "lo", text, sizeof text) ? (u32)strtoul(text, nullptr, 0) >> 12 : 152;
  if (!debug_json_get_str(line, "dir", dir, sizeof dir) || !dir[0]) snprintf(dir, sizeof dir, "overlays");
  const u32 pages = memory_get_ram_bytes() >> 12, words = dirty_ram_get_bitmap_word_count();
  const u8 *ram = memory_get_ram_ptr();
  // One bit per page, 32 pages per word: page 152 is bit 24 of word 4. Pages beyond the bitmap
  // count as not dirty, which also keeps the accessor from being asked for a word past the end.
  auto dirty = [&](u32 page) { return page / 32 < words && (dirty_ram_get_bitmap_word(page / 32) >> (page % 32) & 1); };
  std::string r;
  if (!debug_text_reserve(r, 65536)) return debug_reply_error(id, "oom");
  debug_text_appendf(r, "{\"id\":%d,\"ok\":true,\"regions\":[", id);
  int listed = 0;
  for (u32 page = start; page < pages;) {
    if (!dirty(page)) {
      page++;
      continue;
    }
    const u32 first = page;
    while (page < pages && dirty(page)) page++;
    // page now stands one past the run, so the size needs no correction. Dirty pages 152 to 154
    // give address 0x98000 and size 0x3000.
    const u32 addr = first << 12, size = (page - first) << 12, crc = crc32_compute(ram + addr, size);
    char name[16];
    // The name comes from the content, so two runs with equal bytes get the same name and share a
    // file, though both are listed with their own address.
    snprintf(name, sizeof name, "%08X.bin", crc);
    const std::string relative = std::string(dir) + "/" + name;
    std::string full, error;
    const char *reason = nullptr;
    // A failure on one run ends the command with an error alone. Files written for earlier runs
    // stay in place, but the list of them is not sent.
    if (!debug_files_resolve(relative.c_str(), nullptr, &full, &reason)) return debug_reply_error(id, reason);
    if (!MorvathenV4::write_file_atomically(full, std::string_view((const char *)ram + addr, size), &error))
      return debug_reply_error(id, error.c_str());
    debug_text_appendf(r, "%s{\"addr\":\"0x%08X\",\"size\":%u,\"crc32\":\"0x%08X\",\"file\":\"%s\"}",
                       listed++ ? "," : "", addr, size, crc, name);
  }
  r += "]}\n";
  debug_server_send_line(r.c_str());
}

void cmd_dirty_break_range(int id, const char *line) {
  u32 lo = 0, hi = 0;
  if (!debug_json_get_hex(line, "lo", &lo)) return debug_reply_error(id, "missing lo");
  if (!debug_json_get_hex(line, "hi", &hi)) return debug_reply_error(id, "missing hi");
  // The checks come before s_break is touched, so a rejected request leaves an earlier break
  // armed. An empty range is rejected because hi is exclusive.
  if (lo >= hi) return debug_reply_error(id, "invalid range");
  // Clears the hit count and registers of the previous break, so that a later state query cannot
  // mix two breaks.
  s_break = DirtyBreak{};
  s_break.active = true;
  s_break.lo = lo;
  s_break.hi = hi;
  // Called after the flag has changed, so whatever it derives from debug_dirty_break_armed sees
  // the new value.
  debug_probe_refresh();
  debug_server_send_fmt("{\"id\":%d,\"ok\":true,\"active\":true,\"lo\":\"0x%08X\",\"hi\":\"0x%08X\"}", id, lo, hi);
}

void cmd_dirty_break_clear(int id, const char *) {
  // Drops just the flag: range, hit count and captured registers remain available to
  // dirty_break_state.
  s_break.active = false;
  debug_probe_refresh();
  debug_reply_ok(id);
}

void cmd_dirty_break_state(int id, const char *) {
  const DirtyBreak &b = s_break;
  debug_server_send_fmt(
      "{\"id\":%d,\"ok\":true,\"active\":%s,\"lo\":\"0x%08X\",\"hi\":\"0x%08X\",\"hits\":%llu,"
      "\"target\":\"0x%08X\",\"ra\":\"0x%08X\",\"a0\":\"0x%08X\",\"a1\":\"0x%08X\",\"a2\":\"0x%08X\","
      "\"a3\":\"0x%08X\",\"sp\":\"0x%08X\",\"frame\":%u,\"paused\":false}",
      id, b.active ? "true" : "false", b.lo, b.hi, (unsigned long long)b.hits, b.target, b.ra, b.a0, b.a1, b.a2,
      b.a3, b.sp, b.frame);
}

bool debug_dirty_break_armed() {
  return s_break.active;
}

// Returns 1 on the dispatch that hits and 0 otherwise. The target is compared as given, with no
// masking, so the armed range must use the same address form. With the range 0x80010000 to
// 0x80010010, a target of 0x80010010 does not hit.
int debug_server_dirty_break_maybe_pause(u32 target, const CPUState *cpu) {
  if (!s_break.active || target < s_break.lo || target >= s_break.hi) return 0;
  const u32 *g = cpu ? cpu->gpr : nullptr;
  // A null cpu still counts as a hit, with zeros recorded for its registers.
  auto reg = [&](int r) { return g ? g[r] : 0u; };
  s_break.hits++;
  // Disarms itself, so the snapshot keeps the first hit and hits is 0 or 1 until the next arming.
  s_break.active = false;
  s_break.target = target;
  // These are MIPS register numbers: 31 is ra, 4 to 7 are a0 to a3, and 29 is sp.
  s_break.ra = reg(31), s_break.a0 = reg(4), s_break.a1 = reg(5), s_break.a2 = reg(6), s_break.a3 = reg(7);
  s_break.sp = reg(29);
  s_break.frame = (u32)debug_server_frame_count();
  return 1;
}

void cmd_dirty_insn_gate(int id, const char *line) {
  // The current bounds serve as fallbacks, so a request with neither key just reads the gate.
  s_gate_lo = hex_or(line, "lo", s_gate_lo);
  s_gate_hi = hex_or(line, "hi", s_gate_hi);
  debug_server_send_fmt("{\"id\":%d,\"ok\":true,\"gate_lo\":\"0x%08X\",\"gate_hi\":\"0x%08X\"}\n", id, s_gate_lo,
                        s_gate_hi);
}
