/*
 * Models the timing of instruction fetches by keeping tags only. A fetch whose slot does not match
 * its address refills the rest of its line, drops the pending load shadow and charges cycles
 * through the cycle batch. Stores made while the cache is isolated rewrite the tags of a line
 * directly. For a lockstep replay the tags are copied at the start of the recorded run, put back
 * for the replay and swapped for the live ones at its end.
 */
#include "core/psx_icache.h"

#include <cstdlib>
#include <cstring>

#include "core/psx_cycles.h"
#include "core/run_options.h"
#include "core/state.h"

extern "C" {
PsxIcache g_psx_icache = {.tv = {}, .active = -1, .enabled = 0};
}

/* state: the tag words g_psx_icache.tv (section 16).
   run-time latch: g_psx_icache.active / g_psx_icache.enabled (PSX_ICACHE).
   lockstep shadow (never active at a safe point): s_icache_shadow_*. */
namespace {
/* 0 idle, 1 recorded, 2 replaying */
int s_icache_shadow_state;
u32 s_icache_shadow_entry[PSX_ICACHE_SLOTS];
u32 s_icache_shadow_live[PSX_ICACHE_SLOTS];

int latch() {
  if (g_psx_icache.active < 0) {
    g_psx_icache.active = psx_run_options()->icache ? 1 : 0;
    g_psx_icache.enabled = g_psx_icache.active;
  }
  return g_psx_icache.active;
}

/* A lockstep replay charges nothing unless it replays the cache too. */
bool charging() {
  if (g_psx_cyc.ls_replay_active && s_icache_shadow_state != 2) return false;
  return latch() != 0;
}

// Each word gets its own address when valid, else that address plus 2, which no aligned fetch
// equals. With base 0x1000 and valid_bits 0xC the line becomes 0x1002, 0x1006, 0x1008, 0x100C.
void slot_words(u32 *line, u32 base, u32 valid_bits) {
  for (u32 k = 0; k < 4; k++) line[k] = base + 4 * k + ((valid_bits >> k) & 1u ? 0u : 2u);
}
}  // namespace

namespace {
void visit_icache(PsxStateVisitor *v) {
  psx_state_u32_array(v, g_psx_icache.tv, PSX_ICACHE_SLOTS);
}

const PsxStateSection kIcache = {PSX_STATE_ID_ICACHE, "icache", 0, 0, visit_icache, nullptr};
}  // namespace

extern "C" void psx_icache_reset(void) {
  // Back to unread, so that latch() takes the run option afresh.
  g_psx_icache.active = -1;
  latch();
  for (u32 &t : g_psx_icache.tv) t = 1;
  psx_state_register(&kIcache);
}

extern "C" int psx_icache_enabled(void) {
  return latch();
}

extern "C" void psx_icache_fetch_miss(CPUState *ctx, u32 pc) {
  if (!charging()) return;
  // Tested again because psx_icache_fetch and psx_icache_fetch_fn come here without a hit test.
  if (psx_icache_hit(pc)) return;
  /* A miss ends the load shadow being consumed. */
  ctx->read_absorb[ctx->read_absorb_which] = 0;
  ctx->read_absorb_which = 0;
  u32 cost = 4;
  if (pc < 0xA0000000u) {
    const u32 phys = pc & 0x1FFFFFFFu;
    const u32 w = (phys >> 2) & 3u;
    // For pc 0x80010008, w is 2: words 2 and 3 become valid, words 0 and 1 invalid, and the cost
    // is 5. Mask bits above 3 are ignored.
    slot_words(&g_psx_icache.tv[(phys >> 2) & (PSX_ICACHE_SLOTS - 4)], phys & ~0xFu, 0xFu << w);
    cost = 7 - w;
  }
  psx_cyc_charge(cost);
  /* The charge commits with any open batch and services devices when due. */
  psx_cyc_batch_flush();
}

extern "C" void psx_icache_fetch(CPUState *ctx, u32 pc) {
  psx_icache_fetch_miss(ctx, pc);
}

extern "C" void psx_icache_fetch_fn(CPUState *ctx, u32 pc) {
  psx_icache_fetch_miss(ctx, pc);
}

extern "C" void psx_icache_fetch_before_store(CPUState *ctx, u32 next_pc) {
  if (next_pc >= 0xA0000000u) return;
  if (g_psx_cyc.sr_ptr && (*g_psx_cyc.sr_ptr & 0x10000u)) return; /* isolated: the store stays in the cache */
  // Fills the line now, so a later fetch of next_pc hits and the miss is not charged twice.
  if (g_psx_icache.enabled && !psx_icache_hit(next_pc)) psx_icache_fetch_miss(ctx, next_pc);
}

extern "C" void psx_icache_isc_store(u32 ctrl, u32 address, u32 value) {
  if (g_psx_cyc.ls_replay_active && s_icache_shadow_state != 2) return;
  if (!latch() || !(ctrl & 0x800u) || !(ctrl & 7u)) return;
  const u32 phys = address & 0x1FFFFFFFu;
  // Without bit 2 in ctrl the whole line turns invalid. With it, value 5 at a line's first byte
  // leaves words 0 and 2 valid.
  const u32 v = (ctrl & 4u) ? (value << (8 * (address & 3u))) & 0xFu : 0u;
  slot_words(&g_psx_icache.tv[(phys >> 2) & (PSX_ICACHE_SLOTS - 4)], phys & ~0xFu, v);
}

extern "C" int psx_icache_shadow_record_begin(void) {
  if (s_icache_shadow_state != 0) return 0;
  std::memcpy(s_icache_shadow_entry, g_psx_icache.tv, sizeof g_psx_icache.tv);
  s_icache_shadow_state = 1;
  return 1;
}

extern "C" int psx_icache_shadow_replay_begin(void) {
  if (s_icache_shadow_state != 1) return 0;
  // The live tags are set aside first, as the replay must start from the entry tags to meet the
  // same hits and misses.
  std::memcpy(s_icache_shadow_live, g_psx_icache.tv, sizeof g_psx_icache.tv);
  std::memcpy(g_psx_icache.tv, s_icache_shadow_entry, sizeof g_psx_icache.tv);
  s_icache_shadow_state = 2;
  return 1;
}

extern "C" void psx_icache_shadow_replay_end(void) {
  // Ended before a replay began, the live tags were never replaced, so only the state returns to
  // idle.
  if (s_icache_shadow_state == 2) std::memcpy(g_psx_icache.tv, s_icache_shadow_live, sizeof g_psx_icache.tv);
  s_icache_shadow_state = 0;
}

extern "C" void psx_icache_shadow_abort(void) {
  psx_icache_shadow_replay_end();
}
