/*
 * Records guest CPU stores in memory for later dumps. debug_write_trace_start loads the ranges,
 * zeroes the counters and reads the boot list; debug_write_trace_refresh then publishes in
 * g_psx_mem.store_trace whether the store hook is wanted. debug_write_trace_store tests its
 * consumers separately, so one store can land in several rings. The watched, all-writes and
 * transition rings each keep a total that is both the next sequence number and, reduced to the
 * ring size, the next slot; readers use it to tell kept records from overwritten ones.
 */
#include "debug/debug_write_trace.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <memory>
#include <new>

#include "config/host_options.h"
#include "core/memory.h"
#include "core/psx_cyc_inline.h"
#include "core/psx_debug_hooks.h"
#include "core/psx_generated.h"
#include "debug/debug_server.h"
#include "debug/debug_watchpoints.h"

namespace {

/* Guest RAM locations of the game this system runs. */
const DebugWriteRange kDefaultRanges[] = {
    {0x79EB0, 0x79EC0},   {0x79DF0, 0x79E04}, {0xE044, 0xE054},   {0x66940, 0x66954}, {0x1B6810, 0x1B6830},
    {0x7514, 0x7518},     {0x7528, 0x7530},   {0x755A, 0x755C},   {0x7520, 0x7524},   {0x74A4, 0x74A8},
    {0x75C0, 0x75C8},     {0x74B8, 0x74C0},   {0x72F0, 0x72F4},   {0xB9D0, 0xB9F0},   {0x66BC0, 0x66BD0},
    {0x97420, 0x97430},   {0xB4E2C, 0xB4E40}, {0xB4E50, 0xB4E68}, {0xB4ECC, 0xB4ED4}, {0xE3880, 0xE3888},
    {0x13AF50, 0x13AF60}, {0x7260, 0x7270},
};
constexpr int kEnvRangeMax = 8;

DebugWriteRange s_ranges[DEBUG_WTRACE_RANGES];
int s_range_count;
// True only once s_watched is allocated, since the store path indexes the ring without a null
// check.
bool s_watched_armed;
std::unique_ptr<DebugWriteRecord[]> s_watched;
u64 s_watched_total;

bool s_all_armed;
std::unique_ptr<DebugWriteAllRecord[]> s_all;
u64 s_all_total;

// Above zero only when the whole list was accepted and both s_boot and s_trans exist; boot_store
// relies on that.
int s_env_ranges;
char s_env_error[96];
DebugWriteRange s_env[kEnvRangeMax];

std::unique_ptr<DebugWriteRecord[]> s_boot;
u64 s_boot_total;
// Stops at DEBUG_WTRACE_BOOT_RING while s_boot_total goes on counting, so their difference is the
// number of stores that were not kept.
u32 s_boot_stored;
std::unique_ptr<DebugWriteTransRecord[]> s_trans;
u64 s_trans_total;

bool in_env_range(u32 phys) {
  for (int i = 0; i < s_env_ranges; i++)
    if (phys >= s_env[i].lo && phys < s_env[i].hi) return true;
  return false;
}

/* A guest RAM word without touching the bus (0 outside RAM). */
u32 ram_word(u32 address) {
  const u32 phys = address & 0x1FFFFFFFu;
  u32 v = 0;
  // The first 8 MB of physical space is folded onto RAM by ram_mask and aligned down to a word:
  // with a 2 MB mask 0x80200013 becomes 0x200013, then 0x10.
  if (phys < 0x800000u) memcpy(&v, memory_get_ram_ptr() + (phys & g_psx_mem.ram_mask & ~3u), 4);
  return v;
}

bool watched(u32 phys) {
  for (int i = 0; i < s_range_count; i++)
    if (phys >= s_ranges[i].lo && phys < s_ranges[i].hi) return true;
  return false;
}

/* One hexadecimal number after blanks; false when there is none. */
bool env_hex(const char **p, u32 *out) {
  while (**p == ' ' || **p == '\t') (*p)++;
  char *end = nullptr;
  const unsigned long v = strtoul(*p, &end, 16);
  // strtoul accepts a sign and would wrap -5 to a huge value, so a signed number is refused even
  // though it parsed.
  if (end == *p || **p == '-' || **p == '+') return false;
  *out = (u32)v;
  *p = end;
  while (**p == ' ' || **p == '\t') (*p)++;
  return true;
}

/* PSX_WTRACE_BOOT_RANGES: up to eight "lo-hi" hexadecimal ranges. */
void read_env_ranges() {
  s_env_ranges = 0;
  s_env_error[0] = 0;
  const char *v = psx_host_options()->wtrace_boot_ranges;
  if (!*v) return;
  int n = 0;
  for (const char *p = v;;) {
    u32 lo, hi;
    // Tested only when another range is due, so exactly eight pass, while a comma after the eighth
    // is refused.
    if (n == kEnvRangeMax) {
      snprintf(s_env_error, sizeof s_env_error, "more than %d ranges", kEnvRangeMax);
      break;
    }
    if (!env_hex(&p, &lo) || *p++ != '-' || !env_hex(&p, &hi)) {
      snprintf(s_env_error, sizeof s_env_error, "range %d: expected hex lo-hi", n + 1);
      break;
    }
    // Compared after the segment bits are dropped, so 80079EB0-A0079EC0 is accepted as 0x79EB0 to
    // 0x79EC0, while 80000000-A0000000 is empty and refused.
    if ((lo & 0x1FFFFFFFu) >= (hi & 0x1FFFFFFFu)) {
      snprintf(s_env_error, sizeof s_env_error, "range %d: hi must exceed lo (physical)", n + 1);
      break;
    }
    s_env[n++] = DebugWriteRange{lo & 0x1FFFFFFFu, hi & 0x1FFFFFFFu};
    if (!*p) break;
    if (*p++ != ',') {
      snprintf(s_env_error, sizeof s_env_error, "range %d: expected hex lo-hi", n + 1);
      break;
    }
  }
  // One bad entry refuses the whole list: s_env_ranges is still 0, so entries already copied to
  // s_env stay unused.
  if (s_env_error[0]) {
    printf("morvathen: PSX_WTRACE_BOOT_RANGES refused (%s); no extra write-ring ranges armed\n", s_env_error);
    return;
  }
  if (!s_boot) s_boot.reset(new (std::nothrow) DebugWriteRecord[DEBUG_WTRACE_BOOT_RING]);
  if (!s_trans) s_trans.reset(new (std::nothrow) DebugWriteTransRecord[DEBUG_WTRACE_TRANS_RING]);
  if (!s_boot || !s_trans) {
    snprintf(s_env_error, sizeof s_env_error, "no memory for the boot-range rings");
    printf("morvathen: PSX_WTRACE_BOOT_RANGES refused (%s); no extra write-ring ranges armed\n", s_env_error);
    s_boot.reset();
    s_trans.reset();
    return;
  }
  // Set last, after both rings exist, because a non-zero count is what lets stores reach
  // boot_store.
  s_env_ranges = n;
}

DebugWriteRecord write_record(u64 seq, u32 phys, u32 old_value, u32 value, u32 width, u32 frame) {
  const CPUState *cpu = debug_cpu_ptr;
  auto reg = [&](int r) { return cpu ? cpu->gpr[r] : 0u; };
  // Positional, so the order must follow the fields of DebugWriteRecord: register 31 is ra, 29 sp,
  // 2 to 9 are v0 to t1 and 16 to 21 are s0 to s5. Without a CPU pointer the registers read 0. The
  // closing -1 goes to dma_ch.
  return DebugWriteRecord{seq,
                          phys,
                          old_value,
                          value,
                          reg(31),
                          g_cpu_where.func_addr,
                          g_cpu_where.last_store_pc,
                          debug_guest_pc(),
                          reg(29),
                          reg(2),
                          reg(3),
                          reg(4),
                          reg(5),
                          reg(6),
                          reg(7),
                          reg(8),
                          reg(9),
                          reg(16),
                          reg(17),
                          reg(18),
                          reg(19),
                          reg(20),
                          reg(21),
                          frame,
                          (u8)width,
                          -1};
}

void boot_store(u32 phys, u32 old_value, u32 value, u32 width, u32 frame) {
  if (s_boot_stored < DEBUG_WTRACE_BOOT_RING) {
    s_boot[s_boot_stored] = write_record(s_boot_total, phys, old_value, value, width, frame);
    s_boot_stored++;
  }
  s_boot_total++;
  const CPUState *cpu = debug_cpu_ptr;
  auto reg = [&](int r) { return cpu ? cpu->gpr[r] : 0u; };
  const u32 sp = reg(29);
  // The mask replaces a modulo and needs a power-of-two ring: with 1048576 slots, sequence 1048577
  // goes to slot 1.
  s_trans[s_trans_total & (DEBUG_WTRACE_TRANS_RING - 1)] = DebugWriteTransRecord{
      s_trans_total, phys,    old_value, value,   g_cpu_where.last_store_pc, g_cpu_where.func_addr, reg(31), sp,
      reg(16),       reg(17), reg(18),   reg(19), ram_word(sp + 0x20),       ram_word(sp + 0x40),   frame,   (u8)width};
  s_trans_total++;
}

}  // namespace

