/*
 * Judges 32-bit RAM stores before they land: some are dropped, and those to one traced word are
 * recorded in a ring. A store is known by the pc in g_cpu_where, and the checked rules also need
 * an instruction in RAM to match the retail BIOS ROM, so they lapse when other code is loaded
 * there. psx_store_filter_configure replaces the rules in s_cfg and keeps the traced address and
 * page hooks in step. Interrupt-mask writes go to a ring of their own.
 */
#include "core/psx_store_filter.h"

#include <cstdlib>
#include <cstring>

#include "core/device_services.h"
#include "core/dirty_ram.h"
#include "core/dma_context.h"
#include "core/frame_counter.h"
#include "core/interrupts.h"
#include "core/memory.h"
#include "core/psx_bios_image.h"
#include "core/run_options.h"

/* configuration: the traced store address and card-protect latch.
   diagnostics: the traced-store ring (g_psx_store_filter) and the I_MASK
   trace s_imask. */
extern "C" int fntrace_is_game_started(void);

namespace {
PsxStoreFilterSettings defaults() {
  PsxStoreFilterSettings s{};
  s.retail_bios_crc32 = 0x37157331u;
  const u32 drop[] = {0x80012434u, 0x800125ACu, 0xBFC04E90u, 0xBFC04EF0u, 0xBFC05164u, 0xBFC0D634u};
  for (u32 pc : drop) s.low_ram_drop_pcs[s.low_ram_drop_count++] = pc;
  // The last four rows drop stores to word 0 only and compare the storing instruction itself: pc
  // 80056EB4h is the RAM word at 56EB4h and must equal the ROM word at 3EEB4h. The first row
  // covers 0 to Fh.
  const PsxCheckedStoreRow rows[] = {
      {0x00000F00u, 0x0u, 0xFu, 0x00000F00u, 0x10A00u}, {0x80056EB4u, 0x0u, 0x0u, 0x00056EB4u, 0x3EEB4u},
      {0x800585E4u, 0x0u, 0x0u, 0x000585E4u, 0x405E4u}, {0x80058788u, 0x0u, 0x0u, 0x00058788u, 0x40788u},
      {0x80059C50u, 0x0u, 0x0u, 0x00059C50u, 0x41C50u},
  };
  for (const PsxCheckedStoreRow &r : rows) s.low_ram_checked[s.low_ram_checked_count++] = r;
  s.card_event_store_pc = 0x00001CE4u;
  s.card_event_ram_word = 0x00001CE4u;
  s.card_event_rom_offset = 0x117E4u;
  s.gp0_source_store_pc = 0x80050B1Cu;
  s.gp0_source_ram_word = 0x00050B1Cu;
  s.gp0_source_rom_offset = 0x38B1Cu;
  s.traced_store_addr = 0x00079D44u;
  return s;
}

PsxStoreFilterSettings s_cfg = defaults();

PsxImaskTraceEntry s_imask[PSX_IMASK_TRACE_RING];
u32 s_imask_idx, s_imask_count, s_bit7_set, s_bit7_clear;

// Reads the option once and latches it. Until then the value is -1, which psx_store_filter_wants
// also takes as on, so no store slips past before the option is known.
bool card_protect_on() {
  if (g_psx_store_filter.card_protect < 0)
    g_psx_store_filter.card_protect = psx_run_options()->varn_card_evcb_protect ? 1 : 0;
  return g_psx_store_filter.card_protect != 0;
}

bool retail_bios() {
  return psx_bios_image_active()->image.crc32 == s_cfg.retail_bios_crc32;
}

u32 ram_word(u32 offset) {
  u32 v = 0;
  if (offset <= PSX_RAM_STORAGE - 4) std::memcpy(&v, memory_get_ram_ptr() + offset, 4);
  return v;
}

u32 rom_word(u32 offset) {
  u32 v = 0;
  if (offset <= PSX_BIOS_SIZE - 4) std::memcpy(&v, memory_get_bios_ptr() + offset, 4);
  return v;
}

/* The instruction at the RAM word is still the one the retail BIOS copied there. */
bool check_passes(u32 ram, u32 rom) {
  return retail_bios() && ram_word(ram) == rom_word(rom);
}

bool low_ram_drop(u32 p, u32 pc) {
  for (u32 i = 0; i < s_cfg.low_ram_checked_count; i++) {
    const PsxCheckedStoreRow &r = s_cfg.low_ram_checked[i];
    if (r.store_pc == pc && p >= r.first && p <= r.last && check_passes(r.ram_word, r.rom_offset)) return true;
  }
  // The unchecked pcs guard word 0 alone: from pc 80012434h a store to 0 is dropped and one to 4
  // is kept.
  if (p != 0) return false;
  for (u32 i = 0; i < s_cfg.low_ram_drop_count; i++)
    if (s_cfg.low_ram_drop_pcs[i] == pc) return true;
  return false;
}

/* The kernel re-arming a delivered memory-card event: class F0000011h, status
   4000h (delivered), mode 2000h and one of the card event specs. */
bool card_event_rearm(u32 p, u32 v, u32 pc) {
  // p is the block's status word, with the class at p - 4, the spec at p + 4 and the mode at p +
  // 8. The limits on p keep these reads inside RAM.
  if (!card_protect_on() || pc != s_cfg.card_event_store_pc || v != 0x00002000u || p <= 3 ||
      p + 12 > PSX_RAM_STORAGE || !check_passes(s_cfg.card_event_ram_word, s_cfg.card_event_rom_offset))
    return false;
  // Works only before the store lands, while RAM still shows the old status 4000h.
  if (ram_word(p - 4) != 0xF0000011u || ram_word(p) != 0x00004000u || ram_word(p + 8) != 0x00002000u) return false;
  const u32 spec = ram_word(p + 4);
  return spec == 0x0004u || spec == 0x0100u || spec == 0x0200u || spec == 0x2000u || spec == 0x8000u;
}

u32 traced_page() {
  // 79D44h lies in page 79h. An address outside RAM gives PSX_RAM_PAGES, a number no page has.
  return s_cfg.traced_store_addr < PSX_RAM_STORAGE ? s_cfg.traced_store_addr >> 12 : PSX_RAM_PAGES;
}

void trace_store(u32 p, u32 v) {
  PsxTracedStoreEntry &e = g_psx_store_filter.d44_ring[g_psx_store_filter.d44_seq % PSX_TRACED_STORE_RING];
  e = PsxTracedStoreEntry{g_psx_store_filter.d44_seq,
                          v,
                          ram_word(p),
                          g_cpu_where.last_store_pc,
                          g_dma_cur.exec_depth,
                          g_dma_cur.ch,
                          g_dma_cur.madr,
                          g_dma_cur.bcr,
                          (u32)psx_machine_frame_count()};
  g_psx_store_filter.d44_seq++;
}
}  // namespace

