/* Code rewritten while an interrupt waits: a routine copied into RAM is
   rewritten with VBlank pending and interrupts off, then called with
   interrupts enabled in the call's delay slot. The interrupt is taken at the
   routine's entry, before its first instruction (the handler sees the
   routine's start mark still clear and EPC at the routine), and the
   rewritten instruction is what runs afterwards. */
#include "psx.h"

u32 mark_run(volatile u32 *started);
extern u32 mark_run_end[];
u32 call_enabling(volatile u32 *started, void *code, u32 sr);
void flush_cache(void);

#define ADDIU_V0_ZERO(imm) (0x24020000u | (imm))

/* RAM the program never loaded anything into. */
#define CODE ((volatile u32 *)0x800A0000u)
static volatile u32 s_started, s_seen_started, s_epc, s_vblanks;

/* Runs inside the kernel's exception handler. */
static void on_vblank(void) {
  s_seen_started = s_started;
  s_epc = cop0_read_epc();
  s_vblanks++;
  MMIO32(I_STAT) = ~1u;
}

int main(void) {
  bios_enter_critical_section();
  const u32 ev = bios_open_event(0xF2000003u, 0x0002u, 0x1000u, on_vblank);
  bios_enable_event(ev);
  MMIO32(I_STAT) = 0;
  MMIO32(I_MASK) = 1u;

  const u32 *src = (const u32 *)(void *)mark_run;
  const u32 words = (u32)(mark_run_end - (u32 *)(void *)mark_run);
  check_true("copy_fits", words <= 8u);
  for (u32 i = 0; i < words; i++) CODE[i] = src[i];
  const u32 sr_on = cop0_read_sr() | 0x401u;

  for (u32 round = 0; round < 3; round++) {
    bios_enter_critical_section();
    MMIO32(I_STAT) = 0;
    check_true("vblank_pending", wait_vblank_flag());
    CODE[2] = ADDIU_V0_ZERO(10 + round);
    flush_cache();
    s_started = 0;
    const u32 before = s_vblanks;
    const u32 got = call_enabling(&s_started, (void *)CODE, sr_on);
    check_eq("rewritten_code_runs", got, 10 + round);
    check_eq("taken_once", s_vblanks - before, 1u);
    check_eq("taken_before_first_instruction", s_seen_started, 0u);
    check_eq("taken_at_the_entry", s_epc, (u32)CODE);
    check_eq("code_ran_after", s_started, 1u);
  }

  bios_enter_critical_section();
  MMIO32(I_MASK) = 0;
  bios_close_event(ev);
  bios_exit_critical_section();
  return test_failures();
}
