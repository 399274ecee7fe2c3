#include "core/interpreter.h"

#include <emmintrin.h>

#include "core/callret.h"
#include "core/cpu_exception.h"
#include "core/dirty_ram.h"
#include "core/dirty_ram_engine.h"
#include "core/fntrace.h"
#include "core/interp_cache.h"
#include "core/interp_entry_map.h"
#include "core/interp_follow.h"
#include "core/interp_ws.h"
#include "core/memory.h"
#include "core/psx_bios_backend.h"
#include "core/psx_kernel_bless.h"
#include "core/psx_overlay_hooks.h"
#include "core/psx_pgxp_hooks.h"
#include "core/psx_pipeline.h"
#include "core/psx_poll_skip.h"

/* transient (settled at every safe point): g_cpu_where.exec_phase, g_interp.active,
   g_interp.precise, the load delay s_ld (discarded by the cycle resync).
   diagnostics: the rest of g_interp. */
extern "C" {
PsxInterpState g_interp;
}

namespace {
constexpr u32 kSR = PSX_COP0_SR, kCAUSE = PSX_COP0_CAUSE, kEPC = PSX_COP0_EPC;

LoadDelayState s_ld;

/* The executed-code marks of the words in bits (bit i = word i) of the
   marks word at index mw, all on one page. The first mark of a page makes it
   a code page (its stores are then noted); on a code page a mark is only its
   bit, as dirty_ram_mark_exec_pc sets it. */
PSX_COLD void mark_exec_first(u32 mw, u32 bits) {
  const u32 missing = bits & ~g_dirty_ram_marks.exec_pc_bitmap[mw];
  dirty_ram_mark_exec_pc((mw << 7) | ((u32)__builtin_ctz(missing) << 2));
  g_dirty_ram_marks.exec_pc_bitmap[mw] |= bits;
}

PSX_HOT void mark_exec_words(u32 p, u32 bits) {
  u32 &marks = g_dirty_ram_marks.exec_pc_bitmap[p >> 7];
  if (PSX_LIKELY((marks & bits) == bits)) return;
  const u32 page = p >> 12;
  if ((g_dirty_ram_marks.exec_page_bitmap[page >> 5] >> (page & 31u)) & 1u)
    marks |= bits;
  else
    mark_exec_first(p >> 7, bits);
}

inline void mark_exec(u32 pc) {
  if ((pc & 0x1F800000u) != 0) return;
  const u32 p = pc & g_psx_mem.ram_mask & 0x1FFFFFFFu;
  mark_exec_words(p, 1u << ((p >> 2) & 31u));
}

inline void fetch_timing(CPUState *ctx, u32 pc) {
  if (g_psx_icache.enabled && !psx_icache_hit(pc)) psx_icache_fetch_miss(ctx, pc);
}

void note_unsupported(u32 pc, u32 w, const char *reason) {
  g_interp.aborts++;
  g_interp.unsupported_seen = 1;
  g_interp.unsupported_pc = pc;
  g_interp.unsupported_insn = w;
  g_interp.unsupported_reason = reason;
}

/* An exception the interpreter raises itself (the fetch address error, the
   reserved instruction, a debug break): EPC, CAUSE, the pushed mode bits and
   the vector (offset 0x80 the general one, 0x40 the debug break's). */
void raise_exception(CPUState *ctx, u32 code, u32 epc, bool delay_slot, u32 vector = 0x80u) {
  u32 &sr = ctx->cop0[kSR];
  ctx->cop0[kEPC] = epc;
  ctx->cop0[kCAUSE] = (ctx->cop0[kCAUSE] & 0x7FFFFF83u) | (code << 2) | (delay_slot ? 0x80000000u : 0u);
  sr = ((sr << 2) & 0x3Cu) | (sr & ~0x3Fu);
  ctx->pc = ((sr & 0x400000u) ? 0xBFC00100u : 0x80000000u) + vector;
}

/* COP0 data-write breaks: DCIC (r7) with both super-master bits (23, 31),
   the master bit 30, data access (25) and write (27) set, and the store's
   address equal to BDA (r5) in the bits of BDAM (r9). */
constexpr u32 kDCIC = 7, kBDA = 5, kBDAM = 9, kWriteBreakOn = 0xCA800000u;

inline bool write_break(const CPUState *ctx, u32 ea) {
  return PSX_UNLIKELY((ctx->cop0[kDCIC] & kWriteBreakOn) == kWriteBreakOn) &&
         ((ea ^ ctx->cop0[kBDA]) & ctx->cop0[kBDAM]) == 0;
}

/* A break after the store at pc: DCIC's status bits (any break, data, data
   write) and the debug vector with the breakpoint code 09h. */
void take_write_break(CPUState *ctx, u32 pc) {
  ctx->cop0[kDCIC] |= 0x15u;
  raise_exception(ctx, 9, pc, false, 0x40u);
}

/* The issue of the instruction at pc: its fetch (RAM through the cache of
   decoded records, the ROM decoded into *scratch), the fetch timing when
   timed, and the executed-code mark. nullptr after the fetch's address error
   (ctx->pc holds the vector). A RAM record is rewritten only by a later fetch
   of a changed word: callers read what they need of it before running guest
   code again. */
PSX_HOT const InterpOp *fetch_issue_ram(CPUState *ctx, u32 pc, u32 p, bool timed) {
  const InterpOp *op = interp_cache_op(p);
  if (timed) fetch_timing(ctx, pc);
  mark_exec_words(p, 1u << ((p >> 2) & 31u));
  return op;
}

inline bool ram_fetch(u32 pc) {
  return (pc & 0x1F800000u) == 0 && (pc & 3u) == 0 && pc < 0xC0000000u;
}

PSX_HOT const InterpOp *fetch_issue(CPUState *ctx, u32 pc, InterpOp *scratch, u32 epc, bool delay_slot,
                                    bool timed) {
  if (PSX_LIKELY(ram_fetch(pc))) return fetch_issue_ram(ctx, pc, pc & g_psx_mem.ram_mask & 0x1FFFFFFFu, timed);
  /* Anything else that fetches is the ROM, which carries no marks. */
  u32 w;
  if ((pc & 3u) == 0 && psx_interp_fetch(pc, &w)) {
    interp_decode(w, scratch);
    if (timed) fetch_timing(ctx, pc);
    return scratch;
  }
  ctx->cop0[8] = pc;
  raise_exception(ctx, 4, epc, delay_slot);
  return nullptr;
}

struct Pending {
  u32 reg = 0; /* 0 = none */
  u32 value = 0;
};

enum Result { kSeq, kFlow };

/* A misaligned load (AdEL, 4) or store (AdES, 5): BadVaddr and the guest's
   exception with EPC at the instruction, also in a delay slot (where the
   branch still decides the next PC). */
Result address_error(CPUState *ctx, u32 code, u32 ea, u32 pc) {
  ctx->cop0[8] = ea;
  raise_exception(ctx, code, pc, false);
  return kFlow;
}

/* A signed add or subtract that overflowed raises its exception at pc. */
inline void overflow_check(CPUState *ctx, u32 pc, u32 ovf) {
  if (ovf >> 31) {
    ctx->pc = pc;
    psx_arith_overflow(ctx);
  }
}

/* MFC0/CFC0, MTC0/CTC0 and RFE. */
void exec_cop0(CPUState *ctx, u32 pc, const InterpOp &op, bool delay_slot, Pending *out) {
  const u32 w = ~op.tag, rt = op.rt, rd = op.rd;
  psx_cyc_step(ctx, 0);
  if (w & (1u << 25)) { /* RFE: pop the mode stack; bits 5..4 keep their value */
    ctx->cop0[kSR] = (ctx->cop0[kSR] & ~0xFu) | ((ctx->cop0[kSR] >> 2) & 0xFu);
    psx_rfe_mark_escape();
    return;
  }
  if (!(op.rs & 4u)) { /* MFC0 / CFC0: charged like a load nothing can absorb */
    const u32 v = ctx->cop0[rd];
    if (rt) {
      if (delay_slot) {
        ctx->gpr[rt] = v;
      } else {
        out->reg = rt;
        out->value = v;
      }
    }
    ctx->ld_which = (u8)rt;
    ctx->ld_absorb = 0;
    return;
  }
  const u32 T = ctx->gpr[rt];
  if (rd == kCAUSE)
    ctx->cop0[kCAUSE] = (ctx->cop0[kCAUSE] & ~0x300u) | (T & 0x300u);
  else
    ctx->cop0[rd] = T;
  if ((rd == kSR || rd == kCAUSE) && !delay_slot && (ctx->cop0[kCAUSE] & ctx->cop0[kSR] & 0x300u) &&
      (ctx->cop0[kSR] & 1u)) {
    psx_cyc_batch_flush();
    psx_check_interrupts_at_fast(ctx, pc + 4);
  }
}

/* GTE commands and register moves. */
void exec_cop2(CPUState *ctx, const InterpOp &op, bool delay_slot, Pending *out) {
  const u32 rt = op.rt, rd = op.rd;
  psx_cyc_step(ctx, 0);
  if (~op.tag & (1u << 25)) {
    gte_execute(ctx, op.imm);
    return;
  }
  u32 v;
  switch (op.rs) {
    case 0: psx_gte_read(ctx, rt); v = gte_read_data(ctx, rd); break;
    case 2: psx_gte_read(ctx, rt); v = gte_read_ctrl(ctx, rd); break;
    case 4:
      psx_gte_stall(ctx);
      gte_write_data(ctx, rd, ctx->gpr[rt]);
      if (PSX_UNLIKELY(g_psx_pgxp_hooks)) g_psx_pgxp_hooks->cop2(ctx, ~op.tag, ctx->gpr[rt], 0);
      return;
    default: psx_gte_stall(ctx); gte_write_ctrl(ctx, rd, ctx->gpr[rt]); return;
  }
  if (PSX_UNLIKELY(g_psx_pgxp_hooks)) g_psx_pgxp_hooks->cop2(ctx, ~op.tag, v, 0);
  if (!rt) return;
  if (delay_slot) {
    ctx->gpr[rt] = v;
  } else {
    out->reg = rt;
    out->value = v;
  }
}

static_assert(INTERP_H_COUNT <= 64, "handler set fits a 64-bit mask");

inline bool alu_op(u32 h) {
  return interp_handler_is_alu(h) != 0;
}

/* The result of a plain ALU instruction (its cycle step apart). */
PSX_HOT void alu_exec(CPUState *ctx, const InterpOp &op) {
  u32 *const g = ctx->gpr;
  const u32 S = g[op.rs], T = g[op.rt];
  switch (op.handler) {
    case INTERP_H_SLL: g[op.rd] = T << op.sa; break;
    case INTERP_H_SRL: g[op.rd] = T >> op.sa; break;
    case INTERP_H_SRA: g[op.rd] = (u32)((s32)T >> op.sa); break;
    case INTERP_H_SLLV: g[op.rd] = T << (S & 31u); break;
    case INTERP_H_SRLV: g[op.rd] = T >> (S & 31u); break;
    case INTERP_H_SRAV: g[op.rd] = (u32)((s32)T >> (S & 31u)); break;
    case INTERP_H_ADDU: g[op.rd] = S + T; break;
    case INTERP_H_SUBU: g[op.rd] = S - T; break;
    case INTERP_H_AND: g[op.rd] = S & T; break;
    case INTERP_H_OR: g[op.rd] = S | T; break;
    case INTERP_H_XOR: g[op.rd] = S ^ T; break;
    case INTERP_H_NOR: g[op.rd] = ~(S | T); break;
    case INTERP_H_SLT: g[op.rd] = (s32)S < (s32)T ? 1u : 0u; break;
    case INTERP_H_SLTU: g[op.rd] = S < T ? 1u : 0u; break;
    case INTERP_H_ADDIU: g[op.rt] = S + op.imm; break;
    case INTERP_H_SLTI: g[op.rt] = (s32)S < (s32)op.imm ? 1u : 0u; break;
    case INTERP_H_SLTIU: g[op.rt] = S < op.imm ? 1u : 0u; break;
    case INTERP_H_ANDI: g[op.rt] = S & op.imm; break;
    case INTERP_H_ORI: g[op.rt] = S | op.imm; break;
    case INTERP_H_XORI: g[op.rt] = S ^ op.imm; break;
    case INTERP_H_LUI: g[op.rt] = op.imm; break;
    case INTERP_H_MTHI: ctx->hi = S; break;
    case INTERP_H_MTLO: ctx->lo = S; break;
    default: break; /* INTERP_H_NOP */
  }
}

/* Precise geometry follows a plain ALU result: the operands as they were
   before it ran, in the order of the hook table. */
void pgxp_alu(CPUState *ctx, const InterpOp &op, u32 s, u32 t) {
  const u32 w = ~op.tag;
  switch (op.handler) {
    case INTERP_H_NOP: return;
    case INTERP_H_SLL: case INTERP_H_SRL: case INTERP_H_SRA:
    case INTERP_H_SLLV: case INTERP_H_SRLV: case INTERP_H_SRAV:
      g_psx_pgxp_hooks->alu(ctx, w, ctx->gpr[op.rd], t, s);
      return;
    case INTERP_H_MTHI: g_psx_pgxp_hooks->alu(ctx, w, ctx->hi, ctx->hi, 0); return;
    case INTERP_H_MTLO: g_psx_pgxp_hooks->alu(ctx, w, ctx->lo, ctx->lo, 0); return;
    case INTERP_H_LUI: g_psx_pgxp_hooks->alu(ctx, w, ctx->gpr[op.rt], 0, 0); return;
    case INTERP_H_ADDIU: case INTERP_H_SLTI: case INTERP_H_SLTIU:
    case INTERP_H_ANDI: case INTERP_H_ORI: case INTERP_H_XORI:
      g_psx_pgxp_hooks->alu(ctx, w, ctx->gpr[op.rt], s, op.imm);
      return;
    default: g_psx_pgxp_hooks->alu(ctx, w, ctx->gpr[op.rd], s, t); return;
  }
}

/* One instruction that is no control transfer. A delayed load's value goes
   to *out instead of the register unless the instruction is a delay slot. */
PSX_HOT int exec_plain(CPUState *ctx, u32 pc, const InterpOp &op, bool delay_slot, Pending *out) {
  u32 *const g = ctx->gpr;
  /* Each case reads the fields it uses. */
  const u32 h = op.handler;
  auto S = [&] { return g[op.rs]; };
  auto T = [&] { return g[op.rt]; };
  /* The loaded value: pending for the next instruction, or written now. */
  auto load_result = [&, ea = S() + op.imm](u32 v) {
    if (PSX_UNLIKELY(g_psx_ws_hooks) && (h == INTERP_H_LH || h == INTERP_H_LW || h == INTERP_H_LHU))
      v = interp_ws_load(pc, &op, v);
    if (PSX_UNLIKELY(g_psx_pgxp_hooks)) g_psx_pgxp_hooks->load(ctx, ~op.tag, ea, v);
    if (!op.rt) return;
    if (delay_slot) {
      g[op.rt] = v;
    } else {
      out->reg = op.rt;
      out->value = v;
    }
  };
  if (alu_op(h)) {
    psx_cyc_step(ctx, op.step_mask);
    if (PSX_UNLIKELY(g_psx_ws_hooks) && interp_ws_exec(ctx, pc, &op)) return kSeq;
    if (PSX_UNLIKELY(g_psx_pgxp_hooks)) {
      const u32 s = S(), t = T();
      alu_exec(ctx, op);
      pgxp_alu(ctx, op, s, t);
      return kSeq;
    }
    alu_exec(ctx, op);
    return kSeq;
  }
  switch (h) {
    case INTERP_H_ADD: {
      psx_cyc_step(ctx, op.step_mask);
      const u32 r = S() + T();
      overflow_check(ctx, pc, (S() ^ r) & (T() ^ r));
      if (PSX_UNLIKELY(g_psx_pgxp_hooks) && op.rd) g_psx_pgxp_hooks->alu(ctx, ~op.tag, r, S(), T());
      if (op.rd) g[op.rd] = r;
      return kSeq;
    }
    case INTERP_H_SUB: {
      psx_cyc_step(ctx, op.step_mask);
      if (PSX_UNLIKELY(g_psx_ws_hooks) && interp_ws_exec(ctx, pc, &op)) return kSeq;
      const u32 r = S() - T();
      overflow_check(ctx, pc, (S() ^ T()) & (S() ^ r));
      if (PSX_UNLIKELY(g_psx_pgxp_hooks) && op.rd) g_psx_pgxp_hooks->alu(ctx, ~op.tag, r, S(), T());
      if (op.rd) g[op.rd] = r;
      return kSeq;
    }
    case INTERP_H_ADDI: {
      psx_cyc_step(ctx, op.step_mask);
      if (PSX_UNLIKELY(g_psx_ws_hooks) && interp_ws_exec(ctx, pc, &op)) return kSeq;
      const u32 r = S() + op.imm;
      overflow_check(ctx, pc, (S() ^ r) & (op.imm ^ r));
      if (PSX_UNLIKELY(g_psx_pgxp_hooks) && op.rt) g_psx_pgxp_hooks->alu(ctx, ~op.tag, r, S(), op.imm);
      if (op.rt) g[op.rt] = r;
      return kSeq;
    }
    case INTERP_H_MFHI:
      psx_cyc_step(ctx, op.step_mask);
      psx_muldiv_stall(ctx);
      if (op.rd) g[op.rd] = ctx->hi;
      if (PSX_UNLIKELY(g_psx_pgxp_hooks)) g_psx_pgxp_hooks->alu(ctx, ~op.tag, ctx->hi, ctx->hi, 0);
      return kSeq;
    case INTERP_H_MFLO:
      psx_cyc_step(ctx, op.step_mask);
      psx_muldiv_stall(ctx);
      if (op.rd) g[op.rd] = ctx->lo;
      if (PSX_UNLIKELY(g_psx_pgxp_hooks)) g_psx_pgxp_hooks->alu(ctx, ~op.tag, ctx->lo, ctx->lo, 0);
      return kSeq;
    case INTERP_H_MULT: {
      psx_cyc_step(ctx, op.step_mask);
      const s64 p = (s64)(s32)S() * (s64)(s32)T();
      ctx->hi = (u32)((u64)p >> 32);
      ctx->lo = (u32)(u64)p;
      psx_muldiv_set(ctx, psx_mult_latency_s((s32)S()));
      if (PSX_UNLIKELY(g_psx_pgxp_hooks)) g_psx_pgxp_hooks->muldiv(ctx, ~op.tag, ctx->hi, ctx->lo);
      return kSeq;
    }
    case INTERP_H_MULTU: {
      psx_cyc_step(ctx, op.step_mask);
      const u64 p = (u64)S() * (u64)T();
      ctx->hi = (u32)(p >> 32);
      ctx->lo = (u32)p;
      psx_muldiv_set(ctx, psx_mult_latency_u(S()));
      if (PSX_UNLIKELY(g_psx_pgxp_hooks)) g_psx_pgxp_hooks->muldiv(ctx, ~op.tag, ctx->hi, ctx->lo);
      return kSeq;
    }
    case INTERP_H_DIV:
      psx_cyc_step(ctx, op.step_mask);
      if (T() == 0) {
        ctx->hi = S();
        ctx->lo = (S() & 0x80000000u) ? 1u : 0xFFFFFFFFu;
      } else if (S() == 0x80000000u && T() == 0xFFFFFFFFu) {
        ctx->hi = 0;
        ctx->lo = S();
      } else {
        ctx->lo = (u32)((s32)S() / (s32)T());
        ctx->hi = (u32)((s32)S() % (s32)T());
      }
      psx_muldiv_set(ctx, PSX_DIV_LATENCY);
      if (PSX_UNLIKELY(g_psx_pgxp_hooks)) g_psx_pgxp_hooks->muldiv(ctx, ~op.tag, ctx->hi, ctx->lo);
      return kSeq;
    case INTERP_H_DIVU:
      psx_cyc_step(ctx, op.step_mask);
      if (T() == 0) {
        ctx->hi = S();
        ctx->lo = 0xFFFFFFFFu;
      } else {
        ctx->lo = S() / T();
        ctx->hi = S() % T();
      }
      psx_muldiv_set(ctx, PSX_DIV_LATENCY);
      if (PSX_UNLIKELY(g_psx_pgxp_hooks)) g_psx_pgxp_hooks->muldiv(ctx, ~op.tag, ctx->hi, ctx->lo);
      return kSeq;
    case INTERP_H_SYSCALL:
      psx_cyc_step(ctx, 0);
      ctx->pc = pc;
      if (psx_syscall(ctx, op.imm)) return kFlow;
      ctx->pc = 0;
      return kSeq;
    case INTERP_H_BREAK:
      psx_cyc_step(ctx, 0);
      psx_break(ctx, op.imm, pc);
    case INTERP_H_COP0: exec_cop0(ctx, pc, op, delay_slot, out); return kSeq;
    case INTERP_H_COP2: exec_cop2(ctx, op, delay_slot, out); return kSeq;
    case INTERP_H_LB: load_result((u32)(s32)(s8)psx_cyc_load_byte_fast(ctx, S() + op.imm, op.rt, 1u << op.rs)); return kSeq;
    case INTERP_H_LBU: load_result(psx_cyc_load_byte_fast(ctx, S() + op.imm, op.rt, 1u << op.rs)); return kSeq;
    case INTERP_H_LH: {
      const u32 ea = S() + op.imm;
      if (ea & 1u) {
        psx_cyc_step(ctx, op.step_mask);
        return address_error(ctx, 4, ea, pc);
      }
      load_result((u32)(s32)(s16)psx_cyc_load_half(ctx, ea, op.rt, 1u << op.rs));
      return kSeq;
    }
    case INTERP_H_LHU: {
      const u32 ea = S() + op.imm;
      if (ea & 1u) {
        psx_cyc_step(ctx, op.step_mask);
        return address_error(ctx, 4, ea, pc);
      }
      load_result(psx_cyc_load_half(ctx, ea, op.rt, 1u << op.rs));
      return kSeq;
    }
    case INTERP_H_LW: {
      const u32 ea = S() + op.imm;
      if (ea & 3u) {
        psx_cyc_step(ctx, op.step_mask);
        return address_error(ctx, 4, ea, pc);
      }
      load_result(psx_cyc_load_word(ctx, ea, op.rt, 1u << op.rs));
      return kSeq;
    }
    case INTERP_H_LWL: load_result(psx_lwl(ctx, S() + op.imm, T(), op.rt, 1u << op.rs)); return kSeq;
    case INTERP_H_LWR: load_result(psx_lwr(ctx, S() + op.imm, T(), op.rt, 1u << op.rs)); return kSeq;
    case INTERP_H_SB: case INTERP_H_SH: case INTERP_H_SW: case INTERP_H_SWL: case INTERP_H_SWR: {
      psx_cyc_step(ctx, op.step_mask);
      const u32 ea = S() + op.imm;
      if ((h == INTERP_H_SH && (ea & 1u)) || (h == INTERP_H_SW && (ea & 3u)))
        return address_error(ctx, 5, ea, pc);
      const u32 v = PSX_UNLIKELY(g_psx_ws_hooks) && h == INTERP_H_SH ? interp_ws_store_half(pc, T()) : T();
      g_cpu_where.last_store_pc = pc;
      /* At a line's last word the next instruction's fetch may come first. */
      const bool whole = h == INTERP_H_SB || h == INTERP_H_SH || h == INTERP_H_SW;
      if (whole && !delay_slot && (pc & 0xCu) == 0xCu) psx_cyc_fetch_before_store(ctx, ea, pc + 4);
      switch (h) {
        case INTERP_H_SB: psx_cyc_store_byte(ctx, ea, v); break;
        case INTERP_H_SH: psx_cyc_store_half(ctx, ea, v); break;
        case INTERP_H_SW: psx_cyc_store_word(ctx, ea, v); break;
        case INTERP_H_SWL: psx_swl(ctx, ea, v); break;
        default: psx_swr(ctx, ea, v); break;
      }
      if (PSX_UNLIKELY(g_psx_pgxp_hooks)) g_psx_pgxp_hooks->store(ctx, ~op.tag, ea, h == INTERP_H_SB ? v & 0xFFu : v);
      if (write_break(ctx, ea)) {
        take_write_break(ctx, pc);
        return kFlow;
      }
      return kSeq;
    }
    case INTERP_H_LWC2: {
      psx_cyc_step(ctx, 0);
      const u32 ea = S() + op.imm;
      psx_gte_stall(ctx);
      const u32 v = psx_cyc_lwc2_read(ctx, ea);
      gte_write_data(ctx, op.rt, v);
      if (PSX_UNLIKELY(g_psx_pgxp_hooks)) g_psx_pgxp_hooks->cop2(ctx, ~op.tag, v, ea);
      return kSeq;
    }
    case INTERP_H_SWC2: {
      psx_cyc_step(ctx, 0);
      const u32 ea = S() + op.imm;
      psx_gte_stall(ctx);
      g_cpu_where.last_store_pc = pc;
      ctx->write_word(ea, gte_read_data(ctx, op.rt));
      gte_precision_store_word(ea, op.rt);
      return kSeq;
    }
    default:
      break;
  }
  /* Not an instruction: the reserved-instruction exception. */
  psx_cyc_step(ctx, 0);
  note_unsupported(pc, ~op.tag, "reserved instruction");
  raise_exception(ctx, 10, pc, false);
  return kFlow;
}

/* A branch at most this far back may close a poll loop. */
constexpr u32 kPollLoopBytes = 32;

/* No physical offset known: the fetch tests the address. */
constexpr u32 kNoPhys = 0xFFFFFFFFu;

/* The delay slot of a transfer at pc: fetched, timed and executed (a
   transfer, trap or non-instruction there is only charged); slot_p is its
   physical RAM offset when the caller knows it is a RAM fetch. false when
   the slot's fetch raised an address error (ctx->pc holds the vector). */
PSX_HOT bool run_delay_slot(CPUState *ctx, u32 pc, u32 slot_p, u64 *count) {
  const u32 ds = pc + 4;
  const bool timed = !(ds & 15u) || ds >= 0xA0000000u;
  InterpOp scratch;
  const InterpOp *op =
      slot_p != kNoPhys ? fetch_issue_ram(ctx, ds, slot_p, timed) : fetch_issue(ctx, ds, &scratch, pc, true, timed);
  if (!op) return false;
  ++*count;
  if (op->kind != INTERP_KIND_PLAIN) {
    if (op->kind == INTERP_KIND_TRANSFER) note_unsupported(ds, ~op->tag, "control-transfer in delay slot");
    psx_cyc_step(ctx, op->step_mask);
    return true;
  }
  Pending none;
  exec_plain(ctx, ds, *op, true, &none);
  return true;
}

/* A control transfer with its delay slot: the issue step, the condition and
   target with the registers before the transfer, the link, the pending load,
   the slot, the batch commit and the interrupt check at the next PC (*next).
   false when the slot's fetch faulted (ctx->pc holds the vector). */
PSX_HOT bool exec_transfer(CPUState *ctx, u32 pc, u32 slot_p, const InterpOp &op, Pending *pend, bool hold,
                           u64 *count, u32 *next_out) {
  u32 *const g = ctx->gpr;
  const u32 h = op.handler, imm = op.imm, link = op.link;
  psx_cyc_step(ctx, op.step_mask);
  const u32 S = g[op.rs], T = g[op.rt];
  u32 next;
  if (h == INTERP_H_JR) {
    next = S;
  } else if (h == INTERP_H_J) {
    next = ((pc + 4) & 0xF0000000u) | (imm << 2);
  } else {
    int cond;
    switch (h) {
      case INTERP_H_BEQ: cond = S == T; break;
      case INTERP_H_BNE: cond = S != T; break;
      case INTERP_H_BLEZ: cond = (s32)S <= 0; break;
      case INTERP_H_BGTZ: cond = (s32)S > 0; break;
      case INTERP_H_BLTZ: cond = (s32)S < 0; break;
      default: cond = (s32)S >= 0; break;
    }
    if (PSX_UNLIKELY(g_psx_ws_hooks)) cond = interp_ws_branch(pc, &op, S, cond);
    next = cond ? pc + 4 + imm : pc + 8;
  }
  if (link) g[link] = pc + 8;
  if (hold && pend->reg != link) g[pend->reg] = pend->value;
  pend->reg = 0;
  if (!run_delay_slot(ctx, pc, slot_p, count)) return false;
  psx_cyc_batch_flush();
  /* A lockstep replay re-runs recorded code: the machine is not its own. */
  if (!g_psx_cyc.ls_replay_active) psx_check_interrupts_at_fast(ctx, next);
  *next_out = next;
  return true;
}

/* Zeroes the load shadows of the registers in mask, sixteen at a time: a
   run names many registers, and a loop over them mispredicts its end. */
inline void clear_shadows(CPUState *ctx, u32 mask) {
  const __m128i bit = _mm_setr_epi8(1, 2, 4, 8, 16, 32, 64, -128, 1, 2, 4, 8, 16, 32, 64, -128);
  for (int half = 0; half < 2; ++half) {
    __m128i m = _mm_cvtsi32_si128((int)((mask >> (16 * half)) & 0xFFFFu));
    m = _mm_unpacklo_epi8(m, m);  /* byte i of the half in lanes 2i, 2i + 1 */
    m = _mm_unpacklo_epi16(m, m); /* ... in lanes 4i .. 4i + 3 */
    m = _mm_unpacklo_epi32(m, m); /* mask byte 0 in lanes 0-7, byte 1 in lanes 8-15 */
    const __m128i named = _mm_cmpeq_epi8(_mm_and_si128(m, bit), bit);
    u8 *at = ctx->read_absorb + 16 * half;
    _mm_storeu_si128((__m128i *)at, _mm_andnot_si128(named, _mm_loadu_si128((const __m128i *)at)));
  }
}

/* A straight run of plain ALU instructions from the one at pc (physical
   offset p, fetched, no load pending, a cached RAM address), as far as the
   next check point, the first other instruction, a changed word or a fetch
   that misses the cache. Nothing in it reads the time or touches memory, so
   the first step is an ordinary one (it retires the previous load) and, on
   the batch, the rest are counted in closed form (psx_run_count_step).
   The executed marks of the run are set once per marks word. On return pc and p are the last instruction run; the result is
   the record of the next one when the run stopped at an instruction of
   another kind, checked against RAM, before the check point and with its
   fetch hitting the cache (it is neither marked nor counted yet). */
PSX_HOT const InterpOp *run_alu(CPUState *ctx, u32 &pc, u32 &p, const InterpOp *op, u32 check_at, u64 *count) {
  psx_cyc_step(ctx, op->step_mask);
  alu_exec(ctx, *op);
  if (PSX_UNLIKELY(g_psx_cyc.bb_defer <= 0 || g_psx_cyc.mode)) return nullptr;
  PsxRunCount c = psx_run_count_begin(ctx);
  u32 n = 0, marks = 0;
  const bool icache = g_psx_icache.enabled != 0;
  const InterpOp *ahead = nullptr;
  const u8 *const ram = g_psx_mem.ram;
  /* op is the record of p: the records of the run follow it. */
  for (const InterpOp *cur = op;; cur++) {
    const u32 next = pc + 4, np = p + 4;
    if (next == check_at) break;
    if (!(np & 15u) && icache && !psx_icache_hit(next)) break;
    const InterpOp *nx = cur + 1;
    u32 word;
    memcpy(&word, ram + np, 4);
    if (nx->tag != ~word) break;
    if (!alu_op(nx->handler)) {
      ahead = nx;
      break;
    }
    if (!(np & 0x7Fu)) {
      if (marks) mark_exec_words(p, marks);
      marks = 0;
    }
    marks |= 1u << ((np >> 2) & 31u);
    psx_run_count_step(&c, nx->step_mask);
    alu_exec(ctx, *nx);
    pc = next;
    p = np;
    n++;
  }
  if (!n) return ahead;
  mark_exec_words(p, marks);
  *count += n;
  psx_run_count_end(ctx, &c);
  clear_shadows(ctx, c.named & ~1u);
  return ahead;
}

/* Whether the load pending in reg must stay invisible to the instruction:
   it reads the register, is no trap, and is no LWL/LWR merging into it. */
inline bool hold_pending(const InterpOp &op, u32 reg) {
  return (op.hold_mask >> reg) & 1u;
}

}  // namespace

