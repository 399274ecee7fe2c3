#include "frontend/presenter.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "config/host_options.h"
#include "devices/mdec.h"
#include "frontend/depth24_stage.h"
#include "frontend/diag_rings.h"
#include "frontend/display_aspect.h"
#include "frontend/frame_trail.h"
#include "frontend/host_osd.h"
#include "frontend/present_cadence.h"
#include "frontend/present_flash_guard.h"
#include "frontend/present_kind.h"
#include "frontend/present_shot.h"
#include "frontend/sdl_host.h"
#include "frontend/smooth_60.h"
#include "frontend/startup_widescreen.h"
#include "frontend/video_state.h"
#include "gpu/gpu_dump.h"
#include "gpu/gpu_ws.h"
#include "gpu/gpu_ws_backdrop.h"
#include "gpu/renderers/gpu_gl_renderer.h"
#include "gpu/renderers/gpu_vk_renderer.h"
#include "util/psx_log.h"

namespace {

constexpr int kMaxW = 640, kMaxH = 576;

uint32_t *s_pixels;
size_t s_capacity;  // pixels
uint32_t *s_readback;
size_t s_readback_capacity;
uint64_t s_capture_frame;
std::string s_out_dir;
bool s_disabled_shown;
// The last present, for present_hold.
int s_hold_w, s_hold_h, s_hold_upload_h, s_hold_nearest;
HostRect s_hold_dst;
bool s_hold_valid;

/* A picture a card backend presents itself: the display area of its VRAM,
   its native-wide surface of that frame buffer, a CPU-built 24-bit frame
   in the staging, black, or (OpenGL) the picture it presented last. */
enum CardSource { CARD_VRAM, CARD_WIDE, CARD_CPU, CARD_BLANK, CARD_HOLD };
struct CardPicture {
  CardSource source;
  int x, y, w, h;
  int smooth, force_4_3;
};
CardPicture s_card_last;
bool s_card_valid;

bool grow(uint32_t *&buf, size_t &cap, size_t pixels) {
  if (pixels <= cap) return true;
  uint32_t *bigger = new (std::nothrow) uint32_t[pixels];
  if (!bigger) return false;
  delete[] buf;
  buf = bigger;
  cap = pixels;
  return true;
}

/* A 24-bit picture: the display's rows. */
void stage_depth24(const GpuDisplayInfo &info, int w, int h) {
  depth24_stage_scanout(&info, s_pixels, w, h);
}

/* The frame as the widescreen machinery shows it. */
PresentKind classify(const GpuDisplayInfo &info) {
  PresentFrameState st{};
  st.depth24 = info.depth24 ? 1 : 0;
  st.engaged = widescreen_engaged() ? 1 : 0;
  st.mode = gpu_ws_mode();
  st.native_43 = gpu_ws_present_native_43();
  st.wide_active = ws_native_wide_active();
  st.wide_supported = gr_wide_supported();
  st.nw_extra = 2 * gpu_ws_native_wide_extra();
  return present_kind(&st);
}

/* The native-wide surface's rows of the display at the renderer's scale, at
   the surface's own width; false when it does not fit the staging or holds
   nothing. */
bool stage_wide_into(uint32_t *pixels, size_t pixel_capacity, const GpuDisplayInfo &info, int h, int *out_w,
                     int *out_h) {
  const int capacity = pixel_capacity > size_t(INT_MAX) ? INT_MAX : int(pixel_capacity);
  int sw = 0, sh = 0;
  if (gr_wide_dump_full(pixels, capacity, &sw, &sh, int(info.display_x)) < 1 || sw <= 0) return false;
  const int s = gr_scale() < 1 ? 1 : gr_scale();
  const int rows = h * s;
  if (rows > sh || size_t(sw) * size_t(rows + 1) > pixel_capacity) return false;
  /* Rows move up only: each source row lies at or below its destination. */
  for (int i = 0; i < rows; i++) {
    const int r = std::min(int(info.display_y) * s + i, sh - 1);
    if (r != i) std::memmove(pixels + size_t(i) * size_t(sw), pixels + size_t(r) * size_t(sw), size_t(sw) * 4);
  }
  *out_w = sw;
  *out_h = rows;
  return true;
}
bool stage_wide(const GpuDisplayInfo &info, int h, int *out_w, int *out_h) {
  return stage_wide_into(s_pixels, s_capacity, info, h, out_w, out_h);
}

/* The display area at the renderer's internal scale s; false when the
   renderer does not draw above 1x or the picture does not fit the staging
   with its guard row. */
bool stage_hires(const GpuDisplayInfo &info, int s, int w, int h) {
  const size_t n = size_t(s) * size_t(s) * size_t(w) * size_t(h);
  if (s < 2 || n + size_t(s) * size_t(w) > s_capacity) return false;
  const int capacity = s_capacity > size_t(INT_MAX) ? INT_MAX : int(s_capacity);
  return size_t(gr_render_display_hires(s_pixels, s * w * 4, capacity, int(info.display_x), int(info.display_y), w,
                                        h)) == n;
}

void stage_15(const GpuDisplayInfo &info, int w, int h) {
  for (int y = 0; y < h; y++) {
    uint32_t *row = s_pixels + size_t(y) * size_t(w);
    for (int x = 0; x < w; x++) row[x] = gpu_display_pixel_argb(&info, u32(x), u32(y));
  }
}

/* Room for reading the whole window back. */
bool ensure_readback() {
  int w = 0, h = 0;
  host_drawable_size(&w, &h);
  return w > 0 && h > 0 && grow(s_readback, s_readback_capacity, size_t(w) * size_t(h));
}

/* The native-wide surface's rows of the display before any scaling to the
   window: "wide_%06llu.png" beside the window's picture. */
void write_wide_capture(uint64_t frame, const GpuDisplayInfo &info) {
  const int s = gr_scale() < 1 ? 1 : gr_scale();
  std::vector<uint32_t> pixels(size_t(s) * size_t(ws_nw_present_width()) * size_t(s) * 513);
  int w = 0, h = 0;
  char name[64];
  std::snprintf(name, sizeof name, "/wide_%06llu.png", (unsigned long long)frame);
  if (!stage_wide_into(pixels.data(), pixels.size(), info, int(info.height), &w, &h) ||
      !gpu_dump_argb_png((s_out_dir + name).c_str(), pixels.data(), w, h, w * 4, nullptr))
    psx_log(PSX_LOG_ERROR, "morvathen: wide capture of frame %llu failed\n", (unsigned long long)frame);
}

void write_capture(uint64_t frame, int rw, int rh) {
  char name[64];
  PsxError err;
  std::snprintf(name, sizeof name, "/present_%06llu.png", (unsigned long long)frame);
  if (rw <= 0 || !gpu_dump_argb_png((s_out_dir + name).c_str(), s_readback, rw, rh, rw * 4, &err))
    psx_log(PSX_LOG_ERROR, "morvathen: present capture of frame %llu failed\n", (unsigned long long)frame);
  std::snprintf(name, sizeof name, "/display_%06llu.png", (unsigned long long)frame);
  if (!gpu_dump_display_png((s_out_dir + name).c_str(), &err)) psx_log(PSX_LOG_ERROR, "%s\n", err.text);
  std::printf("morvathen: present capture of frame %llu (%dx%d) in %s\n", (unsigned long long)frame, rw, rh,
              s_out_dir.c_str());
}

/* Shows the staged picture with the on-screen display over it. */
int show(int w, int h, int upload_h, const HostRect &dst, int nearest, bool capture, int *rw, int *rh) {
  HostOverlay overlays[HOST_OSD_OVERLAYS];
  int ref_w = 0, ref_h = 0;
  host_overlay_reference_size(&ref_w, &ref_h);
  const int n = host_osd_overlays(ref_w, ref_h, overlays);
  const int shown = host_present(s_pixels, w, h, upload_h, w, &dst, nearest, overlays, n,
                                 capture ? s_readback : nullptr, s_readback_capacity, rw, rh);
  if (shown == 0) {
    host_osd_present_done();
    present_slow_guard_note(host_last_present_ms(), host_set_vsync);
  }
  return shown;
}

/* The window presents through the card backend that draws. */
bool card_presents() {
  const int surface = host_window_surface();
  return (surface == HOST_SURFACE_OPENGL && gl_renderer_active()) ||
         (surface == HOST_SURFACE_VULKAN && vk_renderer_active());
}

/* A picture through the OpenGL backend. */
void gl_show(const CardPicture &q) {
  if (q.source == CARD_WIDE && gl_renderer_present_wide_fbo(q.x, q.y, q.h, q.smooth)) return;
  if (q.source == CARD_VRAM || q.source == CARD_WIDE)  // no surface: the 4:3 picture
    gl_renderer_present_vram(q.x, q.y, q.w, q.h, q.smooth, q.force_4_3);
  else if (q.source == CARD_CPU) {  // filtered as the movie-frame setting asks
    gl_renderer_set_fmv_filter(g_video.fmv_filter);
    gl_renderer_present(s_pixels, q.w, q.h, g_video.aa, q.force_4_3, 0);
  }
  else if (q.source == CARD_BLANK)
    gl_renderer_present_blank();
}

/* The picture through the active card backend with the on-screen display
   composed over it; `readback` (or NULL) receives the composed window. */
void card_show(const CardPicture &p, uint32_t *readback, int *rw, int *rh) {
  HostOverlay hosted[HOST_OSD_OVERLAYS];
  GpuOverlay overlays[HOST_OSD_OVERLAYS];
  int ref_w = 0, ref_h = 0;
  host_overlay_reference_size(&ref_w, &ref_h);
  const int n = host_osd_overlays(ref_w, ref_h, hosted);
  for (int i = 0; i < n; i++) {
    const HostOverlay &o = hosted[i];
    overlays[i] = GpuOverlay{o.pixels, o.w, o.h, o.dst.x, o.dst.y, o.dst.w, o.dst.h, o.slot};
  }
  GpuCompose compose{overlays, n, host_osd_needs_present(), readback, readback ? s_readback_capacity : 0, 0, 0};
  const uint32_t *pixels = s_pixels;
  if (gl_renderer_active()) {
    gl_renderer_set_display_aspect(g_video.aspect_num, g_video.aspect_den);
    gl_renderer_set_compose(&compose);
    if (p.source != CARD_HOLD)
      gl_show(p);
    else if (!gl_renderer_present_hold_last() && s_card_valid)  // nothing held: the last picture again
      gl_show(s_card_last);
    gl_renderer_set_compose(nullptr);
  } else {
    vk_renderer_set_display_aspect(g_video.aspect_num, g_video.aspect_den);
    vk_renderer_set_compose(&compose);
    const bool wide = p.source == CARD_WIDE && vk_renderer_present_wide(p.x, p.y, p.h, p.smooth);
    if (!wide && (p.source == CARD_VRAM || p.source == CARD_WIDE))  // no surface: the 4:3 picture
      vk_renderer_present_vram(p.x, p.y, p.w, p.h, p.smooth, p.force_4_3);
    else if (p.source == CARD_CPU)
      vk_renderer_present_cpu(pixels, p.w, p.h, p.smooth, p.force_4_3);
    else if (p.source == CARD_BLANK)
      vk_renderer_present_blank();
    vk_renderer_set_compose(nullptr);
  }
  host_osd_present_done();
  if (rw && rh) {
    *rw = compose.read_w;
    *rh = compose.read_h;
  }
}

/* The flash guard's part on a graphics card (OpenGL or Vulkan). */
struct CardGuard {
  int (*measure)(int x, int y, int w, int h, int avg[3]);
  void (*step)(int k);
  int (*shown)(int avg[3]);
  void (*reset)(void);
};
const CardGuard kGlGuard{gl_renderer_guard_measure, gl_renderer_guard_step, gl_renderer_guard_shown,
                         gl_renderer_guard_reset};
const CardGuard kVkGuard{vk_renderer_guard_measure, vk_renderer_guard_step, vk_renderer_guard_shown,
                         vk_renderer_guard_reset};

/* The flash guard's step for a picture the card shows from its surface,
   measured and eased there; true when it is eased. Other pictures start
   the guard afresh. */
bool card_guard_step(const CardGuard &g, const CardPicture &p) {
  if (!present_flash_guard_wanted()) return false;
  int avg[3];
  if (p.source != CARD_VRAM || !g.measure(p.x, p.y, p.w, p.h, avg)) {
    present_flash_guard_gap();
    g.reset();
    return false;
  }
  const int k = present_flash_guard_judge(p.w, p.h, avg);
  g.step(k);
  return k > 0;
}

/* The card path of present_frame: the backend shows its own VRAM, so
   nothing is read back per frame; 24-bit movie frames, which the CPU copy
   holds, are staged as on the software path. */
int present_card(uint64_t frame, const GpuDisplayInfo &info) {
  const PresentKind kind = classify(info);
  const int w = int(info.width);
  const int fh = int(info.height);
  CardPicture p{CARD_VRAM, int(info.display_x), int(info.display_y), w, fh,
                !info.depth24 && g_video.aa ? 1 : 0, kind.pillar ? 1 : 0};
  /* Plain 4:3 frames and movie frames are shown as they are, never blended. */
  if (gl_renderer_active()) gl_renderer_set_interpolation_suspended(kind.raw43 ? 1 : mdec_recently_active(2));
  if (info.depth24) {
    if (size_t(w) * size_t(fh) > s_capacity) return 0;  // never: the staging holds 640 x 577
    stage_depth24(info, w, fh);
    p.source = CARD_CPU;
  } else if (kind.wide) {
    p.source = CARD_WIDE;
  }
  const HostRect dst = present_destination(g_logical_w, 1, kind.pillar, fh);
  PresentRingEntry *ring = present_ring_commit(frame, kind.wide ? PRESENT_KIND_WIDE : PRESENT_KIND_PLAIN, w, fh, dst.w);
  const int extra = gpu_ws_native_wide_extra();
  ring->wide_offset = uint16_t(extra > 0 ? (2 * extra > 0xFFFF ? 0xFFFF : 2 * extra) : 0);
  ring->native_43 = uint8_t(gpu_ws_present_native_43() != 0);
  const bool shot = present_shot_pending() != 0;
  const bool readable = !shot || ensure_readback();
  const bool capture = (s_capture_frame && frame == s_capture_frame) || (shot && readable);
  int rw = 0, rh = 0;
  const CardGuard &guard = gl_renderer_active() ? kGlGuard : kVkGuard;
  const bool eased = card_guard_step(guard, p);
  card_show(p, capture ? s_readback : nullptr, &rw, &rh);
  int shown[3];
  if (eased && guard.shown(shown)) present_flash_guard_shown(shown);
  if (shot) present_shot_service(readable && rw > 0 ? s_readback : nullptr, rw, rh, rw);
  s_card_last = p;
  s_card_valid = true;
  if (capture) {
    gr_sync_cpu();  // the display read-out beside the capture comes from the CPU copy
    write_capture(frame, rw, rh);
    if (kind.wide) write_wide_capture(frame, info);
  }
  return 1;
}

}  // namespace

