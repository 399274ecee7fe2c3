/*
 * Stamps each reported event with a sequence number, the cycle count, the execution context and
 * the interrupt registers, and stores it in a fixed array that wraps over its oldest entry. The
 * sequence counter is also the write position, so both dumps work out the retained range from it
 * and print the slots as JSON, oldest first. Recording and dumping share the array and counter
 * without a lock, so they belong on one thread.
 */
#include "overlays/event_ring.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "util/atomic_file.h"
#include "core/interpreter.h"
#include "core/interrupts.h"
#include "core/psx_cycles.h"
#include "core/psx_generated.h"
#include "overlays/overlay_loader.h"

namespace {

EventRingRecord s_ring[EVENT_RING_SIZE];
// Events since the last clear and also the next sequence number. Event s lives in slot s % 65536,
// so event 65536 replaces event 0.
u64 s_seq;

// The table is indexed by value and must keep the order of EventRingKind; a kind past its end
// prints as NONE.
const char *kind_name(u16 k) {
  static const char *const kNames[] = {"NONE", "IRQ_DELIVER", "IRQ_GATE", "ISTAT_RAISE", "ISTAT_CHANGE", "DMA_KICK",
                                       "DMA_DONE", "MODE", "DMA_SCHED", "ENQ", "DEQ"};
  return k < sizeof kNames / sizeof kNames[0] ? kNames[k] : "NONE";
}

const char *mode_name(u8 m) {
  switch (m) {
    case 1: return "STATIC";
    case 2: return "NATIVE_OVERLAY";
    case 3: return "INTERP";
    default: return "UNKNOWN";
  }
}

int format(const EventRingRecord &e, char *out, size_t size) {
  return std::snprintf(out, size,
                       "{\"seq\":%llu,\"cycle\":%llu,\"kind\":\"%s\",\"mode\":\"%s\",\"pc\":\"0x%08X\",\"func\":\"0x%08X\","
                       "\"ovl\":\"0x%08X\",\"istat\":\"0x%08X\",\"imask\":\"0x%08X\",\"detail\":%u,\"aux\":\"0x%08X\"}",
                       (unsigned long long)e.seq, (unsigned long long)e.cycle, kind_name(e.kind), mode_name(e.mode), e.pc,
                       e.func, e.ovl, e.istat, e.imask, (unsigned)e.detail, e.aux);
}

}  // namespace

extern "C" {

void event_ring_record_aux(int kind, u32 detail, u32 aux) {
  const u64 s = s_seq++;
  EventRingRecord &e = s_ring[s % EVENT_RING_SIZE];
  e.seq = s;
  e.cycle = psx_get_cycle_count();
  e.pc = g_cpu_where.last_store_pc;
  e.func = g_cpu_where.func_addr;
  e.ovl = overlay_loader_native_inprogress();
  e.istat = interrupts_get_i_stat();
  e.imask = interrupts_get_i_mask();
  e.aux = aux;
  e.kind = (u16)kind;
  // A native overlay in progress takes precedence over an active interpreter.
  e.mode = e.ovl ? 2 : (dirty_ram_interp_is_active() ? 3 : 1);
  // Keeps the low 8 bits: a detail of 300 is stored as 44.
  e.detail = (u8)detail;
}

void event_ring_record(int kind, u32 detail) {
  event_ring_record_aux(kind, detail, 0);
}

void event_ring_clear(void) {
  s_seq = 0;
  std::memset(s_ring, 0, sizeof s_ring);
}

u64 event_ring_total(void) {
  return s_seq;
}

int event_ring_dump_file(const char *path) {
  const u64 n = s_seq < EVENT_RING_SIZE ? s_seq : EVENT_RING_SIZE;
  std::string text = "[";
  char line[512];
  // After 70000 events n is 65536, so the loop runs from 4464 to 69999.
  for (u64 i = s_seq - n; i < s_seq; i++) {
    format(s_ring[i % EVENT_RING_SIZE], line, sizeof line);
    if (i != s_seq - n) text += ",\n";
    text += line;
  }
  text += "]\n";
  return MorvathenV4::write_file_atomically(path ? path : "event_ring.json", text) ? (int)n : -1;
}

size_t event_ring_dump_json(char *buf, size_t size, int n) {
  if (!buf || size == 0) return 0;
  if (n < 1) n = 256;
  size_t len = 0;
  // snprintf returns the length it wanted, not what fitted, so the sum is clamped to keep len on
  // the terminator at size - 1 or before.
  auto put = [&](int w) {
    if (w > 0) len += (size_t)w < size - len ? (size_t)w : size - len - 1;
  };
  put(std::snprintf(buf, size, "{\"total\":%llu,\"events\":[", (unsigned long long)s_seq));
  const u64 first = s_seq > (u64)n ? s_seq - (u64)n : 0;
  for (u64 i = first; i < s_seq; i++) {
    // Leaves room for one event and the closing brackets, so the JSON still ends properly; a short
    // buffer loses the newest events.
    if (len + 600 >= size) break;
    if (i != first) buf[len++] = ',';
    put(format(s_ring[i % EVENT_RING_SIZE], buf + len, size - len));
  }
  put(std::snprintf(buf + len, size - len, "]}"));
  return len;
}

}  // extern "C"
