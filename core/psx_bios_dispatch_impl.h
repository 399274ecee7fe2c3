/* The dispatcher of one BIOS unit. A generated BIOS unit defines its constants
   and then includes this file once, which defines <Unit>_psx_dispatch and
   <Unit>_psx_dispatch_call:

     #define PSX_UNIT              OpenBIOS        (unit name token)
     #define PSX_UNIT_TABLE        OpenBIOS_psx_dispatch_table   (PsxDispatchRow[], sorted)
     #define PSX_UNIT_TABLE_COUNT  3990
     #define PSX_UNIT_APP_LO / _HI      physical RAM copy of the application area (inclusive)
     #define PSX_UNIT_APP_ROM_LO / _HI  its ROM counterpart (inclusive)
     #define PSX_UNIT_KROM_LO / _HI     kernel ROM range folded onto RAM KRAM_LO (inclusive)
     #define PSX_UNIT_KRAM_LO / _HI     RAM kernel range, bless-checked (inclusive)
     optional: PSX_UNIT_A0000500_FN  function the exact target 0xA0000500 goes to

   An empty application area is given as LO > HI. Valid C and C++. */
#ifndef PSX_UNIT
#error "define the unit constants before including core/psx_bios_dispatch_impl.h"
#endif

#include "core/cpu_exception.h"
#include "core/fntrace.h"
#include "core/psx_game_tables.h"
#include "core/psx_generated.h"

#define PSX_DISPATCH_CAT2(a, b) a##b
#define PSX_DISPATCH_CAT(a, b) PSX_DISPATCH_CAT2(a, b)

extern const PsxDispatchRow PSX_UNIT_TABLE[];

static inline int psx_unit_in_app(u32 phys) {
  return phys >= (u32)(PSX_UNIT_APP_LO) && phys <= (u32)(PSX_UNIT_APP_HI);
}

static inline int psx_unit_is_scratch(u32 addr) {
  u32 p = addr & 0x1FFFFFFFu;
  return p >= 0x1F800000u && p <= 0x1F8003FFu;
}

static const PsxDispatchRow *psx_unit_search(u32 phys) {
  u32 lo = 0, hi = (u32)(PSX_UNIT_TABLE_COUNT);
  while (lo < hi) {
    u32 mid = lo + ((hi - lo) >> 1);
    u32 a = PSX_UNIT_TABLE[mid].address;
    if (a == phys) return &PSX_UNIT_TABLE[mid];
    if (a < phys)
      lo = mid + 1;
    else
      hi = mid;
  }
  return 0;
}

/* The table is constant, so each search result is kept: a direct-mapped
   memo of recent addresses (key = phys + 1, 0 = empty slot). */
typedef struct PsxUnitFindSlot {
  u32 key;
  const PsxDispatchRow *row;
} PsxUnitFindSlot;
static PsxUnitFindSlot psx_unit_find_memo[256];

static inline const PsxDispatchRow *psx_unit_find(u32 phys) {
  PsxUnitFindSlot *s = &psx_unit_find_memo[(phys >> 2) & 255u];
  if (s->key != phys + 1u) {
    s->key = phys + 1u;
    s->row = psx_unit_search(phys);
  }
  return s->row;
}

/* Emulates the A0/B0/C0 call vectors without entering generated code.
   Returns 1 when the vector held one of the two trampoline shapes. */
static int psx_unit_trampoline(CPUState *ctx, u32 t, u32 phys) {
  u32 w0 = ctx->read_word(phys), w1 = ctx->read_word(phys + 4);
  u32 w2 = ctx->read_word(phys + 8), w3 = ctx->read_word(phys + 12);
  u32 target;
  if ((w0 >> 16) == 0x3C08u && (w1 >> 16) == 0x2508u && w2 == 0x01000008u && w3 == 0) {
    static const u32 masks[4] = {0x100, 0x100, 0x101, 0x1};
    target = (w0 << 16) + (u32)(s32)(s16)(w1 & 0xFFFF);
    for (u32 i = 0; i < 4; i++) {
      psx_icache_fetch(ctx, t + 4 * i);
      psx_cyc_step(ctx, masks[i]);
    }
  } else if ((w0 >> 16) == 0x2408u && w1 == 0x01000008u && w2 == 0 && w3 == 0) {
    static const u32 masks[3] = {0x100, 0x100, 0x1};
    target = (u32)(s32)(s16)(w0 & 0xFFFF);
    for (u32 i = 0; i < 3; i++) {
      psx_icache_fetch(ctx, t + 4 * i);
      psx_cyc_step(ctx, masks[i]);
    }
  } else {
    return 0;
  }
  ctx->gpr[8] = target;
  ctx->pc = target;
  return 1;
}

