/*
 * Answers the game's VSync(-1) call natively while charging the cycles, cache fetches, stack
 * traffic and interrupt checks of the guest routine. The dispatcher offers each entry address to
 * the try function, which declines unless the routine is configured, the argument is -1 and the
 * hardware pointers hold their expected values. An accepted call first may skip time ahead, then
 * runs the routine's steps through Guest and leaves the return address in pc. Configuration,
 * switches and statistics are file-wide and last until the reset.
 */
#include "core/psx_vsync_query.h"

#include <cstdio>

#include "core/interpreter.h"
#include "core/interrupts.h"
#include "core/psx_device_hooks.h"
#include "core/psx_generated.h"

/* state: none. configuration: s_cfg, the horizon sites and switches.
   diagnostics: s_stats. */
namespace {
enum : u32 {
  kGpustat = 0x1F801814u,
  kTimer1Count = 0x1F801110u,
  kAllSources = 0xFFFFFFFFu,
  /* Registers the routine touches. */
  kV0 = 2,
  kV1 = 3,
  kA0 = 4,
  kS0 = 16,
  kS1 = 17,
  kSp = 29,
  kRa = 31,
};

constexpr u32 bit(u32 r) {
  return 1u << r;
}

struct Sites {
  u32 ra[PSX_VSYNC_QUERY_MAX_SITES];
  u32 count;
  bool has(u32 a) const {
    for (u32 i = 0; i < count; i++)
      if (ra[i] == a) return true;
    return false;
  }
  void add(u32 a) {
    // Address 0, duplicates and sites beyond the table's 48 slots are dropped silently.
    if (a == 0 || has(a) || count >= PSX_VSYNC_QUERY_MAX_SITES) return;
    ra[count++] = a;
  }
};

struct Config {
  // Apart from func, these are guest addresses of variables: gpustat_ptr is where the game keeps
  // its pointer to the register, not the register itself.
  u32 func, counter, gpustat_ptr, timer1_ptr, timer1_cache;
};

struct Stats {
  // Each counted call ends in exactly one of handled and the three fallbacks, so those four add up
  // to calls.
  u64 calls, handled, fallback_mode, fallback_diagnostic, fallback_layout;
  u64 horizon_hits, horizon_cycles, extra_horizon_hits, extra_horizon_cycles;
};

Config s_cfg;
Sites s_sites, s_extra_sites;
Stats s_stats;
int s_enabled = 1, s_horizon_enabled = 1, s_extra_horizon_enabled = 1, s_horizon_any = 0;

/* The routine's instructions as generated code performs them: an
   instruction-cache fetch at each line, the charge with the registers each
   instruction names, timed loads, stores through the bus callback. */
struct Guest {
  CPUState *ctx;
  u32 f;
  // No 16-byte-aligned address equals this value, so the first fetch always reaches the cache
  // model.
  u32 line = 0xFFFFFFFFu;