void debug_write_trace_refresh() {
  // A cached answer: whoever changes the ranges, an armed flag or the watchpoints must have this
  // run again, or stores go on under the old setting. Armed with no ranges does not count, since
  // nothing could match.
  g_psx_mem.store_trace =
      (s_watched_armed && s_range_count > 0) || s_all_armed || s_env_ranges > 0 || debug_watch_any() ? 1 : 0;
  psx_cyc_mode_refresh();
}

void debug_write_trace_start() {
  memcpy(s_ranges, kDefaultRanges, sizeof kDefaultRanges);
  s_range_count = (int)(sizeof kDefaultRanges / sizeof kDefaultRanges[0]);
  s_watched_armed = false;
  s_all_armed = false;
  // Rings allocated earlier keep their memory, but with totals at 0 their old records can no
  // longer be read.
  s_watched_total = 0;
  s_all_total = 0;
  s_boot_total = 0;
  s_boot_stored = 0;
  s_trans_total = 0;
  read_env_ranges();
  debug_write_trace_refresh();
}

void debug_write_trace_store(u32 address, u32 old_value, u32 value, u32 width) {
  const u32 phys = address & 0x1FFFFFFFu, frame = (u32)debug_server_frame_count();
  if (s_watched_armed && watched(phys)) {
    s_watched[s_watched_total % DEBUG_WTRACE_RING] =
        write_record(s_watched_total, phys, old_value, value, width, frame);
    s_watched_total++;
  }
  if (s_env_ranges && in_env_range(phys)) boot_store(phys, old_value, value, width, frame);
  if (debug_watch_any()) debug_watch_store(address, value, width);
  if (s_all_armed) {
    s_all[s_all_total % DEBUG_WTRACE_ALL_RING] =
        DebugWriteAllRecord{s_all_total, phys, value, g_cpu_where.last_store_pc, debug_guest_ra(), frame, (u8)width};
    s_all_total++;
  }
}

