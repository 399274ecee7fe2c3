/*
 * Copies a thread's registers between the emulated CPU and its control block in guest RAM, and
 * crashes the run when the resume address is the exception sentinel. Save and restore share one
 * layout and shift SR's low bits in opposite directions, so a change to one needs its match in the
 * other. Both end by noting the transfer in a diagnostic ring.
 */
#include "core/psx_tcb_context.h"

#include <cstdio>

#include "core/crash_trace.h"
#include "core/interrupts.h"
#include "core/psx_irq_check.h"

/* state: none; the saved contexts live in the TCBs in guest RAM.
   diagnostics: the thread-context ring s_ring. */
namespace {
constexpr u32 kSR = PSX_COP0_SR, kCAUSE = PSX_COP0_CAUSE, kEPC = PSX_COP0_EPC;

struct Ring {
  PsxThreadCtxEntry entries[256];
  u32 seq;
};
Ring s_ring;

void ring_note(CPUState *ctx, u32 op, u32 tcb, u32 resume) {
  PsxThreadCtxEntry &e = s_ring.entries[s_ring.seq % 256];
  e = PsxThreadCtxEntry{s_ring.seq, 0, op, tcb, resume, ctx->gpr[29], ctx->gpr[31], ctx->cop0[kSR], ctx->cop0[kEPC]};
  s_ring.seq++;
}

void sentinel_crash(u32 tcb, const char *where) {
  char note[256];
  std::snprintf(note, sizeof note, "fatal: exception sentinel 0x%08X persisted in TCB 0x%08X resume PC (%s)",
                PSX_EXC_SENTINEL, tcb, where);
  trap_crash(note);
}
}  // namespace

extern "C" void psx_save_context_to_tcb(CPUState *ctx, u32 t, u32 resume) {
  if (resume == PSX_EXC_SENTINEL) sentinel_crash(t, "save_context_to_tcb");
  // r0 is constant zero, and r26 (k0) is left out because a restore puts the resume address there.
  for (u32 r = 1; r < 32; r++)
    if (r != 26) ctx->write_word(t + 8 + 4 * r, ctx->gpr[r]);
  const u32 sr = ctx->cop0[kSR];
  ctx->write_word(t + 0x88, resume);
  ctx->write_word(t + 0x8C, ctx->hi);
  ctx->write_word(t + 0x90, ctx->lo);
  // Pushes the interrupt stack as an exception does: low bits 0x01 are stored as 0x04, and the
  // restore shifts them back to 0x01.
  ctx->write_word(t + 0x94, ((sr << 2) & 0x3Cu) | (sr & ~0x3Fu));
  ctx->write_word(t + 0x98, ctx->cop0[kCAUSE]);
  ring_note(ctx, 0, t, resume);
}

extern "C" void psx_sched_save_context(CPUState *ctx, u32 t, u32 resume) {
  psx_save_context_to_tcb(ctx, t, resume);
}

extern "C" u32 psx_restore_context_from_tcb(CPUState *ctx, u32 t) {
  for (u32 r = 1; r < 32; r++)
    if (r != 26) ctx->gpr[r] = ctx->read_word(t + 8 + 4 * r);
  ctx->hi = ctx->read_word(t + 0x8C);
  ctx->lo = ctx->read_word(t + 0x90);
  const u32 v = ctx->read_word(t + 0x94);
  ctx->cop0[kSR] = (v & ~0x3Fu) | ((v >> 2) & 0xFu);
  ctx->cop0[kCAUSE] = ctx->read_word(t + 0x98);
  // Must follow the CAUSE load, which overwrites the whole register with an earlier value.
  psx_irq_refresh_cause_ip2();
  ctx->gpr[26] = ctx->read_word(t + 0x88);
  if (ctx->gpr[26] == PSX_EXC_SENTINEL) sentinel_crash(t, "restore_context_from_tcb");
  ring_note(ctx, 1, t, ctx->gpr[26]);
  return ctx->gpr[26];
}

extern "C" void psx_tcb_context_reset(void) {
  s_ring = Ring{};
}

extern "C" u32 psx_thread_ctx_ring_seq(void) {
  return s_ring.seq;
}
extern "C" const PsxThreadCtxEntry *psx_thread_ctx_ring_at(u32 seq) {
  // Slots repeat after 256 notes, so compare the entry's own seq with the one asked for.
  return &s_ring.entries[seq % 256];
}
