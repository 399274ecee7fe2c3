// Shared state of the Vulkan backend (its source files only).
#ifndef MORV_GPU_RENDERERS_GPU_VK_RENDERER_INTERNAL_H
#define MORV_GPU_RENDERERS_GPU_VK_RENDERER_INTERNAL_H

#include <chrono>

#include "gpu/renderers/gpu_hw_common.h"
#include "gpu/renderers/gpu_hw_depth24.h"
#include "gpu/renderers/gpu_vk_loader.h"
#include "gpu/renderers/gpu_vk_renderer.h"

enum {
  VK_GEO_VERTEX_BYTES = 24,
  VK_TEX_VERTEX_BYTES = 80,
  VK_GEO_RING = 65536,
  VK_TEX_RING = 24576,
  VK_UPLOAD_RECTS = 64,
  VK_STAGING_CACHE = 16,
  VK_PENDING_MAX = 1024,
};

// Pipeline kinds, stencil modes and blend types of the pipeline cache.
enum { VK_KIND_GEO = 0, VK_KIND_TEX = 1, VK_KIND_BLIT = 2 };
enum { VK_STENCIL_REPLACE = 0, VK_STENCIL_TEST = 1, VK_STENCIL_TEST_SET = 2 };
// Blend type 5: one pass whose program gives each texel its own factors.
enum { VK_BLEND_DUAL = 5 };
enum { VK_PIPE_CACHE = 180 };

struct VkImageSet {
  VkImage img = VK_NULL_HANDLE;
  VkDeviceMemory mem = VK_NULL_HANDLE;
  VkImageView view = VK_NULL_HANDLE;
  VkImageLayout layout = VK_IMAGE_LAYOUT_UNDEFINED;
  bool depth = false;  // depth and stencil aspects
};

struct VkStaging {
  VkBuffer buf = VK_NULL_HANDLE;
  VkDeviceMemory mem = VK_NULL_HANDLE;
  VkDeviceSize size = 0;
  void *map = nullptr;
  bool in_use = false;
};

// One frame's timing and work counts (the timing report's record).
struct VkPerfRecord {
  uint32_t f = 0;
  unsigned long long qpc = 0;
  uint32_t wait_us = 0, acquire_us = 0, present_us = 0, alloc = 0, alloc_kb = 0, oneshot = 0, submit = 0, sync = 0,
           pack = 0, blit = 0, upload = 0, copy = 0, geo = 0, tex = 0, wide = 0, wclr = 0;
};
enum { VK_PERF_RING = 256, VK_SC_IMAGES = 8 };

// The window's swapchain, the two frames in flight and the presenter's
// caches.
struct VkPresentState {
  VkSurfaceKHR surface = VK_NULL_HANDLE;
  VkSwapchainKHR swapchain = VK_NULL_HANDLE;
  VkImage images[VK_SC_IMAGES] = {};
  uint32_t count = 0;
  VkFormat format = VK_FORMAT_UNDEFINED;
  VkExtent2D extent{};
  bool stale = false;  // the window no longer matches: made again at the next frame
  bool readable = false;  // the images are transfer sources
  int mode_req = 1;
  int aspect_num = 4, aspect_den = 3;
  VkCommandPool cmd_pool = VK_NULL_HANDLE;
  VkCommandBuffer cmd[2] = {};
  VkSemaphore sem_acquire[2] = {}, sem_render[2] = {};
  VkFence fence[2] = {};
  uint64_t frame_idx = 0;
  VkImageSet cpres;  // the last host-built picture
  VkStaging cpres_staging;
  int cpres_w = 0, cpres_h = 0;
  VkPerfRecord perf_cur, perf_ring[VK_PERF_RING];
  uint64_t perf_head = 0;
  uint32_t present_idx = 0;
};

// Native-wide surfaces: per frame buffer (keyed by its VRAM x) a surface
// wider than VRAM allows that every drawn primitive reaches as well.
enum { VK_WIDE_SLOTS = 4 };
struct VkWideSlot {
  VkImageSet img, ds;
  VkFramebuffer fb = VK_NULL_HANDLE;
  int base = -1;  // VRAM x of its frame buffer; -1 free
};
struct VkWideState : HwWide {
  VkWideSlot slot[VK_WIDE_SLOTS];
};

