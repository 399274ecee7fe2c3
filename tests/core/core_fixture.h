// A fresh machine for runtime unit tests: cleared bus, devices, counter and
// a zeroed CPU record wired to the bus.
#pragma once
#include <gtest/gtest.h>

#include "core/interrupts.h"
#include "core/memory.h"
#include "core/psx_cycles.h"
#include "core/psx_icache.h"
#include "core/timers.h"

struct CoreMachine : ::testing::Test {
  CPUState cpu{};
  void SetUp() override {
    memory_reset();
    psx_cycles_reset_for_boot();
    timers_init();
    interrupts_init();
    psx_icache_reset();
    cpu = CPUState{};
    cpu.ld_which = PSX_LD_NONE;
    cpu.read_fudge = PSX_LD_NONE;
    memory_bind_cpu(&cpu);
    psx_irq_set_cause_ptr(&cpu.cop0[PSX_COP0_CAUSE]);
    memory_set_sr_ptr(&cpu.cop0[PSX_COP0_SR]);
  }
  void TearDown() override {
    psx_irq_set_cause_ptr(nullptr);
    memory_set_sr_ptr(nullptr);
  }
  u64 now() const { return psx_get_cycle_count(); }
};
