// Replaying a data shard: a recorded call that read 1 KiB, wrote 256 bytes
// and took 20,000 cycles is replayed over and over (inputs checked, outputs
// stored, cycles charged with their interrupt checks). Reported as emulated
// cycles credited per second over the console's 33.8688 MHz: replay must
// beat running the call many times over.
#include "bench_common.h"
#include "core/data_shards.h"
#include "core/interrupts.h"
#include "core/memory.h"
#include "core/psx_cycles.h"
#include "core/psx_generated.h"
#include "core/timers.h"

int main() {
  memory_reset();
  psx_cycles_reset_for_boot();
  timers_init();
  interrupts_init();
  CPUState cpu{};
  cpu.ld_which = PSX_LD_NONE;
  memory_bind_cpu(&cpu);
  ds_reset();
  ds_set_enabled(1);

  constexpr u32 kKey = 0x80031000u, kIn = 0x80040000u, kOut = 0x80050000u;
  constexpr u32 kCycles = 20000;
  for (u32 i = 0; i < 1024; i += 4) psx_write_word(kIn + i, i * 2654435761u);
  cpu.gpr[4] = kIn;
  cpu.gpr[29] = 0x801FFF00u;
  cpu.gpr[31] = 0x80045678u;
  if (psx_datashard_enter(&cpu, kKey) != 0) return 1;
  u32 sum = 0;
  for (u32 i = 0; i < 1024; i += 4) sum += psx_read_word(kIn + i);
  for (u32 i = 0; i < 256; i += 4) psx_write_word(kOut + i, sum + i);
  cpu.gpr[2] = sum;
  psx_advance_cycles(kCycles);
  psx_datashard_ret(&cpu);

  constexpr int kReplays = 20000;
  const double t0 = bench::now_seconds();
  int replayed = 0;
  for (int n = 0; n < kReplays; n++) {
    cpu.gpr[4] = kIn;
    cpu.gpr[31] = 0x80045678u;
    replayed += psx_datashard_enter(&cpu, kKey);
  }
  const double dt = bench::now_seconds() - t0;
  if (replayed != kReplays) {
    std::printf("bench data_shard_replay: only %d of %d calls replayed\n", replayed, kReplays);
    return 1;
  }
  const double ratio = double(kCycles) * kReplays / dt / 33868800.0;
  return bench::report("data_shard_replay", ratio, "credited cycles per second over 33.8688 MHz", "min", 10.0);
}
