// Vulkan backend: the flash guard's part on the card. A compute pass sums
// the samples of the display area (one column of samples an invocation,
// read back as integers), another eases the picture shown into one of the
// guard's two images, which then is both the present's source and the next
// frame's history. The verdict between the two is the caller's.
#include <cstdio>

#include "gpu/renderers/gpu_hw_guard.h"
#include "gpu/renderers/gpu_vk_renderer_internal.h"
#include "guard_ease_comp.h"
#include "guard_sum_comp.h"

namespace {

struct VkGuard {
  VkDescriptorSetLayout dsl = VK_NULL_HANDLE;
  VkPipelineLayout pl = VK_NULL_HANDLE;
  VkPipeline sum = VK_NULL_HANDLE, ease = VK_NULL_HANDLE;
  VkDescriptorPool pool = VK_NULL_HANDLE;
  VkDescriptorSet sum_set = VK_NULL_HANDLE, ease_set[2] = {};  // the ease's one per frame in flight
  VkImageSet sums;                                             // HW_GUARD_MAX_COLUMNS x 1
  VkStaging sums_read;
  VkImageSet img[2];  // the picture shown last and the next one, in turn
  int iw[2] = {}, ih[2] = {};
  int cur = 0, valid = 0, hist_scale = 0, k = -1;
  bool shown_eased = false, failed = false;
  int shown_w = 0, shown_h = 0;
};
VkGuard g_guard;

struct Push {
  int origin[2], size[2], last;  // the sums' scale or the ease's step
};

// The set layout (source, history, target) both programs share, their
// pipelines, the sets, the sums' image and its read-back buffer.
bool build() {
  VkGuard &g = g_guard;
  const VkDevice dev = g_vk.dev;
  const VkDescriptorSetLayoutBinding b[3] = {
      {0, VK_DESCRIPTOR_TYPE_COMBINED_IMAGE_SAMPLER, 1, VK_SHADER_STAGE_COMPUTE_BIT, nullptr},
      {1, VK_DESCRIPTOR_TYPE_COMBINED_IMAGE_SAMPLER, 1, VK_SHADER_STAGE_COMPUTE_BIT, nullptr},
      {2, VK_DESCRIPTOR_TYPE_STORAGE_IMAGE, 1, VK_SHADER_STAGE_COMPUTE_BIT, nullptr}};
  if (!vk_make_set_layout(b, 3, &g.dsl) ||
      !vk_make_pipeline_layout(&g.dsl, sizeof(Push), VK_SHADER_STAGE_COMPUTE_BIT, &g.pl))
    return false;
  if (!vk_make_compute_pipeline(vk_spv_guard_sum_comp, sizeof vk_spv_guard_sum_comp, g.pl, &g.sum) ||
      !vk_make_compute_pipeline(vk_spv_guard_ease_comp, sizeof vk_spv_guard_ease_comp, g.pl, &g.ease))
    return false;
  const VkDescriptorPoolSize sizes[2] = {{VK_DESCRIPTOR_TYPE_COMBINED_IMAGE_SAMPLER, 6},
                                         {VK_DESCRIPTOR_TYPE_STORAGE_IMAGE, 3}};
  VkDescriptorPoolCreateInfo pi{};
  pi.sType = VK_STRUCTURE_TYPE_DESCRIPTOR_POOL_CREATE_INFO;
  pi.maxSets = 3;
  pi.poolSizeCount = 2;
  pi.pPoolSizes = sizes;
  if (vk.CreateDescriptorPool(dev, &pi, nullptr, &g.pool) != VK_SUCCESS) {
    g.pool = VK_NULL_HANDLE;
    return false;
  }
  const VkDescriptorSetLayout layouts[3] = {g.dsl, g.dsl, g.dsl};
  VkDescriptorSet sets[3];
  VkDescriptorSetAllocateInfo ai{};
  ai.sType = VK_STRUCTURE_TYPE_DESCRIPTOR_SET_ALLOCATE_INFO;
  ai.descriptorPool = g.pool;
  ai.descriptorSetCount = 3;
  ai.pSetLayouts = layouts;
  if (vk.AllocateDescriptorSets(dev, &ai, sets) != VK_SUCCESS) return false;
  g.sum_set = sets[0], g.ease_set[0] = sets[1], g.ease_set[1] = sets[2];
  return vk_make_image(VK_FORMAT_R32G32B32A32_UINT, HW_GUARD_MAX_COLUMNS, 1,
                       VK_IMAGE_USAGE_STORAGE_BIT | VK_IMAGE_USAGE_TRANSFER_SRC_BIT, VK_IMAGE_ASPECT_COLOR_BIT,
                       &g.sums) &&
         vk_make_staging((VkDeviceSize)HW_GUARD_MAX_COLUMNS * 16, &g.sums_read);
}

bool ready() {
  VkGuard &g = g_guard;
  if (g.failed || !g_vk.ctx_ok) return false;
  if (g.sums_read.buf) return true;
  if (build()) return true;
  vk_guard_free();
  g_guard.failed = true;
  std::printf("morvathen: flash guard: the Vulkan passes did not build; pictures are shown unguarded\n");
  return false;
}

// Binding `binding` of `set`: `img` sampled (the first two) or stored.
void bind(VkDescriptorSet set, uint32_t binding, const VkImageSet &img) {
  const bool storage = binding == 2;
  const VkDescriptorImageInfo ii{storage ? VK_NULL_HANDLE : g_vk.samp, img.view,
                                 storage ? VK_IMAGE_LAYOUT_GENERAL : VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL};
  VkWriteDescriptorSet w{};
  w.sType = VK_STRUCTURE_TYPE_WRITE_DESCRIPTOR_SET;
  w.dstSet = set;
  w.dstBinding = binding;
  w.descriptorCount = 1;
  w.descriptorType = storage ? VK_DESCRIPTOR_TYPE_STORAGE_IMAGE : VK_DESCRIPTOR_TYPE_COMBINED_IMAGE_SAMPLER;
  w.pImageInfo = &ii;
  vk.UpdateDescriptorSets(g_vk.dev, 1, &w, 0, nullptr);
}

void dispatch(VkCommandBuffer cb, VkPipeline pipe, VkDescriptorSet set, const Push &push, uint32_t gx, uint32_t gy) {
  vk.CmdBindPipeline(cb, VK_PIPELINE_BIND_POINT_COMPUTE, pipe);
  vk.CmdBindDescriptorSets(cb, VK_PIPELINE_BIND_POINT_COMPUTE, g_guard.pl, 0, 1, &set, 0, nullptr);
  vk.CmdPushConstants(cb, g_guard.pl, VK_SHADER_STAGE_COMPUTE_BIT, 0, sizeof push, &push);
  vk.CmdDispatch(cb, gx, gy, 1);
}

// The sample averages (blue, green, red) of the w x h native pixels whose
// first texel in `src` is (ox, oy), at `scale` texels a pixel; `src` is
// left in the layout it had.
bool averages(VkImageSet &src, int ox, int oy, int w, int h, int scale, int avg[3]) {
  VkGuard &g = g_guard;
  VkCommandBuffer cb = vk_work();
  if (!cb) return false;
  const VkImageLayout was = src.layout;
  const int columns = hw_guard_columns(w);
  vk_img_to(cb, src, VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL);
  vk_img_to(cb, g.sums, VK_IMAGE_LAYOUT_GENERAL);
  bind(g.sum_set, 0, src);
  bind(g.sum_set, 1, src);  // unused there, but every binding is written
  bind(g.sum_set, 2, g.sums);
  dispatch(cb, g.sum, g.sum_set, Push{{ox, oy}, {w, h}, scale}, (uint32_t)(columns + 63) / 64, 1);
  vk_img_to(cb, g.sums, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL);
  VkBufferImageCopy r{};
  r.imageSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 0, 1};
  r.imageExtent = {(uint32_t)columns, 1, 1};
  vk.CmdCopyImageToBuffer(cb, g.sums.img, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL, g.sums_read.buf, 1, &r);
  VkMemoryBarrier host{};
  host.sType = VK_STRUCTURE_TYPE_MEMORY_BARRIER;
  host.srcAccessMask = VK_ACCESS_TRANSFER_WRITE_BIT;
  host.dstAccessMask = VK_ACCESS_HOST_READ_BIT;
  vk.CmdPipelineBarrier(cb, VK_PIPELINE_STAGE_TRANSFER_BIT, VK_PIPELINE_STAGE_HOST_BIT, 0, 1, &host, 0, nullptr, 0,
                        nullptr);
  if (was != VK_IMAGE_LAYOUT_UNDEFINED) vk_img_to(cb, src, was);
  vk_gpu_sync();
  hw_guard_averages(static_cast<const unsigned *>(g.sums_read.map), w, h, avg);
  return true;
}