  void fetch(u32 off) {
    const u32 pc = f + off;
    // One fetch serves a whole 16-byte line: with f at 0x80010008, offsets 0 and 4 share a line
    // and offset 8 starts the next.
    if ((pc & ~15u) == line) return;
    line = pc & ~15u;
    psx_icache_fetch_fast(ctx, pc);
  }
  void op(u32 off, u32 mask) {
    fetch(off);
    psx_cyc_step(ctx, mask);
  }
  u32 load(u32 off, u32 rt, u32 address, u32 base_mask) {
    fetch(off);
    return psx_cyc_load_word(ctx, address, rt, base_mask);
  }
  void store(u32 off, u32 address, u32 value, u32 mask) {
    fetch(off);
    // Set before the write, so that anything the bus callback triggers sees the storing
    // instruction's address.
    g_cpu_where.last_store_pc = f + off;
    ctx->write_word(address, value);
    psx_cyc_step(ctx, mask);
  }
  void check_interrupts(u32 at) {
    // Batched cycles are flushed first, so the check sees the time up to this instruction.
    psx_cyc_batch_flush();
    psx_check_interrupts_at_fast(ctx, at);
    // A handler may have run and used the cache, so the next instruction fetches its line again.
    line = 0xFFFFFFFFu;
  }
};

void event_horizon_skip(u32 ra) {
  if (!s_horizon_enabled || !g_psx_devices.cdrom_load_in_progress()) return;
  const bool site = s_sites.has(ra);
  // An address in both lists counts as an ordinary site; the extra switch matters only for
  // addresses found in the extra list alone.
  const bool extra = !site && s_extra_sites.has(ra) && s_extra_horizon_enabled;
  if (!s_horizon_any && !site && !extra) return;
  u32 l = cycles_to_next_event();
  // When the next event is 64 cycles away or less, the distance to the CD-ROM interrupt is tried
  // instead. With 40 and 5000 cycles the skip is 5000; if that distance is also below 65 or above
  // 1200000, no time is skipped.
  if (l <= 64) l = g_psx_devices.cdrom_cycles_to_irq(kAllSources);
  if (l < PSX_VSYNC_QUERY_HORIZON_MIN || l > PSX_VSYNC_QUERY_HORIZON_MAX) return;
  psx_advance_cycles(l);
  if (extra) {
    s_stats.extra_horizon_hits++;
    s_stats.extra_horizon_cycles += l;
  } else {
    s_stats.horizon_hits++;
    s_stats.horizon_cycles += l;
  }
}

/* VSync(-1): the counter variable, with the counter-1 delta computed and
   dropped on the way, as the routine's own path does. */
void perform(CPUState *ctx) {
  u32 *r = ctx->gpr;
  Guest g{ctx, s_cfg.func};
  // Holds until psx_cyc_bb_defer_end near the end; a return added between the two would leave the
  // count raised.
  g_psx_cyc.bb_defer++;
  g.op(0, bit(kV0));
  r[kV0] = g.load(4, kV0, s_cfg.gpustat_ptr, bit(kV0));
  g.op(8, bit(kV1));
  r[kV1] = g.load(12, kV1, s_cfg.timer1_ptr, bit(kV1));
  g.op(16, bit(kSp));
  r[kSp] -= 32;
  // The saved registers really go to the guest stack and are reloaded from it below, so guest
  // memory ends up as the routine leaves it.
  g.store(20, r[kSp] + 24, r[kRa], bit(kSp) | bit(kRa));
  g.store(24, r[kSp] + 20, r[kS1], bit(kSp) | bit(kS1));
  g.store(28, r[kSp] + 16, r[kS0], bit(kSp) | bit(kS0));
  (void)g.load(32, kS0, r[kV0], bit(kV0));
  r[kS0] = 0;
  (void)g.load(36, kV0, r[kV1], bit(kV1));
  r[kV0] = 0;
  g.op(40, bit(kV1));
  r[kV1] = g.load(44, kV1, s_cfg.timer1_cache, bit(kV1));
  g.op(48, bit(kV0) | bit(kV1));
  // v0 was just zeroed, so a cached count of 5 gives 0xFFFFFFFB here and 0xFFFB in s1. Neither is
  // the result: v0 takes the counter later and s1 its saved value.
  r[kV0] -= r[kV1];
  g.op(52, bit(kS1) | bit(kV0));
  r[kS1] = r[kV0] & 0xFFFFu;
  /* The branch on the argument (not taken for -1) and its delay slot. */
  g.op(56, bit(kA0));
  // Mask 1 names only r0, for an instruction that depends on no other register.
  g.op(60, 1);
  g.check_interrupts(s_cfg.func + 64);
  g.op(64, bit(kV0));
  // Read after the interrupt check, so a handler that raises the counter there is reflected in the
  // result.
  r[kV0] = g.load(68, kV0, s_cfg.counter, bit(kV0));
  /* The jump to the epilogue and its delay slot. */
  g.op(72, 1);
  g.op(76, 1);
  g.check_interrupts(s_cfg.func + 304);
  r[kRa] = g.load(304, kRa, r[kSp] + 24, bit(kSp));
  r[kS1] = g.load(308, kS1, r[kSp] + 20, bit(kSp));
  r[kS0] = g.load(312, kS0, r[kSp] + 16, bit(kSp));
  g.op(316, bit(kSp));
  r[kSp] += 32;
  g.op(320, bit(kRa));
  g.op(324, 1);
  // Copied before the last interrupt check, so pc gets the address reloaded from the stack
  // whatever the check does to the registers.
  const u32 ra = r[kRa];
  g.check_interrupts(ra);
  psx_cyc_bb_defer_end();
  ctx->pc = ra;
}
}  // namespace

