// Probes: the device register read and write traces, the PC probe, the
// cycle watch, the probe trace and the register watches. The PC probe and
// the cycle watch see every dispatch target while armed (function
// granularity: a probed address is hit when a dispatch enters it); nothing
// reports probe points or register loads, so those list nothing.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <string>

#include "config/host_options.h"
#include "core/psx_cycles.h"
#include "core/psx_debug_hooks.h"
#include "debug/debug_handlers.h"
#include "debug/debug_match_guard.h"
#include "debug/debug_mmio_trace.h"
#include "debug/debug_probe.h"
#include "debug/debug_protocol.h"
#include "debug/debug_reply.h"
#include "debug/debug_server.h"
#include "debug/debug_text.h"

namespace {

// The ring size is also the upper limit for the number of hits a watch may ask for, so a watch
// disarms before its ring can wrap.
constexpr int kPcSlots = 16, kCycRing = 1024;

/* Guest code addresses of the game's intro sequence. */
const u32 kPreset2[] = {0x80044580, 0x800440A0, 0x80044120, 0x80044154, 0x800441A8, 0x800441C0, 0x80044268, 0x80044DA4};
const u32 kPreset3[] = {0x8006A52C, 0x8006A564, 0x8006A57C, 0x8006A590, 0x8006A5B4, 0x8006A610, 0x8006A69C, 0x8006A6B8};
const u32 kPreset4[] = {0x8006A608, 0x80023094, 0x80053E10, 0x800440A0, 0x80044580,
                        0x800441A8, 0x80052F98, 0x800444EC, 0x80044DA4};
const u32 kPreset5[] = {0x8006AAF0, 0x8006AB58, 0x8006ACE0, 0x8006A52C, 0x8006A608, 0x8006AE90, 0x8006AD20, 0x80044580};
const u32 kPresetAny[] = {0x80044580, 0x80044C80, 0x80044CB0, 0x80044CDC, 0x80044D10,
                          0x80044D18, 0x80044DA4, 0x80044E58, 0x80044EC8};

/* What a probed dispatch saw: t0, fp and v0 at the entry and the host
   frame (the game-state words of the record are not known here: 0). */
struct PcSeen {
  u32 pc, frame, t0, fp, v0, mode, depth, ot_base, ot_index;
};

// One probed address, in physical form. Each hit adds to exactly one of the two t0 counts, and
// last holds the most recent hit.
struct PcSlot {
  u32 pc;
  u64 count;
  u32 t0_zero, t0_nonzero;
  PcSeen last;
};

struct PcProbe {
  PcSlot slots[kPcSlots];
  int n;
  // Must not exceed the 64 places of samples, since pc_hit tests against this limit and not the
  // array's size. The callers pass 48 or a value clamped to 1 to 64.
  u32 sample_max = 32;
  bool armed;
  PcSeen samples[64];
  u32 samples_n;
};
PcProbe s_pc;

struct CycHit {
  u32 hit_index, pc;
  u64 cycles;
};

struct CycWatch {
  // An end_phys of 0 marks an anchor-only watch; otherwise arrivals at anchor and end are paired.
  u32 anchor, anchor_phys, end, end_phys, max_hits = 16;
  bool armed, in_region;
  u64 region_start;
  // Physical addresses are at most 0x1FFFFFFF, so this start value matches none of them and the
  // first arrival is not taken for a repeat.
  u32 hits, last_phys = 0xFFFFFFFFu;
  u64 last_cycle = ~0ull;
};
CycWatch s_cyc;
CycHit s_cyc_ring[kCycRing];

// Registers 8, 30 and 2 are t0, fp and v0 in the MIPS convention. They are read at dispatch,
// before the target has run.
void pc_hit(PcSlot &slot, const CPUState *ctx) {
  const u32 *g = ctx->gpr;
  const PcSeen seen{slot.pc, (u32)debug_server_frame_count(), g[8], g[30], g[2], 0, 0, 0, 0};
  slot.count++;
  (seen.t0 ? slot.t0_nonzero : slot.t0_zero)++;
  slot.last = seen;
  // The samples keep the first hits over all slots and then stop, while the counts and last go on
  // being updated.
  if (s_pc.samples_n < s_pc.sample_max) s_pc.samples[s_pc.samples_n++] = seen;
}

void cyc_record(u32 phys, u64 value) {
  s_cyc_ring[s_cyc.hits % kCycRing] = CycHit{s_cyc.hits, phys, value};
  // A full watch disarms itself here but leaves the hook flag alone; debug_probe_dispatch notices
  // the change and refreshes it.
  if (++s_cyc.hits >= s_cyc.max_hits) s_cyc.armed = false;
}

/* An arrival at phys at cycle c: a region watch times anchor to end, an
   anchor-only watch keeps the cycle count of each arrival. */
void cyc_arrival(u32 phys, u64 c) {
  // The same address at the same cycle count is taken as one arrival, so a dispatch seen twice is
  // recorded once.
  if (phys == s_cyc.last_phys && c == s_cyc.last_cycle) return;
  s_cyc.last_phys = phys;
  s_cyc.last_cycle = c;
  // An anchor at cycle 1000 and an end at 1450 record 450. A second anchor inside an open region
  // does not restart it, and an end without an open region is ignored. If anchor and end are the
  // same address, arrivals open and close the region in turn.
  if (s_cyc.end_phys) {
    if (!s_cyc.in_region && phys == s_cyc.anchor_phys) {
      s_cyc.in_region = true;
      s_cyc.region_start = c;
    } else if (s_cyc.in_region && phys == s_cyc.end_phys) {
      s_cyc.in_region = false;
      cyc_record(phys, c - s_cyc.region_start);
    }
  } else if (phys == s_cyc.anchor_phys) {
    if (s_cyc.hits < s_cyc.max_hits)
      cyc_record(phys, c);
    else
      s_cyc.armed = false;
  }
}

// The watched values are kept between commands, so a request without new ones reports those set
// before.
u32 s_ra_watch;
u32 s_s3_lo, s_s3_hi, s_s3_excl;

void pc_add(u32 pc) {
  // Dispatch targets are compared in physical form, so the addresses must be stored that way:
  // 0x80044580 and 0xA0044580 share the slot 0x00044580.
  pc &= 0x1FFFFFFFu;
  // Zero, repeats and addresses beyond the 16 slots are dropped without an error. The n_pcs of the
  // arm reply shows how many were taken.
  if (!pc || s_pc.n >= kPcSlots) return;
  for (int i = 0; i < s_pc.n; i++)
    if (s_pc.slots[i].pc == pc) return;
  s_pc.slots[s_pc.n++].pc = pc;
}

template <size_t N>
void pc_add_all(const u32 (&list)[N]) {
  for (u32 pc : list) pc_add(pc);
}

// Each number adds its list to the slots already taken. 0 adds nothing, and a number without a
// list of its own, such as 1 or 9, gets the general list.
void pc_add_preset(int qv) {
  switch (qv) {
    case 0:
      return;
    case 2:
      return pc_add_all(kPreset2);
    case 3:
      return pc_add_all(kPreset3);
    case 4:
      return pc_add_all(kPreset4);
    case 5:
      return pc_add_all(kPreset5);
    default:
      return pc_add_all(kPresetAny);
  }
}

/* A list of numbers of any base split at commas, blanks and line ends. */
void pc_add_text(const char *text) {
  for (const char *p = text; *p;) {
    while (*p && strchr(", \t\r\n", *p)) p++;
    if (!*p) break;
    char *end = nullptr;
    // Base 0 lets the prefix decide: 0x10 is 16, 10 is ten and 010 is 8.
    const unsigned long v = strtoul(p, &end, 0);
    // Text that is no number ends the parse, and the addresses read before it are kept. Without
    // this stop the loop would not advance.
    if (end == p) break;
    pc_add((u32)v);
    p = end;
  }
}

void pc_reset(u32 sample_max) {
  // Replacing the whole state drops addresses, counts and samples and disarms the probe, so the
  // caller must add addresses and arm it again. The hook is refreshed because the probe may have
  // been its last user.
  s_pc = PcProbe{};
  s_pc.sample_max = sample_max;
  debug_probe_refresh();
}

void cyc_arm(u32 pc, u32 end, u32 n) {
  // A fresh state also forgets an open region and the last arrival, which would otherwise be mixed
  // into the new watch.
  s_cyc = CycWatch{};
  s_cyc.anchor = pc;
  s_cyc.anchor_phys = pc & 0x1FFFFFFFu;
  s_cyc.end = end;
  // The test for a region uses this masked value, so an end of 0x80000000 counts as no end.
  s_cyc.end_phys = end & 0x1FFFFFFFu;
  s_cyc.max_hits = n;
  s_cyc.armed = true;
  memset(s_cyc_ring, 0, sizeof s_cyc_ring);
  // The refresh has to come after armed is set, or the dispatch hook could stay off.
  debug_probe_refresh();
}

u32 hex_or(const char *line, const char *key, u32 fallback) {
  u32 v = fallback;
  return debug_json_get_hex(line, key, &v) ? v : fallback;
}

void mmio_dump(int id, const char *line, int which, const char *absent) {
  // The test is for memory, not for arming, so a ring that has been stopped can still be read.
  if (!debug_mmio_allocated(which)) return debug_reply_error(id, absent);
  u32 addr = 0;
  const bool one_addr = debug_json_get_hex(line, "addr", &addr);
  // A missing frame bound is -1 and does not filter; a given one is inclusive at both ends.
  const int frame_lo = debug_json_get_int(line, "frame_lo", -1), frame_hi = debug_json_get_int(line, "frame_hi", -1);
  const int count = debug_json_get_clamped(line, "count", 65536, 1, (int)DEBUG_MMIO_RING);
  const bool newest = debug_json_get_int(line, "newest", 0) != 0;
  /* Records past the reply limit are left out and the reply says so. */
  const size_t budget = std::min((size_t)count * 512, DEBUG_REPLY_LIMIT - 4096);
  std::string r;
  if (!debug_text_reserve(r, budget + 256)) return debug_reply_error(id, "oom");
  const u64 total = debug_mmio_total(which), oldest = debug_ring_oldest(total, DEBUG_MMIO_RING);
  debug_text_appendf(r, "{\"id\":%d,\"ok\":true,\"total\":%llu,\"available\":%u," DEBUG_CPU_PC_FROM "\"entries\":[", id,
                     (unsigned long long)total, (u32)(total - oldest));
  int emitted = 0;
  bool truncated = false;
  // With a total of 300000 the ring holds 37856 to 299999. The walk starts at 37856, or at 299999
  // and downwards with newest. It has to stay within these bounds, since debug_mmio_at returns
  // null outside them and the result is used untested.
  for (u64 k = 0; k < total - oldest && emitted < count; k++) {
    const DebugMmioRecord *e = debug_mmio_at(which, newest ? total - 1 - k : oldest + k);
    // Filtered records do not count towards count, so the search goes on until enough match or the
    // ring ends. The address is compared as recorded, without masking the client's value.
    if ((one_addr && e->addr != addr) || (frame_lo >= 0 && e->frame < (u32)frame_lo) ||
        (frame_hi >= 0 && e->frame > (u32)frame_hi))
      continue;
    // The budget is tested after the filter, so truncated is set only when a matching record was
    // left out. Stopping because count was reached does not set it.
    if (r.size() >= budget) {
      truncated = true;
      break;
    }
    debug_text_appendf(r,
                       "%s{\"seq\":%llu,\"addr\":\"0x%08X\",\"val\":\"0x%08X\",\"func\":\"0x%08X\",\"pc\":\"0x%08X\","
                       "\"cpu_pc\":\"0x%08X\",\"ra\":\"0x%08X\",\"sp\":\"0x%08X\",\"a0\":\"0x%08X\",\"a1\":\"0x%08X\","
                       "\"a2\":\"0x%08X\",\"a3\":\"0x%08X\",\"sr\":\"0x%08X\",\"epc\":\"0x%08X\",\"i_stat\":\"0x%08X\","
                       "\"i_mask\":\"0x%08X\",\"frame\":%u,\"w\":%u}",
                       emitted++ ? "," : "", (unsigned long long)e->seq, e->addr, e->val, e->func, e->pc, e->cpu_pc,
                       e->ra, e->sp, e->a0, e->a1, e->a2, e->a3, e->sr, e->epc, e->i_stat, e->i_mask, e->frame, e->w);
  }
  debug_text_appendf(r, "],\"emitted\":%u,\"truncated\":%s}", (unsigned)emitted, truncated ? "true" : "false");
  debug_server_send_line(r.c_str());
}

/* Clears ring `which`; with "arm" 1 it is cleared and records from here on
   (allocated on first arming, its size in the reply), with "arm" 0 it stops
   and keeps what it holds. */
void mmio_clear(int id, const char *line, int which, const char *what) {
  const int arm = debug_json_get_switch(line, "arm");
  // The ring is cleared before it is armed, so the first new record has sequence number 0.
  if (arm != 0) debug_mmio_clear(which);
  if (arm < 0) return debug_reply_ok(id);
  const size_t bytes = debug_mmio_arm(which, arm == 1);
  // Stopping a ring that was never allocated also gives 0 bytes, which is no error; hence the test
  // of arm.
  if (arm && !bytes) return debug_reply_error(id, what);
  debug_server_send_fmt("{\"id\":%d,\"ok\":true,\"armed\":%d,\"bytes\":%zu}", id, arm, bytes);
}

}  // namespace

