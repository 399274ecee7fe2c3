#include "frontend/present_flash_guard.h"

#include <cstdio>

#include "config/host_options.h"
#include "launcher/frame_filters.h"
#include "util/psx_log.h"

namespace {

PelmoraFrameFilters *s_filters;
bool s_read, s_told;

/* The filters on first use when the option asks for them; null when off. */
PelmoraFrameFilters *filters() {
  if (!s_read) {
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

void present_flash_guard_not_here(const char *presenter) {
  if (s_told || psx_host_options()->flash_guard == 0) return;
  s_told = true;
  psx_log(PSX_LOG_WARN, "morvathen: flash guard: the %s presenter does not run it; the software renderer does\n",
          presenter);
}

void present_flash_guard_reset(void) {
  if (s_filters) pelmora_frame_filters_reset(s_filters);
}

void present_flash_guard_shutdown(void) {
  if (!s_filters) return;
  PelmoraFlashGuardStats st;
  pelmora_flash_guard_get_stats(s_filters->guard, &st);
  std::printf("morvathen: flash guard: %llu pictures, %llu eased, %llu flashes\n", (unsigned long long)st.frames,
              (unsigned long long)st.limited_frames, (unsigned long long)st.flashes);
  pelmora_frame_filters_destroy(s_filters);
  s_filters = nullptr;
  s_read = false;
}

}  // extern "C"
