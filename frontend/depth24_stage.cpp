/*
 * Recognises the start of a movie from decoder activity and paints 24-bit frames into the staging
 * pixels. Tracking arms a two-frame counter, and scanout converts the rows first, then either
 * spends that counter on a black frame or blanks the right edge. The counter drops per scanout,
 * not per tracked present.
 */
#include "frontend/depth24_stage.h"

#include "devices/mdec.h"
#include "frontend/video_state.h"

namespace {

int s_prev_mdec;      // the MDEC was active on the previous 24-bit frame
int s_saw_gap = 1;    // no MDEC work for 30 VBlanks since the last cut-over
int s_cutover_blank;  // staged 24-bit frames still to be blanked

void blank(uint32_t *row, int from, int to) {
  for (int x = from; x < to; x++) row[x] = 0xFF000000u;
}

}  // namespace

extern "C" {

void depth24_stage_reset(void) {
  s_prev_mdec = 0;
  s_saw_gap = 1;
  s_cutover_blank = 0;
}

void depth24_stage_after_load(void) {
  s_cutover_blank = 0;
  s_saw_gap = 0;
  s_prev_mdec = gpu_display_is_depth24();
}

void depth24_stage_track(int depth24) {
  if (!depth24) {
    s_prev_mdec = 0;
    s_saw_gap = 1;
    s_cutover_blank = 0;
    return;
  }
  const int active = mdec_recently_active(3) != 0;
  if (!mdec_recently_active(30)) s_saw_gap = 1;
  // A pause shorter than 30 VBlanks leaves `s_saw_gap` at 0, so a brief decoder stall within a
  // movie does not bring the black frames back.
  if (active && s_saw_gap && !s_prev_mdec) {
    s_cutover_blank = 2;
    s_saw_gap = 0;
  }
  s_prev_mdec = active;
}

void depth24_stage_scanout(const GpuDisplayInfo *info, uint32_t *pixels, int w, int h) {
  if (!pixels || w <= 0 || h <= 0) return;
  for (int i = 0; i < h; i++) gpu_depth24_present_row(info, uint32_t(i), pixels + size_t(i) * size_t(w), uint32_t(w));
  // Pictures narrower than 8 pixels are converted but neither blanked nor counted against the
  // cut-over.
  if (w < 8) return;
  if (s_cutover_blank > 0) {
    s_cutover_blank--;
    for (int i = 0; i < h; i++) blank(pixels + size_t(i) * size_t(w), 0, w);
    return;
  }
  const int m = g_video.depth24_trailing_margin;
  if (m <= 0 || m >= w) return;
  const int limit = int(gpu_depth24_rgb_limit(info->display_x, uint32_t(w)));
  // The uploaded width wins only when it blanks more than the margin: with `w` 320 and `m` 8, a
  // limit of 300 blanks from 300, while 316 or 0 blanks from 312.
  const int from = limit > 0 && limit < w && limit < w - m ? limit : w - m;
  for (int i = 0; i < h; i++) blank(pixels + size_t(i) * size_t(w), from, w);
}

}  // extern "C"