void debug_probe_refresh() {
  // The three checks share one flag, so whatever arms or disarms one of them has to call this, or
  // dispatches go unseen or the hook stays on for nothing.
  g_psx_debug_armed.dispatch_probe = s_pc.armed || s_cyc.armed || debug_dirty_break_armed() ? 1u : 0u;
}

void debug_probe_dispatch(CPUState *ctx, u32 target) {
  const u32 phys = target & 0x1FFFFFFFu;
  // The states are taken before the checks run, so that the last line can tell whether the watch
  // or the break disarmed itself during this dispatch.
  const bool cyc = s_cyc.armed, brk = debug_dirty_break_armed();
  if (s_pc.armed)
    for (int i = 0; i < s_pc.n; i++)
      if (s_pc.slots[i].pc == phys) pc_hit(s_pc.slots[i], ctx);
  if (cyc) cyc_arrival(phys, psx_get_cycle_count());
  // The break receives the target as dispatched, with its segment bits, unlike the two checks
  // above.
  if (brk) debug_server_dirty_break_maybe_pause(target, ctx);
  if (cyc != s_cyc.armed || brk != debug_dirty_break_armed()) debug_probe_refresh();  // one disarmed itself
}

void debug_probes_start() {
  const PsxHostOptions *o = psx_host_options();
  const char *qv = o->qv_intro_probe, *pcs = o->pc_probe;
  // An empty option or one that begins with 0 selects no preset, and the listed addresses are then
  // used alone.
  if (*qv && *qv != '0') {
    pc_reset(48);
    pc_add_preset((int)strtol(qv, nullptr, 0));
    pc_add_text(pcs);
  } else if (*pcs) {
    pc_reset(48);
    pc_add_text(pcs);
  }
  // The probe is armed only if at least one address was accepted; a text without a usable number
  // leaves it off.
  if (s_pc.n > 0) {
    s_pc.armed = true;
    debug_probe_refresh();
    printf("morvathen: pc_probe armed (%d pcs)\n", s_pc.n);
  }
  if (const char *cyc = o->cyc_watch; *cyc) {
    char *end = nullptr;
    const u32 pc = (u32)strtoul(cyc, &end, 0);
    // The form 0x80044580-0x80044DA4 times from the first address to the second. Without the dash
    // the stop is 0, which makes an anchor-only watch.
    const u32 stop = *end == '-' ? (u32)strtoul(end + 1, nullptr, 0) : 0;
    long hits = o->cyc_watch_n;
    // The limit is brought into 1 to 1024 while still signed, so a negative option becomes 1 and
    // not a huge count.
    hits = hits < 1 ? 1 : hits > kCycRing ? kCycRing : hits;
    cyc_arm(pc, stop, (u32)hits);
    printf("morvathen: cyc_watch armed from boot pc=0x%08X end=0x%08X n=%u\n", pc, stop, (u32)hits);
  }
}

