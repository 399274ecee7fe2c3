// A fresh core for runtime unit tests that bring their own device fakes:
// cleared bus, root counters, interrupt controller and cycle counter, and a
// zeroed CPU record wired as the machine wires its own.
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "core/dirty_ram_dispatch.h"
#include "core/fntrace.h"
#include "core/interrupts.h"
#include "core/memory.h"
#include "core/psx_cycles.h"
#include "core/psx_icache.h"
#include "core/psx_idle_skip.h"
#include "core/psx_irq_check.h"
#include "core/psx_scheduler.h"
#include "core/timers.h"
#include "core/traps.h"
#include "machine/machine.h"

/* Reports land in the working directory: every test gets its own, so tests
   running in parallel never share "psx_crash.txt". */
inline void enter_test_dir() {
  const ::testing::TestInfo *t = ::testing::UnitTest::GetInstance()->current_test_info();
  const std::filesystem::path dir = std::filesystem::path(MORV_BINARY_DIR) / "tests" / "core_work" /
                                    (std::string(t->test_suite_name()) + "." + t->name());
  std::filesystem::create_directories(dir);
  if (chdir(dir.c_str()) != 0) ADD_FAILURE() << "cannot enter " << dir;
}

struct CoreMachine : ::testing::Test {
  CPUState cpu{};
  void SetUp() override {
    enter_test_dir();
    memory_reset();
    dirty_ram_dispatch_reset();
    psx_cycles_reset_for_boot();
    psx_idle_skip_register_state();
    timers_init();
    psx_irq_check_link();
    interrupts_init();
    psx_icache_reset();
    psx_scheduler_reset();
    psx_traps_reset();
    fntrace_reset();
    psx_machine_wire_cpu(&cpu);
  }
  void TearDown() override {
    psx_irq_set_cause_ptr(nullptr);
    memory_set_sr_ptr(nullptr);
  }
  u64 now() const { return psx_get_cycle_count(); }
};
