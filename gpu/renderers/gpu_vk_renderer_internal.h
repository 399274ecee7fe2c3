// Shared state of the Vulkan backend (its source files only).
#ifndef MORV_GPU_RENDERERS_GPU_VK_RENDERER_INTERNAL_H
#define MORV_GPU_RENDERERS_GPU_VK_RENDERER_INTERNAL_H

#include "gpu/renderers/gpu_hw_common.h"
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
};

struct VkStaging {
  VkBuffer buf = VK_NULL_HANDLE;
  VkDeviceMemory mem = VK_NULL_HANDLE;
  VkDeviceSize size = 0;
  void *map = nullptr;
  bool in_use = false;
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

  // Coherence.
  HwRect pack_dirty;    // drawn on the card since the last pack
  bool gpu_dirty = false;  // the card holds pixels the CPU copy lacks
  bool stencil_valid = true;  // stencil equals every pixel's mask bit
  HwRect up_rects[VK_UPLOAD_RECTS];
  int up_n = 0;

  VkRendererCounters counters{};
};
extern VkState g_vk;

// gpu_vk_renderer.cpp
bool vk_ready();
VkCommandBuffer vk_work();  // the open work buffer, begun when none is open; null on failure
void vk_img_to(VkCommandBuffer cb, VkImageSet &img, VkImageLayout to);
bool vk_make_staging(VkDeviceSize size, VkStaging *out);
void vk_staging_release(const VkStaging &s);
void vk_defer_release(const VkStaging &s);
void vk_gpu_sync();
// gpu_vk_renderer_pipelines.cpp
bool vk_build_pipelines();
void vk_free_pipelines();
VkPipeline vk_get_pipeline(int kind, int blend, int stencil, int nocolour);
void vk_bind_pipeline(VkCommandBuffer cb, VkPipeline p);
void vk_begin_vram_pass(VkCommandBuffer cb);
void vk_set_viewport(VkCommandBuffer cb);
void vk_set_area_scissor(VkCommandBuffer cb);
void vk_set_scissor(VkCommandBuffer cb, int x, int y, int w, int h);
void vk_draw(VkCommandBuffer cb, uint32_t count, uint32_t first);
// Stencil mode and reference of a draw whose pixels receive mask bit `set`.
void vk_stencil_for(int set, int check, int *mode, uint32_t *ref);
// gpu_vk_renderer_draw.cpp
void vk_flush_geometry();
void vk_flush_tex_batch();
void vk_flush_batches();
// gpu_vk_renderer_vram.cpp
void vk_up_add(int x1, int y1, int x2, int y2);
void vk_up_add_transfer(int x, int y, int w, int h);
void vk_flush_cpu_upload();
void vk_pack_flush();
void vk_read_back();
void vk_mark_gpu_drawn(int x1, int y1, int x2, int y2);
void vk_rebuild_stencil();

#endif
