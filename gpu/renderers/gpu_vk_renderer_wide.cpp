// Vulkan backend: native-wide surfaces. Each frame buffer being drawn (up
// to four, keyed by VRAM x) has a surface wider than the console's display
// at internal scale; every flush that lands in VRAM is drawn once more into
// the current surface, shifted and without the drawing area's column clip,
// backdrops stretched about the frame's centre. Uploads, fills and copies
// concern VRAM alone.
#include <algorithm>

#include "gpu/renderers/gpu_sw_renderer.h"
#include "gpu/renderers/gpu_vk_renderer_internal.h"

namespace {

void free_slot(VkWideSlot &sl) {
  VkState &s = g_vk;
  if (sl.fb) vk.DestroyFramebuffer(s.dev, sl.fb, nullptr);
  vk_free_image(sl.img);
  vk_free_image(sl.ds);
  sl = VkWideSlot{};
}

// The slot of frame buffer `fx`, made when `create` and a slot is free;
// -1 when none (no slot is ever evicted).
int surf_for(int fx, bool create) {
  VkState &s = g_vk;
  VkWideState &w = s.wide;
  if (w.w <= 0 || !s.ctx_ok) return -1;
  for (int i = 0; i < VK_WIDE_SLOTS; ++i)
    if (w.slot[i].img.img && w.slot[i].base == fx) return i;
  if (!create) return -1;
  int i = 0;
  while (i < VK_WIDE_SLOTS && w.slot[i].img.img) ++i;
  if (i == VK_WIDE_SLOTS) return -1;
  VkWideSlot &sl = w.slot[i];
  const uint32_t W = (uint32_t)(w.w * s.scale), H = 512u * (uint32_t)s.scale;
  const bool made =
      vk_make_image(VK_FORMAT_R8G8B8A8_UNORM, (int)W, (int)H,
                    VK_IMAGE_USAGE_TRANSFER_SRC_BIT | VK_IMAGE_USAGE_TRANSFER_DST_BIT | VK_IMAGE_USAGE_SAMPLED_BIT |
                        VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT,
                    VK_IMAGE_ASPECT_COLOR_BIT, &sl.img) &&
      vk_make_image(s.ds_format, (int)W, (int)H,
                    VK_IMAGE_USAGE_TRANSFER_DST_BIT | VK_IMAGE_USAGE_DEPTH_STENCIL_ATTACHMENT_BIT,
                    VK_IMAGE_ASPECT_DEPTH_BIT | VK_IMAGE_ASPECT_STENCIL_BIT, &sl.ds);
  VkCommandBuffer cb = made ? vk_work() : VK_NULL_HANDLE;
  if (!cb || !vk_make_framebuffer(sl.img, sl.ds, W, H, &sl.fb)) {
    vk_gpu_sync();  // nothing recorded may still use the slot's images
    free_slot(sl);
    return -1;
  }
  const VkClearColorValue clear{};
  const VkImageSubresourceRange colour{VK_IMAGE_ASPECT_COLOR_BIT, 0, 1, 0, 1};
  vk_img_to(cb, sl.img, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL);
  vk.CmdClearColorImage(cb, sl.img.img, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, &clear, 1, &colour);
  vk_img_to(cb, sl.img, VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL);
  const VkClearDepthStencilValue zero{0.0f, 0};
  const VkImageSubresourceRange ds{VK_IMAGE_ASPECT_DEPTH_BIT | VK_IMAGE_ASPECT_STENCIL_BIT, 0, 1, 0, 1};
  vk_img_to(cb, sl.ds, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL);
  vk.CmdClearDepthStencilImage(cb, sl.ds.img, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, &zero, 1, &ds);
  vk_img_to(cb, sl.ds, VK_IMAGE_LAYOUT_DEPTH_STENCIL_ATTACHMENT_OPTIMAL);
  s.work_pending = true;
  sl.base = fx;
  return i;
}

// Clears the given column spans (x, width at internal scale) of rows
// first..end of slot `i` to `colour`, stencil to its mask bit.
void clear_spans(int i, int first, int end, const int (*spans)[2], int n, u16 colour) {
  VkState &s = g_vk;
  VkWideSlot &sl = s.wide.slot[i];
  VkCommandBuffer cb = vk_work();
  if (!cb) return;
  ++s.pr.perf_cur.wclr;
  vk_begin_pass(cb, sl.img, sl.fb, (uint32_t)(s.wide.w * s.scale), 512u * (uint32_t)s.scale);
  VkClearAttachment att[2]{};
  att[0].aspectMask = VK_IMAGE_ASPECT_COLOR_BIT;
  att[0].colorAttachment = 0;
  float rgb[3];
  hw_c15_rgb(colour, rgb);
  att[0].clearValue.color = {{rgb[0], rgb[1], rgb[2], (colour & 0x8000) ? 1.0f : 0.0f}};
  att[1].aspectMask = VK_IMAGE_ASPECT_STENCIL_BIT;
  att[1].clearValue.depthStencil = {0.0f, (colour & 0x8000) ? 1u : 0u};
  VkClearRect rects[2];
  int k = 0;
  for (int j = 0; j < n; ++j)
    if (spans[j][1] > 0)
      rects[k++] = {{{spans[j][0], first}, {(uint32_t)spans[j][1], (uint32_t)(end - first)}}, 0, 1};
  if (k) vk.CmdClearAttachments(cb, 2, att, (uint32_t)k, rects);
  vk.CmdEndRenderPass(cb);
  s.work_pending = true;
}

// Rows first..first+rows of slot i (at internal scale) in the read-out
// format, each row of the output `stride_bytes` long; the pixels written.
int read_rows(int i, int first, int rows, u32 *dst, int stride_bytes) {
  VkState &s = g_vk;
  if (i < 0 || !dst || rows <= 0) return 0;
  vk_flush_cpu_upload();
  vk_flush_batches();
  const int W = s.wide.w * s.scale;
  VkStaging st;
  if (!vk_make_staging((VkDeviceSize)rows * W * 4, &st)) return 0;
  VkCommandBuffer cb = vk_work();
  if (!cb) {
    vk_staging_release(st);
    return 0;
  }
  VkWideSlot &sl = s.wide.slot[i];
  vk_img_to(cb, sl.img, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL);
  const VkBufferImageCopy region{
      0, 0, 0, {VK_IMAGE_ASPECT_COLOR_BIT, 0, 0, 1}, {0, first, 0}, {(uint32_t)W, (uint32_t)rows, 1}};
  vk.CmdCopyImageToBuffer(cb, sl.img.img, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL, st.buf, 1, &region);
  vk_img_to(cb, sl.img, VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL);
  s.work_pending = true;
  vk_gpu_sync();
  vk_readout_rows(static_cast<const unsigned char *>(st.map), W, rows, dst, stride_bytes);
  vk_staging_release(st);
  return rows * W;
}

}  // namespace

