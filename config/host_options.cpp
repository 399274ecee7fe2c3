/*
 * Holds one process-wide options record and fills it lazily: the first read writes the defaults,
 * lays the environment over them and publishes the result through an atomic flag. Setting a record
 * replaces it under the same mutex. Readers get a pointer to the shared record, not a copy, so a
 * later set or refill shows through a pointer they kept.
 */
#include "config/host_options.h"

#include <atomic>
#include <mutex>

#include "config/run_options_env.h"

namespace {
PsxHostOptions s_options;
/* The first reader fills the record under the lock; later readers find it filled. */
std::atomic<bool> s_set;
std::mutex s_fill;
}  // namespace

extern "C" {

void psx_host_options_defaults(PsxHostOptions *options) {
  // Value-initialisation zeroes every member, strings included, so only defaults other than zero
  // are listed.
  PsxHostOptions o{};
  o.render_pass_budget = 80;
  o.gl_vram_budget_mb = 2048;
  o.gl_hires_window = -1;
  o.net_starvation_enter_frames = 4;
  o.net_starvation_exit_frames = 3;
  o.rb_chain_min_ahead = -1;
  o.rb_chain_max_hops = -1;
  o.rb_chain_max_ticks = -1;
  o.rb_chain_suppress_ticks = 48;
  o.rb_chain_suppress_ms = 800;
  o.net_snap_interval = 16;
  o.net_snap_dense = 8;
  o.net_fmv_media_kf = 1;
  o.rb_selfcheck_interval = 600;
  o.rb_selfcheck_span = 32;
  o.rb_selfcheck_prime = 1;
  o.rb_selfcheck_mash_rate = 75;
  o.rb_selfcheck_mash_seed = 12648430u;
  o.net_diag_hz = 2;
  o.net_delay_sync_diag = -1;
  o.net_plant_desync = -1;
  o.net_stun_port = -1;
  o.net_force_turn = -1;
  o.overlay_unit_defer = 1;
  o.cyc_watch_n = 16;
  o.record_frame = -1;
  o.parity_tcb = 0xA000E35Cu;
  o.parity_trigger = 0x800CD3F8u;
  o.rewind = -1;
  o.rewind_fmv_interval = 4;
  o.xlate_capture = -1;
  o.net_start_timeout_ms = 60000;
  o.geometry_correction = -1;
  o.perspective_texturing = -1;
  o.pgxp_cpu_mode = -1;
  o.load_slot = -1;
  o.low_latency_input = -1;
  o.frame_interpolation = -1;
  o.fast_forward_speed = 4;
  *options = o;
}

const PsxHostOptions *psx_host_options(void) {
  if (!s_set.load(std::memory_order_acquire)) {
    std::lock_guard<std::mutex> lock(s_fill);
    // Another thread may have filled the record while this one waited for the lock.
    if (!s_set.load(std::memory_order_relaxed)) {
      psx_host_options_defaults(&s_options);
      psx_host_options_from_env(&s_options);
      // Stored last, with release: a reader whose acquire load sees true also sees the filled
      // record.
      s_set.store(true, std::memory_order_release);
    }
  }
  return &s_options;
}

void psx_host_options_set(const PsxHostOptions *options) {
  std::lock_guard<std::mutex> lock(s_fill);
  if (options) s_options = *options;
  s_set.store(options != nullptr, std::memory_order_release);
}

}  // extern "C"
