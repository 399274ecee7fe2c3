/*
 * Interprets guest MIPS code one instruction at a time, charging cycles and instruction-fetch time
 * as it goes. psx_interp_run loops over fetch, classification and execution, sending transfers
 * through exec_transfer with their delay slot and the rest through exec_plain, until a test on the
 * next address ends the run. exec_one_fetched does the same work for a single word the caller has
 * already fetched. A loaded value becomes visible one instruction late: the loop keeps it in a
 * local Pending, while single steps carry it between calls in s_ld. Interrupts are checked after
 * each transfer's slot, and early when a write to SR or CAUSE enables a software interrupt.
 */
#include "core/dirty_ram_interp.h"

#include "core/dirty_ram.h"
#include "core/dirty_ram_engine.h"
#include "core/memory.h"
#include "core/psx_bios_backend.h"
#include "core/psx_irq_check.h"
#include "core/psx_kernel_bless.h"
#include "core/psx_pipeline.h"
#include "core/traps.h"

extern "C" {
int g_exec_phase;
int g_dirty_interp_active;
int g_precise_mode;
u64 g_dirty_ram_insns_run;
u64 g_dirty_ram_aborts;
int g_unsupported_seen;
u32 g_unsupported_pc;
u32 g_unsupported_insn;
const char *g_unsupported_reason;
}

