/*
 * Keeps the options in force in one static record, filled with defaults at the first read unless a
 * record was set earlier. Setting copies into that same record, so pointers already handed out
 * show the new values.
 */
#include "core/run_options.h"

namespace {
PsxRunOptions s_options;
bool s_set;
}  // namespace

extern "C" {

void psx_run_options_defaults(PsxRunOptions *options) {
  // Zero-initialised, so members not assigned below default to 0 or an empty string; a member with
  // another default needs its line here.
  PsxRunOptions o{};
  o.bios_hle = -1;
  o.bios_hle_keep_intro = -1;
  o.hle_scheduler = 1;
  o.fiber_stack_kb = 1024;
  o.fail_fast_unknown_dispatch = 1;
  o.recursion_limit = 256;
  o.dirty_entry_poll = 1;
  o.trap_callback_table = 0x800DFEE0u;
  o.trap_callback_count = 11;
  o.trap_callback_mask = 0x800DFF0Cu;
  o.kernel_bless = 1;
  o.kernel_patch_ranges = 1;
  o.load_delay = 1;
  o.mmio_wait = 1;
  o.icache = 1;
  o.poll_skip = 1;
  o.spu_sample_events = 1;
  o.exc_clear_resume_latch = 1;
  o.same_thread_restore = -1;
  o.defer_switch = 1;
  o.screen = -1;
  o.audio_shadow = -1;
  o.cd_game_divisor = 1;
  o.cd_instant_rate = 32;
  o.rb_cd_bisect_lo = 150;
  o.rb_cd_bisect_hi = 250;
  o.rb_cd_bisect_arm = 48;
  *options = o;
}

const PsxRunOptions *psx_run_options(void) {
  if (!s_set) {
    psx_run_options_defaults(&s_options);
    s_set = true;
  }
  return &s_options;
}

void psx_run_options_set(const PsxRunOptions *options) {
  if (options) {
    s_options = *options;
  } else {
    psx_run_options_defaults(&s_options);
  }
  s_set = true;
}

}  // extern "C"