extern "C" {

int presenter_init(int scale, uint64_t capture_frame, const char *out_dir) {
  const int s = scale < 1 ? 1 : scale > 4 ? 4 : scale;
  if (!grow(s_pixels, s_capacity, size_t(s) * s * kMaxW * (kMaxH + 1))) return -1;
  s_capture_frame = capture_frame;
  g_smooth_60fps = psx_host_options()->smooth_60fps;
  s_out_dir = out_dir ? out_dir : ".";
  if (capture_frame) {
    int w = 0, h = 0;
    host_window_size(&w, &h);
    /* The drawable may be larger than the window on a high-density display. */
    if (!grow(s_readback, s_readback_capacity, size_t(w) * size_t(h) * 4)) return -1;
  }
  presenter_reset();
  return 0;
}

void presenter_shutdown(void) {
  present_flash_guard_shutdown();
  delete[] s_pixels;
  delete[] s_readback;
  s_pixels = s_readback = nullptr;
  s_capacity = s_readback_capacity = 0;
}

void presenter_reset(void) {
  s_disabled_shown = false;
  s_hold_valid = false;
  s_card_valid = false;
  smooth_60_reset();
  frame_trail_reset();
  present_flash_guard_reset();
  depth24_stage_reset();
}

int present_frame(uint64_t frame) {
  if (gpu_depth24_present_hold_tick()) return 0;
  gpu_ws_backdrop_frame_snapshot();  // the backdrop figures and the debug gate count per presented frame
  GpuDisplayInfo info;
  gpu_get_display_info(&info);
  depth24_stage_track(info.depth24);
  if (info.disabled || info.width == 0 || info.height == 0) {
    present_ring_commit(frame, PRESENT_KIND_OFF, int(info.width), int(info.frame_height), 0);
    const bool card = card_presents();
    if (!s_disabled_shown || (card && host_osd_needs_present())) {
      if (card)
        card_show(CardPicture{CARD_BLANK, 0, 0, 0, 0, 0, 0}, nullptr, nullptr, nullptr);
      else
        host_present_black();
    }
    s_disabled_shown = true;
    smooth_60_present(nullptr, 0, 0, 0);
    s_hold_valid = false;
    s_card_valid = false;
    return 1;
  }
  s_disabled_shown = false;
  if (card_presents()) return present_card(frame, info);
  gr_sync_cpu();  // a backend drawing on the graphics card reads its pixels back
  PresentKind kind = classify(info);
  int w = int(info.width);
  const int fh = int(info.height);
  int h = fh;
  /* The staged picture is drawn at the renderer's scale s (the wide surface
     and the scaled surface), else at 1x; either fills the same destination. */
  const int s = gr_scale() < 1 ? 1 : gr_scale();
  int k = 1;
  if (kind.wide && stage_wide(info, h, &w, &h))
    k = s;
  else if (kind.wide)
    kind = PresentKind{0, 1, kind.raw43};  // the 4:3 picture
  if (!kind.wide && !info.depth24 && stage_hires(info, s, w, h)) {
    k = s;
    w *= s;
    h *= s;
  } else if (!kind.wide) {
    if (size_t(w) * size_t(h + 1) > s_capacity) return 0;  // never: the staging holds 640 x 577
    if (info.depth24)
      stage_depth24(info, w, fh);
    else
      stage_15(info, w, h);
  }
  /* Presentation-only filters of 15-bit pictures (the trail only of the 1x
     picture), the flash guard last over what is shown; 24-bit movie frames
     stay as they are. */
  smooth_60_present(s_pixels, u32(w), u32(h), !info.depth24);
  if (!info.depth24 && k == 1) frame_trail_apply(s_pixels, u32(w) * u32(h));
  if (!info.depth24) present_flash_guard_apply(s_pixels, w, h);
  /* Guard row below the picture for linear filtering. */
  int upload_h = h;
  if (h < 576 * k) {
    uint32_t *guard = s_pixels + size_t(h) * size_t(w);
    for (int x = 0; x < w; x++) guard[x] = 0xFF000000u;
    upload_h = h + 1;
  }
  const int nearest = info.depth24 || !g_video.aa ? 1 : 0;
  const HostRect dst = present_destination(g_logical_w, g_video.scale < 1 ? 1 : g_video.scale, kind.pillar, fh);
  PresentRingEntry *ring = present_ring_commit(frame, kind.wide ? PRESENT_KIND_WIDE : PRESENT_KIND_PLAIN, w, fh, dst.w);
  const int extra = gpu_ws_native_wide_extra();
  ring->wide_offset = uint16_t(extra > 0 ? (2 * extra > 0xFFFF ? 0xFFFF : 2 * extra) : 0);
  ring->native_43 = uint8_t(gpu_ws_present_native_43() != 0);
  /* A screenshot request is served from the read-back of this present; no
     room for it completes the request as failed. */
  const bool shot = present_shot_pending() != 0;
  const bool readable = !shot || ensure_readback();
  const bool capture = (s_capture_frame && frame == s_capture_frame) || (shot && readable);
  int rw = 0, rh = 0;
  if (show(w, h, upload_h, dst, nearest, capture, &rw, &rh) != 0) return 0;
  if (shot) present_shot_service(readable ? s_readback : nullptr, rw, rh, rw);
  s_hold_w = w;
  s_hold_h = h;
  s_hold_upload_h = upload_h;
  s_hold_nearest = nearest;
  s_hold_dst = dst;
  s_hold_valid = true;
  if (capture) write_capture(frame, rw, rh);
  if (capture && kind.wide) write_wide_capture(frame, info);
  return 1;
}

void present_hold(void) {
  /* A screenshot asked for while held is the held picture shown again. */
  const bool shot = present_shot_pending() != 0;
  uint32_t *readback = shot && ensure_readback() ? s_readback : nullptr;
  int rw = 0, rh = 0;
  if (card_presents()) {
    if (gl_renderer_active()) {
      gl_renderer_set_interpolation_suspended(1);  // the held picture alone, unblended
      card_show(CardPicture{CARD_HOLD, 0, 0, 0, 0, 0, 0}, readback, &rw, &rh);
    } else if (s_card_valid) {
      card_show(s_card_last, readback, &rw, &rh);
    }
  } else if (s_hold_valid &&
             show(s_hold_w, s_hold_h, s_hold_upload_h, s_hold_dst, s_hold_nearest, readback != nullptr, &rw, &rh) != 0) {
    rw = 0;
  }
  if (shot) present_shot_service(readback && rw > 0 ? readback : nullptr, rw, rh, rw);
}

}  // extern "C"
