// Vulkan backend: coherence of the CPU copy and the card's copies (the
// scaled image with its stencil and the raw 16-bit mirror), fills, copies,
// the mask-bit stencil and the read-outs. CPU writes land in the CPU copy
// and are queued for upload; the card's drawing is packed into the raw
// mirror when a texture reads it and read back whole into the CPU copy when
// a CPU reader needs it.
#include <algorithm>
#include <cstring>

#include "gpu/gpu_vram_dirty.h"
#include "gpu/renderers/gpu_sw_renderer.h"
#include "gpu/renderers/gpu_vk_renderer_internal.h"

namespace {

struct BlitPush {
  int32_t pass, mask_set, src_div, reserved;
  int32_t src_off[2], reserved2[2];
  int32_t dst[4];
};
static_assert(sizeof(BlitPush) == 48, "blit push block");

// One blit pass over the destination rectangle; false without a pipeline.
bool blit_pass(VkCommandBuffer cb, BlitPush push, int pass, int stencil, uint32_t ref, int nocolour) {
  VkState &s = g_vk;
  const VkPipeline p = vk_get_pipeline(VK_KIND_BLIT, 0, stencil, nocolour);
  if (!p) return false;
  ++s.pr.perf_cur.blit;
  vk_bind_pipeline(cb, p);
  vk.CmdSetStencilReference(cb, VK_STENCIL_FACE_FRONT_AND_BACK, ref);
  push.pass = pass;
  vk.CmdPushConstants(cb, s.pl_blit, VK_SHADER_STAGE_VERTEX_BIT | VK_SHADER_STAGE_FRAGMENT_BIT, 0, sizeof push, &push);
  vk_draw(cb, 6, 0);
  return true;
}

VkImageCopy colour_copy(int sx, int sy, int dx, int dy, int w, int h) {
  VkImageCopy c{};
  c.srcSubresource = c.dstSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 0, 1};
  c.srcOffset = {sx, sy, 0};
  c.dstOffset = {dx, dy, 0};
  c.extent = {(uint32_t)w, (uint32_t)h, 1};
  return c;
}

// One copy whose source rows are not written by it: the whole source goes
// to the scratch image before anything is drawn.
void copy_block(int sx, int sy, int dx, int dy, int w, int h) {
  VkState &s = g_vk;
  const int S = s.scale;
  HwCopyPiece pieces[9];
  const int n = hw_copy_pieces(sx, sy, dx, dy, w, h, pieces);
  VkCommandBuffer cb = vk_work();
  if (!cb) return;
  vk_img_to(cb, s.vram_img, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL);
  vk_img_to(cb, s.scratch_img, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL);
  VkImageCopy regions[9];
  for (int k = 0; k < n; ++k) {
    const HwCopyPiece &p = pieces[k];
    regions[k] = colour_copy(((sx + p.j) & 1023) * S, ((sy + p.i) & 511) * S, p.j * S, p.i * S, p.w * S, p.h * S);
  }
  vk.CmdCopyImage(cb, s.vram_img.img, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL, s.scratch_img.img,
                  VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, (uint32_t)n, regions);
  vk_img_to(cb, s.scratch_img, VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL);
  vk_begin_vram_pass(cb);
  vk.CmdBindDescriptorSets(cb, VK_PIPELINE_BIND_POINT_GRAPHICS, s.pl_blit, 0, 1, &s.ds_scratch, 0, nullptr);
  int mode;
  uint32_t ref;
  vk_stencil_for(s.mask_set, s.mask_check, &mode, &ref);
  for (int k = 0; k < n; ++k) {
    const HwCopyPiece &p = pieces[k];
    const int tx = (dx + p.j) & 1023, ty = (dy + p.i) & 511;
    vk_set_scissor(cb, tx, ty, p.w, p.h);
    BlitPush push{};
    push.mask_set = s.mask_set;
    push.src_div = 1;
    push.src_off[0] = (p.j - tx) * S;
    push.src_off[1] = (p.i - ty) * S;
    push.dst[0] = tx;
    push.dst[1] = ty;
    push.dst[2] = tx + p.w;
    push.dst[3] = ty + p.h;
    // Source pixels with the mask bit set it at the destination.
    if (blit_pass(cb, push, 1, mode, ref, 0))
      blit_pass(cb, push, 2, s.mask_check ? VK_STENCIL_TEST_SET : VK_STENCIL_REPLACE, s.mask_check ? 0u : 1u, 0);
    vk_mark_gpu_drawn(tx, ty, tx + p.w - 1, ty + p.h - 1);
  }
  vk.CmdEndRenderPass(cb);
  vk_img_to(cb, s.vram_img, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL);
  s.work_pending = true;
}

