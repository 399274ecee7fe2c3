/*
 * Answers guest syscalls, breaks, overflow and address faults, and jumps to targets the dispatcher
 * could not resolve. Calls handled here leave the next guest address, or 0, in ctx->pc; other
 * syscalls go to the guest's own exception vector. The break, overflow and address fault handlers
 * fill in COP0 EPC and Cause and then pass a formatted note to trap_crash. An unresolved jump is
 * first matched against known trampoline shapes and is recorded only when none fits.
 * psx_traps_reset clears the per-run state but keeps the callback table.
 */
#include "core/traps.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/crash_trace.h"
#include "core/device_services.h"
#include "core/dispatch_tails.h"
#include "core/memory.h"
#include "core/psx_bail_ledger.h"
#include "core/psx_bios_backend.h"
#include "core/psx_exit_port.h"
#include "core/psx_irq_check.h"
#include "core/psx_irq_check_diag.h"
#include "core/psx_scheduler.h"
#include "core/run_options.h"
#include "util/psx_log.h"

/* configuration: s_fail_fast, the callback table s_cb_*.
   diagnostics: s_unaligned_hits, the note of an unsupported call
   s_unsupported. */

namespace {
constexpr u32 kSR = PSX_COP0_SR, kCAUSE = PSX_COP0_CAUSE, kEPC = PSX_COP0_EPC;

// -1 means the run option has not been read yet; 0 and 1 are the latched answer.
int s_fail_fast = -1;
u32 s_cb_table = 0x800DFEE0u, s_cb_count = 11, s_cb_mask = 0x800DFF0Cu;
int s_unaligned_hits;

char s_unsupported[96];
/* The host file calls of a debugging link: BREAK codes 0x101 (init) to 0x107. */
constexpr u32 kHostFileFirst = 0x101, kHostFileLast = 0x107;

bool fail_fast() {
  if (s_fail_fast < 0) s_fail_fast = psx_run_options()->fail_fast_unknown_dispatch ? 1 : 0;
  return s_fail_fast != 0;
}

// Widens the low halfword as ADDIU does and ignores the upper half, so a whole instruction word
// can be passed: 0x2409FFF0 gives 0xFFFFFFF0.
u32 sext16(u32 w) {
  return (u32)(s32)(s16)(w & 0xFFFFu);
}

/* Bounded appends into a fixed report buffer. */
struct Note {
  char *buf;
  // len excludes the terminating NUL and stays below cap; the caller owns buf.
  size_t cap, len;
  void add(const char *fmt, ...) __attribute__((format(printf, 2, 3))) {
    if (len + 1 >= cap) return;
    va_list ap;
    va_start(ap, fmt);
    int n = std::vsnprintf(buf + len, cap - len, fmt, ap);
    va_end(ap);
    // vsnprintf returns the length the full text would have had. With cap 16 and len 10, a
    // 9-character text does not fit in the 6 bytes left, so len becomes 15 and later calls to add
    // return at once.
    if (n > 0) len = (size_t)n < cap - len ? len + (size_t)n : cap - 1;
  }
};

/* Follows the jump shapes guest code builds in RAM. Returns 1 with pc set. */
int follow_trampoline(CPUState *ctx, u32 target) {
  const u32 w0 = ctx->read_word(target), w1 = ctx->read_word(target + 4), w2 = ctx->read_word(target + 8);
  const u32 op0 = w0 >> 26;
  if (op0 == 0x02) {
    // J keeps the top four address bits of its own location and replaces the other 28.
    ctx->pc = ((w0 & 0x3FFFFFFu) << 2) | (target & 0xF0000000u);
    return 1;
  }
  // Matches JR with exactly this source register; the mask leaves out only the rs field, which is
  // compared separately.
  auto is_jr = [](u32 w, u32 rs) { return (w & 0xFC1FFFFFu) == 0x00000008u && ((w >> 21) & 31u) == rs; };
  if (op0 == 0 && (w0 & 0x001FFFFFu) == 0x00000008u) {
    ctx->pc = ctx->gpr[(w0 >> 21) & 31u];
    return 1;
  }
  if (op0 == 0x09 && ((w0 >> 21) & 31u) == 0) {
    const u32 rx = (w0 >> 16) & 31u;
    if (is_jr(w1, rx)) {
      // The word after JR is its delay slot, which runs before the jump lands, so a constant load
      // there must take effect. Register 0 is skipped because it is hardwired to zero.
      if ((w2 >> 26) == 0x09 && ((w2 >> 21) & 31u) == 0) {
        const u32 ry = (w2 >> 16) & 31u;
        if (ry) ctx->gpr[ry] = sext16(w2);
      }
      ctx->pc = sext16(w0);
      return 1;
    }
  }
  if (op0 == 0x0F) {
    const u32 rx = (w0 >> 16) & 31u;
    const u32 op1 = w1 >> 26;
    if ((op1 == 0x09 || op1 == 0x0D) && ((w1 >> 21) & 31u) == rx && ((w1 >> 16) & 31u) == rx) {
      // ADDIU sign-extends its immediate and ORI does not. LUI 0x8001 followed by 0x8000 gives
      // 0x80008000 with ADDIU but 0x80018000 with ORI.
      const u32 addr = op1 == 0x09 ? (w0 << 16) + sext16(w1) : (w0 << 16) | (w1 & 0xFFFFu);
      if (is_jr(w2, rx)) {
        ctx->pc = addr;
        return 1;
      }
      /* Jump table: SLL rd,rt,2; ADD(U) rX,rX,rd; LW rX,0(rX); JR rX. */
      const u32 w3 = ctx->read_word(target + 12), w4 = ctx->read_word(target + 16);
      const u32 w5 = ctx->read_word(target + 20), w6 = ctx->read_word(target + 24);
      const u32 rd = (w2 >> 11) & 31u, rt = (w2 >> 16) & 31u;
      // The mask leaves the two low shift bits open, and the second test then pins the shift
      // amount to 2, a word index.
      const bool sll = (w2 & 0xFFE0073Fu) == 0 && ((w2 >> 6) & 31u) == 2;
      const u32 fn3 = w3 & 0x3Fu;
      const bool add = (w3 >> 26) == 0 && (fn3 == 0x20 || fn3 == 0x21) && ((w3 >> 11) & 31u) == rx &&
                       ((w3 >> 21) & 31u) == rx && ((w3 >> 16) & 31u) == rd;
      const bool lw = (w4 >> 26) == 0x23 && ((w4 >> 21) & 31u) == rx && ((w4 >> 16) & 31u) == rx && (w4 & 0xFFFFu) == 0;
      // The jump may follow the load directly or after one NOP that fills the load delay slot.
      const bool jr = is_jr(w5, rx) || (w5 == 0 && is_jr(w6, rx));
      if (sll && add && lw && jr) {
        // The index comes from rt before the shift, so it is scaled here: an index of 3 reads the
        // word at addr + 12.
        ctx->pc = ctx->read_word(addr + 4 * ctx->gpr[rt]);
        return 1;
      }
    }
  }
  return 0;
}

[[noreturn]] void misaligned_target(CPUState *ctx, u32 target, u32 physical) {
  // Static, so that 16 KB do not go on the stack.
  static char buf[16384];
  Note n{buf, sizeof buf, 0};
  const u32 *g = ctx->gpr;
  n.add(
      "DISPATCH FATAL: misaligned target 0x%08X\n  aligned form: 0x%08X\n  physical:     0x%08X\n  cpu->pc:      "
      "0x%08X\n  $ra:          0x%08X\n  $t9:          0x%08X\n  $v0:          0x%08X\n  $a0:          0x%08X\n  "
      "$a1:          0x%08X\n  $a2:          0x%08X\n  $a3:          0x%08X\n  COP0_EPC:     0x%08X\n  COP0_SR:      "
      "0x%08X\n  COP0_Cause:   0x%08X\n",
      target, target & ~3u, physical, ctx->pc, g[31], g[25], g[2], g[4], g[5], g[6], g[7], ctx->cop0[kEPC],
      ctx->cop0[kSR], ctx->cop0[kCAUSE]);
  u32 tail[32];
  const u32 shown = psx_dispatch_ring_tail(tail, 32);
  n.add("\n  dispatch_tail (last %d of %llu):\n", (int)shown, (unsigned long long)psx_dispatch_ring_total());
  for (u32 i = 0; i < shown; i++) n.add("    [%3d] 0x%08X\n", (int)i, tail[i]);
  // Looks for both the bad value and its aligned form, since a word in RAM holding either one
  // hints at where the target was loaded from.
  const u32 probes[2] = {target, target & ~3u};
  const u8 *ram = memory_get_ram_ptr();
  const u32 size = memory_get_ram_bytes();
  for (u32 v : probes) {
    n.add("\n  RAM scan for 0x%08X:\n", v);
    int found = 0;
    // Visits aligned words only and stops after 16 hits per value, which bounds the report.
    for (u32 off = 0; off + 4 <= size && found < 16; off += 4) {
      u32 w;
      std::memcpy(&w, ram + off, 4);
      if (w == v) {
        n.add("    RAM[0x%08X] = 0x%08X\n", 0x80000000u + off, w);
        found++;
      }
    }
    if (!found) n.add("    (not found in live PSX RAM)\n");
  }
  psx_log(PSX_LOG_ERROR, "%s", buf);
  trap_crash(buf);
}
}  // namespace