void psx_interp_run(CPUState *ctx, InterpRun *run) {
  u32 pc = run->pc;
  u64 count = 0, checked_at = 0;
  Pending pend;
  bool need_fetch = true;
  /* Game text hands back to its compiled functions, unless none may run. */
  const bool forced = dirty_ram_force_interp() != 0;
  interp_entry_map_sync();
  interp_entry_map_refresh();
  InterpFollowRules rules;
  rules.stop = run->stop_pc;
  rules.kernel_entry = run->kernel_entry;
  rules.text_exits = run->text_variant && !forced;
  rules.quiet = !forced && fntrace_dispatch_quiet();
  rules.game_entry = g_fntrace.game_started || !fntrace_game_entry() ? kInterpNoGameEntry : fntrace_game_entry();
  const u32 stop_pc = rules.stop;
  InterpPageMode mode = interp_page_mode(pc, rules.quiet);
  /* The page a transfer was last followed to and how: a target on it needs
     only the stop, alignment, entry and game-start tests. Where entries hand
     back there, the page's physical offset less its address; the game entry
     when the page is followed as game text. The last target taken there, and
     the entry bits' generation it was taken under: the same target under the
     same bits needs no test. */
  InterpPageMode followed_mode = kInterpPageExit;
  u32 followed_page = 0, followed_phys = 0, followed_game = kInterpNoGameEntry;
  u32 followed_last = 0, followed_gen = 0;
  bool followed_exits = false;
  InterpCheckAhead check_ahead;
  u32 check_at = interp_sequential_check_at(rules, check_ahead, pc, count, mode);
  /* The physical offset of pc while the run goes straight on in RAM (the
     same page): the fetch needs no address tests then. */
  bool straight = false, cached = false; /* cached: and below the uncached segment */
  u32 p = 0;
  /* The record of pc when a run of ALU instructions fetched it already. */
  const InterpOp *ahead = nullptr;
  /* The control transfer the run is leaving by, if it is. */
  u32 transfer_pc = 0;
  bool transferred = false;
  g_psx_cyc.bb_defer++;
  for (;;) {
    InterpOp scratch;
    const InterpOp *op;
    if (ahead) {
      op = ahead;
      ahead = nullptr;
      mark_exec_words(p, 1u << ((p >> 2) & 31u));
    } else if (PSX_LIKELY(straight)) {
      op = fetch_issue_ram(ctx, pc, p, need_fetch || !(pc & 15u) || pc >= 0xA0000000u);
    } else {
      const bool timed = need_fetch || !(pc & 15u) || pc >= 0xA0000000u;
      straight = ram_fetch(pc);
      cached = straight && pc < 0xA0000000u;
      p = pc & g_psx_mem.ram_mask & 0x1FFFFFFFu;
      op = fetch_issue(ctx, pc, &scratch, pc, false, timed);
    }
    if (!op) {
      run->exit = PSX_INTERP_EXIT_FLOW;
      break;
    }
    count++;
    bool hold = false;
    if (pend.reg) {
      hold = hold_pending(*op, pend.reg);
      if (!hold) {
        ctx->gpr[pend.reg] = pend.value;
        pend.reg = 0;
      }
    }
    if (op->kind == INTERP_KIND_TRANSFER) {
      u32 next = 0;
      /* The slot on the same page is a RAM fetch like pc. */
      const u32 slot_p = straight && ((pc + 4) & 0xFFFu) ? p + 4 : kNoPhys;
      const bool call = op->link != 0;
      if (!exec_transfer(ctx, pc, slot_p, *op, &pend, hold, &count, &next)) {
        run->exit = PSX_INTERP_EXIT_FLOW;
        break;
      }
      if (PSX_UNLIKELY(call && g_callret.lo < g_callret.hi)) callret_call(ctx, pc, next);
      if (PSX_UNLIKELY(g_callret.open && !call)) callret_return(ctx, next, PSX_CALLRET_INTERPRETED);
      /* A call the native overlay code can take returns to the next pc. */
      if (call && next != pc + 8) {
        /* Native code sees a load still in its delay slot as done. */
        const u32 before = ctx->gpr[pend.reg];
        if (pend.reg) ctx->gpr[pend.reg] = pend.value;
        if (psx_overlay_call_native(ctx, next)) {
          pend.reg = 0;
          next = ctx->pc;
          if (PSX_UNLIKELY(g_callret.open)) callret_return(ctx, next, PSX_CALLRET_NATIVE);
        } else if (pend.reg) {
          ctx->gpr[pend.reg] = before;
        }
      }
      if (PSX_UNLIKELY(interp_entry_guard_moved())) interp_entry_map_refresh();
      if (pc - next - 1u < kPollLoopBytes) psx_poll_skip_note(ctx, pc, next);
      /* A target on the transfer's page is a RAM fetch like it. */
      if (straight && !((next ^ pc) & ~0xFFFu))
        p += next - pc;
      else
        straight = cached = false;
      transfer_pc = pc;
      transferred = true;
      pc = next;
      need_fetch = true;
      checked_at = count;
      if (psx_rfe_escape_pending()) {
        run->exit = PSX_INTERP_EXIT_ESCAPE;
        break;
      }
      if (g_psx_dispatch.call_bail) {
        run->exit = PSX_INTERP_EXIT_FLOW;
        break;
      }
      InterpPageMode m = followed_mode;
      const bool again = m != kInterpPageExit && pc == followed_last && g_interp_entry.bits_gen == followed_gen;
      if (!again && (m == kInterpPageExit || ((pc ^ followed_page) & ~0xFFFu) || pc == stop_pc || (pc & 3u) ||
                     (followed_exits && interp_entry_at(pc + followed_phys)) || (pc & 0x1FFFFFFFu) == followed_game)) {
        m = interp_follow_transfer(rules, pc);
        if (m == kInterpPageExit) {
          run->exit = PSX_INTERP_EXIT_TRANSFER;
          break;
        }
        followed_page = pc;
        followed_mode = m;
        followed_exits = interp_entry_exits(rules, m);
        followed_phys = interp_phys_of(pc) - pc;
        followed_game = m == kInterpPageText ? rules.game_entry : kInterpNoGameEntry;
      }
      followed_last = pc;
      followed_gen = g_interp_entry.bits_gen;
      if (count >= kInterpGuard) {
        run->exit = PSX_INTERP_EXIT_GUARD;
        break;
      }
      mode = m;
      check_at = interp_sequential_check_at(rules, check_ahead, pc, count, mode);
      transferred = false;
      continue;
    }
    /* Widescreen sites change ALU results: every instruction asks them. */
    if (PSX_LIKELY(!pend.reg && cached && alu_op(op->handler) && !g_psx_ws_hooks)) {
      need_fetch = false;
      ahead = run_alu(ctx, pc, p, op, check_at, &count);
      if (ahead) {
        pc += 4;
        p += 4;
        continue;
      }
    } else {
      const bool keep = hold && ((op->keep_mask >> pend.reg) & 1u);
      /* The address after a syscall or an MTC0 of SR/CAUSE is a block start. */
      const bool block_after = (op->flags & INTERP_F_BLOCK_AFTER) != 0;
      Pending loaded;
      const int r = exec_plain(ctx, pc, *op, false, &loaded);
      if (keep) ctx->gpr[pend.reg] = pend.value;
      pend = loaded;
      if (r == kFlow) {
        if (pend.reg) ctx->gpr[pend.reg] = pend.value;
        pend.reg = 0;
        run->exit = PSX_INTERP_EXIT_FLOW;
        break;
      }
      need_fetch = block_after;
      /* A store into the text image may have restored an entry left out. */
      if (PSX_UNLIKELY(interp_entry_guard_moved())) {
        interp_entry_map_refresh();
        check_at = interp_sequential_check_at(rules, check_ahead, pc, count, mode);
      }
    }
    const u32 next = pc + 4;
    if (PSX_LIKELY(next != check_at)) {
      pc = next;
      p += 4;
      continue;
    }
    straight = false;
    if (next == stop_pc) {
      pc = next;
      run->exit = PSX_INTERP_EXIT_SEQUENTIAL;
      break;
    }
    const u32 np = next & 0x1FFFFFFFu;
    if (np <= 0xFFFFu && !pend.reg && psx_kernel_patch_range_ends_at(np) && psx_kernel_bless_dispatchable(np)) {
      pc = next;
      run->exit = PSX_INTERP_EXIT_SEQUENTIAL;
      break;
    }
    if (!(next & 0xFFFu) || mode == kInterpPageExit) {
      mode = interp_page_mode(next, rules.quiet);
      if (mode == kInterpPageExit) {
        pc = next;
        run->exit = PSX_INTERP_EXIT_SEQUENTIAL;
        break;
      }
    }
    if (interp_entry_exits(rules, mode) && (np & 0x1F800000u) == 0 &&
        ((interp_entry_at(interp_phys_of(next)) && interp_entry_runs(next, interp_phys_of(next))) ||
         (mode == kInterpPageText && np == rules.game_entry))) {
      pc = next;
      run->exit = PSX_INTERP_EXIT_SEQUENTIAL;
      break;
    }
    pc = next;
    if (count >= kInterpGuard) {
      run->exit = PSX_INTERP_EXIT_GUARD;
      break;
    }
    check_at = interp_sequential_check_at(rules, check_ahead, pc, count, mode);
  }
  if (pend.reg) ctx->gpr[pend.reg] = pend.value;
  g_interp.insns_run += count;
  run->count = count;
  run->since_check = count - checked_at;
  run->pc = run->exit == PSX_INTERP_EXIT_FLOW ? ctx->pc : pc;
  /* A flow exit off the transfer path stopped at its instruction; the
     sequential exits stand one past the last. */
  run->transferred = transferred;
  run->last_pc = transferred ? transfer_pc : run->exit == PSX_INTERP_EXIT_FLOW ? pc : pc - 4;
  psx_cyc_bb_defer_end();
}