void flush_all() {
  vk_flush_cpu_upload();
  vk_flush_batches();
}

// At a CPU write the display may have entered or left 24-bit mode: the
// rectangles still pending are dropped then, and on leaving the band the
// movie frames stayed out of goes up in their place.
void depth24_policy() {
  VkState &s = g_vk;
  HwRect left;
  if (!hw_depth24_follow(s.d24, &left)) return;
  s.up_n = 0;
  if (left.valid) vk_up_add(left.x1, left.y1, left.x2, left.y2);
}

}  // namespace

void vk_mark_gpu_drawn(int x1, int y1, int x2, int y2) {
  VkState &s = g_vk;
  s.gpu_dirty = true;
  s.pack_dirty.add(std::max(x1, 0), std::max(y1, 0), std::min(x2, 1023), std::min(y2, 511));
}

// Coalesces a CPU-written rectangle into the upload queue.
void vk_up_add(int x1, int y1, int x2, int y2) {
  VkState &s = g_vk;
  const HwRect r{std::max(x1, 0), std::max(y1, 0), std::min(x2, 1023), std::min(y2, 511), true};
  if (r.x1 > r.x2 || r.y1 > r.y2) return;
  for (int i = 0; i < s.up_n; ++i) {
    HwRect &q = s.up_rects[i];
    if (r.inside(q)) return;
    if (q.inside(r)) {
      q = r;
      return;
    }
    if (q.y1 == r.y1 && q.y2 == r.y2 && r.x1 <= q.x2 + 1 && q.x1 <= r.x2 + 1) {
      q.x1 = std::min(q.x1, r.x1);
      q.x2 = std::max(q.x2, r.x2);
      return;
    }
    if (q.x1 == r.x1 && q.x2 == r.x2 && r.y1 <= q.y2 + 1 && q.y1 <= r.y2 + 1) {
      q.y1 = std::min(q.y1, r.y1);
      q.y2 = std::max(q.y2, r.y2);
      return;
    }
  }
  if (s.up_n == VK_UPLOAD_RECTS) vk_flush_cpu_upload();
  s.up_rects[s.up_n++] = r;
}

void vk_up_add_transfer(int x, int y, int w, int h) {
  int r[4][4];
  const int n = hw_vram_wrap_rects(x, y, w, h, r);
  for (int k = 0; k < n; ++k) vk_up_add(r[k][0], r[k][1], r[k][0] + r[k][2] - 1, r[k][1] + r[k][3] - 1);
}

