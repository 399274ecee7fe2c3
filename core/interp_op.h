/* One guest instruction as the interpreter runs it: decoded once into its
   handler, register fields, immediate and the facts the run loop asks of it
   every time (cycle-step mask, pending-load hold). The decode is a function
   of the word alone, so one record serves every mirror of its address. */
#ifndef MORV_CORE_INTERP_OP_H
#define MORV_CORE_INTERP_OP_H

#include "core/cpu_state.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Handler 0 and kind 0 are the reserved instruction, so an all-zero record
   is the exact decode of the word 0xFFFFFFFF (tag 0). */
enum {
  INTERP_H_INVALID = 0,
  INTERP_H_NOP, /* a result into r0: only the cycle step */
  INTERP_H_SLL, INTERP_H_SRL, INTERP_H_SRA, INTERP_H_SLLV, INTERP_H_SRLV, INTERP_H_SRAV,
  INTERP_H_MFHI, INTERP_H_MTHI, INTERP_H_MFLO, INTERP_H_MTLO,
  INTERP_H_MULT, INTERP_H_MULTU, INTERP_H_DIV, INTERP_H_DIVU,
  INTERP_H_ADD, INTERP_H_ADDU, INTERP_H_SUB, INTERP_H_SUBU,
  INTERP_H_AND, INTERP_H_OR, INTERP_H_XOR, INTERP_H_NOR, INTERP_H_SLT, INTERP_H_SLTU,
  INTERP_H_ADDI, INTERP_H_ADDIU, INTERP_H_SLTI, INTERP_H_SLTIU,
  INTERP_H_ANDI, INTERP_H_ORI, INTERP_H_XORI, INTERP_H_LUI,
  INTERP_H_COP0, INTERP_H_COP2,
  INTERP_H_LB, INTERP_H_LH, INTERP_H_LWL, INTERP_H_LW, INTERP_H_LBU, INTERP_H_LHU, INTERP_H_LWR,
  INTERP_H_SB, INTERP_H_SH, INTERP_H_SWL, INTERP_H_SW, INTERP_H_SWR,
  INTERP_H_LWC2, INTERP_H_SWC2,
  INTERP_H_SYSCALL, INTERP_H_BREAK,
  INTERP_H_J, INTERP_H_JR, INTERP_H_BEQ, INTERP_H_BNE, INTERP_H_BLEZ, INTERP_H_BGTZ,
  INTERP_H_BLTZ, INTERP_H_BGEZ,
  INTERP_H_COUNT
};

/* The instruction's class, as the recompiler sees it. */
enum { INTERP_KIND_INVALID = 0, INTERP_KIND_PLAIN, INTERP_KIND_TRANSFER, INTERP_KIND_TRAP };

/* The address after the instruction starts a block (a syscall, an MTC0 of
   SR or CAUSE): its fetch is timed. */
#define INTERP_F_BLOCK_AFTER 1u

typedef struct InterpOp {
  u32 tag;       /* ~word: the instruction word it was decoded from */
  u32 imm;       /* the sign- or zero-extended immediate, LUI's value, a jump's
                    word index, a branch's byte offset, a trap's code */
  u32 step_mask; /* registers whose load shadow its cycle step ends */
  u32 hold_mask; /* registers whose pending load it must not see yet */
  u32 keep_mask; /* of them, those it does not write: the held value lands after it */
  u8 handler;    /* INTERP_H_* */
  u8 kind;       /* INTERP_KIND_* */
  u8 rs, rt, rd, sa;
  u8 link;       /* a transfer's link register, 0 = none */
  u8 flags;      /* INTERP_F_* */
  u32 reserved;
} InterpOp;

/* The plain ALU instructions: register results only, no exception, nothing
   that reads the time or the bus. */
static inline int interp_handler_is_alu(u32 h) {
  const u64 ops = (1ull << INTERP_H_NOP) | (1ull << INTERP_H_SLL) | (1ull << INTERP_H_SRL) |
                  (1ull << INTERP_H_SRA) | (1ull << INTERP_H_SLLV) | (1ull << INTERP_H_SRLV) |
                  (1ull << INTERP_H_SRAV) | (1ull << INTERP_H_ADDU) | (1ull << INTERP_H_SUBU) |
                  (1ull << INTERP_H_AND) | (1ull << INTERP_H_OR) | (1ull << INTERP_H_XOR) |
                  (1ull << INTERP_H_NOR) | (1ull << INTERP_H_SLT) | (1ull << INTERP_H_SLTU) |
                  (1ull << INTERP_H_ADDIU) | (1ull << INTERP_H_SLTI) | (1ull << INTERP_H_SLTIU) |
                  (1ull << INTERP_H_ANDI) | (1ull << INTERP_H_ORI) | (1ull << INTERP_H_XORI) |
                  (1ull << INTERP_H_LUI) | (1ull << INTERP_H_MTHI) | (1ull << INTERP_H_MTLO);
  return (int)((ops >> h) & 1u);
}

void interp_decode(u32 word, InterpOp *out);
/* The class of a word (INTERP_KIND_*). */
int interp_word_kind(u32 word);

#ifdef __cplusplus
}
#endif

#endif