namespace {
constexpr u32 kSR = PSX_COP0_SR, kCAUSE = PSX_COP0_CAUSE, kEPC = PSX_COP0_EPC;

// The load still in its delay between two exec_one_fetched calls. psx_interp_run neither reads nor
// sets it, so whoever switches between the two has to flush, save or discard it through the
// functions below.
LoadDelayState s_ld;

inline u32 f_rs(u32 w) {
  return (w >> 21) & 31u;
}
inline u32 f_rt(u32 w) {
  return (w >> 16) & 31u;
}
inline u32 f_rd(u32 w) {
  return (w >> 11) & 31u;
}
// Register 0 yields an empty mask, so a write to r0 or a read of it never counts as a dependency.
inline u32 bit(u32 r) {
  return (1u << r) & ~1u;
}
inline u32 simm(u32 w) {
  return (u32)(s32)(s16)(w & 0xFFFFu);
}

/* SPECIAL functions the console has (bit n = function n). */
constexpr u64 kSpecialValid = 0xCFF0F0F33DDull;

/* One instruction's class, as the recompiler sees it. */
enum Kind : u8 { kPlain, kTransfer, kTrap, kInvalid };

PSX_HOT Kind kind_of(u32 w) {
  const u32 op = w >> 26;
  switch (op) {
    case 0x00: {
      const u32 fn = w & 63u;
      // Rejecting undefined functions here lets exec_plain's inner switch handle just the valid
      // ones; a new function must be added to both the mask and that switch.
      if (!((kSpecialValid >> fn) & 1u)) return kInvalid;
      if (fn == 0x08 || fn == 0x09) return kTransfer;
      if (fn == 0x0C || fn == 0x0D) return kTrap;
      return kPlain;
    }
    case 0x01:
    case 0x02:
    case 0x03:
    case 0x04:
    case 0x05:
    case 0x06:
    case 0x07:
      return kTransfer;
    case 0x10:
      // With bit 25 set, RFE is the one COP0 operation accepted; other function codes end as
      // reserved instructions.
      if (w & (1u << 25)) return (w & 63u) == 0x10 ? kPlain : kInvalid;
      return (f_rs(w) & 0x19u) == 0 ? kPlain : kInvalid; /* rs 0, 2, 4, 6 */
    case 0x12:
      if (w & (1u << 25)) return kPlain;
      return (f_rs(w) & 0x19u) == 0 ? kPlain : kInvalid;
    case 0x08: case 0x09: case 0x0A: case 0x0B: case 0x0C: case 0x0D: case 0x0E: case 0x0F:
    case 0x20: case 0x21: case 0x22: case 0x23: case 0x24: case 0x25: case 0x26:
    case 0x28: case 0x29: case 0x2A: case 0x2B: case 0x2E:
    case 0x32: case 0x3A:
      return kPlain;
    default:
      return kInvalid;
  }
}

/* General registers an instruction reads (r0 excluded). */
PSX_HOT u32 reads_of(u32 w) {
  // The result feeds hold_pending: a register missing here would let an instruction see a loaded
  // value one instruction too early.
  const u32 rs = bit(f_rs(w)), rt = bit(f_rt(w));
  switch (w >> 26) {
    case 0x00:
      switch (w & 63u) {
        case 0x00: case 0x02: case 0x03: return rt;
        case 0x08: case 0x09: case 0x11: case 0x13: return rs;
        case 0x0C: case 0x0D: return bit(4) | bit(5);
        case 0x10: case 0x12: return 0;
        default: return rs | rt;
      }
    case 0x01: case 0x06: case 0x07: return rs;
    case 0x04: case 0x05: return rs | rt;
    case 0x08: case 0x09: case 0x0A: case 0x0B: case 0x0C: case 0x0D: case 0x0E: return rs;
    case 0x10: case 0x12: return (!(w & (1u << 25)) && (f_rs(w) & 4u)) ? rt : 0;
    // LWL and LWR also read rt, because they replace just some of its bytes.
    case 0x22: case 0x26: return rs | rt;
    case 0x20: case 0x21: case 0x23: case 0x24: case 0x25: case 0x32: case 0x3A: return rs;
    case 0x28: case 0x29: case 0x2A: case 0x2B: case 0x2E: return rs | rt;
    default: return 0;
  }
}

/* General registers an instruction writes (r0 excluded). */
PSX_HOT u32 writes_of(u32 w) {
  switch (w >> 26) {
    case 0x00:
      switch (w & 63u) {
        case 0x08: case 0x0C: case 0x0D: case 0x11: case 0x13:
        case 0x18: case 0x19: case 0x1A: case 0x1B: return 0;
        default: return bit(f_rd(w));
      }
    // The linking forms write r31 whether or not the branch is taken, so the condition plays no
    // part here.
    case 0x01: return (f_rt(w) & 0x1Eu) == 0x10u ? bit(31) : 0;
    case 0x03: return bit(31);
    case 0x08: case 0x09: case 0x0A: case 0x0B: case 0x0C: case 0x0D: case 0x0E: case 0x0F:
    case 0x20: case 0x21: case 0x22: case 0x23: case 0x24: case 0x25: case 0x26:
      return bit(f_rt(w));
    case 0x10: case 0x12: return (!(w & (1u << 25)) && !(f_rs(w) & 4u)) ? bit(f_rt(w)) : 0;
    default: return 0;
  }
}

/* The registers whose load shadow the cycle step ends: the rs, rt and rd
   fields and r31 by the instruction's roles. */
PSX_HOT u32 step_mask_of(u32 w) {
  // Unlike the masks of reads_of and writes_of, these keep bit 0 when a field names r0.
  const u32 rs = 1u << f_rs(w), rt = 1u << f_rt(w), rd = 1u << f_rd(w);
  switch (w >> 26) {
    case 0x00:
      switch (w & 63u) {
        case 0x00: case 0x02: case 0x03: return rt | rd;
        case 0x08: case 0x09: return rs | rd;
        case 0x0C: case 0x0D: return 0;
        case 0x10: case 0x12: return rd;
        case 0x11: case 0x13: return rs;
        case 0x18: case 0x19: case 0x1A: case 0x1B: return rs | rt;
        default: return (kSpecialValid >> (w & 63u)) & 1u ? rs | rt | rd : 0;
      }
    case 0x01: return rs | ((f_rt(w) & 0x1Eu) == 0x10u ? 1u << 31 : 0);
    case 0x03: return 1u << 31;
    case 0x04: case 0x05: return rs | rt;
    case 0x06: case 0x07: return rs;
    case 0x08: case 0x09: case 0x0A: case 0x0B: case 0x0C: case 0x0D: case 0x0E: return rs | rt;
    case 0x0F: return rt;
    case 0x28: case 0x29: case 0x2A: case 0x2B: case 0x2E: return rs | rt;
    default: return 0;
  }
}

inline bool is_load(u32 w) {
  const u32 op = w >> 26;
  return op >= 0x20 && op <= 0x26;
}

/* A load that keeps the old value for the next instruction (LB..LWR, MFC0,
   MFC2, CFC2) with a nonzero destination. */
inline bool delayed_load(u32 w) {
  if (is_load(w)) return f_rt(w) != 0;
  const u32 op = w >> 26;
  if ((op == 0x10 || op == 0x12) && !(w & (1u << 25))) {
    const u32 rs = f_rs(w);
    return (rs == 0 || rs == 2) && f_rt(w) != 0;
  }
  return false;
}

inline u32 phys_of(u32 a) {
  // Dropping the top three bits makes the KUSEG, KSEG0 and KSEG1 views of an address equal.
  // Addresses in the first 8 MiB are then folded onto the installed RAM: with a mask of 0x1FFFFF,
  // 0x80210000 becomes 0x00010000. A ROM address such as 0xBFC00000 becomes 0x1FC00000 and is not
  // folded.
  u32 p = a & 0x1FFFFFFFu;
  if ((a & 0x1F800000u) == 0) p &= g_psx_ram_mask;
  return p;
}

inline void mark_exec(u32 pc) {
  // One bit stands for one RAM word; physical 0x10084 is bit 1 of word 0x201. Testing the bit
  // first means the call is made just for addresses not yet marked, which matters because this
  // runs at every instruction. Addresses outside the RAM window have no bit and are skipped.
  if ((pc & 0x1F800000u) != 0) return;
  const u32 p = pc & g_psx_ram_mask & 0x1FFFFFFFu;
  if (!(g_dirty_ram_exec_pc_bitmap[p >> 7] & (1u << ((p >> 2) & 31u)))) dirty_ram_mark_exec_pc(p);
}

inline void fetch_timing(CPUState *ctx, u32 pc) {
  if (g_psx_icache_enabled && !psx_icache_hit(pc)) psx_icache_fetch_miss(ctx, pc);
}

void note_unsupported(u32 pc, u32 w, const char *reason) {
  // The counter adds up, but the other fields describe the latest case alone, as each call
  // overwrites them.
  g_dirty_ram_aborts++;
  g_unsupported_seen = 1;
  g_unsupported_pc = pc;
  g_unsupported_insn = w;
  g_unsupported_reason = reason;
}

/* An exception the interpreter raises itself (the fetch address error, the
   reserved instruction): EPC, CAUSE, the pushed mode bits and the vector. */
void raise_exception(CPUState *ctx, u32 code, u32 epc, bool delay_slot) {
  // The shift pushes the two current mode bits to previous and previous to old, leaving kernel
  // mode with interrupts off: low bits 0x03 become 0x0C. In CAUSE the exception code and the
  // delay-slot bit are replaced and the other bits stay; code 4 is stored as 0x10. SR bit 22
  // selects the ROM vector instead of the RAM one.
  u32 &sr = ctx->cop0[kSR];
  ctx->cop0[kEPC] = epc;
  ctx->cop0[kCAUSE] = (ctx->cop0[kCAUSE] & 0x7FFFFF83u) | (code << 2) | (delay_slot ? 0x80000000u : 0u);
  sr = ((sr << 2) & 0x3Cu) | (sr & ~0x3Fu);
  ctx->pc = (sr & 0x400000u) ? 0xBFC00180u : 0x80000080u;
}

/* The fetch of an instruction word, or the address error of its address. */
inline bool fetch_insn(CPUState *ctx, u32 pc, u32 *w, u32 epc, bool delay_slot) {
  // The usual case, an aligned address in the RAM window, is read directly. psx_interp_fetch
  // handles ROM and refuses the rest. A refusal puts the bad address in COP0 register 8 and raises
  // exception 4; for a delay slot, epc is the address of the transfer, so returning from the
  // exception runs both again.
  if (__builtin_expect((pc & 0x1F800000u) == 0 && (pc & 3u) == 0 && pc < 0xC0000000u, 1)) {
    *w = psx_cyc_ram_read32(pc);
    return true;
  }
  if ((pc & 3u) == 0 && psx_interp_fetch(pc, w)) return true;
  ctx->cop0[8] = pc;
  raise_exception(ctx, 4, epc, delay_slot);
  return false;
}

// A loaded value that has not reached its register yet. At most one exists at a time, because each
// instruction settles the previous one before its own takes over.
struct Pending {
  u32 reg = 0; /* 0 = none */
  u32 value = 0;
};

// kSeq continues at pc + 4; kFlow means ctx->pc already holds the address to continue from.
enum Result { kSeq, kFlow };

/* One instruction that is no control transfer. A delayed load's value goes
   to *out instead of the register unless the instruction is a delay slot. */
PSX_HOT int exec_plain(CPUState *ctx, u32 pc, u32 w, bool delay_slot, Pending *out) {
  u32 *const g = ctx->gpr;
  const u32 rs = f_rs(w), rt = f_rt(w), rd = f_rd(w);
  // Both operands are copied before anything is written, so an instruction whose destination is
  // also a source still computes with the old values.
  const u32 S = g[rs], T = g[rt];
  const u32 mRS = 1u << rs, mRT = 1u << rt, mRD = 1u << rd;
  auto set_rd = [&](u32 v) {
    if (rd) g[rd] = v;
  };
  auto set_rt = [&](u32 v) {
    if (rt) g[rt] = v;
  };
  /* The loaded value: pending for the next instruction, or written now. */
  auto load_result = [&](u32 v) {
    if (!rt) return;
    if (delay_slot) {
      g[rt] = v;
    } else {
      out->reg = rt;
      out->value = v;
    }
  };
  switch (w >> 26) {
    case 0x00: {
      const u32 sa = (w >> 6) & 31u;
      switch (w & 63u) {
        case 0x00: psx_cyc_step(ctx, mRT | mRD); set_rd(T << sa); return kSeq;
        case 0x02: psx_cyc_step(ctx, mRT | mRD); set_rd(T >> sa); return kSeq;
        case 0x03: psx_cyc_step(ctx, mRT | mRD); set_rd((u32)((s32)T >> sa)); return kSeq;
        case 0x04: psx_cyc_step(ctx, mRS | mRT | mRD); set_rd(T << (S & 31u)); return kSeq;
        case 0x06: psx_cyc_step(ctx, mRS | mRT | mRD); set_rd(T >> (S & 31u)); return kSeq;
        case 0x07: psx_cyc_step(ctx, mRS | mRT | mRD); set_rd((u32)((s32)T >> (S & 31u))); return kSeq;
        case 0x0C:
          psx_cyc_step(ctx, 0);
          ctx->pc = pc;
          // A nonzero return means the flow has moved and ctx->pc says where to. Otherwise ctx->pc
          // is cleared again and execution goes on after the syscall.
          if (psx_syscall(ctx, (w >> 6) & 0xFFFFFu)) return kFlow;
          ctx->pc = 0;
          return kSeq;
        case 0x0D:
          psx_cyc_step(ctx, 0);
          psx_break(ctx, (w >> 6) & 0xFFFFFu, pc);
        // The stall comes before the read, since a multiplication or division started earlier may
        // still be running in guest time; the latency was set by psx_muldiv_set.
        case 0x10: psx_cyc_step(ctx, mRD); psx_muldiv_stall(ctx); set_rd(ctx->hi); return kSeq;
        case 0x11: psx_cyc_step(ctx, mRS); ctx->hi = S; return kSeq;
        case 0x12: psx_cyc_step(ctx, mRD); psx_muldiv_stall(ctx); set_rd(ctx->lo); return kSeq;
        case 0x13: psx_cyc_step(ctx, mRS); ctx->lo = S; return kSeq;
        case 0x18: {
          psx_cyc_step(ctx, mRS | mRT);
          // Both operands are sign-extended to 64 bits first: 0xFFFFFFFF times 2 gives hi
          // 0xFFFFFFFF and lo 0xFFFFFFFE, while the unsigned form below gives hi 1 with the same
          // lo.
          const s64 p = (s64)(s32)S * (s64)(s32)T;
          ctx->hi = (u32)((u64)p >> 32);
          ctx->lo = (u32)(u64)p;
          psx_muldiv_set(ctx, psx_mult_latency_s((s32)S));
          return kSeq;
        }
        case 0x19: {
          psx_cyc_step(ctx, mRS | mRT);
          const u64 p = (u64)S * (u64)T;
          ctx->hi = (u32)(p >> 32);
          ctx->lo = (u32)p;
          psx_muldiv_set(ctx, psx_mult_latency_u(S));
          return kSeq;
        }
        case 0x1A:
          psx_cyc_step(ctx, mRS | mRT);
          // Division by zero raises no exception on this CPU. The remainder is the dividend and
          // the quotient is 1 for a negative dividend or -1 otherwise, so -5 / 0 leaves hi = -5
          // and lo = 1.
          if (T == 0) {
            ctx->hi = S;
            ctx->lo = (S & 0x80000000u) ? 1u : 0xFFFFFFFFu;
          } else if (S == 0x80000000u && T == 0xFFFFFFFFu) {
            // The quotient of 0x80000000 / -1 does not fit in 32 bits, and the C++ division would
            // be undefined, so the result is written directly.
            ctx->hi = 0;
            ctx->lo = S;
          } else {
            ctx->lo = (u32)((s32)S / (s32)T);
            ctx->hi = (u32)((s32)S % (s32)T);
          }
          psx_muldiv_set(ctx, PSX_DIV_LATENCY);
          return kSeq;
        case 0x1B:
          psx_cyc_step(ctx, mRS | mRT);
          if (T == 0) {
            ctx->hi = S;
            ctx->lo = 0xFFFFFFFFu;
          } else {
            ctx->lo = S / T;
            ctx->hi = S % T;
          }
          psx_muldiv_set(ctx, PSX_DIV_LATENCY);
          return kSeq;
        case 0x20: case 0x22: {
          psx_cyc_step(ctx, mRS | mRT | mRD);
          const bool sub = (w & 63u) == 0x22;
          const u32 r = sub ? S - T : S + T;
          // Bit 31 is set on signed overflow. An addition overflows when the result's sign differs
          // from both operands: 0x7FFFFFFF + 1 gives 0x80000000. A subtraction overflows when the
          // operands differ in sign and the result's sign differs from S.
          const u32 ovf = sub ? ((S ^ T) & (S ^ r)) : ((S ^ r) & (T ^ r));
          if (ovf >> 31) {
            ctx->pc = pc;
            psx_arith_overflow(ctx);
          }
          set_rd(r);
          return kSeq;
        }
        case 0x21: psx_cyc_step(ctx, mRS | mRT | mRD); set_rd(S + T); return kSeq;
        case 0x23: psx_cyc_step(ctx, mRS | mRT | mRD); set_rd(S - T); return kSeq;
        case 0x24: psx_cyc_step(ctx, mRS | mRT | mRD); set_rd(S & T); return kSeq;
        case 0x25: psx_cyc_step(ctx, mRS | mRT | mRD); set_rd(S | T); return kSeq;
        case 0x26: psx_cyc_step(ctx, mRS | mRT | mRD); set_rd(S ^ T); return kSeq;
        case 0x27: psx_cyc_step(ctx, mRS | mRT | mRD); set_rd(~(S | T)); return kSeq;
        case 0x2A: psx_cyc_step(ctx, mRS | mRT | mRD); set_rd((s32)S < (s32)T ? 1u : 0u); return kSeq;
        case 0x2B: psx_cyc_step(ctx, mRS | mRT | mRD); set_rd(S < T ? 1u : 0u); return kSeq;
        default: break;
      }
      break;
    }
    case 0x08: {
      psx_cyc_step(ctx, mRS | mRT);
      const u32 b = simm(w), r = S + b;
      if (((S ^ r) & (b ^ r)) >> 31) {
        ctx->pc = pc;
        psx_arith_overflow(ctx);
      }
      set_rt(r);
      return kSeq;
    }
    case 0x09: psx_cyc_step(ctx, mRS | mRT); set_rt(S + simm(w)); return kSeq;
    case 0x0A: psx_cyc_step(ctx, mRS | mRT); set_rt((s32)S < (s32)simm(w) ? 1u : 0u); return kSeq;
    case 0x0B: psx_cyc_step(ctx, mRS | mRT); set_rt(S < simm(w) ? 1u : 0u); return kSeq;
    case 0x0C: psx_cyc_step(ctx, mRS | mRT); set_rt(S & (w & 0xFFFFu)); return kSeq;
    case 0x0D: psx_cyc_step(ctx, mRS | mRT); set_rt(S | (w & 0xFFFFu)); return kSeq;
    case 0x0E: psx_cyc_step(ctx, mRS | mRT); set_rt(S ^ (w & 0xFFFFu)); return kSeq;
    case 0x0F: psx_cyc_step(ctx, mRT); set_rt(w << 16); return kSeq;
    case 0x10:
      if (kind_of(w) == kInvalid) break;
      psx_cyc_step(ctx, 0);
      if (w & (1u << 25)) { /* RFE: pop the mode stack; bits 5..4 keep their value */
        ctx->cop0[kSR] = (ctx->cop0[kSR] & ~0xFu) | ((ctx->cop0[kSR] >> 2) & 0xFu);
        psx_rfe_mark_escape();
        return kSeq;
      }
      if (!(rs & 4u)) { /* MFC0 / CFC0: charged like a load nothing can absorb */
        load_result(ctx->cop0[rd]);
        ctx->ld_which = (u8)rt;
        ctx->ld_absorb = 0;
        return kSeq;
      }
      // Software can change just bits 8 and 9 of CAUSE, the two software interrupt requests; the
      // rest of the register is kept.
      if (rd == kCAUSE)
        ctx->cop0[kCAUSE] = (ctx->cop0[kCAUSE] & ~0x300u) | (T & 0x300u);
      else
        ctx->cop0[rd] = T;
      // A software interrupt that this write has just enabled is taken at the next instruction
      // instead of waiting for the next transfer. In a delay slot pc + 4 is not where execution
      // continues, so the check is left to exec_transfer, which makes it at the real target.
      if ((rd == kSR || rd == kCAUSE) && !delay_slot && (ctx->cop0[kCAUSE] & ctx->cop0[kSR] & 0x300u) &&
          (ctx->cop0[kSR] & 1u)) {
        // The batched cycles are committed first, so that the interrupt check works with the
        // current guest time.
        psx_cyc_batch_flush();
        psx_check_interrupts_at_fast(ctx, pc + 4);
      }
      return kSeq;
    case 0x12:
      if (kind_of(w) == kInvalid) break;
      psx_cyc_step(ctx, 0);
      if (w & (1u << 25)) {
        gte_execute(ctx, w & 0x1FFFFFFu);
        return kSeq;
      }
      switch (rs) {
        case 0: psx_gte_read(ctx, rt); load_result(gte_read_data(ctx, rd)); return kSeq;
        case 2: psx_gte_read(ctx, rt); load_result(gte_read_ctrl(ctx, rd)); return kSeq;
        case 4: psx_gte_stall(ctx); gte_write_data(ctx, rd, T); return kSeq;
        default: psx_gte_stall(ctx); gte_write_ctrl(ctx, rd, T); return kSeq;
      }
    case 0x20: case 0x21: case 0x22: case 0x23: case 0x24: case 0x25: case 0x26: {
      const u32 ea = S + simm(w);
      const u32 mask = 1u << rs;
      u32 v;
      switch (w >> 26) {
        case 0x20: v = (u32)(s32)(s8)psx_cyc_load_byte_fast(ctx, ea, rt, mask); break;
        case 0x24: v = psx_cyc_load_byte_fast(ctx, ea, rt, mask); break;
        case 0x21:
          if (ea & 1u) psx_unaligned_access(ctx, ea, pc);
          v = (u32)(s32)(s16)psx_cyc_load_half(ctx, ea, rt, mask);
          break;
        case 0x25:
          if (ea & 1u) psx_unaligned_access(ctx, ea, pc);
          v = psx_cyc_load_half(ctx, ea, rt, mask);
          break;
        case 0x23:
          if (ea & 3u) psx_unaligned_access(ctx, ea, pc);
          v = psx_cyc_load_word(ctx, ea, rt, mask);
          break;
        // T is the value to merge into. For an LWL/LWR pair on one register, hold_pending releases
        // the first half before the second executes, so T already contains it and the two halves
        // join.
        case 0x22: v = psx_lwl(ctx, ea, T, rt, mask); break;
        default: v = psx_lwr(ctx, ea, T, rt, mask); break;
      }
      load_result(v);
      return kSeq;
    }
    case 0x28: case 0x29: case 0x2A: case 0x2B: case 0x2E: {
      psx_cyc_step(ctx, mRS | mRT);
      const u32 ea = S + simm(w);
      const u32 op = w >> 26;
      if (op == 0x29 && (ea & 1u)) psx_unaligned_access(ctx, ea, pc);
      if (op == 0x2B && (ea & 3u)) psx_unaligned_access(ctx, ea, pc);
      // Set before the write, so it already names this store while the write handler runs.
      g_debug_last_store_pc = pc;
      switch (op) {
        case 0x28: ctx->write_byte(ea, T); break;
        case 0x29: ctx->write_half(ea, T); break;
        case 0x2B: ctx->write_word(ea, T); break;
        case 0x2A: psx_swl(ctx, ea, T); break;
        default: psx_swr(ctx, ea, T); break;
      }
      return kSeq;
    }
    case 0x32: {
      psx_cyc_step(ctx, 0);
      const u32 ea = S + simm(w);
      psx_gte_stall(ctx);
      // The value goes straight to a GTE register, so no general register gets a pending load.
      gte_write_data(ctx, rt, psx_cyc_lwc2_read(ctx, ea));
      return kSeq;
    }
    case 0x3A: {
      psx_cyc_step(ctx, 0);
      const u32 ea = S + simm(w);
      psx_gte_stall(ctx);
      g_debug_last_store_pc = pc;
      ctx->write_word(ea, gte_read_data(ctx, rt));
      gte_precision_store_word(ea, rt);
      return kSeq;
    }
    default:
      break;
  }
  /* Not an instruction: the reserved-instruction exception. */
  psx_cyc_step(ctx, 0);
  // EPC is pc itself with no slot flag, because run_delay_slot passes just kPlain words to this
  // function.
  note_unsupported(pc, w, "reserved instruction");
  raise_exception(ctx, 10, pc, false);
  return kFlow;
}

/* Branch condition of a conditional transfer. */
inline bool branch_taken(u32 w, u32 S, u32 T) {
  switch (w >> 26) {
    // Bit 0 of the rt field picks the condition and the linking test is separate, so BLTZAL (0x10)
    // and BGEZAL (0x11) share these two comparisons.
    case 0x01: return (f_rt(w) & 1u) ? (s32)S >= 0 : (s32)S < 0;
    case 0x04: return S == T;
    case 0x05: return S != T;
    case 0x06: return (s32)S <= 0;
    default: return (s32)S > 0;
  }
}

/* The delay slot of a transfer at pc: fetched, timed and executed (a
   transfer, trap or non-instruction there is only charged). false when the
   slot's fetch raised an address error (ctx->pc holds the vector). */
PSX_HOT bool run_delay_slot(CPUState *ctx, u32 pc, u64 *count) {
  const u32 ds = pc + 4;
  u32 w;
  if (!fetch_insn(ctx, ds, &w, pc, true)) return false;
  // Fetch time is charged when the slot begins a new 16-byte cache line or lies in uncached space.
  // A transfer at 0x8001000C has its slot at 0x80010010 and is charged; one at 0x80010008 is not.
  if (!(ds & 15u) || ds >= 0xA0000000u) fetch_timing(ctx, ds);
  mark_exec(ds);
  ++*count;
  if (kind_of(w) != kPlain) {
    if (kind_of(w) == kTransfer) note_unsupported(ds, w, "control-transfer in delay slot");
    psx_cyc_step(ctx, step_mask_of(w));
    return true;
  }
  // In a slot exec_plain writes a loaded value at once, so this stays empty and the first
  // instruction at the target sees the new value.
  Pending none;
  exec_plain(ctx, ds, w, true, &none);
  return true;
}

/* A control transfer with its delay slot: the issue step, the condition and
   target with the registers before the transfer, the link, the pending load,
   the slot, the batch commit and the interrupt check at the next PC (*next).
   false when the slot's fetch faulted (ctx->pc holds the vector). */
PSX_HOT bool exec_transfer(CPUState *ctx, u32 pc, u32 w, Pending *pend, bool hold, u64 *count, u32 *next_out) {
  u32 *const g = ctx->gpr;
  psx_cyc_step(ctx, step_mask_of(w));
  // Read before the link and the pending load are written. With hold set, a jr or branch straight
  // after a load of its register therefore uses the old value, and jalr may link into the register
  // it jumps through.
  const u32 S = g[f_rs(w)], T = g[f_rt(w)];
  const u32 op = w >> 26;
  u32 next;
  u32 link = 0;
  if (op == 0x00) {
    next = S;
    if ((w & 63u) == 0x09) link = f_rd(w);
  } else if (op == 0x02 || op == 0x03) {
    // The top four bits come from the address of the slot, not of the jump: index 0x5000 at pc
    // 0x80010000 gives 0x80014000.
    next = ((pc + 4) & 0xF0000000u) | ((w & 0x03FFFFFFu) << 2);
    if (op == 0x03) link = 31;
  } else {
    // The offset counts words from the slot, so an immediate of 0xFFFF is a branch to itself. A
    // branch not taken continues after the slot, at pc + 8.
    next = branch_taken(w, S, T) ? pc + 4 + (simm(w) << 2) : pc + 8;
    if (op == 0x01 && (f_rt(w) & 0x1Eu) == 0x10u) link = 31;
  }
  // Zero stands for no link, which also keeps a jalr with rd = 0 from writing r0. The link is set
  // even when a linking branch is not taken.
  if (link) g[link] = pc + 8;
  // The slot must see the loaded value, so it is written here, after the condition was evaluated.
  // If the link went to the same register, the link is the later write and wins.
  if (hold && pend->reg != link) g[pend->reg] = pend->value;
  pend->reg = 0;
  if (!run_delay_slot(ctx, pc, count)) return false;
  // The transfer and its slot are charged as one unit. Committing them and checking interrupts
  // only after the slot keeps an interrupt from separating the two.
  psx_cyc_batch_flush();
  /* A lockstep replay re-runs recorded code: the machine is not its own. */
  if (!g_ls_replay_active) psx_check_interrupts_at_fast(ctx, next);
  *next_out = next;
  return true;
}

/* Whether the load pending from the previous instruction must stay invisible
   to this one: it reads the register, is no trap, and is no LWL/LWR merging
   into the same register. */
PSX_HOT bool hold_pending(u32 w, u32 reg) {
  // When this is false the caller writes the loaded value before executing. After a load of t0, an
  // addu reading t0 gets the old value and is held, while an instruction that does not read t0
  // needs no hold.
  if (!(reads_of(w) & (1u << reg))) return false;
  const Kind k = kind_of(w);
  // A trap hands the registers to a handler, which must find the finished load in them.
  if (k == kTrap || k == kInvalid) return false;
  const u32 op = w >> 26;
  return !((op == 0x22 || op == 0x26) && f_rt(w) == reg);
}

bool page_dirty(u32 a) {
  return dirty_ram_is_dirty(a) != 0;
}

/* The dispatch run follows a transfer target that is dirty RAM above the
   kernel's 64 KiB, not the caller's stop, and, for game text, has no valid
   compiled code. */
bool follow_transfer(const InterpRun *run, bool text_exits, u32 t) {
  // Misaligned targets also leave the run, as does every transfer of a run entered in the kernel
  // area.
  if (run->kernel_entry || t == run->stop_pc || (t & 3u)) return false;
  const u32 p = phys_of(t);
  if (p <= 0xFFFFu || p >= g_psx_ram_size || !page_dirty(t)) return false;
  if (text_exits && psx_game_text_native_ok(t)) return false;
  return true;
}
}  // namespace

