// The game's compiled-code tables in use and their text verdicts. The tables
// carry their own figures (first indexed address, lengths, text range), so
// nothing here knows which game was generated.
#include "core/psx_game_tables.h"

#include <vector>

#include "core/dirty_ram.h"
#include "core/psx_bios_backend.h"

/* state: none; the verdicts s_state are derived from the text image and RAM
   (rebuilt through the page generations after a restore). */
extern "C" {
PsxGameTextRange g_psx_game_text;
}

namespace {
/* What the linked game units recorded (null when none is linked) and the
   tables in use: an override, else the linked game's. All constant-
   initialised: the units record themselves from their static initialisers. */
const PsxGameTables *s_linked_tables;
const PsxEmbeddedExe *s_linked_exe;
const PsxGameTables *s_override;
const PsxGameTables *s_tables;

void use_tables(const PsxGameTables *t) {
  s_tables = t;
  g_psx_game_text = t ? PsxGameTextRange{t->text_lo, t->text_hi} : PsxGameTextRange{};
}

inline const PsxGameTables *tables() {
  return s_tables;
}

/* The entry whose address is exactly a (same segment), or null. */
inline const PsxGameDispatchEntry *lookup(u32 a) {
  const PsxGameTables *t = tables();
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

std::vector<PsxGameEntryState> s_state;
const PsxGameTables *s_state_tables;

__attribute__((noinline)) void build_state(const PsxGameTables *t) {
  s_state.assign(t->entry_count, PsxGameEntryState{});
  for (u32 k = 0; k < t->entry_count; k++) {
    const PsxGameDispatchEntry &e = t->entries[k];
    if (t->ranges && e.range_count != 0 && e.first_range < t->range_count &&
        e.range_count <= t->range_count - e.first_range)
      s_state[k].ranges = &t->ranges[e.first_range];
  }
  s_state_tables = t;
}

/* e is an entry of the tables in use. */
inline PsxGameEntryState *state_of(const PsxGameDispatchEntry *e) {
  const PsxGameTables *t = tables();
  if (s_state_tables != t) build_state(t);
  return &s_state[(size_t)(e - t->entries)];
}

inline const PsxGameCodeRange *ranges_of(const PsxGameDispatchEntry *e) {
  return state_of(e)->ranges;
}

inline bool text_ok(const PsxGameDispatchEntry *e) {
  return psx_game_entry_text_ok(e, state_of(e));
}
}  // namespace

extern "C" int psx_unit_register_game_tables(const PsxGameTables *t) {
  if (!t || s_linked_tables) return t && s_linked_tables == t;
  s_linked_tables = t;
  if (!s_override) use_tables(t);
  return 1;
}

extern "C" int psx_unit_register_embedded_exe(const PsxEmbeddedExe *e) {
  if (!e || !e->data || !e->size || s_linked_exe) return e && s_linked_exe == e;
  s_linked_exe = e;
  return 1;
}

extern "C" const PsxGameTables *psx_game_tables(void) {
  return tables();
}

extern "C" void psx_game_tables_override(const PsxGameTables *t) {
  s_override = t;
  use_tables(t ? t : s_linked_tables);
  s_state_tables = nullptr; /* another record may sit at the same address */
}

extern "C" const PsxEmbeddedExe *psx_embedded_exe(void) {
  return s_linked_exe;
}

extern "C" int psx_game_address_in_text(u32 a) {
  return psx_game_text_holds(a);
}

extern "C" const PsxGameDispatchEntry *psx_game_entry(u32 a, PsxGameEntryState **state) {
  const PsxGameDispatchEntry *e = lookup(a);
  if (e) *state = state_of(e);
  return e;
}

extern "C" int psx_game_is_function_entry(u32 a) {
  return lookup(a) != nullptr;
}

extern "C" int psx_game_text_native_ok(u32 a) {
  return psx_game_native_entry(a) != nullptr;
}

extern "C" const PsxTextFailure *psx_game_entry_failure(u32 a) {
  static PsxTextFailure s_no_entry;
  const PsxGameDispatchEntry *e = lookup(a);
  PsxGameEntryState *st = e ? state_of(e) : nullptr;
  if (!st || !st->ranges) {
    s_no_entry = PsxTextFailure{g_dirty_ram.text_guard.epoch, PSX_TEXT_FAILURE_WHOLE, 0};
    return &s_no_entry;
  }
  if (dirty_ram_text_failure_holds(&st->failed)) return &st->failed;
  if (psx_game_entry_text_ok(e, st)) return nullptr;
  dirty_ram_text_failure_keep(st->ranges, e->range_count, &st->failed);
  return &st->failed;
}

extern "C" int psx_game_text_native_ok_full(u32 a) {
  const PsxGameDispatchEntry *e = lookup(a);
  const PsxGameCodeRange *r = e ? ranges_of(e) : nullptr;
  return r && dirty_ram_text_native_ok_ranges(r, e->range_count);
}

/* The entry when its text still matches what its code was made from. */
extern "C" const PsxGameDispatchEntry *psx_game_native_entry(u32 a) {
  const PsxGameDispatchEntry *e = lookup(a);
  return e && text_ok(e) ? e : nullptr;
}