// Every queued rectangle from the CPU copy into the raw mirror (copied)
// and the scaled image with its stencil (blitted in two passes by the mask
// bit). A staging buffer that cannot be had keeps the queue for later.
void vk_flush_cpu_upload() {
  VkState &s = g_vk;
  if (!s.up_n || !s.ctx_ok || !s.vram) return;
  vk_flush_batches();
  VkDeviceSize pixels = 0;
  for (int k = 0; k < s.up_n; ++k) {
    const HwRect &r = s.up_rects[k];
    pixels += ((VkDeviceSize)(r.x2 - r.x1 + 1) * (r.y2 - r.y1 + 1) + 1) & ~(VkDeviceSize)1;
  }
  VkStaging a, b;
  if (!vk_make_staging(2 * pixels, &a)) return;
  if (!vk_make_staging(4 * pixels, &b)) {
    vk_staging_release(a);
    return;
  }
  VkCommandBuffer cb = vk_work();
  if (!cb) {
    vk_staging_release(a);
    vk_staging_release(b);
    return;
  }
  HwRect rects[VK_UPLOAD_RECTS];
  const int n = s.up_n;
  std::copy(s.up_rects, s.up_rects + n, rects);
  s.up_n = 0;
  ++s.counters.uploads;
  ++s.pr.perf_cur.upload;
  VkBufferImageCopy ra[VK_UPLOAD_RECTS], rb[VK_UPLOAD_RECTS];
  VkDeviceSize o = 0;
  for (int k = 0; k < n; ++k) {
    const HwRect &r = rects[k];
    const int w = r.x2 - r.x1 + 1, h = r.y2 - r.y1 + 1;
    u16 *pa = static_cast<u16 *>(a.map) + o;
    u8 *pb = static_cast<u8 *>(b.map) + 4 * o;
    for (int y = 0; y < h; ++y) {
      const u16 *row = s.vram + (size_t)(r.y1 + y) * 1024 + r.x1;
      std::memcpy(pa + (size_t)y * w, row, (size_t)w * 2);
      for (int x = 0; x < w; ++x, pb += 4) {
        const u16 p = row[x];
        pb[0] = (u8)((p & 31) << 3);
        pb[1] = (u8)(((p >> 5) & 31) << 3);
        pb[2] = (u8)(((p >> 10) & 31) << 3);
        pb[3] = (p & 0x8000) ? 255 : 0;
      }
    }
    ra[k] = VkBufferImageCopy{2 * o, 0, 0, {VK_IMAGE_ASPECT_COLOR_BIT, 0, 0, 1}, {r.x1, r.y1, 0},
                              {(uint32_t)w, (uint32_t)h, 1}};
    rb[k] = ra[k];
    rb[k].bufferOffset = 4 * o;
    o += ((VkDeviceSize)w * h + 1) & ~(VkDeviceSize)1;
  }
  vk_img_to(cb, s.raw_img, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL);
  vk.CmdCopyBufferToImage(cb, a.buf, s.raw_img.img, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, (uint32_t)n, ra);
  vk_img_to(cb, s.raw_img, VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL);
  vk_img_to(cb, s.up_img, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL);
  vk.CmdCopyBufferToImage(cb, b.buf, s.up_img.img, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, (uint32_t)n, rb);
  vk_img_to(cb, s.up_img, VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL);
  s.work_pending = true;
  vk_defer_release(a);
  vk_defer_release(b);
  vk_begin_vram_pass(cb);
  vk.CmdBindDescriptorSets(cb, VK_PIPELINE_BIND_POINT_GRAPHICS, s.pl_blit, 0, 1, &s.ds_up, 0, nullptr);
  for (int k = 0; k < n; ++k) {
    const HwRect &r = rects[k];
    vk_set_scissor(cb, r.x1, r.y1, r.x2 - r.x1 + 1, r.y2 - r.y1 + 1);
    BlitPush push{};
    push.src_div = s.scale;
    push.dst[0] = r.x1;
    push.dst[1] = r.y1;
    push.dst[2] = r.x2 + 1;
    push.dst[3] = r.y2 + 1;
    if (blit_pass(cb, push, 1, VK_STENCIL_REPLACE, 0, 0)) blit_pass(cb, push, 2, VK_STENCIL_REPLACE, 1, 0);
  }
  vk.CmdEndRenderPass(cb);
  vk_img_to(cb, s.vram_img, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL);
}

// The drawn rectangle of the scaled image into the raw mirror: each pixel
// from the top-left sample of its S x S block.
void vk_pack_flush() {
  VkState &s = g_vk;
  if (!s.pack_dirty.valid || !s.ctx_ok) return;
  VkCommandBuffer cb = vk_work();
  if (!cb) return;
  const HwRect r = s.pack_dirty;
  s.pack_dirty = HwRect{};
  ++s.counters.packs;
  ++s.pr.perf_cur.pack;
  vk_img_to(cb, s.vram_img, VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL);
  vk_img_to(cb, s.raw_img, VK_IMAGE_LAYOUT_GENERAL);
  vk.CmdBindPipeline(cb, VK_PIPELINE_BIND_POINT_COMPUTE, s.pipe_pack);
  vk.CmdBindDescriptorSets(cb, VK_PIPELINE_BIND_POINT_COMPUTE, s.pl_pack, 0, 1, &s.ds_pack, 0, nullptr);
  const int32_t push[3] = {s.scale, r.x1, r.y1};
  vk.CmdPushConstants(cb, s.pl_pack, VK_SHADER_STAGE_COMPUTE_BIT, 0, sizeof push, push);
  vk.CmdDispatch(cb, (uint32_t)(r.x2 - r.x1 + 8) / 8, (uint32_t)(r.y2 - r.y1 + 8) / 8, 1);
  vk_img_to(cb, s.raw_img, VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL);
  vk_img_to(cb, s.vram_img, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL);
  s.work_pending = true;
}

