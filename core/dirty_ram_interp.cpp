#include "core/dirty_ram.h"
#include "core/psx_bios_backend.h"

extern "C" {
int g_exec_phase;
}

extern "C" void dirty_ram_reset_for_boot(void) {}
extern "C" int dirty_ram_is_dirty(u32) {
  return 0;
}
extern "C" int dirty_ram_text_native_ok(u32) {
  return 1;
}
extern "C" int dirty_ram_text_native_ok_ranges(const PsxGameCodeRange *ranges, u32 count) {
  return ranges != nullptr && count > 0;
}
extern "C" int dirty_ram_text_native_ok_ranges_from(const PsxGameCodeRange *ranges, u32 count, u32) {
  return ranges != nullptr && count > 0;
}
extern "C" void psx_kernel_bless_reset_for_boot(void) {}
extern "C" int psx_kernel_bless_dispatchable(u32) {
  return 1;
}

extern "C" int dirty_ram_dispatch(CPUState *ctx, u32 target, u32) {
  return psx_dispatch_game_compiled(ctx, target);
}
