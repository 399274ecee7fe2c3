/*
 * Owns one set of frame filters, created on first use, and serves both presentation paths from it.
 * The software path hands over its pixels; a card hands over averages to judge, takes the step and
 * then reports the averages it showed, which the next verdict builds on.
 */
#include "frontend/present_flash_guard.h"

#include <cstdio>

#include "config/host_options.h"
#include "launcher/frame_filters.h"
#include "util/psx_log.h"

namespace {

PelmoraFrameFilters *s_filters;
bool s_read;
int s_card_w, s_card_h;  // the size of the card's last guarded picture

/* The filters on first use when the option asks for them; null when off. */
PelmoraFrameFilters *filters() {
  if (!s_read) {
    // Set before anything can fail, so an option of 0 or a failed creation is not tried again for
    // each picture; shutdown clears it.
    s_read = true;
    const int limit = psx_host_options()->flash_guard;
    if (limit == 0) return nullptr;
    s_filters = pelmora_frame_filters_create();
    if (!s_filters) {
      psx_log(PSX_LOG_WARN, "morvathen: flash guard: out of memory, pictures are shown unguarded\n");
      return nullptr;
    }
    pelmora_frame_filters_configure(s_filters, limit, 0);
    std::printf("morvathen: flash guard on (limit %d)\n", limit);
  }
  return s_filters;
}

}  // namespace

extern "C" {

void present_flash_guard_apply(uint32_t *pixels, int width, int height) {
  if (PelmoraFrameFilters *f = filters()) pelmora_frame_filters_apply(f, pixels, width, height, size_t(width) * 4);
}

int present_flash_guard_wanted(void) {
  return filters() ? 1 : 0;
}

int present_flash_guard_judge(int width, int height, const int avg[3]) {
  PelmoraFrameFilters *f = filters();
  if (!f) return -1;
  // A new size restarts the filters. present_flash_guard_gap zeroes the stored size, so the next
  // card picture takes this branch too.
  if (width != s_card_w || height != s_card_h) {
    pelmora_frame_filters_reset(f);
    s_card_w = width, s_card_h = height;
  }
  return pelmora_flash_guard_judge(f->guard, avg[0], avg[1], avg[2]);
}

void present_flash_guard_shown(const int avg[3]) {
  // Uses s_filters directly, so reporting never creates the filters.
  if (s_filters) pelmora_flash_guard_note_shown(s_filters->guard, avg[0], avg[1], avg[2]);
}

void present_flash_guard_gap(void) {
  s_card_w = s_card_h = 0;
}

void present_flash_guard_reset(void) {
  s_card_w = s_card_h = 0;
  if (s_filters) pelmora_frame_filters_reset(s_filters);
}

void present_flash_guard_shutdown(void) {
  if (!s_filters) return;
  PelmoraFlashGuardStats st;
  // The counters live in the guard, so they are read before it is destroyed.
  pelmora_flash_guard_get_stats(s_filters->guard, &st);
  std::printf("morvathen: flash guard: %llu pictures, %llu eased, %llu flashes\n", (unsigned long long)st.frames,
              (unsigned long long)st.limited_frames, (unsigned long long)st.flashes);
  pelmora_frame_filters_destroy(s_filters);
  s_filters = nullptr;
  // Lets a later use read the option again and create new filters.
  s_read = false;
}

}  // extern "C"