// Image `i` at w x h texels, made once and made again when the size changes.
bool fit(int i, int w, int h) {
  VkGuard &g = g_guard;
  if (g.img[i].img && g.iw[i] == w && g.ih[i] == h) return true;
  vk.QueueWaitIdle(g_vk.queue);
  vk_free_image(g.img[i]);
  g.iw[i] = g.ih[i] = 0;
  if (!vk_make_image(VK_FORMAT_R8G8B8A8_UNORM, w, h,
                     VK_IMAGE_USAGE_STORAGE_BIT | VK_IMAGE_USAGE_SAMPLED_BIT | VK_IMAGE_USAGE_TRANSFER_SRC_BIT,
                     VK_IMAGE_ASPECT_COLOR_BIT, &g.img[i]))
    return false;
  g.iw[i] = w, g.ih[i] = h;
  return true;
}

}  // namespace

VkImageSet *vk_guard_pass(VkCommandBuffer cb, int slot, int x, int y, int w, int h) {
  VkState &s = g_vk;
  VkGuard &g = g_guard;
  const int k = g.k;
  g.k = -1;
  if (k < 0 || w < 1 || h < 1 || !ready()) return nullptr;
  const int S = s.scale;
  if (g.hist_scale != S) g.valid = 0;
  g.hist_scale = S;
  const int next = 1 - g.cur;
  if (!fit(next, w * S, h * S)) {
    g.valid = 0;
    return nullptr;
  }
  const bool history = g.valid && g.iw[g.cur] == w * S && g.ih[g.cur] == h * S;
  const VkDescriptorSet set = g.ease_set[slot & 1];
  VkImageSet &hist = history ? g.img[g.cur] : s.vram_img;
  const VkImageLayout was = s.vram_img.layout;
  vk_img_to(cb, s.vram_img, VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL);
  vk_img_to(cb, hist, VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL);
  vk_img_to(cb, g.img[next], VK_IMAGE_LAYOUT_GENERAL);
  bind(set, 0, s.vram_img);
  bind(set, 1, hist);
  bind(set, 2, g.img[next]);
  dispatch(cb, g.ease, set, Push{{x * S, y * S}, {w * S, h * S}, history ? k : 0}, (uint32_t)(w * S + 7) / 8,
           (uint32_t)(h * S + 7) / 8);
  vk_img_to(cb, g.img[next], VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL);
  if (was != VK_IMAGE_LAYOUT_UNDEFINED) vk_img_to(cb, s.vram_img, was);
  g.cur = next;
  g.valid = 1;
  g.shown_eased = history && k > 0;
  g.shown_w = w, g.shown_h = h;
  return &g.img[next];
}