void psx_interp_run(CPUState *ctx, InterpRun *run) {
  u32 pc = run->pc;
  u64 count = 0, checked_at = 0;
  Pending pend;
  bool need_fetch = true;
  bool page_was_dirty = page_dirty(pc);
  /* Game text hands back to its compiled functions, unless none may run. */
  const bool text_exits = run->text_variant && !dirty_ram_force_interp();
  // Raised for the whole run and closed by psx_cyc_bb_defer_end at the bottom. Exits inside the
  // loop must break and not return, or the deferral stays open and the pending load and the counts
  // are lost.
  g_psx_cyc_bb_defer++;
  for (;;) {
    u32 w;
    if (!fetch_insn(ctx, pc, &w, pc, false)) {
      run->exit = PSX_INTERP_EXIT_FLOW;
      break;
    }
    // Straight-line code pays for a fetch once per 16-byte line, uncached code at every
    // instruction, and need_fetch forces the check at the start of a block.
    if (need_fetch || !(pc & 15u) || pc >= 0xA0000000u) fetch_timing(ctx, pc);
    mark_exec(pc);
    count++;
    const Kind kind = kind_of(w);
    bool hold = false;
    if (pend.reg) {
      // With hold set the instruction runs against the old register value and the load is written
      // afterwards; otherwise the load is settled here.
      hold = hold_pending(w, pend.reg);
      if (!hold) {
        ctx->gpr[pend.reg] = pend.value;
        pend.reg = 0;
      }
    }
    if (kind == kTransfer) {
      u32 next = 0;
      if (!exec_transfer(ctx, pc, w, &pend, hold, &count, &next)) {
        run->exit = PSX_INTERP_EXIT_FLOW;
        break;
      }
      pc = next;
      need_fetch = true;
      // exec_transfer has just dealt with interrupts, so the gap is counted from here. A run of 12
      // instructions whose last slot was the ninth reports since_check 3.
      checked_at = count;
      // Tested after the slot has run, because an RFE normally sits in the slot of the jump that
      // leaves an exception handler.
      if (g_rfe_escape_pending) {
        run->exit = PSX_INTERP_EXIT_ESCAPE;
        break;
      }
      // FLOW makes the end of the function take the address from ctx->pc, not from the local pc.
      if (g_psx_call_bail) {
        run->exit = PSX_INTERP_EXIT_FLOW;
        break;
      }
      if (!follow_transfer(run, text_exits, pc)) {
        run->exit = PSX_INTERP_EXIT_TRANSFER;
        break;
      }
      // The guard is checked between instructions, so pc is a valid place to resume. As a transfer
      // counts with its slot, the total can pass the limit by one.
      if (count >= kInterpGuard) {
        run->exit = PSX_INTERP_EXIT_GUARD;
        break;
      }
      // follow_transfer accepts dirty pages alone, so straight-line code needs no new test until
      // the next page.
      page_was_dirty = true;
      continue;
    }
    Pending loaded;
    const int r = exec_plain(ctx, pc, w, false, &loaded);
    // A write by the instruction itself is newer than the load and wins: after a load of t0, addiu
    // t0, t0, 1 leaves the old t0 plus 1 and the loaded value is dropped.
    if (hold && !(writes_of(w) & (1u << pend.reg))) ctx->gpr[pend.reg] = pend.value;
    pend = loaded;
    if (r == kFlow) {
      if (pend.reg) ctx->gpr[pend.reg] = pend.value;
      pend.reg = 0;
      run->exit = PSX_INTERP_EXIT_FLOW;
      break;
    }
    /* The address after a syscall or an MTC0 of SR/CAUSE is a block start. */
    const u32 op = w >> 26;
    need_fetch = (op == 0 && (w & 63u) == 0x0C) || (op == 0x10 && !(w & (1u << 25)) && (f_rs(w) & 4u) &&
                                                    (f_rd(w) == kSR || f_rd(w) == kCAUSE));
    const u32 next = pc + 4;
    if (next == run->stop_pc) {
      pc = next;
      run->exit = PSX_INTERP_EXIT_SEQUENTIAL;
      break;
    }
    const u32 np = next & 0x1FFFFFFFu;
    // Leaving the loop writes a pending load at once, so this hand-back waits until none is left;
    // otherwise the next instruction would see the value too early.
    if (np <= 0xFFFFu && !pend.reg && psx_kernel_patch_range_ends_at(np) && psx_kernel_bless_dispatchable(np)) {
      pc = next;
      run->exit = PSX_INTERP_EXIT_SEQUENTIAL;
      break;
    }
    // Reached when game text runs straight on into a compiled function's first instruction without
    // a jump.
    if (text_exits && psx_game_is_function_entry(next) && psx_game_text_native_ok_full(next)) {
      pc = next;
      run->exit = PSX_INTERP_EXIT_SEQUENTIAL;
      break;
    }
    // The dirty state is kept per 4 KiB page, so it is looked up again at a page start such as
    // 0x80012000. A run that began in a clean page tests after its first instruction and leaves
    // unless the page has become dirty.
    if (!(next & 0xFFFu) || !page_was_dirty) {
      if (!page_dirty(next)) {
        pc = next;
        run->exit = PSX_INTERP_EXIT_SEQUENTIAL;
        break;
      }
      page_was_dirty = true;
    }
    pc = next;
    if (count >= kInterpGuard) {
      run->exit = PSX_INTERP_EXIT_GUARD;
      break;
    }
  }
  // The caller continues with complete registers: a load still pending takes effect here, without
  // its one-instruction delay.
  if (pend.reg) ctx->gpr[pend.reg] = pend.value;
  g_dirty_ram_insns_run += count;
  run->count = count;
  run->since_check = count - checked_at;
  // After a FLOW exit the local pc is still the old instruction or a stale target; ctx->pc holds
  // the vector or the new address.
  run->pc = run->exit == PSX_INTERP_EXIT_FLOW ? ctx->pc : pc;
  psx_cyc_bb_defer_end();
}

