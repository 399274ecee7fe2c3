/* Events, the interrupt chains and the C side of the exception handler. */
#include "kernel.h"

Evcb k_evcbs[KERNEL_EVCBS];
static IntElem *s_chains[4];
static u32 s_rcnt_autoack = 0xF; /* ChangeClearRCnt: timers 0-2 and vblank ack themselves */
static u32 s_irq_autoack;        /* SetIrqAutoAck, per interrupt line */

void events_init(void) {
  for (int i = 0; i < KERNEL_EVCBS; i++) k_evcbs[i].status = EV_FREE;
  for (int i = 0; i < 4; i++) s_chains[i] = 0;
  s_rcnt_autoack = 0xF;
  s_irq_autoack = 0;
}

/* Only the handle's low half names the block, as in the console's kernel. */
static Evcb *event_of(u32 h) {
  if ((h & 0xFFFF) >= KERNEL_EVCBS) return 0;
  Evcb *e = &k_evcbs[h & 0xFFFF];
  return e->status == EV_FREE ? 0 : e;
}

u32 k_open_event(u32 ev_class, u32 spec, u32 mode, void (*func)(void)) {
  for (u32 i = 0; i < KERNEL_EVCBS; i++) {
    Evcb *e = &k_evcbs[i];
    if (e->status != EV_FREE) continue;
    e->ev_class = ev_class;
    e->spec = spec;
    e->mode = mode;
    e->func = func;
    e->status = EV_DISABLED;
    return 0xF1000000u | i;
  }
  return 0xFFFFFFFFu;
}

int k_close_event(u32 h) {
  Evcb *e = event_of(h);
  if (e) e->status = EV_FREE;
  return 1;
}

int k_enable_event(u32 h) {
  Evcb *e = event_of(h);
  if (e) e->status = EV_BUSY;
  return 1;
}

int k_disable_event(u32 h) {
  Evcb *e = event_of(h);
  if (e) e->status = EV_DISABLED;
  return 1;
}

int k_test_event(u32 h) {
  Evcb *e = event_of(h);
  if (!e || e->status != EV_READY) return 0;
  e->status = EV_BUSY;
  return 1;
}

int k_wait_event(u32 h) {
  volatile Evcb *e = event_of(h);
  if (!e || e->status == EV_DISABLED) return 0;
  while (e->status != EV_READY) {
  }
  e->status = EV_BUSY;
  return 1;
}

/* Mode 2000h marks the event ready, mode 1000h calls its handler (through
   k_event_call, whose return point is the image's DeliverEvent anchor). */
int k_deliver_event(u32 ev_class, u32 spec) {
  for (int i = 0; i < KERNEL_EVCBS; i++) {
    Evcb *e = &k_evcbs[i];
    if (e->status != EV_BUSY || e->ev_class != ev_class || e->spec != spec) continue;
    if (e->mode == EV_MODE_MARK)
      e->status = EV_READY;
    else if (e->mode == EV_MODE_CALL && e->func)
      k_event_call(e->func);
  }
  return 0;
}

void k_undeliver_event(u32 ev_class, u32 spec) {
  for (int i = 0; i < KERNEL_EVCBS; i++) {
    Evcb *e = &k_evcbs[i];
    if (e->status == EV_READY && e->ev_class == ev_class && e->spec == spec) e->status = EV_BUSY;
  }
}

int k_enq_int(int prio, IntElem *e) {
  if (prio < 0 || prio > 3 || !e) return 0;
  e->next = s_chains[prio];
  s_chains[prio] = e;
  return 1;
}

int k_deq_int(int prio, IntElem *e) {
  if (prio < 0 || prio > 3) return 0;
  for (IntElem **p = &s_chains[prio]; *p; p = &(*p)->next)
    if (*p == e) {
      *p = e->next;
      return 1;
    }
  return 0;
}

u32 k_change_clear_rcnt(u32 t, u32 flag) {
  if (t > 3) return 0;
  const u32 old = (s_rcnt_autoack >> t) & 1;
  s_rcnt_autoack = (s_rcnt_autoack & ~(1u << t)) | ((flag ? 1u : 0u) << t);
  return old;
}

u32 k_set_irq_auto_ack(u32 irq, u32 flag) {
  if (irq > 10) return 0;
  const u32 old = (s_irq_autoack >> irq) & 1;
  s_irq_autoack = (s_irq_autoack & ~(1u << irq)) | ((flag ? 1u : 0u) << irq);
  return old;
}

static void acknowledge(u32 bits) { MMIO32(I_STAT) = ~bits; }

static void interrupt(void) {
  for (int p = 0; p < 4; p++)
    for (IntElem *e = s_chains[p]; e; e = e->next)
      if (e->first && e->first() && e->second) e->second();
  u32 pending = MMIO32(I_STAT) & MMIO32(I_MASK);
  if (pending & 1u) pad_vblank();
  /* Root counters and vblank: counter events F2000000h-F2000003h. */
  static const u32 rcnt_line[4] = {4, 5, 6, 0};
  for (u32 t = 0; t < 4; t++) {
    const u32 bit = 1u << rcnt_line[t];
    if (!(pending & bit)) continue;
    k_deliver_event(0xF2000000u | t, 0x0002u);
    if ((s_rcnt_autoack >> t) & 1) {
      acknowledge(bit);
      pending &= ~bit;
    }
  }
  /* Every other pending line: its hardware-class event. */
  static const u32 hw_class[11] = {1, 2, 3, 4, 5, 6, 6, 8, 0xB, 9, 0xA};
  for (u32 irq = 0; irq < 11; irq++) {
    const u32 bit = 1u << irq;
    if (!(pending & bit)) continue;
    k_deliver_event(0xF0000000u | hw_class[irq], 0x1000u);
    if ((s_irq_autoack >> irq) & 1) acknowledge(bit);
  }
}

/* Called by exception_entry with the saved context of the current thread. */
void kernel_exception(Tcb *t) {
  const u32 code = (t->cause >> 2) & 31;
  if (code == 0) {
    interrupt();
    return;
  }
  if (code == 8) {
    t->epc += 4; /* SYSCALL resumes after the instruction */
    switch (t->r[4]) {
      case 0: return;
      case 1: /* EnterCriticalSection: the saved IEp and Im2 take effect at RFE */
        t->r[2] = (t->sr & 0x404u) == 0x404u;
        t->sr &= ~0x404u;
        return;
      case 2: t->sr |= 0x404u; return;
      case 3: {
        Tcb *next = (Tcb *)t->r[5];
        if (next >= &k_tcbs[0] && next < &k_tcbs[KERNEL_TCBS] && next->status == TCB_USED) {
          t->r[2] = 1;
          k_pcb.current = next;
        }
        return;
      }
      default: k_deliver_event(0xF0000010u, 0x4000u); return;
    }
  }
  /* Unresolved exception: BREAK, overflow, address or bus error, reserved instruction. */
  k_deliver_event(0xF0000010u, 0x1000u);
  k_printf("kernel: unresolved exception, cause 0x%08X epc 0x%08X\n", t->cause, t->epc);
  k_system_error();
}