extern "C" int exec_one_fetched(CPUState *ctx, u32 pc, u32 w, u32 *next_pc) {
  if (next_pc) *next_pc = pc + 4;
  fetch_timing(ctx, pc);
  mark_exec(pc);
  InterpOp op;
  interp_decode(w, &op);
  Pending pend{s_ld.armed ? s_ld.reg : 0, s_ld.value};
  s_ld = LoadDelayState{};
  bool hold = false;
  if (pend.reg) {
    hold = hold_pending(op, pend.reg);
    if (!hold) {
      ctx->gpr[pend.reg] = pend.value;
      pend.reg = 0;
    }
  }
  u64 count = 0;
  if (op.kind == INTERP_KIND_TRANSFER) {
    u32 next = 0;
    if (exec_transfer(ctx, pc, kNoPhys, op, &pend, hold, &count, &next)) ctx->pc = next;
    g_interp.insns_run += count;
    return 1;
  }
  Pending loaded;
  const int r = exec_plain(ctx, pc, op, false, &loaded);
  if (hold && ((op.keep_mask >> pend.reg) & 1u)) ctx->gpr[pend.reg] = pend.value;
  if (loaded.reg) s_ld = LoadDelayState{loaded.reg, loaded.value, 0, 1};
  if (r == kFlow) {
    dirty_ram_ld_delay_flush(ctx->gpr);
    return 1;
  }
  return 0;
}

