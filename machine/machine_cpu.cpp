/*
 * Clears the CPU record, then gives the memory and interrupt modules pointers to it and its
 * registers.
 */
#include "core/interrupts.h"
#include "core/memory.h"
#include "machine/machine.h"

extern "C" void psx_machine_wire_cpu(CPUState *cpu) {
  *cpu = CPUState{};
  cpu->ld_which = PSX_LD_NONE;
  cpu->read_fudge = PSX_LD_NONE;
  memory_bind_cpu(cpu);
  memory_set_sr_ptr(&cpu->cop0[PSX_COP0_SR]);
  psx_irq_set_cause_ptr(&cpu->cop0[PSX_COP0_CAUSE]);
}
