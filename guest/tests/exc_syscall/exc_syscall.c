/* SYSCALL: the kernel's critical-section calls, and an exception entry for any
   other number, seen from an exception event callback (CAUSE code 8, EPC at
   the SYSCALL, no branch delay), after which execution goes on behind it. */
#include "psx.h"

u32 do_syscall5(void);
extern const u32 syscall5_site[];

static volatile u32 s_calls, s_cause, s_epc;

static void on_exception_event(void) {
  s_cause = cop0_read_cause();
  s_epc = cop0_read_epc();
  s_calls++;
}

int main(void) {
  bios_exit_critical_section();
  check_eq("exit_critical_sets_iec_im2", cop0_read_sr() & 0x401u, 0x401u);
  check_eq("enter_critical_reports_enabled", (u32)bios_enter_critical_section(), 1u);
  check_eq("enter_critical_clears_iec", cop0_read_sr() & 1u, 0u);
  check_eq("enter_critical_again_reports_disabled", (u32)bios_enter_critical_section(), 0u);
  bios_exit_critical_section();
  check_eq("exit_critical_again", cop0_read_sr() & 0x401u, 0x401u);

  const u32 ev = bios_open_event(0xF0000010u, 0x4000u, 0x1000u, on_exception_event);
  check_true("open_exception_event", (ev & 0xFFFF0000u) == 0xF1000000u);
  bios_enable_event(ev);
  const u32 r = do_syscall5();
  check_eq("syscall_continues_after", r, 0x5A5Au);
  check_eq("syscall_handler_ran_once", s_calls, 1u);
  check_eq("syscall_cause_code_8", (s_cause >> 2) & 31u, 8u);
  check_eq("syscall_cause_not_delay_slot", s_cause >> 31, 0u);
  check_eq("syscall_epc_is_instruction", s_epc, (u32)syscall5_site);
  bios_close_event(ev);
  return test_failures();
}
