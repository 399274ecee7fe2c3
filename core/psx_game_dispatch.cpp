// Bridge to the game's compiled code through the tables of its generated
// dispatch unit. The tables carry their own figures (first indexed address,
// lengths, text range), so nothing here knows which game was generated.
#include "core/dirty_ram.h"
#include "core/memory.h"
#include "core/psx_bios_backend.h"
#include "core/psx_cycles.h"
#include "core/psx_irq_check.h"
#include "core/psx_vsync_query.h"

extern "C" {
extern const PsxGameTables k_psx_game_tables __attribute__((weak));
extern const PsxEmbeddedExe k_psx_embedded_exe __attribute__((weak));
s32 g_psx_dispatch_depth;
u32 g_psx_call_bail;
u64 g_psx_bail_first;
u64 g_psx_bail_resolved;
u64 g_psx_bail_flattened;
u64 g_psx_bail_anomaly;
u64 g_dispatch_static_hits;
u32 g_debug_current_func_addr;
u32 g_psx_last_fn_entry;
s32 g_psx_precise_slice;
u32 g_debug_last_store_pc;
int g_psx_cps_mode;
}

namespace {
const PsxGameTables *s_override;

/* The entry whose address is exactly a (same segment), or null. */
const PsxGameDispatchEntry *lookup(u32 a) {
  const PsxGameTables *t = psx_game_tables();
  if (!t || !t->index || !t->entries || (a & 3u)) return nullptr;
  const u32 base = t->index_base & 0x1FFFFFFFu;
  const u32 p = a & 0x1FFFFFFFu;
  if (p < base) return nullptr;
  const u32 i = (p - base) / 4;
  if (i >= t->index_count) return nullptr;
  const u32 k = t->index[i];
  if (k == 0 || k > t->entry_count) return nullptr;
  const PsxGameDispatchEntry *e = &t->entries[k - 1];
  return e->entry == a ? e : nullptr;
}

/* What a text check's verdict rests on that the machine can change: the
   stores, marked ranges, time and bus accesses since, and the guard's
   settings. A dispatch checks the text and then enters it; when nothing of
   this moved in between, the entry needs no second comparison. */
struct TextCheckStamp {
  u32 address;
  const PsxGameTables *tables;
  u64 stores, cycles, mmio, blocked;
  u32 batch, code_gen, floor, image_lo;

  static TextCheckStamp now(u32 a) {
    return TextCheckStamp{a,
                          s_override,
                          g_guest_store_count,
                          psx_cycle_count,
                          g_mmio_access_count,
                          g_text_native_blocked,
                          g_psx_cyc_batch,
                          g_dirty_ram_code_gen,
                          g_overlay_region_floor,
                          g_text_image_lo};
  }
  bool operator==(const TextCheckStamp &) const = default;
};

TextCheckStamp s_passed;
bool s_passed_valid;

/* Whether the last passed check was of a and still holds; it is used once. */
bool text_check_still_passes(u32 a) {
  if (!s_passed_valid) return false;
  s_passed_valid = false;
  return s_passed == TextCheckStamp::now(a);
}

const PsxGameCodeRange *ranges_of(const PsxGameDispatchEntry *e) {
  const PsxGameTables *t = psx_game_tables();
  if (!t->ranges || e->range_count == 0 || e->first_range >= t->range_count ||
      e->range_count > t->range_count - e->first_range)
    return nullptr;
  return &t->ranges[e->first_range];
}
}  // namespace

extern "C" const PsxGameTables *psx_game_tables(void) {
  if (s_override) return s_override;
  return &k_psx_game_tables;
}

extern "C" void psx_game_tables_override(const PsxGameTables *t) {
  s_override = t;
}

extern "C" const PsxEmbeddedExe *psx_embedded_exe(void) {
  const PsxEmbeddedExe *e = &k_psx_embedded_exe;
  return (e && e->data && e->size) ? e : nullptr;
}

extern "C" int psx_game_address_in_text(u32 a) {
  const PsxGameTables *t = psx_game_tables();
  if (!t) return 0;
  const u32 p = a & 0x1FFFFFFFu;
  return p >= t->text_lo && p < t->text_hi;
}

extern "C" int psx_game_is_function_entry(u32 a) {
  return lookup(a) != nullptr;
}

extern "C" int psx_game_text_native_ok(u32 a) {
  const PsxGameDispatchEntry *e = lookup(a);
  const PsxGameCodeRange *r = e ? ranges_of(e) : nullptr;
  const int ok = r && dirty_ram_text_native_ok_ranges_from(r, e->range_count, a);
  s_passed_valid = ok != 0;
  if (ok) s_passed = TextCheckStamp::now(a);
  return ok;
}

extern "C" int psx_game_text_native_ok_full(u32 a) {
  const PsxGameDispatchEntry *e = lookup(a);
  const PsxGameCodeRange *r = e ? ranges_of(e) : nullptr;
  return r && dirty_ram_text_native_ok_ranges(r, e->range_count);
}

extern "C" int psx_dispatch_game_compiled(CPUState *ctx, u32 a) {
  const PsxGameDispatchEntry *e = lookup(a);
  const PsxGameCodeRange *r = e ? ranges_of(e) : nullptr;
  if (!r || !e->fn) return 0;
  if (!text_check_still_passes(a) && !dirty_ram_text_native_ok_ranges_from(r, e->range_count, a)) return 0;
  psx_check_interrupts_dispatch_entry(ctx, a);
  ctx->pc = e->resume;
  if (!psx_vsync_query_hle_try(ctx, a)) e->fn(ctx);
  return 1;
}
