/*
 * Derives the game text's address range from the embedded executable, or from the compiled tables
 * without a valid one, and sets the dirty-RAM bounds from it. Run options may then override the
 * floor, and the text bytes are registered as a guard image unless the host has its own.
 */
#include "core/psx_game_image.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/dirty_ram.h"
#include "core/psx_bios_backend.h"
#include "core/run_options.h"

namespace {
constexpr u32 kExeHeader = 0x800;
int s_host_guard;

u32 rd32(const u8 *p) {
  u32 v;
  std::memcpy(&v, p, 4);
  return v;
}

// Values whose physical address is below 0x10000, including 0, leave the floor alone.
void take_floor(u32 value) {
  if (value & 0x1FFF0000u) g_dirty_ram.overlay_region_floor = value & 0x1FFFFFFFu;
}
}  // namespace

extern "C" void psx_game_image_configure(void) {
  const PsxEmbeddedExe *exe = psx_embedded_exe();
  const PsxGameTables *t = psx_game_tables();
  u32 load = 0, size = 0;
  const u8 *text = nullptr;
  if (exe && exe->size >= kExeHeader && std::memcmp(exe->data, "PS-X EXE", 8) == 0) {
    load = rd32(exe->data + 0x18);
    size = rd32(exe->data + 0x1C);
    // If the stated size exceeds the data, the range still sets the bounds but no guard is
    // registered.
    if (size <= exe->size - kExeHeader) text = exe->data + kExeHeader;
  } else if (t && t->text_hi > t->text_lo) {
    load = t->text_lo;
    size = t->text_hi - t->text_lo;
  }
  const u32 end = (load + size) & 0x1FFFFFFFu;
  if (end > 0x10000u) g_dirty_ram.overlay_region_floor = end;
  const u32 lo = load & 0x1FFFFFFFu;
  if (lo > 0x10000u && lo < g_dirty_ram.overlay_region_floor) g_dirty_ram.text_image_lo = lo;
  take_floor(psx_run_options()->game_overlay_region_floor);
  // Applied last, so it wins over the game's option.
  take_floor(psx_run_options()->overlay_region_floor);
  std::printf("morvathen: overlay_region_floor = 0x%05X (game text end), text_image_lo = 0x%05X\n",
              g_dirty_ram.overlay_region_floor, g_dirty_ram.text_image_lo);
  if (s_host_guard || !text || size == 0) return;
  dirty_ram_register_text_image(lo, text, size);
  std::printf("morvathen: text image guard armed (0x%08X..0x%08X, local EXE)\n", lo, lo + size);
}

// Takes effect only if called before psx_game_image_configure.
extern "C" void psx_game_image_set_host_guard(int on) {
  s_host_guard = on != 0;
}
