/* Per-instruction cycle charging, batch commit and the RAM load and store
   fast paths.
   Every generated unit carries static copies of these helpers (this header
   defines them static inline), and the runtime uses the same copies, so the
   rules exist once. The slow paths they call live in psx_cycles.cpp and
   psx_cyc_loads.cpp. Valid C and C++. */
#ifndef MORV_CORE_PSX_CYC_INLINE_H
#define MORV_CORE_PSX_CYC_INLINE_H

#include <string.h>

#include "core/cpu_state.h"
#include "core/dirty_ram_state.h"
#include "core/dma_context.h"
#include "core/memory_diag.h"
#include "core/memory_state.h"

#ifdef __cplusplus
extern "C" {
#endif

extern u64 psx_cycle_count;
extern u64 psx_next_service_cycle;
extern int psx_in_device_service;

/* The cycle module's words the inline paths read. */
typedef struct PsxCycState {
  /* Cycles charged and not yet committed, and while no generated block is
     open the point the batch is committed at. */
  u32 batch;
  u32 batch_limit;
  /* Nesting of generated functions (the outermost opens the block). */
  s32 bb_defer;
  /* Nonzero while any charge must leave the batch fast path: lockstep replay,
     conservative stepping, a device service in progress or an installed
     local accumulator. Whoever changes one of those calls
     psx_cyc_mode_refresh(). */
  u32 mode;
  /* Kept by psx_cyc_mode_refresh() too, so whoever changes ls_mode,
     g_ds.recording or the load timing latch calls it:
     nonzero while a lockstep or recorder hook is armed, */
  u32 hooked;
  /* nonzero while a charge cannot be one add to the open batch and the
     closed forms of generated code take the exact path step by step: a
     special mode, or no generated block open (bb_defer 0; a block entered
     other than by psx_cyc_bb_defer_begin may see it set, which is only
     slower), */
  u32 gen_slow;
  /* and nonzero while a RAM load cannot take the plain path: the above, a
     hook, load timing off or not latched, a poll-proof charge (those four
     alone in load_other). */
  u32 load_mode;
  u32 load_other;
  u32 *local_acc;
  int load_delay; /* -1 unread, then 0 or 1 */
  u32 poll_proof; /* extra cycles of every RAM load (latched with load_delay) */
  int ls_mode;    /* lockstep: 0 off, 1 recording, 2 replaying */
  int ls_replay_active;
  int event_step_conservative;
  /* Nonzero while a render pass freezes time (psx_cycle_freeze_begin). */
  int render_pass_active;
  u32 *sr_ptr; /* the CPU's status register as the bus sees it */
  /* Nonzero while the post-load probe counts cycle advances and device
     services (psx_plp_cycle_diag_set); commits then leave the fast path. */
  int plp_diag;
} PsxCycState;
extern PsxCycState g_psx_cyc;
void psx_cyc_mode_refresh(void);
/* The data-shard switches (core/data_shards.h): shards enabled (a sharded
   function's entry offers the call) and a recording armed (the bus and the
   scheduler report to it; the sharded function's return ends it). */
typedef struct DsSwitches {
  int enabled;
  int recording;
} DsSwitches;
extern DsSwitches g_ds;
void psx_write_word(u32 address, u32 value);
void psx_write_half(u32 address, u32 value);
void psx_write_byte(u32 address, u32 value);

void psx_devices_service_to_now(void);
void psx_advance_cycles_slow(u32 cycles);
/* One committed advance of n cycles while the post-load probe counts. */
void psx_plp_note_advance(u32 n);
int psx_load_delay_enabled(void);
u32 psx_cyc_load_word_slow(CPUState *ctx, u32 address, u32 rt, u32 reg_mask);
u32 psx_cyc_load_half_slow(CPUState *ctx, u32 address, u32 rt, u32 reg_mask);

#define PSX_CYC_BATCH_MAX 64u
#define PSX_ACC_MAX 0x0FFFFFFFu

#define PSX_LIKELY(x) __builtin_expect(!!(x), 1)
#define PSX_UNLIKELY(x) __builtin_expect(!!(x), 0)
/* The per-instruction paths stay inline in every unit. */
#define PSX_HOT static inline __attribute__((always_inline))
#define PSX_COLD static __attribute__((noinline, cold, unused))

/* Adds n committed cycles: slow path in replay/conservative mode, bare add
   inside a device service, else add and service when the point is reached. */
PSX_HOT void psx_cyc_commit(u32 n) {
  if (PSX_LIKELY(!g_psx_cyc.mode)) {
    psx_cycle_count += n;
    if (psx_cycle_count >= psx_next_service_cycle) psx_devices_service_to_now();
    return;
  }
  if (PSX_UNLIKELY(g_psx_cyc.plp_diag)) psx_plp_note_advance(n);
  if (g_psx_cyc.ls_replay_active || g_psx_cyc.event_step_conservative) {
    psx_advance_cycles_slow(n);
    return;
  }
  psx_cycle_count += n;
  if (!psx_in_device_service && psx_cycle_count >= psx_next_service_cycle) psx_devices_service_to_now();
}

/* Commits the accumulator (first) and the batch. */
PSX_HOT void psx_cyc_batch_flush(void) {
  if (PSX_LIKELY(!g_psx_cyc.mode)) {
    const u32 b = g_psx_cyc.batch;
    if (b) {
      g_psx_cyc.batch = 0;
      g_psx_cyc.batch_limit = 0;
      psx_cyc_commit(b);
    }
    return;
  }
  u32 *acc = g_psx_cyc.local_acc;
  if (PSX_UNLIKELY(acc != 0) && *acc != 0) {
    u32 a = *acc;
    *acc = 0;
    g_psx_cyc.local_acc = 0;
    if (g_psx_cyc.batch) {
      u32 b = g_psx_cyc.batch;
      g_psx_cyc.batch = 0;
      g_psx_cyc.batch_limit = 0;
      if (a + b < a) {
        psx_cyc_commit(b);
        psx_cyc_commit(a);
      } else {
        psx_cyc_commit(a + b);
      }
    } else {
      psx_cyc_commit(a);
    }
    g_psx_cyc.local_acc = acc;
    psx_cyc_mode_refresh();
  }
  if (g_psx_cyc.batch) {
    u32 b = g_psx_cyc.batch;
    g_psx_cyc.batch = 0;
    g_psx_cyc.batch_limit = 0;
    psx_cyc_commit(b);
  }
}

/* The commit at a block edge of generated code: the batch may keep growing
   over the edges of a generated function until it reaches the next service
   point, where it is committed as before, so the full time (count + batch)
   and every device service stay where they were. Whatever the runtime does
   at an edge first commits the batch itself (the interrupt check that goes
   to the runtime, a precise slice, a call or return through the dispatcher:
   the outermost function's end commits). */
PSX_HOT void psx_cyc_block_edge(void) {
  if (PSX_LIKELY(!g_psx_cyc.mode) && psx_cycle_count + g_psx_cyc.batch < psx_next_service_cycle) return;
  psx_cyc_batch_flush();
}

/* The batch rules: within a generated block the batch grows without limit;
   otherwise it is committed no later than the next service point. */
static inline void psx_cyc_batch_add(u32 n) {
  u32 b = g_psx_cyc.batch;
  if (PSX_UNLIKELY(b + n < b)) {
    g_psx_cyc.batch = 0;
    g_psx_cyc.batch_limit = 0;
    psx_cyc_commit(b);
    b = 0;
  }
  if (PSX_LIKELY(g_psx_cyc.bb_defer > 0)) {
    g_psx_cyc.batch = b + n;
    return;
  }
  if (b == 0) {
    u32 limit;
    if (psx_cycle_count >= psx_next_service_cycle) {
      limit = 1;
    } else {
      u64 gap = psx_next_service_cycle - psx_cycle_count;
      limit = gap < PSX_CYC_BATCH_MAX ? (u32)gap : PSX_CYC_BATCH_MAX;
    }
    if (n < limit) {
      g_psx_cyc.batch = n;
      g_psx_cyc.batch_limit = limit;
    } else {
      psx_cyc_commit(n);
    }
    return;
  }
  if (b + n < g_psx_cyc.batch_limit) {
    g_psx_cyc.batch = b + n;
    return;
  }
  g_psx_cyc.batch = 0;
  g_psx_cyc.batch_limit = 0;
  psx_cyc_commit(b + n);
}

/* Charging outside a generated block or in a special mode: replay and
   conservative stepping, device service, an installed accumulator, a batch
   about to wrap. */
PSX_COLD void psx_cyc_charge_slow(u32 n) {
  if (g_psx_cyc.ls_replay_active || g_psx_cyc.event_step_conservative) {
    u32 b = g_psx_cyc.batch;
    g_psx_cyc.batch = 0;
    g_psx_cyc.batch_limit = 0;
    if (b) psx_advance_cycles_slow(b);
    psx_advance_cycles_slow(n);
    return;
  }
  if (psx_in_device_service) {
    psx_cycle_count += n;
    return;
  }
  if (g_psx_cyc.local_acc != 0) {
    u32 *acc = g_psx_cyc.local_acc;
    u32 v = *acc;
    if (v + n > PSX_ACC_MAX || v + n < v) {
      *acc = 0;
      g_psx_cyc.local_acc = 0;
      psx_cyc_commit(v);
      psx_cyc_batch_flush();
      g_psx_cyc.local_acc = acc;
      psx_cyc_mode_refresh();
      *acc = n;
    } else {
      *acc = v + n;
    }
    return;
  }
  psx_cyc_batch_add(n);
}

/* Charges n cycles through whichever path the current mode asks for; inside
   a generated block in normal mode that is one add to the open batch. */
PSX_HOT void psx_cyc_charge(u32 n) {
  if (PSX_LIKELY(!g_psx_cyc.gen_slow)) {
    const u32 b = g_psx_cyc.batch + n;
    if (PSX_LIKELY(b >= n)) {
      g_psx_cyc.batch = b;
      return;
    }
  }
  psx_cyc_charge_slow(n);
}

/* Commits the batch, then adds n cycles directly. */
static inline void psx_advance_cycles(u32 n) {
  psx_cyc_batch_flush();
  psx_cyc_commit(n);
}

/* Enters a generated function; the outermost one opens the block. */
PSX_HOT void psx_cyc_bb_defer_begin(void) {
  g_psx_cyc.bb_defer++;
  if (PSX_UNLIKELY(g_psx_cyc.gen_slow)) {
    g_psx_cyc.gen_slow = g_psx_cyc.mode;
    g_psx_cyc.load_mode = g_psx_cyc.mode | g_psx_cyc.load_other;
  }
}

/* Leaves a generated function: the outermost one commits the batch and
   closes the block. */
PSX_HOT void psx_cyc_bb_defer_end(void) {
  if (g_psx_cyc.bb_defer > 0) g_psx_cyc.bb_defer--;
  if (g_psx_cyc.bb_defer == 0) {
    psx_cyc_batch_flush();
    g_psx_cyc.gen_slow = 1;
    g_psx_cyc.load_mode = 1;
  }
}

/* One issued instruction: consumes the load shadow, ends the shadow of every
   register the instruction names and retires the previous instruction's load. */
PSX_HOT void psx_cyc_step(CPUState *ctx, u32 reg_mask) {
  u8 w = ctx->read_absorb_which;
  int charge = 1;
  if (ctx->read_absorb[w] > 0) {
    ctx->read_absorb[w]--;
    charge = 0;
  }
  u32 m = reg_mask & ~1u;
  while (m) {
    ctx->read_absorb[__builtin_ctz(m)] = 0;
    m &= m - 1;
  }
  const u8 ld = ctx->ld_which;
  if (PSX_UNLIKELY(ld != PSX_LD_NONE)) {
    ctx->read_absorb[ld] = (u8)ctx->ld_absorb;
    ctx->read_absorb_which = (u8)(ctx->read_absorb_which | (ld & 31));
    ctx->ld_which = PSX_LD_NONE;
  }
  /* With no load pending the retire only marks "no load": the slot of index
     32 is never consumed (read_absorb_which stays below 32). */
  ctx->read_fudge = ld;
  if (charge) {
    /* Inside a generated block in normal mode the batch only grows up to
       the next service point, far from wrapping. */
    if (PSX_LIKELY(!g_psx_cyc.gen_slow))
      g_psx_cyc.batch++;
    else
      psx_cyc_charge_slow(1);
  }
}

/* Counting the steps of a straight run with no load pending (the run's first
   step or an instruction fetch between its parts came before) in closed
   form: the shadow being consumed stays the same register, so each
   instruction is free while that shadow lasts (it ends when an instruction
   names the register), and every register the run names ends with no
   shadow. */
typedef struct PsxRunCount {
  u32 w, wbit, shadow, charged, named;
} PsxRunCount;

PSX_HOT PsxRunCount psx_run_count_begin(const CPUState *ctx) {
  PsxRunCount c;
  c.w = ctx->read_absorb_which;
  c.wbit = (1u << c.w) & ~1u; /* w < 32; r0 is never cleared */
  c.shadow = ctx->read_absorb[c.w];
  c.charged = 0;
  c.named = 0;
  return c;
}

PSX_HOT void psx_run_count_step(PsxRunCount *c, u32 mask) {
  if (c->shadow > 0)
    c->shadow--;
  else
    c->charged++;
  if (mask & c->wbit) c->shadow = 0;
  c->named |= mask;
}

/* Writes the count back; the caller then ends the shadows of c->named (r0
   left out; the consumed register is among them only with its shadow 0). */
PSX_HOT void psx_run_count_end(CPUState *ctx, const PsxRunCount *c) {
  ctx->read_absorb[c->w] = (u8)c->shadow;
  ctx->read_fudge = PSX_LD_NONE;
  g_psx_cyc.batch += c->charged;
}

/* The rest of a straight run, with no load pending: exactly n psx_cyc_step
   calls. */
PSX_HOT void psx_cyc_step_run_cont(CPUState *ctx, u32 n, const u32 *masks) {
  if (PSX_UNLIKELY(g_psx_cyc.gen_slow)) {
    for (u32 i = 0; i < n; i++) psx_cyc_step(ctx, masks[i]);
    return;
  }
  PsxRunCount c = psx_run_count_begin(ctx);
  for (u32 i = 0; i < n; i++) psx_run_count_step(&c, masks[i]);
  psx_run_count_end(ctx, &c);
  /* The masks are constants of the generated code: this folds to stores. */
#pragma GCC unroll 32
  for (u32 r = 1; r < 32; r++)
    if (c.named & (1u << r)) ctx->read_absorb[r] = 0;
}

/* A straight run of n instructions without loads or runtime calls, with
   masks[i] the register mask of instruction i: exactly n psx_cyc_step calls.
   After the first step no load is pending. */
PSX_HOT void psx_cyc_step_run(CPUState *ctx, u32 n, const u32 *masks) {
  if (n == 0) return;
  psx_cyc_step(ctx, masks[0]);
  if (n > 1) psx_cyc_step_run_cont(ctx, n - 1, masks + 1);
}

/* Issue step of a load (it replaces the instruction's psx_cyc_step); returns
   the cycle to charge for the issue (0 or 1). */
PSX_HOT u32 psx_cyc_load_issue(CPUState *ctx, u32 rt, u32 reg_mask) {
  u32 cost = 1;
  u8 w = ctx->read_absorb_which;
  if (ctx->read_absorb[w] > 0) {
    ctx->read_absorb[w]--;
    cost = 0;
  }
  u32 m = reg_mask & ~1u;
  while (m) {
    ctx->read_absorb[__builtin_ctz(m)] = 0;
    m &= m - 1;
  }
  u8 wp = ctx->ld_which == rt ? 0 : ctx->ld_which;
  ctx->read_absorb[wp] = (u8)ctx->ld_absorb;
  ctx->read_fudge = wp;
  ctx->ld_which = PSX_LD_NONE;
  ctx->read_absorb[(ctx->read_absorb_which | (wp & 31)) & 63] = 0;
  ctx->read_absorb_which = 0;
  return cost;
}

PSX_HOT int psx_cyc_ram_fast_ok(u32 address) {
  return !g_psx_cyc.hooked && (address & 0x1F800000u) == 0;
}

/* RAM word/half read at the masked physical address; the caller checked
   alignment, and the mask keeps the access inside RAM storage. */
PSX_HOT u32 psx_cyc_ram_read32(u32 address) {
  u32 v;
  memcpy(&v, g_psx_mem.ram + (address & g_psx_mem.ram_mask & 0x1FFFFFFFu), 4);
  return v;
}

PSX_HOT u32 psx_cyc_ram_read16(u32 address) {
  u16 v;
  memcpy(&v, g_psx_mem.ram + (address & g_psx_mem.ram_mask & 0x1FFFFFFFu), 2);
  return v;
}

PSX_HOT u32 psx_cyc_ram_read8(u32 address) {
  return g_psx_mem.ram[address & g_psx_mem.ram_mask & 0x1FFFFFFFu];
}

/* A guest store the bus sends straight to RAM storage: a RAM address with
   no cycle flush pending and the cache not isolated (SR bit 16). */
PSX_HOT int psx_bus_store_to_ram(u32 address) {
  return (address & 0x1F800000u) == 0 && address < 0xC0000000u && !g_psx_mem.overlay_flush_pending_cycles &&
         !(g_psx_cyc.sr_ptr && (*g_psx_cyc.sr_ptr & 0x10000u));
}

/* Whether a guest address lies in the device window the bus routes to the
   devices (physical 0x1F801000-0x1F803FFF, below the cache control segment). */
PSX_HOT int psx_bus_device_address(u32 address) {
  const u32 p = address & 0x1FFFFFFFu;
  return address < 0xC0000000u && p >= 0x1F801000u && p <= 0x1F803FFFu;
}

/* A RAM store at physical offset p (below the storage size) that is not
   plain: its page needs store-side bookkeeping (store filters, code-write
   notes, then the bytes), or it runs past the end of storage and wraps. */
void psx_ram_store_slow(u32 p, u32 value, u32 width);

/* A store of width bytes at physical on a hooked page whose only
   bookkeeping is its page generation (dirty_ram_note_write_slow would do
   nothing else). */
PSX_HOT int dirty_ram_store_beside_text(u32 physical, u32 width) {
  return ((g_dirty_ram.image_only_hook[physical >> 17] >> ((physical >> 12) & 31u)) & 1u) &&
         (physical >= g_dirty_ram.text_hi || physical + width <= g_dirty_ram.text_lo);
}

/* The bytes of a RAM store, after the store-side bookkeeping of its page. */
PSX_HOT void psx_ram_store(u32 p, u32 value, u32 width) {
  if (PSX_UNLIKELY(((g_dirty_ram.store_hook[p >> 17] >> ((p >> 12) & 31u)) & 1u) || p > 0x800000u - width)) {
    if (!(p <= 0x800000u - width && dirty_ram_store_beside_text(p, width))) {
      psx_ram_store_slow(p, value, width);
      return;
    }
    g_dirty_ram.page_gen[p >> 12]++;
  }
  memcpy(g_psx_mem.ram + p, &value, width); /* little-endian host: the low bytes */
}

typedef void (*PsxBusWriteFn)(u32 address, u32 value);

/* Whether psx_cyc_store makes a store itself: `bound`, the CPU record's
   callback, is `bus`, the bus's own, no recorder or lockstep hook is armed
   and the store goes to RAM. */
PSX_HOT int psx_cyc_store_direct(PsxBusWriteFn bound, PsxBusWriteFn bus, u32 address) {
  return bound == bus && !g_psx_cyc.hooked && psx_bus_store_to_ram(address);
}

/* SW/SH/SB of generated code: a direct store is made here exactly as the bus
   would make it; anything else takes the callback. Returns 1 when it took
   the callback (which may reach a device or the cache's isolated tags). */
PSX_HOT int psx_cyc_store(PsxBusWriteFn bound, PsxBusWriteFn bus, u32 address, u32 value, u32 width) {
  if (PSX_LIKELY(psx_cyc_store_direct(bound, bus, address))) {
    g_memory_diag.guest_stores++;
    /* The bus's entry points keep the width's low bits of the value. */
    psx_ram_store(address & g_psx_mem.ram_mask, width == 4 ? value : value & ((1u << (8u * width)) - 1u), width);
    return 0;
  }
  bound(address, value);
  return 1;
}

/* A store reaches the bus in its memory stage, after the CPU has fetched the
   instruction behind it: when that fetch refills a cache line, the refill
   comes before a device register sees the store. Only a store at the last
   word of a cached line (outside a delay slot) can be followed by a fetch
   that misses; before SW/SH/SB there, psx_cyc_fetch_before_store fetches
   the next instruction first when the store goes to a device register. The
   fetch proper then hits. */
void psx_icache_fetch_before_store(CPUState *ctx, u32 next_pc);

PSX_HOT void psx_cyc_fetch_before_store(CPUState *ctx, u32 address, u32 next_pc) {
  if (PSX_UNLIKELY(psx_bus_device_address(address))) psx_icache_fetch_before_store(ctx, next_pc);
}

PSX_HOT int psx_cyc_store_word(CPUState *ctx, u32 address, u32 value) {
  return psx_cyc_store(ctx->write_word, psx_write_word, address, value, 4);
}
PSX_HOT int psx_cyc_store_half(CPUState *ctx, u32 address, u32 value) {
  return psx_cyc_store(ctx->write_half, psx_write_half, address, value, 2);
}
PSX_HOT int psx_cyc_store_byte(CPUState *ctx, u32 address, u32 value) {
  return psx_cyc_store(ctx->write_byte, psx_write_byte, address, value, 1);
}

/* Records a RAM load in the shadow state, with ld the pending load
   (ctx->ld_which); returns its cost (5, 7 when no other load was pending,
   plus the issue cycle unless a shadow hides it). */
PSX_HOT u32 psx_cyc_ram_load_shadow_after(CPUState *ctx, u32 rt, u32 reg_mask, u8 ld) {
  /* The issue step of psx_cyc_load_issue with its values kept in registers. */
  const u8 w = ctx->read_absorb_which;
  const u8 a = ctx->read_absorb[w];
  if (a > 0) ctx->read_absorb[w] = (u8)(a - 1);
  u32 m = reg_mask & ~1u;
  while (m) {
    ctx->read_absorb[__builtin_ctz(m)] = 0;
    m &= m - 1;
  }
  const u8 wp = ld == rt ? 0 : ld;
  ctx->read_absorb[wp] = (u8)ctx->ld_absorb;
  ctx->read_fudge = wp;
  ctx->read_absorb[w | (wp & 31)] = 0;
  ctx->read_absorb_which = 0;
  /* RAM costs 5, 7 when no other load was pending (fudge bit 5). */
  ctx->ld_absorb = 5;
  ctx->ld_which = (u8)rt;
  return (a > 0 ? 0u : 1u) + (wp == PSX_LD_NONE ? 7u : 5u);
}

PSX_HOT u32 psx_cyc_ram_load_shadow(CPUState *ctx, u32 rt, u32 reg_mask) {
  return psx_cyc_ram_load_shadow_after(ctx, rt, reg_mask, ctx->ld_which);
}

/* Charges a RAM load and records it. */
PSX_HOT void psx_cyc_ram_load_timing(CPUState *ctx, u32 rt, u32 reg_mask) {
  psx_cyc_charge(psx_cyc_ram_load_shadow(ctx, rt, reg_mask));
  if (PSX_UNLIKELY(g_psx_cyc.poll_proof) && !g_psx_cyc.ls_replay_active) psx_advance_cycles(g_psx_cyc.poll_proof);
}

/* Whether a word or half load at address takes the plain RAM path: inside a
   generated block in normal mode, load timing on without a poll-proof
   charge, no recorder or lockstep hook, a RAM address. Such a load leaves the
   state psx_cyc_run_loaded looks for (read_absorb_which 0, ld_which rt,
   ld_absorb 5). */
PSX_HOT int psx_cyc_load_plain_ok(u32 address) {
  return !g_psx_cyc.load_mode && (address & 0x1F800000u) == 0;
}

/* The same for a byte load, whose RAM path also needs no DMA in progress and
   no read watch. */
PSX_HOT int psx_cyc_load_byte_plain_ok(u32 address) {
  /* Lockstep replay is a special mode. */
  return psx_cyc_load_plain_ok(address) && address < 0xC0000000u && g_dma_cur.exec_depth <= 0 &&
         !g_psx_mem.ram_read_watch_active;
}

/* The plain loads (after their psx_cyc_load_*_plain_ok): exactly what
   psx_cyc_load_word/half/byte do then. The batch only grows inside a block
   (see psx_cyc_step), so the charge is one add. */
PSX_HOT u32 psx_cyc_load_word_plain(CPUState *ctx, u32 address, u32 rt, u32 reg_mask) {
  g_psx_cyc.batch += psx_cyc_ram_load_shadow(ctx, rt, reg_mask);
  return psx_cyc_ram_read32(address);
}

PSX_HOT u32 psx_cyc_load_half_plain(CPUState *ctx, u32 address, u32 rt, u32 reg_mask) {
  g_psx_cyc.batch += psx_cyc_ram_load_shadow(ctx, rt, reg_mask);
  return psx_cyc_ram_read16(address);
}

PSX_HOT u32 psx_cyc_load_byte_plain(CPUState *ctx, u32 address, u32 rt, u32 reg_mask) {
  g_psx_cyc.batch += psx_cyc_ram_load_shadow(ctx, rt, reg_mask);
  return psx_cyc_ram_read8(address);
}

/* The same where generated code knows no load is pending (ld_which
   PSX_LD_NONE): the instruction before issued with a step, which retires
   any load. */
PSX_HOT u32 psx_cyc_load_word_plain_idle(CPUState *ctx, u32 address, u32 rt, u32 reg_mask) {
  g_psx_cyc.batch += psx_cyc_ram_load_shadow_after(ctx, rt, reg_mask, PSX_LD_NONE);
  return psx_cyc_ram_read32(address);
}

PSX_HOT u32 psx_cyc_load_half_plain_idle(CPUState *ctx, u32 address, u32 rt, u32 reg_mask) {
  g_psx_cyc.batch += psx_cyc_ram_load_shadow_after(ctx, rt, reg_mask, PSX_LD_NONE);
  return psx_cyc_ram_read16(address);
}

PSX_HOT u32 psx_cyc_load_byte_plain_idle(CPUState *ctx, u32 address, u32 rt, u32 reg_mask) {
  g_psx_cyc.batch += psx_cyc_ram_load_shadow_after(ctx, rt, reg_mask, PSX_LD_NONE);
  return psx_cyc_ram_read8(address);
}

PSX_HOT u32 psx_cyc_load_word(CPUState *ctx, u32 address, u32 rt, u32 reg_mask) {
  if (PSX_LIKELY(psx_cyc_ram_fast_ok(address))) {
    int on = g_psx_cyc.load_delay;
    if (PSX_UNLIKELY(on < 0)) on = psx_load_delay_enabled();
    if (on) psx_cyc_ram_load_timing(ctx, rt, reg_mask);
    return psx_cyc_ram_read32(address);
  }
  return psx_cyc_load_word_slow(ctx, address, rt, reg_mask);
}

PSX_HOT u32 psx_cyc_load_half(CPUState *ctx, u32 address, u32 rt, u32 reg_mask) {
  if (PSX_LIKELY(psx_cyc_ram_fast_ok(address))) {
    int on = g_psx_cyc.load_delay;
    if (PSX_UNLIKELY(on < 0)) on = psx_load_delay_enabled();
    if (on) psx_cyc_ram_load_timing(ctx, rt, reg_mask);
    return psx_cyc_ram_read16(address);
  }
  return psx_cyc_load_half_slow(ctx, address, rt, reg_mask);
}

/* ---- pipeline waits: the multiply/divide unit keeps working while later
   instructions issue; only a read of HI/LO waits for it ---- */

/* Multiply latency by the leading zeros of (operand | 0x400): large operands
   take longest. */
PSX_HOT u32 psx_cyc_mult_latency(u32 v) {
  const int lz = __builtin_clz(v | 0x400u);
  return lz <= 11 ? 14u : (lz <= 20 ? 10u : 7u);
}

PSX_HOT u32 psx_cyc_mult_latency_s(s32 x) {
  return psx_cyc_mult_latency(x >= 0 ? (u32)x : ~(u32)x);
}

/* Commits pending cycles and returns the count, then the full current time. */
u64 psx_cyc_time_committed(void);
/* A stall of d cycles after a flush of the batch. */
void psx_cyc_stall_committed(u64 d);

/* The full current time. A flush of a batch that stays short of the service
   point only moves it into the count, so in normal mode it is skipped; a
   batch reaching that point, or a special mode, takes the flush. */
PSX_HOT u64 psx_cyc_current_time(void) {
  if (PSX_LIKELY(!g_psx_cyc.mode)) {
    const u64 t = psx_cycle_count + g_psx_cyc.batch;
    if (t < psx_next_service_cycle) return t;
  }
  return psx_cyc_time_committed();
}

/* Charges a stall of d cycles after the batch (they follow it in time).
   When the batch alone reaches no service point, one commit of both is the
   same as two. */
PSX_HOT void psx_cyc_stall(u64 d) {
  const u32 b = g_psx_cyc.batch;
  if (PSX_LIKELY(!g_psx_cyc.mode && psx_cycle_count + b < psx_next_service_cycle && d <= 0xFFFFFFFFu - b)) {
    if (b) {
      g_psx_cyc.batch = 0;
      g_psx_cyc.batch_limit = 0;
    }
    psx_cyc_commit(b + (u32)d);
    return;
  }
  psx_cyc_stall_committed(d);
}

PSX_HOT void psx_cyc_muldiv_set(CPUState *ctx, u32 latency) {
  ctx->muldiv_ready = psx_cyc_current_time() + latency;
}

/* MFHI/MFLO: waits for the result; the wait also runs down the load shadow
   being consumed. */
PSX_HOT void psx_cyc_muldiv_stall(CPUState *ctx) {
  const u64 now = psx_cyc_current_time();
  if (now >= ctx->muldiv_ready) return;
  if (ctx->muldiv_ready == now + 1) {
    ctx->muldiv_ready = now;
    return;
  }
  const u64 d = ctx->muldiv_ready - now;
  u8 *shadow = &ctx->read_absorb[ctx->read_absorb_which];
  *shadow = *shadow > d ? (u8)(*shadow - d) : 0;
  psx_cyc_stall(d);
}

/* LWL/LWR: timed load of the aligned word merged into the old register value. */
static inline u32 psx_lwl(CPUState *ctx, u32 address, u32 old_rt, u32 rt, u32 reg_mask) {
  u32 word = psx_cyc_load_word(ctx, address & ~3u, rt, reg_mask);
  u32 shift = 8u * (3u - (address & 3u));
  u32 keep = shift ? (0xFFFFFFFFu >> (32u - shift)) : 0u;
  return (word << shift) | (old_rt & keep);
}

static inline u32 psx_lwr(CPUState *ctx, u32 address, u32 old_rt, u32 rt, u32 reg_mask) {
  u32 word = psx_cyc_load_word(ctx, address & ~3u, rt, reg_mask);
  u32 shift = 8u * (address & 3u);
  u32 keep = shift ? ~(0xFFFFFFFFu >> shift) : 0u;
  return (word >> shift) | (old_rt & keep);
}

/* SWL/SWR: read the aligned word, merge the register's bytes, write it back. */
static inline void psx_swl(CPUState *ctx, u32 address, u32 value) {
  u32 a = address & ~3u;
  u32 old = ctx->read_word(a);
  u32 out;
  switch (address & 3u) {
    case 0:
      out = (value >> 24) | (old & 0xFFFFFF00u);
      break;
    case 1:
      out = (value >> 16) | (old & 0xFFFF0000u);
      break;
    case 2:
      out = (value >> 8) | (old & 0xFF000000u);
      break;
    default:
      out = value;
      break;
  }
  ctx->write_word(a, out);
}

static inline void psx_swr(CPUState *ctx, u32 address, u32 value) {
  u32 a = address & ~3u;
  u32 old = ctx->read_word(a);
  u32 out;
  switch (address & 3u) {
    case 0:
      out = value;
      break;
    case 1:
      out = (value << 8) | (old & 0xFFu);
      break;
    case 2:
      out = (value << 16) | (old & 0xFFFFu);
      break;
    default:
      out = (value << 24) | (old & 0xFFFFFFu);
      break;
  }
  ctx->write_word(a, out);
}

#ifdef __cplusplus
}
#endif

#endif
