/* Thread control blocks: OpenTh, CloseTh. ChangeTh is in exception.S. */
#include "kernel.h"

Tcb k_tcbs[KERNEL_TCBS];
Pcb k_pcb;

void threads_init(void) {
  for (int i = 0; i < KERNEL_TCBS; i++) {
    k_tcbs[i].status = TCB_FREE;
    k_tcbs[i].sr = 0x40000404u; /* CU2, IM2 and IEp: a restored thread runs with interrupts on */
  }
  k_tcbs[0].status = TCB_USED; /* the boot thread */
  k_pcb.current = &k_tcbs[0];
}

/* OpenTh, B(0Eh): a free TCB set to start at pc with the given sp/fp and gp. */
u32 k_open_thread(u32 pc, u32 sp, u32 gp) {
  for (u32 i = 0; i < KERNEL_TCBS; i++) {
    Tcb *t = &k_tcbs[i];
    if (t->status != TCB_FREE) continue;
    t->status = TCB_USED;
    t->mode = 0x1000u;
    t->epc = pc;
    t->r[29] = sp;
    t->r[30] = sp;
    t->r[28] = gp;
    return 0xFF000000u | i;
  }
  return 0xFFFFFFFFu;
}

int k_close_thread(u32 h) {
  if ((h & 0xFFFF) < KERNEL_TCBS) k_tcbs[h & 0xFFFF].status = TCB_FREE;
  return 1;
}
