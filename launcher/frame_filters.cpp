/*
 * Routes each frame to the guard alone, the blend alone, or the combined pass, by the guard's
 * limit and `blend_on`. The combined pass works on the guard's history, so the blend object's own
 * store is used only while the guard is off. Whichever store was idle holds an old frame, which is
 * why switching either filter resets both.
 */
#include "launcher/frame_filters.h"

#include <cstdlib>

#include "launcher/flash_guard_steps.h"
#include "launcher/frame_history.h"

extern "C" {

PelmoraFrameFilters *pelmora_frame_filters_create(void) {
  PelmoraFrameFilters *f = (PelmoraFrameFilters *)std::calloc(1, sizeof(PelmoraFrameFilters));
  if (!f) return nullptr;
  f->guard = pelmora_flash_guard_create();
  f->blend = pelmora_frame_blend_create();
  if (!f->guard || !f->blend) {
    pelmora_frame_filters_destroy(f);
    return nullptr;
  }
  // A new guard comes with a limit of its own; 0 makes the chain start with it off.
  pelmora_flash_guard_set_limit(f->guard, 0);
  return f;
}

void pelmora_frame_filters_destroy(PelmoraFrameFilters *f) {
  if (!f) return;
  pelmora_flash_guard_destroy(f->guard);
  pelmora_frame_blend_destroy(f->blend);
  std::free(f);
}

void pelmora_frame_filters_configure(PelmoraFrameFilters *f, int flash_limit, int blend_on) {
  if (!f) return;
  const int before = pelmora_flash_guard_get_limit(f->guard);
  pelmora_flash_guard_set_limit(f->guard, flash_limit);
  const int32_t on = blend_on ? 1 : 0;
  // Compares the limits as the guard keeps them, after clamping: 12 to 20 keeps the history, 12 to
  // 0 drops it.
  if ((before == 0) != (pelmora_flash_guard_get_limit(f->guard) == 0) || on != f->blend_on)
    pelmora_frame_filters_reset(f);
  f->blend_on = on;
}

void pelmora_frame_filters_reset(PelmoraFrameFilters *f) {
  if (!f) return;
  pelmora_flash_guard_reset(f->guard);
  pelmora_frame_blend_reset(f->blend);
}

int pelmora_frame_filters_apply(PelmoraFrameFilters *f, uint32_t *pixels, int width, int height, size_t pitch_bytes) {
  if (!frame_args_ok(f, pixels, width, height, pitch_bytes)) return 0;
  const bool guard_on = pelmora_flash_guard_get_limit(f->guard) != 0;
  if (!f->blend_on) return guard_on ? pelmora_flash_guard_apply(f->guard, pixels, width, height, pitch_bytes) : 0;
  if (!guard_on) return pelmora_frame_blend_apply(f->blend, pixels, width, height, pitch_bytes);
  return flash_guard_run(f->guard, pixels, width, height, pitch_bytes, true);
}

}  // extern "C"