// The whole raw mirror into the CPU copy once the card drew something.
void vk_read_back() {
  VkState &s = g_vk;
  if (!s.ctx_ok || !s.gpu_dirty || !s.vram) return;
  // Movie frames the card lacks go up first, or the read-back would bring
  // its older pixels into the CPU copy.
  if (s.d24.band.valid) vk_up_add(s.d24.band.x1, s.d24.band.y1, s.d24.band.x2, s.d24.band.y2);
  s.d24.band = HwRect{};
  flush_all();
  s.pack_dirty = HwRect{0, 0, 1023, 511, true};
  vk_pack_flush();
  VkStaging st;
  if (!vk_make_staging(1024 * 512 * 2, &st)) return;
  VkCommandBuffer cb = vk_work();
  if (!cb) {
    vk_staging_release(st);
    return;
  }
  vk_img_to(cb, s.raw_img, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL);
  const VkBufferImageCopy region{0, 0, 0, {VK_IMAGE_ASPECT_COLOR_BIT, 0, 0, 1}, {0, 0, 0}, {1024, 512, 1}};
  vk.CmdCopyImageToBuffer(cb, s.raw_img.img, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL, st.buf, 1, &region);
  vk_img_to(cb, s.raw_img, VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL);
  s.work_pending = true;
  vk_gpu_sync();
  std::memcpy(s.vram, st.map, 1024 * 512 * 2);
  vk_staging_release(st);
  gpu_vram_dirty_mark_rect(0, 0, 1024, 512);
  s.gpu_dirty = false;
  ++s.counters.readbacks;
}

// Stencil bit 0 of every pixel from its alpha (the mask bit).
void vk_rebuild_stencil() {
  VkState &s = g_vk;
  VkCommandBuffer cb = vk_work();
  if (!cb) return;
  const int S = s.scale;
  vk_img_to(cb, s.vram_img, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL);
  vk_img_to(cb, s.scratch_img, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL);
  const VkImageCopy all = colour_copy(0, 0, 0, 0, 1024 * S, 512 * S);
  vk.CmdCopyImage(cb, s.vram_img.img, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL, s.scratch_img.img,
                  VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, 1, &all);
  vk_img_to(cb, s.scratch_img, VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL);
  vk_begin_vram_pass(cb);
  vk_set_scissor(cb, 0, 0, 1024, 512);
  VkClearAttachment clear{VK_IMAGE_ASPECT_STENCIL_BIT, 0, {}};
  clear.clearValue.depthStencil = {0.0f, 0};
  const VkClearRect rect{{{0, 0}, {1024u * (uint32_t)S, 512u * (uint32_t)S}}, 0, 1};
  vk.CmdClearAttachments(cb, 1, &clear, 1, &rect);
  vk.CmdBindDescriptorSets(cb, VK_PIPELINE_BIND_POINT_GRAPHICS, s.pl_blit, 0, 1, &s.ds_scratch, 0, nullptr);
  BlitPush push{};
  push.src_div = 1;
  push.dst[2] = 1024;
  push.dst[3] = 512;
  blit_pass(cb, push, 2, VK_STENCIL_REPLACE, 1, 1);
  vk.CmdEndRenderPass(cb);
  vk_img_to(cb, s.vram_img, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL);
  s.work_pending = true;
  s.stencil_valid = true;
}

