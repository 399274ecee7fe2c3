/*
 * Chooses the display's shape and derives sizes from it: the first window, the picture's rectangle
 * and the logical size handed to the host. A mod call sets either a fixed aspect or an adaptive
 * one with an upper limit. In adaptive mode the refresh step reads the window size, computes the
 * aspect, and updates the shared video state when the result differs. Ratios are compared by
 * integer cross-multiplication, without rounding.
 */
#include "frontend/display_aspect.h"

#include <cstdio>
#include <numeric>

#include "frontend/startup_widescreen.h"
#include "frontend/video_state.h"
#include "gpu/gpu_ws.h"
#include "gpu/renderers/gpu_gl_renderer.h"
#include "util/psx_log.h"

extern "C" {
int g_ws_adaptive_view;
int g_ws_adaptive_max_num = 16, g_ws_adaptive_max_den = 9;
int g_logical_w = 640;
}

extern "C" {

int display_aspect_valid(unsigned num, unsigned den) {
  if (num < 1 || num > 99 || den < 1 || den > 99) return 0;
  // Accepts 4:3 through 32:9, both included: 5:4 fails because 15 is below 16, and 32:9 passes
  // with 288 on both sides.
  return num * 3 >= den * 4 && den * 32 >= num * 9 ? 1 : 0;
}

int adaptive_display_aspect(int w, int h, int max_num, int max_den, int *num, int *den) {
  if (w <= 0 || h <= 0) return 0;
  *num = 4;
  *den = 3;
  // One pixel of extra width is tolerated: 641 by 480 still counts as 4:3. Narrower windows get
  // 4:3 too.
  if (3 * (long long)(w - 1) <= 4 * (long long)h) return 1;
  // A limit of 0:0 skips this cap. With 16:9, a 2560 by 1080 window is capped, while 1440 by 900
  // goes on and reduces to 8:5.
  if (max_num >= 1 && max_den >= 1 && (long long)max_den * w >= (long long)max_num * h) {
    *num = max_num;
    *den = max_den;
    return 1;
  }
  const int g = std::gcd(w, h);
  *num = w / g;
  *den = h / g;
  return 1;
}

void startup_window_size(int configured_w, int have_usable, int usable_w, int usable_h, int num, int den, int *w,
                         int *h) {
  int width;
  if (configured_w > 0) {
    width = configured_w > 640 ? configured_w : 640;
  } else if (have_usable && usable_h >= 720) {
    // The division by 360 comes first on purpose of whole steps: 1080 usable lines give 3 steps,
    // 720 lines of picture, and a width of 1280 at 16:9.
    width = (usable_h / 360) * 240 * num / den;
  } else {
    width = 480 * num / den;
  }
  if (width < 640) width = 640;
  if (have_usable && width > usable_w) width = usable_w;
  int height = width * den / num;
  // Width was limited before, so this can only shrink it further. At 16:9 with 1280 by 600 usable,
  // 1280 by 720 becomes 1066 by 599, both rounded down.
  if (have_usable && height > usable_h) {
    width = usable_h * num / den;
    height = width * den / num;
  }
  *w = width;
  *h = height;
}

HostRect present_destination(int logical_w, int k, int pillar, int frame_h) {
  const int l = k * 480;
  if (!pillar) return HostRect{0, 0, logical_w, l};
  // With `k` 2, `logical_w` 1708 and `frame_h` 224, the picture is 1280 by 896 at x 214, y 32.
  // Heights outside 1 to 239 fill all lines.
  HostRect r{(logical_w - k * 640) / 2, 0, k * 640, l};
  if (frame_h >= 1 && frame_h <= 239) {
    r.h = frame_h * l / 240;
    if (r.h < 1) r.h = 1;
    r.y = (l - r.h) / 2;
  }
  return r;
}

int psx_mod_set_fixed_display_aspect(unsigned num, unsigned den) {
  if (!display_aspect_valid(num, den)) {
    psx_log(PSX_LOG_ERROR, "morvathen: mod rejected invalid display aspect %u:%u\n", num, den);
    return 0;
  }
  g_video.aspect_num = int(num);
  g_video.aspect_den = int(den);
  // Adaptive mode must go off here, or the next refresh would replace the fixed aspect with the
  // window's.
  g_ws_adaptive_view = 0;
  std::printf("morvathen: mod selected fixed display aspect %u:%u\n", num, den);
  return 1;
}

int psx_mod_set_adaptive_display_aspect(unsigned max_num, unsigned max_den) {
  if (max_num == 0 && max_den == 0) {
    g_ws_adaptive_view = 1;
    g_ws_adaptive_max_num = g_ws_adaptive_max_den = 0;
    std::printf(
        "morvathen: mod selected adaptive display aspect (initial %d:%d, fit to window, no upper aspect limit)\n",
        g_video.aspect_num, g_video.aspect_den);
    return 1;
  }
  if (!display_aspect_valid(max_num, max_den)) {
    psx_log(PSX_LOG_ERROR, "morvathen: mod rejected invalid adaptive display aspect %u:%u\n", max_num, max_den);
    return 0;
  }
  g_ws_adaptive_max_num = int(max_num);
  g_ws_adaptive_max_den = int(max_den);
  g_ws_adaptive_view = 1;
  std::printf("morvathen: mod selected adaptive display aspect (initial %d:%d, range 4:3 through %u:%u)\n",
              g_video.aspect_num, g_video.aspect_den, max_num, max_den);
  return 1;
}

void display_aspect_mod_reset(void) {
  g_ws_adaptive_view = 0;
  g_ws_adaptive_max_num = 16;
  g_ws_adaptive_max_den = 9;
}

void refresh_adaptive_display_aspect(void) {
  if (!g_ws_adaptive_view || !host_window_exists()) return;
  int w = 0, h = 0, num = 4, den = 3;
  host_window_size(&w, &h);
  if (!adaptive_display_aspect(w, h, g_ws_adaptive_max_num, g_ws_adaptive_max_den, &num, &den)) return;
  /* A native-wide picture is only as wide as the card's surface can be. */
  if (g_ws_native_wide && 3 * num > 4 * den) gl_renderer_fit_wide_aspect(gpu_ws_display_width(), &num, &den);
  // An unchanged aspect ends here, so the logical size is not set again on each call.
  if (num == g_video.aspect_num && den == g_video.aspect_den) return;
  g_video.aspect_num = num;
  g_video.aspect_den = den;
  // Multiplying before dividing keeps the precision: 16:9 at scale 1 gives 853.
  g_logical_w = num * g_video.scale * 480 / den;
  host_set_logical_size(g_logical_w, g_video.scale * 480);
}

}  // extern "C"
