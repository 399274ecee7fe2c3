/*
 * Keeps the latest device events in a ring that is allocated on first arming; device_trace_note
 * adds one record per event while armed, and device_trace_get copies the newest ones out, oldest
 * first.
 */
#include "debug/device_trace.h"

#include <vector>

#include "core/fntrace.h"

namespace {

std::vector<DeviceTraceRecord> s_ring;
u64 s_total;
bool s_armed;

}  // namespace

extern "C" {

const char *device_source_str(u32 source) {
  static const char *const kNames[] = {"vblank", "gpu",  "cdrom", "dma", "timer0", "timer1",
                                       "timer2", "sio0", "sio1",  "spu", "pio"};
  return source < 11 ? kNames[source] : "?";
}

int device_trace_arm(int on) {
  if (on && s_ring.empty()) {
    try {
      s_ring.assign(DEVICE_TRACE_RING, DeviceTraceRecord{});
    } catch (...) {
      // Nothing may be thrown out to C callers, so failed memory leaves the trace disarmed and
      // answers 0.
      s_armed = false;
      return 0;
    }
  }
  s_armed = on != 0;
  return 1;
}

void device_trace_reset(void) {
  s_total = 0;
  for (DeviceTraceRecord &r : s_ring) r = DeviceTraceRecord{};
}

int device_trace_is_armed(void) {
  return s_armed ? 1 : 0;
}

u64 device_trace_total(void) {
  return s_total;
}

void device_trace_note(u32 source, u32 detail) {
  if (!s_armed || s_ring.empty()) return;
  // Masking instead of a modulo needs a power-of-two ring size.
  s_ring[s_total & (DEVICE_TRACE_RING - 1)] = DeviceTraceRecord{s_total, parity_host_cycle(), parity_host_frame(),
                                                                source, detail};
  s_total++;
}

u32 device_trace_get(DeviceTraceRecord *out, u32 max) {
  if (!out || !max || s_ring.empty()) return 0;
  u64 n = s_total < DEVICE_TRACE_RING ? s_total : DEVICE_TRACE_RING;
  if (n > max) n = max;
  // With a total of 10 and max 4, n is 4 and sequences 6 to 9 are copied.
  for (u64 i = 0; i < n; i++) out[i] = s_ring[(s_total - n + i) & (DEVICE_TRACE_RING - 1)];
  return (u32)n;
}

}  // extern "C"
