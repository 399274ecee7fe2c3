/*
 * Counts bails in a fixed open-addressed hash table keyed by return address and wild target, and
 * keeps the first one apart. Recording fills both, the top query scans the table for the highest
 * count, and only a reset empties slots.
 */
#include "core/psx_bail_ledger.h"

#include "core/cpu_exception.h"
#include "core/frame_counter.h"

/* diagnostics: the ledger s_ledger. */
namespace {
struct BailSlot {
  u32 site_ra, wild_pc, site_sp, guest_sp;
  u64 hits;
  u32 frame;
  u8 in_use;
};

struct BailLedger {
  BailSlot slots[1024];
  u32 unique;
  bool first_set;
  PsxBailFirst first;
};
BailLedger s_ledger;
}  // namespace

extern "C" void psx_bail_ledger_reset(void) {
  s_ledger = BailLedger{};
}

extern "C" const PsxBailFirst *psx_bail_first(void) {
  return &s_ledger.first;
}

extern "C" void psx_bail_record(u32 site_ra, u32 site_sp, u32 wild_pc, u32 guest_sp) {
  const u32 frame = (u32)psx_machine_frame_count();
  if (!s_ledger.first_set) {
    s_ledger.first_set = true;
    s_ledger.first = PsxBailFirst{site_ra, wild_pc, site_sp, guest_sp, frame, (u32)psx_get_in_exception()};
  }
  const u32 h = ((wild_pc * (u32)-457) ^ (site_ra * 433u)) & 0x3FFu;
  for (u32 i = 0; i < 16; i++) {
    // Probing wraps at the table's end: from h = 1020 it tries 1020 to 1023, then 0 to 11. Slots
    // are never freed singly, so the first empty one proves the pair is new.
    BailSlot &s = s_ledger.slots[(h + i) & 0x3FFu];
    if (s.in_use && s.site_ra == site_ra && s.wild_pc == wild_pc) {
      s.hits++;
      return;
    }
    if (!s.in_use) {
      s = BailSlot{site_ra, wild_pc, site_sp, guest_sp, 1, frame, 1};
      s_ledger.unique++;
      return;
    }
  }
  // With all 16 slots held by other pairs, the hit goes to the home slot's pair and unique stays
  // unchanged.
  s_ledger.slots[h].hits++;
}

extern "C" void psx_bail_ledger_top(u32 *site_ra, u32 *wild_pc, u32 *site_sp, u32 *guest_sp, u64 *hits, u32 *unique) {
  const BailSlot *best = nullptr;
  for (const BailSlot &s : s_ledger.slots)
    if (s.in_use && (!best || s.hits > best->hits)) best = &s;
  if (site_ra) *site_ra = best ? best->site_ra : 0;
  if (wild_pc) *wild_pc = best ? best->wild_pc : 0;
  if (site_sp) *site_sp = best ? best->site_sp : 0;
  if (guest_sp) *guest_sp = best ? best->guest_sp : 0;
  if (hits) *hits = best ? best->hits : 0;
  if (unique) *unique = s_ledger.unique;
}
