// What the charging tests of this folder share: opening a generated block as
// generated code sees it, and a random load-shadow state.
#pragma once
#include "core/psx_cyc_inline.h"

// Opens (depth 1) or closes (0) a generated block, with the load timing
// latched as on a booted machine.
inline void open_block(s32 depth) {
  psx_load_delay_enabled();
  g_psx_cyc.bb_defer = depth;
  psx_cyc_mode_refresh();
}

// A shadow state with a shadow on about half the registers and, when
// pending_load, a load pending half the time (32: none).
inline CPUState random_shadow_state(u32 &seed, bool pending_load) {
  auto rnd = [&seed]() { return seed = seed * 1664525u + 1013904223u; };
  CPUState a{};
  a.ld_which = pending_load && (rnd() & 1) ? (u8)(rnd() % 33) : (u8)PSX_LD_NONE;
  a.ld_absorb = rnd() % 8;
  a.read_absorb_which = (u8)(rnd() % 32);
  a.read_fudge = (u8)(rnd() % 33);
  for (u8 &v : a.read_absorb) v = (rnd() & 1) ? 0 : (u8)(rnd() % 9);
  return a;
}