void cmd_rtrace_arm(int id, const char *line) {
  DebugMmioRange r{};
  if (!debug_json_get_hex(line, "lo", &r.lo)) return debug_reply_error(id, "missing lo");
  if (!debug_json_get_hex(line, "hi", &r.hi)) return debug_reply_error(id, "missing hi");
  // Tested here as well as in debug_mmio_range_add, so that a negative slot below can only mean
  // that the ring's memory was not to be had.
  if (debug_mmio_range_count() >= DEBUG_MMIO_RANGES) return debug_reply_error(id, "max ranges reached");
  if (debug_refuse_in_match(id, "rtrace_arm")) return;
  // The ends are made physical like the default ranges, so a client may give either form. The
  // range takes lo and excludes hi.
  r.lo &= 0x1FFFFFFFu;
  r.hi &= 0x1FFFFFFFu;
  const int slot = debug_mmio_range_add(r);
  if (slot < 0) return debug_reply_error(id, "alloc failed (read trace ring)");
  debug_server_send_fmt("{\"id\":%d,\"ok\":true,\"slot\":%d,\"lo\":\"0x%08X\",\"hi\":\"0x%08X\"}", id, slot, r.lo,
                        r.hi);
}

void cmd_rtrace_ranges(int id, const char *) {
  std::string r;
  const int n = debug_mmio_range_count();
  debug_text_appendf(r, "{\"id\":%d,\"ok\":true,\"count\":%d,\"ranges\":[", id, n);
  for (int i = 0; i < n; i++)
    debug_text_appendf(r, "%s{\"slot\":%d,\"lo\":\"0x%08X\",\"hi\":\"0x%08X\"}", i ? "," : "", i,
                       debug_mmio_range(i).lo, debug_mmio_range(i).hi);
  r += "]}";
  debug_server_send_line(r.c_str());
}