extern "C" void psx_traps_reset(void) {
  s_fail_fast = -1;
  s_unaligned_hits = 0;
  psx_bail_ledger_reset();
  s_unsupported[0] = 0;
}

extern "C" const char *psx_traps_unsupported(void) {
  return s_unsupported[0] ? s_unsupported : nullptr;
}

extern "C" void psx_traps_set_callback_table(u32 table, u32 count, u32 mask_word) {
  s_cb_table = table;
  // The cap bounds the guest reads made while a fault is being reported. A table address of 0
  // leaves the whole section out of the note.
  s_cb_count = count > 64 ? 64 : count;
  s_cb_mask = mask_word;
}

// The call number is taken from $a0, not from the instruction's code field. Returns 0 for the
// critical section calls finished here and 1 after dispatching the guest's handler; a thread
// change returns what psx_change_thread gives.
extern "C" int psx_syscall(CPUState *ctx, u32 code) {
  (void)code;
  u32 &sr = ctx->cop0[kSR];
  switch (ctx->gpr[4]) {
    case 1:
      // $v0 must take the old interrupt enable bit before the next line clears it, so the guest
      // can tell whether interrupts were on.
      ctx->gpr[2] = sr & 1u;
      sr &= ~1u;
      ctx->pc = 0;
      psx_pc0_reason_set(3);
      return 0;
    case 2:
      // Sets the interrupt enable (bit 0) together with the mask bit of the hardware interrupt
      // line (bit 10).
      sr |= 0x401u;
      ctx->pc = 0;
      psx_pc0_reason_set(3);
      return 0;
    case 3:
      return psx_change_thread(ctx, ctx->gpr[5]);
    default:
      break;
  }
  // An empty vector word means no handler has been installed, so dispatching there would run
  // nothing useful.
  if (ctx->read_word(0x80000080u) == 0) {
    char note[96];
    std::snprintf(note, sizeof note, "SYSCALL %u with no handler @ PC=0x%08X", ctx->gpr[4], ctx->pc);
    trap_crash(note);
  }
  ctx->cop0[kEPC] = ctx->pc;
  // Exception code 8 (syscall) sits in Cause bits 2 to 6, hence 0x20.
  ctx->cop0[kCAUSE] = (ctx->cop0[kCAUSE] & ~0x7Cu) | 0x20u;
  // Pushes the three-level mode and interrupt stack as the CPU does on exception entry: 0x401
  // becomes 0x404, with interrupts off until the handler's RFE pops it. The vector choice below
  // reads bit 22, which the push leaves alone.
  sr = ((sr << 2) & 0x3Cu) | (sr & ~0x3Fu);
  psx_dispatch(ctx, (sr & (1u << 22)) ? 0xBFC00180u : 0x80000080u);
  return 1;
}