extern "C" void psx_vsync_query_hle_configure(u32 func, u32 counter_addr, u32 gpustat_ptr_addr, u32 timer1_ptr_addr,
                                              u32 timer1_cache_addr) {
  s_cfg = Config{func, counter_addr, gpustat_ptr_addr, timer1_ptr_addr, timer1_cache_addr};
}

extern "C" void psx_vsync_query_hle_add_event_horizon_site(u32 ra) {
  s_sites.add(ra);
}

extern "C" void psx_vsync_query_hle_add_extra_event_horizon_site(u32 ra) {
  s_extra_sites.add(ra);
}

extern "C" void psx_vsync_query_hle_set_enabled(int on) {
  s_enabled = on ? 1 : 0;
}

extern "C" void psx_vsync_query_hle_set_horizon_enabled(int on) {
  s_horizon_enabled = on ? 1 : 0;
}

extern "C" void psx_vsync_query_hle_set_extra_horizon_enabled(int on) {
  s_extra_horizon_enabled = on ? 1 : 0;
}

extern "C" int psx_vsync_query_hle_set_horizon_any(int on) {
  s_horizon_any = on ? 1 : 0;
  return s_horizon_any;
}

extern "C" int psx_vsync_query_hle_try(CPUState *ctx, u32 pc) {
  if (s_cfg.func == 0 || pc != s_cfg.func) return 0;
  s_stats.calls++;
  if (!s_enabled || ctx->gpr[kA0] != 0xFFFFFFFFu) {
    s_stats.fallback_mode++;
    return 0;
  }
  if (g_interp.precise) {
    s_stats.fallback_diagnostic++;
    return 0;
  }
  // perform loads through these two pointers, so they must hold the GPU status and timer 1
  // addresses. The tests up to here change no guest register, and the generated function can still
  // run from its start.
  if (ctx->read_word(s_cfg.gpustat_ptr) != kGpustat || ctx->read_word(s_cfg.timer1_ptr) != kTimer1Count) {
    s_stats.fallback_layout++;
    return 0;
  }
  s_stats.handled++;
  // Time moves before the routine runs, so its counter load can see what happened during the skip.
  event_horizon_skip(ctx->gpr[kRa]);
  perform(ctx);
  return 1;
}

extern "C" void psx_vsync_query_hle_stats_json(char *buf, int size) {
  if (!buf || size <= 0) return;
  // Writes the members without enclosing braces, for the caller to place in an object; output
  // longer than size is cut off.
  std::snprintf(buf, (size_t)size,
                "\"enabled\":%d,\"horizon_enabled\":%d,\"extra_horizon_enabled\":%d,\"horizon_any\":%d,"
                "\"calls\":%llu,\"handled\":%llu,\"fallback_mode\":%llu,\"fallback_diagnostic\":%llu,"
                "\"fallback_layout\":%llu,\"horizon_sites\":%u,\"horizon_hits\":%llu,\"horizon_cycles\":%llu,"
                "\"extra_horizon_sites\":%u,\"extra_horizon_hits\":%llu,\"extra_horizon_cycles\":%llu",
                s_enabled, s_horizon_enabled, s_extra_horizon_enabled, s_horizon_any, (unsigned long long)s_stats.calls,
                (unsigned long long)s_stats.handled, (unsigned long long)s_stats.fallback_mode,
                (unsigned long long)s_stats.fallback_diagnostic, (unsigned long long)s_stats.fallback_layout,
                s_sites.count, (unsigned long long)s_stats.horizon_hits, (unsigned long long)s_stats.horizon_cycles,
                s_extra_sites.count, (unsigned long long)s_stats.extra_horizon_hits,
                (unsigned long long)s_stats.extra_horizon_cycles);
}

extern "C" void psx_vsync_query_hle_horizon_totals(u64 *hits, u64 *cycles) {
  if (hits) *hits = s_stats.horizon_hits + s_stats.extra_horizon_hits;
  if (cycles) *cycles = s_stats.horizon_cycles + s_stats.extra_horizon_cycles;
}

extern "C" void psx_vsync_query_hle_reset(void) {
  s_cfg = Config{};
  s_sites = Sites{};
  s_extra_sites = Sites{};
  s_stats = Stats{};
  // The switches return to on, except s_horizon_any, which would let skips happen at unlisted call
  // sites.
  s_enabled = s_horizon_enabled = s_extra_horizon_enabled = 1;
  s_horizon_any = 0;
}