extern "C" {
// Must stay below s_cfg: within one source file dynamic initialisers run in order of definition,
// and this one reads the address set there.
PsxStoreFilterState g_psx_store_filter = {-1, s_cfg.traced_store_addr, 0, {}};
}

extern "C" const PsxStoreFilterSettings *psx_store_filter_settings(void) {
  return &s_cfg;
}

extern "C" void psx_store_filter_configure(const PsxStoreFilterSettings *s) {
  // The old page is taken before the settings change, and both pages are refreshed at the end: one
  // may lose its hook, the other gain it.
  const u32 old_page = traced_page();
  s_cfg = s ? *s : defaults();
  if (s_cfg.low_ram_drop_count > PSX_LOW_RAM_DROP_MAX) s_cfg.low_ram_drop_count = PSX_LOW_RAM_DROP_MAX;
  if (s_cfg.low_ram_checked_count > PSX_LOW_RAM_CHECKED_MAX) s_cfg.low_ram_checked_count = PSX_LOW_RAM_CHECKED_MAX;
  g_psx_store_filter.traced_addr = s_cfg.traced_store_addr;
  dirty_ram_refresh_store_hook(old_page);
  dirty_ram_refresh_store_hook(traced_page());
}

extern "C" int psx_store_filter_hooks_page(u32 page) {
  return page == traced_page() || card_protect_on();
}

extern "C" int psx_store_filter_ram_word(u32 p, u32 v) {
  const u32 pc = g_cpu_where.last_store_pc;
  // Before the game starts, stores can be traced but not dropped. A dropped store returns early
  // and so is not traced.
  if (fntrace_is_game_started()) {
    if (p <= 0xFu && low_ram_drop(p, pc)) return 1;
    if (card_event_rearm(p, v, pc)) return 1;
  }
  if (p == s_cfg.traced_store_addr) trace_store(p, v);
  return 0;
}

extern "C" u32 psx_store_filter_gp0_source(void) {
  // Reports the RAM word just below a0: 80100004h gives 100000h when ram_mask keeps that bit. Any
  // other store reports GP0's own address.
  if (debug_cpu_ptr && g_cpu_where.last_store_pc == s_cfg.gp0_source_store_pc &&
      check_passes(s_cfg.gp0_source_ram_word, s_cfg.gp0_source_rom_offset))
    return (debug_cpu_ptr->gpr[4] - 4) & g_psx_mem.ram_mask & 0x7FFFFCu;
  return 0x1F801810u;
}

extern "C" void psx_store_filter_note_imask(u32 old_mask, u32 new_mask, u32 width) {
  // Edges of bit 7, the controller and memory card interrupt: 0 to 80h counts as set, while 80h to
  // 80h counts as neither.
  const u8 set = !(old_mask & 0x80u) && (new_mask & 0x80u);
  const u8 cleared = (old_mask & 0x80u) && !(new_mask & 0x80u);
  s_imask[s_imask_idx] = PsxImaskTraceEntry{old_mask,
                                            new_mask & 0x7FFu,
                                            g_cpu_where.func_addr,
                                            g_cpu_where.last_store_pc,
                                            (u8)width,
                                            set,
                                            cleared,
                                            (u8)(interrupts_cpu_in_exception() ? 1 : 0)};
  s_bit7_set += set;
  s_bit7_clear += cleared;
  s_imask_count++;
  s_imask_idx = (s_imask_idx + 1) % PSX_IMASK_TRACE_RING;
}

// Hands out the live ring, not a copy. Once total reaches 4096, the oldest entry is the one at
// next_index.
extern "C" const PsxImaskTraceEntry *memory_get_imask_trace(u32 *next_index, u32 *total) {
  if (next_index) *next_index = s_imask_idx;
  if (total) *total = s_imask_count;
  return s_imask;
}

extern "C" u32 memory_get_imask_bit7_set_count(void) {
  return s_bit7_set;
}
extern "C" u32 memory_get_imask_bit7_clear_count(void) {
  return s_bit7_clear;
}