extern "C" int exec_one_fetched(CPUState *ctx, u32 pc, u32 w, u32 *next_pc) {
  // Returns 1 when ctx->pc holds the next address and 0 when execution goes on at pc + 4. The
  // value in *next_pc is pc + 4 in both cases, so after a 1 the caller must use ctx->pc.
  if (next_pc) *next_pc = pc + 4;
  fetch_timing(ctx, pc);
  mark_exec(pc);
  Pending pend{s_ld.armed ? s_ld.reg : 0, s_ld.value};
  // Cleared before executing, so the old load cannot be applied twice; a new one is stored below
  // when this instruction loads.
  s_ld = LoadDelayState{};
  bool hold = false;
  if (pend.reg) {
    hold = hold_pending(w, pend.reg);
    if (!hold) {
      ctx->gpr[pend.reg] = pend.value;
      pend.reg = 0;
    }
  }
  u64 count = 0;
  if (kind_of(w) == kTransfer) {
    u32 next = 0;
    // On false ctx->pc already holds the exception vector and must not be overwritten. count
    // covers just the delay slot here; the transfer itself is not added.
    if (exec_transfer(ctx, pc, w, &pend, hold, &count, &next)) ctx->pc = next;
    g_dirty_ram_insns_run += count;
    return 1;
  }
  Pending loaded;
  const int r = exec_plain(ctx, pc, w, false, &loaded);
  if (hold && !(writes_of(w) & (1u << pend.reg))) ctx->gpr[pend.reg] = pend.value;
  if (loaded.reg) s_ld = LoadDelayState{loaded.reg, loaded.value, 0, 1};
  if (r == kFlow) {
    dirty_ram_ld_delay_flush(ctx->gpr);
    return 1;
  }
  return 0;
}

