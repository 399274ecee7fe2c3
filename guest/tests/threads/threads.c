/* ChangeThread between the boot thread and a second thread: the switch goes to
   the new thread's entry on its own stack, each switch back resumes the other
   thread right after its ChangeThread call with its registers intact, and the
   call returns 1. The same lines come out under either thread scheduler. */
#include "psx.h"

#define MAIN_THREAD 0xFF000000u

static volatile u32 s_step;
static u32 s_worker;
static u32 s_stack[512] __attribute__((aligned(8)));

static void worker(void) {
  check_eq("worker_started_on_first_switch", s_step, 1u);
  u32 local = 0xC0DE0000u | s_step;
  s_step = 2;
  check_eq("worker_change_returns_1", (u32)bios_change_thread(MAIN_THREAD), 1u);
  check_eq("worker_resumed_after_its_call", s_step, 3u);
  check_eq("worker_registers_kept", local, 0xC0DE0001u);
  s_step = 4;
  bios_change_thread(MAIN_THREAD);
  /* Only the thread scheduler that resumes a thread after the boot thread has
     ended comes back here; the thread then simply ends. (The store also keeps
     the call above from becoming a tail call, which would save a return
     address of 0.) */
  s_step = 5;
}

static u32 read_gp(void) {
  u32 gp;
  __asm__ volatile("move %0, $gp" : "=r"(gp));
  return gp;
}

int main(void) {
  s_worker = bios_open_thread((u32)worker, (u32)&s_stack[510], read_gp());
  check_eq("open_thread_handle", s_worker & 0xFFFF0000u, 0xFF000000u);
  u32 local = 0x5EED0000u | (s_worker & 0xFFFFu);
  s_step = 1;
  check_eq("main_change_returns_1", (u32)bios_change_thread(s_worker), 1u);
  check_eq("main_resumed_after_worker_switched_back", s_step, 2u);
  s_step = 3;
  bios_change_thread(s_worker);
  check_eq("main_resumed_second_time", s_step, 4u);
  check_eq("main_registers_kept", local, 0x5EED0000u | (s_worker & 0xFFFFu));
  bios_close_thread(s_worker);
  return test_failures();
}
