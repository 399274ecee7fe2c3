// What the native paths cost the host: a TestEvent polling loop and a
// VSync(-1) polling loop as emulated cycles per host second over the
// console's 33.8688 MHz, and the hook's early exit for every other dispatch
// against a budget of 2 ns.
#include "bench_common.h"
#include "core/interrupts.h"
#include "core/memory.h"
#include "core/psx_bios_hle.h"
#include "core/psx_cycles.h"
#include "core/psx_icache.h"
#include "core/psx_irq_check.h"
#include "core/psx_vsync_query.h"
#include "core/timers.h"
#include "machine/machine.h"

namespace {

void dispatch(CPUState *, u32) {}
void dispatch_call(CPUState *, u32, u32) {}
const PsxBiosImage kImage = {0x500, 0x1000, 0, 0x30000, 0x80001720u, 0x80000, 0, 0, "", "BENCH", 0};
const PsxBiosBackend kBackend = {&kImage, dispatch, dispatch_call, nullptr, 0, nullptr, 0};

CPUState s_cpu;

void machine() {
  memory_reset();
  psx_cycles_reset_for_boot();
  timers_init();
  psx_irq_check_link();
  interrupts_init();
  psx_icache_reset();
  psx_machine_wire_cpu(&s_cpu);
}

double test_event_loop() {
  psx_bios_activate(&kBackend);
  psx_bios_hle_configure(1, 0);
  s_cpu.write_word(0xA0000120u, 0x80002000u);
  s_cpu.write_word(0xA0000124u, 16 * PSX_EVCB_SIZE);
  s_cpu.write_word(0x80002000u + PSX_EVCB_STATUS, PSX_EV_ENABLED);
  const u64 c0 = psx_get_cycle_count();
  const double t0 = bench::now_seconds();
  for (int i = 0; i < 2000000; i++) {
    s_cpu.gpr[9] = 0x0B;
    s_cpu.gpr[4] = 0xF1000000u;
    s_cpu.gpr[31] = 0x80010100u;
    g_psx_bios_hle_hook(&s_cpu, 0xB0);
  }
  const double dt = bench::now_seconds() - t0;
  return double(psx_get_cycle_count() - c0) / dt / PSX_CPU_HZ;
}

double vsync_query_loop() {
  const u32 f = 0x80040000u;
  psx_vsync_query_hle_configure(f, 0x8009000Cu, 0x80090000u, 0x80090004u, 0x80090008u);
  s_cpu.write_word(0x80090000u, 0x1F801814u);
  s_cpu.write_word(0x80090004u, 0x1F801110u);
  s_cpu.gpr[29] = 0x801FFF00u;
  const u64 c0 = psx_get_cycle_count();
  const double t0 = bench::now_seconds();
  for (int i = 0; i < 1000000; i++) {
    s_cpu.gpr[4] = 0xFFFFFFFFu;
    s_cpu.gpr[31] = 0x80041000u;
    psx_vsync_query_hle_try(&s_cpu, f);
  }
  const double dt = bench::now_seconds() - t0;
  return double(psx_get_cycle_count() - c0) / dt / PSX_CPU_HZ;
}

// ns per call of the installed hook over dispatches to other targets.
double hook_calls_ns() {
  const int n = 50000000;
  u32 handled = 0;
  const double t0 = bench::now_seconds();
  for (int i = 0; i < n; i++) handled += (u32)g_psx_bios_hle_hook(&s_cpu, 0x00010000u + ((u32)i & 0xFFFCu));
  const double dt = bench::now_seconds() - t0;
  if (handled) std::printf("bench: %u dispatches taken by the hook\n", handled);
  return dt / n * 1e9;
}

__attribute__((noinline)) int no_hook(CPUState *, u32) { return 0; }

double hook_early_exit_ns() {
  // For scale on a busy machine: the same calls of a hook that only returns.
  const PsxBiosHleHook installed = g_psx_bios_hle_hook;
  g_psx_bios_hle_hook = no_hook;
  const double floor = hook_calls_ns();
  g_psx_bios_hle_hook = installed;
  psx_bios_hle_configure(1, 1);
  const double ns = hook_calls_ns();
  std::printf("bios_hle_hook: %.3f ns per dispatch (a hook that only returns, called alike here: %.3f ns)\n", ns,
              floor);
  return ns;
}

}  // namespace

int main() {
  machine();
  bench::report("bios_hle_test_event_poll", test_event_loop(), "emulated cycles per second / 33.8688 MHz", "min", 20);
  bench::report("vsync_query_poll", vsync_query_loop(), "emulated cycles per second / 33.8688 MHz", "min", 3);
  bench::report("bios_hle_hook_other_targets", hook_early_exit_ns() / 2.0, "ns per dispatch / 2 ns", "max", 1);
  return 0;
}
