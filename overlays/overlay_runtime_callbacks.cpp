// The runtime callback table handed to separately compiled modules.
#include "overlays/overlay_runtime_callbacks.h"

#include "core/dirty_ram.h"
#include "core/dirty_ram_xprobe.h"
#include "core/memory.h"
#include "core/psx_bios_backend.h"
#include "core/psx_cyc_inline.h"
#include "core/psx_generated.h"
#include "core/psx_icache.h"
#include "core/psx_irq_check.h"
#include "core/psx_mod_hooks.h"
#include "core/psx_pipeline.h"
#include "core/psx_precise_slice.h"
#include "core/traps.h"
#include "devices/gte.h"
#include "devices/gte_hooks.h"
#include "gpu/gpu_ws.h"

namespace {

// One table for the whole program: each request writes the same values again, and the returned
// pointer stays valid until exit.
OverlayRuntimeCallbacks s_table;

/* The cycle-advance step as a callable function (the core's is inline). */
void advance_cycles(u32 cycles) {
  psx_advance_cycles(cycles);
}

// Lets a function of any signature go into a void * slot. The signature is lost here, so a module
// must call the slot with exactly the function's own parameters, and changing one of these
// functions changes the contract with modules already built.
template <typename F>
void *fn(F *f) {
  return reinterpret_cast<void *>(f);
}

}  // namespace

extern "C" {

void overlay_dispatch_call_probed(CPUState *cpu, u32 target, u32 return_address) {
  dirty_ram_xprobe_call_note(cpu, target, return_address, 0);
  const int saved = g_cpu_where.exec_phase;
  // The previous phase is kept in a local, so calls nested through this wrapper each put back the
  // phase of the one around them.
  g_cpu_where.exec_phase = 3;
  psx_dispatch_call(cpu, target, return_address);
  g_cpu_where.exec_phase = saved;
  dirty_ram_xprobe_call_note(cpu, target, return_address, 1);
}

const OverlayRuntimeCallbacks *overlay_loader_callbacks(void) {
  // The index is the only link between a module and a service. Moving an entry would make existing
  // modules call the wrong function without any load error.
  void **t = s_table.slot;
  t[0] = fn(overlay_dispatch_call_probed);
  t[1] = fn(overlay_ci_wrapper);
  t[2] = fn(overlay_ci_at_wrapper);
  t[3] = fn(advance_cycles);
  t[4] = fn(gte_execute);
  t[5] = fn(psx_syscall);
  t[6] = fn(psx_unknown_dispatch);
  t[7] = nullptr;
  t[8] = fn(psx_restore_state_escape);
  t[9] = &g_psx_dispatch.call_bail;
  t[10] = &g_psx_dispatch.bail_first;
  // Slots 9 to 11 and 46 hold the address of a variable, not of a function: modules reach the live
  // value through the pointer, so a change on either side is seen by the other.
  t[11] = &g_psx_dispatch.bail_resolved;
  t[12] = fn(psx_ws_backdrop_x);
  t[13] = fn(psx_ws_x_margin);
  t[14] = fn(psx_ws_sprite_tag);
  t[15] = fn(psx_ws_backdrop_value);
  t[16] = fn(psx_native_bad_entry);
  t[17] = fn(psx_cyc_load_word_slow);
  t[18] = fn(psx_cyc_load_half_slow);
  t[19] = fn(psx_cyc_load_byte);
  t[20] = fn(psx_cyc_lwc2_read);
  t[21] = fn(psx_icache_fetch_fn);
  t[22] = fn(psx_muldiv_set);
  t[23] = fn(psx_muldiv_stall);
  t[24] = fn(psx_mult_latency_s);
  t[25] = fn(psx_mult_latency_u);
  t[26] = fn(psx_gte_stall);
  t[27] = fn(psx_gte_read);
  t[28] = fn(psx_slice_block_impl);
  t[29] = fn(gte_read_data);
  t[30] = fn(gte_read_ctrl);
  t[31] = fn(gte_write_data);
  t[32] = fn(gte_write_ctrl);
  t[33] = fn(psx_rfe_mark_escape);
  t[34] = fn(psx_ws_player_x_bound);
  t[35] = fn(gte_precision_store_word);
  t[36] = fn(psx_ws_depth_bound);
  t[37] = fn(psx_ws_plane_nx);
  t[38] = fn(psx_ws_xclip_bound);
  t[39] = fn(psx_ws_cull_keep_result);
  t[40] = fn(psx_ws_aspect_cone_result);
  t[41] = fn(psx_ws_angle_widen);
  t[42] = fn(psx_game_text_native_ok);
  t[43] = nullptr; /* no precise-geometry hook table in this runtime */
  t[44] = fn(psx_ws_screen_x_bound);
  t[45] = fn(psx_mod_function_entry);
  t[46] = &g_cpu_where.last_store_pc;
  return &s_table;
}

}  // extern "C"