struct VkState : HwDrawState {
  VkHostContext host{};
  bool ctx_ok = false;  // every object below exists
  u16 *vram = nullptr;  // the CPU copy
  int scale = 1;        // requested scale, 1..4; the images' scale while ctx_ok

  VkInstance instance = VK_NULL_HANDLE;
  VkPhysicalDevice phys = VK_NULL_HANDLE;
  VkPhysicalDeviceMemoryProperties memprops{};
  uint32_t qfam = 0;
  VkDevice dev = VK_NULL_HANDLE;
  VkQueue queue = VK_NULL_HANDLE;
  VkCommandPool work_pool = VK_NULL_HANDLE;
  VkCommandBuffer work_cb = VK_NULL_HANDLE;  // open one-shot work, or null
  bool work_pending = false;

  VkImageSet vram_img, raw_img, ds_img, scratch_img, up_img;
  VkFormat ds_format = VK_FORMAT_D24_UNORM_S8_UINT;
  VkRenderPass rpass = VK_NULL_HANDLE;
  VkFramebuffer fbo = VK_NULL_HANDLE;
  VkSampler samp = VK_NULL_HANDLE;
  VkDescriptorSetLayout dsl_tex = VK_NULL_HANDLE, dsl_blit = VK_NULL_HANDLE, dsl_pack = VK_NULL_HANDLE;
  VkDescriptorPool dpool = VK_NULL_HANDLE;
  VkDescriptorSet ds_tex = VK_NULL_HANDLE, ds_pack = VK_NULL_HANDLE, ds_up = VK_NULL_HANDLE,
                  ds_scratch = VK_NULL_HANDLE;
  VkPipelineLayout pl_geo = VK_NULL_HANDLE, pl_tex = VK_NULL_HANDLE, pl_blit = VK_NULL_HANDLE,
                   pl_pack = VK_NULL_HANDLE;
  VkShaderModule mod[7] = {};  // geo, tex, blit: vertex then fragment; dual-source tex fragment
  bool dual_src = false;       // the device blends with a second fragment output
  VkPipeline pipe_pack = VK_NULL_HANDLE;
  VkPipeline pipe_cache[VK_PIPE_CACHE] = {};
  VkPipeline bound_pipe = VK_NULL_HANDLE;  // in the open work buffer

  VkBuffer vbuf = VK_NULL_HANDLE, tbuf = VK_NULL_HANDLE;
  VkDeviceMemory vbuf_mem = VK_NULL_HANDLE, tbuf_mem = VK_NULL_HANDLE;
  unsigned char *vmap = nullptr, *tmap = nullptr;
  uint32_t vbase = 0, vcount = 0, tbase = 0, tcount = 0;

  VkStaging staging[VK_STAGING_CACHE];
  VkStaging pending[VK_PENDING_MAX];  // released at the next GPU sync
  int pending_n = 0;

  // Batches: the untextured key and the textured batch state (-2: none;
  // textured 4: opaque and blended primitives of modes 0, 1 and 3 in one
  // dual-source pass).
  int geo_semi = -2, geo_mask = 0, geo_check = 0;
  int tb_semi = -2, tb_mask = 0, tb_check = 0, tb_filter = 0, tb_twin[4] = {};
  bool tb_alone = false;  // flushed right after its one triangle
  // The backdrop stretch of each batch's wide draw: factor (0 none) and centre.
  float geo_xscale = 0, geo_xcenter = 0, tb_xscale = 0, tb_xcenter = 0;

  // Coherence.
  HwRect pack_dirty;    // drawn on the card since the last pack
  bool gpu_dirty = false;  // the card holds pixels the CPU copy lacks
  bool stencil_valid = true;  // stencil equals every pixel's mask bit
  HwRect up_rects[VK_UPLOAD_RECTS];
  int up_n = 0;
  HwDepth24 d24;  // movie frames of a 24-bit display stay in the CPU copy

