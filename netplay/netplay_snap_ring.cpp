/*
 * Moves raw machine images between the savestate code and a snapshot ring. Saving serialises into
 * a new buffer, adds its cost to the running totals and passes the buffer to the ring; loading
 * borrows the buffer by tick and applies it.
 */
#include "netplay/netplay_snap_ring.h"

#include <time.h>

#include <cstdio>

#include "snapshots/savestate.h"
#include "util/psx_log.h"

namespace {

// Process-wide save telemetry, never reset.
struct SnapTelemetry {
  uint32_t saves;
  uint64_t bytes;
  double ms;
  uint64_t dirty_rows;
  uint32_t incremental;
} s_tele;

// The monotonic clock keeps wall-clock changes out of the measured durations.
double mono_ms() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return double(ts.tv_sec) * 1000.0 + double(ts.tv_nsec) / 1e6;
}

}  // namespace

extern "C" {

int netplay_snap_ring_save(ZibSnapRing *ring, uint32_t tick, const CPUState *cpu, uint32_t bios_id, uint32_t entry_pc) {
  if (!ring || !cpu) return 0;
  u8 *buf = nullptr;
  size_t len = 0;
  const double t0 = mono_ms();
  if (!boot_state_save_buffer_raw(cpu, bios_id, entry_pc, &buf, &len)) return 0;
  const double took = mono_ms() - t0;
  // Both values describe the latest serialisation, so they are read before another can run.
  const uint32_t rows = boot_state_last_vram_dirty_rows();
  const int incr = boot_state_last_vram_incremental();
  s_tele.saves++;
  s_tele.bytes += len;
  s_tele.ms += took;
  s_tele.dirty_rows += rows;
  if (incr) s_tele.incremental++;
  // Logs at saves 64, 128 and so on; the averages cover the whole process, not the last 64 saves.
  if (s_tele.saves % 64 == 0) {
    const double n = s_tele.saves;
    psx_log(PSX_LOG_INFO,
            "morvathen: rb snap tele n=%u last=%.2fms avg=%.2fms bytes=%zu avg_bytes=%.0f dirty_rows=%u incr=%d "
            "(avg_dirty=%.1f incr%%=%.0f)\n",
            s_tele.saves, took, s_tele.ms / n, len, double(s_tele.bytes) / n, rows, incr, double(s_tele.dirty_rows) / n,
            100.0 * s_tele.incremental / n);
  }
  return zib_snap_ring_store(ring, tick, buf, len);
}

int netplay_snap_ring_load(ZibSnapRing *ring, uint32_t tick, CPUState *cpu, uint32_t bios_id, uint32_t entry_pc) {
  if (!ring || !cpu) return 0;
  uint64_t size = 0;
  // The ring still owns this buffer, so it is not freed here and the tick can be loaded again.
  const uint8_t *buf = zib_snap_ring_peek(ring, tick, &size);
  if (!buf || !size) return 0;
  return boot_state_load_buffer(buf, size_t(size), bios_id, entry_pc, cpu);
}

}  // extern "C"
