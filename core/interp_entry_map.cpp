#include "core/interp_entry_map.h"

#include <cstring>

#include "core/memory.h"
#include "core/psx_bios_backend.h"
#include "core/psx_game_tables.h"
#include "core/psx_generated.h"
#include "core/psx_zero.h"

/* derived: the entry bits of the tables s_for (rebuilt when another record
   is in use). */
InterpEntryMap g_interp_entry;

namespace {
const PsxGameTables *s_for;
bool s_built;

/* Recent entries that may not run, by address: the failure each rests on. */
struct KeptFailure {
  u32 address;
  u32 map_gen;
  const PsxTextFailure *failure;
};
KeptFailure s_failures[256];
u32 s_map_gen = 1;

/* The entries left out of the bits, by physical offset. */
u32 s_left_out[1024];
u32 s_left_out_count;
/* The guard's zones the bits were checked under. */
u32 s_floor, s_image_lo, s_ram;

void set_bit(u32 p) {
  g_interp_entry.bits[p >> 7] |= 1u << ((p >> 2) & 31u);
}
}  // namespace

void interp_entry_map_refresh(void) {
  const PsxTextGuardStamp &g = g_dirty_ram.text_guard;
  if (!interp_entry_guard_moved() && s_floor == g_dirty_ram.overlay_region_floor &&
      s_image_lo == g_dirty_ram.text_image_lo && s_ram == g_psx_mem.ram_size)
    return;
  for (u32 i = 0; i < s_left_out_count; i++) set_bit(s_left_out[i]);
  s_left_out_count = 0;
  g_interp_entry.bits_gen++;
  g_interp_entry.epoch = g.epoch;
  g_interp_entry.restores = g.restores;
  s_floor = g_dirty_ram.overlay_region_floor;
  s_image_lo = g_dirty_ram.text_image_lo;
  s_ram = g_psx_mem.ram_size;
}

void interp_entry_map_sync(void) {
  const PsxGameTables *t = psx_game_tables();
  if (s_built && t == s_for) return;
  psx_zero_fill(g_interp_entry.bits, sizeof g_interp_entry.bits);
  s_left_out_count = 0;
  if (t && t->entries)
    for (u32 k = 0; k < t->entry_count; k++) {
      const u32 p = t->entries[k].entry & 0x1FFFFFFFu & ~3u;
      if (p < PSX_RAM_STORAGE) set_bit(p);
    }
  s_for = t;
  s_built = true;
  s_map_gen++;
  g_interp_entry.bits_gen++;
}

namespace {
/* The failure of the entry a (at p) holds under the guard the bits were
   checked under: it leaves them while that lasts. Only an address that is
   itself the entry leaves: its bit stands for every segment. */
void leave_out(u32 a, u32 p) {
  if (interp_entry_guard_moved() || s_left_out_count == sizeof s_left_out / sizeof s_left_out[0] ||
      !psx_game_is_function_entry(a))
    return;
  s_left_out[s_left_out_count++] = p;
  g_interp_entry.bits[p >> 7] &= ~(1u << ((p >> 2) & 31u));
  g_interp_entry.bits_gen++;
}
}  // namespace

bool interp_entry_runs(u32 a, u32 p) {
  KeptFailure &k = s_failures[(p >> 2) & 255u];
  if (k.address == a && k.map_gen == s_map_gen && dirty_ram_text_failure_holds(k.failure)) {
    leave_out(a, p);
    return false;
  }
  const PsxTextFailure *f = psx_game_entry_failure(a);
  if (!f) return true;
  k = KeptFailure{a, s_map_gen, f};
  return false;
}

u32 interp_entry_next(u32 p, u32 end) {
  while (p < end) {
    const u32 bits = g_interp_entry.bits[p >> 7] >> ((p >> 2) & 31u);
    if (bits) {
      const u32 at = p + 4u * (u32)__builtin_ctz(bits);
      return at < end ? at : end;
    }
    p = (p | 0x7Fu) + 1u;
  }
  return end;
}