void cmd_rtrace_stats(int id, const char *) {
  const u64 total = debug_mmio_total(DEBUG_MMIO_READS);
  // An empty ring reports 0 as its newest sequence number, the same as a ring with one record;
  // total tells them apart.
  debug_server_send_fmt(
      "{\"id\":%d,\"ok\":true,\"total\":%llu,\"capacity\":%u,\"oldest_seq\":%llu,\"newest_seq\":%llu,"
      "\"ranges\":%d}",
      id, (unsigned long long)total, DEBUG_MMIO_RING, (unsigned long long)debug_ring_oldest(total, DEBUG_MMIO_RING),
      (unsigned long long)(total ? total - 1 : 0), debug_mmio_range_count());
}

void cmd_rtrace_dump(int id, const char *line) {
  mmio_dump(id, line, DEBUG_MMIO_READS, "rtrace not initialized");
}

void cmd_rtrace_clear(int id, const char *line) {
  mmio_clear(id, line, DEBUG_MMIO_READS, "alloc failed (read trace ring)");
}

void cmd_mmio_dump(int id, const char *line) {
  mmio_dump(id, line, DEBUG_MMIO_WRITES, "mmio trace not initialized");
}

void cmd_mmio_clear(int id, const char *line) {
  mmio_clear(id, line, DEBUG_MMIO_WRITES, "alloc failed (mmio write ring)");
}

