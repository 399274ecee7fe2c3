/* COP2 moves and commands from C. Each move is followed by a nop so that
   the load delay of MFC2/CFC2 and the write latency of MTC2/CTC2 pass. */
#ifndef GUEST_GTE_ASM_H
#define GUEST_GTE_ASM_H

#include "psx.h"

#define MTC2(v, r) __asm__ volatile("mtc2 %0, $" #r "\n\tnop\n\tnop" : : "r"((u32)(v)))
#define CTC2(v, r) __asm__ volatile("ctc2 %0, $" #r "\n\tnop\n\tnop" : : "r"((u32)(v)))
#define MFC2(r)                                                          \
  ({                                                                     \
    u32 v_;                                                              \
    __asm__ volatile("mfc2 %0, $" #r "\n\tnop" : "=r"(v_));              \
    v_;                                                                  \
  })
#define CFC2(r)                                                          \
  ({                                                                     \
    u32 v_;                                                              \
    __asm__ volatile("cfc2 %0, $" #r "\n\tnop" : "=r"(v_));              \
    v_;                                                                  \
  })
#define COP2(cmd) __asm__ volatile("nop\n\tnop\n\tc2 " #cmd "\n\tnop\n\tnop")

/* Sets SR bit 30 (CU2) so the coprocessor accepts instructions. */
static inline void gte_enable(void) {
  u32 sr;
  __asm__ volatile("mfc0 %0, $12\n\tnop" : "=r"(sr));
  sr |= 0x40000000u;
  __asm__ volatile("mtc0 %0, $12\n\tnop\n\tnop" : : "r"(sr));
}

static inline void gte_identity_rotation(void) {
  CTC2(0x1000, 0);
  CTC2(0, 1);
  CTC2(0x1000, 2);
  CTC2(0, 3);
  CTC2(0x1000, 4);
  CTC2(0, 5);
  CTC2(0, 6);
  CTC2(0, 7);
}

#endif