static void psx_dispatch_impl(CPUState *ctx, u32 target, u32 return_pc) {
  const s32 depth0 = g_psx_dispatch.depth++;
  const u32 sp0 = ctx->gpr[29];
  u32 t = target;
  for (;;) {
    fntrace_record(ctx, t);
    ctx->pc = 0;
    u32 phys = t & 0x1FFFFFFFu;
    int handled = 0;
    if (g_psx_bios_hle_hook && g_psx_bios_hle_hook(ctx, phys)) {
      ctx->pc = ctx->gpr[31];
      goto after_call;
    }
    if (((t & 0x1FFFFFEFu) == 0xA0u || phys == 0xC0u) && psx_unit_trampoline(ctx, t, phys)) goto after_call;

    {
      const int in_app = psx_unit_in_app(phys);
      const int in_text = psx_game_text_holds(t);
      if (!g_fntrace.game_started) {
        if (in_app && in_text && dirty_ram_text_native_ok(phys))
          handled = dirty_ram_dispatch(ctx, t, return_pc);
        else if (in_text && dirty_ram_is_dirty(phys))
          handled = dirty_ram_dispatch(ctx, t, return_pc);
      } else if (in_app) {
        handled = dirty_ram_dispatch(ctx, t, return_pc);
      } else if (in_text && dirty_ram_is_dirty(phys)) {
        handled = dirty_ram_dispatch(ctx, t, return_pc);
      }
    }

    if ((t & 0x1F800000u) == 0) phys &= g_psx_mem.ram_mask;
    if (phys >= (u32)(PSX_UNIT_KROM_LO) && phys <= (u32)(PSX_UNIT_KROM_HI))
      phys = phys - (u32)(PSX_UNIT_KROM_LO) + (u32)(PSX_UNIT_KRAM_LO);
    else if (psx_unit_in_app(phys))
      phys = phys - (u32)(PSX_UNIT_APP_LO) + (u32)(PSX_UNIT_APP_ROM_LO);

    if (!handled) {
      const PsxDispatchRow *row = psx_unit_find(phys);
      const int in_kram = phys >= (u32)(PSX_UNIT_KRAM_LO) && phys <= (u32)(PSX_UNIT_KRAM_HI);
      if (row && in_kram && !psx_kernel_bless_dispatchable(phys)) row = 0;
      if (!row) {
        if (!dirty_ram_dispatch(ctx, t, return_pc)) psx_unknown_dispatch(ctx, t, phys);
      } else {
        u32 canonical;
        PsxGeneratedFn fn = row->fn;
        g_cpu_where.func_addr = phys;
        debug_server_trace_dispatch(phys);
        if (phys < 0x1FC00000u)
          canonical = phys;
        else if (phys >= (u32)(PSX_UNIT_APP_ROM_LO) && phys <= (u32)(PSX_UNIT_APP_ROM_HI))
          canonical = 0x80000000u + (phys - (u32)(PSX_UNIT_APP_ROM_LO) + (u32)(PSX_UNIT_APP_LO));
        else
          canonical = phys | 0xA0000000u;
        if ((t ^ canonical) & 0xE0000000u)
          psx_segment_miss_record_kind(t, canonical, ctx->gpr[31], ctx->gpr[29], (u32)s_frame_count, 1u);
#ifdef PSX_UNIT_A0000500_FN
        if (t == 0xA0000500u) fn = PSX_UNIT_A0000500_FN;
#endif
        fn(ctx);
        g_psx_dispatch.static_hits++;
      }
    }

  after_call:
    if (psx_rfe_escape_pending()) psx_rfe_escape_check(ctx);

    if (!g_psx_dispatch.call_bail) {
      const u32 next = ctx->pc;
      const u32 sp = ctx->gpr[29];
      if (next == 0) {
        if (return_pc == 0) {
          g_psx_dispatch.depth--;
          if (depth0 == 0) psx_check_interrupts(ctx);
          return;
        }
        if (sp == sp0 && ctx->gpr[31] == return_pc) goto returned;
        g_psx_dispatch.bail_first++;
        g_psx_dispatch.call_bail = 1;
        ctx->pc = ctx->gpr[31];
        if (depth0 > 0) {
          g_psx_dispatch.depth--;
          return;
        }
        g_psx_dispatch.bail_flattened++;
        g_psx_dispatch.call_bail = 0;
        t = ctx->gpr[31];
        /* A link register with nothing to run would bail forever. */
        if (!psx_is_dispatchable(t)) {
          g_psx_dispatch.depth--;
          ctx->pc = 0;
          return;
        }
        continue;
      }
      if (return_pc != 0 && next == return_pc &&
          (sp == sp0 || (psx_unit_is_scratch(sp) != psx_unit_is_scratch(sp0) && ctx->gpr[31] == return_pc)))
        goto returned;
      t = next;
      continue;
    }

    if (return_pc != 0 && ctx->pc == return_pc && ctx->gpr[29] == sp0) {
      g_psx_dispatch.bail_resolved++;
      g_psx_dispatch.call_bail = 0;
      goto returned;
    }
    if (depth0 > 0) {
      g_psx_dispatch.depth--;
      return;
    }
    g_psx_dispatch.bail_flattened++;
    g_psx_dispatch.call_bail = 0;
    t = ctx->pc;
    if (!psx_is_dispatchable(t)) {
      g_psx_dispatch.depth--;
      ctx->pc = 0;
      return;
    }
    continue;

  returned:
    g_psx_dispatch.depth--;
    ctx->pc = 0;
    if (depth0 == 0) {
      psx_check_interrupts_at(ctx, return_pc);
      if (ctx->pc == return_pc) ctx->pc = 0;
    }
    return;
  }
}

void PSX_DISPATCH_CAT(PSX_UNIT, _psx_dispatch)(CPUState *ctx, u32 target) {
  psx_dispatch_impl(ctx, target, 0);
}

void PSX_DISPATCH_CAT(PSX_UNIT, _psx_dispatch_call)(CPUState *ctx, u32 target, u32 return_pc) {
  psx_dispatch_impl(ctx, target, return_pc);
}
