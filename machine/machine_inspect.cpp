/*
 * Answers questions about a running machine by asking the module that holds the value, and keeps
 * no copy here. Guest memory is read through the bus functions, and narrower reads come back
 * widened to 32 bits.
 */
#include "machine/machine_inspect.h"

#include "core/interpreter.h"
#include "core/interrupts.h"
#include "core/memory.h"
#include "core/psx_cycles.h"
#include "core/psx_irq_check.h"
#include "core/psx_scheduler.h"
#include "core/psx_video_timing.h"

extern "C" int psx_machine_video_pal(void) {
  return psx_video_timing_is_pal();
}

// A caller can keep the last number and ask psx_machine_video_pal again only when this one
// differs.
extern "C" uint32_t psx_machine_video_generation(void) {
  return psx_video_timing_generation();
}

extern "C" uint32_t psx_machine_read_byte(uint32_t address) {
  return psx_read_byte(address);
}

extern "C" uint32_t psx_machine_read_half(uint32_t address) {
  return psx_read_half(address);
}

extern "C" uint32_t psx_machine_read_word(uint32_t address) {
  return psx_read_word(address);
}

extern "C" uint32_t psx_machine_bios_checksum(void) {
  return memory_get_bios_checksum();
}

extern "C" uint32_t psx_machine_exit_pc(void) {
  return psx_scheduler_exit_pc();
}

// Read straight from the interpreter's own counter, so instructions run by compiled code are not
// in it.
extern "C" uint64_t psx_machine_interpreted_insns(void) {
  return g_interp.insns_run;
}

extern "C" uint64_t psx_machine_cycle_count(void) {
  return psx_get_cycle_count();
}

extern "C" uint32_t psx_machine_cycles_since_vblank(void) {
  return interrupts_get_cycles_since_vblank();
}

extern "C" uint32_t psx_machine_last_irq_check_pc(void) {
  return psx_last_irq_check_pc();
}

extern "C" uint32_t psx_machine_compiled_resume_pc(void) {
  return psx_compiled_irq_resume_pc();
}
