#include "core/psx_idle_exact.h"

#include <cstddef>
#include <cstring>

#include "core/cpu_exception.h"
#include "core/device_events.h"
#include "core/interpreter.h"
#include "core/memory_diag.h"
#include "core/psx_cycles.h"
#include "core/psx_generated.h"
#include "core/psx_icache.h"
#include "core/psx_idle_skip.h"
#include "core/psx_netplay_hooks.h"

/* Host-side only: the candidate never changes the guest's course, so it is
   neither saved nor restored. */
namespace {
constexpr u32 kMaxBetween = 16; /* checks at other PCs in one pass */
constexpr u32 kMinStreak = 2;   /* passes equal to the one before */
constexpr u64 kMaxSkip = 1200000;

struct Watch {
  u32 pc;
  u32 between;
  bool have_snap;
  CPUState cpu;
  u32 icache[PSX_ICACHE_SLOTS];
  u64 cycle, stores, mmio, service, synced;
  u32 period, pass_between;
  int reg;
  u32 streak;
} s_w;
u64 s_skipped;

constexpr int kNone = -1, kRejected = -2;

void take_snapshot(const CPUState *ctx) {
  s_w.cpu = *ctx;
  std::memcpy(s_w.icache, g_psx_icache.tv, sizeof s_w.icache);
  s_w.cycle = psx_get_cycle_count();
  s_w.stores = g_memory_diag.guest_stores;
  s_w.mmio = g_memory_diag.mmio_accesses;
  s_w.service = psx_next_service_cycle;
  s_w.synced = psx_devices_synced_cycle();
  s_w.have_snap = true;
  s_w.between = 0;
}

/* A new candidate records only its counters: the snapshot waits for the
   first return to its PC, as most candidates never return. */
void start(u32 pc) {
  s_w.pc = pc;
  s_w.have_snap = false;
  s_w.streak = 0;
  s_w.between = 0;
  s_w.stores = g_memory_diag.guest_stores;
  s_w.mmio = g_memory_diag.mmio_accesses;
}

bool same_bytes(const CPUState *a, const CPUState *b, size_t from, size_t to) {
  return std::memcmp(reinterpret_cast<const u8 *>(a) + from, reinterpret_cast<const u8 *>(b) + from, to - from) == 0;
}

/* One pass against the snapshot: kNone when the CPU record is unchanged, the
   register that counted down by one, or kRejected. */
int classify(const CPUState *ctx) {
  if (g_memory_diag.guest_stores != s_w.stores || g_memory_diag.mmio_accesses != s_w.mmio ||
      psx_next_service_cycle != s_w.service || psx_devices_synced_cycle() != s_w.synced)
    return kRejected;
  const CPUState &o = s_w.cpu;
  if (!same_bytes(ctx, &o, offsetof(CPUState, pc), offsetof(CPUState, read_word)) ||
      !same_bytes(ctx, &o, offsetof(CPUState, muldiv_ready), sizeof(CPUState)))
    return kRejected;
  int reg = kNone;
  for (int r = 1; r < 32; r++) {
    if (ctx->gpr[r] == o.gpr[r]) continue;
    if (reg != kNone || ctx->gpr[r] != o.gpr[r] - 1u) return kRejected;
    reg = r;
  }
  if (std::memcmp(g_psx_icache.tv, s_w.icache, sizeof s_w.icache) != 0) return kRejected;
  return reg;
}

/* Whole passes of `period` that all end before the service point. */
void skip(CPUState *ctx, u64 now) {
  const u64 service = psx_next_service_cycle;
  if (now >= service) return;
  u64 k = (service - now - 1) / s_w.period;
  if (s_w.reg != kNone) {
    const u32 r = ctx->gpr[s_w.reg];
    if (r < 2) return;
    if (k > r - 1u) k = r - 1u;
  }
  if (k * s_w.period > kMaxSkip) k = kMaxSkip / s_w.period;
  if (k == 0) return;
  if (s_w.reg != kNone) ctx->gpr[s_w.reg] -= (u32)k;
  psx_advance_cycles((u32)(k * s_w.period));
  s_skipped += k;
  take_snapshot(ctx);
}
}  // namespace

extern "C" int psx_idle_exact_wanted(void) {
  return psx_netplay_is_resimulating();
}

extern "C" void psx_idle_exact_forget(void) {
  s_w.pc = 0;
  s_w.have_snap = false;
  s_w.streak = 0;
}

extern "C" u64 psx_idle_exact_skipped_passes(void) {
  return s_skipped;
}

extern "C" void psx_idle_exact_note_check(CPUState *ctx, u32 pc) {
  if (!pc || g_idle_skip.note_suppress || g_psx_dispatch.call_bail || g_psx_dispatch.precise_slice ||
      g_interp.precise || g_psx_cyc.ls_mode || g_psx_cyc.ls_replay_active || g_psx_cyc.mode || g_psx_cyc.batch ||
      psx_get_in_exception()) {
    psx_idle_exact_forget();
    return;
  }
  if (pc != s_w.pc) {
    if (!s_w.pc || ++s_w.between > kMaxBetween || g_memory_diag.guest_stores != s_w.stores ||
        g_memory_diag.mmio_accesses != s_w.mmio)
      start(pc);
    return;
  }
  if (!s_w.have_snap) {
    if (g_memory_diag.guest_stores != s_w.stores || g_memory_diag.mmio_accesses != s_w.mmio) return start(pc);
    take_snapshot(ctx);
    return;
  }
  const u64 now = psx_get_cycle_count();
  const u64 period = now - s_w.cycle;
  const u32 between = s_w.between;
  const int reg = classify(ctx);
  if (reg == kRejected || period == 0 || period > kMaxSkip) {
    start(pc);  // back at the PC: this pass starts the next candidate
    take_snapshot(ctx);
    return;
  }
  if (s_w.streak && period == s_w.period && reg == s_w.reg && between == s_w.pass_between) {
    s_w.streak++;
  } else {
    s_w.streak = 1;
    s_w.period = (u32)period;
    s_w.reg = reg;
    s_w.pass_between = between;
  }
  take_snapshot(ctx);
  if (s_w.streak >= kMinStreak) skip(ctx, now);
}
