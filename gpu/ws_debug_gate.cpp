// The debug gate: a selectable test that stands in for the backdrop
// decision, counting its matches per presented frame.
#include "gpu/gpu_internal.h"
#include "gpu/gpu_ws_debug.h"
#include "gpu/ws_state.h"

// Tests the primitive in the GP0 command buffer against a rule chosen by g_dbg_mode and counts the
// matches. Separately from that test, ws_debug_gate_note_source widens the range of packet
// addresses seen. The frame snapshot publishes the counts, latches the range and starts both
// afresh, so readers see the last completed frame while the next one accumulates.
int g_dbg_mode;
u32 g_dbg_lo, g_dbg_hi;
u16 g_dbg_clut;
u32 g_dbg_match_n, g_dbg_match_tagged;

namespace {

// The frame's counts, and its lowest and highest packet source (lo > hi:
// none seen), with the source range latched at the last present.
struct Gate {
  u32 matches, tagged;
  u32 src_lo, src_hi, latched_lo, latched_hi;
};
Gate s_gate{0, 0, 0xFFFFFFFFu, 0, 0xFFFFFFFFu, 0};

bool textured(u32 op) {
  return (op >= 0x20 && op <= 0x3F && (op & 4)) || (op >= 0x64 && op <= 0x67);
}

bool matches(u32 src, bool tag_known, bool tagged) {
  const u32 *cmd = g_gpu.gp0_cmd_buf;
  const u32 op = cmd[0] >> 24;
  const bool tex = textured(op);
  switch (g_dbg_mode) {
    case 1: {
      const u32 p = ws::phys(src);
      // Both ends are inclusive, yet equal ends match nothing because the range has to satisfy lo
      // < hi first.
      return g_dbg_lo < g_dbg_hi && p >= g_dbg_lo && p <= g_dbg_hi;
    }
    // The third word of a textured primitive holds the CLUT in its upper half, above the first
    // texture coordinates.
    case 2: return tex && (cmd[2] >> 16) == g_dbg_clut;
    case 3: return tex && ((cmd[4] >> 16) & 0x1FF) == (g_dbg_clut & 0x1FFu);
    case 4: return tag_known && tagged;
    case 5: return tex && (!tag_known || !tagged);
    case 6: return tex;
    case 7: return true;
    case 8: return !tex;
    default: return false;
  }
}

}  // namespace

extern "C" {

void gpu_ws_set_debug_gate(int mode, u32 source_lo, u32 source_hi, u16 clut) {
  g_dbg_mode = mode;
  g_dbg_lo = ws::phys(source_lo);
  g_dbg_hi = ws::phys(source_hi);
  g_dbg_clut = clut;
}

int ws_debug_gate_on(void) {
  return g_dbg_mode != 0;
}

int ws_debug_gate_decision(void) {
  const u32 src = g_gpu.gp0_cmd_source_addr;
  // An all-ones source means the packet has no known address. Its tag is then not consulted: mode
  // 4 rejects it and mode 5 accepts it if textured.
  const bool known = src != 0xFFFFFFFFu;
  const bool tagged = known && psx_ws_prim_is_tagged();
  if (!matches(src, known, tagged)) return 0;
  ++s_gate.matches;
  if (tagged) ++s_gate.tagged;
  return 1;
}

void ws_debug_gate_note_source(u32 source) {
  const u32 p = ws::phys(source);
  if (p < s_gate.src_lo) s_gate.src_lo = p;
  if (p > s_gate.src_hi) s_gate.src_hi = p;
}

u32 psx_ws_dbg_gate_frame_snapshot(void) {
  g_dbg_match_n = s_gate.matches;
  g_dbg_match_tagged = s_gate.tagged;
  s_gate.matches = s_gate.tagged = 0;
  s_gate.latched_lo = s_gate.src_lo;
  s_gate.latched_hi = s_gate.src_hi;
  // An inverted range marks the new frame as empty, and the first noted source replaces both ends.
  s_gate.src_lo = 0xFFFFFFFFu;
  s_gate.src_hi = 0;
  return g_dbg_match_tagged;
}

int gpu_ws_debug_gate_source_range(u32 *lo, u32 *hi) {
  // With no source noted in the latched frame the outputs stay untouched, so the caller has to
  // supply its own values, as gpu_ws_backdrop_frame_snapshot does with zeros.
  if (s_gate.latched_lo > s_gate.latched_hi) return 0;
  if (lo) *lo = s_gate.latched_lo;
  if (hi) *hi = s_gate.latched_hi;
  return 1;
}

}  // extern "C"
