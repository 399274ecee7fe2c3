// Cycle-timed guest loads off the inline RAM fast path: the access cost by
// region and width, the load-stall bookkeeping, then the bus read.
#include <cstdlib>

#include "core/device_services.h"
#include "core/memory.h"
#include "core/psx_cycles.h"
#include "core/psx_generated.h"
#include "core/run_options.h"

/* run-time latches: g_psx_cyc.load_delay, s_mmio_wait, g_psx_cyc.poll_proof.
   modes outside normal runs (never on at a safe point of a plain run):
   g_psx_cyc.ls_mode, g_ds.recording. */
extern "C" {
DsSwitches g_ds;
}

namespace {
enum Width { kWord, kHalf, kByte, kLwc2 };

int s_mmio_wait = -1;

// The option is read once and then held until psx_cyc_loads_reset sets the latch back to -1; a
// change to it in between has no effect on access costs.
bool mmio_wait_on() {
  if (s_mmio_wait < 0) s_mmio_wait = psx_run_options()->mmio_wait ? 1 : 0;
  return s_mmio_wait != 0;
}

bool is_scratch(u32 p) {
  return p >= 0x1F800000u && p <= 0x1F8003FFu;
}

/* Device windows by wait-state class, one entry per register word of
   0x1F801000..0x1F802FFF. */
enum DeviceClass : u8 { kOther, kSpu, kCd, kFast };

// Tests the ranges in order and gives kOther to a word that none of them claims, such as
// 0x1F801818. The fourth test has no lower bound, so an address below 0x1F801000 would come out as
// kFast; the table builder starts at that address and never passes a lower one.
constexpr DeviceClass device_class_of(u32 p) {
  if (p >= 0x1F801C00u && p <= 0x1F801FFFu) return kSpu;
  if (p >= 0x1F801800u && p <= 0x1F80180Fu) return kCd;
  if ((p >= 0x1F801810u && p <= 0x1F801817u) || (p >= 0x1F801820u && p <= 0x1F801827u)) return kFast;
  if (p <= 0x1F801023u || (p >= 0x1F801040u && p <= 0x1F80105Fu) || (p >= 0x1F801070u && p <= 0x1F801077u)) return kFast;
  if (p >= 0x1F801080u && p <= 0x1F80113Fu) return kFast;
  return kOther;
}

struct DeviceClasses {
  DeviceClass of[0x2000 / 4];
  constexpr DeviceClasses() : of() {
    for (u32 i = 0; i < 0x2000 / 4; i++) of[i] = device_class_of(0x1F801000u + 4 * i);
  }
};
constexpr DeviceClasses kDeviceClasses;

/* Wait states of one access; the columns are word, half, byte, LWC2.
   Inlined: it runs at every device-register poll. */
inline __attribute__((always_inline)) u32 access_cost(u32 address, Width w) {
  const u32 p = address & 0x1FFFFFFFu;
  if ((address & 0x1F800000u) == 0) return w == kLwc2 ? 4 : 5;
  const u32 other = w == kLwc2 ? 1 : 2;
  // The range test also keeps the table index below in bounds, so it has to stay ahead of the
  // lookup.
  if (p < 0x1F801000u || p > 0x1F802FFFu || !mmio_wait_on()) return other;
  static const u8 spu[4] = {38, 18, 18, 37}, cd[4] = {26, 14, 8, 25};
  switch (kDeviceClasses.of[(p - 0x1F801000u) >> 2]) {
    case kSpu: return spu[w];
    case kCd: return cd[w];
    case kFast: return w == kLwc2 ? 2 : 3;
    default: return other;
  }
}

void poll_proof_charge(u32 address) {
  if ((address & 0x1F800000u) != 0 || g_psx_cyc.ls_replay_active) return;
  // Called for its side effect: it fills poll_proof if the options are still unread, which can be
  // so when an LWC2 read is the first load.
  psx_load_delay_enabled();
  if (g_psx_cyc.poll_proof) psx_advance_cycles(g_psx_cyc.poll_proof);
}

/* Steps 2-5 of a load: issue, shadow bookkeeping and access cost. */
void load_timing(CPUState *ctx, u32 address, u32 rt, u32 mask, Width w) {
  // Issue comes first, while ld_which and ld_absorb still describe the previous load; both are
  // overwritten below.
  u32 issue = psx_cyc_load_issue(ctx, rt, mask);
  if (is_scratch(address & 0x1FFFFFFFu)) {
    ctx->ld_absorb = 0;
    if (issue) psx_cyc_charge(issue);
    ctx->ld_which = (u8)rt;
    return;
  }
  const u32 c = access_cost(address, w);
  ctx->ld_absorb = c;
  // The 2 extra cycles are charged but not put in ld_absorb: a RAM word read with the 0x20 bit set
  // charges issue + 5 + 2 and leaves 5 to absorb.
  psx_cyc_charge(issue + c + ((ctx->read_fudge & 0x20) ? 2 : 0));
  poll_proof_charge(address);
  ctx->ld_which = (u8)rt;
}

// The upper bound on address is needed besides the mask test: 0xC0000000 & 0x1F800000 is 0 and
// would otherwise pass as RAM.
bool byte_fast_ok(u32 address) {
  return g_psx_cyc.ls_mode == 0 && !g_psx_cyc.ls_replay_active && g_dma_cur.exec_depth <= 0 && address < 0xC0000000u &&
         !g_ds.recording && !g_psx_mem.ram_read_watch_active && (address & 0x1F800000u) == 0;
}
}  // namespace