void vk_wide_free_all() {
  VkState &s = g_vk;
  bool any = false;
  for (const VkWideSlot &sl : s.wide.slot) any = any || sl.img.img || sl.ds.img;
  if (any) {
    vk_gpu_sync();
    for (VkWideSlot &sl : s.wide.slot) free_slot(sl);
  }
  s.wide.cur = -1;
}

bool vk_wide_pass_begin(VkCommandBuffer cb, float *x_shift, float *half_width) {
  VkState &s = g_vk;
  const VkWideState &w = s.wide;
  if (w.cur < 0 || w.w <= 0) return false;
  VkWideSlot &sl = s.wide.slot[w.cur];
  const int S = s.scale;
  ++s.pr.perf_cur.wide;
  vk_begin_pass(cb, sl.img, sl.fb, (uint32_t)(w.w * S), 512u * (uint32_t)S);
  // The drawing area's rows clip as in VRAM; its columns only the insets.
  const int y1 = std::max(s.area_y1, 0), y2 = std::min(s.area_y2, 511);
  int x, n_x;
  hw_wide_clip_columns(w.w, w.pad_left, w.pad_right, S, &x, &n_x);
  const VkRect2D r{{x, y1 * S}, {(uint32_t)n_x, (uint32_t)std::max(0, (y2 - y1 + 1) * S)}};
  vk.CmdSetScissor(cb, 0, 1, &r);
  *x_shift = hw_wide_x_shift(w);
  *half_width = (float)w.w * 0.5f;
  return true;
}