extern "C" void exec_delay_slot(CPUState *ctx, u32 slot_pc) {
  u64 count = 0;
  run_delay_slot(ctx, slot_pc - 4, kNoPhys, &count);
  g_interp.insns_run += count;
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
  if (!s_ld.armed) return 0;
  const u32 r = s_ld.reg;
  if (r && gpr) gpr[r] = s_ld.value;
  if (gpr) gpr[0] = 0;
  s_ld = LoadDelayState{};
  return r;
}

extern "C" int dirty_ram_interp_is_active(void) {
  return g_interp.active;
}

extern "C" int psx_exec_phase(void) {
  return g_cpu_where.exec_phase;
}

extern "C" int dirty_ram_word_looks_decodable(u32 w) {
  const u32 op = w >> 26;
  if (op == 0) return (int)((0xCFF0F0F33DDull >> (w & 63u)) & 1u);
  if (op == 1) {
    const u32 rt = (w >> 16) & 31u;
    return rt == 0 || rt == 1 || rt == 16 || rt == 17;
  }
  return (int)((0x5054F7F0005FFFCull >> op) & 1u);
}

extern "C" u32 fetch_word(u32 address) {
  const u32 p = interp_phys_of(address);
  return p <= g_psx_mem.ram_size - 4 ? psx_cyc_ram_read32(p) : 0;
}

extern "C" int psx_interp_fetch(u32 address, u32 *word) {
  if (address & 3u || address >= 0xC0000000u) return 0;
  const u32 p = interp_phys_of(address);
  u32 v;
  if (p < g_psx_mem.ram_size) {
    v = psx_cyc_ram_read32(p);
  } else if (p >= 0x1FC00000u && p < 0x1FC00000u + PSX_BIOS_SIZE) {
    const u8 *rom = memory_get_bios_ptr() + (p - 0x1FC00000u);
    v = (u32)rom[0] | (u32)rom[1] << 8 | (u32)rom[2] << 16 | (u32)rom[3] << 24;
  } else {
    return 0;
  }
  if (word) *word = v;
  return 1;
}

extern "C" int psx_interp_word_invalid(u32 w) {
  return interp_word_kind(w) == INTERP_KIND_INVALID;
}