extern "C" void exec_delay_slot(CPUState *ctx, u32 slot_pc) {
  u64 count = 0;
  // run_delay_slot expects the address of the transfer, which is also the EPC if fetching the slot
  // faults.
  run_delay_slot(ctx, slot_pc - 4, &count);
  g_dirty_ram_insns_run += count;
}

extern "C" void dirty_ram_ld_delay_save(LoadDelayState *out) {
  if (out) *out = s_ld;
}

extern "C" void dirty_ram_ld_delay_restore(const LoadDelayState *in) {
  if (in) s_ld = *in;
}

extern "C" void dirty_ram_ld_delay_discard(void) {
  s_ld = LoadDelayState{};
}

extern "C" u32 dirty_ram_ld_delay_flush(u32 *gpr) {
  // Returns the register of the load that was pending, or 0 if there was none. With a null gpr the
  // load is dropped but its register is still returned.
  if (!s_ld.armed) return 0;
  const u32 r = s_ld.reg;
  if (r && gpr) gpr[r] = s_ld.value;
  if (gpr) gpr[0] = 0;
  s_ld = LoadDelayState{};
  return r;
}

extern "C" int dirty_ram_interp_is_active(void) {
  return g_dirty_interp_active;
}

extern "C" int psx_exec_phase(void) {
  return g_exec_phase;
}