void cmd_pc_probe_arm(int id, const char *line) {
  const int qv = debug_json_get_int(line, "qv_intro", 0);
  char pcs[512];
  // The old probe is dropped before the new addresses are read, so a request that names none gets
  // an error and leaves the probe empty and disarmed.
  pc_reset((u32)debug_json_get_clamped(line, "n", 32, 1, 64));
  pc_add_preset(qv);
  if (debug_json_get_str(line, "pcs", pcs, sizeof pcs)) pc_add_text(pcs);
  if (s_pc.n == 0) return debug_reply_error(id, "pc_probe_arm needs pcs=... and/or qv_intro=1..5");
  s_pc.armed = true;
  debug_probe_refresh();
  debug_server_send_fmt("{\"id\":%d,\"ok\":true,\"armed\":1,\"n_pcs\":%d,\"sample_max\":%u,\"qv_intro\":%d}", id,
                        s_pc.n, s_pc.sample_max, qv);
}

void cmd_pc_probe_dump(int id, const char *) {
  // The reply is one JSON object sent in consecutive pieces, so no other reply may come between
  // this call and the closing one.
  debug_server_send_fmt(
      "{\"id\":%d,\"ok\":true,\"armed\":%d,\"n_pcs\":%d,\"sample_max\":%u,\"samples_n\":%u,\"slots\":[", id,
      s_pc.armed ? 1 : 0, s_pc.n, s_pc.sample_max, s_pc.samples_n);
  for (int i = 0; i < s_pc.n; i++) {
    const PcSlot &p = s_pc.slots[i];
    debug_server_send_fmt(
        "%s{\"pc\":\"0x%08X\",\"count\":%llu,\"t0_zero\":%u,\"t0_nonzero\":%u,\"last_t0\":\"0x%08X\","
        "\"last_fp\":\"0x%08X\",\"last_v0\":\"0x%08X\",\"last_mode\":\"0x%08X\",\"last_depth\":\"0x%08X\","
        "\"last_ot_base\":\"0x%08X\",\"last_ot_index\":\"0x%08X\",\"last_frame\":%u}",
        i ? "," : "", p.pc, (unsigned long long)p.count, p.t0_zero, p.t0_nonzero, p.last.t0, p.last.fp, p.last.v0,
        p.last.mode, p.last.depth, p.last.ot_base, p.last.ot_index, p.last.frame);
  }
  debug_server_send_line("],\"samples\":[");
  for (u32 i = 0; i < s_pc.samples_n; i++) {
    const PcSeen &e = s_pc.samples[i];
    debug_server_send_fmt(
        "%s{\"pc\":\"0x%08X\",\"frame\":%u,\"t0\":\"0x%08X\",\"fp\":\"0x%08X\",\"v0\":\"0x%08X\","
        "\"mode\":\"0x%08X\",\"depth\":\"0x%08X\",\"ot_base\":\"0x%08X\",\"ot_index\":\"0x%08X\"}",
        i ? "," : "", e.pc, e.frame, e.t0, e.fp, e.v0, e.mode, e.depth, e.ot_base, e.ot_index);
  }
  debug_server_send_line("]}");
}