int debug_wtrace_range_count() {
  return s_range_count;
}

DebugWriteRange debug_wtrace_range(int slot) {
  return slot >= 0 && slot < DEBUG_WTRACE_RANGES ? s_ranges[slot] : DebugWriteRange{0, 0};
}

bool debug_wtrace_set_ranges(const DebugWriteRange *ranges, int count, bool arm) {
  if (arm && !s_watched) s_watched.reset(new (std::nothrow) DebugWriteRecord[DEBUG_WTRACE_RING]);
  if (arm && !s_watched) return false;
  // count is taken as given and must lie within 0 to DEBUG_WTRACE_RANGES.
  memmove(s_ranges, ranges, sizeof(DebugWriteRange) * (size_t)count);
  s_range_count = count;
  // Passing arm as false never disarms a ring that is already armed.
  s_watched_armed = s_watched_armed || arm;
  debug_write_trace_refresh();
  return true;
}

u64 debug_wtrace_total() {
  return s_watched_total;
}

const DebugWriteRecord *debug_wtrace_at(u64 seq) {
  // The ring keeps the last 262144: at a total of 300000 the oldest is 37856, whose distance is
  // exactly the ring size. Testing seq against the total first keeps the subtraction from
  // wrapping.
  if (!s_watched || seq >= s_watched_total || s_watched_total - seq > DEBUG_WTRACE_RING) return nullptr;
  return &s_watched[seq % DEBUG_WTRACE_RING];
}

bool debug_wtrace_allocated() {
  return s_watched != nullptr;
}

void debug_wtrace_clear() {
  s_watched_total = 0;
}

size_t debug_wtrace_all_arm(bool on) {
  if (on && !s_all) s_all.reset(new (std::nothrow) DebugWriteAllRecord[DEBUG_WTRACE_ALL_RING]);
  if (on && !s_all) return 0;
  s_all_armed = on;
  debug_write_trace_refresh();
  // Disarming keeps the memory and its records, so the size is reported then too; 0 on disarming
  // means it was never allocated.
  return s_all ? (size_t)DEBUG_WTRACE_ALL_RING * sizeof(DebugWriteAllRecord) : 0;
}

u64 debug_wtrace_all_total() {
  return s_all_total;
}

const DebugWriteAllRecord *debug_wtrace_all_at(u64 seq) {
  if (!s_all || seq >= s_all_total || s_all_total - seq > DEBUG_WTRACE_ALL_RING) return nullptr;
  return &s_all[seq % DEBUG_WTRACE_ALL_RING];
}

bool debug_wtrace_all_allocated() {
  return s_all != nullptr;
}

void debug_wtrace_all_clear() {
  s_all_total = 0;
}

int debug_wtrace_env_ranges() {
  return s_env_ranges;
}

const char *debug_wtrace_env_error() {
  return s_env_error;
}

bool debug_wtrace_boot_allocated() {
  return s_boot != nullptr;
}

u64 debug_wtrace_boot_total() {
  return s_boot_total;
}

u32 debug_wtrace_boot_stored() {
  return s_boot_stored;
}

const DebugWriteRecord *debug_wtrace_boot_at(u32 index) {
  return s_boot && index < s_boot_stored ? &s_boot[index] : nullptr;
}

void debug_wtrace_boot_reset() {
  // Gives the ring its full room back, so it captures the first stores that follow.
  s_boot_total = 0;
  s_boot_stored = 0;
}

bool debug_wtrace_trans_allocated() {
  return s_trans != nullptr;
}

u64 debug_wtrace_trans_total() {
  return s_trans_total;
}

const DebugWriteTransRecord *debug_wtrace_trans_at(u64 seq) {
  if (!s_trans || seq >= s_trans_total || s_trans_total - seq > DEBUG_WTRACE_TRANS_RING) return nullptr;
  return &s_trans[seq & (DEBUG_WTRACE_TRANS_RING - 1)];
}

void debug_wtrace_trans_reset() {
  s_trans_total = 0;
}