void vk_guard_free() {
  VkGuard &g = g_guard;
  const VkDevice dev = g_vk.dev;
  for (VkImageSet &i : g.img) vk_free_image(i);
  vk_free_image(g.sums);
  if (g.sums_read.buf) vk_staging_destroy(g.sums_read);
  for (VkPipeline p : {g.sum, g.ease})
    if (p) vk.DestroyPipeline(dev, p, nullptr);
  if (g.pool) vk.DestroyDescriptorPool(dev, g.pool, nullptr);
  if (g.pl) vk.DestroyPipelineLayout(dev, g.pl, nullptr);
  if (g.dsl) vk.DestroyDescriptorSetLayout(dev, g.dsl, nullptr);
  g = VkGuard{};
}

extern "C" {

int vk_renderer_guard_measure(int x, int y, int w, int h, int avg[3]) {
  VkState &s = g_vk;
  int x0, y0, x1, y1;
  vk_clamp_area(x, y, w, h, &x0, &y0, &x1, &y1);
  if (x1 <= x0 || y1 <= y0 || !ready()) return 0;
  vk_flush_cpu_upload();
  vk_flush_batches();
  return averages(s.vram_img, x0 * s.scale, y0 * s.scale, x1 - x0, y1 - y0, s.scale, avg) ? 1 : 0;
}

void vk_renderer_guard_step(int k) {
  VkGuard &g = g_guard;
  g.k = k < 0 ? -1 : k > 255 ? 255 : k;
  if (g.k >= 0) g.shown_eased = false;  // until this step is taken
}

int vk_renderer_guard_shown(int avg[3]) {
  VkGuard &g = g_guard;
  if (!g.shown_eased || !g.valid || !ready()) return 0;
  return averages(g.img[g.cur], 0, 0, g.shown_w, g.shown_h, g.hist_scale, avg) ? 1 : 0;
}

void vk_renderer_guard_reset(void) {
  g_guard.valid = 0;
  g_guard.k = -1;
}

}  // extern "C"