/* The exception the hardware would take, recorded for the reports. */
static void set_exception(CPUState *ctx, u32 code, u32 epc) {
  ctx->cop0[kEPC] = epc;
  ctx->cop0[kCAUSE] = (ctx->cop0[kCAUSE] & ~0x7Cu) | (code << 2);
}

extern "C" void psx_break(CPUState *ctx, u32 code, u32 pc) {
  /* The break after a store to the test exit port belongs to that exit. */
  if (psx_exit_port_exited(nullptr, nullptr) && psx_scheduler_in_run()) psx_scheduler_escape(PSX_ESC_ENDED, 0, 0);
  set_exception(ctx, 9, pc);
  // Leaves the reason in s_unsupported before ending the run, so psx_traps_unsupported can still
  // report it afterwards.
  if ((code & 0xFFFFFu) >= kHostFileFirst && (code & 0xFFFFFu) <= kHostFileLast) {
    std::snprintf(s_unsupported, sizeof s_unsupported, "BREAK 0x%03X @ PC=0x%08X: the host file call is not supported",
                  code & 0xFFFFFu, pc);
    psx_log(PSX_LOG_INFO, "%s\n", s_unsupported);
    if (psx_scheduler_in_run()) psx_scheduler_escape(PSX_ESC_ENDED, 0, 0);
  }
  // Reached by the other break codes, and by a host file call made outside a scheduler run.
  char note[64];
  std::snprintf(note, sizeof note, "BREAK @ PC=0x%08X, code=0x%05X", pc, code & 0xFFFFFu);
  trap_crash(note);
}

