/*
 * Keeps a small table of watched addresses, each with the byte last seen there, and turns stores
 * that change such a byte into events. Adding a watch reads the current byte as the baseline, and
 * each reported change becomes the next one. s_active follows the slots in use, and both adding
 * and removing update it before refreshing the write trace.
 */
#include "debug/debug_watchpoints.h"

#include <stdio.h>

#include "core/memory.h"
#include "debug/debug_events.h"
#include "debug/debug_server.h"
#include "debug/debug_write_trace.h"

namespace {

struct Watchpoint {
  u32 addr;
  u8 last;
  u32 active;
};
Watchpoint s_watch[DEBUG_WATCHPOINTS];
int s_active;

}  // namespace

int debug_watch_add(u32 addr) {
  for (int i = 0; i < DEBUG_WATCHPOINTS; i++) {
    if (s_watch[i].active) continue;
    s_watch[i] = Watchpoint{addr, (u8)psx_read_byte(addr), 1};
    s_active++;
    debug_write_trace_refresh();
    return i;
  }
  return -1;
}

bool debug_watch_remove(u32 addr) {
  for (Watchpoint &w : s_watch)
    if (w.active && w.addr == addr) {
      w.active = 0;
      s_active--;
      debug_write_trace_refresh();
      return true;
    }
  return false;
}

bool debug_watch_any() {
  return s_active > 0;
}

void debug_watch_store(u32 address, u32 value, u32 width) {
  const u32 phys = address & 0x1FFFFFFFu;
  for (Watchpoint &w : s_watch) {
    // The watched byte's offset within the store. A 4-byte store at 0x1000 with 0x1002 watched
    // gives 2, so bits 16 to 23 are taken. An address below the store wraps to a huge number and
    // fails the width test.
    const u32 at = (w.addr & 0x1FFFFFFFu) - phys;
    if (!w.active || at >= width) continue;
    const u8 now = (u8)(value >> (8 * at));
    if (now == w.last) continue;
    char members[96];
    snprintf(members, sizeof members, "\"addr\":\"0x%08X\",\"old\":\"0x%02X\",\"new\":\"0x%02X\",\"frame\":%llu", w.addr,
             w.last, now, (unsigned long long)debug_server_frame_count());
    debug_event_post("watchpoint", members);
    w.last = now;
  }
}
