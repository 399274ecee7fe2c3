#include "frontend/movie_skip.h"

#include "core/memory.h"
#include "devices/sio.h"

extern "C" {
int g_auto_skip_fmv = 0;
uint32_t g_fmv_skip_total_table = 0;
uint32_t g_fmv_skip_movie_id = 0;
uint16_t g_fmv_skip_end_total = 0;
int g_fmv_skip_no_xa = 0;
int g_fmv_skip_no_xa_hold = 4;
}

namespace {

uint32_t s_fmv_skip_last_mdec;
int s_fmv_skip_hold;
uint32_t s_fmv_skip_present_skip;

}  // namespace

extern "C" {

int movie_skip_step(uint32_t decode_count, int xa) {
  const bool changed = decode_count != s_fmv_skip_last_mdec;
  s_fmv_skip_last_mdec = decode_count;
  if (!changed) {
    if (s_fmv_skip_hold > 0) s_fmv_skip_hold--;
    return s_fmv_skip_hold > 0 && (xa || g_fmv_skip_no_xa);
  }
  if (xa) {
    s_fmv_skip_hold = 4;
    return 1;
  }
  if (g_fmv_skip_no_xa) {
    s_fmv_skip_hold = g_fmv_skip_no_xa_hold;
    return s_fmv_skip_hold > 0;
  }
  if (s_fmv_skip_hold > 0) s_fmv_skip_hold--;
  return 0;
}

void movie_skip_apply(void) {
  if (!g_fmv_skip_total_table) {
    sio_set_pad_state_slot(0, 0xFFF7);
    return;
  }
  const uint32_t movie = psx_read_byte(g_fmv_skip_movie_id);
  psx_host_write_half(g_fmv_skip_total_table + 2 * movie, g_fmv_skip_end_total);
}

int movie_skip_present(void) {
  s_fmv_skip_present_skip = (s_fmv_skip_present_skip + 1) % 30;
  return s_fmv_skip_present_skip == 0;
}

void movie_skip_reset(void) {
  s_fmv_skip_hold = 0;
  s_fmv_skip_present_skip = 0;
}

}  // extern "C"