extern "C" int dirty_ram_word_looks_decodable(u32 w) {
  const u32 op = w >> 26;
  // For data that may be code, so the rules differ from kind_of: opcode 1 passes with just four rt
  // values, and opcodes above 1 are judged without their lower fields. A COP0 word that kind_of
  // calls invalid can pass here.
  if (op == 0) return (int)((0xCFF0F0F33DDull >> (w & 63u)) & 1u);
  if (op == 1) {
    const u32 rt = f_rt(w);
    return rt == 0 || rt == 1 || rt == 16 || rt == 17;
  }
  return (int)((0x5054F7F0005FFFCull >> op) & 1u);
}

extern "C" u32 fetch_word(u32 address) {
  const u32 p = phys_of(address);
  // Addresses outside RAM read as 0, which is also the encoding of a nop; callers that must tell
  // the two apart need psx_interp_fetch.
  return p <= g_psx_ram_size - 4 ? psx_cyc_ram_read32(p) : 0;
}

extern "C" int psx_interp_fetch(u32 address, u32 *word) {
  if (address & 3u || address >= 0xC0000000u) return 0;
  const u32 p = phys_of(address);
  u32 v;
  if (p < g_psx_ram_size) {
    v = psx_cyc_ram_read32(p);
  } else if (p >= 0x1FC00000u && p < 0x1FC00000u + PSX_BIOS_SIZE) {
    const u8 *rom = memory_get_bios_ptr() + (p - 0x1FC00000u);
    // Built byte by byte, lowest first, so the host's byte order and alignment do not matter: 08
    // 00 E0 03 becomes 0x03E00008.
    v = (u32)rom[0] | (u32)rom[1] << 8 | (u32)rom[2] << 16 | (u32)rom[3] << 24;
  } else {
    return 0;
  }
  // A null word turns the call into a plain test of whether the address can be fetched.
  if (word) *word = v;
  return 1;
}

extern "C" int psx_interp_word_invalid(u32 w) {
  return kind_of(w) == kInvalid;
}
