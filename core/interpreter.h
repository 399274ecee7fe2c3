/* The MIPS interpreter for guest code without a valid generated counterpart.
   It gives the machine generated code gives: the same per-instruction cycle
   step and load-stall model, the same instruction fetches, cycle-timed loads,
   store callbacks, GTE, syscall, break and trap entry points, and the same
   interrupt checks at the same places (after every control transfer and its
   delay slot, after an MTC0 that leaves a software interrupt deliverable), so
   a program runs to the same state and cycle count either way.
   Loads keep the old register value for the one instruction after them in
   all code, as the console does; a load in a branch delay slot completes
   before the transfer, and a transfer or trap in a delay slot is charged but
   not executed, both as in generated code. */
#ifndef MORV_CORE_INTERPRETER_H
#define MORV_CORE_INTERPRETER_H

#include "core/cpu_state.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The pending load-delay slot of the single-step executor (exec_one_fetched). */
typedef struct LoadDelayState {
  u32 reg;   /* 1..31 */
  u32 value;
  s32 age;   /* 0 while the instruction right after the load executes */
  u32 armed;
} LoadDelayState;

/* The interpreter's words: whether a run is on the stack, whether it tests
   interrupts between instructions, its counters and the last unsupported
   instruction it met (seen is cleared by whoever asks). */
typedef struct PsxInterpState {
  int active;
  int precise;
  u64 insns_run;
  u64 aborts;
  int unsupported_seen;
  u32 unsupported_pc;
  u32 unsupported_insn;
  const char *unsupported_reason;
} PsxInterpState;
extern PsxInterpState g_interp;

/* Why an interpreter run left. */
enum {
  PSX_INTERP_EXIT_TRANSFER = 1, /* a control transfer reached code the run does not follow */
  PSX_INTERP_EXIT_SEQUENTIAL,   /* the sequential path reached code the run does not follow */
  PSX_INTERP_EXIT_FLOW,         /* a syscall, exception or bail moved the flow; ctx->pc holds it */
  PSX_INTERP_EXIT_GUARD,        /* the instruction guard */
  PSX_INTERP_EXIT_ESCAPE,       /* an RFE escape is pending: the dispatcher ends the handler */
};

/* Runs one instruction as the instruction at pc. 0: continue at *next_pc;
   1: control left the sequential path and ctx->pc holds the next PC. */
int exec_one_fetched(CPUState *ctx, u32 pc, u32 word, u32 *next_pc);
/* Runs the word at slot_pc as a branch delay slot. */
void exec_delay_slot(CPUState *ctx, u32 slot_pc);

void dirty_ram_ld_delay_save(LoadDelayState *out);
void dirty_ram_ld_delay_restore(const LoadDelayState *in);
void dirty_ram_ld_delay_discard(void);
u32 dirty_ram_ld_delay_flush(u32 *gpr);

int dirty_ram_interp_is_active(void);
int psx_exec_phase(void);

/* The decodable test for adopting a RAM word as code. */
int dirty_ram_word_looks_decodable(u32 word);
/* A RAM word at the masked physical address (0 beyond RAM). */
u32 fetch_word(u32 address);
/* The instruction word at a guest address: RAM masked to its size, the BIOS
   ROM from its image; 0 (nothing written) for anything else. */
int psx_interp_fetch(u32 address, u32 *word);
/* 1 when the word is no instruction of the console (reserved-instruction). */
int psx_interp_word_invalid(u32 word);

#ifdef __cplusplus
}
#endif

#endif
