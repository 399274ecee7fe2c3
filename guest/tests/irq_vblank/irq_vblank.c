/* The VBlank interrupt, raised by the scheduled video event: I_STAT bit 0 is
   set whether or not it is masked; it reaches the kernel's handler (vblank
   event F2000003h/0002h) only with I_MASK bit 0, SR.IM2 and SR.IEc set. */
#include "psx.h"

static volatile u32 s_vblanks, s_cause, s_sr, s_epc;

/* Runs inside the kernel's exception handler. */
static void on_vblank(void) {
  if (!s_vblanks) {
    s_cause = cop0_read_cause();
    s_sr = cop0_read_sr();
    s_epc = cop0_read_epc();
  }
  s_vblanks++;
}

static int wait_delivery(u32 before) {
  for (u32 n = 0; n < 20000000u; n++)
    if (s_vblanks != before) return 1;
  return 0;
}

int main(void) {
  bios_enter_critical_section();
  const u32 ev = bios_open_event(0xF2000003u, 0x0002u, 0x1000u, on_vblank);
  bios_enable_event(ev);
  MMIO32(I_MASK) = 0;
  MMIO32(I_STAT) = 0;
  check_eq("istat_acknowledged", MMIO32(I_STAT) & 1u, 0u);
  bios_exit_critical_section();

  check_true("vblank_flag_while_masked", wait_vblank_flag());
  check_eq("masked_vblank_not_delivered", s_vblanks, 0u);

  MMIO32(I_MASK) = 1u;
  check_true("unmasked_vblank_delivered", wait_delivery(0));
  check_eq("delivered_once", s_vblanks, 1u);
  /* Entry pushed the mode bits: IEc = 0, IEp = the interrupted IEc (1); code 0. */
  check_eq("handler_cause_code_interrupt", (s_cause >> 2) & 31u, 0u);
  check_eq("handler_cause_ip2_pending", (s_cause >> 10) & 1u, 1u);
  check_eq("handler_sr_mode_pushed", s_sr & 0x3Fu, 0x04u);
  check_true("handler_epc_in_program", s_epc >= 0x80010000u && s_epc < 0x80020000u);

  bios_enter_critical_section();
  MMIO32(I_STAT) = 0;
  const u32 before = s_vblanks;
  check_true("vblank_flag_with_interrupts_off", wait_vblank_flag());
  check_eq("iec_clear_not_delivered", s_vblanks, before);
  bios_exit_critical_section();
  check_true("delivered_after_exit_critical", wait_delivery(before));

  MMIO32(I_MASK) = 0;
  bios_close_event(ev);
  return test_failures();
}