  VkRendererCounters counters{};
  VkPresentState pr;
  VkWideState wide;
};
extern VkState g_vk;

// A pixel of the scaled images (channels stored as c << 3) in the
// read-out format 0xFFRRGGBB.
inline u32 vk_readout_pixel(const unsigned char *px) {
  return gr_readout_pixel((u16)(px[0] >> 3 | (px[1] >> 3) << 5 | (px[2] >> 3) << 10));
}

// `rows` rows of `w` such pixels, tightly packed, to rows of `stride_bytes`.
inline void vk_readout_rows(const unsigned char *src, int w, int rows, u32 *dst, int stride_bytes) {
  for (int r = 0; r < rows; ++r) {
    u32 *row = reinterpret_cast<u32 *>(reinterpret_cast<unsigned char *>(dst) + (size_t)r * stride_bytes);
    for (int c = 0; c < w; ++c, src += 4) row[c] = vk_readout_pixel(src);
  }
}

// The part of VRAM an area (x, y, w, h) shows: columns x0..x1 - 1 and rows
// y0..y1 - 1.
inline void vk_clamp_area(int x, int y, int w, int h, int *x0, int *y0, int *x1, int *y1) {
  *x0 = x < 0 ? 0 : x > 1024 ? 1024 : x;
  *y0 = y < 0 ? 0 : y > 512 ? 512 : y;
  const int xe = x + (w > 0 ? w : 0), ye = y + (h > 0 ? h : 0);
  *x1 = xe < *x0 ? *x0 : xe > 1024 ? 1024 : xe;
  *y1 = ye < *y0 ? *y0 : ye > 512 ? 512 : ye;
}