extern "C" void psx_arith_overflow(CPUState *ctx) {
  set_exception(ctx, 12, ctx->pc);
  char note[48];
  std::snprintf(note, sizeof note, "OVERFLOW @ PC=0x%08X", ctx->pc);
  trap_crash(note);
}

extern "C" void psx_unaligned_access(CPUState *ctx, u32 address, u32 pc) {
  ctx->cop0[8] = address; /* BadVaddr */
  set_exception(ctx, 4, pc);
  char buf[1024];
  Note n{buf, sizeof buf, 0};
  const u32 *g = ctx->gpr;
  n.add("ADEL: addr=0x%08X PC=0x%08X ra=0x%08X v0=0x%08X a0=0x%08X t9=0x%08X (hit #%d)", address, pc, g[31], g[2], g[4],
        g[25], ++s_unaligned_hits);
  if (s_cb_table) {
    n.add("\n  Callback table at 0x%08X:", s_cb_table);
    for (u32 i = 0; i < s_cb_count; i++) n.add(" [%u]=0x%08X", i, ctx->read_word(s_cb_table + 4 * i));
    n.add("\n  Mask=0x%08X s0=0x%08X s1=0x%08X s2=0x%08X", s_cb_mask ? ctx->read_word(s_cb_mask) : 0, g[16], g[17],
          g[18]);
  }
  trap_crash(buf);
}

extern "C" void psx_unknown_dispatch(CPUState *ctx, u32 target, u32 physical) {
  if (target == 0) {
    // A jump to 0 has no code to look up, so it is not recorded as an unknown target.
    psx_pc0_reason_set(4);
    ctx->pc = 0;
    return;
  }
  if (target == PSX_EXC_SENTINEL) {
    // While an exception is being handled, reaching the sentinel means the handler has returned,
    // and the long jump unwinds to where the exception was entered. Outside one it is only counted
    // and then treated like any other unknown target.
    if (psx_get_in_exception()) {
      ctx->pc = 0;
      psx_exception_longjmp();
    }
    g_irq_check_diag.sentinel_reach_traps++;
  } else if (physical == 0xE10u) {
    ctx->pc = 0;
    return;
  } else if (target & 3u) {
    misaligned_target(ctx, target, physical);
  }
  // Must come before the record and the fail-fast check, or code the guest builds in RAM would be
  // reported as unknown.
  if (follow_trampoline(ctx, target)) return;
  psx_unknown_dispatch_record(target, physical, ctx->gpr[31], ctx->gpr[4], ctx->gpr[5]);
  if (fail_fast()) {
    psx_crash_trace_dump("fail_fast_unknown_dispatch");
    char note[640];
    std::snprintf(note, sizeof note,
                  "FAIL-FAST unknown dispatch: addr=0x%08X phys=0x%08X ra=0x%08X a0=0x%08X a1=0x%08X \xE2\x80\x94 see "
                  "psx_last_run_report.json\n(recompiler discovery gap: if addr is BIOS ROM, seed it \xE2\x80\x94 "
                  "recompiler/seeds/ \xE2\x80\x94 and regen; PSX_FAIL_FAST_UNKNOWN_DISPATCH=0 to survive-and-log "
                  "instead)\n",
                  target, physical, ctx->gpr[31], ctx->gpr[4], ctx->gpr[5]);
    trap_crash(note);
  }
  // With fail-fast off the run survives: the target has been recorded and pc 0 goes back to the
  // caller.
  psx_pc0_reason_set(4);
  ctx->pc = 0;
}