void cmd_pc_probe_clear(int id, const char *) {
  // The addresses go along with the counts and the probe is disarmed; only the sample limit is
  // carried over. Probing again takes a new cmd_pc_probe_arm.
  pc_reset(s_pc.sample_max);
  debug_reply_ok(id);
}

void cmd_cyc_watch(int id, const char *line) {
  u32 pc = 0, end = 0;
  if (!debug_json_get_hex(line, "pc", &pc)) return debug_reply_error(id, "cyc_watch requires pc");
  // The end is optional: when missing it stays 0 and every distinct arrival at pc is recorded with
  // its cycle count.
  debug_json_get_hex(line, "end", &end);
  cyc_arm(pc, end, (u32)debug_json_get_clamped(line, "n", 16, 1, kCycRing));
  debug_server_send_fmt(
      "{\"id\":%d,\"ok\":true,\"anchor\":\"0x%08X\",\"anchor_phys\":\"0x%08X\",\"end\":\"0x%08X\","
      "\"end_phys\":\"0x%08X\",\"region\":%d,\"max_hits\":%u}",
      id, s_cyc.anchor, s_cyc.anchor_phys, s_cyc.end, s_cyc.end_phys, s_cyc.end_phys != 0, s_cyc.max_hits);
}

void cmd_cyc_watch_dump(int id, const char *) {
  debug_server_send_fmt(
      "{\"id\":%d,\"ok\":true,\"anchor\":\"0x%08X\",\"anchor_phys\":\"0x%08X\",\"end\":\"0x%08X\","
      "\"end_phys\":\"0x%08X\",\"region\":%d,\"armed\":%d,\"max_hits\":%u,\"hits\":%u,\"entries\":[",
      id, s_cyc.anchor, s_cyc.anchor_phys, s_cyc.end, s_cyc.end_phys, s_cyc.end_phys != 0, s_cyc.armed ? 1 : 0,
      s_cyc.max_hits, s_cyc.hits);
  const u32 shown = s_cyc.hits < (u32)kCycRing ? s_cyc.hits : (u32)kCycRing;
  for (u32 i = 0; i < shown; i++) {
    // Entries go out oldest first. With 5 hits, shown is 5 and the walk covers places 0 to 4.
    const CycHit &h = s_cyc_ring[(s_cyc.hits - shown + i) % kCycRing];
    debug_server_send_fmt("%s{\"hit_index\":%u,\"pc\":\"0x%08X\",\"cycles\":%llu}", i ? "," : "", h.hit_index, h.pc,
                          (unsigned long long)h.cycles);
  }
  debug_server_send_line("]}");
}