extern "C" int psx_load_delay_enabled(void) {
  if (g_psx_cyc.load_delay < 0) {
    g_psx_cyc.poll_proof = psx_run_options()->poll_proof;
    g_psx_cyc.load_delay = psx_run_options()->load_delay ? 1 : 0;
    // load_other is derived from both values just latched, so the refresh has to follow them.
    psx_cyc_mode_refresh();
  }
  return g_psx_cyc.load_delay;
}

extern "C" void psx_cyc_loads_reset(void) {
  g_psx_cyc.load_delay = -1;
  g_psx_cyc.poll_proof = 0;
  s_mmio_wait = -1;
  psx_cyc_mode_refresh();
}

extern "C" u32 psx_cyc_load_word_slow(CPUState *ctx, u32 address, u32 rt, u32 mask) {
  if (psx_load_delay_enabled()) load_timing(ctx, address, rt, mask, kWord);
  return psx_read_word(address);
}

extern "C" u32 psx_cyc_load_half_slow(CPUState *ctx, u32 address, u32 rt, u32 mask) {
  if (psx_load_delay_enabled()) load_timing(ctx, address, rt, mask, kHalf);
  return psx_read_half(address) & 0xFFFFu;
}

extern "C" void psx_cyc_load_word_timing_only(CPUState *ctx, u32 address, u32 rt, u32 mask) {
  if (psx_load_delay_enabled()) load_timing(ctx, address, rt, mask, kWord);
}

extern "C" u32 psx_cyc_load_byte(CPUState *ctx, u32 address, u32 rt, u32 mask) {
  // Reads the latch directly; while it is still -1 this test fails and the call further down reads
  // the options.
  if (PSX_LIKELY(g_psx_cyc.load_delay > 0 && byte_fast_ok(address))) {
    psx_cyc_ram_load_timing(ctx, rt, mask);
    return g_psx_mem.ram[address & g_psx_mem.ram_mask & 0x1FFFFFFFu];
  }
  if (psx_load_delay_enabled()) load_timing(ctx, address, rt, mask, kByte);
  // Reached with load_delay off as well, when no timing is charged but plain RAM can still be read
  // directly.
  if (byte_fast_ok(address)) return g_psx_mem.ram[address & g_psx_mem.ram_mask & 0x1FFFFFFFu];
  return psx_read_byte(address) & 0xFFu;
}

extern "C" u32 psx_cyc_lwc2_read(CPUState *ctx, u32 address) {
  // The shadow has to be cleared before read_absorb_which, which is its index.
  ctx->read_absorb[ctx->read_absorb_which] = 0;
  ctx->read_absorb_which = 0;
  if (is_scratch(address & 0x1FFFFFFFu)) {
    ctx->ld_absorb = 0;
  } else {
    const u32 c = access_cost(address, kLwc2);
    ctx->ld_absorb = c;
    psx_cyc_charge(c + ((ctx->read_fudge & 0x20) ? 2 : 0));
    poll_proof_charge(address);
  }
  // No CPU register receives this value, so no load is left pending for the next step to retire.
  ctx->ld_which = PSX_LD_NONE;
  const u32 off = address & g_psx_mem.ram_mask & 0x1FFFFFFFu;
  // All four bytes must lie inside RAM: with a ram_mask of 0x1FFFFF the last offset accepted is
  // 0x1FFFFC.
  if (byte_fast_ok(address) && off <= g_psx_mem.ram_mask - 3) return psx_cyc_ram_read32(address);
  return psx_read_word(address);
}
