#include "core/fntrace.h"

#include "core/device_services.h"
#include "core/memory.h"
#include "core/psx_bios_backend.h"
#include "core/psx_generated.h"

namespace {
int s_game_started;
u32 s_game_entry;
u64 s_segment_misses;

void mark_game_started() {
  s_game_started = 1;
  memory_clear_low_boot_scratch();
  cdrom_notify_game_started();
}
}  // namespace

extern "C" void fntrace_reset(void) {
  s_game_started = 0;
  s_segment_misses = 0;
}

extern "C" void fntrace_set_game_range(u32 entry, u32) {
  s_game_entry = entry;
}

extern "C" void fntrace_record(CPUState *, u32 target) {
  if (s_game_started) return;
  const u32 p = target & 0x1FFFFFFFu;
  if ((s_game_entry && p == (s_game_entry & 0x1FFFFFFFu)) ||
      (psx_game_address_in_text(target) && psx_game_is_function_entry(target)))
    mark_game_started();
}

extern "C" int fntrace_is_game_started(void) {
  return s_game_started;
}

extern "C" void psx_segment_miss_record_kind(u32, u32, u32, u32) {
  s_segment_misses++;
}
extern "C" u64 psx_segment_miss_total(void) {
  return s_segment_misses;
}
