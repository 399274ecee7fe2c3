/* Where an interpreter run follows guest code: which pages it may go on
   over (dirty RAM, quiet game text), which transfer targets it keeps running
   on, and where the sequential path next needs its checks. C++ only,
   internal to the interpreter. */
#ifndef MORV_CORE_INTERP_FOLLOW_H
#define MORV_CORE_INTERP_FOLLOW_H

#include "core/cpu_state.h"
#include "core/dirty_ram.h"
#include "core/dirty_ram_engine.h"
#include "core/interp_entry_map.h"
#include "core/memory.h"
#include "core/psx_cyc_inline.h"
#include "core/psx_game_tables.h"

/* The physical address of a, RAM masked to its size. */
inline u32 interp_phys_of(u32 a) {
  u32 p = a & 0x1FFFFFFFu;
  if ((a & 0x1F800000u) == 0) p &= g_psx_mem.ram_mask;
  return p;
}

inline bool interp_page_dirty(u32 a) {
  return dirty_ram_is_dirty(a) != 0;
}

/* How a run may go on over a page: not at all (the dispatcher decides), as
   dirty RAM, or as game text that the dispatcher would hand straight back
   (nothing observes its dispatches), where only a function entry with valid
   compiled code ends the run. */
enum InterpPageMode { kInterpPageExit, kInterpPageDirty, kInterpPageText };

inline InterpPageMode interp_page_mode(u32 a, bool quiet) {
  if (interp_page_dirty(a)) return kInterpPageDirty;
  return quiet && psx_game_text_holds(a) ? kInterpPageText : kInterpPageExit;
}

/* The run's fixed facts about where it may go. */
struct InterpFollowRules {
  u32 stop;
  bool kernel_entry;
  bool text_exits;  /* the dispatch target is game text: valid entries hand back */
  bool quiet;       /* nothing observes a dispatch: clean game text is followed */
  u32 game_entry;   /* physical entry whose dispatch starts the game */
};
constexpr u32 kInterpNoGameEntry = 0xFFFFFFFFu;

inline bool interp_entry_exits(const InterpFollowRules &r, InterpPageMode m) {
  return r.text_exits || m == kInterpPageText;
}

/* The dispatch run follows a transfer target that is RAM above the kernel's
   64 KiB, not the caller's stop, on a page it may go on over, and, where
   entries hand back, without valid compiled code. With every generated
   function off (forced) all RAM above the kernel's counts as dirty. */
PSX_HOT InterpPageMode interp_follow_transfer(const InterpFollowRules &r, u32 t) {
  if (r.kernel_entry || t == r.stop || (t & 3u)) return kInterpPageExit;
  const u32 p = interp_phys_of(t);
  if (p <= 0xFFFFu || p >= g_psx_mem.ram_size) return kInterpPageExit;
  const InterpPageMode m = interp_page_mode(t, r.quiet);
  if (m == kInterpPageExit) return m;
  if (interp_entry_exits(r, m) && interp_entry_at(p) && interp_entry_runs(t, p)) return kInterpPageExit;
  if (m == kInterpPageText && (t & 0x1FFFFFFFu) == r.game_entry) return kInterpPageExit;
  return m;
}

/* Where the sequential path from a pc next needs its checks, but for the
   instruction guard, kept for the pcs a loop comes back to (one slot per
   low pc bits) while the entry bits and the page mode stay. */
struct InterpCheckSlot {
  u32 pc = 1, gen = 0, at = 0;
  InterpPageMode mode = kInterpPageExit;
};
struct InterpCheckAhead {
  InterpCheckSlot slot[8];
};

/* The next address after pc at which the sequential path needs its checks
   (the caller's stop, the next page, a function entry where entries hand
   back, the instruction guard), with count instructions run before pc;
   pc + 4 when every step needs them (a page the run may not go on over, the
   kernel's 64 KiB). */
PSX_HOT u32 interp_sequential_check_at(const InterpFollowRules &r, InterpCheckAhead &ahead, u32 pc, u64 count,
                                       InterpPageMode m) {
  const u32 next = pc + 4;
  if (m == kInterpPageExit || (pc & 0x1FFFFFFFu) <= 0xFFFFu) return next;
  InterpCheckSlot &e = ahead.slot[(pc >> 2) & 7u];
  if (e.pc != pc || e.gen != g_interp_entry.bits_gen || e.mode != m) {
    const u32 page_end = (pc | 0xFFFu) + 1u;
    u32 at = page_end;
    if (!((r.stop - pc) & 3u) && r.stop - next < at - next) at = r.stop;
    if (interp_entry_exits(r, m)) {
      const u32 p = interp_phys_of(pc);
      const u32 entry = pc + (interp_entry_next(p + 4u, p + (page_end - pc)) - p);
      if (entry - next < at - next) at = entry;
      const u32 g = r.game_entry - (pc & 0x1FFFFFFFu);
      if (m == kInterpPageText && r.game_entry != kInterpNoGameEntry && !(g & 3u) && g - 4u < at - next) at = pc + g;
    }
    e = InterpCheckSlot{pc, g_interp_entry.bits_gen, at, m};
  }
  u32 at = e.at;
  const u64 guard_steps = kInterpGuard - count; /* the guard trips at the check of the last of them */
  if (guard_steps < (u64)((at - pc) >> 2)) at = pc + 4u * (u32)guard_steps;
  return at;
}

#endif
