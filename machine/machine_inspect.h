/* The machine's inspection face: what the front end, netplay and mods read
   of a running machine without reaching into its modules. */
#ifndef MORV_MACHINE_MACHINE_INSPECT_H
#define MORV_MACHINE_MACHINE_INSPECT_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* 1 while the guest runs the PAL standard, 0 for NTSC. */
int psx_machine_video_pal(void);
/* Bumped whenever the guest's standard changes. */
uint32_t psx_machine_video_generation(void);

/* A byte, halfword or word of the guest's address space as its bus reads it. */
uint32_t psx_machine_read_byte(uint32_t address);
uint32_t psx_machine_read_half(uint32_t address);
uint32_t psx_machine_read_word(uint32_t address);
/* The checksum of the BIOS image the machine runs. */
uint32_t psx_machine_bios_checksum(void);

/* The CPU's pc when the last run ended. */
uint32_t psx_machine_exit_pc(void);
/* The committed emulated cycles since power-on, and those since the last
   VBlank began. */
uint64_t psx_machine_cycle_count(void);
uint32_t psx_machine_cycles_since_vblank(void);
/* The pc the last interrupt check ran at, and the compiled code's resume pc
   it armed (0: none since the last reset of the latches). */
uint32_t psx_machine_last_irq_check_pc(void);
uint32_t psx_machine_compiled_resume_pc(void);
/* Guest instructions the interpreter ran since the machine started. */
uint64_t psx_machine_interpreted_insns(void);

#ifdef __cplusplus
}
#endif

#endif