inline uint64_t vk_now_us() {
  return (uint64_t)std::chrono::duration_cast<std::chrono::microseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// gpu_vk_renderer.cpp
bool vk_fail(const char *why);  // logs why; false
bool vk_make_image(VkFormat format, int w, int h, VkImageUsageFlags usage, VkImageAspectFlags aspect, VkImageSet *out);
void vk_free_image(VkImageSet &img);
bool vk_ready();
VkCommandBuffer vk_work();  // the open work buffer, begun when none is open; null on failure
void vk_img_to(VkCommandBuffer cb, VkImageSet &img, VkImageLayout to);
bool vk_make_staging(VkDeviceSize size, VkStaging *out);
void vk_staging_release(const VkStaging &s);
void vk_staging_destroy(const VkStaging &s);  // freed at once, its cache entry emptied
void vk_defer_release(const VkStaging &s);
void vk_gpu_sync();
// gpu_vk_renderer_present.cpp
bool vk_create_swapchain();
bool vk_present_setup();  // command pool, swapchain, frame buffers and sync objects
void vk_present_free();
// gpu_vk_renderer_present.cpp
VkFramebuffer vk_swapchain_framebuffer(VkRenderPass pass, uint32_t index, VkImageView *views, VkFramebuffer *fbs);
bool vk_make_screen_pipeline(VkShaderModule vs, VkShaderModule fs, VkPipelineLayout layout, VkRenderPass pass,
                             const VkPipelineColorBlendAttachmentState &att, VkPipeline *out);
// gpu_vk_renderer_present_pass.cpp
// Draws `uv` (normalised x0, y0, x1, y1) of `src` into `rect` (x0, y0, x1,
// y1) of swapchain image `index`, the rest of it black, with frame slot
// `slot`'s descriptor set; `src` is left in layout `rest`, the swapchain
// image in the transfer-destination layout. False when the pass is not
// there (nothing recorded): the caller blits instead.
bool vk_pp_draw(VkCommandBuffer cb, uint32_t index, int slot, VkImageSet &src, VkImageLayout rest, int filter,
                const int rect[4], const float uv[4]);
void vk_pp_release_swapchain();  // what belongs to the swapchain; the device is idle
void vk_pp_free();               // everything, and a failed pass may be built again
// gpu_vk_renderer_guard.cpp
// The flash guard's step, when one was asked for: the area (x, y, w, h of
// VRAM, inside it) eased on `cb` into the guard's image, returned to be
// shown (left ready for sampling); null when no step is taken.
VkImageSet *vk_guard_pass(VkCommandBuffer cb, int slot, int x, int y, int w, int h);
void vk_guard_free();
// gpu_vk_renderer_overlay.cpp
// Records the composition over the acquired image (in the transfer
// destination layout) and its read-back; the layout it leaves the image in.
VkImageLayout vk_overlay_record(VkCommandBuffer cb, VkImage img, uint32_t index);
// After the frame's submission: the read-back, when recorded, is waited for and handed over.
void vk_overlay_submitted(VkFence fence);
void vk_overlay_release_swapchain();  // the per-image views and framebuffers
void vk_overlay_free();
// gpu_vk_renderer_pipelines.cpp
// The fixed-function states every pipeline shares.
struct VkFixedStates {
  VkPipelineInputAssemblyStateCreateInfo ia;
  VkPipelineViewportStateCreateInfo vp;
  VkPipelineRasterizationStateCreateInfo rs;
  VkPipelineMultisampleStateCreateInfo ms;
};
VkFixedStates vk_fixed_states();
VkShaderModule vk_make_module(const uint32_t *words, size_t bytes);  // null on failure
// These makers leave *out null on failure.
bool vk_make_set_layout(const VkDescriptorSetLayoutBinding *b, uint32_t n, VkDescriptorSetLayout *out);
// One set layout (or none) and one push-constant range of `push_bytes` for `stages`.
bool vk_make_pipeline_layout(const VkDescriptorSetLayout *set, uint32_t push_bytes, VkShaderStageFlags stages,
                             VkPipelineLayout *out);
// The compute program of SPIR-V `words` over `layout`: false (and *out null) on failure.
bool vk_make_compute_pipeline(const uint32_t *words, size_t bytes, VkPipelineLayout layout, VkPipeline *out);
bool vk_build_pipelines();
void vk_free_pipelines();
VkPipeline vk_get_pipeline(int kind, int blend, int stencil, int nocolour);
void vk_bind_pipeline(VkCommandBuffer cb, VkPipeline p);
// A framebuffer of the VRAM render pass over `colour` and `ds`.
bool vk_make_framebuffer(const VkImageSet &colour, const VkImageSet &ds, uint32_t w, uint32_t h, VkFramebuffer *out);
void vk_begin_vram_pass(VkCommandBuffer cb);
// The pass over `colour` (with the depth-stencil attachment of `fb`) after
// the barrier that lets it see the pass before; viewport w x h.
void vk_begin_pass(VkCommandBuffer cb, VkImageSet &colour, VkFramebuffer fb, uint32_t w, uint32_t h);
void vk_set_area_scissor(VkCommandBuffer cb);
void vk_set_scissor(VkCommandBuffer cb, int x, int y, int w, int h);
void vk_draw(VkCommandBuffer cb, uint32_t count, uint32_t first);
// Stencil mode and reference of a draw whose pixels receive mask bit `set`.
void vk_stencil_for(int set, int check, int *mode, uint32_t *ref);
// gpu_vk_renderer_draw.cpp
void vk_flush_geometry();
void vk_flush_tex_batch();
void vk_flush_batches();
// gpu_vk_renderer_wide.cpp
void vk_wide_free_all();
// Begins the pass over the current native-wide surface, when there is one;
// the flush then draws with `x_shift` and `half_width`.
bool vk_wide_pass_begin(VkCommandBuffer cb, float *x_shift, float *half_width);
// gpu_vk_renderer_vram.cpp
void vk_up_add(int x1, int y1, int x2, int y2);
void vk_up_add_transfer(int x, int y, int w, int h);
void vk_flush_cpu_upload();
void vk_pack_flush();
void vk_read_back();
void vk_mark_gpu_drawn(int x1, int y1, int x2, int y2);
void vk_rebuild_stencil();

#endif