extern "C" {

void vkb_wide_configure(int width, int margin) {
  VkState &s = g_vk;
  if (!vk_ready()) return sw_wide_configure(width, margin);
  VkWideState &w = s.wide;
  if (width == w.w && margin == w.offset) return;
  vk_flush_batches();
  if (width < 1) {
    vk_wide_free_all();
    w.w = w.offset = 0;
    return;
  }
  if (width != w.w) vk_wide_free_all();
  w.w = width;
  w.offset = margin;
}

void vkb_wide_set_view(int enabled, int shift, int pad_left, int pad_right) {
  VkState &s = g_vk;
  if (!vk_ready()) return sw_wide_set_view(enabled, shift, pad_left, pad_right);
  hw_wide_set_view(s.wide, enabled, shift, pad_left, pad_right, vk_flush_batches);
}

void vkb_wide_set_target(int fx) {
  VkState &s = g_vk;
  if (!vk_ready()) return sw_wide_set_target(fx);
  VkWideState &w = s.wide;
  if (w.cur < 0 || w.slot[w.cur].base != fx) {
    vk_flush_batches();
    w.cur = surf_for(fx, true);
  }
  w.cur_base = fx;
}

void vkb_wide_disable_target(void) {
  if (!vk_ready()) return sw_wide_disable_target();
  if (g_vk.wide.cur < 0) return;
  vk_flush_batches();
  g_vk.wide.cur = -1;
}

void vkb_wide_clear(int fx, int y, int h, u16 colour) {
  VkState &s = g_vk;
  if (!vk_ready()) return sw_wide_clear(fx, y, h, colour);
  if (s.wide.w <= 0) return;
  vk_flush_batches();
  const int i = surf_for(fx, true);
  int first, end;
  if (i < 0 || !hw_wide_rows(s.scale, y, h, &first, &end)) return;
  const int spans[1][2] = {{0, s.wide.w * s.scale}};
  clear_spans(i, first, end, spans, 1, colour);
}

void vkb_wide_clear_margins(int fx, int y, int h, u16 colour, int flags) {
  VkState &s = g_vk;
  if (!vk_ready()) return sw_wide_clear_margins(fx, y, h, colour, flags);
  if (s.wide.w <= 0 || s.wide.offset <= 0) return;
  vk_flush_batches();
  const int i = surf_for(fx, true);
  int first, end;
  int spans[2][2];
  if (i < 0 || !hw_wide_rows(s.scale, y, h, &first, &end) ||
      !hw_wide_margin_spans(s.scale, s.wide.w, s.wide.offset, flags, spans))
    return;
  clear_spans(i, first, end, spans, 2, colour);
}

// Rows y..y+h of frame buffer fx's surface at internal scale in the
// read-out format of the VRAM display; the number of pixels written.
int vkb_render_wide_display(u32 *dst, int stride_bytes, int fx, int y, int h) {
  VkState &s = g_vk;
  if (!vk_ready()) return sw_render_wide_display(dst, stride_bytes, fx, y, h);
  int first, end;
  if (!hw_wide_rows(s.scale, y, h, &first, &end)) return 0;
  return read_rows(surf_for(fx, false), first, end - first, dst, stride_bytes);
}

// The whole surface of frame buffer fx, rows tightly packed, when
// `capacity` pixels hold it; its size in `*w_out` x `*h_out`.
int vkb_wide_dump_full(u32 *dst, int capacity, int *w_out, int *h_out, int fx) {
  VkState &s = g_vk;
  if (!vk_ready()) return sw_wide_dump_full(dst, capacity, w_out, h_out, fx);
  const int W = s.wide.w * s.scale, H = 512 * s.scale;
  if (W <= 0 || (long long)capacity < (long long)W * H) return 0;
  const int n = read_rows(surf_for(fx, false), 0, H, dst, W * 4);
  if (n && w_out) *w_out = W;
  if (n && h_out) *h_out = H;
  return n;
}

}  // extern "C"