void cmd_cyc_watch_clear(int id, const char *) {
  // The limit is saved because the reset would put back 16. The watched addresses are dropped, so
  // the watch stays off until cmd_cyc_watch arms a new one.
  const u32 max_hits = s_cyc.max_hits;
  s_cyc = CycWatch{};
  s_cyc.max_hits = max_hits;
  memset(s_cyc_ring, 0, sizeof s_cyc_ring);
  debug_probe_refresh();
  debug_reply_ok(id);
}

void cmd_probe_trace(int id, const char *) {
  // A fixed empty list in the shape of the other trace replies, so a client can read it in the
  // same way.
  debug_server_send_fmt("{\"id\":%d,\"ok\":true,\"total\":0,\"available\":0,\"entries\":[", id);
  debug_server_send_line("]}\n");
}

void cmd_probe_clear(int id, const char *) {
  debug_reply_ok(id);
}

void cmd_ra_load_watch(int id, const char *line) {
  // A new value replaces the stored one and a request without it leaves it. Either way the reply
  // has valid 0 and a register set of zeros.
  s_ra_watch = hex_or(line, "value", s_ra_watch);
  std::string r;
  debug_text_appendf(r,
                     "{\"id\":%d,\"ok\":true,\"watch\":\"0x%08X\",\"valid\":0,\"load_pc\":\"0x00000000\","
                     "\"insn\":\"0x00000000\",\"before_ra\":\"0x00000000\",\"src_addr\":\"0x00000000\",",
                     id, s_ra_watch);
  static const uint32_t zeros[32] = {};
  debug_text_append_regs(r, zeros);
  r += "}\n";
  debug_server_send_line(r.c_str());
}

void cmd_s3_smear_watch(int id, const char *line) {
  u32 lo = 0;
  // The three values are set together: with lo given, a missing hi or excl becomes 0. Without lo
  // the other keys are ignored and the stored values are reported.
  if (debug_json_get_hex(line, "lo", &lo)) {
    s_s3_lo = lo;
    s_s3_hi = hex_or(line, "hi", 0);
    s_s3_excl = hex_or(line, "excl", 0);
  }
  // The armed field just says whether lo is below hi, so a request with lo alone reports false.
  debug_server_send_fmt(
      "{\"id\":%d,\"ok\":true,\"armed\":%s,\"lo\":\"0x%08X\",\"hi\":\"0x%08X\",\"excl\":\"0x%08X\","
      "\"valid\":0,\"pc\":\"0x00000000\",\"insn\":\"0x00000000\",\"s3_old\":\"0x00000000\","
      "\"s3_new\":\"0x00000000\",\"call_target\":\"0x00000000\",\"frame\":0}\n",
      id, s_s3_lo < s_s3_hi ? "true" : "false", s_s3_lo, s_s3_hi, s_s3_excl);
}