extern "C" {

// A fill wraps at both VRAM edges and ignores the drawing area and the mask
// bits: the CPU copy takes it and the filled pixels go up as an upload.
void vkb_fill_rect(int x, int y, int w, int h, u16 colour) {
  sw_fill_rect(x, y, w, h, colour);
  if (vk_ready()) vk_up_add_transfer(x, y, w, h);
}

// A copy wraps at the VRAM edges in x and y independently. Rows are copied
// as if one by one from the top: when the destination lies k rows below
// the source and they overlap, bands of k rows go one after the other, so
// rows already written are read again as the console does.
void vkb_copy_rect(int src_x, int src_y, int dst_x, int dst_y, int w, int h) {
  if (!vk_ready()) return sw_copy_rect(src_x, src_y, dst_x, dst_y, w, h);
  if (w < 1 || h < 1) return;
  VkState &s = g_vk;
  ++s.pr.perf_cur.copy;
  flush_all();
  if (s.mask_check && !s.stencil_valid) vk_rebuild_stencil();
  w = std::min(w, 1024);
  h = std::min(h, 512);
  const int sx = src_x & 1023, sy = src_y & 511, dx = dst_x & 1023, dy = dst_y & 511;
  const int k = (dy - sy + 512) & 511;
  const int band = k > 0 && k < h ? k : h;
  for (int r = 0; r < h; r += band) copy_block(sx, (sy + r) & 511, dx, (dy + r) & 511, w, std::min(band, h - r));
}

void vkb_vram_write(int x, int y, u16 value) {
  sw_vram_write(x, y, value);
  if (!vk_ready()) return;
  depth24_policy();
  vk_up_add(x & 1023, y & 511, x & 1023, y & 511);
}

u16 vkb_vram_read(int x, int y) {
  vk_read_back();
  return sw_vram_read(x, y);
}

void vkb_vram_transfer_in(int x, int y, int w, int h, const u16 *src) {
  sw_vram_transfer_in(x, y, w, h, src);
  if (!src || !vk_ready()) return;
  depth24_policy();
  if (!hw_depth24_skip_transfer(g_vk.d24, x, y, w, h)) vk_up_add_transfer(x, y, w, h);
}

void vkb_vram_transfer_out(int x, int y, int w, int h, u16 *dst) {
  vk_read_back();
  sw_vram_transfer_out(x, y, w, h, dst);
}

int vkb_render_display(u32 *dst, int stride_bytes, int capacity, int x, int y, int w, int h) {
  vk_read_back();
  return sw_render_display(dst, stride_bytes, capacity, x, y, w, h);
}

// The display area at the internal scale, read from the scaled image.
int vkb_render_display_hires(u32 *dst, int stride_bytes, int capacity, int x, int y, int w, int h) {
  VkState &s = g_vk;
  if (!vk_ready() || s.scale < 2) return vkb_render_display(dst, stride_bytes, capacity, x, y, w, h);
  if (!dst || w < 1 || h < 1) return 0;
  flush_all();
  const int S = s.scale;
  w = std::min(w, 1024);
  h = std::min(h, 512);
  const int W = w * S, H = h * S;
  VkStaging st;
  if (!vk_make_staging((VkDeviceSize)W * H * 4, &st)) return 0;
  VkCommandBuffer cb = vk_work();
  if (!cb) {
    vk_staging_release(st);
    return 0;
  }
  int ax[2], aw[2], ay[2], ah[2];
  const int nx = hw_wrap_pieces(x & 1023, w, 1024, ax, aw), ny = hw_wrap_pieces(y & 511, h, 512, ay, ah);
  VkBufferImageCopy regions[4];
  int n = 0;
  for (int j = 0, oy = 0; j < ny; oy += ah[j] * S, ++j)
    for (int i = 0, ox = 0; i < nx; ox += aw[i] * S, ++i)
      regions[n++] = VkBufferImageCopy{((VkDeviceSize)oy * W + ox) * 4,
                                       (uint32_t)W,
                                       0,
                                       {VK_IMAGE_ASPECT_COLOR_BIT, 0, 0, 1},
                                       {ax[i] * S, ay[j] * S, 0},
                                       {(uint32_t)(aw[i] * S), (uint32_t)(ah[j] * S), 1}};
  vk_img_to(cb, s.vram_img, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL);
  vk.CmdCopyImageToBuffer(cb, s.vram_img.img, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL, st.buf, (uint32_t)n, regions);
  s.work_pending = true;
  vk_gpu_sync();
  ++s.counters.readbacks;
  const int rows = gr_rows_that_fit(stride_bytes, capacity, W, H);
  vk_readout_rows(static_cast<const u8 *>(st.map), W, rows, dst, stride_bytes);
  vk_staging_release(st);
  return W * rows;
}

void vk_renderer_sync_cpu(void) {
  vk_read_back();
}

void vk_renderer_restage_vram_after_savestate(void) {
  VkState &s = g_vk;
  if (!s.ctx_ok || !s.vram) return;
  s.vcount = s.tcount = 0;
  s.up_n = 0;
  s.pack_dirty = HwRect{};
  s.gpu_dirty = false;
  vk_up_add(0, 0, 1023, 511);
  vk_flush_cpu_upload();
  hw_depth24_restaged(s.d24);
}

}  // extern "C"
